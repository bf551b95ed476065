#pragma once

#include "settings/ShortcutSettings.h"

namespace wf::test {

/// Makes the function-key map exactly `map`, key by key, as the Keyboard settings would.
inline void useFunctionKeyMap(ShortcutSettings &settings, const ShortcutSettings::FunctionKeyMap &map)
{
    const ShortcutSettings::FunctionKeyMap before = settings.functionKeyMap();
    for (const auto &[key, command] : before) {
        if (!map.contains(key))
            settings.setFunctionKey(key, std::nullopt);
    }
    for (const auto &[key, command] : map)
        settings.setFunctionKey(key, command);
}

} // namespace wf::test
