#pragma once

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QUrl>

#include <optional>

namespace wf {

/// The tabs of a workspace being edited and which of them is active: how the editor's drags,
/// Alt+arrows, menu items and removals change their order. The first tab is the home folder: it
/// never moves and nothing moves in front of it. The active index follows the tab it names, so
/// that the same folder opens active afterwards. Pure; any thread.
struct WorkspaceTabOrder {
    QList<QUrl> tabs;
    qint64 activeIndex = 0;

    /// The prefix of a dragged tab row's text; its position follows in decimal.
    static constexpr const char *kDragPrefix = "wrenfold-workspace-tab:";
    /// The text a drag of the tab at `index` carries.
    static QString dragText(qsizetype index);
    /// The position a dropped text names: its first line, the prefix, then a decimal number
    /// without sign; none for anything else.
    static std::optional<qsizetype> draggedIndex(const QString &text);

    /// The tab at `source` dropped on the row at `target`; none for a drop that is refused (a
    /// source outside the tabs, a row onto itself). Dragging downwards puts the tab after the
    /// target row, upwards before it; the home folder and the place before it are left alone,
    /// which is an accepted drop that moves nothing.
    std::optional<WorkspaceTabOrder> dropped(qsizetype source, qsizetype target) const;
    /// The tab at `index` swapped with its neighbour `step` away (-1 up, +1 down), when neither
    /// is the home folder and both are tabs; otherwise unchanged.
    WorkspaceTabOrder swapped(qsizetype index, int step) const;
    /// Without the tab at `index` (never the home folder): a tab before the active one lowers
    /// it by one; the active tab itself gives way to the one taking its place, or the new last.
    WorkspaceTabOrder removed(qsizetype index) const;

    friend bool operator==(const WorkspaceTabOrder &, const WorkspaceTabOrder &) = default;
};

} // namespace wf
