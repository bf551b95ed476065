#include "IconThemeLookup.h"

#include "platform/ThreadPools.h"

#include <QtCore/QCache>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QMutexLocker>
#include <QtCore/QStandardPaths>
#include <QtCore/QThread>
#include <QtCore/QThreadPool>
#include <QtConcurrent/QtConcurrentMap>
#include <QtGui/QImageReader>
#include <QtGui/QPainter>
#include <QtSvg/QSvgRenderer>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <optional>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace wf::platform {

namespace {

/// The threads that list a theme's folders; nothing else runs there.
QThreadPool &listingPool()
{
    static QThreadPool *pool = [] {
        auto *made = new QThreadPool;
        made->setObjectName(QStringLiteral("iconThemeListings"));
        made->setMaxThreadCount(std::max(2, QThread::idealThreadCount()));
        made->setExpiryTimeout(30000);
        return made;
    }();
    return *pool;
}

const QString kHicolor = QStringLiteral("hicolor");

/// How much of the rendered icons render() keeps: about 250 icons of 64 pixels.
constexpr qsizetype kRenderedKiB = 4096;

/// Extensions an icon file may have, in the order the rules prefer them.
constexpr const char *kExtensions[] = {"png", "svg", "svgz", "xpm"};

int extensionRank(QStringView suffix)
{
    for (int i = 0; i < int(std::size(kExtensions)); ++i) {
        if (suffix == QLatin1StringView(kExtensions[i]))
            return i;
    }
    return -1;
}

/// One "[section]" of an index file: its keys, localized ones ("Name[de]") left out.
using IniSection = QHash<QString, QString>;

QHash<QString, IniSection> readIni(const QString &file)
{
    QHash<QString, IniSection> sections;
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly | QIODevice::Text))
        return sections;
    IniSection *current = nullptr;
    while (!in.atEnd()) {
        const QString line = QString::fromUtf8(in.readLine()).trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            current = &sections[line.mid(1, line.size() - 2)];
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        if (!current || equals <= 0)
            continue;
        const QString key = line.left(equals).trimmed();
        if (key.contains(u'['))
            continue;
        current->insert(key, line.mid(equals + 1).trimmed());
    }
    return sections;
}

QStringList listValue(const IniSection &section, const QString &key)
{
    QStringList values;
    for (const QString &value : section.value(key).split(u',', Qt::SkipEmptyParts)) {
        const QString trimmed = value.trimmed();
        if (!trimmed.isEmpty())
            values.append(trimmed);
    }
    return values;
}

int intValue(const IniSection &section, const QString &key, int fallback)
{
    bool ok = false;
    const int value = section.value(key).toInt(&ok);
    return ok ? value : fallback;
}

/// The icon files of one folder: each icon name with the rank of its preferred extension.
/// Files as QDir::Files counts them: not hidden, regular, or a link that leads to a regular
/// file. Read with getdents and a stat only for links, since a theme holds thousands of files
/// and its first lookup waits for all of them.
using IconNames = QHash<QString, int>;

std::optional<IconNames> listIconNames(const QByteArray &folder)
{
    const int dirfd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirfd < 0)
        return std::nullopt;
    DIR *dir = ::fdopendir(dirfd);
    if (!dir) {
        ::close(dirfd);
        return std::nullopt;
    }
    IconNames names;
    while (const struct dirent *entry = ::readdir(dir)) {
        const char *raw = entry->d_name;
        if (raw[0] == '.')
            continue;
        if (entry->d_type != DT_REG) {
            if (entry->d_type != DT_LNK && entry->d_type != DT_UNKNOWN)
                continue;
            struct stat target {};
            if (::fstatat(dirfd, raw, &target, 0) != 0 || !S_ISREG(target.st_mode))
                continue;
        }
        const QString file = QFile::decodeName(raw);
        const qsizetype dot = file.lastIndexOf(u'.');
        if (dot < 0)
            continue;
        const int rank = extensionRank(QStringView(file).sliced(dot + 1));
        if (rank < 0)
            continue;
        const QString icon = file.first(dot);
        const auto seen = names.constFind(icon);
        if (seen == names.cend() || rank < *seen)
            names.insert(icon, rank);
    }
    ::closedir(dir);
    return names;
}

} // namespace

struct IconThemeLookup::Theme {
    enum class Type { fixed, scalable, threshold };

