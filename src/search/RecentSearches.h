#pragma once

#include "search/SearchOptions.h"

#include <QtCore/QByteArray>
#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

namespace wf::platform {
class DefaultsStore;
}

namespace wf {

/// The searches the person committed lately, newest first, at most 8, shared by every window:
/// JSON data under "Wrenfold.search.recent.v1" in the settings. A search committed again moves
/// to the top instead of showing twice.
namespace RecentSearches {

inline constexpr char kDefaultsKey[] = "Wrenfold.search.recent.v1";
inline constexpr int kMaxEntries = 8;

/// One remembered search.
struct Entry {
    QString text; ///< trimmed; empty when the options carry criteria
    SearchOptions options;
    QDateTime date;

    /// What makes two entries the same search: the text, U+0001, then the title and value of
    /// each token of the options, the tokens joined by U+0001. The date plays no part.
    QString id() const;
    /// The text when it is not empty, then the value of each token of the options.
    QStringList parts() const;

    friend bool operator==(const Entry &, const Entry &) = default;
};

/// The stored list; empty when there is none or any entry of it does not read.
QList<Entry> load(const platform::DefaultsStore &defaults);
/// Puts a committed search at the front (the same search goes from further down) and keeps
/// 8. Records nothing for an empty text without option criteria. A stored list that does not
/// read is kept under "<key>.unreadable" before it is replaced. GUI thread.
void record(const QString &text, const SearchOptions &options, const QDateTime &date, platform::DefaultsStore &defaults);

QByteArray encode(const QList<Entry> &entries);
std::optional<QList<Entry>> decode(const QByteArray &bytes);

} // namespace RecentSearches
} // namespace wf
