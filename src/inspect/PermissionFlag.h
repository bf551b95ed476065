#pragma once

#include "model/RawValue.h"

#include <QtCore/QList>
#include <QtCore/QString>

namespace wf {

/// A risky property of an item's mode that the Sharing tab warns about.
enum class PermissionFlag { worldWritable, setuid, setgid };

template<>
inline constexpr auto rawValueTable<PermissionFlag> = std::to_array<RawValueEntry<PermissionFlag>>({
    {PermissionFlag::worldWritable, "worldWritable"},
    {PermissionFlag::setuid, "setuid"},
    {PermissionFlag::setgid, "setgid"},
});

/// The flags that hold, in case order. `mode` gives only its others-write bit (02): a folder
/// with the sticky bit is not world-writable (nobody may remove another's items), a sticky
/// file is. The special bits come from `special` alone, never from `mode`. Pure.
QList<PermissionFlag> permissionFlags(quint32 mode, quint32 special, bool isDirectory);

/// The flag's warning, translated; set-group-ID means something else on a folder.
QString permissionWarning(PermissionFlag flag, bool isDirectory);

} // namespace wf
