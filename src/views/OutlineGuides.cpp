#include "OutlineGuides.h"

#include <algorithm>

namespace wf {

OutlineIndex buildOutlineIndex(const QList<int> &depths)
{
    const qsizetype count = depths.size();
    OutlineIndex index;
    index.parent.resize(count, -1);
    index.place.resize(count, 0);
    index.children.resize(count, 0);
    QList<int> ancestors;
    int topLevel = 0;
    for (qsizetype row = 0; row < count; ++row) {
        const qsizetype depth = std::max(depths[row], 0);
        if (ancestors.size() > depth)
            ancestors.resize(depth);
        if (!ancestors.isEmpty()) {
            const int parent = ancestors.constLast();
            index.parent[row] = parent;
            index.place[row] = ++index.children[parent];
        } else {
            index.parent[row] = -1;
            index.place[row] = ++topLevel;
        }
        ancestors.append(int(row));
    }
    return index;
}

namespace {

/// For every row whether it is the last of its siblings: walking upwards, a row is last when
/// no later row at its depth was seen before a shallower one ended the run.
QList<bool> lastChildFlags(const QList<int> &depths, int maxDepth)
{
    QList<bool> isLast(depths.size(), true);
    QList<bool> seen(maxDepth + 1, false);
    for (qsizetype row = depths.size() - 1; row >= 0; --row) {
        const int depth = depths[row];
        if (depth < 0 || depth > maxDepth)
            continue;
        isLast[row] = !seen[depth];
        seen[depth] = true;
        std::fill(seen.begin() + depth + 1, seen.end(), false);
    }
    return isLast;
}

/// The rows from the top level down to the selected row, one per depth; empty when an
/// ancestor is missing.
QList<int> litChain(const QList<int> &depths, int selected)
{
    const int selectedDepth = depths[selected];
    QList<int> chain(selectedDepth + 1, -1);
    chain[selectedDepth] = selected;
    int from = selected;
    for (int level = selectedDepth - 1; level >= 0; --level) {
        int row = from;
        while (row > 0 && depths[row] != level)
            --row;
        if (depths[row] != level)
            return {};
        chain[level] = row;
        from = row;
    }
    return chain;
}

} // namespace

QList<QList<NameCellGuide>> buildOutlineGuides(const QList<int> &depths, std::optional<int> selectedRow)
{
    QList<QList<NameCellGuide>> guides(depths.size());
    const int maxDepth = depths.isEmpty() ? 0 : *std::max_element(depths.cbegin(), depths.cend());
    if (maxDepth <= 0)
        return guides;

    const QList<bool> isLast = lastChildFlags(depths, maxDepth);
    QList<bool> lastAtDepth(maxDepth + 1, true);
    for (qsizetype row = 0; row < depths.size(); ++row) {
        const int depth = std::max(depths[row], 0);
        QList<NameCellGuide> &rowGuides = guides[row];
        rowGuides.resize(depth);
        for (int level = 0; level < depth; ++level) {
            NameCellGuide::Shape shape;
            if (level == depth - 1)
                shape = isLast[row] ? NameCellGuide::Shape::last : NameCellGuide::Shape::branch;
            else
                shape = lastAtDepth[level + 1] ? NameCellGuide::Shape::none : NameCellGuide::Shape::through;
            rowGuides[level].shape = shape;
        }
        lastAtDepth[depth] = isLast[row];
    }

    if (!selectedRow || *selectedRow < 0 || *selectedRow >= depths.size() || depths[*selectedRow] <= 0)
        return guides;
    const QList<int> chain = litChain(depths, *selectedRow);
    if (chain.size() != depths[*selectedRow] + 1)
        return guides;
    for (int level = 0; level + 1 < chain.size(); ++level) {
        const int ancestor = chain[level];
        const int next = chain[level + 1];
        for (int row = ancestor + 1; row < next; ++row) {
            if (level < guides[row].size()) {
                guides[row][level].litAbove = true;
                guides[row][level].litBelow = true;
            }
        }
        guides[next][level].litAbove = true;
        guides[next][level].litStub = true;
    }
    return guides;
}

} // namespace wf
