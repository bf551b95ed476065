/*
 * Lays out the window's tabs as a strip of reusable pills and keeps that strip in step with the
 * tab model, the group store, the available width and a drag in progress. Model signals mostly end
 * in scheduleRebuild(), which folds the changes of one event loop turn into a single rebuild();
 * that throws the old container away but carries the pills and group chips over by id. The choice
 * between an inline and a scrolling strip is made in retest(), which has to run after any input of
 * fits() changes. Reordering works beside the layout: it takes the recorded pill frames as its
 * starting geometry, slides pills by offsets, and calls moveTab() only on release. Rebuilding
 * cancels a drag first, because the stored rest positions belong to the old containers.
 */
#include "window/widgets/TabBar.h"

#include "app/AppState.h"
#include "browser/BrowserState.h"
#include "ui/ControlColors.h"
#include "ui/ThemeService.h"
#include "ui/widgets/ControlAccessibility.h"
#include "views/SymbolPixmap.h"
#include "window/LayoutMode.h"
#include "window/TabGroupStore.h"
#include "window/TabGroupSegments.h"
#include "window/TabStripSprings.h"
#include "window/widgets/NewTabButton.h"
#include "window/widgets/TabGroupChip.h"
#include "window/widgets/TabGroupSegment.h"
#include "window/widgets/TabPill.h"
#include "window/widgets/WindowDragArea.h"
#include "workspaces/widgets/WorkspaceChip.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QPropertyAnimation>
#include <QtCore/QTimer>
#include <QtCore/QVariantAnimation>
#include <QtGui/QAccessible>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>

#include <cmath>

namespace wf {

namespace {

constexpr int kRowSpacing = 4;
constexpr int kSegmentSpacing = 6;
constexpr int kChipGap = 8;
// Equal to the right margin of the bar's row, so that the reserved spacer ends exactly where the
// overlaid chip ends. Change the two together.
constexpr int kChipPadding = 10;
constexpr int kArrowStep = 3;

/// The segments in a row, spacing 6, with the separators between their pills.
class SegmentRow : public QWidget
{
public:
    explicit SegmentRow(QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("tabs.segments"));
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(kSegmentSpacing);
    }

protected:
    // The gaps between pills belong to this row and not to any pill, so the separators are drawn
    // here. A change to a pill's separator therefore needs an update() of its parent, which
    // updateSeparators() does.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        TabPill::paintSeparators(painter, *this);
    }
};

/// A ‹ or › button: the chevron on a 22 × 26 capsule of the control fill, faded when disabled.
class ScrollArrow : public QAbstractButton
{
public:
    ScrollArrow(bool left, QWidget *parent)
        : QAbstractButton(parent)
        , m_left(left)
    {
        setObjectName(left ? QStringLiteral("tabs.scrollLeft") : QStringLiteral("tabs.scrollRight"));
        // The class has no Q_OBJECT and so no translation context of its own; the strings are
        // looked up in TabBar's.
        setToolTip(left ? TabBar::tr("Scroll tabs left") : TabBar::tr("Scroll tabs right"));
        // A click on an arrow must not take the keyboard away from whatever has it.
        setFocusPolicy(Qt::NoFocus);
        setFixedSize(22, 26);
    }

protected:
    // Limits clicks to the painted capsule. With a width of 22 the corner radius is 11, so a press
    // at the very corner of the rectangle does not count as a hit.
    bool hitButton(const QPoint &pos) const override
    {
        QPainterPath capsule;
        capsule.addRoundedRect(QRectF(rect()), width() / 2.0, width() / 2.0);
        return capsule.contains(pos);
    }
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(ThemeService::controlStyle());
        painter.drawRoundedRect(QRectF(rect()), width() / 2.0, width() / 2.0);
        // Set after the capsule has been filled, so only the chevron fades when the arrow is
        // disabled.
        painter.setOpacity(isEnabled() ? 1 : 0.35);
        const QPixmap chevron = symbolPixmap(m_left ? QStringLiteral("chevron.left") : QStringLiteral("chevron.right"), 10,
                                             ControlColors::secondary(), devicePixelRatioF());
        painter.drawPixmap(QPointF((width() - 10) / 2.0, (height() - 10) / 2.0), chevron);
    }

private:
    bool m_left;
};

} // namespace

