#include "operations/FileClipboard.h"

#include "archives/ArchiveBrowser.h"
#include "model/mail/MailAttachmentsService.h"
#include "platform/Beep.h"

#include <QtCore/QDir>
#include <QtCore/QMimeData>
#include <QtCore/QUuid>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>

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

QList<QUrl> localFilesOnly(const QList<QUrl> &urls)
{
    QList<QUrl> local;
    for (const QUrl &url : urls) {
        if (url.isLocalFile())
            local << url;
    }
    return local;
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
    write(kept, Mode::copy);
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

QList<QUrl> FileClipboard::fileURLs(const QMimeData *data)
{
    if (!data)
        return {};
    if (data->hasUrls()) {
        const QList<QUrl> listed = localFilesOnly(data->urls());
        if (!listed.isEmpty())
            return listed;
    }
    const QByteArray copied = data->data(QString::fromLatin1(kGnomeCopiedFilesType));
    QList<QUrl> urls;
    const QList<QByteArray> lines = copied.split('\n');
    // The first line is the mode ("copy" or "cut"); a cut by another program is copied here.
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines.at(i).trimmed();
        if (!line.isEmpty())
            urls << QUrl::fromEncoded(line);
    }
    return localFilesOnly(urls);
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
