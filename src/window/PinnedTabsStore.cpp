#include "window/PinnedTabsStore.h"

#include "platform/Paths.h"

#include <algorithm>

namespace wf {

namespace {

std::optional<QString> colorRaw(const std::optional<FileContextMenuModel::TagColor> &color)
{
    if (!color)
        return std::nullopt;
    return rawValue(*color);
}

} // namespace

QString savedLocationString(const QUrl &url)
{
    return QString::fromLatin1(platform::canonicalUrl(url).toEncoded(QUrl::FullyEncoded));
}

std::optional<QUrl> savedLocation(const QString &text)
{
    if (text.isEmpty())
        return std::nullopt;
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    return url;
}

PinnedTabsStore &PinnedTabsStore::shared()
{
    static PinnedTabsStore *store = new PinnedTabsStore; // lives as long as the process
    return *store;
}

void PinnedTabsStore::setEntries(const QList<Entry> &entries)
{
    if (entries == m_entries)
        return;
    m_entries = entries;
    Q_EMIT entriesChanged();
}

void PinnedTabsStore::pin(const QUrl &url, const std::optional<FileContextMenuModel::TagColor> &color)
{
    const QString key = savedLocationString(url);
    QList<Entry> entries = m_entries;
    const auto at = std::ranges::find(entries, key, &Entry::urlString);
    if (at != entries.end())
        at->colorRaw = colorRaw(color);
    else
        entries << Entry{key, colorRaw(color)};
    setEntries(entries);
}

void PinnedTabsStore::unpin(const QUrl &url)
{
    const QString key = savedLocationString(url);
    QList<Entry> entries = m_entries;
    entries.removeIf([&](const Entry &entry) { return entry.urlString == key; });
    setEntries(entries);
}

void PinnedTabsStore::setColor(const std::optional<FileContextMenuModel::TagColor> &color, const QUrl &url)
{
    const QString key = savedLocationString(url);
    QList<Entry> entries = m_entries;
    for (Entry &entry : entries) {
        if (entry.urlString == key)
            entry.colorRaw = colorRaw(color);
    }
    setEntries(entries);
}

} // namespace wf
