#include "archives/ArchiveBrowser.h"
#include "archives/ArchiveTrail.h"
#include "archives/ArchiveExtraction.h"

#include "archives/ArchiveService.h"
#include "model/locations/LocationNames.h"
#include "platform/AlertService.h"
#include "platform/ContentTypes.h"
#include "platform/FileSystemCalls.h"
#include "platform/Paths.h"
#include "platform/PosixError.h"
#include "platform/ThreadPools.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QMutex>
#include <QtCore/QSet>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

namespace wf {

namespace {
struct ArchiveText {
    Q_DECLARE_TR_FUNCTIONS(ArchiveBrowser)
};

QString lowerName(const QUrl &url)
{
    return platform::lastPathComponent(platform::urlPath(url)).toLower();
}

// The text after the last dot of a lower-cased name; none for a dot-file's name.
QString lowerExtension(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot <= 0 ? QString() : name.mid(dot + 1);
}

/// A process-wide map from a canonical path to a URL, read and written on any thread.
class OriginRegistry
{
public:
    std::optional<QUrl> find(const QString &key) const
    {
        const QMutexLocker lock(&m_mutex);
        const auto found = m_map.constFind(key);
        return found == m_map.cend() ? std::nullopt : std::optional<QUrl>(*found);
    }
    void insert(const QString &key, const QUrl &origin)
    {
        const QMutexLocker lock(&m_mutex);
        m_map.insert(key, origin);
    }
    void clear()
    {
        const QMutexLocker lock(&m_mutex);
        m_map.clear();
    }

private:
    mutable QMutex m_mutex;
    QHash<QString, QUrl> m_map;
};

// Nested archive copy -> the entry URL it was taken out of.
OriginRegistry &nestedArchives()
{
    static OriginRegistry registry;
    return registry;
}

// Extracted copy -> the entry URL it came from.
OriginRegistry &extractedCopies()
{
    static OriginRegistry registry;
    return registry;
}

QString registryKey(const QUrl &url)
{
    return platform::urlPath(platform::canonicalUrl(url));
}

// A chain of nested archives longer than this is a registry that loops.
constexpr int kMaxNesting = 32;

template<typename T>
void settle(const std::shared_ptr<QPromise<T>> &promise, T value)
{
    promise->addResult(std::move(value));
    promise->finish();
}
} // namespace

QString ArchiveBrowser::Failure::localizedDescription() const
{
    if (kind == Case::writeFailed || kind == Case::passwordNeeded)
        return detail;
    if (kind != Case::unreadable)
        //: Error when a file or folder inside an archive is gone
        return ArchiveText::tr("This item is no longer in the archive.");
    //: Error when an archive cannot be read
    const QString sentence = ArchiveText::tr("Wrenfold can’t read this archive. It may be damaged or in a format this computer doesn’t open.");
    return detail.isEmpty() ? sentence : sentence + QStringLiteral("\n\n") + detail;
}

QList<QUrl> ArchiveBrowser::breadcrumbTrail(const QUrl &entryUrl)
{
    return archiveTrail(splitTrail(entryUrl));
}

QList<ArchiveBrowser::Split> ArchiveBrowser::splitTrail(const QUrl &entryUrl)
{
    QList<Split> chain;
    QUrl url = entryUrl;
    while (chain.size() < kMaxNesting) {
        const std::optional<Split> parts = split(url);
        if (!parts)
            break;
        chain.prepend(*parts);
        const std::optional<QUrl> origin = shared().entryURLForNestedArchive(parts->archive);
        if (!origin)
            break;
        url = *origin;
    }
    return chain;
}

void ArchiveBrowser::installFileModelHooks()
{
    setArchiveTrailSource(&ArchiveBrowser::breadcrumbTrail);
}

QUrl ArchiveBrowser::pathURL(const QUrl &url)
{
    if (!isEntryURL(url))
        return url;
    QUrl local = QUrl::fromLocalFile(QStringLiteral("/"));
    platform::setUrlPath(local, platform::urlPath(url));
    return local;
}

bool ArchiveBrowser::isEntryURL(const QUrl &url)
{
    return url.scheme() == QLatin1String(kArchiveEntryScheme);
}

bool ArchiveBrowser::hasBrowsableExtension(const QUrl &url)
{
    return ArchiveService::hasArchiveExtension(url);
}

bool ArchiveBrowser::canBrowse(const FileItem &item)
{
    // The name the listing read is asked first: most rows are no archive, and they are
    // passed over without touching their URL.
    const bool named = !item.name.isEmpty();
    if (item.isDirectory || (named && !ArchiveService::nameHasArchiveExtension(item.name)))
        return false;
    if (!(item.url.isLocalFile() || isEntryURL(item.url)) || (!named && !hasBrowsableExtension(item.url)))
        return false;
    // A compressed single file is an archive only when what it compresses is a tar.
    static const QSet<QString> singleFile{QStringLiteral("gz"), QStringLiteral("bz2"), QStringLiteral("xz"), QStringLiteral("z"),
                                          QStringLiteral("zst")};
    const QString name = named ? item.name.toLower() : lowerName(item.url);
    const QString extension = lowerExtension(name);
    return !singleFile.contains(extension) || name.endsWith(QStringLiteral(".tar.") + extension);
}

QUrl ArchiveBrowser::entryURL(const QUrl &archive, const QString &innerPath)
{
    QString path = platform::urlPath(archive);
    if (!innerPath.isEmpty()) {
        if (!path.endsWith(QLatin1Char('/')))
            path += QLatin1Char('/');
        path += innerPath;
    }
    QUrl url;
    url.setScheme(QLatin1String(kArchiveEntryScheme));
    platform::setUrlPath(url, path);
    return url;
}

std::optional<ArchiveBrowser::Split> ArchiveBrowser::split(const QUrl &url)
{
    if (!isEntryURL(url))
        return std::nullopt;
    const QString full = platform::canonicalPath(platform::urlPath(url));
    for (QString candidate = full; candidate.size() > 1; candidate = platform::deletingLastPathComponent(candidate)) {
        const std::optional<QByteArray> native = platform::nativePath(candidate);
        if (!native)
            continue;
        const auto status = platform::FileSystemCalls::shared().statx(*native, AT_NO_AUTOMOUNT, STATX_TYPE);
        if (!status)
            continue;
        if (S_ISDIR(status->stx_mode))
            return std::nullopt;
        QString inner = full.mid(candidate.size());
        while (inner.startsWith(QLatin1Char('/')))
            inner.remove(0, 1);
        return Split{platform::fileUrl(candidate), inner};
    }
    return std::nullopt;
}

std::optional<ArchiveBrowser::RootParent> ArchiveBrowser::parent(const QUrl &archiveRoot)
{
    const std::optional<Split> parts = split(archiveRoot);
    if (!parts || !parts->innerPath.isEmpty())
        return std::nullopt;
    // Up from a nested archive's root goes back into the outer archive, to its entry.
    if (const std::optional<QUrl> origin = shared().entryURLForNestedArchive(parts->archive)) {
        QUrl folder = *origin;
        platform::setUrlPath(folder, platform::deletingLastPathComponent(platform::urlPath(*origin)));
        return RootParent{folder, *origin};
    }
    const QString archive = platform::localPathOrEmpty(parts->archive);
    return RootParent{platform::fileUrl(platform::deletingLastPathComponent(archive)), parts->archive};
}

ArchiveBrowser &ArchiveBrowser::shared()
{
    static ArchiveBrowser browser;
    return browser;
}

QFuture<ArchiveBrowser::Listing> ArchiveBrowser::items(const QUrl &entryUrl, bool showHidden)
{
    if (m_itemsSource)
        return m_itemsSource(entryUrl, showHidden);
    auto promise = std::make_shared<QPromise<Listing>>();
    promise->start();
    QFuture<Listing> listing = promise->future();
    // Runs to its end on its own; the promise carries the answer.
    listFolder(entryUrl, showHidden, promise);
    return listing;
}

QCoro::Task<> ArchiveBrowser::listFolder(QUrl entryUrl, bool showHidden, std::shared_ptr<QPromise<Listing>> promise)
{
    const Failure notFound{Failure::Case::notFound, {}};
    QFuture<std::optional<Split>> splitting =
        platform::ThreadPools::run(platform::ThreadPools::userInitiated(), [entryUrl] { return split(entryUrl); });
    co_await QFuture<void>(splitting);
    const std::optional<Split> parts = splitting.resultCount() > 0 ? splitting.result() : std::nullopt;
    if (!parts) {
        settle(promise, Listing(std::unexpected(notFound)));
        co_return;
    }
    QCoro::Task<IndexResult> indexing = index(parts->archive);
    const IndexResult indexed = co_await indexing;
    if (!indexed) {
        settle(promise, Listing(std::unexpected(indexed.error())));
        co_return;
    }
    // A big folder's records are made off the GUI thread, from the shared immutable index.
    QFuture<Listing> building = platform::ThreadPools::run(
        platform::ThreadPools::userInitiated(), [contents = *indexed, archive = parts->archive, inner = parts->innerPath, showHidden] {
            return folderItems(*contents, archive, inner, showHidden);
        });
    co_await QFuture<void>(building);
    settle(promise, building.resultCount() > 0 ? building.result() : Listing(std::unexpected(Failure{Failure::Case::cancelled, {}})));
}

namespace {
/// The record of an entry without its content type, which callers fill in.
FileItem untypedItem(const ArchiveEntry &entry, const QUrl &archive)
{
    FileItem item;
    item.url = ArchiveBrowser::entryURL(archive, entry.path);
    item.name = platform::displayText(platform::lastPathComponent(entry.path));
    item.isDirectory = entry.isDirectory;
    item.isHidden = item.name.startsWith(QLatin1Char('.'));
    item.isSymlink = entry.isSymlink;
    if (!entry.isDirectory)
        item.size = entry.size;
    item.modifiedDate = entry.modified;
    return item;
}

std::optional<QString> typeOf(const FileItem &item)
{
    if (item.isDirectory)
        return QString(platform::ContentTypes::folder);
    // A link is listed as itself, as one on disk is, never as what its name suggests.
    if (item.isSymlink)
        return QStringLiteral("inode/symlink");
    return platform::ContentTypes::typeForFilenameExtension(platform::ContentTypes::pathExtension(item.name));
}
} // namespace

FileItem ArchiveBrowser::fileItem(const ArchiveEntry &entry, const QUrl &archive)
{
    FileItem item = untypedItem(entry, archive);
    if (const std::optional<QString> type = typeOf(item))
        item.utType = *type;
    return item;
}

ArchiveBrowser::Listing ArchiveBrowser::folderItems(const ArchiveContents &contents, const QUrl &archive, const QString &innerPath,
                                                    bool showHidden)
{
    if (!innerPath.isEmpty()) {
        const auto folder = contents.entries.constFind(innerPath);
        if (folder == contents.entries.cend() || !folder->isDirectory)
            return std::unexpected(Failure{Failure::Case::notFound, {}});
    }
    QList<FileItem> items;
    const QStringList children = contents.children.value(innerPath);
    items.reserve(children.size());
    // One type look-up and one shared type name per extension, as a folder listing hands them out.
    QHash<QString, Boxed<QString>> types;
    const Boxed<QString> folderType(QString(platform::ContentTypes::folder));
    FileItem link;
    link.isSymlink = true;
    const Boxed<QString> linkType(*typeOf(link));
    for (const QString &path : children) {
        const auto entry = contents.entries.constFind(path);
        if (entry == contents.entries.cend())
            continue;
        FileItem item = untypedItem(*entry, archive);
        if (item.isHidden && !showHidden)
            continue;
        if (item.isDirectory) {
            item.utType = folderType;
        } else if (item.isSymlink) {
            item.utType = linkType; // whatever its extension says
        } else {
            const QString extension = platform::ContentTypes::pathExtension(item.name).toString();
            auto shared = types.constFind(extension);
            if (shared == types.cend()) {
                const std::optional<QString> type = typeOf(item);
                shared = types.insert(extension, type ? Boxed<QString>(*type) : Boxed<QString>());
            }
            item.utType = *shared;
        }
        items.append(std::move(item));
    }
    return items;
}

// ---- The index and passwords -----------------------------------------------------------------

QString ArchiveBrowser::keyOf(const QUrl &archive)
{
    return platform::localPathOrEmpty(archive);
}

std::expected<ArchiveBrowser::Stamp, int> ArchiveBrowser::stamp(const QUrl &archive)
{
    const std::optional<QByteArray> native = platform::nativePath(platform::localPathOrEmpty(archive));
    if (!native || native->isEmpty())
        return std::unexpected(ENOENT);
    const auto status = platform::FileSystemCalls::shared().statx(*native, AT_NO_AUTOMOUNT, STATX_SIZE | STATX_MTIME | STATX_INO);
    if (!status)
        return std::unexpected(status.error());
    return Stamp{qint64(status->stx_size), status->stx_mtime.tv_sec, status->stx_mtime.tv_nsec, status->stx_ino};
}

QCoro::Task<ArchiveBrowser::IndexResult> ArchiveBrowser::index(QUrl archive, bool mayAskForPassword)
{
    const QString key = keyOf(archive);
    // The archive may lie on a network mount: its status is read on the pool.
    QFuture<std::expected<Stamp, int>> stamping =
        platform::ThreadPools::run(platform::ThreadPools::userInitiated(), [archive] { return stamp(archive); });
    co_await QFuture<void>(stamping);
    if (stamping.resultCount() == 0)
        co_return std::unexpected(Failure{Failure::Case::cancelled, {}});
    const std::expected<Stamp, int> current = stamping.result();
    if (!current) {
        const int code = current.error();
        if (code == ENOENT || code == ENOTDIR)
            co_return std::unexpected(Failure{Failure::Case::notFound, {}});
        co_return std::unexpected(Failure{Failure::Case::unreadable, platform::PosixError::fromErrno(code).description});
    }
    if (const auto cached = m_indexes.constFind(key); cached != m_indexes.cend() && cached->stamp == *current)
        co_return cached->contents;

    QFuture<IndexResult> reading;
    if (const auto running = m_reading.constFind(key); running != m_reading.cend()) {
        reading = *running;
    } else {
        auto promise = std::make_shared<QPromise<IndexResult>>();
        promise->start();
        reading = promise->future();
        m_reading.insert(key, reading);
        readIndex(key, archive, *current, promise, mayAskForPassword);
    }
    co_await QFuture<void>(reading);
    if (reading.resultCount() == 0)
        co_return std::unexpected(Failure{Failure::Case::cancelled, {}});
    co_return reading.result();
}

QCoro::Task<> ArchiveBrowser::readIndex(QString key, QUrl archive, Stamp stamp, std::shared_ptr<QPromise<IndexResult>> promise,
                                        bool mayAskForPassword)
{
    const IndexRead reader = m_indexRead ? m_indexRead : IndexRead(&ArchiveReader::read);
    const PasswordOperation<Index> readOnPool = [archive, reader](const std::optional<QString> &password) {
        return platform::ThreadPools::run(platform::ThreadPools::userInitiated(),
                                          [archive, password, reader]() -> std::expected<Index, ArchiveReaderError> {
                                              ArchiveReader::Result read = reader(archive, password);
                                              if (!read)
                                                  return std::unexpected(read.error());
                                              return Index{std::make_shared<const ArchiveContents>(std::move(*read))};
                                          });
    };
    QCoro::Task<std::expected<Index, Failure>> reading = withPassword<Index>(archive, readOnPool, std::nullopt, mayAskForPassword);
    IndexResult result = co_await reading;
    if (result)
        m_indexes.insert(key, Indexed{stamp, *result});
    m_reading.remove(key);
    settle(promise, std::move(result));
}

ArchiveBrowser::Failure ArchiveBrowser::failureFor(const ArchiveReaderError &error)
{
    switch (error.kind) {
    case ArchiveReaderError::Case::notFound:
        return {Failure::Case::notFound, {}};
    case ArchiveReaderError::Case::unreadable:
        return {Failure::Case::unreadable, error.message};
    case ArchiveReaderError::Case::cancelled:
        return {Failure::Case::cancelled, {}};
    case ArchiveReaderError::Case::createFailed:
    case ArchiveReaderError::Case::writeFailed:
    case ArchiveReaderError::Case::notEnoughSpace:
        return {Failure::Case::writeFailed, error.localizedDescription()};
    case ArchiveReaderError::Case::entryTooLarge:
        return {Failure::Case::unreadable, error.localizedDescription()};
    case ArchiveReaderError::Case::unavailable:
    case ArchiveReaderError::Case::needsPassword:
    case ArchiveReaderError::Case::wrongPassword:
        break;
    }
    return {Failure::Case::unreadable, {}};
}

ArchiveBrowser::PasswordStep ArchiveBrowser::afterReaderError(const QString &key, const ArchiveReaderError &error, bool lastSaidWrong) const
{
    switch (error.kind) {
    case ArchiveReaderError::Case::needsPassword:
        return {std::nullopt, lastSaidWrong || m_passwords.contains(key)};
    case ArchiveReaderError::Case::wrongPassword:
        return {std::nullopt, true};
    default:
        return {failureFor(error), false};
    }
}

QString ArchiveBrowser::passwordTitle(const QUrl &archive)
{
    //: Title when an archive needs a password; argument is the archive name
    return ArchiveText::tr("“%1” is protected with a password").arg(platform::displayText(platform::urlFileName(archive)));
}

QCoro::Task<std::optional<QString>> ArchiveBrowser::askPassword(QUrl archive, bool wrong)
{
    if (m_passwordPrompt)
        co_return m_passwordPrompt(archive, wrong);
    platform::Alert alert;
    alert.style = platform::Alert::Style::Warning;
    alert.title = passwordTitle(archive);
    alert.message = wrong ? //: Shown when the password typed for an archive is wrong
                        ArchiveText::tr("That password didn’t work. Try again.")
                          : //: Asks for the password of an archive
                        ArchiveText::tr("Enter its password to see what’s inside.");
    //: Button that opens an archive with the password typed
    alert.buttons = {ArchiveText::tr("Open"), ArchiveText::tr("Cancel")};
    alert.cancelButton = 1;
    platform::Alert::TextField field;
    field.width = 260;
    field.masked = true;
    field.objectName = QStringLiteral("archive.password");
    alert.textField = field;

    auto promise = std::make_shared<QPromise<platform::AlertAnswer>>();
    promise->start();
    QFuture<platform::AlertAnswer> answered = promise->future();
    platform::AlertService::shared().showAsking(alert, nullptr, [promise](const platform::AlertAnswer &answer) { settle(promise, answer); });
    co_await QFuture<void>(answered);
    if (answered.resultCount() == 0)
        co_return std::nullopt;
    const platform::AlertAnswer answer = answered.result();
    if (answer.button != 0 || answer.text.isEmpty())
        co_return std::nullopt;
    co_return answer.text;
}

void ArchiveBrowser::clearForTesting()
{
    m_indexes.clear();
    m_passwords.clear();
}

// ---- Archives opened from inside other archives; extracting a whole archive ------------------
// (open() and extractAll() are defined in ArchiveService.cpp, beside the extraction they start,
// which holds the pane weakly.)

std::optional<QUrl> ArchiveBrowser::entryURLForNestedArchive(const QUrl &archive) const
{
    return nestedArchives().find(registryKey(archive));
}

void ArchiveBrowser::addNestedArchive(const QUrl &archive, const QUrl &entry)
{
    nestedArchives().insert(registryKey(archive), entry);
}

void ArchiveBrowser::clearNestedArchivesForTesting()
{
    nestedArchives().clear();
}

bool ArchiveBrowser::isInsideNestedArchive(const QUrl &url)
{
    const std::optional<Split> parts = split(url);
    return parts && shared().entryURLForNestedArchive(parts->archive).has_value();
}

namespace {
std::function<std::optional<QUrl>(const QUrl &)> &extractionRecord()
{
    static std::function<std::optional<QUrl>(const QUrl &)> record;
    return record;
}
} // namespace

std::optional<QUrl> ArchiveBrowser::archiveEntryURL(const QUrl &extracted)
{
    if (const auto &record = extractionRecord())
        return record(extracted);
    if (!extracted.isLocalFile())
        return std::nullopt;
    return extractedCopies().find(registryKey(extracted));
}

void ArchiveBrowser::recordExtractedCopy(const QUrl &copy, const QUrl &entryUrl)
{
    extractedCopies().insert(registryKey(copy), entryUrl);
}

void ArchiveExtraction::setExtractionRecordForTesting(std::function<std::optional<QUrl>(const QUrl &)> record)
{
    extractionRecord() = std::move(record);
}

namespace {
ArchiveExtraction::MaterializeScript &materializeScript()
{
    static ArchiveExtraction::MaterializeScript script;
    return script;
}
} // namespace

void ArchiveExtraction::setMaterializeForTesting(MaterializeScript script)
{
    materializeScript() = std::move(script);
}

bool ArchiveExtraction::hasMaterializeScript()
{
    return bool(materializeScript());
}

namespace {
QCoro::Task<> settleMaterialized(QList<QUrl> entries, std::shared_ptr<QPromise<ArchiveExtraction::Result>> promise)
{
    QCoro::Task<ArchiveExtraction::Result> copying = ArchiveBrowser::shared().copies(entries);
    settle(promise, co_await std::move(copying));
}
} // namespace

QFuture<ArchiveExtraction::Result> ArchiveExtraction::materializeEntries(const QList<QUrl> &entries)
{
    if (const MaterializeScript &script = materializeScript())
        return script(entries);
    auto promise = std::make_shared<QPromise<Result>>();
    promise->start();
    QFuture<Result> copies = promise->future();
    // Runs to its end on its own; the promise carries the answer.
    settleMaterialized(entries, promise);
    return copies;
}

std::optional<QString> ArchiveBrowser::heldPassword(const QUrl &archive) const
{
    const auto held = m_passwords.constFind(keyOf(archive));
    return held == m_passwords.cend() ? std::nullopt : std::optional<QString>(*held);
}

void ArchiveExtraction::presentOpenError(const ArchiveBrowser::Failure &error, const QString &name)
{
    if (error.kind == ArchiveBrowser::Failure::Case::cancelled)
        return;
    platform::Alert alert;
    alert.style = platform::Alert::Style::Warning;
    //: Title of the alert shown when an archive item cannot be opened or extracted
    alert.title = ArchiveText::tr("Couldn’t open “%1”").arg(platform::displayText(name));
    alert.message = error.localizedDescription();
    platform::AlertService::shared().show(alert, &platform::AlertService::shared(), [](int) {});
}

} // namespace wf
