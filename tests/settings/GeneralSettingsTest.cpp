/*
 * Checks the general settings page and the parts behind it: the login entry, the start folder,
 * remembered devices, the status area switch and the focus ring of its buttons. The fixture gives
 * a test its own in-memory store, a sandboxed desktop and English as the desktop language, and
 * puts the shared services back afterwards. Tests mostly click the page's own controls, then
 * compare what the page shows with what was stored or written to disk. Device lists and folder
 * choices arrive through the event loop, so the tests wait for a condition instead of reading at
 * once. The status area test starts itself again as a child under Xvfb, and an environment
 * variable tells the two runs apart.
 */
#include "settings/widgets/GeneralSettings.h"

#include "app/widgets/MenuBarController.h"
#include "devices/DeviceImport.h"
#include "platform/AutostartEntry.h"
#include "platform/DefaultsStore.h"
#include "platform/FileChooser.h"
#include "platform/KeyFile.h"
#include "platform/Paths.h"
#include "platform/UserFolders.h"
#include "settings/Language.h"
#include "settings/LaunchAtLoginService.h"
#include "settings/StartFolder.h"
#include "settings/widgets/DefaultFolderPicker.h"
#include "settings/widgets/FolderHandlerSection.h"
#include "settings/widgets/LanguagePicker.h"
#include "settings/widgets/SettingsGroupLabel.h"
#include "settings/widgets/SettingsRow.h"
#include "settings/widgets/SettingsToggle.h"
#include "ui/widgets/PillButtonStyle.h"

#include "support/ControlNames.h"
#include "support/DesktopSandbox.h"
#include "support/LogCapture.h"
#include "support/TestSupport.h"
#include "support/XvfbChild.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QScopeGuard>
#include <QtTest/QTest>
#include <QtWidgets/QMenu>
#include <QtWidgets/QSystemTrayIcon>
#include <QtWidgets/QVBoxLayout>

#include <gtest/gtest.h>

#include <csignal>

using namespace wf;
using platform::DefaultsStore;

namespace {

// GoogleTest builds a new fixture object for each test, so the members start fresh. The static
// hooks set in SetUp live on between tests, which is why TearDown undoes them one by one.
class GeneralSettingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Comes before any page is built, because the tests compare `defaults` with what the page
        // reads and writes through the shared store.
        DefaultsStore::setShared(&defaults);
        LanguageManager::resetSharedForTesting();
        // A fixed language list keeps the expected English labels independent of the locale of the
        // machine that runs the tests.
        LanguageManager::setDesktopLanguagesForTesting(QStringList{QStringLiteral("en")});
        // This is a callable that does nothing, unlike the empty function that TearDown passes to
        // take the override away.
        LanguagePicker::setRelaunchForTesting([] {});
    }
    void TearDown() override
    {
        // Some tests install an answerer that captures their local variables by reference. Those
        // locals are gone by now while the chooser is shared, so the callback must not stay
        // behind.
        platform::FileChooser::shared().setTestAnswerer({});
        platform::FileChooser::shared().clearRequests();
        LanguagePicker::setRelaunchForTesting({});
        LanguageManager::setDesktopLanguagesForTesting(std::nullopt);
        LanguageManager::resetSharedForTesting();
        // `defaults` is destroyed with the fixture right after this, so the shared pointer has to
        // let go of it first.
        DefaultsStore::setShared(nullptr);
    }

    static void click(QWidget *widget) { QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center()); }
    static QString loginEntry() { return platform::AutostartEntry::path(LaunchAtLoginService::entryName()); }
    // Replaces the file if it exists and makes the folders above it if they don't. The file is
    // flushed and closed when `file` goes out of scope, so a caller can read it straight away.
    static void writeFile(const QString &path, const QByteArray &text)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        // A failed ASSERT leaves this helper only; the calling test goes on with its next line.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    }
    /// A page that has read its remembered devices.
    std::unique_ptr<GeneralSettings> makePage()
    {
        auto page = std::make_unique<GeneralSettings>();
        // The page reads its devices after it is built, so this waits up to 20 seconds. It is an
        // EXPECT because ASSERT can't be used in a function that returns a value; after a timeout
        // the caller still gets a valid page.
        EXPECT_TRUE(test::waitUntil([&] { return page->deviceListRead(); }, 20000));
        return page;
    }
    static QStringList titles(const QList<SettingsRow *> &rows)
    {
        // The first-row mark goes into the text, so one list comparison covers the titles, their
        // order and which row counts as first, as in "A (first)", "B".
        QStringList out;
        for (SettingsRow *row : rows)
            out.append(row->title() + (row->isFirst() ? QStringLiteral(" (first)") : QString()));
        return out;
    }

    // Declared first and so destroyed last, after the folder tree and the store.
    test::DesktopSandbox desktop;
    test::TempTree tree;
    platform::MemoryDefaultsStore defaults;
};

} // namespace

