#include "model/FileItemReader.h"

#include "platform/FileSystemCalls.h"

#include "model/cloud/CloudProvidersService.h"
#include "model/cloud/ICloudStatusService.h"
#include "model/ListedIdentities.h"
#include "model/MountTable.h"
#include "platform/ContentTypes.h"
#include "platform/ExtendedAttributes.h"
#include "platform/Paths.h"
#include "platform/TagAttribute.h"
#include "platform/ThreadPools.h"

#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>
#include <atomic>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>
#include <vector>

namespace wf {

namespace ContentTypes = platform::ContentTypes;
using platform::CloudDownloadingStatus;
using platform::CloudProbe;
using platform::CloudValues;
using platform::PosixError;

namespace {

// How many records a listing makes between two looks at its cancel token.
constexpr qsizetype kCancelCheckInterval = 256;
// From this many entries on, a listing's records are made on several threads: each costs a
// few system calls, and a big folder's hundred thousand of them add up to most of its time.
constexpr std::size_t kParallelRecordsFrom = 4096;

// Written only while no listing runs (see setListingFaultForTesting), read by the listers.
FileItemReader::ListingFault &listingFault()
{
    static FileItemReader::ListingFault fault;
    return fault;
}

constexpr unsigned kStatxMask = STATX_TYPE | STATX_MODE | STATX_INO | STATX_SIZE | STATX_MTIME | STATX_CTIME | STATX_BTIME;
constexpr int kStatxFlags = AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT;

// Which values a listing reads for its children.
enum class KeySet {
    full,          // everything, cloud values included: a single item, or a synced folder
    deferredCloud, // everything but the cloud values, which the caller reads afterwards
    local,         // no cloud values, tags only where the attribute names show them
    network,       // no cloud values, no tags, the type guessed from the name
};

QDateTime dateOf(const struct statx_timestamp &time)
{
    return QDateTime::fromMSecsSinceEpoch(qint64(time.tv_sec) * 1000 + time.tv_nsec / 1000000, Qt::UTC);
}

// The type of an item that is not a regular file, described as itself (a link is not followed).
std::optional<QString> inodeType(mode_t mode)
{
    switch (mode & S_IFMT) {
    case S_IFDIR: return QString(ContentTypes::folder);
    case S_IFLNK: return QStringLiteral("inode/symlink");
    case S_IFIFO: return QStringLiteral("inode/fifo");
    case S_IFSOCK: return QStringLiteral("inode/socket");
    case S_IFCHR: return QStringLiteral("inode/chardevice");
    case S_IFBLK: return QStringLiteral("inode/blockdevice");
    default: return std::nullopt;
    }
}

bool startsWithCloudStorageRoot(const QString &standardizedPath)
{
    return standardizedPath.startsWith(CloudProvidersService::cloudStorageRoot() + QLatin1Char('/'));
}

std::optional<QStringList> nonEmpty(QStringList tags)
{
    if (tags.isEmpty())
        return std::nullopt;
    return tags;
}

// Fields every read fills the same way from one statx; the type and the cloud and tag values
// depend on where the item lies and are the caller's.
void fillFromStat(FileItem &item, const struct statx &st)
{
    item.isDirectory = S_ISDIR(st.stx_mode);
    item.isSymlink = S_ISLNK(st.stx_mode);
    if (!item.isDirectory)
        item.size = qint64(st.stx_size);
    item.modifiedDate = dateOf(st.stx_mtime);
    if (st.stx_mask & STATX_BTIME)
        item.createdDate = dateOf(st.stx_btime);
    // Linux keeps no date of adding to a folder; the status change is the nearest.
    item.dateAdded = dateOf(st.stx_ctime);
    if (st.stx_attributes_mask & STATX_ATTR_IMMUTABLE)
        item.isLocked = (st.stx_attributes & STATX_ATTR_IMMUTABLE) != 0;
    item.isHidden = item.name.startsWith(QLatin1Char('.'));
}

FileIdentity identityOf(const struct statx &st)
{
    return FileIdentity{quint64(makedev(st.stx_dev_major, st.stx_dev_minor)), quint64(st.stx_ino)};
}

// What a listing learnt of one entry beyond its record: its name as the disk holds it and the
// file the name led to.
struct ListedName {
    QString name;
    std::optional<FileIdentity> identity;
};

struct Folder {
    QString path;      // standardized
    QByteArray native; // its bytes, handed to the kernel
    QExplicitlySharedDataPointer<const ItemURL::Folder> shared; // what its records' URLs keep
    bool isNetwork = false;
    bool isContainer = false;
    bool isCloudStorage = false;
    bool isProvider = false;
    KeySet keys = KeySet::local;

