#include "operations/FileClipboard.h"

#include "archives/ArchiveBrowser.h"
#include "archives/ArchiveExtraction.h"
#include "model/mail/MailAttachmentsService.h"
#include "operations/PasteWaits.h"
#include "platform/Beep.h"
#include "platform/GuardedContinuation.h"
#include "platform/Paths.h"
#include "platform/ThreadPools.h"
#include "platform/TimeSource.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QMimeData>
#include <QtCore/QPromise>
#include <QtCore/QUuid>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>

#include <QCoro/QCoroFuture>

#include <unistd.h>

namespace wf {

namespace {

bool hasGuiClipboard()
{
    return qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr;
}

bool isMailAttachmentsItem(const QUrl &url)
{
    if (!url.isLocalFile())
        return false;
    const QString path = QDir::cleanPath(url.toLocalFile());
    return path.startsWith(QString::fromLatin1(MailAttachmentsService::kPagePath) + QLatin1Char('/'));
}

QByteArray gnomeCopiedFiles(const QList<QUrl> &urls, FileClipboard::Mode mode)
{
    QByteArray lines = mode == FileClipboard::Mode::cut ? "cut" : "copy";
    for (const QUrl &url : urls)
        lines += '\n' + url.toEncoded();
    return lines;
}

/// The files of this computer among `urls`, in their canonical form.
QList<QUrl> localFilesOnly(const QList<QUrl> &urls)
{
    QList<QUrl> local;
    for (const QUrl &url : urls) {
        if (const std::optional<QString> path = platform::localPath(url))
            local << platform::fileUrl(*path);
    }
    return local;
}

QList<QUrl> otherComputerFilesOnly(const QList<QUrl> &urls)
{
    QList<QUrl> elsewhere;
    for (const QUrl &url : urls) {
        if (platform::isRefusedFileUrl(url))
            elsewhere << url;
    }
    return elsewhere;
}

/// The URLs of `data`'s text/uri-list, else those of its x-special/gnome-copied-files lines
/// (whose first line is the mode), each passed through `only`.
QList<QUrl> listedURLs(const QMimeData *data, QList<QUrl> (*only)(const QList<QUrl> &))
{
    if (!data)
        return {};
    if (data->hasUrls()) {
        const QList<QUrl> listed = only(data->urls());
        if (!listed.isEmpty())
            return listed;
    }
    const QByteArray copied = data->data(QString::fromLatin1(FileClipboard::kGnomeCopiedFilesType));
    QList<QUrl> urls;
    const QList<QByteArray> lines = copied.split('\n');
    // A cut by another program is copied here.
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines.at(i).trimmed();
        if (!line.isEmpty())
            urls << QUrl::fromEncoded(line);
    }
    return only(urls);
}

constexpr int kContainerWaitAttempts = 16;
constexpr std::chrono::milliseconds kContainerWaitInterval{250};
constexpr std::chrono::seconds kContainerCopyLimit{3600};

bool existsAt(const QUrl &url)
{
    const std::optional<QString> path = platform::localPath(url);
    const std::optional<QByteArray> bytes = path ? platform::nativePath(*path) : std::nullopt;
    return bytes && ::access(bytes->constData(), F_OK) == 0;
}

/// The copies of `sandboxed` out of their applications, or nothing when the copy has not
/// answered within the limit; the copy itself is not stopped then, its answer is dropped.
QCoro::Task<std::optional<QList<QUrl>>> copiedOutWithinLimit(QList<QUrl> sandboxed, std::shared_ptr<platform::TimeSource> time,
                                                             QObject *context)
{
    using Answer = std::optional<QList<QUrl>>;
    auto promise = std::make_shared<QPromise<Answer>>();
    promise->start();
    QFuture<Answer> answer = promise->future();
    auto settle = [promise, settled = std::make_shared<bool>(false)](const Answer &value) {
        if (*settled)
            return;
        *settled = true;
        promise->addResult(value);
        promise->finish();
    };
    std::shared_ptr<platform::Timer> limit = time->makeTimer();
    limit->start(kContainerCopyLimit, [settle] { settle(std::nullopt); });
    QFuture<QList<QUrl>> copying = platform::ThreadPools::run(platform::ThreadPools::userInitiated(), [sandboxed] {
        return copySandboxedFilesToStaging(sandboxed);
    });
    platform::whenFinished(copying, context, [settle](const QList<QUrl> &copies) { settle(copies); });
    Answer result = co_await answer;
    limit->stop();
    co_return result;
}

} // namespace

