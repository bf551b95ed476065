// The Servers settings page and its import sheet: the protocol groups, the defaults and what
// they write, importing from a sandbox home's FileZilla site list and SSH config (with the
// memory keyring, or gnome-keyring-daemon on a private bus), entries from outside that cannot
// be used, and a home whose files make a reader wait.
#include "remote/widgets/ServersSettings.h"

#include "app/ServerStoreHooks.h"
#include "model/locations/ServerStore.h"
#include "platform/DefaultsStore.h"
#include "remote/ServerDefaults.h"
#include "remote/ServerImportCheck.h"
#include "remote/ServersSettingsRules.h"
#include "remote/widgets/ServerImportSheet.h"
#include "remote/widgets/ServerRow.h"
#include "remote/widgets/ServerSheet.h"
#include "settings/SettingsSection.h"
#include "settings/widgets/SettingsGroupLabel.h"
#include "settings/widgets/SettingsPages.h"
#include "settings/widgets/SettingsRow.h"
#include "settings/widgets/SettingsToggle.h"
#include "sidebar/SidebarSections.h"
#include "sidebar/SidebarSectionsCache.h"
#include "ui/widgets/CapsuleSegments.h"
#include "ui/widgets/PillButtonStyle.h"

#include "support/DesktopKeyring.h"
#include "support/LogCapture.h"
#include "support/MemorySecrets.h"
#include "support/PrivateBus.h"
#include "support/SidebarRecords.h"
#include "support/SshfsMount.h"
#include "support/TestSupport.h"

#include <QtCore/QDir>
#include <QtCore/QScopeGuard>
#include <QtCore/QTimer>
#include <QtGui/QAccessible>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <csignal>

