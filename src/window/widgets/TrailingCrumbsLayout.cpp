/*
 * Translates between Qt's layout items and the plain crumbs that TrailingCrumbsPlacement computes
 * with. A pass measures the items afresh, hands sizes and roles to place(), and moves the children
 * to the rectangles that come back. Roles live on the widgets as a dynamic property, so the item
 * list is the layout's only state of its own.
 */
#include "window/widgets/TrailingCrumbsLayout.h"

#include "window/TrailingCrumbsPlacement.h"

#include <QtWidgets/QWidget>

namespace wf {

namespace {

// Keeps one crumb per item in the same order, because setGeometry() matches rectangles to items by
// index. An item without a widget, such as a spacer, counts as a chip.
std::vector<TrailingCrumbsPlacement::Crumb> crumbsOf(const std::vector<QLayoutItem *> &items)
{
    std::vector<TrailingCrumbsPlacement::Crumb> crumbs;
    crumbs.reserve(items.size());
    for (QLayoutItem *item : items) {
        const QWidget *widget = item->widget();
        crumbs.push_back({item->sizeHint(), widget ? TrailingCrumbsLayout::role(widget) : CrumbRole::Kind::chip});
    }
    return crumbs;
}

} // namespace

TrailingCrumbsLayout::TrailingCrumbsLayout(QWidget *parent)
    : QLayout(parent)
{
    setContentsMargins(0, 0, 0, 0);
    setSpacing(TrailingCrumbsPlacement::kSpacing);
}

TrailingCrumbsLayout::~TrailingCrumbsLayout()
{
    // QLayout leaves its items to the subclass that stores them. Deleting a widget's item does not
    // delete the widget, which belongs to its parent.
    for (QLayoutItem *item : m_items)
        delete item;
}

void TrailingCrumbsLayout::setRole(QWidget *widget, CrumbRole::Kind role)
{
    widget->setProperty(CrumbRole::kProperty, int(role));
}

CrumbRole::Kind TrailingCrumbsLayout::role(const QWidget *widget)
{
    bool ok = false;
    const int value = widget->property(CrumbRole::kProperty).toInt(&ok);
    // An unset property converts with ok false, and a number outside ellipsis to filler is no
    // role; both read as a chip.
    if (!ok || value < int(CrumbRole::Kind::ellipsis) || value > int(CrumbRole::Kind::filler))
        return CrumbRole::Kind::chip;
    return CrumbRole::Kind(value);
}

void TrailingCrumbsLayout::addItem(QLayoutItem *item)
{
    m_items.push_back(item);
    invalidate();
}

QLayoutItem *TrailingCrumbsLayout::itemAt(int index) const
{
    // Qt walks a layout by raising the index until it gets null, so an index past the end must be
    // answered.
    return index >= 0 && index < int(m_items.size()) ? m_items[std::size_t(index)] : nullptr;
}

QLayoutItem *TrailingCrumbsLayout::takeAt(int index)
{
    if (index < 0 || index >= int(m_items.size()))
        return nullptr;
    QLayoutItem *item = m_items[std::size_t(index)];
    m_items.erase(m_items.begin() + index);
    invalidate();
    // The caller now owns the item, and later items move down one index: after takeAt(0), the
    // former item 1 is item 0.
    return item;
}

int TrailingCrumbsLayout::count() const
{
    return int(m_items.size());
}

QSize TrailingCrumbsLayout::sizeHint() const
{
    return TrailingCrumbsPlacement::sizeHint(crumbsOf(m_items));
}

QSize TrailingCrumbsLayout::minimumSize() const
{
    return {0, TrailingCrumbsPlacement::kMinimumHeight};
}

void TrailingCrumbsLayout::setGeometry(const QRect &rect)
{
    // The base class records the rectangle that geometry() reports.
    QLayout::setGeometry(rect);
    const std::vector<std::optional<QRect>> placed = TrailingCrumbsPlacement::place(crumbsOf(m_items), rect);
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        // A child the row does not place (after the last chip) waits out of sight too, so
        // that no stale position overlaps the crumbs.
        const QRect rect = placed[i].value_or(QRect(TrailingCrumbsPlacement::kFoldedAt, m_items[i]->sizeHint()));
        // Widgets are moved themselves: QWidgetItem pulls a rectangle far to the top left back
        // to the origin, which would leave folded crumbs in sight.
        if (QWidget *widget = m_items[i]->widget(); widget && !widget->isHidden())
            widget->setGeometry(rect);
        else
            m_items[i]->setGeometry(rect);
    }
}

} // namespace wf
