#pragma once

#include "settings/SettingsSection.h"

#include <QtCore/QList>

#include <functional>

class QObject;
class QWidget;

namespace wf {

/// The pages of the settings window: which exist in this build, how each is made, and which
/// section asks for the person's attention. The one place that knows the pages of every area.
/// GUI thread.
namespace SettingsPages {

/// Whether the window lists `section`: its page is built here, and for Mail Attachments the
/// platform has a mail store. About is never listed (the brand card stands for it).
bool exists(SettingsSection section);
/// The sidebar's sections that exist, in order.
QList<SettingsSection> listedSections();
/// The property of a made page that holds its section's raw value.
inline constexpr char kSectionProperty[] = "settingsSection";

/// The page of `section`, made afresh with what the page binds itself; a page not built yet
/// shows its title alone in the middle.
QWidget *make(SettingsSection section);
/// Whether the section's row ends in the attention dot.
bool needsAttention(SettingsSection section);
/// Calls `changed`, while `context` lives, whenever needsAttention() may answer otherwise.
void onAttentionChanged(QObject *context, std::function<void()> changed);

} // namespace SettingsPages
} // namespace wf