// Builds the parts that outlive every rebuild: the row, the spacer, the chip, the drag area and
// the scroll animation. With a null app the constructor stops there, and no strip is ever built.
TabBar::TabBar(AppState *app, QWidget *parent)
    : QWidget(parent)
    , m_app(app)
{
    setObjectName(QStringLiteral("tabBar"));
    setFixedHeight(kHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(10, 4, 10, 4);
    m_row->setSpacing(kRowSpacing);
    m_reserved = new QWidget(this);
    m_reserved->setFixedWidth(kChipGap);
    m_chip = new WorkspaceChip(app, this);
    // The chip sits outside the layout, so its Resize events are the only way the bar learns how
    // much room to keep free; eventFilter() handles them.
    m_chip->installEventFilter(this);
    m_dragArea = new WindowDragArea(*this);
    m_scrollAnimation = new QVariantAnimation(this);
    m_scrollAnimation->setDuration(220);
    m_scrollAnimation->setEasingCurve(QEasingCurve::OutCubic);
    // Reads the member at every tick instead of capturing the scroller, since a rebuild replaces
    // the scroller, or leaves it null when inline, while the animation object lives on.
    connect(m_scrollAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        if (m_scroller)
            m_scroller->horizontalScrollBar()->setValue(value.toInt());
    });
    if (!app)
        return;
    // Taken before the connections so that tabCountChanged() compares against the real starting
    // count.
    m_tabCount = int(app->tabs().size());
    // tabCountChanged() does nothing when the count is the same, as after a move, so the rebuild
    // is scheduled separately for every change.
    connect(app, &PaneHost::tabsChanged, this, [this] {
        tabCountChanged();
        scheduleRebuild();
    });
    connect(app, &PaneHost::activeTabIDChanged, this, [this] {
        updateActive();
        updateSeparators();
    });
    // A group change can alter both the run a tab may move in and the widths the strip needs, so a
    // drag is dropped before the fit is tested again.
    connect(app->groupStore(), &TabGroupStore::groupsChanged, this, [this] {
        cancelReorder();
        retest();
        scheduleRebuild();
    });
    connect(app, &AppState::sidebarVisibleChanged, this, &TabBar::retest);
    connect(app, &AppState::sidebarWidthChanged, this, &TabBar::retest);
    connect(app, &AppState::layoutModeChanged, this, &TabBar::retest);
    // An undocked compact sidebar takes only its rail's width from the row.
    connect(app, &AppState::forceCompactLayoutChanged, this, &TabBar::retest);
    connect(app, &AppState::compactSidebarDockedChanged, this, &TabBar::retest);
    rebuildNow();
}

TabBar::~TabBar()
{
    // The pills' frames are not wanted while the strip comes apart.
    for (const QPointer<TabPill> &pill : std::as_const(m_pills)) {
        if (pill)
            pill->removeEventFilter(this);
    }
}

QSize TabBar::sizeHint() const
{
    return QSize(QWidget::sizeHint().width(), kHeight);
}

QSize TabBar::minimumSizeHint() const
{
    // A zero width lets the parent's layout make the bar narrower than its pills need, which is
    // what allows the strip to change over to scrolling.
    return QSize(0, kHeight);
}

TabPill *TabBar::pill(const QUuid &tabID) const
{
    // Null for an unknown tab, and also when the entry's widget has already been destroyed.
    return m_pills.value(tabID);
}

// Asks whether the strip fits in the given width, counting the sidebar's and the chip's share.
// Before the first resize the width is infinite, so the bar starts out inline.
bool TabBar::fits(qreal width) const
{
    if (!m_app)
        return true;
    QList<TabStripLayout::TabInfo> tabs;
    for (const BrowserState *tab : m_app->tabs())
        tabs.append({tab->isPinned(), tab->groupID()});
    return TabStripLayout::fitsInline(width, tabs, m_app->groupStore()->groups(), m_app->sidebarLayoutWidth(), m_chipWidth);
}

void TabBar::measureWidth(qreal width)
{
    m_measuredWidth = width;
    retest();
}

void TabBar::retest()
{
    // Rebuilds only when the answer flips, so a window resize that stays on one side of the limit
    // costs no new widgets.
    const bool fitsNow = fits(m_measuredWidth);
    if (fitsNow == m_inline)
        return;
    m_inline = fitsNow;
    scheduleRebuild();
}

