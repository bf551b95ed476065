#pragma once

#include "activity/ActivityEntry.h"
#include "activity/ActivityInspectorActions.h"

#include <QtCore/QList>
#include <QtCore/QTimeZone>

#include <functional>
#include <memory>

class QWidget;

namespace wf {

class ActivityInspectorValues;

namespace platform {
class TimeSource;
} // namespace platform

// The list sections of the activity inspector, built afresh each time the inspector builds
// its content. GUI thread.

/// The one main list of the row: Changes ("activity.inspector.changes": each item's old name
/// struck through over its new one), Name ("activity.inspector.name": a renamed item's old and
/// new name and its folder) or Files ("activity.inspector.files": each item with its outcome or
/// size, "Quick Look" in the title line when the files can be shown). The short lists end in a
/// "Show all …" button ("activity.inspector.showAll") that calls `showAll`. `clock` times the
/// copy check mark of the Name section's folder.
QWidget *activityInspectorMainSection(const ActivityInspectorValues &values, bool showsAll,
                                      const ActivityInspectorActions &actions, std::function<void()> showAll,
                                      const std::shared_ptr<platform::TimeSource> &clock, QWidget *parent);

/// "Related" ("activity.inspector.related"): the first related entries, each a button
/// ("activity.related") that selects it, and "Folder History" in the title line when the lead
/// entry has a place folder. Times are of `zone`. None when there are no related entries.
QWidget *activityInspectorRelatedSection(const ActivityInspectorValues &values, const QList<ActivityEntry> &related,
                                         const ActivityInspectorActions &actions, const QTimeZone &zone, QWidget *parent);

} // namespace wf
