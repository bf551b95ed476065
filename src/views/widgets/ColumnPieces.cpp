#include "views/widgets/ColumnPieces.h"

#include "model/SystemColors.h"
#include "ui/ThemeService.h"
#include "ui/widgets/ResizeDragStrip.h"
#include "views/CellDecorations.h"
#include "views/widgets/ThemedColor.h"
#include "window/HeaderTitle.h"

#include <QtCore/QLocale>
#include <QtGui/QFontMetricsF>
#include <QtGui/QGuiApplication>
#include <QtGui/QPainter>
#include <QtGui/QScreen>

#include <algorithm>
#include <cmath>

namespace wf {

namespace {

QFont sizedFont(double pixels, QFont::Weight weight = QFont::Normal)
{
    // Pixel sizes are whole; a point size at the screen's logical resolution keeps 11.5.
    QFont font = QGuiApplication::font();
    const QScreen *screen = QGuiApplication::primaryScreen();
    const double dpi = screen && screen->logicalDotsPerInchY() > 0 ? screen->logicalDotsPerInchY() : 96.0;
    font.setPointSizeF(pixels * 72.0 / dpi);
    font.setWeight(weight);
    return font;
}

/// The width of a text whose digits all take the widest digit's advance.
double tabularWidth(const QString &text, const QFontMetricsF &metrics, double digit)
{
    double width = 0;
    for (const QChar c : text)
        width += c.isDigit() ? digit : metrics.horizontalAdvance(c);
    return width;
}

double widestDigit(const QFontMetricsF &metrics)
{
    double widest = 0;
    for (char c = '0'; c <= '9'; ++c)
        widest = std::max(widest, metrics.horizontalAdvance(QChar(c)));
    return widest;
}

} // namespace

// MARK: Title

ColumnTitle::ColumnTitle(const QUrl &url, int count, QWidget *parent)
    : QWidget(parent)
    , m_url(url)
    , m_count(count)
{
    setFixedHeight(kHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void ColumnTitle::setUrl(const QUrl &url)
{
    if (url == m_url)
        return;
    m_url = url;
    update();
}

void ColumnTitle::setCount(int count)
{
    if (count == m_count)
        return;
    m_count = count;
    update();
}

QString ColumnTitle::title() const
{
    return headerTitle(m_url);
}

QString ColumnTitle::countText(int count)
{
    return QLocale().toString(count);
}

QSize ColumnTitle::sizeHint() const
{
    return {200, kHeight};
}

void ColumnTitle::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const std::optional<ThemeColors> theme = ThemeService::shared().colors();
    const ColorScheme scheme = ThemeService::shared().colorScheme();
    const double height = this->height();
    double x = kPadding;
    const double right = width() - kPadding;

    const QColor accent = themedColor(&ThemeColors::accent, SystemColors::accent);
    const QImage symbol = paletteSymbol(QStringLiteral("folder.fill"), accent, kSymbolSize + 1);
    const double symbolSize = kSymbolSize + 1;
    if (!symbol.isNull())
        painter.drawImage(QRectF(x, (height - symbolSize) / 2, symbolSize, symbolSize), symbol);
    x += symbolSize + kSpacing;

    const QFont countFont = sizedFont(kCountSize);
    const QFontMetricsF countMetrics(countFont);
    const double digit = widestDigit(countMetrics);
    const QString count = countText(m_count);
    const double countWidth = tabularWidth(count, countMetrics, digit);

    // The title takes what the count, the spacer (at least 6) and their gaps leave.
    const QFont titleFont = sizedFont(kTitleSize, QFont::DemiBold);
    const QFontMetricsF titleMetrics(titleFont);
    const double titleRoom = std::max(0.0, right - countWidth - 3 * kSpacing - x);
    const QString title = titleMetrics.elidedText(this->title(), Qt::ElideMiddle, titleRoom);
    painter.setFont(titleFont);
    painter.setPen(theme ? theme->text : SystemColors::text.in(scheme));
    painter.drawText(QRectF(x, 0, titleRoom + 1, height), Qt::AlignLeft | Qt::AlignVCenter, title);

    // Digits in cells of the widest digit's width, so that counts do not jitter as they change.
    painter.setFont(countFont);
    painter.setPen(theme ? theme->textSecondary : SystemColors::textSecondary.in(scheme));
    double at = right - countWidth;
    for (const QChar c : count) {
        const double advance = c.isDigit() ? digit : countMetrics.horizontalAdvance(c);
        painter.drawText(QRectF(at, 0, advance, height), Qt::AlignHCenter | Qt::AlignVCenter, QString(c));
        at += advance;
    }

    const double line = 1.0;
    painter.fillRect(QRectF(0, height - line, width(), line), ThemeService::separatorColor());
}

// MARK: Resize handle

ColumnResizeHandle::ColumnResizeHandle(std::function<double()> width, std::function<void(double)> setWidth,
                                       double minWidth, double maxWidth, QWidget *parent)
    : QWidget(parent)
    , m_width(std::move(width))
    , m_setWidth(std::move(setWidth))
    , m_minWidth(minWidth)
    , m_maxWidth(maxWidth)
{
    setFixedWidth(kStripWidth);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    m_strip = new ResizeDragStrip(
        ResizeDragStrip::Axis::horizontal, [this](qreal distance) { dragChanged(distance); }, [this] { dragEnded(); },
        this);
    m_strip->setGeometry(rect());
    // Drawn above its neighbours, so that its strip can reach over their edges.
    raise();
}

QSize ColumnResizeHandle::sizeHint() const
{
    return {kStripWidth, 100};
}

void ColumnResizeHandle::dragChanged(double delta)
{
    if (!m_dragStartWidth)
        m_dragStartWidth = m_width ? m_width() : 0.0;
    const double width = std::max(std::min(*m_dragStartWidth + delta, m_maxWidth), m_minWidth);
    if (m_setWidth)
        m_setWidth(width);
}

void ColumnResizeHandle::dragEnded()
{
    m_dragStartWidth.reset();
}

void ColumnResizeHandle::resizeEvent(QResizeEvent *)
{
    m_strip->setGeometry(rect());
}

void ColumnResizeHandle::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const double line = 1.0;
    painter.fillRect(QRectF((width() - line) / 2, 0, line, height()), ThemeService::separatorColor());
}

} // namespace wf
