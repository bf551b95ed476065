#include "FileTableNameCell.h"

#include "archives/ArchiveJobTracker.h"
#include "model/ListedIdentities.h"
#include "model/icons/FileIcons.h"
#include "model/locations/FolderOpenTracker.h"
#include "platform/IconThemeLookup.h"
#include "platform/Paths.h"
#include "terminal/GitStatusService.h"
#include "ui/ThemeService.h"
#include "views/FileTableTextCell.h"
#include "views/GuidePaths.h"
#include "views/SymbolPixmap.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QHash>
#include <QtCore/QPointer>
#include <QtGui/QFontMetricsF>
#include <QtGui/QGuiApplication>
#include <QtGui/QPainter>

#include <cmath>

namespace wf {

namespace {

constexpr double kDimmedAlpha = 0.45;
constexpr double kBusyAlpha = 0.55;
constexpr int kChevronPixels = 9;

ColorScheme scheme()
{
    return ThemeService::shared().colorScheme();
}

QByteArray outlineKey(const FileTableNameCell::Outline &outline, double height, double ratio)
{
    QByteArray key;
    key.reserve(24 + outline.guides.size());
    key.append(QByteArray::number(outline.depth)).append('/');
    key.append(outline.isExpanded ? (*outline.isExpanded ? 'e' : 'f') : 'n');
    for (const FileTableNameCell::Guide &guide : outline.guides)
        key.append(char('0' + int(guide.shape) * 8 + guide.litAbove * 4 + guide.litBelow * 2 + guide.litStub));
    key.append('/').append(QByteArray::number(height)).append('/').append(QByteArray::number(ratio));
    return key;
}

/// Guide paths depend on the outline, the height and the ratio only, and many rows share them.
const GuidePaths &cachedGuidePaths(const QByteArray &key, const FileTableNameCell::Outline &outline, double height,
                                   double ratio)
{
    static QHash<QByteArray, GuidePaths> cache;
    if (const auto found = cache.constFind(key); found != cache.cend())
        return *found;
    if (cache.size() > 1024)
        cache.clear();
    return *cache.insert(key, GuidePaths::build(outline, height, 0, height, ratio));
}

/// The guides filled in two colours once, then copied for every row that has the same ones:
/// filling paths with curved elbows is far dearer than copying pixels.
const QImage &guideImage(const FileTableNameCell::Outline &outline, double height, double ratio, const QColor &normal,
                         const QColor &lit)
{
    static QHash<QByteArray, QImage> cache;
    const QByteArray pathKey = outlineKey(outline, height, ratio);
    QByteArray key = pathKey;
    key.append('/').append(QByteArray::number(normal.rgba64())).append('/').append(QByteArray::number(lit.rgba64()));
    if (const auto found = cache.constFind(key); found != cache.cend())
        return *found;
    if (cache.size() > 1024)
        cache.clear();
    const GuidePaths &paths = cachedGuidePaths(pathKey, outline, height, ratio);
    const QRectF bounds = paths.normal.boundingRect().united(paths.lit.boundingRect());
    const double width = std::max(bounds.right(), 1.0) + 1;
    QImage image(int(std::ceil(width * ratio)), std::max(1, int(std::ceil(height * ratio))),
                 QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.fillPath(paths.normal, normal);
    painter.fillPath(paths.lit, lit);
    painter.end();
    return *cache.insert(key, image);
}

QPixmap chevron(bool expanded, const QColor &color, double ratio)
{
    const QString symbol = expanded ? QStringLiteral("chevron.down") : QStringLiteral("chevron.right");
    const int pixels = int(std::lround(kChevronPixels * ratio));
    static QHash<QString, QPixmap> cache;
    const QString key = symbol + u'#' + QString::number(pixels) + u'#' + QString::number(color.rgba64());
    if (const auto found = cache.constFind(key); found != cache.cend())
        return *found;
    if (cache.size() > 64)
        cache.clear();
    return *cache.insert(key, symbolPixmap(symbol, kChevronPixels, color, ratio));
}

} // namespace

FileTableNameCell::FileTableNameCell(QObject *parent) : QObject(parent) { }

QString FileTableNameCell::thumbnailKey(const FileItem &item, double iconSize, int refreshToken)
{
    const double seconds = item.modifiedDate ? double(item.modifiedDate->toMSecsSinceEpoch()) / 1000.0 : 0.0;
    return QStringLiteral("%1#%2#%3#%4%5")
        .arg(item.url.path(), QString::number(seconds, 'f', 3), QString::number(qint64(iconSize)),
             QString::number(refreshToken), listedIdentities::keyPart(item.url));
}

void FileTableNameCell::configure(const Configuration &c)
{
    if (m_iconSize != c.iconSize)
        m_memo.icon = QPixmap();
    m_iconSize = c.iconSize;
    if (m_outline != c.outline) {
        m_memo.guides = QImage();
        m_memo.chevron = QPixmap();
    }
    m_outline = c.outline;
    if (m_outline) {
        const std::optional<ThemeColors> theme = ThemeService::shared().colors();
        const GuideColors colors = GuideColors::compute(theme, ThemeService::alternateRowColor(), scheme());
        if (colors != m_guideColors)
            m_memo.guides = QImage();
        m_guideColors = colors;
    }
    if (m_font.pixelSize() != int(std::lround(c.fontSize)))
        m_font = listCellFont(c.fontSize);
    m_onCommitRename = c.onCommitRename;
    m_onCancelRename = c.onCancelRename;
    const bool sameItem = m_item.url == c.item.url;
    m_item = c.item;

    const QString key = thumbnailKey(c.item, c.iconSize, c.refreshToken);
    if (m_lastThumbKey != key) {
        m_lastThumbKey = key;
        m_thumbTask.cancel();
        m_thumbnail = QImage();
        const std::optional<IconImage> cached = FileIcons::cachedIcon(platform::canonicalUrl(c.item.url));
        const IconImage icon = cached ? *cached : FileIcons::icon(c.item.utType, c.item.isDirectory);
        if (!(icon == m_icon))
            m_memo.icon = QPixmap();
        m_icon = icon;
        requestThumbnail(key);
    }

    if (const std::optional<GitStatusService::Status> status = GitStatusService::shared().status(c.item.url)) {
        m_gitDot = gitStatusColor(*status);
        const std::optional<ThemeColors> theme = ThemeService::shared().colors();
        m_gitDotBorder = theme ? theme->content : SystemColors::textBackground.in(scheme());
    } else {
        m_gitDot.reset();
    }

    CellNameString name = cellNameString(c.item, c.highlight, m_font, Qt::AlignLeft);
    if (!(name == m_name))
        m_memo.name = StyledLine();
    m_name = std::move(name);
    m_openingSpinner = FolderOpenTracker::shared().visible().contains(c.item.url);
    m_busyBar = ArchiveJobTracker::shared().active().contains(c.item.url);
    m_alpha = c.dimmed ? kDimmedAlpha : m_busyBar ? kBusyAlpha : 1.0;
    m_tagDots.colors = tagDotColors(c.item.tagNames.value_or(QStringList()));
    m_cloud.configure(c.item, NameCellLayout::kBadge);

    // A draft survives a reload of the same item; another item starts from its own name.
    if (c.renaming && !(sameItem && m_renameHostUrl == c.item.url))
        m_renameDraft = c.item.name;
    setUpRename(c.renaming);
}

void FileTableNameCell::setUpRename(bool renaming)
{
    if (!renaming) {
        m_renameHostUrl.reset();
        return;
    }
    m_renameHostUrl = m_item.url;
}

void FileTableNameCell::requestThumbnail(const QString &key)
{
    QPointer<FileTableNameCell> self(this);
    m_thumbTask = loadCellThumbnail(m_item, m_iconSize, [self, key](const QImage &image) {
        // A late image for an earlier item of a reused record is dropped.
        if (!self || self->m_lastThumbKey != key || image.isNull())
            return;
        self->m_thumbnail = image;
        Q_EMIT self->changed();
    }, this);
}

FileTableNameCell::InitialSelection FileTableNameCell::renameSelection() const
{
    return m_item.isDirectory ? InitialSelection::fullName : InitialSelection::stemOnly;
}

void FileTableNameCell::commitRename()
{
    const QString name = std::exchange(m_renameDraft, QString());
    if (m_onCommitRename)
        m_onCommitRename(name);
}

void FileTableNameCell::cancelRename()
{
    m_renameDraft.clear();
    if (m_onCancelRename)
        m_onCancelRename();
}

QString FileTableNameCell::disclosureAccessibleText() const
{
    if (!m_outline || !m_outline->isExpanded)
        return {};
    return *m_outline->isExpanded ? tr("Collapse") : tr("Expand");
}

QString FileTableNameCell::disclosureAccessibleValue() const
{
    if (!m_outline || !m_outline->isExpanded)
        return {};
    return *m_outline->isExpanded ? QStringLiteral("1") : QStringLiteral("0");
}

NameCellLayout FileTableNameCell::layout(const QSizeF &size) const
{
    NameCellLayout::Input input;
    input.cellSize = size;
    input.iconSize = m_iconSize;
    input.outline = m_outline;
    input.name = m_name.text;
    input.font = m_font;
    input.gitDot = m_gitDot.has_value();
    input.cloudBadge = !m_cloud.isHidden();
    input.tagCount = int(m_tagDots.colors.size());
    input.busyBar = m_busyBar;
    input.openingSpinner = m_openingSpinner;
    input.renaming = isRenaming();
    return NameCellLayout::compute(input);
}

void FileTableNameCell::paint(QPainter &painter, const QRectF &rect, const PaintState &state) const
{
    const NameCellLayout frames = layout(rect.size());
    const std::optional<ThemeColors> theme = ThemeService::shared().colors();
    const bool emphasized = state.selected && state.focused;

    painter.save();
    painter.translate(rect.topLeft());
    painter.setOpacity(painter.opacity() * m_alpha);

    const bool hasGuides = m_outline && !m_outline->guides.isEmpty();
    if (hasGuides) {
        if (m_memo.guides.isNull() || m_memo.guidesHeight != rect.height() || m_memo.guidesRatio != state.devicePixelRatio) {
            m_memo.guides = guideImage(*m_outline, rect.height(), state.devicePixelRatio, m_guideColors.normal,
                                       m_guideColors.lit);
            m_memo.guidesHeight = rect.height();
            m_memo.guidesRatio = state.devicePixelRatio;
        }
        painter.drawImage(QPointF(0, 0), m_memo.guides);
    }

    if (frames.disclosure) {
        const QColor tint = emphasized ? SystemColors::alternateSelectedText.in(scheme())
                                       : theme ? theme->textSecondary : SystemColors::textSecondary.in(scheme());
        const QRectF square = *frames.disclosure;
        const QRectF glyph(square.center().x() - kChevronPixels / 2.0, square.center().y() - kChevronPixels / 2.0,
                           kChevronPixels, kChevronPixels);
        if (m_memo.chevron.isNull() || m_memo.chevronColor != tint.rgba() || m_memo.chevronRatio != state.devicePixelRatio) {
            m_memo.chevron = chevron(*m_outline->isExpanded, tint, state.devicePixelRatio);
            m_memo.chevronColor = tint.rgba();
            m_memo.chevronRatio = state.devicePixelRatio;
        }
        painter.drawPixmap(glyph, m_memo.chevron, QRectF());
    }

    if (!m_thumbnail.isNull()) {
        QImage image = m_thumbnail;
        image.setDevicePixelRatio(1);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const QSizeF fitted = QSizeF(image.size()).scaled(frames.icon.size(), Qt::KeepAspectRatio);
        const QRectF target(frames.icon.center() - QPointF(fitted.width() / 2, fitted.height() / 2), fitted);
        painter.drawImage(target, image);
    } else if (!m_icon.isNull()) {
        if (m_memo.icon.isNull() || m_memo.iconRatio != state.devicePixelRatio) {
            m_memo.icon = cellIconPixmap(m_icon, m_iconSize, state.devicePixelRatio);
            m_memo.iconRatio = state.devicePixelRatio;
        }
        painter.drawPixmap(frames.icon, m_memo.icon, QRectF());
    }

    if (m_gitDot && frames.gitDot) {
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(m_gitDotBorder, 1));
        painter.setBrush(*m_gitDot);
        painter.drawEllipse(frames.gitDot->adjusted(0.5, 0.5, -0.5, -0.5));
        painter.restore();
    }