void TabBar::tabCountChanged()
{
    const int count = m_app ? int(m_app->tabs().size()) : 0;
    if (count == m_tabCount)
        return;
    m_tabCount = count;
    cancelReorder();
    // Keeps the anchor on an existing tab: with anchor 7 and 5 tabs left it becomes 4, and with no
    // tabs it is 0 rather than -1.
    m_scrollAnchor = std::min(m_scrollAnchor, std::max(0, count - 1));
    retest();
    updateArrows();
}

void TabBar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    measureWidth(width());
    placeChip();
    // Once the row has been laid out at the new width.
    QTimer::singleShot(0, this, &TabBar::refreshPillFrames);
}

void TabBar::placeChip()
{
    // Right-aligned inside the padding and centred vertically. In a bar 800 wide, a chip of 120 ×
    // 28 lands at x = 800 - 10 - 120 = 670 and y = (52 - 28) / 2 = 12.
    const QSize size(m_chip->width(), m_chip->sizeHint().height());
    m_chip->setGeometry(width() - kChipPadding - size.width(), (height() - size.height()) / 2, size.width(), size.height());
}

bool TabBar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_chip && event->type() == QEvent::Resize) {
        const qreal chipWidth = m_chip->width();
        // placeChip() sets the chip's geometry and can cause another Resize; that one finds the
        // width unchanged and ends here, so the two do not chase each other.
        if (std::abs(chipWidth - m_chipWidth) > 0.5) {
            m_chipWidth = chipWidth;
            // Rounded up so that a pill never reaches under the chip: a chip 120 wide reserves
            // 128.
            m_reserved->setFixedWidth(int(std::ceil(chipWidth)) + kChipGap);
            placeChip();
            retest();
        }
        // The event is only observed; the chip still has to process its own resize.
        return false;
    }
    // Frames stay frozen during a drag, because the moves seen then are offsets and not layout
    // places.
    if ((event->type() == QEvent::Move || event->type() == QEvent::Resize) && !m_reorder) {
        if (auto *pill = qobject_cast<TabPill *>(watched))
            recordFrameOf(*pill);
    }
    return false;
}

void TabBar::recordFrameOf(const TabPill &pill)
{
    // A hidden pill, such as one in a folded group, keeps its last recorded frame. The frame is in
    // window coordinates, so it goes stale whenever an ancestor moves or scrolls, and
    // refreshPillFrames() must then run.
    if (!m_reorder && pill.dragOffset().isNull() && pill.isVisible() && window())
        recordPillFrame(pill.tab().id(), QRectF(pill.mapTo(window(), QPoint(0, 0)), pill.size()));
}

void TabBar::refreshPillFrames()
{
    for (const QPointer<TabPill> &pill : std::as_const(m_pills)) {
        if (pill)
            recordFrameOf(*pill);
    }
}

// ---- Building ----------------------------------------------------------------------------------

void TabBar::scheduleRebuild()
{
    if (m_rebuildQueued)
        return;
    m_rebuildQueued = true;
    // At the next turn: the change may come from a pill's own click, and several changes of
    // one turn make one strip.
    QTimer::singleShot(0, this, [this] {
        // rebuildNow() may have built the strip in the meantime and cleared the flag; the timer
        // then has nothing left to do.
        if (m_rebuildQueued)
            rebuild();
    });
}

void TabBar::rebuildNow()
{
    rebuild();
}

TabPill *TabBar::pillFor(BrowserState *tab)
{
    // Reusing the widget by tab id keeps a pill's state and connections across rebuilds. A new
    // pill has no parent yet; buildSegmentRow() places it.
    if (TabPill *existing = m_pills.value(tab->id()))
        return existing;
    auto *pill = new TabPill(*m_app, *tab);
    pill->setObjectName(QStringLiteral("tabs.tab"));
    pill->installEventFilter(this);
    const QUuid id = tab->id();
    // Holds the id and not the tab, so a tap that comes after the tab has gone does not touch a
    // dead object.
    pill->setTapAction([this, id] {
        if (m_app)
            m_app->selectTab(id);
    });
    pill->setReorderActions(
        [this, tab = QPointer<BrowserState>(tab)](std::optional<qreal> dx) {
            if (tab)
                reorderChanged(*tab, dx);
        },
        [this] { reorderEnded(); });
    // A tab joining or leaving a group without moving still changes its segment.
    connect(tab, &BrowserState::groupIDChanged, pill, [this] { scheduleRebuild(); });
    m_pills.insert(id, pill);
    return pill;
}