TEST_F(GeneralSettingsTest, AFreshStoreShowsReopenOnAndTheOtherSwitchesOff)
{
    auto page = makePage();
    // Nothing is stored yet, so the switches show their built-in values: on for restoring the
    // session, off for the other two.
    EXPECT_FALSE(page->toggle(QLatin1String(LaunchAtLoginService::kSettingKey))->isChecked());
    EXPECT_TRUE(page->toggle(QLatin1String(GeneralSettings::kRestoreSessionKey))->isChecked());
    EXPECT_FALSE(page->toggle(QLatin1String(GeneralSettings::kShowInMenuBarKey))->isChecked());
    EXPECT_EQ(page->folderPicker()->label(), StartFolder::homeTitle());
    EXPECT_EQ(page->languagePicker()->label(), QStringLiteral("🇺🇸  English"));
    // If showing the page stored the defaults, they would look like choices the person had made,
    // and a later change of a default would not reach them.
    EXPECT_TRUE(defaults.keys().isEmpty()) << "showing the page writes nothing";
}

TEST_F(GeneralSettingsTest, OpenAtLoginWritesAndRemovesTheEntryAndSaysWhenTheDesktopWillNotFollow)
{
    auto page = makePage();
    // The switch and its row are fetched once and used to the end, so this test also relies on the
    // page keeping these two widgets when it is hidden and shown.
    SettingsToggle *login = page->toggle(QLatin1String(LaunchAtLoginService::kSettingKey));
    SettingsRow *row = page->row(QStringLiteral("Open at login"));
    const QString plain = QStringLiteral("Open Wrenfold automatically when you sign in.");

    click(login);
    EXPECT_EQ(defaults.boolValue(QLatin1String(LaunchAtLoginService::kSettingKey)), true);
    EXPECT_EQ(LaunchAtLoginService::status(), platform::AutostartEntry::Status::enabled);
    EXPECT_EQ(row->subtitle(), plain);
    // An entry that can't be opened is parsed as empty bytes, so a missing file shows up as a
    // failed comparison below.
    const platform::KeyFile written = platform::KeyFile::parse([&] {
        QFile file(loginEntry());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }());
    // In a desktop entry TryExec names the program that must be present for the entry to count, so
    // it has to be the path of the running executable.
    EXPECT_EQ(written.value(QStringLiteral("Desktop Entry"), QStringLiteral("TryExec")), QCoreApplication::applicationFilePath());

    click(login);
    EXPECT_EQ(defaults.boolValue(QLatin1String(LaunchAtLoginService::kSettingKey)), false);
    // Switching off deletes the file instead of leaving a disabled entry behind.
    EXPECT_FALSE(QFileInfo::exists(loginEntry()));

    // Switched off in the desktop's startup programs: the switch keeps the choice and says so.
    click(login);
    QByteArray entry;
    {
        QFile file(loginEntry());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        entry = file.readAll();
    }
    // Hidden=true in an autostart entry means that it is to be treated as if it were not there.
    // The rest of the entry is kept, so the added line alone makes the difference.
    writeFile(loginEntry(), entry + "Hidden=true\n");
    // The file was changed without the page's knowledge; showing the page again has to bring in
    // the new state.
    page->hide();
    page->show();
    // The stored choice and the state on the desktop now differ: the switch shows the choice, the
    // subtitle tells the state.
    EXPECT_TRUE(login->isChecked());
    EXPECT_EQ(row->subtitle(), QStringLiteral("Switched off in your desktop's startup programs."));
    // Turning it on again writes the entry afresh.
    click(login);
    // The switch was still checked, so the click before this one turned it off. This one turns it
    // on and registers again, which gets rid of the added Hidden line.
    click(login);
    EXPECT_EQ(LaunchAtLoginService::status(), platform::AutostartEntry::Status::enabled);
    EXPECT_EQ(row->subtitle(), plain);
}

