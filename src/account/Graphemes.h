#pragma once

#include <QtCore/QString>

namespace wf::account {

/// The user-perceived characters (grapheme clusters) of `text`, counted up to `limit` at
/// most: an emoji of several code points counts once. Pure.
qsizetype graphemeCount(const QString &text, qsizetype limit = -1);
/// The first `count` user-perceived characters of `text`. Pure.
QString firstGraphemes(const QString &text, qsizetype count);

} // namespace wf::account
