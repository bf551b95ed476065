#pragma once

#include "model/FileItem.h"
#include "model/GroupKind.h"

#include <QtCore/QList>

namespace wf {

/// One group of a listing grouped by kind: its kind and its items in listing order. Data only.
struct FileGroup {
    GroupKind kind = GroupKind::other;
    QList<FileItem> items;

    /// The identity of a group: its kind's raw value, so a list of groups never holds two
    /// groups with the same identity.
    int id() const { return rawValue(kind); }

    friend bool operator==(const FileGroup &, const FileGroup &) = default;

    /// The items split by GroupKinds::of(), one group per kind that received an item, in
    /// GroupKind order whatever the order of the items; inside a group the items keep their
    /// order. An empty list gives no groups. Pure, any thread; one pass over the items.
    static QList<FileGroup> groups(const QList<FileItem> &items);
};

} // namespace wf