    std::optional<bool> providerDefault() const { return isProvider ? std::optional<bool>(false) : std::nullopt; }

    QByteArray childPath(const char *name, std::size_t length) const
    {
        QByteArray path;
        path.reserve(native.size() + qsizetype(length) + 1);
        path.append(native);
        if (!path.endsWith('/'))
            path.append('/');
        path.append(name, qsizetype(length));
        return path;
    }
};

Folder classify(const QUrl &url, const QString &path, const QByteArray &native, bool cloudKeys)
{
    Folder folder;
    folder.path = path;
    folder.native = native;
    folder.shared = QExplicitlySharedDataPointer<const ItemURL::Folder>(new ItemURL::Folder(path));
    folder.isNetwork = MountTable::shared().networkMountPoint(url, true).has_value();
    const QString container = ICloudStatusService::mobileDocumentsPath();
    folder.isContainer = !container.isEmpty() && path.startsWith(container);
    folder.isCloudStorage = startsWithCloudStorageRoot(path);
    folder.isProvider = CloudProvidersService::isInsideProviderFolder(url);

    const KeySet cloudListing = cloudKeys ? KeySet::deferredCloud : KeySet::full;
    if (folder.isNetwork) {
        folder.keys = KeySet::network;
    } else if (folder.isContainer || folder.isCloudStorage) {
        folder.keys = cloudListing;
    } else {
        const std::optional<CloudValues> own = CloudProbe::shared().cloudValues(native);
        folder.keys = own && own->isUbiquitous == true ? cloudListing : KeySet::local;
    }
    return folder;
}

FileItem minimalRecord(const ItemURL &url, const QString &name, bool isDirectoryEntry)
{
    FileItem item;
    item.url = url;
    item.name = name;
    item.isDirectory = isDirectoryEntry;
    item.isHidden = name.startsWith(QLatin1Char('.'));
    return item;
}

/// One shared name per content type within a listing: a big folder holds a few dozen types,
/// and every item keeping its own copy of the name would cost its room once per item.
class SharedTypeNames
{
public:
    Boxed<QString> operator()(std::optional<QString> type)
    {
        if (!type)
            return {};
        auto it = m_names.constFind(*type);
        if (it == m_names.cend())
            it = m_names.insert(*type, Boxed<QString>(*type));
        return *it;
    }

private:
    QHash<QString, Boxed<QString>> m_names;
};

FileItem childRecord(const Folder &folder, int dirfd, const char *rawName, unsigned char entryType,
                     SharedTypeNames &typeNames, ListedName &listed)
{
    const std::size_t length = std::strlen(rawName);
    // The URL keeps the name's bytes, so that two names that are not UTF-8 never share one;
    // the record's name is the text shown. The URL is the shared folder and the name, the
    // name's characters kept once for both unless the name is not UTF-8.
    const QString entryName = platform::pathFromNative(rawName, qsizetype(length));
    const QString name = platform::displayText(entryName);
    const ItemURL url(folder.shared, entryName);
    listed.name = entryName;

    struct statx st {};
    if (::statx(dirfd, rawName, kStatxFlags, kStatxMask, &st) != 0)
        return minimalRecord(url, name, entryType == DT_DIR);
    listed.identity = identityOf(st);

    FileItem item;
    item.url = url;
    item.name = name;
    fillFromStat(item, st);

    if (folder.keys == KeySet::network)
        item.utType = typeNames(FileItemReader::guessedContentType(url, item.isDirectory));
    else
        item.utType = typeNames(FileItemReader::contentType(name, st.stx_mode));

    const QByteArray path = folder.childPath(rawName, length);
    CloudProbe &probe = CloudProbe::shared();

    std::optional<CloudValues> cloud;
    if (folder.keys == KeySet::full || (folder.keys == KeySet::local && item.isDirectory))
        cloud = probe.cloudValues(path);

    switch (folder.keys) {
    case KeySet::local:
        if (platform::TagAttribute::probe(path))
            item.tagNames = nonEmpty(platform::TagAttribute::read(path));
        break;
    case KeySet::full:
    case KeySet::deferredCloud:
        item.tagNames = nonEmpty(platform::TagAttribute::read(path));
        break;
    case KeySet::network:
        break;
    }

    const auto datalessOrDefault = [&] {
        const std::optional<bool> dataless = probe.isDataless(path);
        return dataless ? dataless : folder.providerDefault();
    };
    if (folder.keys == KeySet::deferredCloud) {
        item.isCloudEvicted = datalessOrDefault();
    } else {
        const CloudValues values = cloud.value_or(CloudValues{});
        // The fallback is only asked for (and the stub flag only read) where it decides.
        const std::optional<bool> fallback = values.isUbiquitous == true ? std::nullopt
            : folder.isCloudStorage                                      ? datalessOrDefault()
                                                                         : folder.providerDefault();
        item.isCloudEvicted = FileItemReader::evictedState(values.isUbiquitous, values.downloadingStatus, fallback);
        item.cloudSync = FileItemReader::cloudSyncState(values);
    }
    return item;
}

// The names of a folder's entries, "." and ".." left out, in the kernel's order.
struct Entry {
    std::string name;
    unsigned char type;
};

std::expected<std::vector<Entry>, int> readEntries(int dirfd, bool includeHidden)
{
    std::vector<Entry> entries;
    std::vector<char> buffer(128 * 1024);
    for (;;) {
        const ssize_t n = ::getdents64(dirfd, buffer.data(), buffer.size());
        if (n == 0)
            return entries;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return std::unexpected(errno);
        }
        for (ssize_t offset = 0; offset < n;) {
            const auto *entry = reinterpret_cast<const struct dirent64 *>(buffer.data() + offset);
            offset += entry->d_reclen;
            const char *name = entry->d_name;
            if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
                continue;
            if (!includeHidden && name[0] == '.')
                continue;
            entries.push_back({std::string(name), entry->d_type});
        }
    }
}

// The batch readers: one read per URL, in order, until the token is cancelled; a URL that is
// not a local file, cannot be handed to the kernel, or whose read gives nothing gets no entry.
template<typename Value, typename Read>
QHash<QUrl, Value> readEach(const QList<QUrl> &urls, const platform::CancelToken &token, Read read)
{
    QHash<QUrl, Value> values;
    for (const QUrl &url : urls) {
        if (token.isCancelled())
            break;
        const std::optional<QString> path = platform::localPath(url);
        const std::optional<QByteArray> native = path ? platform::nativePath(*path) : std::nullopt;
        if (!native)
            continue;
        if (std::optional<Value> value = read(url, *path, *native))
            values.insert(url, std::move(*value));
    }
    return values;
}

} // namespace

