/*
 * Holds the pinned locations in memory and mirrors them to the settings store when there is one.
 * pin(), unpin() and setColor() reduce the URL to its text key, edit a copy of the list and pass
 * it to commit(), which replaces the list, saves it and then signals. setEntries() replaces the
 * list and signals without saving.
 */
#include "window/PinnedTabsStore.h"

#include "model/StoredRecord.h"
#include "platform/DefaultsStore.h"
#include "platform/Paths.h"

#include <algorithm>

namespace wf {

namespace {

const QString kKeyString = QLatin1String(PinnedTabsStore::kKey);

std::optional<QString> colorRaw(const std::optional<TagColor> &color)
{
    if (!color)
        return std::nullopt;
    return rawValue(*color);
}

} // namespace

QString savedLocationString(const QUrl &url)
{
    // Entries are matched by comparing this text, so every lookup must go through here. The fully
    // encoded form is plain ASCII, so the Latin-1 conversion loses nothing.
    return QString::fromLatin1(platform::canonicalUrl(url).toEncoded(QUrl::FullyEncoded));
}

std::optional<QUrl> savedLocation(const QString &text)
{
    if (text.isEmpty())
        return std::nullopt;
    // Strict mode rejects malformed text that QUrl's default mode would try to repair.
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    return url;
}

QJsonObject PinnedTabsStore::Entry::toJson() const
{
    return JsonObjectWriter().put("urlString", urlString).put("colorRaw", colorRaw).object();
}

Decoded<PinnedTabsStore::Entry> PinnedTabsStore::Entry::fromJson(const QJsonValue &json, const JsonContext &context)
{
    JsonObjectReader in(json, context);
    Entry entry;
    in.required("urlString", entry.urlString);
    in.optional("colorRaw", entry.colorRaw);
    return in.finish(std::move(entry));
}

PinnedTabsStore::PinnedTabsStore(platform::DefaultsStore *defaults, QObject *parent)
    : QObject(parent), m_defaults(defaults)
{
    // Without a settings store, or with no list loaded from it, the list starts empty.
    if (m_defaults)
        m_entries = storedRecord::load<QList<Entry>>(*m_defaults, kKeyString).value_or(QList<Entry>());
}

PinnedTabsStore &PinnedTabsStore::shared()
{
    return storeOverSharedDefaults<PinnedTabsStore>(&platform::DefaultsStore::shared);
}

void PinnedTabsStore::setEntries(const QList<Entry> &entries)
{
    if (entries == m_entries)
        return;
    m_entries = entries;
    Q_EMIT entriesChanged();
}

void PinnedTabsStore::pin(const QUrl &url, const std::optional<TagColor> &color)
{
    const QString key = savedLocationString(url);
    QList<Entry> entries = m_entries;
    // A location already pinned keeps its place and takes the new colour; passing no colour clears
    // the old one.
    const auto at = std::ranges::find(entries, key, &Entry::urlString);
    if (at != entries.end())
        at->colorRaw = colorRaw(color);
    else
        entries << Entry{key, colorRaw(color)};
    commit(entries);
}

void PinnedTabsStore::unpin(const QUrl &url)
{
    const QString key = savedLocationString(url);
    QList<Entry> entries = m_entries;
    entries.removeIf([&](const Entry &entry) { return entry.urlString == key; });
    // Unpinning a location that is not in the list still saves, but emits nothing.
    commit(entries);
}

void PinnedTabsStore::setColor(const std::optional<TagColor> &color, const QUrl &url)
{
    const QString key = savedLocationString(url);
    QList<Entry> entries = m_entries;
    bool found = false;
    for (Entry &entry : entries) {
        if (entry.urlString == key) {
            entry.colorRaw = colorRaw(color);
            found = true;
        }
    }
    // Unlike unpin(), an unknown location returns before commit(), so nothing is written.
    if (!found)
        return;
    commit(entries);
}

void PinnedTabsStore::commit(const QList<Entry> &entries)
{
    // Compared before the assignment, since afterwards the two lists would be equal and the signal
    // would never go out.
    const bool changed = entries != m_entries;
    m_entries = entries;
    // Written first, so that whoever the signal reaches finds the list stored.
    save();
    if (changed)
        Q_EMIT entriesChanged();
}

void PinnedTabsStore::save()
{
    if (m_defaults)
        storedRecord::save(*m_defaults, kKeyString, m_entries);
}

} // namespace wf
