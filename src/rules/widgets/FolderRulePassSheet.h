#pragma once

#include "rules/FolderRulesService.h"
#include "rules/PassSheetModel.h"
#include "ui/widgets/WindowSheet.h"

#include <QtCore/QHash>
#include <QtCore/QPointer>
#include <QtCore/QSet>

#include <vector>

class QAbstractButton;
class QCheckBox;
class QScrollArea;
class QVBoxLayout;

namespace wf {

class GlassPillButton;

namespace platform {
class UndoManager;
} // namespace platform

/// The sheet that asks before a pass of a folder's rules runs: what each rule would do to which
/// items, a warning when a rule matches far more than usual or an action cannot be undone, and
/// the person's answer. It draws its own header and buttons (WindowSheet::OwnChrome).
///
/// "Not now" (and Escape) declines the pass and closes the sheet; "Pause the rule" pauses the
/// spiking rule first. The confirm button (and Return) stores "Don't ask again" for the ticked
/// rules, then runs the pass through FolderRulesService::run() with `undoManager`, previewed;
/// it stays disabled until the run is over. The window takes the sheet away as soon as the run
/// clears the pending pass; when the run was refused (the folder is busy), the pass is still
/// pending and the sheet stays open, its buttons enabled again, since closing it would decline
/// the pass. A rename's rows show the names the pass would give, planned on the pool. GUI thread.
class FolderRulePassSheet : public WindowSheet
{
    Q_OBJECT
public:
    FolderRulePassSheet(const FolderRulesService::Pass &pass, QPointer<platform::UndoManager> undoManager,
                        QWidget *parent = nullptr);
    ~FolderRulePassSheet() override;

    const FolderRulesService::Pass &pass() const { return m_model.pass(); }
    const PassSheetModel &model() const { return m_model; }

    /// From the confirm press until the run was refused, or for good once it ran.
    bool isApplying() const { return m_applying; }
    /// The rules ticked "Don't ask again for this rule".
    const QSet<QString> &stopAsking() const { return m_stopAsking; }
    /// The rules whose items were all shown with "See all".
    const QSet<QString> &expanded() const { return m_expanded; }

    void confirm();
    void notNow();
    void pauseRule();
    /// Shows every item of the rule's match until the sheet closes.
    void expand(const QString &ruleID);

Q_SIGNALS:
    void applyingChanged();
    /// The names of a rename's items are known, and its rows show them.
    void renamesPlanned();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    /// Escape and the window manager's close are "Not now".
    void reject() override;

private:
    struct Section {
        QString ruleID;
        QWidget *card = nullptr;
        QVBoxLayout *rows = nullptr;
        QAbstractButton *seeAll = nullptr;
        QCheckBox *stopAsking = nullptr;
    };

    QWidget *makeHeader();
    QWidget *makeSection(qsizetype index);
    QWidget *makeButtons();
    void showRows(qsizetype index);
    void planRenames();
    void fitList();
    /// Tab follows the reading order, also for rows made again later.
    void orderTabs();
    void setApplying(bool applying);
    /// After the run: closed when the pass ran, enabled again when it is still pending.
    void runReturned();

    PassSheetModel m_model;
    QPointer<platform::UndoManager> m_undoManager;
    bool m_applying = false;
    QSet<QString> m_stopAsking;
    QSet<QString> m_expanded;
    /// A rename match's planned names, by match index; none until they arrive.
    QHash<qsizetype, QHash<QUrl, QString>> m_plannedNames;
    std::vector<Section> m_sections;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_list = nullptr;
    QList<QAbstractButton *> m_buttons; ///< "Pause the rule" when offered, "Not now", the confirmation
    GlassPillButton *m_confirm = nullptr;
};

} // namespace wf