namespace wf {
namespace {

using test::remoteConnection;
using test::waitUntil;
namespace Rules = ServersSettingsRules;

// Leaves the user absent unless a test names one; absent is a different value from an empty user.
RemoteConnection server(RemoteScheme scheme, const char *host, const char *path = "/", std::optional<QString> user = std::nullopt)
{
    return remoteConnection(scheme, QString::fromUtf8(host), QString::fromUtf8(path), {}, user);
}

/// One FileZilla "Server" element from its fields, in order ("Pass@base64" marks the encoding).
QByteArray site(const QList<std::pair<QString, QString>> &fields)
{
    QByteArray xml = "<Server>\n";
    for (const auto &[name, value] : fields) {
        // "Pass@base64" splits into the element Pass and the attribute encoding="base64"; a name
        // without @ is one part and gets no attribute.
        const QStringList parts = name.split(u'@');
        xml += "  <" + parts.at(0).toUtf8();
        if (parts.size() > 1)
            xml += " encoding=\"" + parts.at(1).toUtf8() + '"';
        // Escaped, so that a value such as <b>bold</b> reaches the XML reader as text and does not
        // become elements of its own.
        xml += '>' + value.toHtmlEscaped().toUtf8() + "</" + parts.at(0).toUtf8() + ">\n";
    }
    return xml + "</Server>\n";
}

// Takes the site() results joined by +; each one closes its own element, so they can simply follow
// one another.
QByteArray siteManager(const QByteArray &servers)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<FileZilla3>\n<Servers>\n" + servers + "</Servers>\n</FileZilla3>\n";
}

// ---- Rules ------------------------------------------------------------------------------------

TEST(ServersSettingsRules, GroupsInTheirOrderWithStoredOrderInside)
{
    const RemoteConnection media = server(RemoteScheme::smb, "nas", "/Media");
    const RemoteConnection dav = server(RemoteScheme::webdav, "dav", "/a");
    const RemoteConnection davs = server(RemoteScheme::davs, "cloud", "/b");
    const RemoteConnection dav2 = server(RemoteScheme::webdav, "dav", "/c");
    const RemoteConnection box = server(RemoteScheme::sftp, "box");
    // Gives "title=count" for each group, so one list comparison checks which groups appear, in
    // what order and how full they are.
    const auto titles = [](const QList<Rules::GroupedServers> &groups) {
        QStringList shown;
        for (const Rules::GroupedServers &group : groups)
            shown << group.title + u'=' + QString::number(group.servers.size());
        return shown;
    };
    // Without servers there are no groups at all, not a list of empty ones.
    EXPECT_TRUE(Rules::groupedServers({}).isEmpty());
    EXPECT_EQ(titles(Rules::groupedServers({dav, media, davs, dav2})),
              (QStringList{"SMB · Windows & NAS shares=1", "WebDAV / DAVS=3"}));
    // The SMB group stands at index 0 although a WebDAV server was stored first, so index 1 is the
    // WebDAV group. Inside it the stored order dav, davs, dav2 has to survive.
    EXPECT_EQ(Rules::groupedServers({dav, media, davs, dav2}).at(1).servers, (QList<RemoteConnection>{dav, davs, dav2}))
        << "webdav and davs interleaved as stored";
    EXPECT_EQ(titles(Rules::groupedServers({media, box, server(RemoteScheme::ftp, "f"), server(RemoteScheme::ftps, "s")})),
              (QStringList{"SFTP · SSH File Transfer=1", "FTPS · FTP over TLS=1", "FTP · Plain (use FTPS when possible)=1",
                           "SMB · Windows & NAS shares=1"}));
    // Every scheme is in exactly one group.
    for (const RemoteScheme scheme : {RemoteScheme::smb, RemoteScheme::webdav, RemoteScheme::davs, RemoteScheme::sftp, RemoteScheme::ftp,
                                      RemoteScheme::ftps}) {
        // With 0 groups a saved server of that scheme would be missing from the page; with 2 it
        // would be listed twice.
        int groups = 0;
        for (const Rules::Group &group : Rules::groups())
            groups += group.schemes.contains(scheme) ? 1 : 0;
        EXPECT_EQ(groups, 1) << rawValue(scheme).toStdString();
    }
}

TEST(ServersSettingsRules, SpeedLabelsAndSentences)
{
    QStringList labels;
    for (const qint64 choice : Rules::speedLimitChoices())
        labels << Rules::speedLimitLabel(choice);
    EXPECT_EQ(labels, (QStringList{"No limit", "100 KB/s", "250 KB/s", "500 KB/s", "1 MB/s", "2 MB/s", "5 MB/s", "10 MB/s"}));
    // The stored limit can be a number that is no choice, so the label has to cope with any value:
    // a negative one reads as no limit, and 3000 reads as 3 KB/s.
    EXPECT_EQ(Rules::speedLimitLabel(-5), QStringLiteral("No limit"));
    EXPECT_EQ(Rules::speedLimitLabel(3000), QStringLiteral("3 KB/s"));

    EXPECT_EQ(Rules::keyringSubtitle(true), QStringLiteral("Encrypted by your desktop's keyring. Never written to disk in plain text."));
    EXPECT_EQ(Rules::keyringSubtitle(false),
              QStringLiteral("No keyring is running, so passwords aren't saved. Start GNOME Keyring or KWallet to save them."));
    EXPECT_EQ(Rules::nothingNewLine(0), QStringLiteral("No new servers found in FileZilla or your SSH config."));
    // A skipped count above 0 adds a second sentence; with 0 the line ends after the first.
    EXPECT_EQ(Rules::nothingNewLine(2),
              QStringLiteral("No new servers found in FileZilla or your SSH config. Skipped 2 entries whose address can't be used."));
    EXPECT_EQ(Rules::importedLine(3), QStringLiteral("3 servers imported."));
    EXPECT_EQ(Rules::importedLine(1), QStringLiteral("1 server imported."));
    // Each later row changes one input of the first row, so a failure points to that input.
    // Storing switched off and a missing keyring have their own reasons in the text, and skipped
    // entries add a sentence at the end.
    const struct {
        bool store;
        bool keyring;
        int skipped;
        const char *text;
    } sheets[] = {
        {true, true, 0, "Found in FileZilla and your SSH config. Passwords saved in FileZilla go to your keyring."},
        {false, true, 0, "Found in FileZilla and your SSH config. Passwords saved in FileZilla are not imported, because saving passwords is off."},
        {true, false, 0, "Found in FileZilla and your SSH config. Passwords saved in FileZilla are not imported: no keyring is running."},
        {true, true, 1, "Found in FileZilla and your SSH config. Passwords saved in FileZilla go to your keyring. Skipped 1 entry whose address can't be used."},
    };
    for (const auto &c : sheets)
        EXPECT_EQ(Rules::importSheetText(c.store, c.keyring, c.skipped), QString::fromUtf8(c.text));
}

// ---- The page ---------------------------------------------------------------------------------

class ServersSettingsTest : public ::testing::Test
{
protected:
    // The temporary home and the memory store are put in place first, so the calls on the shared
    // ServerStore and ServerDefaults that follow already run against them and not against the
    // user's own settings.
    void SetUp() override
    {
        m_oldHome = qgetenv("HOME");
        qputenv("HOME", home.path().toUtf8());
        platform::DefaultsStore::setShared(&defaults);
        ServerStore::shared().setHooks(serverStoreHooks());
        ServerStore::shared().setConnections({});
        ServerDefaults::shared().setStorePasswords(true);
    }
    // The page goes first, because it listens to the shared objects that are emptied next and
    // would otherwise rebuild itself for each of those changes.
    void TearDown() override
    {
        page.reset();
        // Objects waiting in deleteLater would otherwise live until some later test turns the
        // event loop, when this fixture's members are already gone.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ServerStore::shared().setConnections({});
        ServerStore::shared().setHooks({});
        // The store is a member of the fixture, so the process-wide pointer to it has to be
        // cleared before the fixture is destroyed.
        platform::DefaultsStore::setShared(nullptr);
        qputenv("HOME", m_oldHome);
    }
    // The fixture owns the page, and the reference holds until the next call or TearDown. The
    // fixed size gives the layout checks the same width to wrap text in on each run.
    ServersSettings &shown()
    {
        page = std::make_unique<ServersSettings>();
        page->resize(720, 900);
        page->show();
        return *page;
    }
    // To be called before Import is pressed, since the press is what starts the reading of the
    // files.
    QString writeSiteManager(const QByteArray &servers) const
    {
        return home.file(QStringLiteral(".config/filezilla/sitemanager.xml"), siteManager(servers));
    }
    QString writeSSHConfig(const QByteArray &contents) const { return home.file(QStringLiteral(".ssh/config"), contents); }
    /// Presses Import and waits for its answer: the import sheet, or nothing.
    ServerImportSheet *importNow()
    {
        // The button is disabled by the press and enabled again when the answer is there, so its
        // state tells when the reading is over. Without a sheet, openSheet gives null and so does
        // the cast. The page must exist already, so shown() comes first.
        page->importButton()->click();
        EXPECT_FALSE(page->importButton()->isEnabled()) << "disabled until the answer comes";
        EXPECT_TRUE(waitUntil([&] { return page->importButton()->isEnabled(); }, 60000));
        return qobject_cast<ServerImportSheet *>(page->openSheet());
    }
    // Gives rows as "Files (FileZilla)", so one comparison covers the names, the sources and the
    // order.
    static QStringList rowNames(const ServerImportSheet &sheet)
    {
        QStringList names;
        for (const ServerImportRow *row : sheet.rows())
            names << row->nameText() + QStringLiteral(" (") + row->sourceText() + u')';
        return names;
    }