    struct Directory {
        QString subdir;
        int size = 0;
        int scale = 1;
        Type type = Type::threshold;
        int minSize = 0;
        int maxSize = 0;
        int threshold = 2;
        /// The folder's icons under each base folder that has it, the first base folder first:
        /// it wins for a name both hold. Folders that are one on disk (Breeze's "16@2x" is a
        /// link to "16") share one listing.
        std::vector<std::pair<int, IconNames>> listings;

        bool holds(const QString &icon) const
        {
            return std::any_of(listings.cbegin(), listings.cend(), [&](const auto &listing) { return listing.second.contains(icon); });
        }

        /// The file of `icon` here, spelled as the folder is listed in the index.
        std::optional<QString> file(const QString &icon, const QString &theme, const QStringList &bases) const
        {
            for (const auto &[base, names] : listings) {
                if (const auto found = names.constFind(icon); found != names.cend())
                    return folderPath(bases.at(base), theme, subdir) + icon + u'.' + QLatin1StringView(kExtensions[*found]);
            }
            return std::nullopt;
        }

        bool matches(int iconSize, int iconScale) const
        {
            if (scale != iconScale)
                return false;
            switch (type) {
            case Type::fixed: return size == iconSize;
            case Type::scalable: return minSize <= iconSize && iconSize <= maxSize;
            case Type::threshold: return size - threshold <= iconSize && iconSize <= size + threshold;
            }
            return false;
        }

        int distance(int iconSize, int iconScale) const
        {
            const int wanted = iconSize * iconScale;
            switch (type) {
            case Type::fixed:
                return std::abs(size * scale - wanted);
            case Type::scalable:
                if (wanted < minSize * scale)
                    return minSize * scale - wanted;
                if (wanted > maxSize * scale)
                    return wanted - maxSize * scale;
                return 0;
            case Type::threshold:
                if (wanted < (size - threshold) * scale)
                    return minSize * scale - wanted;
                if (wanted > (size + threshold) * scale)
                    return wanted - maxSize * scale;
                return 0;
            }
            return INT_MAX;
        }
    };

    /// "<base>/<theme>/<subdir>/", as a listing of that folder names its files.
    static QString folderPath(const QString &base, const QString &theme, const QString &subdir)
    {
        QString path = base + u'/' + theme + u'/' + subdir;
        if (!path.endsWith(u'/'))
            path += u'/';
        return path;
    }

    QString name;
    QStringList bases;
    QStringList parents;
    std::vector<Directory> directories;

    QString lookup(const QString &icon, int size, int scale) const
    {
        for (const Directory &directory : directories) {
            if (directory.matches(size, scale)) {
                if (std::optional<QString> found = directory.file(icon, name, bases))
                    return *found;
            }
        }
        const Directory *closest = nullptr;
        int smallest = INT_MAX;
        for (const Directory &directory : directories) {
            if (!directory.holds(icon))
                continue;
            const int distance = directory.distance(size, scale);
            if (distance < smallest) {
                smallest = distance;
                closest = &directory;
            }
        }
        return closest ? closest->file(icon, name, bases).value_or(QString()) : QString();
    }

