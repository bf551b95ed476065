#include "window/BreadcrumbGlyph.h"

#include "archives/ArchiveBrowser.h"
#include "model/cloud/ICloudStatusService.h"
#include "model/locations/TrashLocations.h"
#include "model/locations/VolumeRoot.h"
#include "platform/Paths.h"
#include "platform/UserFolders.h"

#include <QtCore/QHash>

#include <memory>
#include <mutex>

namespace wf {

namespace {

using SymbolTable = QHash<QString, QString>;

SymbolTable buildTable()
{
    SymbolTable table;
    // The first entry of a path wins, so the order below decides when two places coincide.
    const auto add = [&table](const QString &path, const char *symbol) {
        if (path.isEmpty())
            return;
        const QString key = platform::canonicalPath(path);
        if (!table.contains(key))
            table.insert(key, QString::fromLatin1(symbol));
    };
    add(QStringLiteral("/"), "internaldrive.fill");
    add(QStringLiteral("/home"), "person.2.fill");
    add(QStringLiteral("/usr/share/applications"), "square.stack.3d.up.fill");
    add(QStringLiteral("/usr"), "gearshape.fill");
    add(QStringLiteral("/usr/share"), "books.vertical.fill");
    const QString home = platform::homeFolderPath();
    add(home, "house.fill");
    static constexpr std::pair<const char *, const char *> kUserFolders[] = {
        {"DESKTOP", "menubar.dock.rectangle"}, {"DOCUMENTS", "doc.fill"}, {"DOWNLOAD", "arrow.down.circle.fill"},
        {"VIDEOS", "film.fill"},               {"MUSIC", "music.note"},   {"PICTURES", "photo.fill"},
        {"PUBLICSHARE", "shared.with.you"},
    };
    const QList<platform::UserFolder> folders = platform::userFolders();
    for (const auto &[key, symbol] : kUserFolders) {
        for (const platform::UserFolder &folder : folders) {
            if (folder.key == QLatin1String(key))
                add(folder.path, symbol);
        }
    }
    add(platform::localPathOrEmpty(homeTrashURL()), "trash");
    add(home + QStringLiteral("/.local/share"), "books.vertical.fill");
    add(ICloudStatusService::iCloudDriveRootPath(), "cloud.fill");
    return table;
}

struct SharedTable {
    std::mutex lock;
    std::shared_ptr<const SymbolTable> table;
};

SharedTable &sharedTable()
{
    static SharedTable shared;
    return shared;
}

std::shared_ptr<const SymbolTable> table()
{
    SharedTable &shared = sharedTable();
    std::lock_guard guard(shared.lock);
    if (!shared.table)
        shared.table = std::make_shared<const SymbolTable>(buildTable());
    return shared.table;
}

} // namespace

QString BreadcrumbGlyph::symbolName(const QUrl &url)
{
    if (const std::optional<ArchiveBrowser::Split> split = ArchiveBrowser::split(url))
        return split->innerPath.isEmpty() ? QStringLiteral("doc.zipper") : QStringLiteral("folder.fill");
    const QString path = platform::canonicalPath(platform::localPathOrEmpty(url));
    if (url.isLocalFile() && !path.isEmpty()) {
        const std::shared_ptr<const SymbolTable> symbols = table();
        if (const auto found = symbols->constFind(path); found != symbols->cend())
            return *found;
        if (const std::optional<VolumeRoot> volume = volumeRoot(path); volume && volume->path == path)
            return QStringLiteral("externaldrive.fill");
    }
    return QStringLiteral("folder.fill");
}

void BreadcrumbGlyph::resetForTesting()
{
    SharedTable &shared = sharedTable();
    std::lock_guard guard(shared.lock);
    shared.table.reset();
}

} // namespace wf