    test::TempTree home;
    platform::MemoryDefaultsStore defaults;
    // Declared after the home and the store, so it would be destroyed before them even if TearDown
    // had not reset it.
    std::unique_ptr<ServersSettings> page;

private:
    QByteArray m_oldHome;
};

// Runs the page with secrets held in memory, so these tests need no keyring daemon. As a member,
// the secrets exist before SetUp and outlive TearDown, and so cover the page's whole life.
class ServersSettingsMemoryTest : public ServersSettingsTest
{
protected:
    test::MemorySecrets secrets;
};

TEST_F(ServersSettingsMemoryTest, SavedServersStandInTheirGroupsAndFollowTheStore)
{
    ServersSettings &settings = shown();
    ASSERT_TRUE(settings.emptyState());
    EXPECT_TRUE(settings.groupTitles().isEmpty()) << "no group label without servers";
    EXPECT_EQ(settings.emptyState()->accessibleName(), QStringLiteral("No saved servers"));
    EXPECT_TRUE(settings.sidebarSwitch()->isVisible()) << "the defaults stand below";

    const RemoteConnection media = server(RemoteScheme::smb, "nas", "/Media");
    const RemoteConnection dav = server(RemoteScheme::webdav, "dav", "/a");
    const RemoteConnection davs = server(RemoteScheme::davs, "cloud", "/b");
    const RemoteConnection box = server(RemoteScheme::sftp, "box", "/srv", QStringLiteral("ann"));
    // The page is not told about this. It has to follow the store's change before the call
    // returns, as nothing turns the event loop before the checks below.
    ServerStore::shared().setConnections({dav, media, davs, box});
    EXPECT_FALSE(settings.emptyState());
    EXPECT_EQ(settings.groupTitles(), (QStringList{"SFTP · SSH File Transfer", "SMB · Windows & NAS shares", "WebDAV / DAVS"}));
    QStringList rows;
    for (const ServerRow *row : settings.serverRows())
        rows << row->connection().id();
    // Stored as dav, media, davs, box and shown as box, media, dav, davs: groups first, stored
    // order inside. Media is therefore row 1, the row whose Edit button is pressed below.
    EXPECT_EQ(rows, (QStringList{box.id(), media.id(), dav.id(), davs.id()}));
    // One divider: between the two WebDAV rows; a lone row has none.
    EXPECT_EQ(settings.findChildren<QWidget *>(QStringLiteral("serverRow.divider")).size(), 1);
    QAccessibleInterface *label = QAccessible::queryAccessibleInterface(settings.findChildren<SettingsGroupLabel *>().constFirst());
    EXPECT_EQ(label->role(), QAccessible::Heading);

    // Edit opens the sheet for that server, without a pane; closing it clears it.
    settings.serverRows().at(1)->editButton()->click();
    auto *sheet = qobject_cast<ServerSheet *>(settings.openSheet());
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->request().mode, ServerSheetMode::edit);
    EXPECT_EQ(sheet->request().connection, media);
    EXPECT_FALSE(sheet->request().failure);
    EXPECT_FALSE(sheet->activeBrowser());
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    sheet->reject();
    // Waited for, so that the Add button is pressed on a page that has no sheet open.
    EXPECT_TRUE(waitUntil([&] { return !settings.openSheet(); }));

    // Add Server: a new server of the last used scheme at "/".
    defaults.setString(QStringLiteral("Wrenfold.settings.servers.lastScheme"), QStringLiteral("ftps"));
    settings.addButton()->click();
    sheet = qobject_cast<ServerSheet *>(settings.openSheet());
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->request().mode, ServerSheetMode::add);
    EXPECT_EQ(sheet->request().connection.scheme, RemoteScheme::ftps);
    EXPECT_EQ(sheet->request().connection.path, QStringLiteral("/"));
    EXPECT_TRUE(sheet->request().connection.host.isEmpty());
    sheet->reject();

    // The box was the SFTP group's one server, so the group's label has to go together with its
    // row.
    ServerStore::shared().remove(box);
    EXPECT_EQ(settings.groupTitles(), (QStringList{"SMB · Windows & NAS shares", "WebDAV / DAVS"})) << "regrouped at once";
}

TEST_F(ServersSettingsMemoryTest, TheSettingsWindowShowsThePageForItsServersSection)
{
    // No parent takes the widget that make returns, so the unique_ptr has to delete it.
    std::unique_ptr<QWidget> made(SettingsPages::make(SettingsSection::servers));
    EXPECT_TRUE(qobject_cast<ServersSettings *>(made.get()));
    EXPECT_EQ(made->property(SettingsPages::kSectionProperty).toString(), QStringLiteral("servers"));
    EXPECT_TRUE(SettingsPages::listedSections().contains(SettingsSection::servers));
}

TEST_F(ServersSettingsMemoryTest, TabReachesEveryControlInReadingOrder)
{
    // Stored with SMB before SFTP, while the page shows SFTP first. A tab order that followed the
    // store would therefore differ from the order on screen.
    ServerStore::shared().setConnections({server(RemoteScheme::smb, "nas", "/Media"), server(RemoteScheme::sftp, "box")});
    ServersSettings &settings = shown();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&settings));
    settings.importButton()->setFocus();
    // The focus arrives some time after the window is active. A Tab sent before that would start
    // from another place and shift the whole list.
    ASSERT_TRUE(waitUntil([&] { return settings.importButton()->hasFocus(); }));
    QList<QWidget *> expected{settings.importButton(), settings.addButton()};
    for (ServerRow *row : settings.serverRows())
        expected << row->editButton();
    // The defaults stand below the servers, so their controls come after the last row's Edit
    // button. Each segment of the sign-in choice is a tab stop of its own.
    expected << settings.sidebarSwitch() << settings.reconnectSwitch() << settings.passwordsSwitch() << settings.transfersMenu()
             << settings.speedMenu();
    for (QWidget *segment : settings.authSegments()->segments())
        expected << segment;
    // The list starts with the control that has the focus now, so n controls need n - 1 presses of
    // Tab. Comparing both lists whole reveals a skipped, an extra and a swapped control alike.
    QList<QWidget *> reached{QApplication::focusWidget()};
    for (qsizetype i = 1; i < expected.size(); ++i) {
        // Sent to the window and not to a widget, so Qt delivers the key to whatever has the focus
        // and walks its own focus chain, as with a real key press.
        QTest::keyClick(settings.windowHandle(), Qt::Key_Tab);
        reached << QApplication::focusWidget();
    }
    EXPECT_EQ(reached, expected);
    EXPECT_EQ(settings.serverRows().at(0)->connection().host, QStringLiteral("box")) << "SFTP's group first";
}

