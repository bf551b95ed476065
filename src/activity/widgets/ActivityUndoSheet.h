#pragma once

#include "activity/ActivityPendingUndo.h"

#include <QtWidgets/QDialog>

class QLabel;

namespace wf {

class PillStyleButton;

/// The question before an undo that meets edited or missing files: what undoing does, how many
/// files are unchanged, edited since (the first four named with their edit time) or no longer
/// there, a choice between keeping the edited files and undoing them too, Cancel and "Undo %n
/// Files" (the safe files, and the edited ones when they are undone too; disabled at 0).
/// Window-modal, 440 px wide ("activity.undoSheet"). Return confirms, Escape cancels; closing
/// it in any way answers cancel, and only the first answer counts. GUI thread.
class ActivityUndoSheet : public QDialog
{
    Q_OBJECT
public:
    static constexpr int kWidth = 440;
    /// Edited files named before "%n more".
    static constexpr int kListedEdits = 4;

    ActivityUndoSheet(ActivityPendingUndo pending, QWidget *parent = nullptr);
    ~ActivityUndoSheet() override;

    const ActivityPendingUndo &pending() const { return m_pending; }
    bool keepsEdited() const { return m_keepEdited; }
    void setKeepsEdited(bool keep);
    /// How many files the confirm button undoes.
    int confirmCount() const;
    PillStyleButton *confirmButton() const { return m_confirm; }

    /// The line of one edited file: its name (made safe), " · ", "edited today 8:14".
    static QString editedLine(const ActivityUndoCheck::Changed &changed, const QDateTime &now = QDateTime::currentDateTime());

public Q_SLOTS:
    void confirm();
    void done(int result) override;

private:
    void refresh();

    ActivityPendingUndo m_pending;
    bool m_keepEdited = true;
    PillStyleButton *m_confirm = nullptr;
    QList<QWidget *> m_marks;
};

} // namespace wf
