#include "inspect/widgets/LocalCopyPreview.h"

#include "archives/ArchiveBrowser.h"
#include "inspect/widgets/QuickLookPreview.h"
#include "inspect/widgets/VideoPreview.h"
#include "model/locations/LocationPredicates.h"
#include "remote/RemoteSessionRegistry.h"
#include "views/widgets/ThumbnailView.h"

#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QStackedLayout>

namespace wf {

LocalCopyPreview::LocalCopyPreview(const FileItem &item, QWidget *parent)
    : QWidget(parent)
    , m_item(item)
{
    m_pages = new QStackedLayout(this);
    m_pages->setContentsMargins(0, 0, 0, 0);
    auto *waiting = new QWidget(this);
    auto *centre = new QVBoxLayout(waiting);
    centre->setContentsMargins(0, 0, 0, 0);
    m_thumbnail = new ThumbnailView(kThumbnailSize, waiting);
    m_thumbnail->setItem(item);
    centre->addWidget(m_thumbnail, 0, Qt::AlignCenter);
    m_pages->addWidget(waiting);
}

LocalCopyPreview::~LocalCopyPreview()
{
    m_token.cancel();
}

void LocalCopyPreview::start()
{
    std::optional<QFuture<std::optional<QUrl>>> copying = makeLocalCopy();
    if (!copying)
        return;
    const platform::CancelToken token = m_token;
    copying->then(this, [this, token](const std::optional<QUrl> &local) {
        if (!token.isCancelled() && local)
            showCopy(*local);
    });
}

void LocalCopyPreview::showCopy(const QUrl &local)
{
    m_local = local;
    if (isPlayableMedia(local)) {
        auto *video = new VideoPreview(this);
        video->setUrl(local);
        m_viewer = video;
    } else {
        auto *preview = new QuickLookPreview(this);
        preview->setUrl(local);
        m_viewer = preview;
    }
    m_pages->addWidget(m_viewer);
    m_pages->setCurrentWidget(m_viewer);
}

ArchiveItemPreview::ArchiveItemPreview(const FileItem &item, QWidget *parent)
    : LocalCopyPreview(item, parent)
{
    setObjectName(QStringLiteral("archiveItemPreview"));
    start();
}

std::optional<QFuture<std::optional<QUrl>>> ArchiveItemPreview::makeLocalCopy()
{
    if (item().size && *item().size > kSizeLimit)
        return std::nullopt;
    if (ArchiveBrowser::shared().needsPassword(item().url))
        return std::nullopt;
    // Nobody is asked: an archive replaced since its password was typed shows the thumbnail.
    return ArchiveBrowser::shared().localCopies({item().url}, false).then([](const std::expected<QList<QUrl>, ArchiveBrowser::Failure> &copies) {
        return copies && !copies->isEmpty() ? std::optional<QUrl>(copies->first()) : std::nullopt;
    });
}

DeviceItemPreview::DeviceItemPreview(const FileItem &item, QWidget *parent)
    : LocalCopyPreview(item, parent)
{
    setObjectName(QStringLiteral("deviceItemPreview"));
    start();
}

std::optional<QFuture<std::optional<QUrl>>> DeviceItemPreview::makeLocalCopy()
{
    if (!RemoteSessionRegistry::shared().hasSession(item().url))
        return std::nullopt;
    return RemoteSessionRegistry::shared().download(item().url).then([](const std::expected<QUrl, RemoteError> &copy) {
        return copy ? std::optional<QUrl>(*copy) : std::nullopt;
    });
}

} // namespace wf