TEST_F(ServersSettingsMemoryTest, DefaultsShowWhatIsStoredAndWriteAsTheyChange)
{
    ServersSettings &settings = shown();
    // The store starts empty, so these are the values shown for absent keys. The counts 6 and 8
    // are the plain choices, against which the extra items below are measured.
    EXPECT_EQ(settings.transfersMenu()->currentText(), QStringLiteral("1"));
    EXPECT_EQ(settings.speedMenu()->currentText(), QStringLiteral("No limit"));
    EXPECT_EQ(settings.transfersMenu()->count(), 6);
    EXPECT_EQ(settings.speedMenu()->count(), 8);
    EXPECT_TRUE(settings.sidebarSwitch()->isChecked()) << "on when absent";
    for (QWidget *control : {static_cast<QWidget *>(settings.sidebarSwitch()), static_cast<QWidget *>(settings.transfersMenu()),
                             static_cast<QWidget *>(settings.authSegments())})
        EXPECT_FALSE(control->accessibleName().isEmpty()) << "read as its row's title";
    EXPECT_EQ(settings.speedMenu()->accessibleName(), QStringLiteral("Speed limit"));

    // Values that are no choice show as themselves and stay until a pick.
    defaults.setInt(QLatin1String(ServersSettings::kParallelTransfersKey), 8);
    // Neither 8 transfers nor 3000 is a choice, so each menu gains an item, as in 6 + 1 = 7 for
    // the transfers. Showing such a value must not write: 3000 is read back from the store
    // unchanged.
    defaults.setInt(QLatin1String(ServersSettings::kSpeedLimitKey), 3000);
    EXPECT_EQ(settings.transfersMenu()->currentText(), QStringLiteral("8"));
    EXPECT_EQ(settings.transfersMenu()->count(), 7);
    EXPECT_EQ(settings.speedMenu()->currentText(), QStringLiteral("3 KB/s"));
    EXPECT_EQ(defaults.intValue(QLatin1String(ServersSettings::kSpeedLimitKey)), 3000);
    // Index 4 is 1 MB/s, stored as 1,000,000. This holds only while the extra 3 KB/s item does not
    // stand before it; in front of the choices it would push 500 KB/s to index 4.
    settings.speedMenu()->setCurrentIndex(4);
    // QComboBox emits activated for a user's choice and not for setCurrentIndex, so the test sends
    // the signal that stands for the pick.
    Q_EMIT settings.speedMenu()->activated(4);
    EXPECT_EQ(defaults.intValue(QLatin1String(ServersSettings::kSpeedLimitKey)), 1'000'000);
    EXPECT_EQ(settings.speedMenu()->count(), 8) << "the extra item went with the pick";
    settings.transfersMenu()->setCurrentIndex(2);
    Q_EMIT settings.transfersMenu()->activated(2);
    // Index 2 is the third choice, and its value 3 is stored, not the index.
    EXPECT_EQ(defaults.intValue(QLatin1String(ServersSettings::kParallelTransfersKey)), 3);

    settings.reconnectSwitch()->click();
    // The switch's first state is not assumed: after the click, the setting only has to agree with
    // what the switch shows.
    EXPECT_EQ(ServerDefaults::shared().reconnectOnLaunch(), settings.reconnectSwitch()->isChecked());
    // Kept in order to put the setting back below, which at the same time tests the other
    // direction: a change made in ServerDefaults has to move the switch.
    const bool storing = settings.passwordsSwitch()->isChecked();
    settings.passwordsSwitch()->click();
    EXPECT_EQ(ServerDefaults::shared().storePasswords(), !storing);
    ServerDefaults::shared().setStorePasswords(storing);
    EXPECT_EQ(settings.passwordsSwitch()->isChecked(), storing) << "a change elsewhere shows here";
    // The selection travels as an int inside the QVariant, not as the enum, and the signal is sent
    // by hand to stand for the user's pick.
    settings.authSegments()->setSelection(QVariant::fromValue(int(RemoteAuthMethod::agent)));
    Q_EMIT settings.authSegments()->selectionChanged(QVariant::fromValue(int(RemoteAuthMethod::agent)));
    EXPECT_EQ(ServerDefaults::shared().defaultSFTPAuth(), RemoteAuthMethod::agent);
    // ServerDefaults is one object for the whole process, so the agent choice is not left behind.
    ServerDefaults::shared().setDefaultSFTPAuth(RemoteAuthMethod::password);

    // Show in sidebar off: the sections are rebuilt at once, without Servers.
    ServerStore::shared().setConnections({server(RemoteScheme::sftp, "box")});
    // The cache is filled by hand while a server is saved and the switch is on. Unless Servers is
    // listed now, its absence after the click would prove nothing, hence the ASSERT below.
    SidebarSectionsCache::shared().setSections(buildSidebarSections());
    const auto hasServers = [] {
        const QList<SidebarSection> sections = SidebarSectionsCache::shared().sections();
        return std::any_of(sections.cbegin(), sections.cend(), [](const SidebarSection &s) { return s.id == QLatin1String("servers"); });
    };
    ASSERT_TRUE(hasServers());
    // Attached after the cache was filled, so it counts just the rebuild that the click causes.
    // Exactly one is expected: none would leave a stale sidebar, and more would be wasted work.
    QSignalSpy rebuilt(&SidebarSectionsCache::shared(), &SidebarSectionsCache::sectionsChanged);
    settings.sidebarSwitch()->click();
    EXPECT_EQ(defaults.boolValue(QLatin1String(kShowServersInSidebarKey)), false);
    EXPECT_EQ(rebuilt.size(), 1);
    EXPECT_FALSE(hasServers());
    defaults.setBool(QLatin1String(kShowServersInSidebarKey), true);
    EXPECT_TRUE(settings.sidebarSwitch()->isChecked()) << "the sidebar editor's switch and this one show one key";
}