TEST_F(GeneralSettingsTest, AFailedRegistrationLogsOneLineKeepsTheChoiceAndSaysSo)
{
    QFile::remove(loginEntry());
    // A plain file where the folder belongs makes registration fail for any user. Taking away
    // write permission would not stop a test that runs as root.
    QDir(platform::AutostartEntry::folder()).removeRecursively();
    writeFile(platform::AutostartEntry::folder(), "a plain file in place of the folder");
    auto page = makePage();
    SettingsToggle *login = page->toggle(QLatin1String(LaunchAtLoginService::kSettingKey));
    {
        // The capture covers the click alone, so the line count below holds nothing from building
        // the page.
        test::LogCapture log("com.fenwickery.wrenfold.settings");
        click(login);
        EXPECT_EQ(log.lines().size(), 1) << log.lines().join(u'\n').toStdString();
        EXPECT_EQ(log.count("LaunchAtLoginService: register failed: "), 1);
    }
    // A failed registration does not turn the switch back. The choice stays stored and the
    // subtitle carries the bad news.
    EXPECT_TRUE(login->isChecked());
    EXPECT_EQ(defaults.boolValue(QLatin1String(LaunchAtLoginService::kSettingKey)), true);
    EXPECT_EQ(page->row(QStringLiteral("Open at login"))->subtitle(), QStringLiteral("Wrenfold couldn't add itself to your startup programs."));
    QFile::remove(platform::AutostartEntry::folder());
}

TEST_F(GeneralSettingsTest, AReasonWithAPercentSignIsLoggedAsItIs)
{
    // An entry that cannot go: a folder of that name is not ours, so it is left; make the
    // write fail with a reason that holds "%" instead, through a folder named so.
    const QString odd = tree.dir(QStringLiteral("100%d config"));
    // Moves the config folder to one whose name holds "%d", so that the path, and with it the
    // failure reason, contains a format specifier.
    desktop.environment().set("XDG_CONFIG_HOME", odd);
    writeFile(odd + QStringLiteral("/autostart"), "not a folder");
    test::LogCapture log("com.fenwickery.wrenfold.settings");
    LaunchAtLoginService::setEnabled(true);
    ASSERT_EQ(log.lines().size(), 1);
    EXPECT_TRUE(log.lines().first().startsWith(QStringLiteral("LaunchAtLoginService: register failed: cannot make the folder ")));
    // If the reason were used as a format string, "%d" would be replaced or garbled and "100%d
    // config" would not come out whole.
    EXPECT_TRUE(log.lines().first().contains(QStringLiteral("100%d config"))) << log.lines().first().toStdString();
}

