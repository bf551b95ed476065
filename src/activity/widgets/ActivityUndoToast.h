#pragma once

#include "activity/ActivityEntry.h"
#include "ui/widgets/FloatingSurface.h"

#include <functional>

namespace wf {

class PillStyleButton;

/// The capsule that confirms an undo from the history: a check mark (a warning sign when the
/// undo ended part-way), "Undid “…”" with the
/// entry's summary cut in the middle, Redo ("activity.toast.redo"), Show and a close button
/// ("Close"). At most 560 px wide ("activity.toast"). It has no timer and no state: the page
/// shows it while ActivityLog::lastUndone() is set and decides when it goes. GUI thread.
class ActivityUndoToast : public FloatingSurface
{
    Q_OBJECT
public:
    static constexpr int kMaximumWidth = 560;

    ActivityUndoToast(ActivityEntry entry, std::function<void()> redo, std::function<void()> show, std::function<void()> close,
                      QWidget *parent = nullptr);

    const ActivityEntry &entry() const { return m_entry; }
    /// The summary as the toast draws it now, cut to its width.
    QString shownText() const;
    /// The symbol beside it: a check mark, or a warning sign for an undo that ended part-way.
    QString symbol() const;

    QSize sizeHint() const override;

protected:
    QColor fillColor() const override;
    QColor borderColor() const override;

private:
    ActivityEntry m_entry;
    QWidget *m_text;
};

} // namespace wf