TEST_F(ServersSettingsMemoryTest, ImportOffersTheNewServersAndSavesTheTickedOnes)
{
    writeSiteManager(site({{"Host", "files.example"}, {"Protocol", "1"}, {"User", "ann"}, {"Name", "Files"},
                           {"Pass@base64", QString::fromLatin1(QStringLiteral("pässwörd").toUtf8().toBase64())}})
                     + site({{"Host", "ftp.example"}, {"Protocol", "0"}, {"Name", "Plain"}})
                     + site({{"Host", "shared.example"}, {"Protocol", "1"}, {"User", "bob"}, {"Name", "Shared"}}));
    // The alias shared leads to the same user and host as FileZilla's Shared. The two files thus
    // describe five servers, of which four are different.
    writeSSHConfig("Host shared\n HostName shared.example\n User bob\nHost other\n HostName other.example\n User carol\n");
    ServersSettings &settings = shown();

    ServerImportSheet *sheet = importNow();
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(settings.importResultLabel()->isHidden());
    EXPECT_EQ(rowNames(*sheet), (QStringList{"Files (FileZilla)", "Plain (FileZilla)", "Shared (FileZilla)", "other (SSH config)"}))
        << "FileZilla's first; the host both describe once, as FileZilla's";
    // All four rows start ticked, and the button counts the ticked rows, not the listed ones.
    EXPECT_EQ(sheet->importButton()->text(), QStringLiteral("Import 4"));
    for (const ServerImportRow *row : sheet->rows())
        EXPECT_TRUE(row->box()->isChecked());
    EXPECT_EQ(sheet->rows().at(0)->box()->accessibleName(), QStringLiteral("Import Files"));

    // Cancel saves nothing.
    sheet->cancelButton()->click();
    EXPECT_TRUE(waitUntil([&] { return !settings.openSheet(); }));
    EXPECT_TRUE(ServerStore::shared().connections().isEmpty());

    // Cancel saved nothing, so the second import has to offer the same four servers again.
    sheet = importNow();
    ASSERT_TRUE(sheet);
    // Row 1 is Plain. Ticking it off takes the button from 4 to 3 and leaves ftp.example as the
    // one server still unsaved, which the last import below builds on.
    sheet->rows().at(1)->box()->click();
    EXPECT_EQ(sheet->importButton()->text(), QStringLiteral("Import 3"));
    sheet->importButton()->click();
    EXPECT_TRUE(waitUntil([&] { return !settings.openSheet(); }));
    QStringList saved;
    for (const RemoteConnection &connection : ServerStore::shared().connections())
        saved << connection.name;
    EXPECT_EQ(saved, (QStringList{"Files", "Shared", "other"})) << "in list order";
    EXPECT_EQ(settings.importResultLabel()->text(), QStringLiteral("3 servers imported."));
    EXPECT_EQ(settings.groupTitles(), QStringList{"SFTP · SSH File Transfer"}) << "listed at once";
    EXPECT_EQ(settings.serverRows().size(), 3);
    const RemoteConnection files = ServerStore::shared().connections().constFirst();
    // Waited for, because the password may arrive after the server itself is in the list. It was
    // written as UTF-8 and then Base64, so both steps must be undone for the umlauts to match.
    EXPECT_TRUE(waitUntil([&] { return secrets.serverPassword(files.id()) == QStringLiteral("pässwörd"); }));

    // Once every server found is saved, Import finds nothing new: the line, and no sheet.
    ServerStore::shared().save(server(RemoteScheme::ftp, "ftp.example"), std::nullopt, std::nullopt);
    // The server was saved here without the name Plain and is still recognised, so what counts as
    // new depends on the address and not on the name.
    EXPECT_FALSE(importNow()) << "no sheet";
    EXPECT_EQ(settings.importResultLabel()->text(), QStringLiteral("No new servers found in FileZilla or your SSH config."));
    EXPECT_TRUE(settings.importResultLabel()->isVisible());
    // The whole line shows: laid out, the label holds every word of it.
    QLabel *result = settings.importResultLabel();
    // Waited for, as the label has its final size only after the layout has run; width 0 means it
    // has not. The text is wrapped at the label's own width, with 10000 as a height that does not
    // limit it, and the result has to fit into the label.
    ASSERT_TRUE(waitUntil([&] {
        const QRect needed = result->fontMetrics().boundingRect(QRect(0, 0, result->width(), 10000), Qt::TextWordWrap | Qt::AlignRight,
                                                               result->text());
        return result->width() > 0 && needed.width() <= result->width() && needed.height() <= result->height();
    })) << result->width() << "x" << result->height();
}

