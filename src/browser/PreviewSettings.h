#pragma once

class QString;

namespace wf::platform {
class DefaultsStore;
}

namespace wf {

/// "Wrenfold.settings.showPreviewPanel": whether new panes show the side preview; false when
/// absent or not a bool.
bool storedShowPreviewPanel(const platform::DefaultsStore &defaults);

/// A stored width under `key`: a number (integer or not) rounded to a whole value, halves away
/// from zero, and clamped to lower...upper; `fallback` when absent, not a number or not finite.
double storedClampedWidth(const platform::DefaultsStore &defaults, const QString &key, double lower, double upper,
                          double fallback);

/// "Wrenfold.settings.preview.width": the side preview's width for new panes. A stored number
/// (integer or not) is rounded to a whole value, halves away from zero, and clamped to
/// 240...1200; absent, not a number or not finite gives 288.
double storedPreviewWidth(const platform::DefaultsStore &defaults);

} // namespace wf
