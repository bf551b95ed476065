#pragma once

#include <QtCore/QHashFunctions>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

namespace wf::platform {

/// Text equality of the whole app is canonical equivalence: "é" typed as one code point and
/// as "e" plus a combining accent are the same name. Strings are compared and hashed in NFC;
/// pure ASCII text is already in NFC and is never normalised, which keeps the common case as
/// cheap as a plain comparison. URLs are not text in this sense: they compare exactly.
/// Pure; any thread.

/// The text in NFC (the text itself when it is ASCII).
QString canonicalText(const QString &text);

bool textEquals(const QString &a, const QString &b);
bool textEquals(const QStringList &a, const QStringList &b);
/// Absent equals only absent.
bool textEquals(const std::optional<QString> &a, const std::optional<QString> &b);
bool textEquals(const std::optional<QStringList> &a, const std::optional<QStringList> &b);

/// Text as the app's case- and accent-blind matches compare it (the search field, the
/// address bar's history filter): decomposed, combining marks dropped, case-folded ("Café",
/// "CAFE" and "cafe" all read "cafe"). Independent of the locale.
QString foldedText(const QString &text);

/// Hashes consistent with textEquals(): canonically equivalent texts hash the same.
size_t textHash(const QString &text, size_t seed = 0);
size_t textHash(const QStringList &list, size_t seed = 0);
size_t textHash(const std::optional<QString> &text, size_t seed = 0);
size_t textHash(const std::optional<QStringList> &list, size_t seed = 0);

} // namespace wf::platform