TEST_F(ServersSettingsMemoryTest, EntriesFromOutsideAreCheckedBeforeTheyAreOffered)
{
    // Of the eight sites below, the first five have an unusable host, port, user or folder and are
    // skipped. The last three merely have odd names and stay, which gives the 3 rows and the
    // "Skipped 5" checked later. This long name has to shrink from 10,000 characters to 200 and an
    // ellipsis.
    const QString longName(10'000, u'n');
    writeSiteManager(site({{"Host", "-oProxyCommand=touch x"}, {"Name", "dash"}})
                     + site({{"Host", QStringLiteral("evil\nhost")}, {"Name", "line break"}})
                     + site({{"Host", "port.example"}, {"Port", "70000"}, {"Name", "port"}})
                     + site({{"Host", "user.example"}, {"User", QStringLiteral("a\u009bb")}, {"Name", "user"}})
                     + site({{"Host", "dir.example"}, {"RemoteDir", QStringLiteral("1 0 3 a\u009bb")}, {"Name", "dir"}})
                     + site({{"Host", "bold.example"}, {"Name", "<b>bold</b>"}, {"Pass", "hunter2-secret"}})
                     + site({{"Host", "bidi.example"}, {"Name", QStringLiteral("evil\u202Etxt.exe")}})
                     + site({{"Host", "long.example"}, {"Name", longName}}));
    // Every category, debug lines included: the password may reach none of them.
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=true"));
    // The filter rules hold for the whole process, so the guard resets them even when an ASSERT
    // leaves the test early.
    const auto quiet = qScopeGuard([] { QLoggingCategory::setFilterRules(QString()); });
    // Started before the page exists, so the lines logged while the files are read are captured
    // too.
    test::LogCapture logs;
    ServersSettings &settings = shown();
    ServerImportSheet *sheet = importNow();
    ASSERT_TRUE(sheet);
    // An ASSERT, because the checks below take rows 0 to 2 by index.
    ASSERT_EQ(sheet->rows().size(), 3) << rowNames(*sheet).join(u',').toStdString();
    EXPECT_TRUE(sheet->textLabel()->text().endsWith(QStringLiteral(" Skipped 5 entries whose address can't be used.")));
    const ServerImportRow *bold = sheet->rows().at(0);
    EXPECT_EQ(bold->nameText(), QStringLiteral("<b>bold</b>")) << "shown literally";
    EXPECT_EQ(bold->box()->accessibleName(), QStringLiteral("Import <b>bold</b>"));
    // A QLabel left at its default format would render text that looks like markup.
    EXPECT_EQ(sheet->textLabel()->textFormat(), Qt::PlainText);
    // U+202E makes the characters after it run from right to left, so "txt.exe" would be displayed
    // backwards and hide the real ending. The row shows a replacement character in its place.
    EXPECT_EQ(sheet->rows().at(1)->nameText(), QStringLiteral("evil\uFFFDtxt.exe")) << "no direction override on screen";
    // This reads the candidate and not the row's text, so the name is already shortened in what
    // would be saved.
    EXPECT_EQ(sheet->rows().at(2)->candidate().site.connection.name, QString(200, u'n') + u'…');

    // The password is in no label, no accessible text and no log line.
    for (const QWidget *widget : sheet->findChildren<QWidget *>()) {
        EXPECT_FALSE(widget->accessibleName().contains(QStringLiteral("hunter2")));
        EXPECT_FALSE(widget->accessibleDescription().contains(QStringLiteral("hunter2")));
        if (const auto *label = qobject_cast<const QLabel *>(widget)) {
            EXPECT_FALSE(label->text().contains(QStringLiteral("hunter2")));
        }
    }
    for (const QString &line : logs.lines())
        EXPECT_FALSE(line.contains(QStringLiteral("hunter2"))) << line.toStdString();
    sheet->reject();
    Q_UNUSED(settings);

    // The same rules as a table of single entries.
    const auto candidate = [](RemoteConnection connection) { return ServerImport::Candidate{{std::move(connection), std::nullopt}, {}}; };
    RemoteConnection ok = server(RemoteScheme::sftp, "host.example", "/home", QStringLiteral("ann"));
    // Copies the usable server and changes the copy, so each refused case differs from an accepted
    // one in a single field and the reason for the refusal is plain.
    const auto with = [&](const std::function<void(RemoteConnection &)> &change) {
        RemoteConnection changed = ok;
        change(changed);
        return changed;
    };
    // The port is tried at both ends: 0 is refused and 65535 is accepted, while 70000 was among
    // the skipped sites above. For the lengths of host and user, a refused size is tried.
    const struct {
        const char *name;
        RemoteConnection connection;
        bool usable;
    } cases[] = {
        {"a plain server", ok, true},
        {"a bracketed IPv6 host", with([](RemoteConnection &c) { c.host = QStringLiteral("[fe80::1]"); }), true},
        {"a host with a blank", with([](RemoteConnection &c) { c.host = QStringLiteral("a b"); }), false},
        {"a host that begins with -", with([](RemoteConnection &c) { c.host = QStringLiteral("-oX"); }), false},
        {"a host of 256 characters", with([](RemoteConnection &c) { c.host = QString(256, u'h'); }), false},
        {"a host with a user", with([](RemoteConnection &c) { c.host = QStringLiteral("eve@h"); }), false},
        {"port 0", with([](RemoteConnection &c) { c.port = 0; }), false},
        {"port 65535", with([](RemoteConnection &c) { c.port = 65535; }), true},
        {"a user of 1,025 characters", with([](RemoteConnection &c) { c.user = QString(1025, u'u'); }), false},
        {"a key path with a control character", with([](RemoteConnection &c) { c.privateKeyPath = QStringLiteral("~/.ssh/k\u001b"); }), false},
        {"a relative path", with([](RemoteConnection &c) { c.path = QStringLiteral("home"); }), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // checked gives a candidate back if it may be offered and nothing if not, so has_value is
        // the verdict.
        EXPECT_EQ(ServerImport::checked(candidate(c.connection)).has_value(), c.usable);
    }
    // A name is cleaned where an address would be refused: the control character and the tab are
    // dropped without leaving a blank.
    EXPECT_EQ(ServerImport::cleanedName(QStringLiteral("a\u0001b\tc")), QStringLiteral("abc"));
}

TEST_F(ServersSettingsMemoryTest, TheImportSheetByKeyboard)
{
    // The sheet is built directly from three candidates, without a page or files, so only the
    // keyboard and the callback are at work.
    QList<ServerImport::Candidate> candidates;
    for (const char *host : {"one.example", "two.example", "three.example"})
        candidates.append({{server(RemoteScheme::sftp, host), std::nullopt}, ServerImport::Source::sshConfig});
    // Holds one inner list per call of the callback, so its size counts how often an import ran
    // and not how many servers were chosen.
    QList<QList<ServerImport::Candidate>> imported;
    ServerImportSheet sheet(candidates, 0, [&](const QList<ServerImport::Candidate> &chosen) { imported.append(chosen); }, true, true);
    sheet.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
    // The first box has to get the focus by itself, with no click from the test; the keys below
    // count from there.
    ASSERT_TRUE(waitUntil([&] { return sheet.rows().at(0)->box()->hasFocus(); }));
    const auto press = [&](Qt::Key key, Qt::KeyboardModifiers modifiers = {}) { QTest::keyClick(sheet.windowHandle(), key, modifiers); };
    press(Qt::Key_Space);
    EXPECT_FALSE(sheet.rows().at(0)->box()->isChecked()) << "Space toggles";
    press(Qt::Key_Tab);
    EXPECT_TRUE(sheet.rows().at(1)->box()->hasFocus());
    // These two presses lead from the second box to the third and on to Cancel.
    press(Qt::Key_Tab);
    press(Qt::Key_Tab);
    EXPECT_TRUE(sheet.cancelButton()->hasFocus());
    press(Qt::Key_Tab);
    EXPECT_TRUE(sheet.importButton()->hasFocus());
    press(Qt::Key_Return);
    ASSERT_EQ(imported.size(), 1);
    // Space turned the first box off, so mid(1), the candidates two and three, is what remains.
    EXPECT_EQ(imported.at(0), candidates.mid(1)) << "the ticked ones, in list order";
    EXPECT_FALSE(sheet.isVisible());

    // Escape cancels; with every box off, Import reads 0 and does nothing.
    ServerImportSheet second(candidates, 0, [&](const QList<ServerImport::Candidate> &chosen) { imported.append(chosen); }, true, true);
    second.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&second));
    for (ServerImportRow *row : second.rows())
        row->box()->click();
    EXPECT_EQ(second.importButton()->text(), QStringLiteral("Import 0"));
    EXPECT_FALSE(second.importButton()->isEnabled());
    // Called directly because a disabled button takes no click: the method itself has to refuse an
    // empty choice. The count stays at the 1 from the first sheet.
    second.importSelected();
    EXPECT_EQ(imported.size(), 1);
    QTest::keyClick(second.windowHandle(), Qt::Key_Escape);
    EXPECT_FALSE(second.isVisible());
    EXPECT_EQ(second.result(), QDialog::Rejected);
    EXPECT_EQ(imported.size(), 1);
}

TEST_F(ServersSettingsMemoryTest, AFifoForTheSSHConfigMakesNobodyWait)
{
    QDir().mkpath(home(QStringLiteral(".ssh")));
    // Opening a FIFO for reading blocks until somebody opens it for writing, which nobody does
    // here. A reader that simply opened the config would never come back, and the button would
    // stay disabled.
    ASSERT_EQ(::mkfifo(QFile::encodeName(home(QStringLiteral(".ssh/config"))).constData(), 0600), 0);
    writeSiteManager(site({{"Host", "files.example"}, {"Name", "Files"}}));
    ServersSettings &settings = shown();
    ServerImportSheet *sheet = importNow();
    ASSERT_TRUE(sheet) << "Import answered";
    EXPECT_EQ(rowNames(*sheet), QStringList{"Files (FileZilla)"}) << "the FIFO adds nothing";
    Q_UNUSED(settings);
}

