#pragma once

#include "app/AppState.h"
#include "rules/OrganizeService.h"
#include "ui/widgets/WindowSheet.h"

#include <QtCore/QPointer>

#include <optional>

class QComboBox;
class QLabel;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

namespace wf {

class CapsuleSegments;
class Divider;
class FolderRulesList;
class GlassPillButton;
class PlainTextButton;
class RuleCard;

/// The sheet where a person sorts one folder's loose files into subfolders once (the Organize
/// tab: a rule, the plan it gives, "Organize"), keeps them so with folder rules ("Keep it this
/// way"), or looks after the folder's rules (the Rules tab). Made afresh for each request: the
/// tab and the rules page come from it, the rule starts as `kind`. The plan is worked out when
/// the rule changes and kept, from the request's items (a snapshot of the pane's listing).
///
/// Frame: 360 to 560 wide (460 on the Organize tab, 560 on the Rules tab to start with), 540
/// high while no rules page is open, free while one is. Escape (the header's close button,
/// "Cancel") dismisses it; Return organizes; it closes by itself once organizing is done, and
/// not after "Add rules". GUI thread.
class OrganizeSheet : public WindowSheet
{
    Q_OBJECT
public:
    using Tab = AppState::OrganizeRequest::Tab;
    using Route = AppState::OrganizeRequest::RulesRoute;
    using Rule = OrganizeService::Rule;

    static constexpr int kMinimumWidth = 360;
    static constexpr int kOrganizeWidth = 460;
    static constexpr int kMaximumWidth = 560;
    static constexpr int kHeight = 540;

    /// The undo of an organize goes to `app`'s manager (none: nothing is registered).
    OrganizeSheet(const AppState::OrganizeRequest &request, AppState *app, QWidget *parent = nullptr);

    const AppState::OrganizeRequest &request() const { return m_request; }

    Tab tab() const { return m_tab; }
    /// Shows `tab`; nothing for the Rules tab when the folder cannot hold rules.
    void setTab(Tab tab);
    Rule rule() const { return m_rule; }
    /// Chooses `rule`: the plan follows at once.
    void setRule(Rule rule);
    const std::optional<Route> &rulesRoute() const { return m_route; }
    void setRulesRoute(const std::optional<Route> &route);

    const QList<OrganizeService::Group> &plan() const { return m_plan; }
    bool isApplying() const { return m_applying; }
    /// Whether the folder may have rules: a local folder, not virtual, remote or in the cloud.
    bool canHoldRules() const { return m_canHoldRules; }
    /// Whether the rule chooser is the "Organize by" menu: below 450 wide.
    bool isNarrow() const { return m_narrow; }
    static bool isNarrow(qreal width) { return width < 450; }
    /// Whether "Keep it this way" is offered: kind or extension, a plan, a folder for rules.
    bool offersRules() const;

    /// "Organize": moves the plan's files (OrganizeMoves::apply()), then closes the sheet.
    void apply();
    /// "Add rules": stores the rules that keep the plan, then shows the Rules tab.
    void addFolderRules();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QWidget *makeHeader();
    QWidget *makeOrganizePage();
    QWidget *makeCard();
    void showPlan();
    void showChooser();
    void showTab(bool animated);
    void fitFrame();

    AppState::OrganizeRequest m_request;
    QPointer<AppState> m_app;
    Tab m_tab;
    std::optional<Route> m_route;
    Rule m_rule = Rule::kind;
    bool m_applying = false;
    bool m_narrow = false;
    bool m_canHoldRules = false;
    QList<OrganizeService::Group> m_plan;

    QWidget *m_header = nullptr;
    Divider *m_headerDivider = nullptr;
    CapsuleSegments *m_tabs = nullptr;
    QStackedWidget *m_pages = nullptr;
    QWidget *m_chooserWide = nullptr;
    QWidget *m_chooserNarrow = nullptr;
    CapsuleSegments *m_ruleSegments = nullptr;
    QComboBox *m_ruleMenu = nullptr;
    QWidget *m_planColumn = nullptr;
    QVBoxLayout *m_planRows = nullptr;
    QWidget *m_cardHolder = nullptr;
    QLabel *m_cardSubtitle = nullptr;
    QLabel *m_summary = nullptr;
    PlainTextButton *m_cancel = nullptr;
    GlassPillButton *m_organize = nullptr;
    QWidget *m_rulesPage = nullptr;
    FolderRulesList *m_rulesList = nullptr;
};

} // namespace wf
