#pragma once

#include <QtWidgets/QWidget>

namespace wf {

/// Takes `widget` out of its window now (hidden, without a parent, so lookups among the old
/// parent's children no longer find it) and deletes it once the event under way has returned:
/// a button inside it may be what asked for it to go. Nothing for none. GUI thread.
inline void retireWidget(QWidget *widget)
{
    if (!widget)
        return;
    widget->hide();
    widget->setParent(nullptr);
    widget->deleteLater();
}

} // namespace wf
