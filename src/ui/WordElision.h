#pragma once

#include <QtCore/QString>

class QFontMetricsF;

namespace wf {

/// A title cut in the middle to fit `width`: the text itself when it fits; else whole words
/// from its start and from its end around an ellipsis ("Search results … Downloads"), when at
/// least one word stays on each side and the cut fills at least half the width, keeping as much
/// of the text as fits with the end preferred on a tie; else cut as Qt cuts in the middle.
/// Words are runs between white space. GUI thread (fonts).
QString elidedAtWordsInMiddle(const QString &text, const QFontMetricsF &metrics, double width);

/// A line cut at its end to fit `width`: the text itself when it fits; else as many whole words
/// from its start as fit before an ellipsis ("On this…"), when they fill at least half the
/// width; else cut as Qt cuts at the end. Words are runs between white space. GUI thread (fonts).
QString elidedAtWordEnd(const QString &text, const QFontMetricsF &metrics, double width);

} // namespace wf
