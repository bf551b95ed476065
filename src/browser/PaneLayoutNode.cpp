/*
 * Builds the split trees and answers questions about them by recursion, with a leaf ending each
 * descent. Sizes are gathered upwards from the leaves in minimumSize(), while paneFrames() hands
 * rectangles down from the root. Only the former counts dividers, and only the latter uses
 * weights.
 */
#include "browser/PaneLayoutNode.h"

#include <algorithm>

namespace wf {

PaneLayoutNode PaneLayoutNode::pane(int index)
{
    PaneLayoutNode node;
    node.m_paneIndex = index;
    return node;
}

PaneLayoutNode PaneLayoutNode::split(Axis axis, std::vector<PaneLayoutNode> children, std::vector<double> weights)
{
    PaneLayoutNode node;
    node.m_isSplit = true;
    node.m_axis = axis;
    node.m_children = std::move(children);
    node.m_weights = std::move(weights);
    return node;
}

PaneLayoutNode PaneLayoutNode::evenSplit(const QList<int> &panes, Axis axis)
{
    std::vector<PaneLayoutNode> children;
    children.reserve(size_t(panes.size()));
    for (int index : panes)
        children.push_back(pane(index));
    // An empty list makes a vector of length zero, so the 0.0 is never stored; it only avoids
    // dividing by zero.
    std::vector<double> weights(size_t(panes.size()), panes.isEmpty() ? 0.0 : 1.0 / double(panes.size()));
    return split(axis, std::move(children), std::move(weights));
}

QList<int> PaneLayoutNode::paneIndices() const
{
    if (!m_isSplit)
        return {m_paneIndex};
    QList<int> indices;
    for (const PaneLayoutNode &child : m_children)
        indices += child.paneIndices();
    return indices;
}

QSizeF PaneLayoutNode::minimumSize(QSizeF pane, double divider) const
{
    if (!m_isSplit)
        return pane;
    // Must come before the gap count, where size() - 1 would wrap round for an unsigned zero.
    if (m_children.empty())
        return {0, 0};
    const double gaps = divider * double(m_children.size() - 1);
    double along = gaps;
    double across = 0;
    // Extents add up along the axis, and the largest child decides across it. For a 2 by 2 grid of
    // 260 × 180 panes with a divider of 1, each row needs 521 × 180 and the stack of both 521 ×
    // 361.
    for (const PaneLayoutNode &child : m_children) {
        const QSizeF size = child.minimumSize(pane, divider);
        if (m_axis == Axis::horizontal) {
            along += size.width();
            across = std::max(across, size.height());
        } else {
            along += size.height();
            across = std::max(across, size.width());
        }
    }
    return m_axis == Axis::horizontal ? QSizeF(along, across) : QSizeF(across, along);
}

void PaneLayoutNode::paneFrames(const QRectF &rect, QList<QRectF> &frames) const
{
    if (!m_isSplit) {
        if (m_paneIndex >= 0 && m_paneIndex < frames.size())
            frames[m_paneIndex] = rect;
        return;
    }
    // The sum of the weights already placed, which is the next child's offset as a fraction of
    // `rect`. With weights 0.6 and 0.4 over a width of 1000, the children start at 0 and 600.
    double share = 0;
    for (size_t i = 0; i < m_children.size(); ++i) {
        // A child without a weight gets an empty extent, but its panes' frames are still written.
        const double weight = i < m_weights.size() ? m_weights[i] : 0.0;
        const QRectF childRect = m_axis == Axis::horizontal
            ? QRectF(rect.x() + rect.width() * share, rect.y(), rect.width() * weight, rect.height())
            : QRectF(rect.x(), rect.y() + rect.height() * share, rect.width(), rect.height() * weight);
        m_children[i].paneFrames(childRect, frames);
        share += weight;
    }
}

bool PaneLayoutNode::operator==(const PaneLayoutNode &other) const
{
    if (m_isSplit != other.m_isSplit)
        return false;
    if (!m_isSplit)
        return m_paneIndex == other.m_paneIndex;
    return m_axis == other.m_axis && m_children == other.m_children && m_weights == other.m_weights;
}

} // namespace wf