    static std::shared_ptr<Theme> load(const QString &name, const QStringList &searchPaths)
    {
        auto theme = std::make_shared<Theme>();
        theme->name = name;
        theme->bases = searchPaths;
        QHash<QString, IniSection> index;
        for (const QString &base : searchPaths) {
            const QString file = base + u'/' + name + QStringLiteral("/index.theme");
            if (QFileInfo::exists(file)) {
                index = readIni(file);
                break;
            }
        }
        const IniSection header = index.value(QStringLiteral("Icon Theme"));
        theme->parents = listValue(header, QStringLiteral("Inherits"));
        // "ScaledDirectories" is an extension some themes (Breeze) use for their @2x folders.
        const QStringList subdirs = listValue(header, QStringLiteral("Directories"))
                                  + listValue(header, QStringLiteral("ScaledDirectories"));
        // Each folder on disk is listed once, by its device and inode; the folders are listed
        // side by side on the pool, since a theme's first lookup waits for every one of them.
        struct Found {
            std::size_t directory; ///< in `directories`
            int base;
            std::size_t listing; ///< in `listings`
        };
        struct Listing {
            QByteArray folder;
            std::optional<IconNames> names;
        };
        std::vector<Directory> directories;
        std::vector<Found> found;
        std::vector<Listing> listings;
        QHash<std::pair<dev_t, ino_t>, std::size_t> listingOf;
        // Most base folders hold no copy of a theme, and hicolor's index names hundreds of
        // folders: each is looked for only where the theme itself is.
        std::vector<int> holders;
        for (int base = 0; base < searchPaths.size(); ++base) {
            struct stat status {};
            const QByteArray folder = QFile::encodeName(searchPaths.at(base) + u'/' + name);
            if (::stat(folder.constData(), &status) == 0 && S_ISDIR(status.st_mode))
                holders.push_back(base);
        }
        for (const QString &subdir : subdirs) {
            const IniSection section = index.value(subdir);
            Directory directory;
            directory.subdir = subdir;
            directory.size = intValue(section, QStringLiteral("Size"), 0);
            if (directory.size <= 0)
                continue;
            directory.scale = intValue(section, QStringLiteral("Scale"), 1);
            const QString type = section.value(QStringLiteral("Type"), QStringLiteral("Threshold"));
            directory.type = type == u"Fixed"      ? Type::fixed
                           : type == u"Scalable" ? Type::scalable
                                                 : Type::threshold;
            directory.minSize = intValue(section, QStringLiteral("MinSize"), directory.size);
            directory.maxSize = intValue(section, QStringLiteral("MaxSize"), directory.size);
            directory.threshold = intValue(section, QStringLiteral("Threshold"), 2);
            for (const int base : holders) {
                QByteArray folder = QFile::encodeName(folderPath(searchPaths.at(base), name, subdir));
                struct stat status {};
                if (::stat(folder.constData(), &status) != 0 || !S_ISDIR(status.st_mode))
                    continue;
                const std::pair key{status.st_dev, status.st_ino};
                auto listing = listingOf.constFind(key);
                if (listing == listingOf.cend()) {
                    listing = listingOf.insert(key, listings.size());
                    listings.push_back({std::move(folder), std::nullopt});
                }
                found.push_back({directories.size(), base, *listing});
            }
            directories.push_back(std::move(directory));
        }
        // The listings run on a pool of their own: the lookup waits for them holding its
        // mutex, and every thread of a shared pool may be a lookup waiting for that mutex
        // (a folder of thousands asking for icons at once), which would leave none to list.
        QtConcurrent::blockingMap(&listingPool(), listings,
                                  [](Listing &listing) { listing.names = listIconNames(listing.folder); });
        for (const Found &one : found) {
            const std::optional<IconNames> &names = listings.at(one.listing).names;
            if (names && !names->isEmpty())
                directories.at(one.directory).listings.emplace_back(one.base, *names);
        }
        for (Directory &directory : directories) {
            if (!directory.listings.empty())
                theme->directories.push_back(std::move(directory));
        }
        return theme;
    }
};

IconThemeLookup &IconThemeLookup::shared()
{
    static IconThemeLookup lookup;
    return lookup;
}

QStringList IconThemeLookup::defaultSearchPaths()
{
    QStringList paths{QDir::homePath() + QStringLiteral("/.icons")};
    for (const QString &data : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation))
        paths.append(data + QStringLiteral("/icons"));
    paths.append(QStringLiteral("/usr/share/pixmaps"));
    paths.removeDuplicates();
    return paths;
}

IconThemeLookup::IconThemeLookup(QStringList themes, QStringList searchPaths)
    : m_themes(std::move(themes))
    , m_searchPaths(std::move(searchPaths))
{
}

IconThemeLookup::~IconThemeLookup() = default;

const IconThemeLookup::Theme &IconThemeLookup::theme(const QString &name) const
{
    std::shared_ptr<LoadedTheme> slot;
    {
        QMutexLocker locker(&m_mutex);
        std::shared_ptr<LoadedTheme> &held = m_loaded[name];
        if (!held)
            held = std::make_shared<LoadedTheme>();
        slot = held;
    }
    // Read outside the lookup's lock: a question that the themes read already answer need
    // not wait for the rest of the chain. A second asker of the same theme waits for the
    // first one's read.
    std::call_once(slot->once, [&] { slot->theme = Theme::load(name, m_searchPaths); });
    return *slot->theme;
}