// Fills a fresh row with the existing pills, one item per segment. Bounds are half-open, begin up
// to but not including end, and are also checked against the tab list. An ungrouped segment
// contributes the single pill at its begin.
QWidget *TabBar::buildSegmentRow(QWidget *parent)
{
    auto *row = new SegmentRow(parent);
    setAccessibleRole(row, QAccessible::PageTabList);
    row->setAccessibleName(tr("Tabs", "Screen reader: the window's tab strip"));
    auto *layout = static_cast<QHBoxLayout *>(row->layout());
    const QList<BrowserState *> tabs = m_app->tabs();
    QList<std::pair<QUuid, std::optional<QUuid>>> pairs;
    for (const BrowserState *tab : tabs)
        pairs.append({tab->id(), tab->groupID()});
    const QList<TabGroups::Segment> segments = TabGroups::segments(pairs, m_app->groupStore()->groups());
    QHash<QUuid, bool> collapsedNow;
    for (const TabGroups::Segment &segment : segments) {
        if (!segment.group) {
            if (segment.begin < segment.end && segment.begin < tabs.size()) {
                TabPill *pill = pillFor(tabs.at(segment.begin));
                // A reused pill may still carry the colour of a group its tab has left.
                pill->setGroupColor(std::nullopt);
                pill->setParent(row);
                layout->addWidget(pill, 0, Qt::AlignVCenter);
                // Changing a widget's parent hides it, so it must be shown again explicitly.
                pill->show();
            }
            continue;
        }
        const TabGroup &group = *segment.group;
        QList<QWidget *> pills;
        for (int i = segment.begin; i < segment.end && i < tabs.size(); ++i) {
            TabPill *pill = pillFor(tabs.at(i));
            pill->setGroupColor(ThemeService::tagColor(group.color));
            pills << pill;
        }
        // A reference into the hash: a new group starts with a null entry, a known one offers its
        // chip from the last strip. The chip the capsule ends up with is stored back for the next
        // rebuild.
        QPointer<TabGroupChip> &chip = m_chips[group.id];
        auto *capsule = new TabGroupSegment(*m_app, group, segment.end - segment.begin, pills, row, chip);
        chip = capsule->chip();
        layout->addWidget(capsule, 0, Qt::AlignVCenter);
        collapsedNow.insert(group.id, group.isCollapsed);
        // A group folding or unfolding springs from its old width to its new one.
        if (const auto before = m_builtCollapsed.find(group.id);
            before != m_builtCollapsed.end() && *before != group.isCollapsed && m_builtWidths.contains(group.id)) {
            // The width the group had in the strip just replaced, noted by rebuild(). A group 300
            // wide that folds to a hint of 60 has its maximum width run from 300 to 60; lifting
            // the cap at the end lets the capsule grow normally again.
            const int from = m_builtWidths.value(group.id);
            auto *spring = new QPropertyAnimation(capsule, "maximumWidth", capsule);
            spring->setStartValue(from);
            spring->setEndValue(capsule->sizeHint().width());
            spring->setDuration(TabStripSprings::kMilliseconds);
            spring->setEasingCurve(TabStripSprings::collapse());
            connect(spring, &QAbstractAnimation::finished, capsule, [capsule] { capsule->setMaximumWidth(QWIDGETSIZE_MAX); });
            spring->start(QAbstractAnimation::DeleteWhenStopped);
        }
    }
    // Replaced as a whole, after the comparisons above, so that groups no longer present drop out.
    m_builtCollapsed = collapsedNow;
    return row;
}

