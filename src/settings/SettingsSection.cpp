/*
 * Gives each settings section its title, symbol and tile colour, and picks which sections the
 * sidebar lists. Symbols and colours come from one constant table indexed by the enum's value,
 * while titles go through Qt's translation at every call, so they follow the translators installed
 * at that time. The search filter compares against those translated titles, not the case names.
 */
#include "settings/SettingsSection.h"

#include "ui/ControlColors.h"

#include <QtCore/QCoreApplication>

namespace wf::SettingsSections {

namespace {

struct Entry {
    SettingsSection section;
    const char *symbol;
    double red, green, blue;
};

// In declaration order. About's tint follows the theme and is read apart.
constexpr Entry kEntries[] = {
    {SettingsSection::general, "gear", 0.55, 0.55, 0.58},
    {SettingsSection::appearance, "paintpalette.fill", 0.60, 0.46, 0.84},
    {SettingsSection::customizations, "slider.horizontal.3", 0.93, 0.55, 0.27},
    {SettingsSection::workspaces, "square.stack.3d.up.fill", 0.40, 0.52, 0.90},
    {SettingsSection::behavior, "folder.badge.gearshape", 0.55, 0.60, 0.66},
    {SettingsSection::search, "magnifyingglass", 0.45, 0.56, 0.86},
    {SettingsSection::mailAttachments, "paperclip", 0.30, 0.52, 0.95},
    {SettingsSection::keyboard, "keyboard.fill", 0.36, 0.70, 0.74},
    {SettingsSection::servers, "network", 0.36, 0.58, 0.90},
    {SettingsSection::clouds, "cloud.fill", 0.33, 0.69, 0.94},
    {SettingsSection::share, "link", 0.36, 0.70, 0.50},
    {SettingsSection::devTools, "hammer.fill", 0.42, 0.47, 0.53},
    {SettingsSection::account, "person.crop.circle.fill", 0.42, 0.62, 0.92},
    {SettingsSection::about, "info.circle.fill", 0, 0, 0},
};

// This checks the number of rows only. entry() relies on their order too, so a case put in the
// middle of the enum needs its row at the same place.
static_assert(std::size(kEntries) == rawValueTable<SettingsSection>.size());

// Indexes by the enum's value without a search: workspaces is 3, so it reads the fourth row.
const Entry &entry(SettingsSection section)
{
    return kEntries[std::to_underlying(section)];
}

// Qt looks a text up by context, source text and this comment together, so rewording a comment
// makes it a different text to the existing translations.
QString tr(const char *text, const char *comment)
{
    return QCoreApplication::translate("SettingsSection", text, comment);
}

} // namespace

QString title(SettingsSection section)
{
    switch (section) {
    case SettingsSection::general: return tr("General", "Settings section title");
    case SettingsSection::appearance: return tr("Appearance", "Settings section title");
    case SettingsSection::customizations:
        return tr("Toolbar", "Settings section title: arrange the toolbar and the quick action bar");
    case SettingsSection::workspaces: return tr("Workspaces", "Settings section title");
    case SettingsSection::behavior: return tr("Folder Rules", "Settings section title");
    case SettingsSection::search: return tr("Search", "Settings section title");
    case SettingsSection::mailAttachments: return tr("Mail Attachments", "Settings section title");
    case SettingsSection::keyboard: return tr("Keyboard", "Settings section title");
    case SettingsSection::servers: return tr("Servers", "Settings section title");
    case SettingsSection::clouds: return tr("Cloud Drives", "Settings section title");
    case SettingsSection::share: return tr("Links", "Settings section title: sending files as links");
    case SettingsSection::devTools: return tr("Dev Tools", "Settings section title");
    case SettingsSection::account: return tr("Account", "Settings section title");
    case SettingsSection::about: return tr("About", "Settings section title");
    }
    return {};
}

QString symbol(SettingsSection section)
{
    return QString::fromLatin1(entry(section).symbol);
}

QColor tint(SettingsSection section)
{
    // About's row holds zeros for colour that must not be painted; only its symbol is read from
    // the table.
    if (section == SettingsSection::about)
        return ControlColors::secondary();
    const Entry &e = entry(section);
    return QColor::fromRgbF(float(e.red), float(e.green), float(e.blue));
}

QList<SettingsSection> sidebarSections()
{
    QList<SettingsSection> sections;
    for (SettingsSection section : allCases<SettingsSection>()) {
        if (section != SettingsSection::about)
            sections.append(section);
    }
    return sections;
}

// Trims by moving two indexes inwards, then lower-cases both sides. With the English titles, "
// KEY " becomes "key" and keeps Keyboard alone.
QList<SettingsSection> filteredSections(const QString &query, const QList<SettingsSection> &listed)
{
    qsizetype start = 0;
    qsizetype end = query.size();
    const auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    while (start < end && blank(query.at(start)))
        ++start;
    // Stops at `start`, so a query of blanks alone ends with both indexes equal and an empty
    // needle, which keeps every listed section but About.
    while (end > start && blank(query.at(end - 1)))
        --end;
    const QString needle = query.mid(start, end - start).toLower();
    QList<SettingsSection> kept;
    for (SettingsSection section : listed) {
        if (section == SettingsSection::about)
            continue;
        if (needle.isEmpty() || title(section).toLower().contains(needle))
            kept.append(section);
    }
    return kept;
}

} // namespace wf::SettingsSections
