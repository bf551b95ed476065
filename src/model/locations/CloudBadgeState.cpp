/*
 * Works out which cloud or import badge a file item carries and turns it into text, colours and a
 * painted image. forItem() picks one kind by testing conditions in order of precedence, and the
 * remaining methods switch on that kind. image() wraps draw() in a process-wide cache whose key
 * joins the kind, size, colours and pixel ratio, so whatever newly affects the drawing must also
 * enter the key. Cloud facts come from the shared ICloudStatusService and colours from ModelTheme
 * or SystemColors at the time of the call. The cache has no lock, so image() and clearImageCache()
 * must be used from one thread.
 */
#include "model/locations/CloudBadgeState.h"

#include "model/DeviceImportIndex.h"
#include "model/FileItem.h"
#include "model/cloud/ICloudStatusService.h"
#include "model/locations/TrashLocations.h"
#include "platform/ByteCountFormatter.h"
#include "platform/IconThemeLookup.h"
#include "platform/SymbolNames.h"
#include "model/SystemColors.h"
#include "model/icons/ModelTheme.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QHash>
#include <QtGui/QGuiApplication>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

#include <algorithm>
#include <cmath>

namespace wf {

namespace {

// A free function has no translation context of its own, so the class name is given here. The
// comment takes part in Qt's lookup as the disambiguation; rewording it can lose an existing
// translation.
QString tr(const char *text, const char *comment)
{
    return QCoreApplication::translate("CloudBadgeState", text, comment);
}

ColorScheme scheme()
{
    return ModelTheme::shared().colorScheme();
}

QColor withAlpha(QColor color, qreal alpha)
{
    color.setAlphaF(float(alpha));
    return color;
}

// The colours drawing reads: the custom palette's, else the system table's for the current look.
struct Palette {
    QColor window;
    QColor text;
    QColor textTertiary;
    QColor accent;
};

Palette palette()
{
    // A custom palette replaces all four colours together; it is not mixed with the system table.
    if (const std::optional<ModelTheme::Colors> theme = ModelTheme::shared().colors())
        return {theme->window, theme->text, theme->textTertiary, theme->accent};
    const ColorScheme look = scheme();
    return {SystemColors::window.in(look), SystemColors::text.in(look), SystemColors::textTertiary.in(look),
            SystemColors::accent.in(look)};
}

// Which colours an image was drawn with: the look, and the custom palette when one is active.
QString paletteTag()
{
    QString tag = scheme() == ColorScheme::dark ? QStringLiteral("dark") : QStringLiteral("light");
    if (const std::optional<ModelTheme::Colors> theme = ModelTheme::shared().colors()) {
        // These must be the same colours that palette() takes from the theme. One missing here
        // would let an image drawn with its old value be served after the theme changes.
        for (const QColor &color : {theme->window, theme->text, theme->textTertiary, theme->accent})
            tag += QLatin1Char('-') + color.name(QColor::HexArgb);
    }
    return tag;
}

QHash<QString, QImage> &imageCache()
{
    // Nothing is evicted by size; entries stay until clearImageCache().
    static QHash<QString, QImage> cache;
    return cache;
}

QString kindName(CloudBadgeState::Kind kind)
{
    using Kind = CloudBadgeState::Kind;
    // The names go into cache keys, so each kind needs a distinct one, or two kinds would share an
    // image.
    switch (kind) {
    case Kind::downloading: return QStringLiteral("downloading");
    case Kind::cloudOnly: return QStringLiteral("cloudOnly");
    case Kind::removing: return QStringLiteral("removing");
    case Kind::uploading: return QStringLiteral("uploading");
    case Kind::synced: return QStringLiteral("synced");
    case Kind::conflict: return QStringLiteral("conflict");
    case Kind::error: return QStringLiteral("error");
    case Kind::imported: return QStringLiteral("imported");
    }
    return {};
}

// A theme icon for a symbol, as a silhouette in one colour, `pointSize` wide and centred on
// `centre`. A symbol without an icon is not drawn.
void drawSymbol(QPainter &painter, const QString &symbol, qreal pointSize, const QColor &color, const QPointF &centre)
{
    const QString icon = platform::SymbolNames::themeIconName(symbol);
    if (icon.isEmpty())
        return;
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // Asks for device pixels, at least one: a 9.28-point symbol at ratio 2 is 18.56, so 19 pixels.
    // It is drawn back into the point-sized rectangle below.
    QImage glyph = platform::IconThemeLookup::shared().image(icon, std::max(1, qRound(pointSize * ratio)));
    if (glyph.isNull())
        return;
    glyph = glyph.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    {
        QPainter tint(&glyph);
        // SourceIn keeps the icon's alpha and replaces its colours, which gives the silhouette.
        // The inner scope ends this painter before the glyph is drawn.
        tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
        tint.fillRect(glyph.rect(), color);
    }
    const QSizeF extent(pointSize, pointSize);
    painter.drawImage(QRectF(centre - QPointF(pointSize / 2, pointSize / 2), extent), glyph);
}

} // namespace

// A missing progress means the amount is unknown, not zero. canStop decides between the stop
// square and the arrow in draw(), and whether the tooltip offers a click once a percentage is
// known.
CloudBadgeState CloudBadgeState::downloading(std::optional<double> progress, bool canStop)
{
    CloudBadgeState state(Kind::downloading);
    state.m_progress = progress;
    state.m_canStop = canStop;
    return state;
}

// The order of the tests is the precedence: a running download hides a removal, which hides a sync
// state, which hides cloud-only, and synced is what remains. No value means no badge.
std::optional<CloudBadgeState> CloudBadgeState::forItem(const FileItem &item)
{
    // Device items are settled before the iCloud checks, so their import badge does not depend on
    // iCloud Drive being shown.
    if (item.url.scheme() == u"wrenfold-device") {
        if (DeviceImportIndex::shared().isImported(item.url))
            return CloudBadgeState(Kind::imported);
        return std::nullopt;
    }
    if (!ICloudStatusService::showsICloudDrive())
        return std::nullopt;
    ICloudStatusService &service = ICloudStatusService::shared();
    if (service.version() < 0)
        return std::nullopt;
    // This tests for a missing value, not for false: an item known not to be evicted goes on and
    // can end up as synced.
    if (!item.isCloudEvicted || isInsideTrash(item.url))
        return std::nullopt;

    if (const std::optional<double> fraction = service.downloadProgress(item.url)) {
        const bool external = service.externalDownloads().contains(ICloudStatusService::pathKey(item.url));
        if (external)
            service.watch(item.url);
        // A negative fraction stands for a download without a percentage and becomes an empty
        // progress. Downloads listed as external are shown as ones that cannot be stopped here.
        return downloading(*fraction < 0 ? std::nullopt : fraction, !external);
    }
    if (service.evicting().contains(ICloudStatusService::pathKey(item.url)))
        return CloudBadgeState(Kind::removing);
    if (item.cloudSync) {
        switch (*item.cloudSync) {
        case CloudSyncState::uploading: return CloudBadgeState(Kind::uploading);
        case CloudSyncState::conflict: return CloudBadgeState(Kind::conflict);
        case CloudSyncState::error: return CloudBadgeState(Kind::error);
        }
    }
    if (isCloudOnly(item)) {
        // Only files are watched; a folder gets the same badge without a watch of its own.
        if (!item.isDirectory)
            service.watch(item.url);
        return CloudBadgeState(Kind::cloudOnly);
    }
    return CloudBadgeState(Kind::synced);
}

// Folders are judged by their descendants alone. For files the first answer wins: a placeholder is
// cloud-only even if its path is confirmed local, and a confirmed path overrides both the item's
// flag and the scanned set.
bool CloudBadgeState::isCloudOnly(const FileItem &item)
{
    const ICloudStatusService &service = ICloudStatusService::shared();
    if (item.isDirectory)
        return service.hasEvictedDescendant(item.url);
    if (ICloudStatusService::placeholderTarget(item.url))
        return true;
    if (service.isConfirmedLocal(item.url))
        return false;
    // Until a scan has finished the set of evicted paths cannot be relied on, so the item's own
    // flag decides.
    if (!service.hasScanned())
        return item.isCloudEvicted == true;
    return service.evictedPaths().contains(ICloudStatusService::pathKey(item.url));
}

int CloudBadgeState::percentage() const
{
    // Truncates, so 0.999 gives 99 and 100 appears only at full progress. The -1 for unknown
    // progress keeps its image apart from that of 0 % in the cache.
    return m_progress ? int(*m_progress * 100) : -1;
}

QString CloudBadgeState::tooltip() const
{
    switch (m_kind) {
    case Kind::downloading:
        if (!m_progress)
            return tr("Downloading…", "Cloud badge tooltip while a download has no percentage yet");
        if (m_canStop)
            return tr("Downloading %1 %. Click to stop.", "Cloud badge tooltip; %1 is the percentage").arg(percentage());
        return tr("Downloading %1 %", "Cloud badge tooltip for a download another app started; %1 is the percentage")
            .arg(percentage());
    case Kind::cloudOnly: return tr("Only in the cloud. Click to download.", "Cloud badge tooltip");
    case Kind::removing: return tr("Removing download…", "Cloud badge tooltip");
    case Kind::uploading: return tr("Uploading local changes", "Cloud badge tooltip");
    case Kind::synced: return tr("Downloaded and in sync", "Cloud badge tooltip");
    case Kind::conflict: return tr("Conflict: two versions of this item", "Cloud badge tooltip");
    case Kind::error: return tr("Sync error", "Cloud badge tooltip");
    case Kind::imported: return tr("Already in the import folder", "Badge tooltip on a device photo that was imported");
    }
    return {};
}

// No value means that the badge has no subtitle to offer. A download needs both its progress and
// the total for the byte counts, else it falls back to the plain text.
std::optional<QString> CloudBadgeState::gridSubtitle(std::optional<qint64> totalBytes) const
{
    switch (m_kind) {
    case Kind::downloading: {
        if (!m_progress || !totalBytes)
            return tr("Downloading…", "Grid subtitle");
        // With 2000 bytes in total and a progress of 0.25, done is 500; fractions of a byte are
        // dropped.
        const auto done = qint64(double(*totalBytes) * *m_progress);
        return tr("%1 of %2", "Grid subtitle while downloading: '<done> of <total>'")
            .arg(platform::formattedByteCount(done), platform::formattedByteCount(*totalBytes));
    }
    case Kind::cloudOnly: return tr("In the cloud", "Grid subtitle for a cloud-only item");
    case Kind::conflict: return tr("Conflict", "Grid subtitle for a cloud conflict");
    case Kind::error: return tr("Sync error", "Grid subtitle for a cloud sync error");
    case Kind::removing:
    case Kind::uploading:
    case Kind::synced:
    case Kind::imported:
        return std::nullopt;
    }
    return std::nullopt;
}

// draw() uses this as the disc's fill for removing, uploading, conflict and error, and as the
// symbol's colour for cloud-only, synced and imported. It reads the system table even when a
// custom palette is active.
QColor CloudBadgeState::tintColor() const
{
    const ColorScheme look = scheme();
    switch (m_kind) {
    case Kind::cloudOnly:
    case Kind::removing:
        return withAlpha(SystemColors::text.in(look), 0.8);
    case Kind::downloading:
    case Kind::uploading:
        return SystemColors::accent.in(look);
    case Kind::synced:
    case Kind::imported:
        return SystemColors::green.in(look);
    case Kind::conflict: return SystemColors::orange.in(look);
    case Kind::error: return SystemColors::red.in(look);
    }
    return SystemColors::accent.in(look);
}

QString CloudBadgeState::symbolName() const
{
    switch (m_kind) {
    // A download has no symbol here because draw() paints a progress ring with its own centre
    // mark.
    case Kind::downloading: return {};
    case Kind::cloudOnly: return QStringLiteral("icloud.dashed");
    case Kind::removing: return QStringLiteral("icloud");
    case Kind::uploading: return QStringLiteral("arrow.up");
    case Kind::synced: return QStringLiteral("checkmark.icloud");
    // Conflict and error share a symbol and are told apart by the disc's colour, orange or red.
    case Kind::conflict:
    case Kind::error:
        return QStringLiteral("exclamationmark");
    case Kind::imported: return QStringLiteral("checkmark");
    }
    return {};
}

// The size is cut to whole units exactly as image() does it, so 16.2 and 16.8 share one entry. A
// stoppable download at 0.424 and size 16 gives "dl-42-true-16", so progress within the same
// percent reuses the image.
QString CloudBadgeState::imageCacheKey(qreal size) const
{
    const int whole = int(size);
    if (m_kind == Kind::downloading) {
        return QStringLiteral("dl-%1-%2-%3")
            .arg(percentage())
            .arg(m_canStop ? QStringLiteral("true") : QStringLiteral("false"))
            .arg(whole);
    }
    return kindName(m_kind) + QLatin1Char('-') + QString::number(whole);
}

QImage CloudBadgeState::image(qreal size) const
{
    const qreal ratio = qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
    // Colours are read when drawing, so the look they come from is part of the key.
    const QString key = imageCacheKey(size) + QLatin1Char('|') + paletteTag() + QLatin1Char('@') + QString::number(ratio);
    QHash<QString, QImage> &cache = imageCache();
    if (const auto it = cache.constFind(key); it != cache.cend())
        return *it;

    const int side = std::max(1, int(size));
    // Rounds up so that a fractional ratio cuts nothing off: 15 units at 1.5 need 22.5, so 23
    // pixels.
    const int pixels = std::max(1, int(std::ceil(side * ratio)));
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        draw(painter, QRectF(0, 0, side, side), side);
    }
    // The painter's scope has closed by now, so the finished image is what gets stored and shared.
    cache.insert(key, image);
    return image;
}