void TabBar::rebuild()
{
    // Cleared first so that a change arriving while the strip is being built can queue another
    // rebuild.
    m_rebuildQueued = false;
    if (!m_app)
        return;
    // Must come before any pill changes its parent, since the rest positions are relative to the
    // old one.
    cancelReorder();
    // Pills of closed tabs go; the others move into the new strip.
    QSet<QUuid> live;
    for (const BrowserState *tab : m_app->tabs())
        live.insert(tab->id());
    for (auto it = m_pills.begin(); it != m_pills.end();) {
        // Also drops entries whose pill has been destroyed, so the loops further down can use the
        // remaining pointers directly.
        if (!live.contains(it.key()) || !*it) {
            if (*it) {
                (*it)->removeEventFilter(this);
                (*it)->hide();
                (*it)->deleteLater();
            }
            it = m_pills.erase(it);
        } else {
            ++it;
        }
    }
    // Chips of groups gone go too; the others, with any popover they hold, are kept.
    QSet<QUuid> groups;
    for (const TabGroup &group : m_app->groupStore()->groups())
        groups.insert(group.id);
    for (auto it = m_chips.begin(); it != m_chips.end();) {
        if (!groups.contains(it.key()) || !*it) {
            if (*it)
                (*it)->deleteLater();
            it = m_chips.erase(it);
        } else {
            ++it;
        }
    }
    QWidget *oldArea = m_tabArea;
    // Holds only the widths of the strip about to go; a group new to this build has no entry and
    // appears without a spring.
    m_builtWidths.clear();
    if (oldArea) {
        for (const TabGroupSegment *segment : oldArea->findChildren<TabGroupSegment *>())
            m_builtWidths.insert(segment->group().id, segment->width());
        // Keep the surviving pills and chips out of the old strip's way before it goes.
        for (const QPointer<TabPill> &pill : std::as_const(m_pills)) {
            pill->hide();
            pill->setParent(this);
        }
        for (const QPointer<TabGroupChip> &chip : std::as_const(m_chips)) {
            chip->hide();
            chip->setParent(this);
        }
        m_row->removeWidget(oldArea);
        // Taken out as well so that it can be added again behind the new tab area; otherwise it
        // would end up in front.
        m_row->removeWidget(m_reserved);
        // The deletion waits for the event loop, and until then the old strip would lie over the
        // new one.
        oldArea->hide();
        oldArea->deleteLater();
    }
    // These pointed into the old area. They stay null for an inline strip, which is how
    // updateArrows() and scrollToAnchor() tell that there is nothing to scroll.
    m_scroller = nullptr;
    m_leftArrow = nullptr;
    m_rightArrow = nullptr;

    m_tabArea = new QWidget(this);
    m_tabArea->setObjectName(QStringLiteral("tabs.area"));
    auto *area = new QHBoxLayout(m_tabArea);
    area->setContentsMargins(0, 0, 0, 0);
    area->setSpacing(kRowSpacing);
    auto *newTab = new NewTabButton(*m_app, false, m_tabArea);
    if (m_inline) {
        area->addWidget(buildSegmentRow(m_tabArea), 0, Qt::AlignVCenter);
        area->addWidget(newTab, 0, Qt::AlignVCenter);
        area->addStretch(1);
    } else {
        auto *left = new ScrollArrow(true, m_tabArea);
        auto *right = new ScrollArrow(false, m_tabArea);
        m_scroller = new QScrollArea(m_tabArea);
        m_scroller->setObjectName(QStringLiteral("tabs.scroller"));
        // Only a holder: what is in it takes the keyboard itself.
        m_scroller->setFocusPolicy(Qt::NoFocus);
        m_scroller->setFrameShape(QFrame::NoFrame);
        m_scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_scroller->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // The content keeps its own width, which may exceed the viewport; resizing it to fit would
        // leave nothing to scroll.
        m_scroller->setWidgetResizable(false);
        m_scroller->viewport()->setAutoFillBackground(false);
        // Created without a parent because setWidget() takes ownership.
        auto *content = new QWidget;
        content->setAutoFillBackground(false);
        auto *contentRow = new QHBoxLayout(content);
        contentRow->setContentsMargins(0, 0, 4, 0);
        contentRow->setSpacing(0);
        contentRow->addWidget(buildSegmentRow(content), 0, Qt::AlignVCenter);
        // 52 less the row's margins of 4 above and 4 below gives 44.
        content->setFixedHeight(kHeight - 8);
        content->adjustSize();
        m_scroller->setWidget(content);
        m_scroller->setFixedHeight(kHeight - 8);
        // The pills move in the window though not in their row.
        connect(m_scroller->horizontalScrollBar(), &QScrollBar::valueChanged, this, &TabBar::refreshPillFrames);
        connect(left, &QAbstractButton::clicked, this, &TabBar::scrollLeft);
        connect(right, &QAbstractButton::clicked, this, &TabBar::scrollRight);
        m_leftArrow = left;
        m_rightArrow = right;
        area->addWidget(left, 0, Qt::AlignVCenter);
        area->addWidget(m_scroller, 1);
        area->addWidget(right, 0, Qt::AlignVCenter);
        area->addWidget(newTab, 0, Qt::AlignVCenter);
    }
    m_row->addWidget(m_tabArea, 1);
    m_row->addWidget(m_reserved);
    // The new area was created after the chip and would be stacked above it.
    m_chip->raise();
    updateActive();
    updateSeparators();
    updateArrows();
    // The pills' frames, once the new strip has been laid out.
    QTimer::singleShot(0, this, &TabBar::refreshPillFrames);
}

