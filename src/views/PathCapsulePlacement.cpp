#include "views/PathCapsulePlacement.h"

#include <algorithm>
#include <cmath>

namespace wf {

std::optional<PathCapsulePlacement> PathCapsulePlacement::compute(const Input &in)
{
    if (!in.hasTree || !in.index || in.rowCount <= 0 || !in.firstVisibleRow)
        return std::nullopt;
    const OutlineIndex &index = *in.index;
    const int first = *in.firstVisibleRow;
    const int reference = in.selectedRow.value_or(first);
    if (reference < 0 || reference >= index.parent.size() || reference >= index.place.size())
        return std::nullopt;
    const int folder = index.parent[reference];
    if (folder < 0 || folder >= index.parent.size())
        return std::nullopt; // a top-level row never gets a capsule

    int top = folder;
    while (index.parent[top] >= 0)
        top = index.parent[top];
    const bool outOfSight = top < first;
    // After an update the capsule is only wanted while the context is out of sight.
    if (!in.afterScroll && !outOfSight)
        return std::nullopt;

    PathCapsulePlacement out;
    out.upTarget = folder;
    while (out.upTarget >= first && index.parent[out.upTarget] >= 0)
        out.upTarget = index.parent[out.upTarget];
    for (int row = folder; row >= 0; row = index.parent[row])
        out.path.prepend(in.nameOf ? in.nameOf(row) : QString());
    out.position = index.place[reference];
    out.total = folder < index.children.size() ? index.children[folder] : 0;
    out.folderRow = folder;
    out.contextOutOfSight = outOfSight;

    const QSizeF fitting = in.fittingSize ? in.fittingSize(out.path, out.position, out.total) : QSizeF();
    const QRectF &visible = in.visible;
    const double width = std::max(0.0, std::min(visible.width() - 2 * kMargin, fitting.width()));
    const double y = (in.header ? in.header->bottom() : visible.top()) + kHeaderGap;
    const int depth = in.depths && folder < in.depths->size() ? in.depths->at(folder) : 0;
    double x = in.nameColumnX + (depth + 1) * kIndent;
    x = std::max(visible.left() + kMargin, x);
    x = std::min(visible.right() - width - kMargin, x); // the right bound wins
    out.frame = QRect(int(std::lround(x)), int(std::lround(y)), int(std::lround(width)), int(std::lround(fitting.height())));
    return out;
}

} // namespace wf