TEST_F(GeneralSettingsTest, TheStartFolderShowsItsPresetOrItsLastName)
{
    // Points Downloads at a folder called Incoming, so the title "Downloads" can only come from
    // this setting and not from the folder's own name.
    writeFile(desktop.configHome() + QStringLiteral("/user-dirs.dirs"), "XDG_DOWNLOAD_DIR=\"$HOME/Incoming\"\n");
    const QString home = platform::homeFolderPath();
    const QString gone = tree.dir(QStringLiteral("Gone Away"));
    // The folder is made and then removed, which shows that a name can be given for a path that no
    // longer exists.
    QDir(gone).removeRecursively();
    // Presets are matched on the exact stored text. With Downloads at ~/Incoming, the stored path
    // "…/Incoming" shows as "Downloads", but "…/Incoming/" with its slash matches no preset and
    // shows its last folder name, "Incoming". An empty setting counts as the home folder, and the
    // start page is stored as a marker instead of a path.
    const std::pair<QString, QString> cases[] = {
        {QString(), StartFolder::homeTitle()},
        {QStringLiteral("__wrenfold.startPage"), QStringLiteral("Home")},
        {home, StartFolder::homeTitle()},
        {home + QStringLiteral("/Incoming"), QStringLiteral("Downloads")},
        {home + QStringLiteral("/Incoming/"), QStringLiteral("Incoming")},
        {home + QStringLiteral("/Documents"), QStringLiteral("Documents")},
        {gone, QStringLiteral("Gone Away")},
        {QStringLiteral("/media/data/Projects"), QStringLiteral("Projects")},
    };
    for (const auto &[stored, shown] : cases) {
        SCOPED_TRACE(stored.toStdString());
        EXPECT_EQ(StartFolder::displayName(stored), shown);
    }
    // Index 4 is Downloads, after Home, the home folder, Desktop and Documents. The menu below
    // lists the presets in that order.
    EXPECT_EQ(StartFolder::presets().at(4).storedPath, home + QStringLiteral("/Incoming"));

    // The picker follows the stored text, and its menu stores the presets' paths.
    DefaultFolderPicker picker;
    // Set after the picker was made, so the label has to follow the store by itself, and without a
    // wait.
    defaults.setString(QLatin1String(StartFolder::kSettingKey), gone);
    EXPECT_EQ(picker.label(), QStringLiteral("Gone Away"));
    QStringList items;
    for (QAction *action : picker.popup()->actions()) {
        items.append(action->isSeparator() ? QStringLiteral("-") : action->text());
        // The stored folder is none of the presets, so no menu item may carry a check mark.
        EXPECT_FALSE(action->isChecked());
    }
    EXPECT_EQ(items, (QStringList{"Home", StartFolder::homeTitle(), "Desktop", "Documents", "Downloads", "-", "Choose Folder…"}));
    picker.popup()->actions().at(0)->trigger();
    EXPECT_EQ(defaults.stringValue(QLatin1String(StartFolder::kSettingKey)), QStringLiteral("__wrenfold.startPage"));
    EXPECT_EQ(picker.label(), QStringLiteral("Home"));
}