FileClipboard &FileClipboard::shared()
{
    static FileClipboard *clipboard = new FileClipboard; // lives as long as the process
    return *clipboard;
}

FileClipboard::FileClipboard(QObject *parent)
    : QObject(parent)
{
    if (hasGuiClipboard())
        connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, &FileClipboard::systemClipboardChanged);
}

void FileClipboard::write(const QList<QUrl> &urls, Mode mode)
{
    ++m_writes;
    m_token = QUuid::createUuid().toByteArray(QUuid::WithoutBraces);
    m_urls = urls;
    m_cutSet = mode == Mode::cut ? QSet<QUrl>(urls.cbegin(), urls.cend()) : QSet<QUrl>();
    m_mode = mode;
    if (hasGuiClipboard()) {
        auto *data = new QMimeData;
        data->setUrls(urls);
        data->setData(QString::fromLatin1(kGnomeCopiedFilesType), gnomeCopiedFiles(urls, mode));
        if (mode == Mode::cut)
            data->setData(QString::fromLatin1(kKdeCutSelectionType), QByteArrayLiteral("1"));
        data->setData(QString::fromLatin1(kTokenMimeType), m_token);
        // Announces dataChanged at once on some platforms: the token is already in place.
        QGuiApplication::clipboard()->setMimeData(data);
    }
    Q_EMIT changed();
}

void FileClipboard::cut(const QList<QUrl> &urls)
{
    if (urls.isEmpty())
        return;
    for (const QUrl &url : urls) {
        if (isInMailStorage(url) || isMailAttachmentsItem(url) || ArchiveBrowser::isEntryURL(url)) {
            platform::beep();
            return;
        }
    }
    write(urls, Mode::cut);
}

void FileClipboard::copy(const QList<QUrl> &urls)
{
    QList<QUrl> kept;
    for (const QUrl &url : urls) {
        if (!isMailAttachmentsItem(url))
            kept << url;
    }
    if (kept.isEmpty())
        return;
    if (std::any_of(kept.cbegin(), kept.cend(), [](const QUrl &url) { return ArchiveBrowser::isEntryURL(url); })) {
        copyThroughArchive(kept);
        return;
    }
    write(kept, Mode::copy);
}

void FileClipboard::copyThroughArchive(const QList<QUrl> &kept)
{
    QList<QUrl> entries;
    QList<QUrl> others;
    for (const QUrl &url : kept)
        (ArchiveBrowser::isEntryURL(url) ? entries : others).append(url);
    // A copy or cut made while this extracts is what the person will paste: counted here, so
    // that this extraction, once late, leaves it alone.
    const quint64 started = ++m_writes;
    const QString firstName = platform::lastPathComponent(platform::urlPath(kept.first()));
    QFuture<std::expected<QList<QUrl>, ArchiveBrowser::Failure>> extracting = ArchiveExtraction::materializeEntries(entries);
    platform::whenFinished(extracting, this, [this, started, others, firstName](const std::expected<QList<QUrl>, ArchiveBrowser::Failure> &extracted) {
        if (m_writes != started)
            return;
        if (!extracted) {
            ArchiveExtraction::presentOpenError(extracted.error(), firstName);
            return;
        }
        copy(*extracted + others);
    });
}

bool FileClipboard::holdsOwnContent() const
{
    if (m_urls.isEmpty())
        return false;
    return !hasGuiClipboard() || holdsOwnWrite(QGuiApplication::clipboard()->mimeData());
}

void FileClipboard::setLocalURLs(const QList<QUrl> &urls)
{
    if (urls == m_urls)
        return;
    if (urls.isEmpty()) {
        // Pasting the system clipboard's copy of the ended list would move the items twice.
        forget();
    } else {
        m_urls = urls;
        m_cutSet = m_mode == Mode::cut ? QSet<QUrl>(urls.cbegin(), urls.cend()) : QSet<QUrl>();
    }
    Q_EMIT changed();
}

