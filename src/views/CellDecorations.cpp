#include "CellDecorations.h"

#include "activity/ActivityLog.h"
#include "model/FileItem.h"
#include "model/TagColor.h"
#include "model/cloud/ICloudStatusService.h"
#include "platform/IconThemeLookup.h"
#include "platform/Paths.h"
#include "platform/SymbolNames.h"
#include "sidebar/PinnedItemsService.h"
#include "ui/HighlightedText.h"
#include "model/SystemColors.h"
#include "ui/ThemeService.h"

#include <QtCore/QHash>
#include <QtGui/QGuiApplication>
#include <QtGui/QPainter>
#include <QtGui/QScreen>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace wf {

namespace {

constexpr double kSymbolSize = 9;
constexpr double kMarkAlpha = 0.4;

ColorScheme scheme()
{
    return ThemeService::shared().colorScheme();
}

QColor secondaryTextColor()
{
    const std::optional<ThemeColors> theme = ThemeService::shared().colors();
    return theme ? theme->textSecondary : SystemColors::textSecondary.in(scheme());
}

double fontPixelSize(const QFont &font)
{
    if (font.pixelSize() > 0)
        return font.pixelSize();
    return font.pointSizeF() > 0 ? font.pointSizeF() : 13;
}

} // namespace

double screenScale()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->devicePixelRatio() : 2.0;
}

QImage paletteSymbol(const QString &name, const QColor &color, double pixelSize)
{
    // Theme icons have no weights; the symbolic icons stand for the semibold glyphs.
    const QString icon = platform::SymbolNames::themeIconName(name);
    if (icon.isEmpty())
        return {};
    const double ratio = screenScale();
    const int pixels = std::max(1, int(std::lround(pixelSize * ratio)));
    static QHash<QString, QImage> cache;
    const QString key = name + u'#' + QString::number(color.rgba64()) + u'#' + QString::number(pixels) + u'#'
                        + QString::number(ratio);
    if (const auto found = cache.constFind(key); found != cache.cend())
        return *found;
    QImage image = platform::IconThemeLookup::shared().image(icon, pixels);
    if (!image.isNull()) {
        image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        QPainter tint(&image);
        tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
        tint.fillRect(image.rect(), color);
        tint.end();
        image.setDevicePixelRatio(ratio);
    }
    return *cache.insert(key, image);
}

QList<QColor> tagDotColors(const QStringList &tagNames)
{
    using TagColor = wf::TagColor;
    static constexpr std::pair<TagColor, const char *> kWords[] = {
        {TagColor::red, "Red"},     {TagColor::orange, "Orange"}, {TagColor::yellow, "Yellow"}, {TagColor::green, "Green"},
        {TagColor::blue, "Blue"},   {TagColor::purple, "Purple"}, {TagColor::gray, "Gray"},
    };
    QList<QColor> colors;
    for (const auto &[color, word] : kWords) {
        const bool named = std::ranges::any_of(tagNames, [word](const QString &name) {
            return name.compare(QLatin1StringView(word), Qt::CaseInsensitive) == 0;
        });
        if (named)
            colors.append(ThemeService::tagColor(color));
    }
    return colors;
}

CellNameString cellNameString(const FileItem &item, const QString &highlight, const QFont &font,
                              Qt::Alignment alignment)
{
    const std::optional<ThemeColors> theme = ThemeService::shared().colors();
    const QColor secondary = secondaryTextColor();
    StyledText text;
    text.font = font;
    text.foreground = theme ? theme->text : SystemColors::text.in(scheme());
    text.option = truncatingTextOption(alignment);

    const QString path = platform::localPathOrEmpty(item.url);
    if (!path.isEmpty() && PinnedItemsService::shared().pinnedPaths().contains(platform::canonicalPath(path))) {
        text.appendGlyph(paletteSymbol(QStringLiteral("star.fill"), SystemColors::yellow.in(scheme()), kSymbolSize));
        text.append(QStringLiteral(" "));
    }

    // The matches are searched in the name itself, so that they mark the characters they
    // matched even where lower-casing would change a name's length.
    const QString name = item.displayName();
    const int nameStart = int(text.text.size());
    text.append(name);
    if (!highlight.isEmpty()) {
        QColor yellow = SystemColors::yellow.in(scheme());
        yellow.setAlphaF(float(kMarkAlpha));
        QTextCharFormat mark;
        mark.setBackground(yellow);
        for (const auto &[start, length] : highlightRanges(name, highlight))
            text.formats.append({nameStart + start, length, mark});
    }

    if (item.isLocked.value_or(false)) {
        const QImage lock = paletteSymbol(QStringLiteral("lock.fill"), secondary, kSymbolSize);
        text.append(QStringLiteral(" "));
        text.appendGlyph(lock);
    }

    if (item.mail) {
        if (item.mail->timesReceived > 1) {
            QFont countFont = QGuiApplication::font();
            countFont.setPixelSize(int(std::lround(std::max(fontPixelSize(font) - 2, 9.0))));
            countFont.setWeight(QFont::Medium);
            QTextCharFormat count;
            count.setFont(countFont, QTextCharFormat::FontPropertiesAll);
            count.setForeground(secondary);
            text.append(QStringLiteral("  \u00D7") + QString::number(item.mail->timesReceived), count);
        }
        if (!item.mail->isDownloaded) {
            text.append(QStringLiteral(" "));
            text.appendGlyph(paletteSymbol(QStringLiteral("icloud.and.arrow.down"), secondary, kSymbolSize));
        }
    }
    return text;
}

