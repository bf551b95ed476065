#include "views/GridCellView.h"

#include "model/icons/FileIcons.h"
#include "model/locations/RemoteUrl.h"
#include "platform/ByteCountFormatter.h"
#include "platform/DefaultsStore.h"
#include "platform/Paths.h"
#include "views/ThumbnailCache.h"

#include <QtCore/QFileInfo>

#include <algorithm>
#include <cmath>

namespace wf {

namespace {

constexpr double kDotStep = 9 * 0.55;
constexpr double kDot = 9;

double rounded(double value)
{
    return std::round(value);
}

} // namespace

GridOptions::Values &GridCellView::sharedOptions()
{
    static GridOptions::Values values = GridOptions::current(platform::DefaultsStore::shared());
    return values;
}

GridCellView::ThumbnailKey GridCellView::thumbnailKey(const FileItem &item, double iconSize)
{
    const std::optional<double> modified = item.modifiedDate && item.modifiedDate->isValid()
                                               ? std::optional<double>(double(item.modifiedDate->toMSecsSinceEpoch()) / 1000)
                                               : std::nullopt;
    const QString identity = item.url.path() + u'#' + ThumbnailCache::secondsText(modified);
    return {identity, identity + u'#' + QString::number(ThumbnailCache::bucket(iconSize))};
}

QString GridCellView::parentFolderName(const QUrl &url)
{
    QString path = url.path();
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    const qsizetype slash = path.lastIndexOf(u'/');
    const QString parent = slash <= 0 ? QString() : path.left(slash);
    const QString name = parent.mid(parent.lastIndexOf(u'/') + 1);
    if (!name.isEmpty() && name != QLatin1String("/"))
        return name;
    if (!url.isLocalFile() && !url.host().isEmpty())
        return bracketedHost(url);
    return QStringLiteral("/");
}

double GridCellView::nameLimit(double textSize)
{
    return std::ceil((GridOptions::lineHeight(textSize) - GridOptions::lineHeight(11.5)) * 2) + 34;
}

double GridCellView::nameWidth(const QSizeF &size, double iconSize, const GridOptions::Values &options)
{
    const double pad = std::min(18.0, options.spacing) / 18 * 24 + 20;
    if (options.labelPosition == GridOptions::LabelPosition::right) {
        const double x = rounded(pad / 2) + iconSize + 10;
        return std::max(size.width() - x - rounded(pad / 2), 20.0);
    }
    return std::min(size.width() - 16, 132.0);
}

GridCellView::Frames GridCellView::layout(const LayoutInput &in)
{
    Frames frames;
    const double W = in.size.width();
    const double H = in.size.height();
    const double icon = in.iconSize;
    const bool right = in.options.labelPosition == GridOptions::LabelPosition::right;
    const double pad = std::min(18.0, in.options.spacing) / 18 * 24 + 20;

    frames.icon = right ? QRectF(rounded(pad / 2), rounded((H - icon) / 2), icon, icon) : QRectF((W - icon) / 2, 12, icon, icon);
    const double dot = std::max(icon * 0.26, 9.0);
    frames.gitDot = QRectF(frames.icon.right() - dot, frames.icon.bottom() - dot, dot, dot);
    const double badge = std::max(rounded(icon * 0.3), 16.0);
    frames.badge = QRectF(frames.icon.right() - badge + 3, frames.icon.bottom() - badge + 3, badge, badge);

    const double width = nameWidth(in.size, icon, in.options);
    const double x = right ? frames.icon.right() + 10 : (W - width) / 2;
    const double nameHeight = std::min(std::max(std::ceil(in.measuredNameHeight), 16.0), nameLimit(in.options.textSize));
    const double infoHeight = 13 + std::max(std::ceil(in.options.textSize - 11.5), 0.0);
    double y = frames.icon.bottom() + 8;
    if (right) {
        double block = nameHeight;
        if (in.infoVisible)
            block += 2 + infoHeight;
        if (in.tagCount > 0)
            block += 11;
        y = rounded((H - block) / 2);
    }
    frames.name = QRectF(x, y, width, nameHeight);
    frames.renameField = QRectF(x, y, width, 22);
    double below = frames.name.bottom() + 2;
    if (in.infoVisible) {
        frames.info = QRectF(x, below, width, infoHeight);
        below = frames.info.bottom() + 2;
    }
    if (in.tagCount > 0) {
        const double tagsWidth = (in.tagCount - 1) * kDotStep + kDot;
        frames.tagDots = QRectF(right ? x : (W - tagsWidth) / 2, below, tagsWidth, kDot);
        below += 11;
    }
    if (in.busy) {
        double barWidth = std::max(icon, 60.0);
        double barX = (W - barWidth) / 2;
        if (right) {
            barWidth = std::min(width, barWidth);
            barX = x;
        }
        frames.busyBar = QRectF(barX, below, barWidth, 12);
    }
    return frames;
}

double GridCellView::alpha(bool dimmed, bool busy)
{
    return dimmed ? 0.45 : busy ? 0.55 : 1.0;
}

std::optional<QString> GridCellView::informationText(const InfoInputs &in)
{
    if (in.cloudSubtitle && !in.cloudSubtitle->isEmpty())
        return in.cloudSubtitle;
    if (!in.showItemInfo)
        return std::nullopt;
    if (in.searching)
        return parentFolderName(in.url);
    if (in.packageSize)
        return platform::formattedByteCount(*in.packageSize);
    if (!in.isDirectory && in.size)
        return platform::formattedByteCount(*in.size);
    if (in.isDirectory && !in.isCloudEvicted && in.folderCount)
        return in.folderCount;
    return std::nullopt;
}

GridCellView::~GridCellView()
{
    m_request.cancel();
}

void GridCellView::requestThumbnail(const FileItem &item, double iconSize)
{
    const ThumbnailKey next = thumbnailKey(item, iconSize);
    if (next.key == m_lastKey)
        return;
    const bool sameFile = next.identity == m_lastIdentity;
    m_lastKey = next.key;
    m_lastIdentity = next.identity;
    m_request.cancel();
    if (!sameFile) {
        // A new file version shows its icon at once; only a new size keeps the old picture.
        const std::optional<IconImage> cached =
            item.url.isLocalFile() ? FileIcons::cachedIcon(platform::canonicalUrl(item.url)) : std::nullopt;
        const IconImage placeholder = cached ? *cached : FileIcons::icon(item.utType, item.isDirectory);
        m_image = placeholder.isFile() ? QImage() : placeholder.image;
    }
    const std::weak_ptr<GridCellView> cell = self;
    const QString key = next.key;
    m_request = loadCellThumbnail(item, iconSize, [cell, key](const QImage &image) { applyThumbnail(image, cell, key); });
}

void GridCellView::applyThumbnail(const QImage &image, const std::weak_ptr<GridCellView> &cell, const QString &key)
{
    const std::shared_ptr<GridCellView> view = cell.lock();
    if (!view || view->m_lastKey != key || image.isNull())
        return;
    view->m_image = image;
}

void GridCellView::setRenaming(bool renaming, const FileItem &item)
{
    if (!renaming) {
        m_renameURL.reset();
        renameDraft.clear();
        renameSelection = {0, 0};
        return;
    }
    if (isRenaming(item.url))
        return;
    m_renameURL = item.url;
    renameDraft = item.name;
    int length = int(item.name.size());
    if (!item.isDirectory) {
        const qsizetype dot = item.name.lastIndexOf(u'.');
        if (dot > 0)
            length = int(dot);
    }
    renameSelection = {0, length};
}

} // namespace wf
