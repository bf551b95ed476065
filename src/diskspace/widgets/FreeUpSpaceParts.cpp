#include "diskspace/widgets/FreeUpSpaceParts.h"

#include "browser/BrowserState.h"
#include "browser/PaneHost.h"
#include "diskspace/FreeUpSpaceRules.h"
#include "platform/Paths.h"
#include "ui/ControlColors.h"
#include "ui/CountUp.h"
#include "ui/ThemeService.h"
#include "ui/widgets/ControlFont.h"
#include "ui/widgets/ThemeRedisplay.h"
#include "views/SymbolPixmap.h"

#include <QtGui/QPainter>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>

#include <algorithm>
#include <cmath>

namespace wf {

void showInNewTab(BrowserState *state, const QUrl &item)
{
    PaneHost *host = state ? state->host() : nullptr;
    if (!host)
        return;
    host->addTab(platform::fileUrl(platform::deletingLastPathComponent(item.toLocalFile())));
    // The new tab is the active one; a window that cannot say so gives its first.
    const QList<BrowserState *> tabs = host->tabs();
    const QUuid active = host->activeTabID();
    const auto found = std::find_if(tabs.begin(), tabs.end(), [&](BrowserState *tab) { return tab->id() == active; });
    BrowserState *tab = found != tabs.end() ? *found : tabs.value(0);
    if (tab)
        tab->setSelectAfterLoad(item);
}

CardSurface::CardSurface(QWidget *parent)
    : QWidget(parent)
{
    followTheme(this);
}

void CardSurface::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(ThemeService::controlStyle());
    painter.setPen(QPen(ControlColors::withOpacity(ControlColors::separator(), 0.6), 1));
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
}

SuggestionKindTile::SuggestionKindTile(const QString &symbol, SystemColor tint, int glyph, int side, QWidget *parent)
    : QWidget(parent)
    , m_symbol(symbol)
    , m_tint(tint)
    , m_glyph(glyph)
{
    setFixedSize(side, side);
    followTheme(this);
}

void SuggestionKindTile::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor tint = m_tint.in(ControlColors::scheme());
    painter.setPen(Qt::NoPen);
    painter.setBrush(ControlColors::withOpacity(tint, 0.14));
    painter.drawRoundedRect(QRectF(rect()), 7, 7);
    const QPointF at((width() - m_glyph) / 2.0, (height() - m_glyph) / 2.0);
    painter.drawPixmap(at, symbolPixmap(m_symbol, m_glyph, tint, devicePixelRatioF(), true));
}

ElidingLabel::ElidingLabel(const QString &text, Qt::TextElideMode mode, QWidget *parent)
    : QLabel(text, parent)
    , m_full(text)
    , m_mode(mode)
{
    setTextFormat(Qt::PlainText);
    setAccessibleName(text);
    setToolTip(text);
}

QSize ElidingLabel::minimumSizeHint() const
{
    return {0, QLabel::minimumSizeHint().height()};
}

QSize ElidingLabel::sizeHint() const
{
    // The whole text's width, not the elided one's that the label holds once it is narrow.
    const QMargins margins = contentsMargins();
    return {fontMetrics().horizontalAdvance(m_full) + margins.left() + margins.right() + 2 * margin(), QLabel::sizeHint().height()};
}

void ElidingLabel::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    setText(fontMetrics().elidedText(m_full, m_mode, width()));
}

QLabel *makeLabel(const QString &text, qreal pixels, QFont::Weight weight, bool secondary, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(controlFont(pixels, weight));
    if (secondary)
        drawInSecondaryColour(label);
    return label;
}

CountUp *countInto(QLabel *label, std::optional<qint64> from, qint64 bytes, std::function<QString(qint64)> format)
{
    auto *count = new CountUp(label);
    if (from)
        count->setTarget(*from);
    count->setTarget(bytes);
    label->setText(format(count->shown()));
    label->setAccessibleName(format(bytes));
    QObject::connect(count, &CountUp::shownChanged, label, [label, format = std::move(format)](qint64 shown) {
        label->setText(format(shown));
    });
    return count;
}