QList<QUrl> FileClipboard::urls() const
{
    if (holdsOwnContent() || !hasGuiClipboard())
        return m_urls;
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    if (!data || holdsOwnWrite(data))
        return {};
    return fileURLs(data);
}

void FileClipboard::setTimeSourceForTesting(std::shared_ptr<platform::TimeSource> time)
{
    m_time = std::move(time);
}

QCoro::Task<QList<QUrl>> FileClipboard::urlsForPaste()
{
    if (holdsOwnContent() || !hasGuiClipboard())
        co_return QList<QUrl>(m_urls); // a copy: QCoro moves from an lvalue it is handed
    const std::shared_ptr<platform::TimeSource> time = m_time ? m_time : platform::TimeSource::system();
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    // What is left of an ended own list is not pasted again.
    const QList<QUrl> listed = data && !holdsOwnWrite(data) ? fileURLs(data) : QList<QUrl>();
    if (listed.isEmpty())
        co_return QList<QUrl>();

    auto ticket = std::make_shared<PreparingTicket>(time);
    ticket->arm();
    QFuture<QList<bool>> looking = platform::ThreadPools::run(platform::ThreadPools::userInitiated(), [listed] {
        QList<bool> there;
        for (const QUrl &url : listed)
            there.append(existsAt(url));
        return there;
    });
    const QList<bool> there = co_await looking;
    QList<QUrl> present;
    for (qsizetype i = 0; i < listed.size(); ++i) {
        const QUrl &url = listed.at(i);
        if (there.at(i)) {
            present.append(url);
        } else if (isSandboxedContainerItem(url)) {
            // Such a file may be made only when asked for.
            QCoro::Task<bool> waiting = waitUntilExists(url, kContainerWaitAttempts, kContainerWaitInterval, time);
            if (co_await std::move(waiting))
                present.append(url);
        }
    }

    QList<QUrl> sandboxed;
    QList<QUrl> others;
    for (const QUrl &url : std::as_const(present))
        (isSandboxedContainerItem(url) ? sandboxed : others).append(url);
    if (sandboxed.isEmpty()) {
        ticket->finish();
        co_return present;
    }
    QCoro::Task<std::optional<QList<QUrl>>> copying = copiedOutWithinLimit(sandboxed, time, this);
    const std::optional<QList<QUrl>> copies = co_await std::move(copying);
    ticket->finish();
    if (copies)
        others.append(*copies);
    co_return others;
}

QList<QUrl> FileClipboard::fileURLs(const QMimeData *data)
{
    return listedURLs(data, localFilesOnly);
}

QList<QUrl> FileClipboard::otherComputerURLs(const QMimeData *data)
{
    return listedURLs(data, otherComputerFilesOnly);
}

QList<QUrl> FileClipboard::otherComputerURLs() const
{
    if (holdsOwnContent() || !hasGuiClipboard())
        return {};
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    if (!data || holdsOwnWrite(data))
        return {};
    return otherComputerURLs(data);
}

bool FileClipboard::cancelCut()
{
    // A stale cut is ended too: its items stay dimmed nowhere, but a later own paste must
    // not find it.
    if (m_mode != Mode::cut || m_urls.isEmpty())
        return false;
    forget();
    Q_EMIT changed();
    return true;
}

bool FileClipboard::holdsOwnWrite(const QMimeData *data) const
{
    return data && !m_token.isEmpty() && data->data(QString::fromLatin1(kTokenMimeType)) == m_token;
}

void FileClipboard::systemClipboardChanged()
{
    ++m_changeCount;
    // The list is kept while stale (cancelCut still ends it); the views only redraw.
    if (!m_urls.isEmpty() && !holdsOwnWrite(QGuiApplication::clipboard()->mimeData()))
        Q_EMIT changed();
}

void FileClipboard::forget()
{
    m_urls.clear();
    m_cutSet.clear();
    // The mode and the token stay, so that an ended list is not pasted again as another
    // application's.
}

} // namespace wf