TEST_F(GeneralSettingsTest, ChooseFolderStoresTheChosenFolderAndCancelChangesNothing)
{
    const QString chosen = tree.dir(QStringLiteral("Work/Projects"));
    // No folder stands at this path, so the chooser can't open there and has to fall back to the
    // home folder.
    const QString gone = tree(QStringLiteral("deleted"));
    defaults.setString(QLatin1String(StartFolder::kSettingKey), gone);
    // The answer takes a detour, "Work/Projects/../Projects/". What gets stored must be the plain
    // path "Work/Projects" under the tree, without the ".." and the closing slash.
    std::optional<QList<QUrl>> answer = QList<QUrl>{platform::fileUrl(chosen + QStringLiteral("/../Projects/"))};
    platform::FileChooser &chooser = platform::FileChooser::shared();
    // `answer` is captured by reference, so the test can change the reply between two questions.
    // Without a value the reply is an empty list, which stands for a cancel.
    chooser.setTestAnswerer([&answer](const platform::FileChooserOptions &) { return answer.value_or(QList<QUrl>()); });
    DefaultFolderPicker picker;

    picker.chooseFolder();
    ASSERT_TRUE(test::waitUntil([&] { return picker.label() == QStringLiteral("Projects"); }, 20000));
    EXPECT_EQ(defaults.stringValue(QLatin1String(StartFolder::kSettingKey)), chosen);
    ASSERT_EQ(chooser.requests().size(), 1);
    // A copy, so it stays valid when the second question is added to the request list.
    const platform::FileChooserOptions asked = chooser.requests().first();
    EXPECT_EQ(asked.title, QStringLiteral("Choose a Start Folder"));
    EXPECT_EQ(asked.acceptLabel, QStringLiteral("Choose"));
    EXPECT_EQ(asked.directory, platform::fileUrl(platform::homeFolderPath())) << "a deleted folder opens at home";

    // Now at the stored folder; a cancel keeps it.
    answer = std::nullopt;
    picker.chooseFolder();
    ASSERT_TRUE(test::waitUntil([&] { return chooser.requests().size() == 2; }, 20000));
    EXPECT_EQ(chooser.requests().at(1).directory, platform::fileUrl(chosen));
    // The reply comes later than the question: wait for a later event to have run.
    bool later = false;
    // Posted events run in the order they were posted, so a reply that was queued before this one
    // has been handled once `later` is true. Without the wait, the check below could pass merely
    // because the reply had not arrived.
    QMetaObject::invokeMethod(&picker, [&later] { later = true; }, Qt::QueuedConnection);
    ASSERT_TRUE(test::waitUntil([&] { return later; }, 20000));
    EXPECT_EQ(defaults.stringValue(QLatin1String(StartFolder::kSettingKey)), chosen);
}

TEST_F(GeneralSettingsTest, HomeReadsAsTildeOnlyAsAWholeLeadingFolder)
{
    // "/home/alice2/Pictures" begins with the letters of "/home/al" but lies in another folder. A
    // bare prefix test would turn it into "~ice2/Pictures".
    const std::pair<const char *, const char *> cases[] = {
        {"/home/al/Pictures", "~/Pictures"}, {"/home/alice2/Pictures", "/home/alice2/Pictures"},
        {"/home/al", "~"},                   {"/media/al/Pictures", "/media/al/Pictures"},
    };
    for (const auto &[path, shown] : cases)
        EXPECT_EQ(GeneralSettings::tildePath(QLatin1String(path), QStringLiteral("/home/al")), QLatin1String(shown)) << path;
}

