#pragma once

#include "model/SystemColors.h"
#include "ui/ThemeColors.h"
#include "ui/ThemeService.h"

namespace wf {

/// A colour of the custom palette when one is active, else the system colour of the side in
/// force. Any thread.
inline QColor themedColor(QColor ThemeColors::*field, const SystemColor &fallback)
{
    if (const auto colors = ThemeService::shared().colors())
        return (*colors).*field;
    return fallback.in(ThemeService::shared().colorScheme());
}

} // namespace wf
