#pragma once

// The recorder fills an item's disk facts (folder flag, date, size, identity) from the file it
// names; tests that compare whole items with what the caller reported set those aside.

#include "model/ActivityItem.h"

#include <QtCore/QList>

namespace wf::test {

inline QList<ActivityItem> withoutDiskFacts(QList<ActivityItem> items)
{
    for (ActivityItem &item : items) {
        item.folder.reset();
        item.modified.reset();
        item.size.reset();
        item.fileID.reset();
        item.device.reset();
    }
    return items;
}

} // namespace wf::test