TEST_F(GeneralSettingsTest, RememberedDevicesListWithTheirFoldersAndForgetAtOnce)
{
    auto empty = makePage();
    EXPECT_EQ(titles(empty->deviceRows()), QStringList{QStringLiteral("Photo import folder (first)")});
    // The row shown for an empty list has no buttons, since there is no device to choose a folder
    // for or to forget.
    EXPECT_FALSE(empty->deviceRows().first()->trailing());

    const QString phoneFolder = tree.dir(QStringLiteral("Pictures/Phone"));
    const QString padFolder = tree.dir(QStringLiteral("Pictures/Pad"));
    DeviceImport::remember(platform::fileUrl(phoneFolder), QStringLiteral("UDID-1"), QStringLiteral("Al's iPhone"), MobileDevice::Class::iPhone,
                           defaults);
    DeviceImport::remember(platform::fileUrl(padFolder), QStringLiteral("UDID-2"), QStringLiteral("Al's iPad"), MobileDevice::Class::iPad,
                           defaults);
    // Shown again, the page reads the list again.
    empty->show();
    // The empty list already has one row, so a count of two can't be reached before the new list
    // is in.
    ASSERT_TRUE(test::waitUntil([&] { return empty->deviceRows().size() == 2; }, 20000));
    // The same page under a fitting name; `empty` is null from here on.
    auto page = std::move(empty);
    EXPECT_EQ(titles(page->deviceRows()), (QStringList{QStringLiteral("Al's iPhone (first)"), QStringLiteral("Al's iPad")}));
    const QString home = platform::homeFolderPath();
    // Makes sure that cutting `home.size()` characters off below removes exactly the home path and
    // leaves the slash that follows the tilde.
    ASSERT_TRUE(phoneFolder.startsWith(home + u'/'));
    EXPECT_TRUE(page->deviceRows().first()->subtitle()->contains(u'~' + phoneFolder.mid(home.size())))
        << page->deviceRows().first()->subtitle()->toStdString();
    test::expectEveryControlNamed(page.get());

    // Forget on the second row forgets that device only.
    auto forgetOn = [](SettingsRow *row) { return row->trailing()->findChild<PillStyleButton *>(QStringLiteral("settings.importFolder.forget")); };
    // The rows are looked up anew for each click, because forgetting a device makes the page read
    // its list again.
    click(forgetOn(page->deviceRows().at(1)));
    // Waits for the read to finish as well, so that the next click does not land on a row that is
    // about to be replaced.
    ASSERT_TRUE(test::waitUntil([&] { return page->deviceRows().size() == 1 && page->deviceListRead(); }, 20000));
    EXPECT_EQ(titles(page->deviceRows()), QStringList{QStringLiteral("Al's iPhone (first)")});
    click(forgetOn(page->deviceRows().at(0)));
    // The count can't tell these states apart, since one device and the empty list both give a
    // single row. The title does.
    ASSERT_TRUE(test::waitUntil([&] {
        return page->deviceListRead() && titles(page->deviceRows()) == QStringList{QStringLiteral("Photo import folder (first)")};
    }, 20000));
    EXPECT_FALSE(defaults.contains(DeviceImport::folderKey(QStringLiteral("UDID-1"))));
}

TEST_F(GeneralSettingsTest, ChooseOnADeviceRowAsksForItsFolderAndShowsTheNewOne)
{
    const QString before = tree.dir(QStringLiteral("Pictures/Before"));
    const QString after = tree.dir(QStringLiteral("Pictures/After"));
    // The class differs from the one the device's name suggests, so a class worked out again while
    // storing the new folder would be noticed at the end.
    DeviceImport::remember(platform::fileUrl(before), QStringLiteral("UDID-1"), QStringLiteral("Al's iPhone"), MobileDevice::Class::iPod,
                           defaults);
    platform::FileChooser::shared().setTestAnswerer([&](const platform::FileChooserOptions &) { return QList<QUrl>{platform::fileUrl(after)}; });
    auto page = makePage();
    ASSERT_EQ(page->deviceRows().size(), 1);
    click(page->deviceRows().first()->trailing()->findChild<PillStyleButton *>(QStringLiteral("settings.importFolder.choose")));
    // There is one row before and after the choice, so the folder name in the subtitle is what
    // shows that the new one has arrived.
    ASSERT_TRUE(test::waitUntil([&] {
        return page->deviceListRead() && page->deviceRows().size() == 1 && page->deviceRows().first()->subtitle()->contains(QStringLiteral("After"));
    }, 20000));
    ASSERT_EQ(platform::FileChooser::shared().requests().size(), 1);
    EXPECT_EQ(platform::FileChooser::shared().requests().first().acceptLabel, QStringLiteral("Import Here"));
    // The chooser opens at the folder remembered so far, not at home.
    EXPECT_EQ(platform::FileChooser::shared().requests().first().directory, platform::fileUrl(before));
    EXPECT_EQ(defaults.stringValue(DeviceImport::classKey(QStringLiteral("UDID-1"))), MobileDevice::classText(MobileDevice::Class::iPod))
        << "the stored class is left as it was";
}

