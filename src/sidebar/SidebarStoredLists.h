#pragma once

#include "platform/DefaultsStore.h"

#include <QtCore/QStringList>

#include <optional>

namespace wf {

/// The string array stored under `key`; nothing when the key is absent or holds anything but
/// an array of strings (the value then stays as it is until the next write).
inline std::optional<QStringList> storedStringList(const platform::DefaultsStore &defaults, const QString &key)
{
    const std::optional<QVariantList> stored = defaults.arrayValue(key);
    if (!stored)
        return std::nullopt;
    QStringList strings;
    for (const QVariant &value : *stored) {
        if (value.typeId() != QMetaType::QString)
            return std::nullopt;
        strings << value.toString();
    }
    return strings;
}

} // namespace wf
