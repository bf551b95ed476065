#include "window/SortMenuTexts.h"

#include "browser/BrowserState.h"
#include "window/FilterChipsContent.h"

namespace wf {

QString SortMenuTexts::chipTitle(const BrowserState &pane)
{
    if (pane.searchIsRanked())
        //: The sort chip while search results are in relevance order
        return tr("Best Match");
    const QUrl &url = pane.currentURL();
    const QString primary = title(pane.sortKey(), url);
    if (!pane.secondarySortKey())
        return primary;
    //: The sort chip: the sort key, then the key that orders ties ("Kind, then Date Added")
    return tr("%1, then %2").arg(primary, title(*pane.secondarySortKey(), url));
}

QList<SortKey> SortMenuTexts::keys(const QUrl &location)
{
    if (FilterChipsContent::isMailAttachmentsPage(location))
        return {SortKey::dateAdded, SortKey::name, SortKey::sender, SortKey::subject,
                SortKey::size,      SortKey::account, SortKey::mailbox};
    return SortKeys::folderCases();
}

} // namespace wf
