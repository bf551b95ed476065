#pragma once

#include "model/RawValue.h"

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtGui/QColor>

namespace wf {

/// The sections of the settings window, in the sidebar's order; the raw value is the case name.
enum class SettingsSection {
    general,
    appearance,
    customizations,
    workspaces,
    behavior,
    search,
    mailAttachments,
    keyboard,
    servers,
    clouds,
    share,
    devTools,
    account,
    about,
};

template<>
inline constexpr auto rawValueTable<SettingsSection> = std::to_array<RawValueEntry<SettingsSection>>({
    {SettingsSection::general, "general"},
    {SettingsSection::appearance, "appearance"},
    {SettingsSection::customizations, "customizations"},
    {SettingsSection::workspaces, "workspaces"},
    {SettingsSection::behavior, "behavior"},
    {SettingsSection::search, "search"},
    {SettingsSection::mailAttachments, "mailAttachments"},
    {SettingsSection::keyboard, "keyboard"},
    {SettingsSection::servers, "servers"},
    {SettingsSection::clouds, "clouds"},
    {SettingsSection::share, "share"},
    {SettingsSection::devTools, "devTools"},
    {SettingsSection::account, "account"},
    {SettingsSection::about, "about"},
});

namespace SettingsSections {

/// The localized title shown in the sidebar ("General", "Toolbar", "Links").
QString title(SettingsSection section);
/// The symbol of the section's tile ("gear").
QString symbol(SettingsSection section);
/// The tile's fill: fixed for every section but About, which takes the secondary text colour of
/// the theme in force, else of the system look. GUI thread for About, any thread otherwise.
QColor tint(SettingsSection section);

/// Every section but About (reached through the brand card), in order.
QList<SettingsSection> sidebarSections();

/// The sections of `listed` whose localized title contains `query`, compared lower-cased, in
/// their order. Spaces and tabs around the query do not count (line breaks do); an empty
/// query keeps them all. About never matches. Pure.
QList<SettingsSection> filteredSections(const QString &query, const QList<SettingsSection> &listed);

} // namespace SettingsSections
} // namespace wf
