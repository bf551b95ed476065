#include "settings/FolderHandler.h"

#include "app/GlobalHotkeyService.h"
#include "platform/DefaultsStore.h"
#include "platform/FileManagerActivation.h"
#include "platform/MimeApplications.h"
#include "platform/MimeAppsList.h"
#include "settings/FolderHandlerState.h"
#include "settings/ShortcutSettings.h"
#include "settings/widgets/FolderHandlerSection.h"
#include "settings/widgets/SettingsRow.h"
#include "settings/widgets/SettingsToggle.h"

#include "support/DesktopSandbox.h"
#include "support/PrivateBus.h"
#include "support/TestSupport.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFileInfo>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusConnectionInterface>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusVirtualObject>
#include <QtWidgets/QLabel>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace wf::test {
namespace {

const QString kFolders = QStringLiteral("inode/directory");
const QString kOurs = QStringLiteral("com.fenwickery.wrenfold.desktop");
const QString kStandIn = QStringLiteral("standin-files.desktop");

/// A connection name of its own for each connection: a name reused would hand back the
/// connection to an earlier test's bus.
QString connectionName(const char *prefix)
{
    static int count = 0;
    return QStringLiteral("%1-%2").arg(QLatin1String(prefix)).arg(++count);
}

/// The answer of a coroutine, waited for with a generous deadline.
std::optional<bool> awaited(QCoro::Task<bool> task)
{
    std::optional<bool> answer;
    auto run = [&]() -> QCoro::Task<> { answer = co_await std::move(task); };
    QCoro::Task<> running = run();
    if (!waitUntil([&] { return answer.has_value(); }, 30000))
        return std::nullopt;
    return answer;
}

class FolderHandlerTest : public ::testing::Test
{
protected:
    DesktopSandbox desktop;
    TempTree files;
    platform::MemoryDefaultsStore defaults;
    QString program; ///< what the activation file names

    void SetUp() override
    {
        platform::DefaultsStore::setShared(&defaults);
        program = files.file(QStringLiteral("bin/wrenfold"), "#!/bin/sh\nexit 0\n");
        ::chmod(QFile::encodeName(program).constData(), 0755);
        FolderHandler::setExecutableForTesting(program);
        // Both programs claim folders; the system's own list makes the stand-in the desktop's choice.
        desktop.application(desktop.systemApplications(), kOurs, {kFolders});
        desktop.application(desktop.systemApplications(), kStandIn, {kFolders});
        DesktopSandbox::write(desktop.configDir() + QStringLiteral("/mimeapps.list"),
                              "[Default Applications]\ninode/directory=standin-files.desktop;\n");
        platform::MimeApplications::shared().reload();
    }
    void TearDown() override
    {
        FolderHandler::setExecutableForTesting({});
        FolderHandler::setBusForTesting(std::nullopt);
        platform::DefaultsStore::setShared(nullptr);
        platform::MimeApplications::shared().reload();
    }

    QString listPath() const { return desktop.configHome() + QStringLiteral("/mimeapps.list"); }
    std::optional<bool> wish() const { return defaults.boolValue(QString::fromLatin1(FolderHandler::kWishKey)); }
    /// What xdg-mime and gio name for folders.
    static QString xdgMimeDefault()
    {
        return QString::fromUtf8(run(QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("default"), kFolders}).out.trimmed());
    }
    static QString gioDefault()
    {
        const QByteArray out = run(QStringLiteral("gio"), {QStringLiteral("mime"), kFolders}).out;
        const QByteArray first = out.split('\n').value(0);
        return QString::fromUtf8(first.mid(first.lastIndexOf(':') + 1).trimmed());
    }
};

