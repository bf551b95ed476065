#include "views/ThumbnailViewState.h"

#include "model/ListedIdentities.h"
#include "model/icons/FileIcons.h"
#include "platform/DefaultsStore.h"
#include "platform/Paths.h"
#include "ui/ThemeService.h"
#include "views/CellThumbnails.h"
#include "views/ThumbnailCache.h"

#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

#include <QCoro/QCoroTask>

namespace wf {

namespace {

const QString kPreviewsKey = QStringLiteral("Wrenfold.settings.showImagePreviews");
constexpr double kCornerRatio = 0.16;
constexpr double kOutlineWidth = 0.5;
constexpr double kOutlineOpacity = 0.45;

bool imagePreviews()
{
    const QVariant value = platform::DefaultsStore::shared().value(kPreviewsKey);
    return value.typeId() != QMetaType::Bool || value.toBool();
}

QRectF fittedRect(const QSizeF &content, const QRectF &box)
{
    if (content.isEmpty())
        return box;
    const QSizeF fitted = content.scaled(box.size(), Qt::KeepAspectRatio);
    return {box.center().x() - fitted.width() / 2, box.center().y() - fitted.height() / 2, fitted.width(), fitted.height()};
}

} // namespace

ThumbnailViewState::ThumbnailViewState(double size)
    : m_size(size)
{
    QObject::connect(&platform::DefaultsStore::shared(), &platform::DefaultsStore::valueChanged, &m_context,
                     [this](const QString &key) {
                         if (key == kPreviewsKey && m_item && identity(*m_item, imagePreviews()) != m_identity)
                             reload();
                     });
}

ThumbnailViewState::~ThumbnailViewState()
{
    m_token.cancel();
}

QString ThumbnailViewState::identity(const FileItem &item, bool previews)
{
    const std::optional<double> modified =
        item.modifiedDate && item.modifiedDate->isValid()
            ? std::optional<double>(double(item.modifiedDate->toMSecsSinceEpoch()) / 1000)
            : std::nullopt;
    return item.url.path() + u'#' + QString::number(item.size.value_or(-1)) + u'#' + ThumbnailCache::secondsText(modified) + u'#'
           + (previews ? QStringLiteral("true") : QStringLiteral("false")) + listedIdentities::keyPart(item.url);
}

void ThumbnailViewState::setItem(const std::optional<FileItem> &item)
{
    const QString next = item ? identity(*item, imagePreviews()) : QString();
    if (item == m_item && next == m_identity)
        return;
    const bool sameIdentity = item && m_item && next == m_identity && item->url == m_item->url;
    m_item = item;
    if (!sameIdentity)
        reload();
    else
        changed();
}

void ThumbnailViewState::changed() const
{
    if (m_onChange)
        m_onChange();
}

void ThumbnailViewState::reload()
{
    m_token.cancel();
    m_token = platform::CancelToken();
    m_contentPreview.reset();
    m_resolvedIcon.reset();
    m_identity = m_item ? identity(*m_item, imagePreviews()) : QString();
    changed();
    if (!m_item)
        return;
    const FileItem item = *m_item;
    const platform::CancelToken token = m_token;
    const std::weak_ptr<bool> alive = m_alive;

    if (item.url.isLocalFile() && !FileIcons::cachedIcon(platform::canonicalUrl(item.url))) {
        FileIcons::loadIcon(item.url, [this, alive, token, url = item.url](const IconImage &icon) {
            // A late icon of a file shown before is dropped.
            if (alive.expired() || token.isCancelled() || !m_item || m_item->url != url)
                return;
            m_resolvedIcon = icon.toIcon();
            changed();
        });
    }
    if (!mayAskForThumbnail(item, m_size))
        return;
    ++m_thumbnailRequests;
    [](ThumbnailViewState *self, std::weak_ptr<bool> alive, platform::CancelToken token, QUrl url,
       double size) -> QCoro::Task<> {
        QCoro::Task<std::optional<QImage>> asking = ThumbnailCache::shared().thumbnail(url, size, {}, {}, token);
        const std::optional<QImage> image = co_await asking;
        // A cancelled load writes nothing.
        if (alive.expired() || token.isCancelled() || !image || image->isNull())
            co_return;
        self->m_contentPreview = *image;
        self->changed();
    }(this, alive, token, item.url, m_size);
}

void ThumbnailViewState::paint(QPainter &painter, const QRectF &box) const
{
    if (!m_item)
        return;
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_contentPreview) {
        const QRectF square(box.center().x() - m_size / 2, box.center().y() - m_size / 2, m_size, m_size);
        const double radius = m_size * kCornerRatio;
        QPainterPath rounded;
        rounded.addRoundedRect(square, radius, radius);
        painter.setClipPath(rounded);
        painter.drawImage(fittedRect(m_contentPreview->deviceIndependentSize(), square), *m_contentPreview);
        painter.setClipping(false);
        QColor outline = ThemeService::separatorColor();
        outline.setAlphaF(outline.alphaF() * kOutlineOpacity);
        painter.setPen(QPen(outline, kOutlineWidth));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(rounded);
    } else {
        QIcon icon;
        if (m_resolvedIcon)
            icon = *m_resolvedIcon;
        else if (const std::optional<IconImage> cached =
                     m_item->url.isLocalFile() ? FileIcons::cachedIcon(platform::canonicalUrl(m_item->url)) : std::nullopt)
            icon = cached->toIcon();
        else
            icon = FileIcons::icon(m_item->utType, m_item->isDirectory).toIcon();
        icon.paint(&painter, box.toAlignedRect());
    }
    painter.restore();
}

} // namespace wf
