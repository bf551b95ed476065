#include "archives/ArchiveBrowser.h"

#include <QtCore/QCoreApplication>

namespace wf {

namespace {
struct ArchiveText {
    Q_DECLARE_TR_FUNCTIONS(ArchiveBrowser)
};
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

QList<QUrl> ArchiveBrowser::breadcrumbTrail(const QUrl &)
{
    // TODO(stand-in): archive trails.
    return {};
}

QUrl ArchiveBrowser::pathURL(const QUrl &url)
{
    if (!isEntryURL(url))
        return url;
    return QUrl::fromLocalFile(url.path(QUrl::FullyDecoded));
}

bool ArchiveBrowser::isEntryURL(const QUrl &url)
{
    return url.scheme() == QLatin1String(kArchiveEntryScheme);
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

} // namespace wf