TEST_F(FolderHandlerTest, TheRealToolsFollowTheSwitchOnAndOff)
{
    PrivateBus bus;
    if (bus.address().isEmpty())
        GTEST_SKIP() << "no dbus-daemon";
    FolderHandler::setBusForTesting(bus.connect(connectionName("folderHandlerTools")));
    ASSERT_FALSE(FolderHandler::shared().opensFolders());

    EXPECT_EQ(awaited(FolderHandler::shared().setDefault(true)), true);
    EXPECT_EQ(wish(), true);
    EXPECT_TRUE(FolderHandler::shared().opensFolders());
    EXPECT_EQ(platform::FileManagerActivation::namedExecutable(), program);
    EXPECT_TRUE(FolderHandler::shared().isFileViewer());
    if (hasProgram(QStringLiteral("xdg-mime"))) {
        EXPECT_EQ(xdgMimeDefault(), kOurs);
    }
    if (hasProgram(QStringLiteral("gio"))) {
        EXPECT_EQ(gioDefault(), kOurs);
    }

    EXPECT_EQ(awaited(FolderHandler::shared().setDefault(false)), true);
    EXPECT_EQ(wish(), false);
    EXPECT_FALSE(FolderHandler::shared().opensFolders());
    EXPECT_FALSE(QFileInfo::exists(platform::FileManagerActivation::filePath()));
    EXPECT_FALSE(FolderHandler::shared().isFileViewer());
    if (hasProgram(QStringLiteral("xdg-mime"))) {
        EXPECT_EQ(xdgMimeDefault(), kStandIn);
    }
    if (hasProgram(QStringLiteral("gio"))) {
        EXPECT_EQ(gioDefault(), kStandIn);
    }
    EXPECT_EQ(platform::MimeAppsList::read(listPath()), QByteArray("[Default Applications]\n\n[Added Associations]\n"));
}

TEST_F(FolderHandlerTest, ADesktopListThatKeepsFoldersBlocksOnlyTheOpener)
{
    desktop.environment().set("XDG_CURRENT_DESKTOP", QStringLiteral("GNOME"));
    DesktopSandbox::write(desktop.configHome() + QStringLiteral("/gnome-mimeapps.list"),
                          "[Default Applications]\ninode/directory=standin-files.desktop;\n");
    platform::MimeApplications::shared().reload();
    PrivateBus bus;
    if (bus.address().isEmpty())
        GTEST_SKIP() << "no dbus-daemon";
    FolderHandler::setBusForTesting(bus.connect(connectionName("folderHandlerBlocked")));

    FolderHandlerSection section;
    section.show();
    section.toggle()->click();
    EXPECT_TRUE(section.toggle()->isChecked()) << "the switch moves at once";
    ASSERT_TRUE(waitUntil([&] { return section.state()->blocked(); }, 30000));
    EXPECT_TRUE(section.toggle()->isChecked());
    EXPECT_EQ(section.row(QStringLiteral("Open folders in Wrenfold"))->subtitle(), FolderHandlerSection::blockedSubtitle());
    EXPECT_EQ(wish(), true);
    EXPECT_TRUE(QFileInfo::exists(platform::FileManagerActivation::filePath()));
    EXPECT_EQ(platform::MimeAppsList::read(desktop.configHome() + QStringLiteral("/gnome-mimeapps.list")),
              QByteArray("[Default Applications]\ninode/directory=standin-files.desktop;\n"))
        << "the desktop's own list is never written";

    // A page shown in that state says the same without a flip.
    FolderHandlerSection again;
    again.show();
    ASSERT_TRUE(waitUntil([&] { return again.state()->blocked(); }, 30000));
    EXPECT_TRUE(again.toggle()->isChecked());
    EXPECT_EQ(again.row(QStringLiteral("Open folders in Wrenfold"))->subtitle(), FolderHandlerSection::blockedSubtitle());

    // With no bus either, nothing took the wish: it is forgotten and the switch goes off.
    FolderHandler::setBusForTesting(QDBusConnection(QString()));
    FolderHandlerSection noBus;
    noBus.show();
    noBus.toggle()->click();
    ASSERT_TRUE(waitUntil([&] { return wish() == false; }, 30000));
    ASSERT_TRUE(waitUntil([&] { return !noBus.toggle()->isChecked(); }, 30000));
    EXPECT_FALSE(noBus.state()->blocked()) << "blocked only while show in folder still comes here";
}