void TabBar::updateActive()
{
    if (!m_app)
        return;
    const QUuid active = m_app->activeTabID();
    for (const QPointer<TabPill> &pill : std::as_const(m_pills)) {
        if (pill)
            pill->setActive(pill->tab().id() == active);
    }
    // Another tab chosen in the shown window (Next Tab, a click) is where a screen reader's
    // attention goes first; the pane's content, which then takes the keyboard, follows.
    const QUuid before = std::exchange(m_announcedTab, active);
    if (!before.isNull() && before != active && window()->isActiveWindow()) {
        if (TabPill *pill = m_pills.value(active)) {
            QAccessibleEvent focus(pill, QAccessible::Focus);
            QAccessible::updateAccessibility(&focus);
        }
    }
}

void TabBar::updateSeparators()
{
    if (!m_app)
        return;
    const QList<BrowserState *> tabs = m_app->tabs();
    TabGroups::GroupIDs ids;
    // Stays -1 when no tab matches the active id.
    int active = -1;
    for (int i = 0; i < tabs.size(); ++i) {
        ids << tabs[i]->groupID();
        if (tabs[i]->id() == m_app->activeTabID())
            active = i;
    }
    for (int i = 0; i < tabs.size(); ++i) {
        if (TabPill *pill = m_pills.value(tabs[i]->id())) {
            pill->setShowsSeparator(TabStripLayout::showsSeparator(i, ids, active));
            if (pill->parentWidget())
                pill->parentWidget()->update();
        }
    }
}

// ---- Scrolling ---------------------------------------------------------------------------------

void TabBar::updateArrows()
{
    if (!m_leftArrow || !m_rightArrow)
        return;
    // With 5 tabs, anchor 0 enables only the right arrow and anchor 4 only the left; with one tab
    // or none both are disabled.
    m_leftArrow->setEnabled(m_scrollAnchor >= 1);
    m_rightArrow->setEnabled(m_scrollAnchor < m_tabCount - 1);
}

void TabBar::scrollLeft()
{
    scrollToAnchor(TabStripLayout::steppedAnchor(m_scrollAnchor, -kArrowStep, m_tabCount));
}

void TabBar::scrollRight()
{
    scrollToAnchor(TabStripLayout::steppedAnchor(m_scrollAnchor, kArrowStep, m_tabCount));
}

void TabBar::scrollToAnchor(int target)
{
    // The target must not be negative; only the upper end is checked here.
    if (!m_app || target == m_scrollAnchor || target >= m_app->tabs().size())
        return;
    // Stored before the scroller is looked at, so the arrows follow the anchor even if no
    // scrolling can take place.
    m_scrollAnchor = target;
    updateArrows();
    TabPill *pill = m_pills.value(m_app->tabs().at(target)->id());
    if (!m_scroller || !pill || !m_scroller->widget())
        return;
    QScrollBar *bar = m_scroller->horizontalScrollBar();
    // A collapsed group's pill is hidden: its segment's leading edge stands for it.
    const QWidget *shown = pill->isVisibleTo(m_scroller->widget()) ? static_cast<QWidget *>(pill) : pill->parentWidget();
    // Measured in the content's coordinates, which are also the scroll bar's units.
    const int x = shown->mapTo(m_scroller->widget(), QPoint(0, 0)).x();
    // Restarting from the bar's present value lets a second click during a scroll carry on from
    // where the strip is.
    m_scrollAnimation->stop();
    m_scrollAnimation->setStartValue(bar->value());
    // Late tabs cannot reach the leading edge: a pill at x = 900 with a maximum of 700 scrolls to
    // 700, though the anchor still moves on to that tab.
    m_scrollAnimation->setEndValue(std::clamp(x, bar->minimum(), bar->maximum()));
    m_scrollAnimation->start();
}

// ---- Reordering --------------------------------------------------------------------------------

