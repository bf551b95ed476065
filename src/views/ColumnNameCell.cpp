#include "views/ColumnNameCell.h"

#include "model/icons/FileIcons.h"
#include "platform/Paths.h"
#include "ui/HighlightedText.h"
#include "model/SystemColors.h"
#include "ui/ThemeService.h"
#include "views/ElidedFileName.h"
#include "views/FileTableTextCell.h"
#include "views/SymbolPixmap.h"

#include <QtCore/QPointer>
#include <QtGui/QFontMetricsF>
#include <QtGui/QPainter>

#include <algorithm>
#include <cmath>

namespace wf {

namespace {

ColumnNameCell::IconLoader &iconLoader()
{
    static ColumnNameCell::IconLoader loader;
    return loader;
}

void loadIcon(const QUrl &url, std::function<void(const IconImage &)> completion)
{
    if (const ColumnNameCell::IconLoader &loader = iconLoader())
        loader(url, std::move(completion));
    else
        FileIcons::loadIcon(url, std::move(completion));
}

ColorScheme scheme()
{
    return ThemeService::shared().colorScheme();
}

QColor withAlpha(QColor color, double alpha)
{
    color.setAlphaF(float(alpha));
    return color;
}

/// `text` cut in the middle to fit `width` (elidedFileName()), its marks kept on the characters
/// that remain.
StyledText elidedInTheMiddle(const StyledText &text, double width)
{
    const QString shown = elidedFileName(text.text, QFontMetricsF(text.font), width);
    if (shown == text.text)
        return text;
    StyledText cut = text;
    cut.text = shown;
    cut.formats.clear();
    const qsizetype ellipsis = shown.indexOf(QChar(0x2026));
    if (ellipsis < 0)
        return cut;
    const qsizetype head = ellipsis;
    const qsizetype tail = shown.size() - ellipsis - 1;
    const qsizetype tailStart = text.text.size() - tail;
    for (const QTextLayout::FormatRange &range : text.formats) {
        const qsizetype end = range.start + range.length;
        if (range.start < head)
            cut.formats.append({range.start, int(std::min(end, head) - range.start), range.format});
        if (end > tailStart) {
            const qsizetype from = std::max<qsizetype>(range.start, tailStart);
            cut.formats.append({int(from - tailStart + ellipsis + 1), int(end - from), range.format});
        }
    }
    return cut;
}

} // namespace

ColumnNameCell::ColumnNameCell(QObject *parent)
    : QObject(parent)
    , m_font(listCellFont(kFontSize))
{
}

void ColumnNameCell::setIconLoaderForTesting(IconLoader loader)
{
    iconLoader() = std::move(loader);
}

ColumnNameCell::Layout ColumnNameCell::layout(const QSizeF &size, double nameAdvance, double lockWidth)
{
    const double w = size.width();
    const double h = size.height();
    Layout frames;
    frames.selection = QRectF(kSelectionInsetX, kSelectionInsetY, std::max(0.0, w - 2 * kSelectionInsetX),
                              std::max(0.0, h - 2 * kSelectionInsetY));
    frames.icon = QRectF(kIconLeading, (h - kIconSize) / 2, kIconSize, kIconSize);
    frames.chevron = QRectF(w - kChevronTrailing - kChevronSize, (h - kChevronSize) / 2, kChevronSize, kChevronSize);
    frames.cloudBadge = QRectF(frames.chevron.left() - kBadgeGap - kBadgeSize, (h - kBadgeSize) / 2, kBadgeSize,
                               kBadgeSize);
    const double nameLeft = frames.icon.right() + kNameGap;
    const double nameLimit = frames.chevron.left() - kLockRoom - lockWidth - kLockGap;
    const double nameWidth = std::max(0.0, std::min(std::ceil(nameAdvance), nameLimit - nameLeft));
    const double line = std::ceil(QFontMetricsF(listCellFont(kFontSize)).height());
    frames.name = QRectF(nameLeft, (h - line) / 2, nameWidth, line);
    frames.lock = QRectF(frames.name.right() + kLockGap, (h - kLockWidth) / 2, lockWidth, kLockWidth);
    frames.renameHost = QRectF(nameLeft, (h - kRenameHeight) / 2,
                               std::max(0.0, frames.chevron.left() - kRenameGap - nameLeft), kRenameHeight);
    return frames;
}

ColumnNameCell::Layout ColumnNameCell::layout(const QSizeF &size) const
{
    return layout(size, m_nameAdvance, lockWidth());
}

void ColumnNameCell::configure(const FileItem &item, bool isSelected, bool isActiveColumn, const QString &highlightTerm)
{
    const bool sameItem = m_currentURL == item.url;
    m_currentURL = item.url;
    m_currentName = item.displayName();
    m_currentFullName = item.name;
    m_currentIsDirectory = item.isDirectory;
    m_nameAdvance = QFontMetricsF(m_font).horizontalAdvance(m_currentName);

    m_cloud.configure(item, kBadgeSize);

    // The same record of the same item, under the same git statuses, keeps its icon (or the
    // load under way): rows are configured on every paint.
    const int gitVersion = GitStatusService::shared().version();
    const bool iconKept = sameItem && m_item == item && m_gitVersion == gitVersion;
    m_item = item;
    m_gitVersion = gitVersion;
    if (iconKept) {
        // nothing to look up
    } else if (item.url.isLocalFile()) {
        const QUrl key = platform::canonicalUrl(item.url);
        if (const std::optional<IconImage> cached = FileIcons::cachedIcon(key)) {
            showIcon(*cached);
        } else {
            // An icon shown for this URL stays while it loads again; another item's goes.
            if (!sameItem)
                m_icon = IconImage();
            const QPointer<ColumnNameCell> self(this);
            const QUrl url = item.url;
            loadIcon(url, [self, url](const IconImage &icon) {
                // A reused cell shows another item by now: the late icon is not its own.
                if (!self || self->m_currentURL != url)
                    return;
                self->showIcon(icon);
                Q_EMIT self->changed();
            });
        }
    } else {
        showIcon(FileIcons::icon(item));
    }

    m_locked = item.isLocked.value_or(false);

    const std::optional<ThemeColors> theme = ThemeService::shared().colors();
    const QColor text = theme ? theme->text : SystemColors::text.in(scheme());
    const QColor onAccent = theme ? theme->onAccent : SystemColors::alternateSelectedText.in(scheme());
    m_emphasized = isSelected && isActiveColumn;
    if (m_emphasized) {
        m_fill = theme ? theme->selection : SystemColors::accent.in(scheme());
        m_nameColor = onAccent;
    } else if (isSelected) {
        m_fill = theme ? theme->selectionInactive : SystemColors::unemphasizedSelectedContentBackground.in(scheme());
        m_nameColor = text;
    } else {
        m_fill = Qt::transparent;
        m_nameColor = text;
    }
    m_highlightTerm = highlightTerm.trimmed().isEmpty() ? QString() : highlightTerm;
    if (m_emphasized) {
        m_chevronTint = withAlpha(onAccent, 0.85);
        m_lockTint = withAlpha(onAccent, 0.85);
    } else {
        m_chevronTint = theme ? theme->textTertiary : SystemColors::textTertiary.in(scheme());
        m_lockTint = theme ? theme->textSecondary : SystemColors::textSecondary.in(scheme());
    }
}

void ColumnNameCell::showIcon(const IconImage &icon)
{
    m_icon = icon;
    m_gitStatus = m_currentURL ? GitStatusService::shared().status(*m_currentURL) : std::nullopt;
}

StyledText ColumnNameCell::shownName(double width) const
{
    StyledText name = m_highlightTerm.isEmpty() ? StyledText{} : highlightedText(m_currentName, m_highlightTerm, m_nameColor);
    if (m_highlightTerm.isEmpty()) {
        name.text = m_currentName;
        name.foreground = m_nameColor;
    }
    name.font = m_font;
    name.option = truncatingTextOption(Qt::AlignLeft);
    return elidedInTheMiddle(name, width);
}

void ColumnNameCell::beginRename()
{
    if (isRenaming()) {
        if (m_renameHostURL == m_currentURL)
            return;
        endRename();
    }
    if (!m_currentURL)
        return;
    m_renameHostURL = m_currentURL;
    m_renameBinding = m_currentFullName;
}

void ColumnNameCell::endRename()
{
    m_renameHostURL.reset();
}

void ColumnNameCell::commitRename()
{
    if (m_currentURL && onCommitRename)
        onCommitRename(*m_currentURL, m_renameBinding);
}

void ColumnNameCell::cancelRename()
{
    if (onCancelRename)
        onCancelRename();
}

void ColumnNameCell::paint(QPainter &painter, const QRectF &rect, double ratio) const
{
    const Layout frames = layout(rect.size());
    painter.save();
    painter.translate(rect.topLeft());
    if (m_fill.alpha() > 0) {
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_fill);
        painter.drawRoundedRect(frames.selection, kSelectionRadius, kSelectionRadius);
        painter.restore();
    }
    if (!m_icon.isNull()) {
        QPixmap pixmap = cellIconPixmap(m_icon, kIconSize, ratio);
        if (m_gitStatus) {
            pixmap = QPixmap::fromImage(GitStatusService::badgedIcon(pixmap.toImage(), *m_gitStatus));
            pixmap.setDevicePixelRatio(ratio);
        }
        painter.drawPixmap(frames.icon, pixmap, QRectF());
    }
    if (!isRenaming() && frames.name.width() > 0) {
        // A pixel of slack, so that the middle cut's measure and the line's never disagree.
        const StyledText name = shownName(frames.name.width());
        paintStyledText(painter, frames.name.adjusted(0, 0, 1, 0), name);
    }
    if (m_locked)
        painter.drawPixmap(frames.lock, symbolPixmap(QStringLiteral("lock.fill"), int(kLockWidth), m_lockTint, ratio),
                           QRectF());
    if (showsChevron())
        painter.drawPixmap(frames.chevron,
                           symbolPixmap(QStringLiteral("chevron.right"), int(kChevronSize), m_chevronTint, ratio),
                           QRectF());
    if (showsCloudBadge()) {
        const std::optional<ThemeColors> theme = ThemeService::shared().colors();
        m_cloud.paint(painter, frames.cloudBadge, 0,
                      theme ? theme->textSecondary : SystemColors::textSecondary.in(scheme()));
    }
    painter.restore();
}

} // namespace wf