TEST_F(ServersSettingsMemoryTest, AStalledNetworkHomeNeverHoldsTheWindow)
{
    test::SshfsMount mount;
    if (!mount.skipReason.isEmpty())
        GTEST_SKIP() << mount.skipReason.toStdString();
    // Written on the exporting side, so the file is there before the mount is asked for it; the
    // page will read it through the mount.
    QFile siteList(mount.exportDir + QStringLiteral("/sitemanager.xml"));
    ASSERT_TRUE(siteList.open(QIODevice::WriteOnly));
    siteList.write(siteManager(site({{"Host", "files.example"}, {"Name", "Files"}})));
    siteList.close();
    QDir().mkpath(home(QStringLiteral(".config")));
    ASSERT_TRUE(QFile::link(mount.mountDir, home(QStringLiteral(".config/filezilla"))));

    // The server and every session process below it stop answering.
    QList<qint64> stopped{mount.serverPid()};
    // sshd serves an open session in processes of its own, so stopping the server alone would
    // leave the mount answering.
    stopped += mount.sshd().sessionProcessTree();
    for (const qint64 pid : stopped)
        ASSERT_EQ(::kill(pid_t(pid), SIGSTOP), 0);
    // Lets the processes go on when an ASSERT ends the test early. Declared after the mount, the
    // guard runs before the mount is taken down, which could otherwise hang on stopped processes.
    // A second SIGCONT to a running process changes nothing.
    const auto resume = qScopeGuard([&] {
        for (const qint64 pid : stopped)
            ::kill(pid_t(pid), SIGCONT);
    });
    ServersSettings &settings = shown();
    settings.importButton()->click();
    // The ticks are counted by the GUI thread's own event loop. Ten of them at 50 ms mean that it
    // turned for about half a second while the read was stuck; a read on this thread would have
    // blocked it.
    int ticks = 0;
    QTimer beat;
    QObject::connect(&beat, &QTimer::timeout, [&] { ++ticks; });
    beat.start(50);
    ASSERT_TRUE(waitUntil([&] { return ticks >= 10; }, 60000)) << "the GUI thread keeps turning";
    // Without this the ticks would prove little: a button that is enabled again would mean the
    // read had ended and nothing was stalled.
    EXPECT_FALSE(settings.importButton()->isEnabled()) << "still waiting for the files";
    EXPECT_FALSE(settings.openSheet());

    // Once the processes go on, the press made earlier has to bring its sheet, without a second
    // click.
    for (const qint64 pid : stopped)
        ::kill(pid_t(pid), SIGCONT);
    ASSERT_TRUE(waitUntil([&] { return settings.openSheet() != nullptr; }, 60000));
    auto *sheet = qobject_cast<ServerImportSheet *>(settings.openSheet());
    ASSERT_TRUE(sheet);
    EXPECT_EQ(rowNames(*sheet), QStringList{"Files (FileZilla)"});
    sheet->reject();
    // Removes the link itself and not the folder it leads to, while the mount still stands.
    QFile::remove(home(QStringLiteral(".config/filezilla")));
}

TEST_F(ServersSettingsMemoryTest, LookAtThePageAndTheSheet)
{
    // Names a folder for the pictures. When it is unset the checks still run and no picture is
    // saved.
    const QString lookDir = qEnvironmentVariable("WF_LOOK_DIR");
    ServersSettings &empty = shown();
    ASSERT_TRUE(waitUntil([&] { return empty.emptyState()->isVisible(); }));
    const QImage emptyPage = empty.grab().toImage();
    EXPECT_FALSE(emptyPage.isNull());
    ServerStore::shared().setConnections({server(RemoteScheme::sftp, "box", "/srv", QStringLiteral("ann")),
                                          server(RemoteScheme::smb, "nas", "/Media"), server(RemoteScheme::ftp, "files.example"),
                                          server(RemoteScheme::sftp, "build.example", "/", QStringLiteral("ci"))});
    // The same page that was empty above now has to show four rows. The last row being visible
    // tells that the rows are on screen and not merely created.
    ASSERT_TRUE(waitUntil([&] { return page->serverRows().size() == 4 && page->serverRows().constLast()->isVisible(); }));
    const QImage full = page->grab().toImage();
    // The size is read before each append, so it is 0, 1 and 2 for the first three hosts, which
    // become FileZilla's, and 3 to 5 for the others, which come from the SSH config.
    QList<ServerImport::Candidate> candidates;
    for (const char *host : {"a.example", "b.example", "c.example", "d.example", "e.example", "f.example"})
        candidates.append({{server(RemoteScheme::sftp, host, "/", QStringLiteral("me")), std::nullopt},
                           candidates.size() < 3 ? ServerImport::Source::fileZilla : ServerImport::Source::sshConfig});
    // One skipped entry gives the sheet's text its extra sentence. The callback may stay empty
    // because nothing is imported here.
    ServerImportSheet sheet(candidates, 1, {}, true, true);
    sheet.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
    EXPECT_LE(sheet.findChild<QWidget *>(QStringLiteral("serverImport.list"))->height(), ServerImportSheet::kListHeight)
        << "six rows scroll inside the sheet";
    const QImage sheetImage = sheet.grab().toImage();
    if (!lookDir.isEmpty()) {
        emptyPage.save(QDir(lookDir).filePath(QStringLiteral("servers-empty.png")));
        full.save(QDir(lookDir).filePath(QStringLiteral("servers-page.png")));
        sheetImage.save(QDir(lookDir).filePath(QStringLiteral("servers-import.png")));
    }
}

// ---- With a real keyring -----------------------------------------------------------------------

