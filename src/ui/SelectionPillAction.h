#pragma once

#include <QtCore/QString>

#include <functional>

namespace wf {

/// One button of the floating selection pill: its identity within the pill, its symbol, its
/// help text (the button's tooltip), its role and what pressing it runs. A destructive action
/// turns red under the pointer and is set apart from the actions before it. A plain record.
struct SelectionPillAction {
    enum class Role { normal, destructive };

    QString id;
    QString symbol; ///< the symbol name of its icon
    QString help;
    Role role = Role::normal;
    std::function<void()> run;
    /// Whether the action can act now (its command or offer waits for no feature:
    /// missingFeature()); asked each time the pill is placed, since Rename waits while several
    /// items are selected. None: always. One that cannot is drawn faint and never pressed.
    std::function<bool()> isReady{};

    bool enabled() const { return !isReady || isReady(); }
};

} // namespace wf