std::optional<FileItem> FileItemReader::fromUrl(const QUrl &url)
{
    const std::optional<QString> local = platform::localPath(url);
    const std::optional<QByteArray> native = local ? platform::nativePath(*local) : std::nullopt;
    if (!native)
        return std::nullopt;
    const QString &path = *local;
    // Through the replaceable layer: tests count which items were read again.
    const std::expected<struct statx, int> status = platform::FileSystemCalls::shared().statx(*native, kStatxFlags, kStatxMask);
    if (!status) {
        listedIdentities::recordItem(path, std::nullopt);
        return std::nullopt;
    }
    const struct statx &st = *status;

    FileItem item;
    item.url = url;
    item.name = platform::displayText(platform::lastPathComponent(path));
    fillFromStat(item, st);
    listedIdentities::recordItem(path, identityOf(st));
    item.utType = contentType(item.name, st.stx_mode);
    item.tagNames = nonEmpty(platform::TagAttribute::read(*native));

    const std::optional<CloudValues> cloud = CloudProbe::shared().cloudValues(*native);
    const CloudValues values = cloud.value_or(CloudValues{});
    const std::optional<bool> fallback = startsWithCloudStorageRoot(path) ? isDataless(url) : std::nullopt;
    item.isCloudEvicted = evictedState(values.isUbiquitous, values.downloadingStatus, fallback);
    item.cloudSync = cloudSyncState(values);
    return item;
}

