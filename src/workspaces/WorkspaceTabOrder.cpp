/*
 * Edits a workspace's tab order as a value: each operation copies the order, changes the copy and
 * keeps the active index on the tab it named. A drag travels as text, written by dragText() and
 * read back by draggedIndex(), whose result can serve as the source of dropped(). Index 0, the
 * home folder, is ruled out before a copy is edited.
 */
#include "workspaces/WorkspaceTabOrder.h"

#include <QtCore/QRegularExpression>

namespace wf {

QString WorkspaceTabOrder::dragText(qsizetype index)
{
    return QLatin1StringView(kDragPrefix) + QString::number(index);
}

std::optional<qsizetype> WorkspaceTabOrder::draggedIndex(const QString &text)
{
    const QString first = text.section(QLatin1Char('\n'), 0, 0);
    if (!first.startsWith(QLatin1StringView(kDragPrefix)))
        return std::nullopt;
    const QString rest = first.mid(qsizetype(qstrlen(kDragPrefix)));
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    // toLongLong() alone would also accept a sign or surrounding spaces.
    if (!digits.match(rest).hasMatch())
        return std::nullopt;
    bool ok = false;
    const qsizetype index = rest.toLongLong(&ok);
    // A run of digits can still be too large for the type, which gives no index.
    return ok ? std::optional(index) : std::nullopt;
}

std::optional<WorkspaceTabOrder> WorkspaceTabOrder::dropped(qsizetype source, qsizetype target) const
{
    if (source < 0 || source >= tabs.size() || source == target)
        return std::nullopt;
    // Tab 1 dropped on row 3 gets offset 4 and lands at 3; tab 3 dropped on row 1 gets offset 1
    // and lands at 1.
    const qsizetype destination = source < target ? target + 1 : target;
    if (destination <= 0 || source == 0)
        return *this;
    WorkspaceTabOrder moved = *this;
    // A list move to an offset counted before the move.
    const qsizetype at = destination > source ? destination - 1 : destination;
    moved.tabs.move(source, std::clamp<qsizetype>(at, 0, tabs.size() - 1));
    const qsizetype landed = std::clamp<qsizetype>(at, 0, tabs.size() - 1);
    if (activeIndex == source)
        moved.activeIndex = landed;
    else if (source < activeIndex && activeIndex <= landed)
        moved.activeIndex = activeIndex - 1;
    else if (landed <= activeIndex && activeIndex < source)
        moved.activeIndex = activeIndex + 1;
    return moved;
}

WorkspaceTabOrder WorkspaceTabOrder::swapped(qsizetype index, int step) const
{
    const qsizetype target = index + step;
    if (index <= 0 || target <= 0 || index >= tabs.size() || target >= tabs.size())
        return *this;
    WorkspaceTabOrder moved = *this;
    moved.tabs.swapItemsAt(index, target);
    if (activeIndex == index)
        moved.activeIndex = target;
    else if (activeIndex == target)
        moved.activeIndex = index;
    return moved;
}

WorkspaceTabOrder WorkspaceTabOrder::removed(qsizetype index) const
{
    if (index <= 0 || index >= tabs.size())
        return *this;
    WorkspaceTabOrder left = *this;
    left.tabs.removeAt(index);
    if (index < activeIndex)
        left.activeIndex = activeIndex - 1;
    // With three tabs and the last one active, removing it leaves index 2, which becomes 1.
    left.activeIndex = std::min<qint64>(left.activeIndex, left.tabs.size() - 1);
    return left;
}

} // namespace wf
