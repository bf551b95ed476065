#pragma once

#include "model/FileItem.h"
#include "model/GroupKind.h"

#include <QtCore/QList>

namespace wf {

/// One group of a listing grouped by kind: its kind and its items in listing order. Data only.
struct FileGroup {
    GroupKind kind = GroupKind::other;
    QList<FileItem> items;

    friend bool operator==(const FileGroup &, const FileGroup &) = default;
};

} // namespace wf