TEST_F(FolderHandlerTest, TheSwitchNeedsOurInstalledDesktopEntry)
{
    PrivateBus bus;
    if (bus.address().isEmpty())
        GTEST_SKIP() << "no dbus-daemon";
    FolderHandler::setBusForTesting(bus.connect(connectionName("folderHandlerInstalled")));
    const QString systemEntry = desktop.systemApplications() + u'/' + kOurs;
    const QString userEntry = desktop.userApplications() + u'/' + kOurs;
    struct Case {
        const char *name;
        QString entry; // where our desktop entry is installed; empty: nowhere
    };
    const Case cases[] = {
        {"run from a build folder, no entry anywhere", {}},
        {"the entry in the person's applications folder", desktop.userApplications()},
        {"the entry in the system's applications folder", desktop.systemApplications()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(systemEntry);
        QFile::remove(userEntry);
        QFile::remove(listPath());
        QFile::remove(platform::FileManagerActivation::filePath());
        defaults.remove(QString::fromLatin1(FolderHandler::kWishKey));
        if (!c.entry.isEmpty())
            desktop.application(c.entry, kOurs, {kFolders});
        platform::MimeApplications::shared().reload();
        const bool installed = !c.entry.isEmpty();

        FolderHandlerSection section;
        section.show();
        SettingsRow *row = section.row(QStringLiteral("Open folders in Wrenfold"));
        ASSERT_TRUE(row);
        const QString reason = installed ? FolderHandlerSection::normalSubtitle() : FolderHandlerSection::notInstalledSubtitle();
        ASSERT_TRUE(waitUntil([&] { return section.toggle()->isEnabled() == installed && row->subtitle() == reason; }, 30000))
            << row->subtitle().value_or(QString()).toStdString();
        EXPECT_FALSE(section.toggle()->isChecked());
        section.toggle()->click();
        if (installed) {
            ASSERT_TRUE(waitUntil([&] { return FolderHandler::shared().opensFolders(); }, 30000));
            EXPECT_TRUE(platform::MimeAppsList::read(listPath()).contains("[Default Applications]\ninode/directory=" + kOurs.toUtf8() + ';'));
            EXPECT_TRUE(waitUntil([&] { return section.toggle()->isChecked() && row->subtitle() == reason; }, 30000));
            if (hasProgram(QStringLiteral("xdg-mime"))) {
                EXPECT_EQ(xdgMimeDefault(), kOurs);
            }
        } else {
            EXPECT_FALSE(section.toggle()->isChecked()) << "a greyed switch does not move";
            // Asked all the same (an old settings file, a script), it writes nothing.
            EXPECT_EQ(awaited(FolderHandler::shared().setDefault(true)), false);
            EXPECT_FALSE(QFileInfo::exists(listPath())) << platform::MimeAppsList::read(listPath()).constData();
            EXPECT_FALSE(QFileInfo::exists(platform::FileManagerActivation::filePath()));
            EXPECT_NE(wish(), true) << "a wish that cannot be met is forgotten";
            if (hasProgram(QStringLiteral("xdg-mime"))) {
                EXPECT_EQ(xdgMimeDefault(), kStandIn) << "the desktop's choice still opens folders";
            }
            FolderHandlerSection again;
            again.show();
            EXPECT_TRUE(waitUntil([&] { return !again.toggle()->isEnabled(); }, 30000));
            EXPECT_FALSE(again.toggle()->isChecked());
            EXPECT_EQ(again.row(QStringLiteral("Open folders in Wrenfold"))->subtitle(), FolderHandlerSection::notInstalledSubtitle());
        }
    }
}

// Switching off hands folders to another application even where the desktop names none and
// ours comes first among those that claim them; where ours is the only one, the switch says so
// and stays on, greyed, instead of reading on again after a flip that changed nothing.
TEST_F(FolderHandlerTest, SwitchingOffHandsFoldersOnOrSaysNoOtherAppOpensThem)
{
    PrivateBus bus;
    if (bus.address().isEmpty())
        GTEST_SKIP() << "no dbus-daemon";
    FolderHandler::setBusForTesting(bus.connect(connectionName("folderHandlerSole")));
    // No desktop's choice: the lookup takes the claimants in their order, ours first.
    QFile::remove(desktop.configDir() + QStringLiteral("/mimeapps.list"));
    platform::MimeApplications::shared().reload();
    ASSERT_TRUE(FolderHandler::shared().opensFolders()) << "ours is first among the claimants";
    ASSERT_TRUE(FolderHandler::shared().hasOtherOpener());

    EXPECT_EQ(awaited(FolderHandler::shared().setDefault(false)), true);
    EXPECT_FALSE(FolderHandler::shared().opensFolders());
    EXPECT_TRUE(platform::MimeAppsList::read(listPath()).contains("[Default Applications]\ninode/directory=" + kStandIn.toUtf8() + ';'))
        << platform::MimeAppsList::read(listPath()).constData();
    if (hasProgram(QStringLiteral("xdg-mime"))) {
        EXPECT_EQ(xdgMimeDefault(), kStandIn);
    }

    // Ours the only application for folders.
    QFile::remove(listPath());
    QFile::remove(desktop.systemApplications() + u'/' + kStandIn);
    platform::MimeApplications::shared().reload();
    ASSERT_TRUE(FolderHandler::shared().opensFolders());
    ASSERT_FALSE(FolderHandler::shared().hasOtherOpener());
    FolderHandlerSection section;
    section.show();
    SettingsRow *row = section.row(QStringLiteral("Open folders in Wrenfold"));
    ASSERT_TRUE(row);
    ASSERT_TRUE(waitUntil([&] { return section.state()->soleOpener(); }, 30000));
    EXPECT_TRUE(section.toggle()->isChecked());
    EXPECT_FALSE(section.toggle()->isEnabled()) << "there is nobody to hand folders to";
    EXPECT_EQ(row->subtitle(), FolderHandlerSection::soleOpenerSubtitle());
    // Asked all the same (a script), it answers that folders still come here.
    EXPECT_EQ(awaited(FolderHandler::shared().setDefault(false)), false);
    EXPECT_TRUE(FolderHandler::shared().opensFolders());
    EXPECT_NE(wish(), true);

    // Another application installed later: the switch can go off again.
    desktop.application(desktop.systemApplications(), kStandIn, {kFolders});
    platform::MimeApplications::shared().reload();
    FolderHandlerSection again;
    again.show();
    ASSERT_TRUE(waitUntil([&] { return again.toggle()->isEnabled() && again.toggle()->isChecked(); }, 30000));
    again.toggle()->click();
    EXPECT_TRUE(waitUntil([&] { return !FolderHandler::shared().opensFolders() && !again.toggle()->isChecked(); }, 30000));
    EXPECT_EQ(again.row(QStringLiteral("Open folders in Wrenfold"))->subtitle(), FolderHandlerSection::normalSubtitle());
}

// The program the bus starts for "Show in folder": it takes the name, records the one call it
// gets, answers it and waits to be told to go. Runs only when the bus starts it.
TEST(FolderHandlerChild, AnswersOneShowItems)
{
    const QString record = qEnvironmentVariable("WF_FILE_MANAGER_RECORD");
    if (record.isEmpty())
        GTEST_SKIP() << "only as the program the bus starts";
    QDBusConnection bus = QDBusConnection::connectToBus(qEnvironmentVariable("DBUS_STARTER_ADDRESS"), QStringLiteral("child"));
    ASSERT_TRUE(bus.isConnected());
    struct Recorder : QDBusVirtualObject {
        QString path;
        QString introspect(const QString &) const override { return {}; }
        bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
        {
            QFile file(path);
            // gdbus asks what the object offers before it calls.
            if (message.member() != u"Introspect" && file.open(QIODevice::WriteOnly | QIODevice::Append))
                file.write(message.member().toUtf8() + ' ' + message.arguments().value(0).toStringList().join(u',').toUtf8() + '\n');
            connection.send(message.createReply());
            return true;
        }
    } recorder;
    recorder.path = record;
    ASSERT_TRUE(bus.registerVirtualObject(QStringLiteral("/org/freedesktop/FileManager1"), &recorder));
    ASSERT_TRUE(bus.registerService(QStringLiteral("org.freedesktop.FileManager1")));
    EXPECT_TRUE(waitUntil([] { return QFileInfo::exists(qEnvironmentVariable("WF_FILE_MANAGER_QUIT")); }, 60000));
}

TEST_F(FolderHandlerTest, ShowInFolderStartsTheNamedProgramUntilTheSwitchGoesOff)
{
    if (!hasProgram(QStringLiteral("gdbus")))
        GTEST_SKIP() << "no gdbus";
    const QString services = desktop.dataHome() + QStringLiteral("/dbus-1/services");
    QDir().mkpath(services);
    std::unique_ptr<PrivateBus> bus = PrivateBus::withServiceFolder(services);
    if (bus->address().isEmpty())
        GTEST_SKIP() << "no dbus-daemon";
    QDBusConnection connection = bus->connect(connectionName("folderHandlerShow"));
    FolderHandler::setBusForTesting(connection);
    const QString record = files(QStringLiteral("calls"));
    const QString quit = files(QStringLiteral("quit"));
    program = files.file(QStringLiteral("bin/file manager"),
                         QStringLiteral("#!/bin/sh\nWF_FILE_MANAGER_RECORD='%1' WF_FILE_MANAGER_QUIT='%2' exec '%3' "
                                        "--gtest_filter=FolderHandlerChild.AnswersOneShowItems\n")
                             .arg(record, quit, QCoreApplication::applicationFilePath())
                             .toUtf8());
    ::chmod(QFile::encodeName(program).constData(), 0755);
    FolderHandler::setExecutableForTesting(program);

    const auto showItems = [&] {
        return run(QStringLiteral("gdbus"), {QStringLiteral("call"), QStringLiteral("--address"), bus->address(), QStringLiteral("--timeout"),
                                             QStringLiteral("60"), QStringLiteral("--dest"), QStringLiteral("org.freedesktop.FileManager1"),
                                             QStringLiteral("--object-path"), QStringLiteral("/org/freedesktop/FileManager1"),
                                             QStringLiteral("--method"), QStringLiteral("org.freedesktop.FileManager1.ShowItems"),
                                             QStringLiteral("['file:///tmp/a']"), QStringLiteral("")},
                   90000);
    };
    ASSERT_EQ(awaited(FolderHandler::shared().setDefault(true)), true);
    EXPECT_TRUE(FolderHandler::shared().isFileViewer()) << "the name is free";
    // The bus reads its service folder again when it changes.
    ProcessResult call;
    ASSERT_TRUE(waitUntil([&] {
        call = showItems();
        return !call.err.contains("ServiceUnknown");
    }, 60000)) << call.err.constData();
    EXPECT_EQ(call.exitCode, 0) << call.err.constData();
    ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(record); }, 30000));
    QFile calls(record);
    ASSERT_TRUE(calls.open(QIODevice::ReadOnly));
    EXPECT_EQ(calls.readAll(), QByteArray("ShowItems file:///tmp/a\n"));
    EXPECT_FALSE(FolderHandler::shared().isFileViewer()) << "another program holds the name now";

    files.file(QStringLiteral("quit"));
    ASSERT_TRUE(waitUntil([&] { return !connection.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.FileManager1")).value(); },
                          60000));
    EXPECT_EQ(awaited(FolderHandler::shared().setDefault(false)), true);
    EXPECT_FALSE(QFileInfo::exists(platform::FileManagerActivation::filePath()));
    ASSERT_TRUE(waitUntil([&] {
        call = showItems();
        return call.err.contains("ServiceUnknown");
    }, 60000)) << call.err.constData();
    EXPECT_NE(call.exitCode, 0);
}

