#include "views/GridCellView.h"

#include "archives/ArchiveJobTracker.h"
#include "diskspace/PackageSizeCache.h"
#include "model/ListedIdentities.h"
#include "model/SystemColors.h"
#include "model/icons/FileIcons.h"
#include "model/icons/FolderItemCountCache.h"
#include "model/locations/RemoteUrl.h"
#include "platform/ByteCountFormatter.h"
#include "platform/ContentTypes.h"
#include "platform/DefaultsStore.h"
#include "platform/Paths.h"
#include "ui/ThemeService.h"
#include "views/SymbolPixmap.h"
#include "views/ThumbnailCache.h"

#include <QtGui/QFontMetricsF>
#include <QtGui/QPainter>

#include <algorithm>
#include <cmath>

namespace wf {

namespace {

constexpr double kDotStep = 9 * 0.55;
constexpr double kDot = 9;

constexpr int kNameLines = 2;
constexpr double kSelectionRadius = 14;

double rounded(double value)
{
    return std::round(value);
}

ColorScheme scheme()
{
    return ThemeService::shared().colorScheme();
}

QColor withAlpha(QColor color, double alpha)
{
    color.setAlphaF(float(color.alphaF() * alpha));
    return color;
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
    // The size too: a file rewritten under its old time (a copy that keeps times) is another
    // picture.
    // And which file the name led to: two of one size and date may have swapped names.
    const QString identity = item.url.path() + u'#' + ThumbnailCache::secondsText(modified) + u'#'
                           + QString::number(item.size.value_or(-1)) + listedIdentities::keyPart(item.url);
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
        m_icon = cached ? *cached : FileIcons::icon(item.utType, item.isDirectory);
        m_image = QImage();
        m_memo.picture = QPixmap();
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
    if (view->onImageChanged)
        view->onImageChanged();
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

void GridCellView::configure(const FileItem &item, bool selected, bool renaming, bool dimmed, const QString &searchText,
                             double iconSize, bool searching)
{
    const GridOptions::Values &options = sharedOptions();
    const bool right = options.labelPosition == GridOptions::LabelPosition::right;
    m_item = item;
    m_iconSize = iconSize;
    m_selected = selected;

    m_busy = ArchiveJobTracker::shared().active().contains(item.url);
    m_alpha = alpha(dimmed, m_busy);

    requestThumbnail(item, iconSize);

    m_git = GitStatusService::shared().status(item.url);
    const std::optional<CloudBadgeState> cloud = m_cloud.configure(item, std::max(rounded(iconSize * 0.3), 16.0));

    if (m_nameFont.pointSizeF() != GridOptions::gridFont(options.textSize).pointSizeF() || m_nameFont.weight() != QFont::Medium)
        m_nameFont = GridOptions::gridFont(options.textSize, QFont::Medium);
    CellNameString name = cellNameString(item, searchText, m_nameFont, right ? Qt::AlignLeft : Qt::AlignHCenter);
    if (!(name == m_name))
        m_memo.nameWidth = -1;
    m_name = std::move(name);

    const double infoSize = std::max(options.textSize - 1.5, 9.0);
    const QFont infoFont = GridOptions::gridFont(infoSize, QFont::Normal);
    if (m_infoFont != infoFont)
        m_infoFont = infoFont;

    // Only what the line can come to show is asked for: a count starts counting the folder.
    InfoInputs info;
    info.cloudSubtitle = cloud ? cloud->gridSubtitle(item.size) : std::nullopt;
    info.showItemInfo = options.showItemInfo;
    info.searching = searching;
    info.url = item.url;
    info.isDirectory = item.isDirectory;
    info.isCloudEvicted = item.isCloudEvicted.value_or(false);
    info.size = item.size;
    const bool reachesSizes = !(info.cloudSubtitle && !info.cloudSubtitle->isEmpty()) && options.showItemInfo && !searching;
    if (reachesSizes && platform::ContentTypes::isApplication(item.utType.value_or(QString())))
        info.packageSize = PackageSizeCache::shared().size(item.url, item.modifiedDate);
    if (reachesSizes && item.isDirectory && !info.isCloudEvicted)
        if (const std::optional<int> count = FolderItemCountCache::shared().count(item.url, item.modifiedDate))
            info.folderCount = FolderItemCountCache::label(*count);
    m_info = informationText(info);

    m_tagDots.colors = tagDotColors(item.tagNames.value_or(QStringList()));
    setRenaming(renaming, item);
}

const QList<StyledLine> &GridCellView::nameLines(double width) const
{
    if (m_memo.nameWidth != width) {
        m_memo.nameLines = layoutStyledLines(m_name, width, kNameLines);
        m_memo.nameWidth = width;
    }
    return m_memo.nameLines;
}

double GridCellView::nameHeight(double width) const
{
    return double(nameLines(width).size()) * QFontMetricsF(m_nameFont).lineSpacing();
}

GridCellView::Frames GridCellView::layout(const QSizeF &size) const
{
    LayoutInput input;
    input.size = size;
    input.iconSize = m_iconSize;
    input.options = sharedOptions();
    input.measuredNameHeight = nameHeight(nameWidth(size, m_iconSize, input.options));
    input.infoVisible = m_info.has_value();
    input.tagCount = int(m_tagDots.colors.size());
    input.busy = m_busy;
    return layout(input);
}

const QPixmap &GridCellView::pictureIn(const QSizeF &square, double ratio) const
{
    const qint64 source = m_image.isNull() ? 0 : m_image.cacheKey();
    if (m_memo.picture.isNull() || m_memo.pictureSource != source || m_memo.pictureSize != square || m_memo.pictureRatio != ratio) {
        if (!m_image.isNull()) {
            const QSizeF fitted = QSizeF(m_image.size()).scaled(square, Qt::KeepAspectRatio);
            const QSize pixels(std::max(1, int(std::lround(fitted.width() * ratio))),
                               std::max(1, int(std::lround(fitted.height() * ratio))));
            m_memo.picture = QPixmap::fromImage(m_image.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
            m_memo.picture.setDevicePixelRatio(ratio);
        } else {
            m_memo.picture = m_icon.isNull() ? QPixmap() : cellIconPixmap(m_icon, square.width(), ratio);
        }
        m_memo.pictureSource = source;
        m_memo.pictureSize = square;
        m_memo.pictureRatio = ratio;
    }
    return m_memo.picture;
}

QPixmap GridCellView::picture(double ratio) const
{
    return pictureIn(QSizeF(m_iconSize, m_iconSize), ratio);
}

void GridCellView::paint(QPainter &painter, const QRectF &rect, const PaintState &state) const
{
    const Frames frames = layout(rect.size());
    const std::optional<ThemeColors> theme = ThemeService::shared().colors();
    const QColor accent = theme ? theme->accent : SystemColors::accent.in(scheme());
    const QColor secondary = theme ? theme->textSecondary : SystemColors::textSecondary.in(scheme());

    painter.save();
    painter.translate(rect.topLeft());
    painter.setOpacity(painter.opacity() * m_alpha);
    painter.setRenderHint(QPainter::Antialiasing);

    if (m_selected) {
        painter.setPen(QPen(withAlpha(accent, 0.35), 0.6));
        painter.setBrush(withAlpha(accent, 0.14));
        painter.drawRoundedRect(QRectF(QPointF(0, 0), rect.size()).adjusted(0.3, 0.3, -0.3, -0.3), kSelectionRadius,
                                kSelectionRadius);
    }

    // The picture is made once at its drawn size and pixel ratio, then only copied.
    pictureIn(frames.icon.size(), state.devicePixelRatio);
    if (!m_memo.picture.isNull()) {
        const QSizeF drawn = m_memo.picture.deviceIndependentSize();
        painter.drawPixmap(QPointF(frames.icon.center().x() - drawn.width() / 2, frames.icon.center().y() - drawn.height() / 2),
                           m_memo.picture);
    }

    if (m_git) {
        painter.setPen(QPen(theme ? theme->content : SystemColors::textBackground.in(scheme()), 1));
        painter.setBrush(gitStatusColor(*m_git));
        painter.drawEllipse(frames.gitDot.adjusted(0.5, 0.5, -0.5, -0.5));
    }
    m_cloud.paint(painter, frames.badge, state.animationPhase, secondary);

    if (!isRenaming()) {
        const QList<StyledLine> &lines = nameLines(frames.name.width());
        const double lineHeight = QFontMetricsF(m_nameFont).lineSpacing();
        const QColor text = theme ? theme->text : SystemColors::text.in(scheme());
        painter.save();
        painter.setClipRect(frames.name, Qt::IntersectClip);
        for (qsizetype at = 0; at < lines.size(); ++at)
            paintStyledLine(painter, QRectF(frames.name.left(), frames.name.top() + double(at) * lineHeight, frames.name.width(), lineHeight),
                            lines[at], text);
        painter.restore();
    }

    if (m_info && !frames.info.isEmpty()) {
        const bool right = sharedOptions().labelPosition == GridOptions::LabelPosition::right;
        painter.setFont(m_infoFont);
        painter.setPen(secondary);
        const QString shown = QFontMetricsF(m_infoFont).elidedText(*m_info, Qt::ElideRight, frames.info.width());
        painter.drawText(frames.info, int((right ? Qt::AlignLeft : Qt::AlignHCenter) | Qt::AlignVCenter), shown);
    }

    if (!frames.tagDots.isEmpty())
        m_tagDots.paint(painter, frames.tagDots);
    if (!frames.busyBar.isEmpty())
        paintBusyBar(painter, frames.busyBar, state.animationPhase,
                     theme ? theme->control : SystemColors::quaternaryFill.in(scheme()), accent);
    painter.restore();
}

} // namespace wf
