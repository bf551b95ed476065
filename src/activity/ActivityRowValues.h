#pragma once

#include "activity/ActivityEntry.h"
#include "activity/ActivityKind.h"
#include "model/icons/IconImage.h"

#include <QtCore/QString>

#include <functional>
#include <optional>

namespace wf {

// The small icons and texts the activity rows, tables and receipts share.

/// The icon beside a folder in a title or table (15 px): the drive for a volume's own folder,
/// the theme's tinted folder for any other path. Each made once, without QPixmap; any thread.
IconImage activityPlaceIcon(const QString &path);
/// The icon of an item by its name: a folder's when `isFolder` is true, or absent for a name
/// without extension; else the type of its extension's. Any thread.
IconImage activityItemIcon(const QString &name, std::optional<bool> isFolder);
/// Makes ready the item icons a page of entries will show: for the first 50 items of each entry,
/// the icon of each extension once per call (the type cache fills, so the rows find it there).
/// Any thread; the page calls it from a pool before it shows the entries.
void prewarmActivityIcons(const QList<ActivityEntry> &entries);
/// Sees each extension prewarmActivityIcons() makes an icon for (tests); empty to stop.
void setIconWarmUpObserverForTesting(std::function<void(const QString &extension)> observer);

/// A before or after value in the files table: "—" for none; for a lock "Locked" or
/// "Unlocked"; for tags the names joined by ", ", "No tags" for none. GUI thread.
QString activityChangeValueText(const std::optional<QString> &value, ActivityKind kind);
/// The width of the time column of rows, tables and receipts: 58 where the locale writes
/// hours with a day period ("9:05 AM"), else 38. Worked out once per locale. GUI thread.
int activityTimeColumnWidth();

} // namespace wf