TEST_F(GeneralSettingsTest, ThePillButtonsShowAFocusRingForTheKeyboardOnly)
{
    QWidget holder;
    auto *layout = new QVBoxLayout(&holder);
    auto *other = new PillStyleButton(QStringLiteral("Other"));
    PillButtonStyle compact;
    compact.compact = true;
    auto *save = new PillStyleButton(QStringLiteral("Save"), compact);
    layout->addWidget(other);
    layout->addWidget(save);
    holder.show();
    holder.activateWindow();
    // A widget gets the keyboard focus only in an active window; without this the focus checks
    // would say nothing about the ring.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&holder));

    // Taken before the button ever had the focus, as the picture to compare the later ones with.
    const QImage plain = save->grab().toImage();
    save->setFocus(Qt::MouseFocusReason);
    EXPECT_FALSE(save->showsFocusRing());
    EXPECT_EQ(save->grab().toImage(), plain) << "a click shows no ring";
    other->setFocus(Qt::TabFocusReason);
    // The focus moves on by a real Tab key press, so the reason that reaches the button is the one
    // a keyboard user causes.
    QTest::keyClick(other, Qt::Key_Tab);
    ASSERT_TRUE(save->hasFocus());
    EXPECT_TRUE(save->showsFocusRing());
    EXPECT_NE(save->grab().toImage(), plain) << "the ring is drawn";
    other->setFocus(Qt::MouseFocusReason);
    EXPECT_FALSE(save->showsFocusRing());
}

TEST_F(GeneralSettingsTest, EveryControlOfThePageIsNamed)
{
    auto page = makePage();
    page->show();
    // The lower bound keeps the check from passing on a page where hardly any controls were found.
    EXPECT_GE(test::expectEveryControlNamed(page.get()), 4);
    EXPECT_EQ(page->languagePicker()->accessibleName(), QStringLiteral("Display language: English"));
    EXPECT_EQ(page->folderPicker()->accessibleName(), QStringLiteral("Open at this folder: ") + StartFolder::homeTitle());
}

TEST_F(GeneralSettingsTest, YourFileManagerSitsBetweenActivityAndTheDevices)
{
    auto page = makePage();
    // Positions are compared below, so the page needs a size and must be shown for its layout to
    // run.
    page->resize(620, 2400);
    page->show();
    const auto *section = page->findChild<FolderHandlerSection *>();
    ASSERT_NE(section, nullptr);
    // Gives a label's top edge in the page's coordinates, so labels inside different parents can
    // be compared. A title that isn't found gives -1.
    const auto labelAt = [&](const QString &title) -> int {
        for (const SettingsGroupLabel *label : page->findChildren<SettingsGroupLabel *>()) {
            if (label->title() == title)
                return label->mapTo(page.get(), QPoint()).y();
        }
        return -1;
    };
    const int activity = labelAt(QStringLiteral("Activity"));
    const int devices = labelAt(QStringLiteral("iPhone & iPad"));
    const int fileManager = labelAt(QStringLiteral("Your File Manager"));
    ASSERT_GE(activity, 0);
    ASSERT_GE(devices, 0);
    // As `activity` is at least 0, this also fails when the file manager label is missing and its
    // position is -1.
    EXPECT_GT(fileManager, activity);
    EXPECT_LT(fileManager, devices);
    EXPECT_EQ(section->toggle()->accessibleName(), QStringLiteral("Open folders in Wrenfold"));
}

namespace {
// Set for the child process alone. The parent test skips itself when it is set, and the child test
// when it isn't.
constexpr char kTrayChild[] = "WF_GENERAL_SETTINGS_TRAY_CHILD";
} // namespace

