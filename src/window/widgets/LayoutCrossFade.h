#pragma once

#include <QtCore/QEasingCurve>

#include <functional>

class QWidget;

namespace wf {

/// A change of the panes' arrangement shown as a cross-fade: a picture of `source` taken
/// before `change` runs lies over the new arrangement in `host` and fades out over `ms`
/// milliseconds, letting clicks through. Without a visible `source` the change happens
/// without a picture. Returns the picture (named "pane.layoutFade"), or null. GUI thread.
QWidget *crossFadeLayout(QWidget *source, QWidget *host, int ms, QEasingCurve curve, const std::function<void()> &change);

} // namespace wf
