#pragma once

// Filling the Shelf in tests: real files through add(), or items that need no disk.

#include "drawer/ShelfService.h"
#include "platform/Paths.h"

#include "support/TestSupport.h"

#include <QtCore/QList>
#include <QtCore/QUrl>

namespace wf::test {

/// Puts real files on the shared Shelf and waits until every one is there (adding ends a
/// moment later). Answers whether they all arrived.
inline bool shelve(const QList<QUrl> &urls)
{
    ShelfService &shelf = ShelfService::shared();
    shelf.add(urls);
    return waitUntil([&] {
        for (const QUrl &url : urls) {
            if (!shelf.item(platform::canonicalUrl(url)))
                return false;
        }
        return true;
    }, 20000);
}

/// Items for URLs that need not exist: name from the URL, nothing read.
inline QList<ShelfService::Item> bareShelfItems(const QList<QUrl> &urls)
{
    QList<ShelfService::Item> items;
    for (const QUrl &url : urls) {
        ShelfService::Item item;
        item.url = platform::canonicalUrl(url);
        item.name = platform::displayText(platform::urlFileName(url));
        items.append(item);
    }
    return items;
}

} // namespace wf::test