TEST_F(FolderHandlerTest, TheLaunchStepOnlyMendsAMovedProgram)
{
    const QString gone = files(QStringLiteral("old place/wrenfold"));
    const QString other = QStringLiteral("/bin/true");
    struct Case {
        const char *name;
        std::optional<bool> wish;
        std::optional<QString> named; // what the activation file names; none: no file
        std::optional<QString> expected;
    };
    const Case cases[] = {
        {"no wish", std::nullopt, gone, gone},
        {"the wish is false", false, gone, gone},
        {"a moved program", true, gone, program},
        {"another program that exists", true, other, other},
        {"a file the person removed", true, std::nullopt, std::nullopt},
        {"already right", true, program, program},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.wish)
            defaults.setBool(QString::fromLatin1(FolderHandler::kWishKey), *c.wish);
        else
            defaults.remove(QString::fromLatin1(FolderHandler::kWishKey));
        QFile::remove(platform::FileManagerActivation::filePath());
        if (c.named) {
            ASSERT_EQ(platform::FileManagerActivation::write(*c.named), std::nullopt);
        }
        FolderHandler::shared().restoreAtLaunch().waitForFinished();
        EXPECT_EQ(platform::FileManagerActivation::namedExecutable(), c.expected);
    }

    // An opener the person chose later elsewhere stays theirs.
    defaults.setBool(QString::fromLatin1(FolderHandler::kWishKey), true);
    DesktopSandbox::write(listPath(), "[Default Applications]\ninode/directory=standin-files.desktop;\n# chosen later\n");
    const QString before = files.file(QStringLiteral("list before"), platform::MimeAppsList::read(listPath()));
    platform::FileManagerActivation::write(gone);
    FolderHandler::shared().restoreAtLaunch().waitForFinished();
    EXPECT_EQ(run(QStringLiteral("cmp"), {before, listPath()}).exitCode, 0);
    EXPECT_FALSE(FolderHandler::shared().opensFolders());
}

