// The displayed listing of a pane: filtered, ordered, grouped, memoised.

#include "browser/BrowserState.h"

#include "browser/ReleaseOnPool.h"

namespace wf {

namespace {

// The mail record's texts that the search field looks in besides the name.
bool mailMentions(const FileItem &item, const QString &loweredText)
{
    if (!item.mail)
        return false;
    const MailAttachmentInfo &mail = *item.mail;
    return mail.senderName.toLower().contains(loweredText) || mail.senderAddress.toLower().contains(loweredText)
        || mail.subject.toLower().contains(loweredText);
}

} // namespace

BrowserState::ItemsStamp BrowserState::itemsStamp() const
{
    ItemsStamp stamp;
    stamp.count = int(m_items.size());
    if (!m_items.isEmpty()) {
        stamp.first = m_items.constFirst().url;
        stamp.last = m_items.constLast().url;
    }
    stamp.revision = m_itemsRevision;
    return stamp;
}

BrowserState::FilterCacheKey BrowserState::presentFilterKey() const
{
    const ItemsStamp items = itemsStamp();
    return {items.count,
            items.first,
            items.last,
            items.revision,
            m_searchQuery,
            m_kindFilter,
            m_mailFilter,
            m_sortKey,
            m_sortAscending,
            m_secondarySortKey,
            m_secondarySortAscending,
            m_keepFoldersOnTop,
            m_folderSizesRevision,
            m_isSearching && m_searchIsRanked};
}

const FoldedNames &BrowserState::foldedNames()
{
    // Folding a hundred thousand names costs more than searching them; do it once per version
    // of the items, not on every keystroke.
    const ItemsStamp stamp = itemsStamp();
    if (m_foldedNamesStamp != stamp) {
        m_foldedNames = FoldedNames(m_items);
        m_foldedNamesStamp = stamp;
    }
    return m_foldedNames;
}

DisplayedListing BrowserState::filteredItems()
{
    const FilterCacheKey key = presentFilterKey();
    if (m_filteredCacheKey == key)
        return m_filteredCache;
    if (keepsOrderWhileSorting(key))
        return m_filteredCache;

    // Search results already answer the text; it filters only a plain listing.
    const QString text = m_searchQuery.trimmed().toLower();
    const bool byText = !text.isEmpty() && !m_isSearching;
    const bool byKind = m_kindFilter != KindFilter::all;
    const bool byMail = m_mailFilter.isActive();

    DisplayedListing result;
    if (!byText && !byKind && !byMail) {
        // Ranked results stay in the order the search delivered them.
        result = key.ranked ? DisplayedListing(m_items) : DisplayedListing(m_items, orderedPositions(m_items));
    } else {
        const QBitArray named = byText ? foldedNames().containing(text) : QBitArray();
        QList<qint32> kept;
        if (byText)
            kept.reserve(named.count(true));
        for (qsizetype i = 0; i < m_items.size(); ++i) {
            const FileItem &item = m_items.at(i);
            if (byText && !named.testBit(i) && !mailMentions(item, text))
                continue;
            if (byKind && !keeps(m_kindFilter, item))
                continue;
            if (byMail && !m_mailFilter.matches(item))
                continue;
            kept.append(qint32(i));
        }
        if (!key.ranked) {
            // Ordered as a list of its own, so that a few hits of a big folder cost their own
            // keys only; the few records are copied for that and dropped.
            QList<FileItem> hits;
            hits.reserve(kept.size());
            for (const qint32 position : std::as_const(kept))
                hits.append(m_items.at(position));
            const QList<qint32> order = orderedPositions(hits);
            QList<qint32> positions;
            positions.reserve(order.size());
            for (const qint32 hit : order)
                positions.append(kept.at(hit));
            kept = std::move(positions);
        }
        result = DisplayedListing(m_items, std::move(kept));
    }
    if (!key.ranked)
        ++m_listingSorts;

    replaceReleasingOld(m_filteredCache, result);
    ++m_displayedRevision;
    m_filteredCacheKey = key;
    setVisibleItemCount(int(result.size()));
    return result;
}

QList<FileGroup> BrowserState::groupedItems()
{
    filteredItems();
    if (m_groupedCacheKey != m_filteredCacheKey) {
        replaceReleasingOld(m_groupedCache, kindGroups(m_filteredCache.toList()));
        m_groupedCacheKey = m_filteredCacheKey;
    }
    return m_groupedCache;
}

void BrowserState::adoptSortedListing(const DisplayedListing &sorted, const ListingOrder &order)
{
    // Adopt only what the next read would compute anyway: an order computed for another
    // listing or another order, or one that a filter would cut, is left for that read.
    if (!sorted.items().isSharedWith(m_items) || order != sortOrder() || sorted.size() != m_items.size()
        || !m_searchQuery.trimmed().isEmpty() || m_isSearching || m_kindFilter != KindFilter::all || m_mailFilter.isActive())
        return;
    replaceReleasingOld(m_filteredCache, sorted);
    ++m_displayedRevision;
    m_filteredCacheKey = presentFilterKey();
    setVisibleItemCount(int(sorted.size()));
}

void BrowserState::pruneSelectionToListing()
{
    if (m_selection.isEmpty())
        return;
    // The listing's records are asked about the selection, not the other way round: a set of
    // every record's URL would build each URL.
    const ItemURLSet selection(m_selection);
    QSet<QUrl> kept;
    for (const FileItem &item : filteredItems()) {
        if (selection.contains(item.url))
            kept.insert(item.url);
    }
    setSelection(kept);
}

void BrowserState::availableFiltersDidSet()
{
    // A chip that is no longer offered would hide everything.
    if (!m_availableFilters.contains(m_kindFilter))
        setKindFilter(KindFilter::all);
}

} // namespace wf
