/*
 * Describes each preset layout as a split tree and derives pane counts and minimum sizes from that
 * tree instead of keeping them in tables. Grouping by pane count, stepping to the next layout and
 * falling back to a smaller one all rest on those two results. The trees are rebuilt on each call,
 * so a change in tree() reaches the other functions by itself.
 */
#include "browser/PaneLayout.h"

#include <QtCore/QCoreApplication>

#include <iterator>

namespace wf::paneLayouts {

namespace {

using Axis = PaneLayoutNode::Axis;

// Keeps the source text together with its disambiguating comment, because the translation lookup
// needs the same pair that was marked for extraction.
struct TranslatableText {
    const char *source;
    const char *comment;
};

PaneLayoutNode node(Axis axis, std::vector<PaneLayoutNode> children, std::vector<double> weights)
{
    return PaneLayoutNode::split(axis, std::move(children), std::move(weights));
}

PaneLayoutNode even(Axis axis, QList<int> panes)
{
    return PaneLayoutNode::evenSplit(panes, axis);
}

PaneLayoutNode pane(int index)
{
    return PaneLayoutNode::pane(index);
}

} // namespace

QString title(PaneLayout layout)
{
    // The rows must follow the order of the enum, since the case's value is the index. The macro
    // only marks the texts; translation happens on each call, so a title follows the translators
    // installed at that moment.
    static const TranslatableText titles[] = {
        QT_TRANSLATE_NOOP3("PaneLayout", "Single Pane", "Pane layout name"),
        QT_TRANSLATE_NOOP3("PaneLayout", "Two Side by Side", "Pane layout name"),
        QT_TRANSLATE_NOOP3("PaneLayout", "Two Stacked", "Pane layout name"),
        QT_TRANSLATE_NOOP3("PaneLayout", "Three in a Row", "Pane layout name"),
        QT_TRANSLATE_NOOP3("PaneLayout", "Four in a Row", "Pane layout name"),
        QT_TRANSLATE_NOOP3("PaneLayout", "Four in a 2 by 2 Grid", "Pane layout name"),
        QT_TRANSLATE_NOOP3("PaneLayout", "Six in a 3 by 2 Grid", "Pane layout name"),
        QT_TRANSLATE_NOOP3("PaneLayout", "Six in a 2 by 3 Grid", "Pane layout name"),
        QT_TRANSLATE_NOOP3("PaneLayout", "Main Pane and Two", "Pane layout name"),
        QT_TRANSLATE_NOOP3("PaneLayout", "Main Pane and Three", "Pane layout name"),
        QT_TRANSLATE_NOOP3("PaneLayout", "Main Pane and Three Below", "Pane layout name"),
        QT_TRANSLATE_NOOP3("PaneLayout", "Main Pane and Four", "Pane layout name"),
    };
    // This compares the counts only; the order of the rows has to be kept by hand.
    static_assert(std::size(titles) == allCases<PaneLayout>().size());
    const TranslatableText &text = titles[size_t(layout)];
    return QCoreApplication::translate("PaneLayout", text.source, text.comment);
}

PaneLayoutNode tree(PaneLayout layout)
{
    switch (layout) {
    case PaneLayout::single:
        return pane(0);
    case PaneLayout::row2:
        return even(Axis::horizontal, {0, 1});
    case PaneLayout::stack2:
        return even(Axis::vertical, {0, 1});
    case PaneLayout::row3:
        return even(Axis::horizontal, {0, 1, 2});
    case PaneLayout::row4:
        return even(Axis::horizontal, {0, 1, 2, 3});
    case PaneLayout::grid2x2:
        // The outer split stacks rows and the inner ones run left to right, which gives reading
        // order: panes 0 and 1 on top, 2 and 3 below.
        return node(Axis::vertical, {even(Axis::horizontal, {0, 1}), even(Axis::horizontal, {2, 3})}, {0.5, 0.5});
    case PaneLayout::grid3x2:
        return node(Axis::vertical, {even(Axis::horizontal, {0, 1, 2}), even(Axis::horizontal, {3, 4, 5})}, {0.5, 0.5});
    case PaneLayout::grid2x3:
        return node(Axis::vertical,
                    {even(Axis::horizontal, {0, 1}), even(Axis::horizontal, {2, 3}), even(Axis::horizontal, {4, 5})},
                    {1.0 / 3, 1.0 / 3, 1.0 / 3});
    case PaneLayout::main2:
        return node(Axis::horizontal, {pane(0), even(Axis::vertical, {1, 2})}, {0.6, 0.4});
    case PaneLayout::main3:
        return node(Axis::horizontal, {pane(0), even(Axis::vertical, {1, 2, 3})}, {0.55, 0.45});
    case PaneLayout::main3Below:
        return node(Axis::vertical, {pane(0), even(Axis::horizontal, {1, 2, 3})}, {0.55, 0.45});
    case PaneLayout::main4:
        // Pane 0 takes the left half and a 2 by 2 block the right, so panes 1 to 4 each get a
        // quarter of the width and half the height.
        return node(Axis::horizontal,
                    {pane(0), node(Axis::vertical, {even(Axis::horizontal, {1, 2}), even(Axis::horizontal, {3, 4})}, {0.5, 0.5})},
                    {0.5, 0.5});
    }
    return pane(0);
}

int paneCount(PaneLayout layout)
{
    return int(tree(layout).paneIndices().size());
}

QList<PaneLayout> layoutsWithPaneCountOf(PaneLayout layout)
{
    const int count = paneCount(layout);
    QList<PaneLayout> layouts;
    for (PaneLayout candidate : allCases<PaneLayout>()) {
        if (paneCount(candidate) == count)
            layouts.append(candidate);
    }
    return layouts;
}

PaneLayout nextWithSamePaneCount(PaneLayout layout)
{
    const QList<PaneLayout> layouts = layoutsWithPaneCountOf(layout);
    // The list contains `layout` itself, so the index is valid and the size at least 1. Four panes
    // give row4, grid2x2, main3, main3Below: main3Below is at index 3, and (3 + 1) % 4 leads back
    // to row4.
    return layouts.at((layouts.indexOf(layout) + 1) % layouts.size());
}

PaneLayout forPaneCount(int count)
{
    switch (count) {
    case 2:
        return PaneLayout::row2;
    case 3:
        return PaneLayout::row3;
    case 4:
        return PaneLayout::grid2x2;
    case 5:
        return PaneLayout::main4;
    default:
        return count >= 6 ? PaneLayout::grid3x2 : PaneLayout::single;
    }
}

PaneLayout fitting(PaneLayout layout, double width, double height, double divider)
{
    const auto fits = [&](PaneLayout candidate) {
        const QSizeF minimum = tree(candidate).minimumSize({paneMinimumWidth, paneMinimumHeight}, divider);
        return width >= minimum.width() && height >= minimum.height();
    };
    if (fits(layout))
        return layout;
    // With a divider of 1, row3 needs 782 × 180. In 600 × 400 it gives way to main2, which needs
    // 521 × 361; in 600 × 300 main2 fails too, and the search below ends at row2 with 521 × 180.
    const int count = paneCount(layout);
    for (PaneLayout candidate : layoutsWithPaneCountOf(layout)) {
        if (candidate != layout && fits(candidate))
            return candidate;
    }
    for (int fewer = count - 1; fewer >= 1; --fewer) {
        for (PaneLayout candidate : allCases<PaneLayout>()) {
            if (paneCount(candidate) == fewer && fits(candidate))
                return candidate;
        }
    }
    return PaneLayout::single;
}

} // namespace wf::paneLayouts
