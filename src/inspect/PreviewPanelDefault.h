#pragma once

namespace wf {

namespace platform {
class DefaultsStore;
}

/// Decides once per installation whether the side preview starts shown: someone who already
/// used the app (onboarding completed, or a saved tab session) keeps the preview they had, so
/// "Wrenfold.settings.showPreviewPanel" becomes true for them; a new person's choice stays
/// unset. A value already stored is never touched.
void decidePreviewPanelDefault(platform::DefaultsStore &defaults);

} // namespace wf
