// The Shelf and the Favorites as the assistant sees and fills them: list_shelf, add_to_shelf,
// clear_shelf, list_favorites and add_favorite. Nothing on disk changes.

#include "app/CoworkViewTools.h"

#include "connector/CoworkPaths.h"
#include "drawer/ShelfService.h"
#include "platform/Paths.h"
#include "sidebar/PinnedItemsService.h"

#include <QtCore/QFuture>
#include <QtCore/QHash>

#include <QCoro/QCoroFuture>

namespace wf {

namespace {

QCoro::Task<CoworkResult> listShelf(CoworkArguments, CoworkCall)
{
    CoworkValue::Array rows;
    for (const ShelfService::Item &item : ShelfService::shared().items()) {
        rows.append(CoworkValue(CoworkValue::Object{
            {QStringLiteral("path"), platform::displayText(platform::urlPath(item.url))},
            {QStringLiteral("name"), item.name},
            {QStringLiteral("is_directory"), item.isDirectory},
        }));
    }
    co_return CoworkValue(std::move(rows));
}

QCoro::Task<CoworkResult> addToShelf(CoworkArguments arguments, CoworkCall)
{
    QCoro::Task<CoworkExpected<QList<CoworkPath>>> resolving = CoworkPaths::resolvePaths(arguments, QStringLiteral("paths"), false);
    const CoworkExpected<QList<CoworkPath>> paths = co_await resolving;
    if (!paths)
        co_return std::unexpected(paths.error());
    QList<QUrl> urls;
    for (const CoworkPath &path : *paths)
        urls.append(platform::fileUrl(path.path));
    ShelfService &shelf = ShelfService::shared();
    // The Shelf builds the new items on its own a moment later: the count is the one of now.
    shelf.add(urls);
    co_return CoworkValue(CoworkValue::Object{{QStringLiteral("on_shelf"), qint64(shelf.items().size())}});
}

QCoro::Task<CoworkResult> clearShelf(CoworkArguments, CoworkCall)
{
    ShelfService &shelf = ShelfService::shared();
    const qint64 removed = shelf.items().size();
    shelf.clear();
    co_return CoworkValue(CoworkValue::Object{{QStringLiteral("removed"), removed}});
}

QCoro::Task<CoworkResult> listFavorites(CoworkArguments, CoworkCall)
{
    PinnedItemsService &pinned = PinnedItemsService::shared();
    const QList<QUrl> entries = pinned.items();
    QFuture<QList<FileItem>> reading = pinned.fileItems();
    const QList<FileItem> items = co_await reading;
    QHash<QUrl, QString> names;
    for (const FileItem &item : items)
        names.insert(platform::canonicalUrl(item.url), item.name);
    // Every entry gives a row, one whose item is gone too: it is still among the Favorites.
    CoworkValue::Array rows;
    for (const QUrl &entry : entries) {
        const QString path = platform::urlPath(entry);
        const QString name = names.value(platform::canonicalUrl(entry), platform::lastPathComponent(path));
        rows.append(CoworkValue(CoworkValue::Object{
            {QStringLiteral("path"), platform::displayText(path)},
            {QStringLiteral("name"), platform::displayText(name)},
        }));
    }
    co_return CoworkValue(std::move(rows));
}

QCoro::Task<CoworkResult> addFavorite(CoworkArguments arguments, CoworkCall)
{
    QCoro::Task<CoworkExpected<QString>> resolving = CoworkPaths::folderArgument(arguments, QStringLiteral("path"));
    const CoworkExpected<QString> folder = co_await resolving;
    if (!folder)
        co_return std::unexpected(folder.error());
    PinnedItemsService &pinned = PinnedItemsService::shared();
    pinned.pin(platform::fileUrl(*folder));
    // Pinning follows a link to its target, so the link's own path is not among the pins.
    co_return CoworkValue(CoworkValue::Object{
        {QStringLiteral("path"), platform::displayText(*folder)},
        {QStringLiteral("favorite"), pinned.pinnedPaths().contains(*folder)},
    });
}

} // namespace

void CoworkViewTools::installShelfTools()
{
    CoworkTools::install(QStringLiteral("list_shelf"), &listShelf);
    CoworkTools::install(QStringLiteral("add_to_shelf"), &addToShelf);
    CoworkTools::install(QStringLiteral("clear_shelf"), &clearShelf);
    CoworkTools::install(QStringLiteral("list_favorites"), &listFavorites);
    CoworkTools::install(QStringLiteral("add_favorite"), &addFavorite);
}

} // namespace wf
