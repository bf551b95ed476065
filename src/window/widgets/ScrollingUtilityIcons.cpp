/*
 * Shows a set of toolbar buttons as a plain row or, when they are too wide, inside a scroll area
 * between two chevrons. The constructor builds the parts of both forms once, and applyForm() then
 * moves the single content widget between them whenever the comparison of needed and maximum width
 * changes its answer. The chevrons go through scrollTo(), which sets the anchor and animates the
 * hidden scroll bar. The anchor is a remembered index and is not read back from the scroll
 * position.
 */
#include "window/widgets/ScrollingUtilityIcons.h"

#include "ui/ControlColors.h"
#include "ui/ThemeService.h"
#include "views/SymbolPixmap.h"
#include "window/widgets/ToolbarUtilityIcon.h"

#include <QtCore/QPropertyAnimation>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>

#include <algorithm>

namespace wf {

namespace {

/// A 22 × 30 capsule of the control fill with a 10 px chevron; at 0.35 while disabled.
class StripChevron : public QAbstractButton
{
public:
    StripChevron(const QString &symbol, QWidget *parent)
        : QAbstractButton(parent)
        , m_symbol(symbol)
    {
        setFixedSize(22, 30);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    // Limits clicks to the drawn capsule: with a radius of 11 on a 22 px width, the corners of the
    // rectangle do not press the button.
    bool hitButton(const QPoint &pos) const override
    {
        QPainterPath capsule;
        capsule.addRoundedRect(QRectF(rect()), width() / 2.0, width() / 2.0);
        return capsule.contains(pos);
    }
    void paintEvent(QPaintEvent *) override
    {
        constexpr int glyph = 10;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setOpacity(isEnabled() ? 1.0 : 0.35);
        painter.setPen(Qt::NoPen);
        painter.setBrush(ThemeService::controlStyle());
        painter.drawRoundedRect(QRectF(rect()), width() / 2.0, width() / 2.0);
        painter.drawPixmap(QPointF((width() - glyph) / 2.0, (height() - glyph) / 2.0),
                           symbolPixmap(m_symbol, glyph, ControlColors::secondary(), devicePixelRatioF()));
    }

private:
    QString m_symbol;
};

} // namespace

ScrollingUtilityIcons::ScrollingUtilityIcons(const QList<ToolbarItemID> &items, double maxWidth, BrowserState *state, AppState *app,
                                             QWidget *parent)
    : QWidget(parent)
    , m_maxWidth(maxWidth)
{
    setObjectName(QStringLiteral("toolbar.items"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(kSpacing);

    m_content = new QWidget(this);
    auto *icons = new QHBoxLayout(m_content);
    icons->setContentsMargins(0, 0, 0, 0);
    icons->setSpacing(kSpacing);
    for (const ToolbarItemID item : items) {
        // Skipping before both appends keeps m_items and m_icons parallel, so one index serves
        // both lists and the width is worked out from the buttons really made.
        if (!isAvailableOnThisSystem(item))
            continue;
        m_items << item;
        auto *icon = new ToolbarUtilityIcon(item, state, app, m_content);
        icon->setAccessibleName(title(item));
        icons->addWidget(icon);
        m_icons << icon;
    }

    m_back = new StripChevron(QStringLiteral("chevron.left"), this);
    m_back->setObjectName(QStringLiteral("toolbar.items.back"));
    //: Toolbar: scroll the row of item buttons towards its start
    m_back->setToolTip(tr("Scroll actions left"));
    m_forward = new StripChevron(QStringLiteral("chevron.right"), this);
    m_forward->setObjectName(QStringLiteral("toolbar.items.forward"));
    //: Toolbar: scroll the row of item buttons towards its end
    m_forward->setToolTip(tr("Scroll actions right"));
    // Steps of three stop at the ends: with 8 icons the anchor goes 0, 3, 6, 7 forwards and 7, 4,
    // 1, 0 backwards.
    connect(m_back, &QAbstractButton::clicked, this, [this] { scrollTo(std::max(m_anchor - 3, 0)); });
    connect(m_forward, &QAbstractButton::clicked, this, [this] { scrollTo(std::min(m_anchor + 3, int(m_icons.size()) - 1)); });

    m_scroll = new QScrollArea(this);
    // Only a holder: the buttons in it are the Tab stops.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The content keeps the size applyForm() gives it and is not fitted to the viewport; that lets
    // it be wider and scroll.
    m_scroll->setWidgetResizable(false);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_scroll->setAutoFillBackground(false);
    m_animation = new QPropertyAnimation(m_scroll->horizontalScrollBar(), "value", this);
    m_animation->setDuration(kScrollMilliseconds);
    m_animation->setEasingCurve(QEasingCurve::OutCubic);

    m_row->addWidget(m_back);
    m_row->addWidget(m_scroll);
    m_row->addWidget(m_forward);
    // The content starts in the row, matching m_scrolling's initial false, so applyForm() has a
    // known form to change from.
    m_row->addWidget(m_content);
    applyForm();
}

void ScrollingUtilityIcons::setMaxWidth(double maxWidth)
{
    if (maxWidth == m_maxWidth)
        return;
    m_maxWidth = maxWidth;
    applyForm();
}

void ScrollingUtilityIcons::applyForm()
{
    const int n = int(m_icons.size());
    // Five items need 5 × 36 + 4 × 4 = 196 px: a maximum of 200 gives the plain row, 190 the
    // scrolling form with a viewport of 134.
    const bool scrolling = n > 0 && neededWidth(n) > m_maxWidth;
    if (scrolling != m_scrolling) {
        m_scrolling = scrolling;
        if (scrolling) {
            m_row->removeWidget(m_content);
            m_content->adjustSize();
            m_scroll->setWidget(m_content);
        } else {
            // takeWidget() hands the content back without a parent, so it is adopted again here.
            // setParent() also hides a widget, which is why setVisible() has to come after this.
            m_scroll->takeWidget();
            m_content->setParent(this);
            m_row->addWidget(m_content);
        }
    }
    m_back->setVisible(scrolling);
    m_forward->setVisible(scrolling);
    m_scroll->setVisible(scrolling);
    m_content->setVisible(n > 0);
    if (scrolling) {
        // The two 22 px chevrons and their two 4 px gaps take 52 of the 56 px set aside. A maximum
        // below 56 gives a width of 0, not a negative one.
        m_scroll->setFixedSize(int(std::max(m_maxWidth - kChevronRoom, 0.0)), m_content->sizeHint().height());
        m_content->adjustSize();
    }
    refreshChevrons();
    updateGeometry();
    adjustSize();
}

void ScrollingUtilityIcons::refreshChevrons()
{
    m_back->setEnabled(m_anchor >= 1);
    // With no icon or just one, both tests fail and both chevrons are disabled.
    m_forward->setEnabled(m_anchor < int(m_icons.size()) - 1);
}

void ScrollingUtilityIcons::scrollTo(int index)
{
    if (index == m_anchor || index < 0 || index >= int(m_icons.size()))
        return;
    m_anchor = index;
    refreshChevrons();
    QScrollBar *bar = m_scroll->horizontalScrollBar();
    // Starting from the bar's present value lets a second click during a scroll carry on from
    // where the strip stands.
    m_animation->stop();
    m_animation->setStartValue(bar->value());
    // The last icons cannot reach the leading edge. With five 36 px icons in a 134 px viewport,
    // icon 4 lies at x 160 but the bar ends at 196 − 134 = 62, so the strip stops there while the
    // anchor becomes 4.
    m_animation->setEndValue(std::clamp(m_icons.at(index)->x(), bar->minimum(), bar->maximum()));
    m_animation->start();
}

} // namespace wf