QPushButton *makeLinkButton(const QString &text, const QString &symbol, qreal pixels, QFont::Weight weight, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setFlat(true);
    button->setFont(controlFont(pixels, weight));
    button->setCursor(Qt::PointingHandCursor);
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    const auto recolour = [button, symbol, pixels] {
        QPalette palette = button->palette();
        palette.setColor(QPalette::ButtonText, ControlColors::accent());
        button->setPalette(palette);
        if (!symbol.isEmpty()) {
            const int side = qRound(pixels);
            button->setIcon(QIcon(symbolPixmap(symbol, side, ControlColors::accent(), button->devicePixelRatioF(), true)));
            button->setIconSize(QSize(side, side));
        }
    };
    recolour();
    followTheme(button, recolour);
    return button;
}

CardGridLayout::CardGridLayout(int rowSpacing, Qt::Alignment columns, QWidget *parent)
    : QLayout(parent)
    , m_rowSpacing(rowSpacing)
    , m_columns(columns)
{
    setContentsMargins(0, 0, 0, 0);
}

CardGridLayout::~CardGridLayout()
{
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void CardGridLayout::addItem(QLayoutItem *item)
{
    m_items << item;
}

QLayoutItem *CardGridLayout::takeAt(int index)
{
    if (index < 0 || index >= m_items.size())
        return nullptr;
    QLayoutItem *item = m_items.takeAt(index);
    invalidate();
    return item;
}

void CardGridLayout::clear()
{
    while (QLayoutItem *item = takeAt(0)) {
        delete item->widget();
        delete item;
    }
}

QSize CardGridLayout::sizeHint() const
{
    const int width = int(FreeUpSpaceRules::kGridMinimumColumn);
    return {width, heightForWidth(width)};
}

QSize CardGridLayout::minimumSize() const
{
    return {0, 0};
}

int CardGridLayout::heightForWidth(int width) const
{
    return arrange(QRect(0, 0, width, 0), false);
}

void CardGridLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int CardGridLayout::arrange(const QRect &rect, bool apply) const
{
    QList<QLayoutItem *> shown;
    for (QLayoutItem *item : m_items) {
        if (!item->isEmpty())
            shown << item;
    }
    if (shown.isEmpty())
        return 0;
    // Columns as wide as the widest card's title row asks, so that titles are cut only where
    // even the widest column cannot hold them.
    int wanted = 0;
    for (QLayoutItem *item : shown)
        wanted = std::max(wanted, item->minimumSize().width());
    const FreeUpSpaceRules::GridColumns columns = FreeUpSpaceRules::gridColumns(rect.width(), wanted);
    const int columnWidth = int(std::floor(columns.width));
    const int spacing = int(FreeUpSpaceRules::kGridSpacing);
    const int used = columns.count * columnWidth + (columns.count - 1) * spacing;
    const int left = rect.left() + (m_columns & Qt::AlignHCenter ? std::max(0, (rect.width() - used) / 2) : 0);
    int y = rect.top();
    for (qsizetype start = 0; start < shown.size(); start += columns.count) {
        int rowHeight = 0;
        const qsizetype end = std::min<qsizetype>(start + columns.count, shown.size());
        for (qsizetype i = start; i < end; ++i) {
            QLayoutItem *item = shown[i];
            rowHeight = std::max(rowHeight, item->hasHeightForWidth() ? item->heightForWidth(columnWidth) : item->sizeHint().height());
        }
        if (apply) {
            for (qsizetype i = start; i < end; ++i)
                shown[i]->setGeometry(QRect(left + int(i - start) * (columnWidth + spacing), y, columnWidth, rowHeight));
        }
        y += rowHeight + m_rowSpacing;
    }
    return y - m_rowSpacing - rect.top();
}

} // namespace wf