struct RecordingGrabber : HotkeyGrabber {
    std::optional<std::uint32_t> keycode(const QString &key) override { return key.at(0).unicode(); }
    bool grab(std::uint32_t, int, std::uint32_t) override { return true; }
    void ungrab(std::uint32_t, int) override {}
};

TEST_F(FolderHandlerTest, TheDownloadRowShowsItsShortcutAndWhyItMayNotWork)
{
    GlobalHotkeyService::shared().replaceGrabberForTesting(std::make_unique<RecordingGrabber>());
    const auto restore = qScopeGuard([] {
        GlobalHotkeyService::shared().replaceGrabberForTesting(nullptr);
        ShortcutSettings::shared().resetForTesting();
    });
    ShortcutSettings::shared().setBinding(KeyboardShortcutBinding{QStringLiteral("d"), KeyboardShortcutBinding::control | KeyboardShortcutBinding::alt},
                                          CommandID::globalRevealDownload);
    FolderHandlerSection section;
    section.show();
    const std::optional<KeyboardShortcutBinding> binding = ShortcutSettings::shared().binding(CommandID::globalRevealDownload);
    ASSERT_TRUE(binding);
    EXPECT_TRUE(section.chip()->isVisible());
    EXPECT_EQ(section.chip()->text(), binding->displayString());
    SettingsRow *row = section.row(QStringLiteral("Show latest download"));
    ASSERT_TRUE(row);
    EXPECT_TRUE(row->subtitle()->endsWith(QStringLiteral("Change the shortcut under Keyboard.")));

    ShortcutSettings::shared().clearBinding(CommandID::globalRevealDownload);
    EXPECT_FALSE(section.chip()->isVisible()) << "no shortcut, no chip";

    GlobalHotkeyService::shared().replaceGrabberForTesting(nullptr);
    FolderHandlerSection unavailable;
    unavailable.show();
    EXPECT_TRUE(unavailable.row(QStringLiteral("Show latest download"))->subtitle()->endsWith(GlobalHotkeyService::unavailableText()));

    // Every control a person can reach has a name a screen reader reads.
    for (QWidget *control : {static_cast<QWidget *>(section.toggle()), static_cast<QWidget *>(section.chip())})
        EXPECT_FALSE(control->accessibleName().isEmpty()) << control->metaObject()->className();
    EXPECT_EQ(section.toggle()->accessibleName(), QStringLiteral("Open folders in Wrenfold"));
}

} // namespace
} // namespace wf::test
