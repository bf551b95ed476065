/*
 * Matches a single entry name, compared case-sensitively, against one shared set of exact names
 * and two prefixes.
 */
#include "network/VolumeHousekeeping.h"

namespace wf {

const QSet<QString> &volumeHousekeepingNames()
{
    static const QSet<QString> names{
        QStringLiteral(".Spotlight-V100"), QStringLiteral(".Trashes"),  QStringLiteral(".fseventsd"),
        QStringLiteral(".TemporaryItems"), QStringLiteral(".DS_Store"), QStringLiteral(".DocumentRevisions-V100"),
        QStringLiteral("System Volume Information"), QStringLiteral(".Trash"),
    };
    return names;
}

bool isVolumeHousekeeping(QStringView name)
{
    // ".Trash" matches through the set, ".Trash-1000" by its prefix, while ".Trashcan" matches
    // neither and counts as content.
    return name.startsWith(u"._") || name.startsWith(u".Trash-") || volumeHousekeepingNames().contains(name.toString());
}

} // namespace wf
