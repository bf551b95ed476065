/*
 * Builds a floating row of browser controls and keeps it in step with one BrowserState. Clicks go
 * to the state, and its change signals come back through sync(), so a click alone does not mark a
 * mode as active. Scrolls reported by FileViewScrolling take a separate path: hideWhileScrolling()
 * calls setAway(), which animates the slide property, and setSlide() turns that number into an
 * offset and an opacity. The reveal timer later calls setAway() again to bring the bar back.
 */
#include "window/widgets/MiniActionBar.h"

#include "app/AppState.h"
#include "browser/BrowserState.h"
#include "model/KindFilter.h"
#include "model/RawValue.h"
#include "model/ViewMode.h"
#include "platform/LiveResizeTracker.h"
#include "ui/ControlColors.h"
#include "ui/FileViewScrolling.h"
#include "views/SymbolPixmap.h"
#include "window/widgets/MiniBarButton.h"
#include "window/widgets/MiniMoreMenu.h"
#include "window/widgets/ToolbarRoundButtons.h"
#include "window/widgets/ToolbarSegments.h"

#include <QtCore/QPropertyAnimation>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtGui/QWindow>
#include <QtWidgets/QAbstractScrollArea>
#include <QtWidgets/QApplication>
#include <QtWidgets/QGraphicsOpacityEffect>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QMenu>

namespace wf {

namespace {

// The order of the mode buttons in the row. The index also pairs a mode with its button in
// m_modes, so sync() and modeButton() rely on the constructor appending the buttons in this order.
constexpr ViewMode kModes[] = {ViewMode::grid, ViewMode::list, ViewMode::columns};

// The filter symbol and the current filter's title on a capsule, tinted with the accent while
// anything but "All" narrows the listing.
class KindFilterButton : public QToolButton
{
public:
    explicit KindFilterButton(QWidget *parent)
        : QToolButton(parent)
    {
        setPopupMode(QToolButton::InstantPopup);
        setAutoRaise(true);
        setFocusPolicy(Qt::NoFocus);
        //: Mini layout
        setToolTip(MiniActionBar::tr("Filter by kind"));
        // Stays empty until it is about to show; the bar fills it then.
        setMenu(new QMenu(this));
        QFont label = font();
        label.setPixelSize(12);
        label.setWeight(QFont::Medium);
        setFont(label);
    }

    void setFilter(KindFilter filter)
    {
        // The title has to be stored before sizeHint() is asked, since the width is measured from
        // it.
        m_filter = filter;
        m_title = title(filter);
        setFixedSize(sizeHint());
        update();
    }
    bool highlighted() const { return m_filter != KindFilter::all; }

    QSize sizeHint() const override
    {
        // Padding, symbol, gap, title, padding: a title 40 px wide gives 75 × 28. paintEvent()
        // uses the same offsets, so change them together.
        return {10 + 11 + 4 + fontMetrics().horizontalAdvance(m_title) + 10, 28};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // The base class is not called, so neither the style's button frame nor its menu arrow is
        // drawn.
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (highlighted()) {
            QPainterPath capsule;
            capsule.addRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
            painter.fillPath(capsule, ControlColors::withOpacity(ControlColors::accent(), 0.18));
        }
        const QColor color = ControlColors::primary();
        painter.drawPixmap(QPointF(10, (height() - 11) / 2.0),
                           symbolPixmap(QStringLiteral("line.3.horizontal.decrease"), 11, color, devicePixelRatioF()));
        painter.setPen(color);
        painter.drawText(QRect(10 + 11 + 4, 0, width() - 25, height()), Qt::AlignVCenter | Qt::AlignLeft, m_title);
    }

