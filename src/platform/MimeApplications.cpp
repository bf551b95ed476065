/*
 * Answers which installed application opens a MIME type, using an in-memory index of the
 * mimeapps.list files and desktop entries. A question takes m_lock and goes through
 * currentIndex(), which builds the index on first use and replaces it when the environment or a
 * recorded modification time differs. The index is not altered once build() returns, and m_answers
 * holds results of the current one only, so both are dropped together. The folder helpers fix the
 * order of the files, and precedence rests on that order.
 */
#include "MimeApplications.h"

#include "FileSystemCalls.h"
#include "KeyFile.h"
#include "Paths.h"

#include <QtCore/QDir>
#include <QtCore/QDirIterator>
#include <QtCore/QFileInfo>
#include <QtCore/QMimeDatabase>
#include <QtCore/QSet>
#include <QtCore/QStandardPaths>

#include <algorithm>
#include <vector>

namespace wf::platform {

namespace {

// Desktop entries with all their translations stay well below this.
constexpr qint64 kMaxEntryBytes = 4 * 1024 * 1024;

const QString kDesktopEntry = QStringLiteral("Desktop Entry");
const QString kDefaults = QStringLiteral("Default Applications");
const QString kAdded = QStringLiteral("Added Associations");
const QString kRemoved = QStringLiteral("Removed Associations");
const QString kOctetStream = QStringLiteral("application/octet-stream");

// An XDG base-directory variable: its absolute entries, or the fallback when it has none.
QStringList xdgList(const char *name, const QStringList &fallback)
{
    // Relative and empty entries are dropped, so "/a:b::/c" yields the entries for /a and /c. A
    // variable holding nothing but such entries counts as unset and gives the fallback.
    QStringList dirs;
    for (const QString &dir : qEnvironmentVariable(name).split(u':', Qt::SkipEmptyParts)) {
        if (dir.startsWith(u'/'))
            dirs.append(canonicalPath(dir));
    }
    return dirs.isEmpty() ? fallback : dirs;
}

QString xdgHome(const char *name, const char *fallbackBelowHome)
{
    const QStringList dirs = xdgList(name, {});
    return dirs.isEmpty() ? canonicalPath(QDir::homePath() + QLatin1String(fallbackBelowHome)) : dirs.first();
}

QStringList configFolders()
{
    QStringList folders{xdgHome("XDG_CONFIG_HOME", "/.config")};
    folders += xdgList("XDG_CONFIG_DIRS", {QStringLiteral("/etc/xdg")});
    return folders;
}

QStringList dataFolders()
{
    QStringList folders{xdgHome("XDG_DATA_HOME", "/.local/share")};
    folders += xdgList("XDG_DATA_DIRS", {QStringLiteral("/usr/local/share"), QStringLiteral("/usr/share")});
    return folders;
}

QStringList currentDesktops()
{
    QStringList desktops;
    for (const QString &name : qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(u':', Qt::SkipEmptyParts)) {
        // The name becomes part of a file name.
        const QString lower = name.toLower();
        if (!lower.contains(u'/') && lower != u"." && lower != u".." && !desktops.contains(lower))
            desktops.append(lower);
    }
    return desktops;
}

// Everything the answers depend on besides the files themselves.
QString environmentKey()
{
    // A NUL cannot occur in an environment value, so it keeps neighbouring values apart: "ab" then
    // "c" differs from "a" then "bc". PATH takes part because programExists() searches it for a
    // TryExec program given without a path.
    QString key;
    for (const char *name : {"HOME", "XDG_CONFIG_HOME", "XDG_CONFIG_DIRS", "XDG_DATA_HOME", "XDG_DATA_DIRS",
                             "XDG_CURRENT_DESKTOP", "PATH"}) {
        key += qEnvironmentVariable(name);
        key += QChar(0);
    }
    return key;
}

std::optional<QByteArray> readFile(const QString &path)
{
    const std::optional<QByteArray> native = nativePath(path);
    return native ? readRegularFile(*native, kMaxEntryBytes) : std::nullopt;
}

// The modification time of a file or folder, or -1 when it is missing.
qint64 modificationStamp(const QString &path)
{
    const std::optional<QByteArray> native = nativePath(path);
    if (!native)
        return -1;
    // Any failure gives -1, and build() records that too, so a list or folder that appears later
    // changes its stamp and is noticed.
    const auto status = FileSystemCalls::shared().statx(*native, AT_NO_AUTOMOUNT, STATX_MTIME);
    if (!status)
        return -1;
    return qint64(status->stx_mtime.tv_sec) * 1000000000 + status->stx_mtime.tv_nsec;
}

bool programExists(const QString &program)
{
    if (program.startsWith(u'/')) {
        const QFileInfo info(program);
        return info.isFile() && info.isExecutable();
    }
    return !QStandardPaths::findExecutable(program).isEmpty();
}

QString canonicalType(const QMimeDatabase &db, const QString &type)
{
    // A type the database does not know keeps its own name. typeChain() does the same, so an
    // application that lists such a type is still found under it.
    const QMimeType mime = db.mimeTypeForName(type);
    return mime.isValid() ? mime.name() : type;
}

} // namespace

struct MimeApplications::Index {
    struct List {
        KeyFile file;
        bool desktopSpecific = false;
    };
    struct Entry {
        DesktopApplication app;
        // Unusable entries stay in the map to keep their id taken, so readers must check this
        // before handing out app.
        bool usable = false;
    };

