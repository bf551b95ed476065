#include "archives/ArchiveBrowser.h"
#include "archives/ArchiveTrail.h"
#include "archives/ArchiveExtraction.h"

#include "archives/ArchiveService.h"
#include "model/locations/LocationNames.h"
#include "platform/FileSystemCalls.h"
#include "platform/AlertService.h"
#include "platform/Paths.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QSet>

#include <sys/stat.h>
#include "platform/StandInCalls.h"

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
} // namespace

QString ArchiveBrowser::Failure::localizedDescription() const
{
    if (kind != Case::unreadable)
        //: Error when a file or folder inside an archive is gone
        return ArchiveText::tr("This item is no longer in the archive.");
    //: Error when an archive cannot be read
    const QString sentence = ArchiveText::tr("Wrenfold can’t read this archive. It may be damaged or in a format this computer doesn’t open.");
    return detail.isEmpty() ? sentence : sentence + QStringLiteral("\n\n") + detail;
}

QList<QUrl> ArchiveBrowser::breadcrumbTrail(const QUrl &entryUrl)
{
    const std::optional<Split> parts = split(entryUrl);
    return parts ? archiveTrail(*parts) : QList<QUrl>();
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
    if (item.isDirectory || !(item.url.isLocalFile() || isEntryURL(item.url)) || !hasBrowsableExtension(item.url))
        return false;
    // A compressed single file is an archive only when what it compresses is a tar.
    static const QSet<QString> singleFile{QStringLiteral("gz"), QStringLiteral("bz2"), QStringLiteral("xz"), QStringLiteral("z")};
    const QString name = lowerName(item.url);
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
    return QtFuture::makeReadyFuture(Listing(QList<FileItem>()));
}

namespace {
std::function<void(const FileItem &, BrowserState *)> &openRecorder()
{
    static std::function<void(const FileItem &, BrowserState *)> recorder;
    return recorder;
}
} // namespace

void ArchiveBrowser::open(const FileItem &entry, BrowserState *pane)
{
    if (openRecorder())
        openRecorder()(entry, pane);
}

void ArchiveBrowser::setOpenForTesting(std::function<void(const FileItem &, BrowserState *)> recorder)
{
    openRecorder() = std::move(recorder);
}

// ---- Archives opened from inside other archives; extracting a whole archive ------------------
// (extractAll() is defined in ArchiveService.cpp, beside the extraction it starts, which holds
// the pane weakly.)

std::optional<QUrl> ArchiveBrowser::entryURLForNestedArchive(const QUrl &archive) const
{
    const auto found = m_nestedArchives.constFind(platform::canonicalUrl(archive));
    if (found == m_nestedArchives.cend())
        return std::nullopt;
    return *found;
}

void ArchiveBrowser::addNestedArchive(const QUrl &archive, const QUrl &entry)
{
    m_nestedArchives.insert(platform::canonicalUrl(archive), entry);
}

void ArchiveBrowser::removeStaleTemporaryFiles(std::chrono::seconds olderThan)
{
    platform::StandInCalls::record(QStringLiteral("ArchiveBrowser::removeStaleTemporaryFiles(%1)").arg(olderThan.count()));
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
    return std::nullopt;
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

QFuture<ArchiveExtraction::Result> ArchiveExtraction::materializeEntries(const QList<QUrl> &entries)
{
    using Failure = ArchiveBrowser::Failure;
    if (const MaterializeScript &script = materializeScript())
        return script(entries);
    //: Shown when items inside an archive are copied before extraction exists
    const Failure failure{Failure::Case::unreadable, ArchiveText::tr("Extracting items from archives isn’t available yet.")};
    return QtFuture::makeReadyFuture(std::expected<QList<QUrl>, Failure>(std::unexpected(failure)));
}

QFuture<std::expected<QList<QUrl>, ArchiveBrowser::Failure>> ArchiveBrowser::localCopies(const QList<QUrl> &entries)
{
    return ArchiveExtraction::materializeEntries(entries);
}

bool ArchiveBrowser::needsPassword(const QUrl &url) const
{
    if (!isEntryURL(url))
        return false;
    return m_needsPassword ? m_needsPassword(url) : false;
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