FileItemReader::Listing FileItemReader::listFolderNow(const QUrl &url, bool includeHidden, bool cloudKeys,
                                                      const platform::CancelToken &token)
{
    if (token.isCancelled())
        return std::unexpected(PosixError::cancelled());
    const std::optional<QString> local = platform::localPath(url);
    if (!local)
        return std::unexpected(PosixError::fromErrno(EINVAL));
    const QString &path = *local;
    if (const ListingFault &fault = listingFault(); fault) {
        if (std::optional<PosixError> error = fault(path))
            return std::unexpected(std::move(*error));
    }
    // A folder whose name was not UTF-8 is shown with replacement characters; that text names
    // another folder (or none), so it is refused rather than listed.
    const std::optional<QByteArray> native = platform::nativePath(path);
    if (!native)
        return std::unexpected(PosixError::fromErrno(EILSEQ));

    const Folder folder = classify(url, path, *native, cloudKeys);
    const int dirfd = ::open(native->constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirfd < 0)
        return std::unexpected(PosixError::fromErrno(errno));
    const bool readsHidden = includeHidden || folder.isContainer;
    const auto entries = readEntries(dirfd, readsHidden);
    if (!entries) {
        ::close(dirfd);
        return std::unexpected(PosixError::fromErrno(entries.error()));
    }
    if (token.isCancelled()) {
        ::close(dirfd);
        return std::unexpected(PosixError::cancelled());
    }

    QList<FileItem> items(qsizetype(entries->size()));
    FileItem *records = items.data();
    std::vector<ListedName> names(entries->size());
    // Each record costs a stat: a listing of a big folder that nobody waits for any more stops
    // within a few hundred of them on each thread.
    std::atomic<bool> cancelled = false;
    const auto makeRecords = [&](const std::pair<std::size_t, std::size_t> &range) {
        SharedTypeNames typeNames;
        for (std::size_t i = range.first; i < range.second; ++i) {
            if ((i - range.first) % kCancelCheckInterval == 0 && i != range.first && (cancelled || token.isCancelled())) {
                cancelled = true;
                return;
            }
            const Entry &entry = (*entries)[i];
            records[i] = childRecord(folder, dirfd, entry.name.c_str(), entry.type, typeNames, names[i]);
        }
    };
    QThreadPool *pool = platform::ThreadPools::userInitiated();
    const std::size_t parts = entries->size() < kParallelRecordsFrom ? 1 : std::size_t(std::max(1, pool->maxThreadCount()));
    if (parts < 2) {
        makeRecords({0, entries->size()});
    } else {
        // Records in their own slots, so the order is the kernel's as on one thread.
        std::vector<std::pair<std::size_t, std::size_t>> ranges;
        const std::size_t step = (entries->size() + parts - 1) / parts;
        for (std::size_t begin = 0; begin < entries->size(); begin += step)
            ranges.emplace_back(begin, std::min(entries->size(), begin + step));
        QtConcurrent::blockingMap(pool, ranges, makeRecords);
    }
    ::close(dirfd);
    if (cancelled)
        return std::unexpected(PosixError::cancelled());
    QHash<QString, FileIdentity> visible;
    QHash<QString, FileIdentity> hidden;
    visible.reserve(qsizetype(names.size()));
    for (ListedName &listed : names) {
        if (listed.identity)
            (listed.name.startsWith(u'.') ? hidden : visible).insert(std::move(listed.name), *listed.identity);
    }
    listedIdentities::recordFolder(path, std::move(visible), readsHidden ? std::optional(std::move(hidden)) : std::nullopt);

    if (folder.isContainer) {
        QList<FileItem> resolved;
        resolved.reserve(items.size());
        for (const FileItem &item : std::as_const(items)) {
            FileItem shown = ICloudStatusService::resolvedPlaceholderItem(item);
            if (includeHidden || !shown.isHidden)
                resolved.append(std::move(shown));
        }
        items.swap(resolved);
    }
    return items;
}

void FileItemReader::setListingFaultForTesting(ListingFault fault)
{
    listingFault() = std::move(fault);
}