    if (!isRenaming()) {
        const QColor text = emphasized ? (theme ? theme->onAccent : SystemColors::alternateSelectedText.in(scheme()))
                                       : theme ? theme->text : SystemColors::text.in(scheme());
        if (m_memo.name.width != frames.name.width())
            m_memo.name = layoutStyledLine(m_name, frames.name.width());
        // The name's own colours give way to the selection's text colour where it is emphasized.
        paintStyledLine(painter, frames.name, m_memo.name, emphasized ? text : m_name.foreground);
    }

    const QColor accent = theme ? theme->accent : SystemColors::accent.in(scheme());
    if (frames.openingSpinner)
        paintSpinner(painter, *frames.openingSpinner, state.animationPhase,
                    theme ? theme->textSecondary : SystemColors::textSecondary.in(scheme()));
    if (frames.busyBar)
        paintBusyBar(painter, *frames.busyBar, state.animationPhase,
                    theme ? theme->control : SystemColors::quaternaryFill.in(scheme()), accent);
    if (frames.tagDots)
        m_tagDots.paint(painter, *frames.tagDots);
    if (frames.cloudBadge)
        m_cloud.paint(painter, *frames.cloudBadge, state.animationPhase,
                      theme ? theme->textSecondary : SystemColors::textSecondary.in(scheme()));

    if (hasGuides && emphasized)
        painter.drawImage(QPointF(0, 0), guideImage(*m_outline, rect.height(), state.devicePixelRatio,
                                                    m_guideColors.selected, m_guideColors.selectedLit));
    painter.restore();
}

} // namespace wf
