#pragma once

#include "model/RawValue.h"

#include <QtCore/QString>

namespace wf {

/// What a person or a class of people may do with an item, as the Sharing tab offers it.
/// The raw values are the titles the rows show, in the system's own English.
enum class SharingAccess { readWrite, readOnly, noAccess };

template<>
inline constexpr auto rawValueTable<SharingAccess> = std::to_array<RawValueEntry<SharingAccess>>({
    {SharingAccess::readWrite, "Read & Write"},
    {SharingAccess::readOnly, "Read only"},
    {SharingAccess::noAccess, "No Access"},
});

/// The level's title, translated.
QString sharingAccessTitle(SharingAccess level);

/// The three rights bits (read 4, write 2, execute 1) a level grants: on a folder Read & Write
/// is rwx and Read only r-x (execute lets one enter it); on a file rw- and r--. Pure.
quint32 rights(SharingAccess level, bool isDirectory);

/// The level three rights bits amount to: write gives Read & Write, else read gives Read only,
/// else No Access. Execute alone is No Access. Pure.
SharingAccess sharingAccessOf(quint32 rightsBits);

} // namespace wf