QSizeF TagDotsLayerView::size() const
{
    if (colors.isEmpty())
        return {};
    return {double(colors.size() - 1) * kStep + kDot, kDot};
}

void TagDotsLayerView::paint(QPainter &painter, const QRectF &rect) const
{
    if (colors.isEmpty())
        return;
    const std::optional<ThemeColors> theme = ThemeService::shared().colors();
    const QColor rim = theme ? theme->content : SystemColors::textBackground.in(scheme());
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const double y = rect.top() + (rect.height() - kDot) / 2;
    double x = rect.left();
    for (const QColor &color : colors) {
        const QRectF dot(x, y, kDot, kDot);
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawEllipse(dot);
        painter.setPen(QPen(rim, 0.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(dot.adjusted(0.25, 0.25, -0.25, -0.25));
        x += kStep;
    }
    painter.restore();
}

std::optional<CloudBadgeState> CloudBadgeControl::configure(const FileItem &item, double size)
{
    m_url = item.url;
    m_isDirectory = item.isDirectory;
    m_state = CloudBadgeState::forItem(item);
    m_image = QImage();
    m_toolTip.clear();
    m_spinner = false;
    if (!m_state) {
        m_hidden = true;
        return m_state;
    }
    m_hidden = false;
    const CloudBadgeState::Kind kind = m_state->kind();
    m_spinner = (kind == CloudBadgeState::Kind::downloading && !m_state->progress())
                || kind == CloudBadgeState::Kind::removing;
    if (!m_spinner) {
        m_image = m_state->image(size);
        m_toolTip = m_state->tooltip();
    }
    return m_state;
}

void CloudBadgeControl::tapped()
{
    if (!m_url || !m_state || m_hidden)
        return;
    switch (m_state->kind()) {
    case CloudBadgeState::Kind::cloudOnly:
        ICloudStatusService::shared().download(*m_url, m_isDirectory);
        ActivityLog::log(ActivityKind::cloudDownload, {ActivityItem::make(std::nullopt, *m_url)});
        return;
    case CloudBadgeState::Kind::downloading:
        if (m_state->progress() && m_state->canStop())
            ICloudStatusService::shared().cancelDownload(*m_url);
        return;
    default:
        return;
    }
}

void CloudBadgeControl::paint(QPainter &painter, const QRectF &rect, double phase, const QColor &spinnerColor) const
{
    if (m_hidden)
        return;
    if (m_spinner) {
        paintSpinner(painter, rect, phase, spinnerColor);
        return;
    }
    if (!m_image.isNull()) {
        const QSizeF size = m_image.deviceIndependentSize();
        painter.drawImage(QRectF(rect.center() - QPointF(size.width() / 2, size.height() / 2), size), m_image);
    }
}

void paintSpinner(QPainter &painter, const QRectF &rect, double phase, const QColor &color)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(color, 1.5);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    const int start = int(-phase * 360 * 16);
    painter.drawArc(rect.adjusted(1, 1, -1, -1), start, 270 * 16);
    painter.restore();
}

void paintBusyBar(QPainter &painter, const QRectF &rect, double phase, const QColor &track, const QColor &chunk)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QRectF bar(rect.left(), rect.center().y() - 3, rect.width(), 6);
    painter.setBrush(track);
    painter.drawRoundedRect(bar, 3, 3);
    const double chunkWidth = bar.width() * 0.3;
    const double x = bar.left() + (bar.width() - chunkWidth) * (0.5 - 0.5 * std::cos(phase * 2 * std::numbers::pi));
    painter.setBrush(chunk);
    painter.drawRoundedRect(QRectF(x, bar.top(), chunkWidth, bar.height()), 3, 3);
    painter.restore();
}

QColor gitStatusColor(GitStatusService::Status status)
{
    switch (status) {
    case GitStatusService::Status::ignored: return SystemColors::gray.in(scheme());
    case GitStatusService::Status::untracked: return SystemColors::green.in(scheme());
    case GitStatusService::Status::modified: return SystemColors::orange.in(scheme());
    case GitStatusService::Status::conflicted: return SystemColors::red.in(scheme());
    }
    return SystemColors::gray.in(scheme());
}

} // namespace wf
