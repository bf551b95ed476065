#include "operations/widgets/ComparisonBar.h"

#include "browser/BrowserState.h"
#include "operations/widgets/ComparisonRowDelegate.h"
#include "operations/widgets/ComparisonView.h"
#include "ui/ControlColors.h"
#include "ui/widgets/ControlFont.h"
#include "ui/widgets/ThemeRedisplay.h"
#include "views/SymbolPixmap.h"

#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QMenu>
#include <QtWidgets/QToolButton>

namespace wf {

namespace {

constexpr int kSwatch = 11;
constexpr qreal kSwatchRadius = 3;
constexpr qreal kSwatchOpacity = 0.85;
constexpr int kEntrySpacing = 6;
constexpr int kSymbolSize = 12;

QFont countFont() { return controlFont(12, QFont::DemiBold); }
QFont labelFont() { return controlFont(12); }

QIcon symbolIcon(const QString &symbol, const QColor &color, qreal ratio)
{
    return QIcon(symbolPixmap(symbol, kSymbolSize, color, ratio));
}

} // namespace

ComparisonLegendEntry::ComparisonLegendEntry(std::function<QColor()> color, QString label, QWidget *parent)
    : QWidget(parent)
    , m_color(std::move(color))
    , m_label(std::move(label))
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    followTheme(this);
}

void ComparisonLegendEntry::setCount(qsizetype count)
{
    if (count == m_count)
        return;
    m_count = count;
    updateGeometry();
    update();
}

QSize ComparisonLegendEntry::sizeHint() const
{
    const QFontMetrics counts(countFont());
    const QFontMetrics labels(labelFont());
    const int width = kSwatch + kEntrySpacing + counts.horizontalAdvance(QString::number(m_count)) + kEntrySpacing
        + labels.horizontalAdvance(m_label);
    return {width, std::max({kSwatch, counts.height(), labels.height()})};
}

void ComparisonLegendEntry::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(opacity());
    const int middle = height() / 2;
    QPainterPath swatch;
    swatch.addRoundedRect(QRectF(0, middle - kSwatch / 2.0, kSwatch, kSwatch), kSwatchRadius, kSwatchRadius);
    painter.fillPath(swatch, ControlColors::withOpacity(m_color(), kSwatchOpacity));

    int x = kSwatch + kEntrySpacing;
    const QString count = QString::number(m_count);
    const int countWidth = QFontMetrics(countFont()).horizontalAdvance(count);
    painter.setFont(countFont());
    painter.setPen(m_count > 0 ? ComparisonColors::text(palette()) : ComparisonColors::tertiary());
    painter.drawText(QRect(x, 0, countWidth, height()), Qt::AlignLeft | Qt::AlignVCenter, count);
    x += countWidth + kEntrySpacing;
    painter.setFont(labelFont());
    painter.setPen(ComparisonColors::secondary());
    painter.drawText(QRect(x, 0, width() - x, height()), Qt::AlignLeft | Qt::AlignVCenter, m_label);
}

ComparisonBar::ComparisonBar(BrowserState *left, BrowserState *right, std::function<void()> onDone, QWidget *parent)
    : QWidget(parent)
    , m_left(left)
    , m_right(right)
{
    setObjectName(QStringLiteral("comparisonBar"));
    setFixedHeight(kHeight);
    m_identical = new ComparisonLegendEntry([] { return SystemColors::blue.in(ControlColors::scheme()); },
                                            //: Comparison legend: files identical on both sides
                                            tr("Identical"), this);
    m_modified = new ComparisonLegendEntry([] { return ControlColors::systemOrange(); },
                                           //: Comparison legend: files that differ between sides
                                           tr("Modified"), this);
    m_oneSide = new ComparisonLegendEntry([] { return ControlColors::systemGreen(); },
                                          //: Comparison legend: files present on just one side
                                          tr("Only on one side"), this);

    m_sync = new QToolButton(this);
    m_sync->setObjectName(QStringLiteral("comparisonSync"));
    m_sync->setText(tr("Sync"));
    m_sync->setAutoRaise(true);
    m_sync->setPopupMode(QToolButton::InstantPopup);
    m_sync->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_sync->setFont(controlFont(12, QFont::Medium));
    m_menu = new QMenu(m_sync);
    m_toRight = m_menu->addAction(QString());
    m_toLeft = m_menu->addAction(QString());
    m_sync->setMenu(m_menu);
    // The copies take the items missing at the moment of the click, not when the menu opened.
    connect(m_toRight, &QAction::triggered, this, [this] {
        if (m_right)
            ComparisonView::copyAcross(m_tally.onlyLeft, m_right->currentURL(), m_right);
    });
    connect(m_toLeft, &QAction::triggered, this, [this] {
        if (m_left)
            ComparisonView::copyAcross(m_tally.onlyRight, m_left->currentURL(), m_left);
    });

    m_done = new QToolButton(this);
    m_done->setObjectName(QStringLiteral("comparisonDone"));
    //: Ends the folder comparison
    m_done->setText(tr("Done"));
    m_done->setAutoRaise(true);
    m_done->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_done->setFont(controlFont(12, QFont::Medium));
    connect(m_done, &QToolButton::clicked, this, [onDone = std::move(onDone)] {
        if (onDone)
            onDone();
    });

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(kSpacing, 0, kSpacing, 0);
    row->setSpacing(kSpacing);
    row->addWidget(m_identical, 0, Qt::AlignVCenter);
    row->addWidget(m_modified, 0, Qt::AlignVCenter);
    row->addWidget(m_oneSide, 0, Qt::AlignVCenter);
    row->addStretch(1);
    row->addWidget(m_sync, 0, Qt::AlignVCenter);
    row->addWidget(m_done, 0, Qt::AlignVCenter);

    applySymbols();
    followTheme(this, [this] { applySymbols(); });
    setTally({});
}

void ComparisonBar::applySymbols()
{
    const qreal ratio = devicePixelRatioF();
    const QColor text = ComparisonColors::text(palette());
    m_sync->setIcon(symbolIcon(QStringLiteral("arrow.triangle.2.circlepath"), text, ratio));
    m_done->setIcon(symbolIcon(QStringLiteral("xmark"), text, ratio));
    m_toRight->setIcon(symbolIcon(QStringLiteral("arrow.right"), text, ratio));
    m_toLeft->setIcon(symbolIcon(QStringLiteral("arrow.left"), text, ratio));
}

void ComparisonBar::setTally(const FolderComparison::Tally &tally)
{
    m_tally = tally;
    m_identical->setCount(tally.identical);
    m_modified->setCount(tally.modified);
    m_oneSide->setCount(tally.onlyLeft.size() + tally.onlyRight.size());
    m_toRight->setText(tr("Copy %1 missing to the right \u2192").arg(tally.onlyLeft.size()));
    m_toLeft->setText(tr("\u2190 Copy %1 missing to the left").arg(tally.onlyRight.size()));
    m_toRight->setEnabled(!tally.onlyLeft.isEmpty());
    m_toLeft->setEnabled(!tally.onlyRight.isEmpty());
    m_sync->setEnabled(!tally.onlyLeft.isEmpty() || !tally.onlyRight.isEmpty());
}

} // namespace wf
