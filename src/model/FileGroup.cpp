/*
 * Sorts items into one bucket per kind, then returns the buckets that are not empty.
 */
#include "FileGroup.h"

#include <array>

namespace wf {

QList<FileGroup> FileGroup::groups(const QList<FileItem> &items)
{
    // Indexed by raw value, so the raw values must stay below the number of kinds.
    std::array<QList<FileItem>, GroupKinds::allCases.size()> byKind;
    for (const FileItem &item : items)
        byKind[std::size_t(rawValue(GroupKinds::of(item)))].append(item);
    QList<FileGroup> groups;
    for (const GroupKind kind : GroupKinds::allCases) {
        QList<FileItem> &members = byKind[std::size_t(rawValue(kind))];
        if (!members.isEmpty())
            groups.append({kind, std::move(members)});
    }
    return groups;
}

} // namespace wf
