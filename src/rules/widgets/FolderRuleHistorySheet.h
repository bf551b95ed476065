#pragma once

#include "rules/FolderRulesHistory.h"

#include <QtCore/QUrl>
#include <QtWidgets/QWidget>

#include <functional>

class QVBoxLayout;

namespace wf {

/// The history page of one folder's rules: every pass the rules made there, newest first, what
/// started it, when, what it did and to how many items, with Undo for a pass that can still be
/// undone. The newest record stands on a card with its first entries. It keeps no state of its
/// own: it follows FolderRulesHistory::recordsChanged() (so a pass of the background agent
/// appears once the history reloads it) and draws the records as the history holds them.
///
/// The back button runs `onBack`; without one it closes the dialog the page is in. The rules
/// list embeds the page for its history route. GUI thread.
class FolderRuleHistorySheet : public QWidget
{
    Q_OBJECT
public:
    /// The records come from FolderRulesService::shared()'s history.
    FolderRuleHistorySheet(const QUrl &folder, std::function<void()> onBack = {}, QWidget *parent = nullptr);

    const QUrl &folder() const { return m_folder; }
    /// `onBack`, else the enclosing dialog rejected.
    void goBack();
    /// The records shown, newest first.
    const QList<FolderRulesHistory::Record> &shownRecords() const { return m_records; }

    /// The text of a record's block for screen readers: "summaries, time · trigger, N items".
    static QString blockName(const FolderRulesHistory::Record &record, const QDateTime &now);

    QSize sizeHint() const override;

protected:
    /// Return presses a focused button (Undo, Redo, back); the page has no default one.
    void keyPressEvent(QKeyEvent *event) override;

private:
    void showRecords();
    QWidget *makeBlock(const FolderRulesHistory::Record &record, bool newest, const QDateTime &now);

    QUrl m_folder;
    std::function<void()> m_onBack;
    FolderRulesHistory &m_history;
    QList<FolderRulesHistory::Record> m_records;
    QWidget *m_list = nullptr;
    QVBoxLayout *m_blocks = nullptr;
};

} // namespace wf