void TabBar::reorderChanged(BrowserState &tab, std::optional<qreal> dx)
{
    if (!m_app)
        return;
    if (!dx) {
        cancelReorder();
        return;
    }
    // Later reports change only the distance; the range and spans taken at the start remain valid
    // because frames are not recorded meanwhile.
    if (m_reorder && m_reorder->id == tab.id()) {
        m_reorder->dx = *dx;
        applyOffsets(true);
        return;
    }
    cancelReorder();
    const QList<BrowserState *> tabs = m_app->tabs();
    const int index = int(tabs.indexOf(&tab));
    if (index < 0)
        return;
    // The range includes both ends, so lower 2 and upper 2 leave a single place and no drag
    // starts.
    const std::optional<TabGroups::ClosedRange> range = m_app->moveRange(tab.id());
    if (!range || range->upper - range->lower < 1)
        return;
    if (m_app->activeTabID() != tab.id()) {
        m_app->selectTab(tab.id());
        // The active title's weight may change the pills' widths: let the strip settle before
        // its places are taken, so that no later layout pass undoes the offsets.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        refreshPillFrames();
    }
    QList<TabReorder::Span> spans;
    for (int j = 0; j < tabs.size(); ++j) {
        // Tabs outside the range get an empty span, which keeps the list's indexes equal to the
        // tab indexes.
        if (j < range->lower || j > range->upper) {
            spans.append(TabReorder::Span{});
            continue;
        }
        const auto frame = m_pillFrames.constFind(tabs[j]->id());
        if (frame == m_pillFrames.constEnd())
            return; // the next report tries again
        spans.append(TabReorder::Span{frame->left(), frame->width()});
    }
    // Set only once every span is known, so an early return above leaves no half-started drag.
    m_reorder = TabReorder::Drag{tab.id(), index, *range, spans, TabStripLayout::kSpacing, *dx};
    // The spans are in window coordinates, whereas pills are moved within their parents, so the
    // starting places are noted separately.
    m_restPositions.clear();
    for (int j = range->lower; j <= range->upper; ++j) {
        if (TabPill *pill = m_pills.value(tabs[j]->id()))
            m_restPositions.insert(tabs[j]->id(), pill->pos());
    }
    // The dragged pill passes over its neighbours instead of under them.
    if (TabPill *dragged = m_pills.value(tab.id()))
        dragged->raise();
    applyOffsets(true);
}

// Places each pill at its rest position plus its current offset; without a drag the offset is 0
// and the pills go home. For example, rest x 120 with offset -84.4 gives 120 - 84 = 36.
void TabBar::applyOffsets(bool animated)
{
    if (!m_app)
        return;
    const QList<BrowserState *> tabs = m_app->tabs();
    for (auto it = m_restPositions.constBegin(); it != m_restPositions.constEnd(); ++it) {
        TabPill *pill = m_pills.value(it.key());
        if (!pill)
            continue;
        const int index = int(std::find_if(tabs.cbegin(), tabs.cend(), [&](const BrowserState *t) { return t->id() == it.key(); })
                              - tabs.cbegin());
        // A tab that has left the list yields an index equal to the size and gets no offset.
        const qreal offset = m_reorder && index < tabs.size() ? m_reorder->offset(index) : 0;
        const QPoint target = it.value() + QPoint(qRound(offset), 0);
        const bool dragged = m_reorder && m_reorder->id == it.key();
        // The dragged pill follows the pointer directly; only its neighbours are animated.
        pill->slideTo(target, animated && !dragged);
    }
}

void TabBar::cancelReorder()
{
    if (!m_reorder && m_restPositions.isEmpty())
        return;
    // The order matters: the drag is cleared first so that the offsets become 0, and the rest
    // positions last because applyOffsets() walks them.
    m_reorder.reset();
    applyOffsets(true);
    m_restPositions.clear();
}

void TabBar::reorderEnded()
{
    if (!m_reorder || !m_app)
        return;
    // Copied because the member is reset before the model is told. With the rest positions cleared
    // too, the cancelReorder() in the coming rebuild finds nothing to slide back.
    const TabReorder::Drag drag = *m_reorder;
    m_reorder.reset();
    const int to = drag.destination();
    // Dropped at its own place: the pills slide home and the model is left alone.
    if (to == drag.source) {
        applyOffsets(true);
        m_restPositions.clear();
        return;
    }
    // The pills stay where the drag left them until the strip is built in the new order.
    m_restPositions.clear();
    m_app->moveTab(drag.id, to);
}

} // namespace wf
