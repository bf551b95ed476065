/*
 * Builds the controls of one settings section and wraps them in rows. makeWindowTabsRows goes
 * through a table whose entries call the builders above it; most of these hand a widget, a key and
 * a default to SettingsBinding. The folder-size switch and the terminal menu are wired by hand
 * instead, with two connections each: a person's action writes the setting, and the store's
 * valueChanged refreshes the widget. The default view uses the binding plus a listener that drops
 * the last used mode. Segments and menu items show a title, while their data is the raw string
 * that gets stored.
 */
#include "settings/widgets/WindowTabsSection.h"

#include "diskspace/FolderSizeCache.h"
#include "model/ViewMode.h"
#include "offload/OffloadChecksum.h"
#include "operations/CopyVerification.h"
#include "operations/FileOperations.h"
#include "platform/DefaultsStore.h"
#include "settings/widgets/SettingsBinding.h"
#include "settings/widgets/SettingsRow.h"
#include "settings/widgets/SettingsToggle.h"
#include "terminal/TerminalApp.h"
#include "ui/widgets/CapsuleSegments.h"

#include <QtCore/QCoreApplication>
#include <QtWidgets/QComboBox>

namespace wf {

namespace {

using platform::DefaultsStore;

// The first and third keys also serve as object names of their controls. The second has no control
// here: it is only removed, when the default view changes.
constexpr char kDefaultViewModeKey[] = "Wrenfold.settings.defaultViewMode";
constexpr char kLastViewModeKey[] = "Wrenfold.settings.lastViewMode";
constexpr char kFolderSizesKey[] = "Wrenfold.settings.calculateFolderSizes";

// Free functions have no tr(), so the translation context is spelled out. It must stay the same as
// the context in the translation files, or the lookup falls back to the source text.
QString text(const char *source, const char *comment = nullptr)
{
    return QCoreApplication::translate("GeneralSettings", source, comment);
}

// Reads the bytes as Latin-1, which is enough for ASCII keys; a key with other characters would
// come out garbled.
QString key(const char *name)
{
    return QLatin1String(name);
}

/// A small menu sized to its text; each item carries its stored value.
QComboBox *smallMenu(QWidget *parent, const QString &name)
{
    auto *menu = new QComboBox(parent);
    menu->setObjectName(name);
    // Together with the fixed size policy this lets the size hint follow the items, while a layout
    // can neither stretch nor squeeze the menu.
    menu->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    menu->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return menu;
}

// `id` changes the object name alone; the binding uses `settingKey` in either case. The tab groups
// switch, for example, is named "settings.tabGroups" but bound to "Wrenfold.settings.tabGroups".
SettingsToggle *boundSwitch(QWidget *parent, const char *settingKey, bool defaultValue, const char *id = nullptr)
{
    auto *toggle = new SettingsToggle(parent);
    // Its identifier, else its key, names the switch for tests; the row names it for readers.
    toggle->setObjectName(id ? QLatin1String(id) : key(settingKey));
    SettingsBinding::bindSwitch(toggle, key(settingKey), defaultValue);
    return toggle;
}

/// Row 13 never writes its key itself: the folder-size cache does, forgetting its sizes when
/// switched off and telling every pane.
SettingsToggle *folderSizesSwitch(QWidget *parent)
{
    auto *toggle = new SettingsToggle(parent);
    toggle->setObjectName(key(kFolderSizesKey));
    toggle->setChecked(FolderSizeCache::calculatesFolderSizes());
    // Listens to clicked, not toggled: setChecked() emits toggled but never clicked, so the
    // refresh below cannot be mistaken for a person's choice and sent back to the cache.
    QObject::connect(toggle, &QAbstractButton::clicked, toggle, [](bool on) { FolderSizeCache::shared().setCalculatesFolderSizes(on); });
    // The toggle is the connection's context object, so Qt drops the connection when the toggle is
    // destroyed and the captured pointer is not used afterwards.
    QObject::connect(&DefaultsStore::shared(), &DefaultsStore::valueChanged, toggle, [toggle](const QString &changed) {
        if (changed == QLatin1String(kFolderSizesKey))
            toggle->setChecked(FolderSizeCache::calculatesFolderSizes());
    });
    return toggle;
}

CapsuleSegments *defaultViewSegments(QWidget *parent)
{
    // The order of the modes here is the order of the segments, and the first one, grid, doubles
    // as the default given to the control and to the binding. Reordering the list therefore
    // changes the default too.
    QVariantList options;
    for (const ViewMode mode : {ViewMode::grid, ViewMode::list, ViewMode::columns, ViewMode::gallery})
        options << rawValue(mode);
    // The segments hold raw strings, so the label callback turns each back into a mode before
    // asking for its title. A string that matches no mode is labelled as grid.
    auto *segments = new CapsuleSegments(options, options.first(), [](const QVariant &value) {
        return title(fromRawValue<ViewMode>(value.toString()).value_or(ViewMode::grid));
    }, {}, false, false, parent);
    segments->setObjectName(key(kDefaultViewModeKey));
    SettingsBinding::bindChoice(segments, key(kDefaultViewModeKey), options.first());
    // A new default counts from the next new tab: the mode last picked in a pane would
    // otherwise win over it. Only a change of the stored value does this, never the first read.
    QObject::connect(&DefaultsStore::shared(), &DefaultsStore::valueChanged, segments, [](const QString &changed) {
        // The key test also keeps this from feeding itself: the removal concerns another key, so a
        // notification about it falls through here.
        if (changed == QLatin1String(kDefaultViewModeKey))
            DefaultsStore::shared().remove(key(kLastViewModeKey));
    });
    return segments;
}

// Offers two behaviours. The item data must match the stored strings exactly, since the choice is
// looked up by data and not by title. "ask" is the default although it is listed second.
QComboBox *collisionMenu(QWidget *parent)
{
    QComboBox *menu = smallMenu(parent, CopyCollisionBehavior::settingKey);
    menu->addItem(CopyCollisionBehavior::title(CopyCollisionBehavior::keepBoth), QStringLiteral("keepBoth"));
    menu->addItem(CopyCollisionBehavior::title(CopyCollisionBehavior::ask), QStringLiteral("ask"));
    SettingsBinding::bindChoice(menu, CopyCollisionBehavior::settingKey, QStringLiteral("ask"));
    return menu;
}

// Takes its items and their order from allChoices(), so a choice added there appears here without
// further work. The default is named explicitly and does not depend on that order.
QComboBox *verificationMenu(QWidget *parent)
{
    QComboBox *menu = smallMenu(parent, key(CopyVerification::kDefaultsKey));
    for (const CopyVerification::Choice choice : CopyVerification::allChoices())
        menu->addItem(CopyVerification::title(choice), CopyVerification::rawValue(choice));
    SettingsBinding::bindChoice(menu, key(CopyVerification::kDefaultsKey),
                                CopyVerification::rawValue(CopyVerification::Choice::externalAndNetwork));
    return menu;
}

// The algorithms are listed by hand, so a new one can be picked only once it is added to this
// list.
QComboBox *offloadChecksumMenu(QWidget *parent)
{
    QComboBox *menu = smallMenu(parent, key(kOffloadChecksumKey));
    for (const OffloadChecksum checksum : {OffloadChecksum::xxHash64, OffloadChecksum::md5, OffloadChecksum::sha1})
        menu->addItem(displayName(checksum), rawValue(checksum));
    SettingsBinding::bindChoice(menu, key(kOffloadChecksumKey), rawValue(OffloadChecksum::xxHash64));
    return menu;
}

// Wired by hand because the items themselves depend on the stored choice: a change of the key has
// to rebuild the list, not just move the selection.
QComboBox *terminalMenu(QWidget *parent)
{
    QComboBox *menu = smallMenu(parent, key(TerminalApp::kSettingKey));
    fillTerminalMenu(menu);
    // activated comes from a person's pick, even of the item already current, and not from
    // setCurrentIndex(), so filling the menu never writes the setting.
    QObject::connect(menu, &QComboBox::activated, menu, [menu](int index) {
        DefaultsStore::shared().setString(key(TerminalApp::kSettingKey), menu->itemData(index).toString());
    });
    // Also serves the menu's own write: once another terminal is picked, the refill leaves out the
    // "(not installed)" item of the earlier choice.
    QObject::connect(&DefaultsStore::shared(), &DefaultsStore::valueChanged, menu, [menu](const QString &changed) {
        if (changed == QLatin1String(TerminalApp::kSettingKey))
            fillTerminalMenu(menu);
    });
    return menu;
}

} // namespace

void fillTerminalMenu(QComboBox *menu)
{
    // Read before the menu is cleared, from the store and not from the current item, so a refill
    // shows what is stored now. An absent value becomes kDefaultId.
    const QString chosen = DefaultsStore::shared().stringValue(key(TerminalApp::kSettingKey)).value_or(key(TerminalApp::kDefaultId));
    // Clearing, adding and selecting would each emit index changes; they stay silent until this
    // function returns.
    const QSignalBlocker quiet(menu);
    menu->clear();
    // "Default Terminal" is always offered: it is what an absent or missing choice opens.
    for (const TerminalApp::Entry &entry : TerminalApp::all()) {
        // An entry that is neither installed nor the default route is skipped. If it is the chosen
        // one, the fallback below adds it back by its id: a stored "abc" is shown as "abc (not
        // installed)" and still carries "abc" as its data.
        if (entry.isInstalled || entry.route == TerminalApp::Entry::Route::defaultTerminal)
            menu->addItem(entry.name, entry.id);
    }
    // A terminal that is not found now (being reinstalled, on an unmounted share) stays chosen
    // until the person picks another; the readers open the default terminal meanwhile.
    if (menu->findData(chosen) < 0)
        //: The terminal menu: a chosen terminal that is not installed now
        menu->addItem(text("%1 (not installed)").arg(chosen), chosen);
    // The lookup finds an item here, because a choice missing from the list has just been added.
    menu->setCurrentIndex(menu->findData(chosen));
}

QList<SettingsRow *> makeWindowTabsRows(QWidget *parent)
{
    // One line of the table. The control is already built when the entry is made; an empty
    // subtitle stands for none.
    struct Row {
        QString title;
        QString subtitle;
        QWidget *control;
    };
    // The order of entries is the order of the rows, and the braces evaluate them from first to
    // last, so the controls are created in that order too. The boolean given to boundSwitch is the
    // default for its key: the path bar starts on, hidden files start off. The note on
    // folderSizesSwitch counts rows, so inserting one above it shifts that number.
    const QList<Row> rows{
        {text("Default view"), text("What new tabs open as."), defaultViewSegments(parent)},
        {text("Remember each folder’s view"), text("A folder reopens with the view, sorting and column widths you last chose in it."),
         boundSwitch(parent, "Wrenfold.settings.rememberFolderViews", true, "settings.rememberFolderViews")},
        {text("Tab groups"),
         text("Put a folder in a group from its tab’s menu. Its tabs then open together, under the group’s name and color."),
         boundSwitch(parent, "Wrenfold.settings.tabGroups", true, "settings.tabGroups")},
        {text("Open folders in tabs instead of new windows"), QString(),
         boundSwitch(parent, "Wrenfold.settings.newWindowsOpenInTabs", false, "settings.foldersInTabs")},
        {text("Show path bar"), text("The folders leading to this one, below the toolbar."),
         boundSwitch(parent, "Wrenfold.settings.showPathBar", true)},
        {text("Quick action bar"), text("A floating quick-action bar below the selected item."),
         boundSwitch(parent, "Wrenfold.settings.showActionPill", true)},
        {text("Show hidden files"), text("Files whose names start with a dot."),
         boundSwitch(parent, "Wrenfold.settings.showHiddenFiles", false)},
        {text("Show preview panel"), text("Open new windows with the right-side preview visible."),
         boundSwitch(parent, "Wrenfold.settings.showPreviewPanel", false)},
        {text("Autoplay videos in preview"),
         text("Start playing a video or audio file as soon as it’s selected. Off shows the first frame with controls."),
         boundSwitch(parent, "Wrenfold.settings.videoAutoplay", true)},
        {text("Show file manager actions"),
         text("Add “Show in File Manager” to menus and toolbars, for another file manager beside Wrenfold."),
         boundSwitch(parent, "Wrenfold.settings.showFinderActions", false)},
        {text("Icon-only sidebar"),
         text("Always use the icon rail instead of the full sidebar. Hover the rail to peek at the sidebar; narrow windows switch "
              "to it on their own."),
         boundSwitch(parent, "Wrenfold.settings.forceCompactLayout", false)},
        {text("Show image previews"), text("Off shows the icon of the app that opens the image instead of a thumbnail."),
         boundSwitch(parent, "Wrenfold.settings.showImagePreviews", true)},
        {text("Show folder sizes"), text("Folders show the total size of everything inside them. Off is faster, and folders show a dash."),
         folderSizesSwitch(parent)},
        {text("When copying over existing files"), text("What to do if an item with the same name is already there."), collisionMenu(parent)},
        {text("Verify copies"), text("Reads each copy back and compares it with the original. Copies take longer."),
         verificationMenu(parent)},
        {text("Copy check for video editors"), text("Saved next to every camera card offload, so editing apps can confirm the copy."),
         offloadChecksumMenu(parent)},
        {text("Show address-bar tips"), text("Occasional hints under the address bar about commands like “claude”."),
         boundSwitch(parent, "Wrenfold.settings.showNavbarTips", true)},
        {text("Terminal"), text("Used by “Open in Terminal” and by address-bar commands like “claude” and “terminal”."),
         terminalMenu(parent)},
    };
    QList<SettingsRow *> made;
    for (const Row &row : rows) {
        // made.isEmpty() is evaluated before the new row is appended, so it is true for the first
        // row and false from the second on. An empty subtitle is passed as nullopt and not as an
        // empty string.
        made << new SettingsRow(row.title, row.subtitle.isEmpty() ? std::nullopt : std::optional(row.subtitle), made.isEmpty(),
                                std::nullopt, row.control, parent);
    }
    return made;
}

} // namespace wf
