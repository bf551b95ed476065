#pragma once

#include <QtCore/QString>

class QFontMetricsF;

namespace wf {

/// A name cut in the middle to fit `width`: the name itself when it fits, else a head, an
/// ellipsis and a tail. The tail keeps the extension and the last run of digits before it,
/// which tell apart the names cameras and scanners give ("IMG_…4821.jpg" rather than
/// "IMG_….jpg"), and the head gets what room is left. Too narrow for the ellipsis, the digits
/// and the extension, the digits lose their first ones; too narrow for the ellipsis and the
/// extension, or without digits, it is cut as Qt cuts in the middle. A cut never parts a
/// surrogate pair or a character from its marks. GUI thread (fonts).
QString elidedFileName(const QString &name, const QFontMetricsF &metrics, double width);

} // namespace wf
