#include "ui/FileViewScrolling.h"

#include <QtCore/QPointer>
#include <QtWidgets/QAbstractScrollArea>
#include <QtWidgets/QScrollBar>

namespace wf {

FileViewScrolling &FileViewScrolling::shared()
{
    static FileViewScrolling instance;
    return instance;
}

void FileViewScrolling::watch(QAbstractScrollArea *view)
{
    QPointer<QAbstractScrollArea> guarded(view);
    auto notify = [guarded] {
        if (guarded)
            Q_EMIT shared().scrolled(guarded.data());
    };
    // The bars belong to the view (replacing one deletes it), so the connections end with them.
    QObject::connect(view->verticalScrollBar(), &QScrollBar::valueChanged, view, notify);
    QObject::connect(view->horizontalScrollBar(), &QScrollBar::valueChanged, view, notify);
}

} // namespace wf