bool IconThemeLookup::walkChain(const std::function<bool(const QString &, const Theme &)> &visit) const
{
    // Each chosen theme with what it inherits, depth first; hicolor, which every theme
    // inherits, is held back to the end so that it never comes between two chosen themes.
    // A theme is read when the walk reaches it, so a walk that stops early reads no more.
    QStringList visited;
    std::function<bool(const QString &)> step = [&](const QString &name) {
        if (name == kHicolor || visited.contains(name))
            return false;
        visited.append(name);
        const Theme &read = theme(name);
        if (visit(name, read))
            return true;
        for (const QString &parent : read.parents) {
            if (step(parent))
                return true;
        }
        return false;
    };
    for (const QString &name : m_themes) {
        if (step(name))
            return true;
    }
    return visit(kHicolor, theme(kHicolor));
}

QStringList IconThemeLookup::themeChain() const
{
    QStringList names;
    walkChain([&](const QString &name, const Theme &) {
        names.append(name);
        return false;
    });
    return names;
}

void IconThemeLookup::preload() const
{
    walkChain([](const QString &, const Theme &) { return false; });
}

QString IconThemeLookup::iconPath(const QString &name, int size, int scale) const
{
    if (name.isEmpty() || name.contains(u'/') || size <= 0 || scale <= 0)
        return {};
    const QString key = name + u'@' + QString::number(size) + u'@' + QString::number(scale);
    {
        QMutexLocker locker(&m_mutex);
        if (const auto found = m_found.constFind(key); found != m_found.cend())
            return *found;
    }
    QString path;
    walkChain([&](const QString &, const Theme &theme) {
        path = theme.lookup(name, size, scale);
        return !path.isEmpty();
    });
    if (path.isEmpty()) {
        // Loose files beside the themes ("/usr/share/pixmaps/<name>.png").
        for (const QString &base : m_searchPaths) {
            for (const char *extension : kExtensions) {
                const QString file = base + u'/' + name + u'.' + QLatin1StringView(extension);
                if (QFileInfo(file).isFile()) {
                    path = file;
                    break;
                }
            }
            if (!path.isEmpty())
                break;
        }
    }
    QMutexLocker locker(&m_mutex);
    m_found.insert(key, path);
    return path;
}

QImage IconThemeLookup::image(const QString &name, int size) const
{
    const QString path = iconPath(name, size);
    return path.isEmpty() ? QImage() : render(path, size);
}

QImage IconThemeLookup::render(const QString &file, int size)
{
    if (size <= 0)
        return {};
    // A folder of one kind of file shows one icon file in every cell: it is parsed and drawn
    // once per size, not once per cell. Images are shared, so a caller that paints on its
    // copy paints on its own.
    static QMutex mutex;
    static QCache<QString, QImage> rendered(kRenderedKiB);
    const QString key = file + u'@' + QString::number(size);
    {
        const QMutexLocker locker(&mutex);
        if (const QImage *found = rendered.object(key))
            return *found;
    }
    QImage image = renderUncached(file, size);
    const QMutexLocker locker(&mutex);
    rendered.insert(key, new QImage(image), std::max<qsizetype>(1, image.sizeInBytes() / 1024));
    return image;
}

QImage IconThemeLookup::renderUncached(const QString &file, int size)
{
    QImage canvas(size, size, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    const QString suffix = QFileInfo(file).suffix().toLower();
    if (suffix == u"svg" || suffix == u"svgz") {
        QSvgRenderer renderer(file);
        if (!renderer.isValid())
            return {};
        QSizeF natural = renderer.viewBoxF().size();
        if (natural.isEmpty())
            natural = renderer.defaultSize();
        if (natural.isEmpty())
            natural = QSizeF(size, size);
        const QSizeF fitted = natural.scaled(size, size, Qt::KeepAspectRatio);
        QPainter painter(&canvas);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
        renderer.render(&painter, QRectF(QPointF((size - fitted.width()) / 2, (size - fitted.height()) / 2), fitted));
        return canvas;
    }
    QImageReader reader(file);
    QImage picture = reader.read();
    if (picture.isNull())
        return {};
    picture = picture.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QPainter painter(&canvas);
    painter.drawImage(QPoint((size - picture.width()) / 2, (size - picture.height()) / 2), picture);
    return canvas;
}

} // namespace wf::platform
