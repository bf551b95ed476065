#include "sidebar/SidebarEditorChips.h"

#include <QtCore/QPoint>

#include <algorithm>

namespace wf::SidebarEditorChips {

QList<QList<int>> rows(const QList<QSize> &sizes, std::optional<int> maxWidth, int spacing)
{
    QList<QList<int>> lines;
    int lineWidth = 0;
    for (int i = 0; i < int(sizes.size()); ++i) {
        const int width = sizes.at(i).width();
        if (!lines.isEmpty() && !lines.last().isEmpty() && maxWidth && lineWidth + spacing + width > *maxWidth) {
            lines.append(QList<int>());
            lineWidth = 0;
        }
        if (lines.isEmpty())
            lines.append(QList<int>());
        lineWidth += (lines.last().isEmpty() ? 0 : spacing) + width;
        lines.last().append(i);
    }
    return lines;
}

QList<QPoint> positions(const QList<QSize> &sizes, std::optional<int> maxWidth, int spacing)
{
    QList<QPoint> at(sizes.size());
    int y = 0;
    for (const QList<int> &line : rows(sizes, maxWidth, spacing)) {
        int x = 0, height = 0;
        for (int index : line) {
            at[index] = QPoint(x, y);
            x += sizes.at(index).width() + spacing;
            height = std::max(height, sizes.at(index).height());
        }
        y += height + spacing;
    }
    return at;
}

QSize size(const QList<QSize> &sizes, std::optional<int> maxWidth, int spacing)
{
    const QList<QList<int>> lines = rows(sizes, maxWidth, spacing);
    int widest = 0, height = 0;
    for (const QList<int> &line : lines) {
        int width = 0, tallest = 0;
        for (int index : line) {
            width += (width > 0 || index != line.first() ? spacing : 0) + sizes.at(index).width();
            tallest = std::max(tallest, sizes.at(index).height());
        }
        widest = std::max(widest, width);
        height += tallest;
    }
    if (lines.size() > 1)
        height += spacing * int(lines.size() - 1);
    return QSize(maxWidth ? *maxWidth : widest, height);
}

} // namespace wf::SidebarEditorChips