    bool hitButton(const QPoint &pos) const override
    {
        // Limits clicks to the capsule's shape: a press in a corner beyond the rounded ends misses
        // the button, whether or not the capsule is painted.
        QPainterPath capsule;
        capsule.addRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
        return capsule.contains(QPointF(pos));
    }

private:
    KindFilter m_filter = KindFilter::all;
    QString m_title;
};

} // namespace

MiniActionBar::MiniActionBar(AppState *app, BrowserState *state, QWidget *parent)
    : GlassCapsule(parent)
    , m_app(app)
    , m_state(state)
{
    setObjectName(QStringLiteral("miniActionBar"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(6, 5, 6, 5);
    row->setSpacing(2);
    // The bar takes its size from the row, so it widens and narrows with the filter's title.
    row->setSizeConstraint(QLayout::SetFixedSize);

    //: Mini layout
    m_back = new MiniBarButton(QStringLiteral("chevron.left"), tr("Back"), this);
    //: Mini layout
    m_forward = new MiniBarButton(QStringLiteral("chevron.right"), tr("Forward"), this);
    // The bar does not own the state; once that is deleted the QPointer is null and a click does
    // nothing.
    connect(m_back, &QAbstractButton::clicked, this, [this] {
        if (m_state)
            m_state->goBack();
    });
    connect(m_forward, &QAbstractButton::clicked, this, [this] {
        if (m_state)
            m_state->goForward();
    });
    row->addWidget(m_back);
    row->addWidget(m_forward);
    row->addWidget(new MiniBarDivider(this));
    for (const ViewMode mode : kModes) {
        auto *button = new MiniBarButton(ViewModeControl::symbolFor(mode), title(mode), this);
        connect(button, &QAbstractButton::clicked, this, [this, mode] {
            if (m_state)
                m_state->chooseViewMode(mode);
        });
        row->addWidget(button);
        m_modes.append(button);
    }
    row->addWidget(new MiniBarDivider(this));

    auto *filter = new KindFilterButton(this);
    m_kindFilter = filter;
    connect(filter->menu(), &QMenu::aboutToShow, this, [this, filter] { fillKindFilterMenu(filter->menu(), m_state); });
    row->addWidget(filter);

    //: Mini layout
    m_more = new MiniBarMenuButton(QStringLiteral("ellipsis"), tr("More"), this);
    connect(m_more->menu(), &QMenu::aboutToShow, this, [this] { MiniMoreMenu::fill(m_more->menu(), m_app, m_state); });
    row->addWidget(m_more);

    // The widget takes ownership of the effect. It is off while the bar is at rest, so the bar is
    // then painted directly instead of through the effect.
    m_opacity = new QGraphicsOpacityEffect(this);
    m_opacity->setEnabled(false);
    setGraphicsEffect(m_opacity);
    // Finds the property by name, so each step runs setSlide(), which needs m_opacity to exist.
    m_slideAnimation = new QPropertyAnimation(this, "slide", this);
    m_slideAnimation->setDuration(slideMilliseconds);
    m_slideAnimation->setEasingCurve(QEasingCurve::OutCubic);
    m_reveal.setSingleShot(true);
    m_reveal.setInterval(revealMilliseconds);
    connect(&m_reveal, &QTimer::timeout, this, [this] { setAway(false); });
    connect(&FileViewScrolling::shared(), &FileViewScrolling::scrolled, this, &MiniActionBar::hideWhileScrolling);

    if (state) {
        // The loop variable has one type, so a signal added here must have the same signature as
        // the others.
        for (auto signal : {&BrowserState::backStackChanged, &BrowserState::forwardStackChanged, &BrowserState::viewModeChanged,
                            &BrowserState::kindFilterChanged})
            connect(state, signal, this, &MiniActionBar::sync);
    }
    // Has to come after the buttons are made, since it touches each of them. Without a state it
    // leaves Back and Forward disabled, no mode active and the filter at All.
    sync();
    adjustSize();
}

MiniBarButton *MiniActionBar::modeButton(ViewMode mode) const
{
    for (qsizetype i = 0; i < m_modes.size(); ++i)
        if (kModes[i] == mode)
            return m_modes.at(i);
    return nullptr;
}

bool MiniActionBar::kindFilterHighlighted() const
{
    // The member is a plain QToolButton because KindFilterButton is local to this file. The cast
    // holds as long as the constructor stores nothing else in it.
    return static_cast<KindFilterButton *>(m_kindFilter)->highlighted();
}

void MiniActionBar::sync()
{
    BrowserState *state = m_state.data();
    m_back->setEnabled(state && !state->backStack().isEmpty());
    m_forward->setEnabled(state && !state->forwardStack().isEmpty());
    for (qsizetype i = 0; i < m_modes.size(); ++i)
        m_modes.at(i)->setActive(state && state->viewMode() == kModes[i]);
    static_cast<KindFilterButton *>(m_kindFilter)->setFilter(state ? state->kindFilter() : KindFilter::all);
}

void MiniActionBar::setRestingPosition(QPoint position)
{
    m_resting = position;
    // Adds the current slide, so repositioning during an animation does not make the bar jump: at
    // slide 0.5 it lands 30 px below the new resting place.
    move(m_resting + QPoint(0, int(std::lround(m_slide * slideDistance))));
}

void MiniActionBar::setSlide(double slide)
{
    // At 0.25 the bar is 15 px down at opacity 0.75; at 0 the effect is switched off again.
    m_slide = slide;
    m_opacity->setOpacity(1 - slide);
    m_opacity->setEnabled(slide > 0);
    move(m_resting + QPoint(0, int(std::lround(slide * slideDistance))));
}

void MiniActionBar::hideWhileScrolling(QAbstractScrollArea *view)
{
    if (!view)
        return;
    QWidget *window = view->window();
    // The scroll signal is shared by all file views, so views in windows other than the active one
    // are filtered out here.
    if (!window || window != QApplication::activeWindow())
        return;
    // Scrolling that happens while the window is being resized does not send the bar away.
    if (window->windowHandle() && platform::LiveResizeTracker::shared().isInLiveResize(window->windowHandle()))
        return;
    setAway(true);
    // Restarts the wait at each scroll, even when the bar is already away, so the 350 ms count
    // from the last one.
    m_reveal.start();
}

void MiniActionBar::setAway(bool away)
{
    if (m_away == away)
        return;
    // Changes at once, while m_slide follows over the animation; isScrolledAway() is therefore
    // already true when the bar has barely moved.
    m_away = away;
    // While away the bar lets clicks through to the files under it.
    setAttribute(Qt::WA_TransparentForMouseEvents, away);
    m_slideAnimation->stop();
    // Starts from where the bar is now, so a reversal half way continues from 0.5 instead of
    // jumping to an end.
    m_slideAnimation->setStartValue(m_slide);
    m_slideAnimation->setEndValue(away ? 1.0 : 0.0);
    m_slideAnimation->start();
}

} // namespace wf