TEST_F(GeneralSettingsTest, TheStatusAreaSwitchAddsAndRemovesOneIcon)
{
    // Keeps a child run from starting a further child.
    if (qEnvironmentVariableIsSet(kTrayChild))
        GTEST_SKIP() << "this is the child run";
    if (const std::optional<QString> missing = test::missingForXvfbChild())
        GTEST_SKIP() << "needs " << missing->toStdString();
    if (!test::hasProgram(QStringLiteral("trayer")))
        GTEST_SKIP() << "needs trayer";
    // The filter has to match the name of the next test exactly, or the child would not run it.
    test::expectPassesUnderXvfb(kTrayChild, QStringLiteral("GeneralSettingsTest.TheStatusAreaSwitchAddsAndRemovesOneIconChild"));
}

TEST_F(GeneralSettingsTest, TheStatusAreaSwitchAddsAndRemovesOneIconChild)
{
    if (!qEnvironmentVariableIsSet(kTrayChild))
        GTEST_SKIP() << "runs under Xvfb, started by TheStatusAreaSwitchAddsAndRemovesOneIcon";
    QProcess tray;
    tray.start(QStringLiteral("trayer"), {QStringLiteral("--edge"), QStringLiteral("top"), QStringLiteral("--width"), QStringLiteral("10")});
    ASSERT_TRUE(tray.waitForStarted());
    // Runs on an early return from a failed ASSERT too. It was made after `tray` and so runs
    // before that object is destroyed, which lets the program end before its QProcess goes.
    const auto stop = qScopeGuard([&] {
        test::signalChild(tray, SIGTERM);
        tray.waitForFinished();
    });
    // A started tray program needs a moment to take over the tray selection. The page is built
    // after this wait because its switch is expected to be enabled.
    ASSERT_TRUE(test::waitUntil([] { return MenuBarController::isAvailable(); }, 20000)) << "trayer took no tray selection";

    auto page = makePage();
    page->show();
    SettingsToggle *toggle = page->toggle(QLatin1String(GeneralSettings::kShowInMenuBarKey));
    ASSERT_TRUE(toggle->isEnabled());
    EXPECT_EQ(page->row(QStringLiteral("Show in the status area"))->subtitle(),
              QStringLiteral("A small Wrenfold icon in your panel, for quick access."));
    MenuBarController &controller = MenuBarController::shared();
    click(toggle);
    ASSERT_TRUE(controller.statusItem());
    QSystemTrayIcon *item = controller.statusItem();
    controller.update();
    EXPECT_EQ(controller.statusItem(), item) << "a second update adds no second icon";
    // The icon may hang below the application or below the controller, so both are searched and
    // the counts added.
    EXPECT_EQ(QCoreApplication::instance()->findChildren<QSystemTrayIcon *>().size()
                  + controller.findChildren<QSystemTrayIcon *>().size(),
              1);
    click(toggle);
    EXPECT_FALSE(controller.statusItem());
    // Switching off stores an explicit false instead of removing the key.
    EXPECT_EQ(defaults.boolValue(QLatin1String(GeneralSettings::kShowInMenuBarKey)), false);
}

TEST_F(GeneralSettingsTest, WithoutAStatusAreaTheSwitchIsOffAndSaysWhy)
{
    // The reverse of the test above: it needs a session without a status area.
    if (MenuBarController::isAvailable())
        GTEST_SKIP() << "this session shows status icons";
    // Stored before the page is built, to show that a choice made on another desktop survives one
    // where the switch can't be used.
    defaults.setBool(QLatin1String(GeneralSettings::kShowInMenuBarKey), true);
    auto page = makePage();
    SettingsToggle *toggle = page->toggle(QLatin1String(GeneralSettings::kShowInMenuBarKey));
    EXPECT_FALSE(toggle->isEnabled());
    EXPECT_TRUE(toggle->isChecked()) << "the stored choice is shown and kept";
    EXPECT_EQ(page->row(QStringLiteral("Show in the status area"))->subtitle(), MenuBarController::unavailableText());
    EXPECT_EQ(defaults.boolValue(QLatin1String(GeneralSettings::kShowInMenuBarKey)), true);
}
