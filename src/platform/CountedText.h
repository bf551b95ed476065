#pragma once

#include <QtCore/QString>

namespace wf::platform {

/// A translated, plural-aware text of `key` ("%n items") in `context` for `count`, the count
/// written as the locale writes numbers ("100,000 items"); without a translation, a count of
/// one gives the English `singular` ("1 item") instead of "1 items". GUI thread (translations).
QString countedText(const char *context, const char *key, const char *singular, qint64 count);
/// `text`, a translation Qt filled in with `count` for "%n", with that count written as the
/// locale writes numbers: for counted texts whose translation is looked up elsewhere.
QString withLocalCount(const QString &text, qint64 count);
/// A count on its own, written as the locale writes numbers ("10,000"): for counts that a text
/// places with "%1" rather than "%n".
QString localNumber(qint64 count);

} // namespace wf::platform
