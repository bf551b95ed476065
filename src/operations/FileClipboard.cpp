#include "operations/FileClipboard.h"

#include <QtCore/QMimeData>
#include <QtCore/QUuid>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>

namespace wf {

FileClipboard &FileClipboard::shared()
{
    static FileClipboard *clipboard = new FileClipboard; // lives as long as the process
    return *clipboard;
}

FileClipboard::FileClipboard(QObject *parent)
    : QObject(parent)
{
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, &FileClipboard::systemClipboardChanged);
}

void FileClipboard::write(const QList<QUrl> &urls, Mode mode)
{
    m_token = QUuid::createUuid().toByteArray(QUuid::WithoutBraces);
    m_urls = urls;
    m_cutSet = mode == Mode::cut ? QSet<QUrl>(urls.cbegin(), urls.cend()) : QSet<QUrl>();
    m_mode = mode;
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        auto *data = new QMimeData;
        data->setUrls(urls);
        data->setData(QString::fromLatin1(kTokenMimeType), m_token);
        // Announces dataChanged at once on some platforms: the token is already in place.
        QGuiApplication::clipboard()->setMimeData(data);
    }
    Q_EMIT changed();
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
    if (m_mode || !qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return m_urls;
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    if (!data || holdsOwnWrite(data))
        return {};
    QList<QUrl> local;
    for (const QUrl &url : data->urls()) {
        if (url.isLocalFile())
            local << url;
    }
    return local;
}

bool FileClipboard::cancelCut()
{
    if (m_mode != Mode::cut)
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
    if (!m_mode || holdsOwnWrite(QGuiApplication::clipboard()->mimeData()))
        return;
    forget();
    Q_EMIT changed();
}

void FileClipboard::forget()
{
    m_urls.clear();
    m_cutSet.clear();
    m_mode.reset();
    // The token stays, so that an ended list is not pasted again as another application's.
}

} // namespace wf