    QString environment;
    std::vector<std::pair<QString, qint64>> stamps; ///< files and folders whose change means a reread
    std::vector<List> lists;                        ///< in lookup order
    QHash<QString, Entry> entries;                  ///< by desktop id, the first folder's winning
    QHash<QString, QStringList> associations;       ///< canonical type to ids, in precedence order

    static std::shared_ptr<const Index> build();
    bool isStale() const;

    const Entry *usable(const QString &id) const
    {
        const auto found = entries.constFind(id);
        return found != entries.cend() && found->usable ? &*found : nullptr;
    }

    // A key of mimeapps.list may be the canonical name or one of its aliases.
    QStringList listed(const KeyFile &file, const QString &group, const QStringList &names) const
    {
        QStringList ids;
        for (const QString &name : names)
            ids += file.list(group, name);
        return ids;
    }

    /// The type, then its parents from the most specific on, the generic data type left out.
    static QStringList typeChain(const QMimeDatabase &db, const QString &type);
    /// What the associations give for one type of the chain, in precedence order, less what
    /// is removed.
    QStringList associated(const QMimeDatabase &db, const QString &type) const;
    std::optional<DesktopApplication> lookup(const QString &type) const;
    QList<DesktopApplication> all(const QString &type) const;
};

QStringList MimeApplications::Index::typeChain(const QMimeDatabase &db, const QString &type)
{
    const QMimeType mime = db.mimeTypeForName(type);
    // The type itself heads the chain unfiltered, so a question for application/octet-stream still
    // gets its own answer; it is skipped only as an ancestor.
    QStringList types{mime.isValid() ? mime.name() : type};
    if (mime.isValid()) {
        for (const QString &ancestor : mime.allAncestors()) {
            // Every type descends from the generic data type; what opens "any data" is not
            // what opens this type.
            if (ancestor != kOctetStream)
                types.append(ancestor);
        }
    }
    return types;
}

QStringList MimeApplications::Index::associated(const QMimeDatabase &db, const QString &candidate) const
{
    QStringList names{candidate};
    names += db.mimeTypeForName(candidate).aliases();
    QStringList removed;
    QStringList ids;
    for (const List &list : lists) {
        // A desktop's own list takes part only through its defaults, in lookup(); its added and
        // removed groups are ignored here.
        if (list.desktopSpecific)
            continue;
        for (const QString &id : listed(list.file, kAdded, names)) {
            if (!removed.contains(id) && !ids.contains(id))
                ids.append(id);
        }
        // Removals are noted after this file's additions, so they act on later files and on the
        // entries' own MimeType lists, not on what this or an earlier file added. If the first
        // file adds a.desktop and removes b.desktop, and the second adds b.desktop and removes
        // a.desktop, the result is a.desktop alone.
        removed += listed(list.file, kRemoved, names);
    }
    for (const QString &id : associations.value(candidate)) {
        if (!removed.contains(id) && !ids.contains(id))
            ids.append(id);
    }
    return ids;
}

QList<DesktopApplication> MimeApplications::Index::all(const QString &type) const
{
    const QMimeDatabase db;
    QList<DesktopApplication> apps;
    // An application found for the specific type is not repeated for a parent. Removals count per
    // type, so one removed for the specific type can still come in through a parent.
    QSet<QString> seen;
    for (const QString &candidate : typeChain(db, type)) {
        for (const QString &id : associated(db, candidate)) {
            if (seen.contains(id))
                continue;
            if (const Entry *entry = usable(id)) {
                seen.insert(id);
                apps.append(entry->app);
            }
        }
    }
    return apps;
}

std::shared_ptr<const MimeApplications::Index> MimeApplications::Index::build()
{
    auto index = std::make_shared<Index>();
    index->environment = environmentKey();
    const QMimeDatabase db;

    for (const QString &path : mimeAppsListPaths()) {
        // The stamp is taken before the read: a write that lands in between leaves an older stamp
        // here, and the next check sees the difference. The other order could record the new time
        // for the old text.
        index->stamps.emplace_back(path, modificationStamp(path));
        if (const std::optional<QByteArray> text = readFile(path))
            index->lists.push_back({KeyFile::parse(*text), !path.endsWith(QLatin1String("/mimeapps.list"))});
    }

    for (const QString &folder : applicationFolders()) {
        index->stamps.emplace_back(folder, modificationStamp(folder));
        QStringList files;
        QDirIterator it(folder, {QStringLiteral("*.desktop")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            files.append(it.next());
        // Within one folder the order is the ids' order, so that answers never depend on the
        // order the kernel lists files in.
        std::sort(files.begin(), files.end());
        QSet<QString> subfolders;
        for (const QString &file : std::as_const(files)) {
            // The + 1 skips the slash after the folder: /usr/share/applications/kde/foo.desktop
            // gives kde/foo.desktop, and so the id kde-foo.desktop.
            const QString relative = file.mid(folder.size() + 1);
            if (const qsizetype slash = relative.lastIndexOf(u'/'); slash > 0)
                subfolders.insert(folder + u'/' + relative.left(slash));
            QString id = relative;
            id.replace(u'/', u'-');
            // The first holder of an id wins, across folders and within one. A file
            // kde-foo.desktop sorts before kde/foo.desktop, since '-' comes before '/', so the
            // flat file takes the shared id.
            if (index->entries.contains(id))
                continue;
            Entry entry;
            entry.app.desktopId = id;
            entry.app.filePath = file;
            const std::optional<QByteArray> text = readFile(file);
            const KeyFile desktop = text ? KeyFile::parse(*text) : KeyFile();
            entry.app.name = desktop.value(kDesktopEntry, QStringLiteral("Name")).value_or(QString());
            entry.app.icon = desktop.value(kDesktopEntry, QStringLiteral("Icon")).value_or(QString());
            entry.app.mimeTypes = desktop.list(kDesktopEntry, QStringLiteral("MimeType"));
            entry.app.noDisplay = desktop.boolean(kDesktopEntry, QStringLiteral("NoDisplay"));
            entry.app.categories = desktop.list(kDesktopEntry, QStringLiteral("Categories"));
            const std::optional<QString> tryExec = desktop.value(kDesktopEntry, QStringLiteral("TryExec"));
            entry.usable = desktop.value(kDesktopEntry, QStringLiteral("Type")) == u"Application"
                && !desktop.boolean(kDesktopEntry, QStringLiteral("Hidden"))
                && (!tryExec || programExists(*tryExec));
            // A hidden entry still takes its id, hiding the same id in later folders.
            if (entry.usable) {
                // Stored under canonical names, so an entry that lists both a type and its alias
                // is added once. Folder order, then file order, becomes the order of precedence.
                for (const QString &type : std::as_const(entry.app.mimeTypes)) {
                    QStringList &ids = index->associations[canonicalType(db, type)];
                    if (!ids.contains(id))
                        ids.append(id);
                }
            }
            index->entries.insert(id, std::move(entry));
        }
        // A folder's modification time does not change when a file is added inside a subfolder, so
        // subfolders that hold entries get stamps of their own.
        for (const QString &subfolder : std::as_const(subfolders))
            index->stamps.emplace_back(subfolder, modificationStamp(subfolder));
    }
    return index;
}

bool MimeApplications::Index::isStale() const
{
    if (environment != environmentKey())
        return true;
    return std::any_of(stamps.cbegin(), stamps.cend(), [](const auto &stamp) {
        return modificationStamp(stamp.first) != stamp.second;
    });
}

std::optional<DesktopApplication> MimeApplications::Index::lookup(const QString &type) const
{
    const QMimeDatabase db;
    // Defaults and then associations are finished for one type before its parent is tried. With no
    // usable default for text/x-csrc, an application that lists it is chosen over the default of
    // text/plain.
    for (const QString &candidate : typeChain(db, type)) {
        QStringList names{candidate};
        names += db.mimeTypeForName(candidate).aliases();
        for (const List &list : lists) {
            // Ids that are not installed are passed over: "a.desktop;b.desktop;" gives b.desktop
            // while a.desktop is missing. Removed associations have no say over defaults.
            for (const QString &id : listed(list.file, kDefaults, names)) {
                if (const Entry *entry = usable(id))
                    return entry->app;
            }
        }
        for (const QString &id : associated(db, candidate)) {
            if (const Entry *entry = usable(id))
                return entry->app;
        }
    }
    return std::nullopt;
}

MimeApplications &MimeApplications::shared()
{
    static MimeApplications instance;
    return instance;
}

MimeApplications::MimeApplications() = default;
MimeApplications::~MimeApplications() = default;

std::shared_ptr<const MimeApplications::Index> MimeApplications::currentIndex()
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point now = Clock::now();
    bool rebuild = !m_index;
    // With a 2 s interval, a question 1.9 s after the last check is answered from memory, and one
    // at 2 s compares the stamps. m_checkedAt moves on even when nothing changed, or each later
    // question would go to the disk.
    if (!rebuild && now - m_checkedAt >= kRecheckInterval) {
        rebuild = m_index->isStale();
        m_checkedAt = now;
    }
    if (rebuild) {
        m_index = Index::build();
        m_answers.clear();
        m_checkedAt = now;
        ++m_revision;
    }
    return m_index;
}

std::optional<DesktopApplication> MimeApplications::defaultApplication(const QString &mimeType)
{
    if (mimeType.isEmpty())
        return std::nullopt;
    std::lock_guard guard(m_lock);
    const std::shared_ptr<const Index> index = currentIndex();
    // Looked up after currentIndex(), which may just have emptied the cache. A stored nullopt is
    // an answer too, so a type without an application is not searched for again.
    const auto cached = m_answers.constFind(mimeType);
    if (cached != m_answers.cend())
        return *cached;
    std::optional<DesktopApplication> answer = index->lookup(mimeType);
    m_answers.insert(mimeType, answer);
    return answer;
}

std::optional<DesktopApplication> MimeApplications::application(const QString &desktopId)
{
    std::lock_guard guard(m_lock);
    // The temporary shared_ptr is gone once the pointer is set, but m_index keeps the index alive
    // while the lock is held, and the application is copied before the lock is released.
    if (const Index::Entry *entry = currentIndex()->usable(desktopId))
        return entry->app;
    return std::nullopt;
}

QList<DesktopApplication> MimeApplications::applications(const QString &mimeType)
{
    if (mimeType.isEmpty())
        return {};
    std::lock_guard guard(m_lock);
    return currentIndex()->all(mimeType);
}

QList<DesktopApplication> MimeApplications::allApplications()
{
    std::lock_guard guard(m_lock);
    const std::shared_ptr<const Index> index = currentIndex();
    QList<DesktopApplication> apps;
    for (auto it = index->entries.cbegin(); it != index->entries.cend(); ++it) {
        if (it->usable && !it->app.noDisplay)
            apps.append(it->app);
    }
    // QHash gives its entries in no fixed order, so the sort is what makes the list repeatable.
    std::ranges::sort(apps, {}, &DesktopApplication::desktopId);
    return apps;
}

quint64 MimeApplications::revision()
{
    std::lock_guard guard(m_lock);
    // Called for its effect: it may reread the files and raise m_revision, which is read only
    // afterwards.
    currentIndex();
    return m_revision;
}

void MimeApplications::reload()
{
    std::lock_guard guard(m_lock);
    // An empty m_index makes the next currentIndex() build at once, whatever the interval says;
    // the revision goes up then, not here.
    m_index.reset();
    m_answers.clear();
}

QString MimeApplications::ownDesktopId()
{
    return QLatin1String(kBundleIdentifier) + QStringLiteral(".desktop");
}

QStringList MimeApplications::mimeAppsListPaths()
{
    const QStringList desktops = currentDesktops();
    QStringList folders = configFolders();
    for (const QString &data : dataFolders())
        folders.append(data + QStringLiteral("/applications"));
    QStringList paths;
    // For a desktop named GNOME the first two paths are gnome-mimeapps.list and mimeapps.list in
    // the user's config folder. Both lookup() and MimeAppsList::userListPath() rely on this order.
    for (const QString &folder : std::as_const(folders)) {
        for (const QString &desktop : desktops)
            paths.append(folder + u'/' + desktop + QStringLiteral("-mimeapps.list"));
        paths.append(folder + QStringLiteral("/mimeapps.list"));
    }
    return paths;
}

QStringList MimeApplications::applicationFolders()
{
    QStringList folders;
    for (const QString &data : dataFolders()) {
        const QString folder = data + QStringLiteral("/applications");
        if (!folders.contains(folder))
            folders.append(folder);
    }
    return folders;
}

} // namespace wf::platform
