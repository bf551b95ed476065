#pragma once

#include "rules/FolderRule.h"
#include "rules/FolderRulesListTexts.h"
#include "rules/RuleMenuEntry.h"

#include <QtCore/QPointer>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QWidget>

#include <functional>
#include <memory>

class QLabel;
class QMenu;

namespace wf {

class BrowserState;
class GlassPillButton;
class RuleBadge;
class RuleCard;
class RuleEllipsisLabel;
class RuleSentenceText;

namespace platform {
class TimeSource;
} // namespace platform

/// The on/off switch of a rule row: a small capsule, its knob right and accent-filled while the
/// rule runs. A checkable button for screen readers, named "Rule on". GUI thread.
class FolderRuleSwitch : public QAbstractButton
{
    Q_OBJECT
public:
    explicit FolderRuleSwitch(QWidget *parent = nullptr);
    QSize sizeHint() const override { return {30, 18}; }

protected:
    void paintEvent(QPaintEvent *event) override;
};

/// One rule of the rules list: its sentence (13 px, at most 3 lines, the search highlighted),
/// the switch, the detail line and what it has done so far, with its commands in a context
/// menu and an ellipsis chip menu. A rule whose folder is gone shows the missing badge and
/// "Find…"; one whose destination is gone, the warning card and "Choose folder…". Which look
/// it has is read from the rules service at every drawing. Commands read the stored rule again
/// by its id; the row keeps no copy beyond what it draws. A click edits the rule when its
/// folder is found. GUI thread.
class FolderRuleRow : public QWidget
{
    Q_OBJECT
public:
    FolderRuleRow(const FolderRule &rule, QPointer<BrowserState> pane, bool showsFolder, const QString &highlight,
                  std::function<void()> onEdit, std::function<void()> onDuplicate, QWidget *parent = nullptr);
    ~FolderRuleRow() override;

    const FolderRule &rule() const { return m_rule; }
    /// The look now, by the service's resolved folders and the rule's destination.
    rulesList::RowLook look() const;
    /// The commands as the menus offer them now.
    QList<rulesList::RowCommand> commands() const;
    /// The chip menu's entries, built from commands().
    QList<RuleMenuEntry> menuEntries();
    /// Carries a command out, as choosing it in either menu does.
    void run(rulesList::RowCommand::Kind command);

    /// What a click on the row does: edits it while its folder is found.
    void activate();
    /// What Space on the row does: flips the switch (normal look only).
    void toggle();
    /// Opens the context menu at `at` (global); the keyboard's at the row's top left.
    void openContextMenu(const QPoint &at);
    /// The context menu while it is open (tests).
    QMenu *contextMenu() const;

    /// The name and description a screen reader reads for the row.
    QString accessibleSentence() const;
    QString accessibleDetail() const;

    // The parts, for tests.
    FolderRuleSwitch *toggleSwitch() const { return m_switch; }
    GlassPillButton *repairButton() const { return m_repair; }
    RuleEllipsisLabel *menuChip() const { return m_chip; }
    QLabel *detailLabel() const { return m_detail; }
    QWidget *statistics() const { return m_stats; }
    RuleBadge *badge() const { return m_badge; }
    RuleCard *warningCard() const { return m_card; }

    /// The clock of the wait between copying a rule and its pass in the new folder (tests);
    /// none: the system's.
    static void setTimeSourceForTesting(std::shared_ptr<platform::TimeSource> time);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void showLook();
    void showChipOpacity();

    FolderRule m_rule;
    QPointer<BrowserState> m_pane;
    bool m_showsFolder;
    QString m_highlight;
    std::function<void()> m_onEdit;
    std::function<void()> m_onDuplicate;
    bool m_hovered = false;

    RuleCard *m_card;
    RuleBadge *m_badge;
    QWidget *m_triangle;
    FolderRuleSwitch *m_switch;
    RuleSentenceText *m_sentence;
    QLabel *m_detail;
    QWidget *m_flow;
    QWidget *m_stats;
    GlassPillButton *m_repair;
    RuleEllipsisLabel *m_chip;
    QPointer<QMenu> m_menu;
};

} // namespace wf