QFuture<FileItemReader::Listing> FileItemReader::listFolder(const QUrl &folder, bool includeHidden, bool cloudKeys,
                                                            const platform::CancelToken &token)
{
    if (token.isCancelled())
        return QtFuture::makeReadyFuture(Listing(std::unexpected(PosixError::cancelled())));
    return platform::ThreadPools::run(platform::ThreadPools::userInitiated(), [folder, includeHidden, cloudKeys, token] {
        return listFolderNow(folder, includeHidden, cloudKeys, token);
    });
}

QHash<QUrl, CloudState> FileItemReader::cloudStatesNow(const QList<QUrl> &urls, const platform::CancelToken &token)
{
    return readEach<CloudState>(urls, token, [](const QUrl &url, const QString &path, const QByteArray &native) -> std::optional<CloudState> {
        const std::optional<CloudValues> values = CloudProbe::shared().cloudValues(native);
        if (!values)
            return std::nullopt;
        const std::optional<bool> fallback = startsWithCloudStorageRoot(path) ? isDataless(url) : std::nullopt;
        return CloudState{evictedState(values->isUbiquitous, values->downloadingStatus, fallback), cloudSyncState(*values)};
    });
}

QFuture<QHash<QUrl, CloudState>> FileItemReader::cloudStates(const QList<QUrl> &urls, const platform::CancelToken &token)
{
    return platform::ThreadPools::run(platform::ThreadPools::utility(), [urls, token] { return cloudStatesNow(urls, token); });
}

QHash<QUrl, QStringList> FileItemReader::tagNamesNow(const QList<QUrl> &urls, const platform::CancelToken &token)
{
    return readEach<QStringList>(urls, token, [](const QUrl &, const QString &, const QByteArray &native) -> std::optional<QStringList> {
        const auto value = platform::ExtendedAttributes::shared().value(native, QByteArray(platform::TagAttribute::kName));
        if (!value)
            return std::nullopt;
        QStringList names = platform::TagAttribute::parse(*value);
        return names.isEmpty() ? std::nullopt : std::optional<QStringList>(std::move(names));
    });
}

QFuture<QHash<QUrl, QStringList>> FileItemReader::tagNames(const QList<QUrl> &urls, const platform::CancelToken &token)
{
    return platform::ThreadPools::run(platform::ThreadPools::utility(), [urls, token] { return tagNamesNow(urls, token); });
}

std::optional<QString> FileItemReader::guessedContentType(const QUrl &url, bool isDirectory)
{
    if (isDirectory)
        return QString(ContentTypes::folder);
    return ContentTypes::typeForFileName(url.fileName());
}

std::optional<QString> FileItemReader::contentType(const QString &name, mode_t mode)
{
    if (!S_ISREG(mode))
        return inodeType(mode);
    if (std::optional<QString> type = ContentTypes::typeForFileName(name))
        return type;
    // A program without an extension (a built binary, a script) reads as one, not as a document.
    if (mode & (S_IXUSR | S_IXGRP | S_IXOTH))
        return QStringLiteral("application/x-executable");
    return std::nullopt;
}

std::optional<bool> FileItemReader::evictedState(std::optional<bool> isUbiquitous,
                                                 std::optional<CloudDownloadingStatus> downloadingStatus,
                                                 std::optional<bool> fallback)
{
    if (isUbiquitous == true)
        return downloadingStatus == CloudDownloadingStatus::notDownloaded;
    return fallback;
}

std::optional<CloudSyncState> FileItemReader::cloudSyncState(const CloudValues &values)
{
    if (values.isUbiquitous != true)
        return std::nullopt;
    if (values.hasUnresolvedConflicts == true)
        return CloudSyncState::conflict;
    if (values.downloadingError || values.uploadingError)
        return CloudSyncState::error;
    if (values.isUploading == true)
        return CloudSyncState::uploading;
    return std::nullopt;
}

std::optional<bool> isDataless(const QUrl &url)
{
    const std::optional<QString> path = platform::localPath(url);
    const std::optional<QByteArray> native = path ? platform::nativePath(*path) : std::nullopt;
    if (!native)
        return std::nullopt;
    return CloudProbe::shared().isDataless(*native);
}

bool hasTagAttributes(const std::optional<QString> &path)
{
    const std::optional<QByteArray> native = path ? platform::nativePath(*path) : std::nullopt;
    if (!native)
        return true;
    return platform::TagAttribute::probe(*native);
}

} // namespace wf
