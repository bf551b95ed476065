#pragma once

#include "activity/ActivityFilters.h"
#include "window/FileContextMenuRow.h"
#include "window/widgets/ContextMenuRows.h"

#include <QtCore/QList>
#include <QtCore/QString>

#include <functional>

namespace wf {

/// One titled group of rows of the Activity page's menus; an empty title has no heading.
struct ActivityMenuSection {
    QString title;
    QList<FileContextMenuRow::Action> rows;
};

/// The surface of the page's filter and date menus: each section's heading and rows, a divider
/// between sections. GUI thread.
class ActivityMenuContent : public MenuSurface
{
    Q_OBJECT
public:
    static constexpr int kWidth = 232;
    static constexpr qreal kCornerRadius = 14;

    ActivityMenuContent(const QList<ActivityMenuSection> &sections, QWidget *parent = nullptr);

    /// The icon of a check row that is off: blank, so that its title stays in line.
    static QImage blankIcon();

    /// The filter menu: "Kind", "Initiated by" and "Status", a check row per value (a blank
    /// image where it is off), then "Clear Filters" while a filter is on. `toggle` and `clear`
    /// run after the menu closed.
    static QList<ActivityMenuSection> filterSections(const ActivityFilters &filters,
                                                     const std::function<void(const ActivityFilters::Token &)> &toggle,
                                                     const std::function<void()> &clear);
};

} // namespace wf