class ServersSettingsKeyring : public test::DesktopKeyring
{
protected:
    void SetUp() override
    {
        DesktopKeyring::SetUp();
        // A skip in the base's SetUp returns from that function alone, so it has to be asked for
        // here. Leaving now keeps m_oldHome null and the shared objects untouched.
        if (IsSkipped())
            return;
        m_oldHome = qgetenv("HOME");
        qputenv("HOME", home.path().toUtf8());
        platform::DefaultsStore::setShared(&defaults);
        ServerStore::shared().setHooks(serverStoreHooks());
        ServerStore::shared().setConnections({});
        ServerPasswordStore::shared().resetNoticesForTesting();
    }
    void TearDown() override
    {
        // TearDown also runs after a skipped SetUp. A null m_oldHome then says that nothing was
        // changed, so there is nothing to undo.
        if (!m_oldHome.isNull()) {
            page.reset();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            ServerStore::shared().setConnections({});
            ServerStore::shared().setHooks({});
            // The test ends with storing switched off. It is switched on again while the fixture's
            // store is still the shared one.
            ServerDefaults::shared().setStorePasswords(true);
            platform::DefaultsStore::setShared(nullptr);
            qputenv("HOME", m_oldHome);
        }
        // The base comes last, so the page and the shared stores have let go before the keyring is
        // taken down.
        DesktopKeyring::TearDown();
    }
    test::TempTree home;
    platform::MemoryDefaultsStore defaults;
    std::unique_ptr<ServersSettings> page;
    QByteArray m_oldHome;
};

TEST_F(ServersSettingsKeyring, ImportedPasswordsReachTheKeyringOnlyWhileStoringThem)
{
    home.file(QStringLiteral(".config/filezilla/sitemanager.xml"),
              siteManager(site({{"Host", "files.example"}, {"Protocol", "1"}, {"User", "ann"}, {"Name", "Files"},
                                {"Pass@base64", QString::fromLatin1(QStringLiteral("pässwörd-7c1e").toUtf8().toBase64())}})
                          + site({{"Host", "other.example"}, {"Protocol", "1"}, {"User", "bob"}, {"Name", "Other"},
                                  {"Pass@base64", QString::fromLatin1(QByteArray("kept-out-2b9d").toBase64())}})));
    ServerDefaults::shared().setStorePasswords(true);
    page = std::make_unique<ServersSettings>();
    page->show();
    // The page does not know of the keyring from the start but learns of it while the event loop
    // turns. The sheet's text about passwords, checked below, needs that answer.
    EXPECT_TRUE(waitUntil([&] {
        return page->passwordsRow()->subtitle() == ServersSettingsRules::keyringSubtitle(true);
    }, 30000)) << "the keyring runs";

    // An ASSERT in a lambda leaves the lambda and not the test, so the checks after the call still
    // run if the sheet is missing or has another number of rows.
    const auto importAll = [&](int rows) {
        page->importButton()->click();
        EXPECT_TRUE(waitUntil([&] { return page->importButton()->isEnabled(); }, 60000));
        auto *sheet = qobject_cast<ServerImportSheet *>(page->openSheet());
        ASSERT_TRUE(sheet);
        ASSERT_EQ(sheet->rows().size(), rows);
        sheet->importSelected();
    };
    // Only the first site now: the other is ticked off.
    page->importButton()->click();
    ASSERT_TRUE(waitUntil([&] { return page->importButton()->isEnabled(); }, 60000));
    auto *sheet = qobject_cast<ServerImportSheet *>(page->openSheet());
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->textLabel()->text(),
              QStringLiteral("Found in FileZilla and your SSH config. Passwords saved in FileZilla go to your keyring."));
    // Row 1 is the site Other. Left out now, it is the single row that the second import offers,
    // since Files is saved by then.
    sheet->rows().at(1)->box()->click();
    sheet->importSelected();
    const QString files = ServerStore::shared().connections().constFirst().id();
    // The item is looked up under the saved server's id, and it may reach the keyring some time
    // after the import, so the search is repeated until it is found.
    ASSERT_TRUE(waitUntil([&] { return itemCount(QLatin1String(ServerPasswordStore::kService), files) == 1; }, 30000));
    // Read back with a separate program, so the password is checked as any other client of the
    // keyring would find it and not through the code that stored it.
    const auto looked = secretTool({QStringLiteral("lookup"), QStringLiteral("service"), QLatin1String(ServerPasswordStore::kService),
                                    QStringLiteral("account"), files});
    EXPECT_EQ(QString::fromUtf8(looked.out), QStringLiteral("pässwörd-7c1e"));

    // With storing off, the other is saved without its password.
    ServerDefaults::shared().setStorePasswords(false);
    importAll(1);
    ASSERT_EQ(ServerStore::shared().connections().size(), 2);
    // The newly saved server is appended after Files, so index 1 is Other.
    const QString other = ServerStore::shared().connections().at(1).id();
    // The first item is still there, so a search that finds it has run since the save.
    EXPECT_TRUE(waitUntil([&] { return itemCount(QLatin1String(ServerPasswordStore::kService), files) == 1; }, 30000));
    EXPECT_EQ(itemCount(QLatin1String(ServerPasswordStore::kService), other), 0);
    ASSERT_TRUE(platform::DefaultsStore::shared().flush());
    EXPECT_FALSE(defaults.keys().join(u' ').contains(QStringLiteral("kept-out")));
}

TEST(ServersSettingsWithoutKeyring, TheSubtitleSaysNoPasswordIsKept)
{
    test::PrivateBus bus; // nobody owns the Secret Service's name on it
    if (bus.address().isEmpty())
        GTEST_SKIP() << "no private message bus could be started";
    test::ScopedEnvironment environment;
    // Set before the page exists, so the page does not start out with the address of the desktop's
    // own bus, where a keyring may be running.
    environment.set("DBUS_SESSION_BUS_ADDRESS", bus.address());
    platform::MemoryDefaultsStore defaults;
    platform::DefaultsStore::setShared(&defaults);
    {
        // The inner block destroys the page before the shared store pointer is cleared and before
        // the local store goes.
        ServersSettings page;
        // A keyring that does not answer at once: the row never claimed encryption meanwhile.
        EXPECT_EQ(page.passwordsRow()->subtitle(), ServersSettingsRules::keyringSubtitle(false));
        QTimer later;
        bool asked = false;
        // A delay of 0 fires when the event loop next turns, so once asked is true the loop has
        // run at least once with the page alive. The subtitle has to be the same before and after.
        later.singleShot(0, [&] { asked = true; });
        EXPECT_TRUE(waitUntil([&] { return asked; }));
        EXPECT_EQ(page.passwordsRow()->subtitle(), ServersSettingsRules::keyringSubtitle(false));
    }
    platform::DefaultsStore::setShared(nullptr);
}

} // namespace
} // namespace wf
