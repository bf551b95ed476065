/*
 * Keeps the list of committed searches as one JSON array in the settings. record() reads the whole
 * list through load(), edits it in memory and writes it back through encode(). decode() is all or
 * nothing, and serves both for loading and as the check passed along with each write.
 */
#include "search/RecentSearches.h"

#include "model/JsonCodec.h"
#include "model/StoredRecord.h"
#include "platform/DefaultsStore.h"
#include "search/SearchOptionsJson.h"
#include "search/SearchToken.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>

namespace wf::RecentSearches {

namespace {

QString keyName()
{
    return QString::fromLatin1(kDefaultsKey);
}

} // namespace

QString Entry::id() const
{
    // The text is the first piece even when empty, unlike in parts(), which leaves an empty text
    // out.
    QStringList pieces{text};
    for (const SearchToken &token : SearchToken::tokens(options))
        pieces << token.title + token.value;
    return pieces.join(QChar(0x0001));
}

QStringList Entry::parts() const
{
    QStringList pieces;
    if (!text.isEmpty())
        pieces << text;
    for (const SearchToken &token : SearchToken::tokens(options))
        pieces << token.value;
    return pieces;
}

QByteArray encode(const QList<Entry> &entries)
{
    QJsonArray array;
    for (const Entry &entry : entries) {
        // These keys must stay the ones decode() requires, or lists written here no longer load.
        array.append(JsonObjectWriter().put("text", entry.text).put("options", entry.options).put("date", entry.date).object());
    }
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

std::optional<QList<Entry>> decode(const QByteArray &bytes)
{
    QJsonParseError error;
    const QJsonDocument json = QJsonDocument::fromJson(bytes, &error);
    // Valid JSON that is not an array is refused too, while an empty array decodes to an empty
    // list.
    if (error.error != QJsonParseError::NoError || !json.isArray())
        return std::nullopt;
    QList<Entry> entries;
    for (const QJsonValue &value : json.array()) {
        JsonObjectReader in(value, {});
        Entry entry;
        in.required("text", entry.text);
        in.required("options", entry.options);
        in.required("date", entry.date);
        // One entry that does not read rejects the whole list instead of being skipped.
        Decoded<Entry> read = in.finish(std::move(entry));
        if (!read)
            return std::nullopt;
        entries.append(std::move(*read));
    }
    return entries;
}

QList<Entry> load(const platform::DefaultsStore &defaults)
{
    const std::optional<QByteArray> bytes = storedRecord::read(defaults, keyName());
    return bytes ? decode(*bytes).value_or(QList<Entry>()) : QList<Entry>();
}

void record(const QString &text, const SearchOptions &options, const QDateTime &date, platform::DefaultsStore &defaults)
{
    const QString trimmed = text.trimmed();
    // Text of spaces alone is empty once trimmed, so it is recorded only with option criteria.
    if (trimmed.isEmpty() && !options.hasCriteria())
        return;
    const Entry entry{trimmed, options, date};
    QList<Entry> entries = load(defaults);
    const QString id = entry.id();
    // Must come before the prepend, or the new entry would remove itself. It also precedes the
    // cut: repeating one of 8 searches leaves 7, then 8 again, and no other search is dropped.
    entries.removeIf([&](const Entry &other) { return other.id() == id; });
    entries.prepend(entry);
    // The list is newest first, so cutting the tail drops the oldest.
    if (entries.size() > kMaxEntries)
        entries.resize(kMaxEntries);
    storedRecord::write(defaults, keyName(), encode(entries), [](const QByteArray &bytes) { return decode(bytes).has_value(); });
}

} // namespace wf::RecentSearches
