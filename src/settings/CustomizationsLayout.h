#pragma once

#include <QtCore/QStringList>

#include <functional>

namespace wf {

/// The rules the Toolbar settings page applies to its two bars, on the items' raw names. Pure.
namespace CustomizationsLayout {

/// Whether a reset would change anything: the shown list differs from the defaults, a new
/// order of the same items included.
bool canReset(const QStringList &visible, const QStringList &defaults);

/// `names` without those this system does not offer, in order; a stored list keeps them, the
/// editor never shows them.
QStringList offered(const QStringList &names, const std::function<bool(const QString &)> &isAvailable);

} // namespace CustomizationsLayout
} // namespace wf
