#pragma once

#include <QtCore/QList>
#include <QtCore/QRectF>
#include <QtCore/QSizeF>

#include <vector>

namespace wf {

/// How a pane layout splits a window's area: a leaf naming a pane by its index in the window's
/// pane list, or a split along an axis whose children share the extent by weight. A value;
/// pure, any thread.
class PaneLayoutNode
{
public:
    enum class Axis {
        horizontal, ///< children side by side, the first at the left
        vertical,   ///< children stacked, the first at the top
    };

    /// A leaf for the pane at `index`.
    static PaneLayoutNode pane(int index);
    /// A split; `weights` holds one share per child, summing to 1.
    static PaneLayoutNode split(Axis axis, std::vector<PaneLayoutNode> children, std::vector<double> weights);
    /// A split of the given panes in order, each weighing exactly 1.0 / n. No panes give a split
    /// without children.
    static PaneLayoutNode evenSplit(const QList<int> &panes, Axis axis);

    bool isPane() const { return !m_isSplit; }
    bool isSplit() const { return m_isSplit; }
    /// The pane's index; 0 for a split.
    int paneIndex() const { return m_paneIndex; }
    /// The split's axis; horizontal for a pane.
    Axis axis() const { return m_axis; }
    /// Empty for a pane.
    const std::vector<PaneLayoutNode> &children() const { return m_children; }
    const std::vector<double> &weights() const { return m_weights; }

    /// The pane indices, depth first, children in order.
    QList<int> paneIndices() const;

    /// The smallest size the tree can be laid out in when every pane needs at least `pane` and
    /// `divider` separates neighbours. Weights do not enter: a small share never lowers a pane's
    /// minimum.
    QSizeF minimumSize(QSizeF pane, double divider) const;

    /// Writes each pane's share of `rect` into `frames` at the pane's index, with no gaps and
    /// no regard to any minimum; the first child of a vertical split gets the top. The caller
    /// sizes `frames` from the layout's pane count; an index outside it is left out.
    void paneFrames(const QRectF &rect, QList<QRectF> &frames) const;

    /// Panes by index; splits by axis, children and weights (exactly). A pane never equals a split.
    bool operator==(const PaneLayoutNode &other) const;

private:
    PaneLayoutNode() = default;

    bool m_isSplit = false;
    int m_paneIndex = 0;
    Axis m_axis = Axis::horizontal;
    std::vector<PaneLayoutNode> m_children;
    std::vector<double> m_weights;
};

} // namespace wf