// Keys hold the look but not the system colours' values. If such a colour changes within one look,
// images already drawn with it remain until this is called.
void CloudBadgeState::clearImageCache()
{
    imageCache().clear();
}

void CloudBadgeState::draw(QPainter &painter, const QRectF &rect, qreal size) const
{
    const Palette colors = palette();
    // The half-unit inset keeps the 1-unit outline, which straddles the edge, inside the
    // rectangle.
    const QRectF disc = rect.adjusted(0.5, 0.5, -0.5, -0.5);
    const QPointF centre = rect.center();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);

    switch (m_kind) {
    case Kind::removing:
    case Kind::uploading:
    case Kind::conflict:
    case Kind::error:
        painter.setPen(Qt::NoPen);
        painter.setBrush(tintColor());
        painter.drawEllipse(disc);
        drawSymbol(painter, symbolName(), 0.5 * size, Qt::white, centre);
        break;

    case Kind::cloudOnly:
    case Kind::synced:
    case Kind::imported:
        painter.setPen(Qt::NoPen);
        // The order matters: a nearly opaque window colour hides what lies beneath, a faint veil
        // of the text colour sets the disc off from the background, and the outline goes on top.
        painter.setBrush(withAlpha(colors.window, 0.9));
        painter.drawEllipse(disc);
        painter.setBrush(withAlpha(colors.text, 0.07));
        painter.drawEllipse(disc);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(withAlpha(colors.text, 0.14), 1.0));
        painter.drawEllipse(disc);
        drawSymbol(painter, symbolName(), 0.58 * size, tintColor(), centre);
        break;

    case Kind::downloading: {
        // Unknown progress is drawn as a fixed quarter of the ring.
        const double fraction = m_progress.value_or(0.25);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(withAlpha(colors.textTertiary, 0.35), 2.0));
        painter.drawEllipse(disc.adjusted(1, 1, -1, -1));

        // From twelve o'clock clockwise; never less than a sliver, so that a start shows.
        const qreal radius = disc.width() * 0.5 - 1;
        // The radius matches the track drawn above, which is inset by 1 to hold its 2-unit pen: a
        // 16-unit badge has a disc of 15 and a radius of 6.5 for both.
        const QRectF circle(centre - QPointF(radius, radius), QSizeF(2 * radius, 2 * radius));
        // Qt counts arcs in sixteenths of a degree, anticlockwise, hence the factor and the minus
        // sign. Half done is -2880; a start at 0 is raised to 0.02, which is 7.2 degrees or -115.
        const int span = -int(std::round(360.0 * std::max(fraction, 0.02) * 16));
        painter.setPen(QPen(colors.accent, 2.0, Qt::SolidLine, Qt::RoundCap));
        painter.drawArc(circle, 90 * 16, span);

        if (m_canStop) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(colors.accent);
            // The offset of 0.16 is half the side of 0.32, which centres the stop square; at size
            // 16 it is 5.12 wide.
            const qreal side = 0.32 * size;
            painter.drawRoundedRect(QRectF(centre - QPointF(0.16 * size, 0.16 * size), QSizeF(side, side)), 1, 1);
        } else {
            drawSymbol(painter, QStringLiteral("arrow.down"), 0.45 * size, SystemColors::accent.in(scheme()), centre);
        }
        break;
    }
    }
    painter.restore();
}

} // namespace wf
