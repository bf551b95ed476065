#pragma once

#include <QtCore/QString>
#include <QtCore/QVariant>

#include <functional>

class QComboBox;

namespace wf {

class CapsuleSegments;
class SettingsToggle;
class TickSlider;

/// Binds a settings control to one stored setting of the shared defaults store, the way every
/// settings page does. The control shows the stored value, or `defaultValue` while the key is
/// absent or holds a value of another type. A change the person makes is written at once, then
/// `afterWrite` runs (so a service it calls reads the new value). A change made elsewhere moves
/// the control and writes nothing back. Before the first write over a value of another type,
/// that value is kept once under "<key>.unreadable". The binding lives as long as the control.
/// GUI thread.
namespace SettingsBinding {

using AfterWrite = std::function<void()>;

void bindSwitch(SettingsToggle *toggle, const QString &key, bool defaultValue, AfterWrite afterWrite = {});
/// A pop-up menu whose items carry their values as item data (strings or integers, the type
/// of `defaultValue`); a stored value no item carries shows the default's item.
void bindChoice(QComboBox *popup, const QString &key, const QVariant &defaultValue, AfterWrite afterWrite = {});
/// A segmented control whose options are the values (strings or integers, as `defaultValue`).
void bindChoice(CapsuleSegments *segments, const QString &key, const QVariant &defaultValue,
                AfterWrite afterWrite = {});
/// A slider for a number; `shown`, when given, turns the stored value into the one the knob
/// shows (a size snapped to the sizes there are), which is written only when the knob moves.
void bindNumber(TickSlider *slider, const QString &key, double defaultValue, AfterWrite afterWrite = {},
                std::function<double(double stored)> shown = {});

} // namespace SettingsBinding
} // namespace wf
