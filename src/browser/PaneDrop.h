#pragma once

#include <QtCore/QList>
#include <QtCore/QPointer>
#include <QtCore/QUrl>

namespace wf {

class BrowserState;

/// Starts the pane's drop of `urls` into `target` and returns at once; the pane is held
/// weakly and the changed folders it answers are not needed. GUI thread.
void startDrop(QPointer<BrowserState> pane, QList<QUrl> urls, QUrl target, bool forceCopy);

} // namespace wf
