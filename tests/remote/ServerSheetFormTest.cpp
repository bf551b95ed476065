// The server sheet's form: the scheme tiles and the encryption switch, which rows, labels and
// placeholders each scheme and mode shows, the check boxes, Options, Return, the connecting
// summary, the red border of a blamed entry, the key file chooser and the guarded reveal button.

#include "app/ServerSheetModel.h"
#include "model/locations/ServerStore.h"
#include "platform/DefaultsStore.h"
#include "platform/FileChooser.h"
#include "platform/UserFolders.h"
#include "remote/RemoteError.h"
#include "remote/RemoteSessionRegistry.h"
#include "remote/ServerDefaults.h"
#include "remote/widgets/ServerSheet.h"
#include "remote/widgets/ServerSheetDisclosure.h"
#include "remote/widgets/ServerSheetFieldBox.h"
#include "remote/widgets/ServerSheetTiles.h"
#include "remote/widgets/ServerStatusCard.h"
#include "ui/ControlColors.h"
#include "ui/ThemeService.h"
#include "ui/widgets/PillSegments.h"

#include "support/MemorySecrets.h"
#include "support/QtPrinters.h"
#include "support/TestSupport.h"

#include <QtCore/QDir>
#include <QtCore/QPromise>
#include <QtGui/QAccessible>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLineEdit>

#include <gtest/gtest.h>

namespace wf {
namespace {

using test::waitUntil;
using Field = ServerSheetModel::Field;

// Fixture for the whole form. Stores, session registry and file chooser are shared objects that
// outlive a test, so SetUp swaps in memory-backed defaults and a scripted connect, and TearDown
// puts the shared state back. A test that changes further shared state has to undo it there or
// itself, or the next test starts from its leftovers.
class ServerSheetFormTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Installed before the test body builds a model or sheet, so preferences go to the member
        // store. GoogleTest makes a new fixture object for each test, so that store starts out
        // fresh.
        platform::DefaultsStore::setShared(&defaults);
        // Every connect the sheet starts is recorded, and signs in at once.
        RemoteSessionRegistry::shared().setConnectScriptForTesting([this](const RemoteConnection &connection, const QString &) {
            connects.append(connection);
            QPromise<RemoteSessionRegistry::Connected> done;
            // The promise must be started, given its result and finished before it leaves scope: a
            // QPromise destroyed unfinished cancels its future. The caller thus receives a future
            // that is already complete, and no network is involved.
            done.start();
            done.addResult(RemoteSessionRegistry::Connected());
            done.finish();
            return done.future();
        });
    }
    void TearDown() override
    {
        // The script captures this, so it has to be gone before the fixture is destroyed.
        RemoteSessionRegistry::shared().setConnectScriptForTesting({});
        RemoteSessionRegistry::shared().closeSessionsForTesting();
        ServerStore::shared().setConnections({});
        ServerDefaults::shared().setDefaultSFTPAuth(RemoteAuthMethod::password);
        // The key file test installs an answerer that refers to its local variables. Clearing it
        // here also covers the case where a failed ASSERT leaves that test early.
        platform::FileChooser::shared().setTestAnswerer({});
        platform::FileChooser::shared().clearRequests();
        // The pointer refers to a member of this fixture and must not outlive it. It is dropped
        // last, so the resets above still run with the memory store in place.
        platform::DefaultsStore::setShared(nullptr);
    }

    // Builds the starting request for a scheme, mode and sign-in method. Tests adjust the returned
    // copy further before they show a sheet with it.
    static ServerConnectRequest request(RemoteScheme scheme, ServerSheetMode mode = ServerSheetMode::connect,
                                        RemoteAuthMethod method = RemoteAuthMethod::password)
    {
        ServerConnectRequest made = ServerConnectRequest::forNewServer(scheme);
        made.mode = mode;
        made.connection.authMethod = method;
        // Modes other than connect and add work on a known server and therefore need a host: an
        // edit request gets files.example. Connect and add keep the host of the new-server
        // request, and tests that need one type it themselves.
        if (mode != ServerSheetMode::connect && mode != ServerSheetMode::add)
            made.connection.host = QStringLiteral("files.example");
        return made;
    }
    // The sheet has no parent, so the returned pointer is its sole owner and closes the test's
    // window when it goes out of scope. It is really shown, because clicks, focus and window
    // activation are tested on it.
    static std::unique_ptr<ServerSheet> shown(const ServerConnectRequest &request)
    {
        auto sheet = std::make_unique<ServerSheet>(request, nullptr);
        sheet->show();
        return sheet;
    }
    /// The entries one can see, in reading order, as "label=placeholder".
    static QStringList entries(ServerSheet &sheet)
    {
        QStringList seen;
        for (QLineEdit *entry : sheet.findChildren<QLineEdit *>()) {
            // isVisibleTo takes hidden ancestors up to the sheet into account. An entry in a
            // hidden row or a closed Options panel is left out even though the entry itself was
            // not hidden.
            if (entry->isVisibleTo(&sheet))
                seen << entry->accessibleName() + QLatin1Char('=') + entry->placeholderText();
        }
        return seen;
    }
    /// The check boxes one can see, as "text" or "text (off)" when disabled.
    static QStringList toggles(ServerSheet &sheet)
    {
        QStringList seen;
        for (QCheckBox *check : sheet.findChildren<QCheckBox *>()) {
            if (check->isVisibleTo(&sheet))
                seen << check->text() + (check->isEnabled() ? QString() : QStringLiteral(" (off)"));
        }
        return seen;
    }
    // Looks a widget up by object name and type, and gives null when nothing matches both. The
    // default QWidget is enough for visibility checks; tests also use the null result to prove
    // that a part was not built.
    template<typename T = QWidget>
    static T *child(ServerSheet &sheet, const char *name)
    {
        return sheet.findChild<T *>(QLatin1String(name));
    }

    platform::MemoryDefaultsStore defaults;
    test::MemorySecrets secrets;
    // Filled by the script from SetUp, in the order the connects start. Tests count the entries,
    // so one that submits several times must clear the list in between.
    QList<RemoteConnection> connects;
};

// Each block builds its own sheet or model, so no form state passes from one to the next. What
// ties them together is the rule for the port text: a change of tile drops it, a change of
// encryption keeps it.
TEST_F(ServerSheetFormTest, TilesAndTheEncryptionSwitchKeepWhatTheyShould)
{
    {
        SCOPED_TRACE("FTPS, then its own tile: FTPS and the typed port stay");
        auto sheet = shown(request(RemoteScheme::ftps));
        sheet->model().setPortText(QStringLiteral("990"));
        // FTP and FTPS share one tile, so this click lands on the tile already chosen and must not
        // count as a change of scheme. Treated as one, it would drop the encryption and clear 990,
        // as the next block shows for a real change.
        QTest::mouseClick(child<ServerSheetTiles>(*sheet, "server.tiles")->tile(RemoteScheme::ftp), Qt::LeftButton);
        EXPECT_EQ(sheet->model().scheme(), RemoteScheme::ftps);
        EXPECT_EQ(sheet->model().portText(), QStringLiteral("990"));
    }
    {
        SCOPED_TRACE("SMB, then FTP: plain FTP, no port text, 21 offered and the warning");
        auto sheet = shown(request(RemoteScheme::smb));
        sheet->model().setPortText(QStringLiteral("4445"));
        auto *tiles = child<ServerSheetTiles>(*sheet, "server.tiles");
        QTest::mouseClick(tiles->tile(RemoteScheme::ftp), Qt::LeftButton);
        EXPECT_EQ(sheet->model().scheme(), RemoteScheme::ftp);
        // 4445 was typed for SMB and means nothing to FTP. The field has to be empty for the
        // placeholder with the new scheme's own port, 21, to show.
        EXPECT_TRUE(sheet->model().portText().isEmpty());
        EXPECT_EQ(child<QLineEdit>(*sheet, "server.optionsPort")->placeholderText(), QStringLiteral("21"));
        EXPECT_TRUE(child(*sheet, "server.ftpWarning")->isVisibleTo(sheet.get()));
        EXPECT_TRUE(tiles->tile(RemoteScheme::ftp)->isChecked());
        EXPECT_FALSE(tiles->tile(RemoteScheme::smb)->isChecked());
        sheet->model().setEncrypted(true);
        EXPECT_FALSE(child(*sheet, "server.ftpWarning")->isVisibleTo(sheet.get())) << "FTPS shows no warning";
    }
    {
        SCOPED_TRACE("SFTP over a password takes the preferred agent; a chosen key stays");
        // The preference replaces only the password method. The first request carries password and
        // comes out as agent; the second carries key, a deliberate choice, and keeps it under the
        // same preference. TearDown sets the preference back to password.
        ServerDefaults::shared().setDefaultSFTPAuth(RemoteAuthMethod::agent);
        auto sheet = shown(request(RemoteScheme::smb));
        sheet->model().selectScheme(RemoteScheme::sftp);
        EXPECT_EQ(sheet->model().authMethod(), RemoteAuthMethod::agent);
        EXPECT_FALSE(child(*sheet, "server.row.password")->isVisibleTo(sheet.get()));
        auto keyed = shown(request(RemoteScheme::smb, ServerSheetMode::connect, RemoteAuthMethod::key));
        keyed->model().selectScheme(RemoteScheme::sftp);
        EXPECT_EQ(keyed->model().authMethod(), RemoteAuthMethod::key);
    }
    {
        SCOPED_TRACE("HTTPS on the WebDAV switch: davs under the WebDAV tile, the port offered becomes 443");
        auto sheet = shown(request(RemoteScheme::webdav));
        auto *port = child<QLineEdit>(*sheet, "server.optionsPort");
        EXPECT_EQ(port->placeholderText(), QStringLiteral("80"));
        auto *pill = child<PillSegments>(*sheet, "server.row.webdavEncryption.pill");
        ASSERT_TRUE(pill);
        // The second segment stands for encryption on, and its value is the boolean true, which
        // the selection reports below.
        QTest::mouseClick(pill->segments().at(1), Qt::LeftButton);
        EXPECT_EQ(sheet->model().scheme(), RemoteScheme::davs);
        EXPECT_EQ(pill->selection(), QVariant(true));
        auto *tile = child<ServerSheetTiles>(*sheet, "server.tiles")->tile(RemoteScheme::webdav);
        EXPECT_TRUE(tile->isChecked());
        // One tile serves both webdav and davs, so its line names both ports whichever is in use,
        // while the port field offers just the current one.
        EXPECT_EQ(tile->portLine(), QStringLiteral("80 \u00B7 443"));
        EXPECT_EQ(port->placeholderText(), QStringLiteral("443"));
    }
    {
        SCOPED_TRACE("the switch written on sftp changes nothing; written off on ftps gives ftp");
        // These checks need the model alone, without a sheet. SFTP has no unencrypted twin to
        // switch to, so writing the switch must leave the scheme as it is.
        ServerSheetModel sftp(request(RemoteScheme::sftp), nullptr, nullptr);
        sftp.setEncrypted(true);
        EXPECT_EQ(sftp.scheme(), RemoteScheme::sftp);
        ServerSheetModel ftps(request(RemoteScheme::ftps), nullptr, nullptr);
        ftps.setPortText(QStringLiteral("990"));
        ftps.setEncrypted(false);
        EXPECT_EQ(ftps.scheme(), RemoteScheme::ftp);
        EXPECT_EQ(ftps.portText(), QStringLiteral("990")) << "the port text is left alone";
    }
}

// Runs a table of scheme, mode and method through one comparison. The whole list is compared, so a
// missing row, an extra row, a wrong label or placeholder and a changed order each fail the case.
TEST_F(ServerSheetFormTest, EachSchemeAndModeShowsItsRowsLabelsAndPlaceholders)
{
    struct Case {
        const char *name;
        RemoteScheme scheme;
        ServerSheetMode mode;
        RemoteAuthMethod method;
        // Passed on as focusName, which opens the Options panel when the sheet appears. Only then
        // do the entries inside the panel count as visible.
        bool options;
        QStringList entries;
    };
    // The host that request() fills in for reconnect. It returns as the placeholder of the name,
    // since these cases set neither a name nor a path.
    const QString display = QStringLiteral("files.example");
    // Where an entry sits depends on scheme and mode. SFTP has its port beside the server in the
    // main form, while FTP has it in Options, hence Port=21 after the password. Reconnect drops
    // the server row and moves port and share or path into Options. With a key, the passphrase
    // stays in the main form and the key file is in Options; the agent needs no secret, so no
    // password entry shows.
    const QList<Case> cases = {
        {"smb", RemoteScheme::smb, ServerSheetMode::connect, RemoteAuthMethod::password, false,
         {"Server=host or IP address", "Share=share name", "Username=", "Password="}},
        {"sftp with a password", RemoteScheme::sftp, ServerSheetMode::connect, RemoteAuthMethod::password, false,
         {"Server=host or IP address", "Port=22", "Path=/", "Username=", "Password="}},
        {"sftp with a key, Options open", RemoteScheme::sftp, ServerSheetMode::add, RemoteAuthMethod::key, true,
         {"Server=host or IP address", "Port=22", "Path=/", "Username=", "Passphrase=Key passphrase (optional)", "Key=~/.ssh/id_ed25519", "Name="}},
        {"sftp with the agent", RemoteScheme::sftp, ServerSheetMode::connect, RemoteAuthMethod::agent, false,
         {"Server=host or IP address", "Port=22", "Path=/", "Username="}},
        {"ftp, Options open", RemoteScheme::ftp, ServerSheetMode::connect, RemoteAuthMethod::password, true,
         {"Server=host or IP address", "Path=/", "Username=anonymous", "Password=No password", "Port=21", "Name="}},
        {"davs", RemoteScheme::davs, ServerSheetMode::connect, RemoteAuthMethod::password, false,
         {"Server=host or IP address", "Path=/", "Username=", "Password="}},
        {"edit ftps", RemoteScheme::ftps, ServerSheetMode::edit, RemoteAuthMethod::password, false,
         {"Server=host or IP address", "Path=/", "Username=anonymous", "Password=No password"}},
        {"reconnect smb, Options open", RemoteScheme::smb, ServerSheetMode::reconnect, RemoteAuthMethod::password, true,
         {"Username=", "Password=", "Port=445", "Share=", "Name=" + display}},
        {"reconnect webdav, Options open", RemoteScheme::webdav, ServerSheetMode::reconnect, RemoteAuthMethod::password, true,
         {"Username=", "Password=", "Port=80", "Path=/", "Name=" + display}},
        {"reconnect ftp: no plain-FTP warning", RemoteScheme::ftp, ServerSheetMode::reconnect, RemoteAuthMethod::password, false,
         {"Username=", "Password=No password"}},
        {"reconnect sftp with the agent", RemoteScheme::sftp, ServerSheetMode::reconnect, RemoteAuthMethod::agent, false, {"Username="}},
        {"reconnect sftp with a key", RemoteScheme::sftp, ServerSheetMode::reconnect, RemoteAuthMethod::key, false,
         {"Username=", "Passphrase=Key passphrase (optional)"}},
    };
    for (const Case &each : cases) {
        SCOPED_TRACE(each.name);
        ServerConnectRequest made = request(each.scheme, each.mode, each.method);
        made.focusName = each.options;
        auto sheet = shown(made);
        EXPECT_EQ(entries(*sheet), each.entries);
        const bool reconnect = each.mode == ServerSheetMode::reconnect;
        EXPECT_EQ(child(*sheet, "server.tiles") != nullptr, !reconnect) << "no tiles when signing in again";
        // The warning widget exists in every case here, also in reconnect, so it is its visibility
        // that is checked. Tiles differ: in reconnect they are not built at all, and the lookup
        // gives null.
        EXPECT_EQ(child(*sheet, "server.ftpWarning")->isVisibleTo(sheet.get()), !reconnect && each.scheme == RemoteScheme::ftp);
        // FTP and WebDAV have separate encryption rows, and either one counts. For smb and sftp
        // both must be hidden, and in reconnect both are hidden for every scheme, since the scheme
        // can no longer change.
        const bool encryption = child(*sheet, "server.row.ftpEncryption")->isVisibleTo(sheet.get())
            || child(*sheet, "server.row.webdavEncryption")->isVisibleTo(sheet.get());
        EXPECT_EQ(encryption, !reconnect && each.scheme != RemoteScheme::smb && each.scheme != RemoteScheme::sftp);
    }
}

TEST_F(ServerSheetFormTest, TheCheckBoxesFollowTheModeTheSchemeAndRemember)
{
    struct Case {
        const char *name;
        RemoteScheme scheme;
        ServerSheetMode mode;
        RemoteAuthMethod method;
        // Written the way toggles() reports them, in order, with " (off)" after the text of a
        // disabled box.
        QStringList toggles;
    };
    // Mounting on launch is offered for smb and davs, but not when editing sftp, ftp or ftps.
    // Editing shows no Remember box. In reconnect the box names the secret in use, password or
    // passphrase, and is absent with the agent, which has no secret to update.
    const QList<Case> cases = {
        {"connect sftp", RemoteScheme::sftp, ServerSheetMode::connect, RemoteAuthMethod::password, {"Remember this server"}},
        {"add smb", RemoteScheme::smb, ServerSheetMode::add, RemoteAuthMethod::password, {"Remember this server", "Mount on launch"}},
        {"edit sftp", RemoteScheme::sftp, ServerSheetMode::edit, RemoteAuthMethod::password, {}},
        {"edit ftp", RemoteScheme::ftp, ServerSheetMode::edit, RemoteAuthMethod::password, {}},
        {"edit ftps", RemoteScheme::ftps, ServerSheetMode::edit, RemoteAuthMethod::password, {}},
        {"edit smb", RemoteScheme::smb, ServerSheetMode::edit, RemoteAuthMethod::password, {"Mount on launch"}},
        {"edit davs", RemoteScheme::davs, ServerSheetMode::edit, RemoteAuthMethod::password, {"Mount on launch"}},
        {"reconnect smb", RemoteScheme::smb, ServerSheetMode::reconnect, RemoteAuthMethod::password, {"Update the saved password"}},
        {"reconnect sftp key", RemoteScheme::sftp, ServerSheetMode::reconnect, RemoteAuthMethod::key, {"Update the saved passphrase"}},
        {"reconnect sftp agent", RemoteScheme::sftp, ServerSheetMode::reconnect, RemoteAuthMethod::agent, {}},
    };
    for (const Case &each : cases) {
        SCOPED_TRACE(each.name);
        auto sheet = shown(request(each.scheme, each.mode, each.method));
        EXPECT_EQ(toggles(*sheet), each.toggles);
        // The container has to vanish together with its last box: for "edit sftp" the list is
        // empty and the container must be hidden too.
        EXPECT_EQ(child(*sheet, "server.toggles")->isVisibleTo(sheet.get()), !each.toggles.isEmpty());
    }

    auto sheet = shown(request(RemoteScheme::webdav, ServerSheetMode::add));
    // Remember starts out checked, so a single click turns it off. The dependent mount box then
    // stays in place but disabled, which keeps the layout still.
    child<QCheckBox>(*sheet, "server.remember")->click();
    EXPECT_FALSE(sheet->model().remember());
    EXPECT_EQ(toggles(*sheet), (QStringList{"Remember this server", "Mount on launch (off)"}))
        << "without a workspace there is no \"Only in this workspace\"";
}

// Follows one sheet through changes of method and scheme with Options open, then looks at how the
// name placeholder is built from a saved connection.
TEST_F(ServerSheetFormTest, OptionsHoldTheRowsOfTheSchemeAndTheNameFollowsTheRequest)
{
    ServerConnectRequest made = request(RemoteScheme::sftp);
    auto sheet = shown(made);
    auto *disclosure = child<ServerSheetDisclosure>(*sheet, "server.options");
    EXPECT_FALSE(child(*sheet, "server.optionsPanel")->isVisibleTo(sheet.get()));
    // The interface is fetched once and its state is asked for again after the click, so the two
    // checks see the closed and the open panel.
    QAccessibleInterface *reader = QAccessible::queryAccessibleInterface(disclosure);
    EXPECT_TRUE(reader->state().collapsed);
    disclosure->click();
    EXPECT_TRUE(sheet->model().showOptions());
    EXPECT_TRUE(reader->state().expanded);
    const auto shownRows = [&] {
        QStringList rows;
        // The names are probed in this fixed order, so the result tells which rows show, not how
        // they are laid out.
        for (const char *name : {"server.row.auth", "server.agentHint", "server.row.key", "server.row.optionsPort", "server.row.optionsPath", "server.row.name"}) {
            if (child(*sheet, name)->isVisibleTo(sheet.get()))
                rows << QString::fromLatin1(name);
        }
        return rows;
    };
    // No port or path row appears here, because SFTP has both in the main form.
    EXPECT_EQ(shownRows(), (QStringList{"server.row.auth", "server.row.name"}));
    sheet->model().setAuthMethod(RemoteAuthMethod::agent);
    EXPECT_EQ(shownRows(), (QStringList{"server.row.auth", "server.agentHint", "server.row.name"}));
    // Moving to SMB swaps the sign-in rows for the port row. The model must hold on to the agent
    // method, so that a hidden row does not lose the choice made in it.
    sheet->model().selectScheme(RemoteScheme::smb);
    EXPECT_EQ(shownRows(), (QStringList{"server.row.optionsPort", "server.row.name"}));
    EXPECT_EQ(sheet->model().authMethod(), RemoteAuthMethod::agent) << "the method keeps its value, unseen";

    ServerConnectRequest saved = request(RemoteScheme::smb, ServerSheetMode::edit);
    saved.focusName = true;
    // The suggested name joins path and host and drops the leading slash: /Media on files.example
    // becomes "Media · files.example". A name of the connection's own takes precedence, as the
    // second sheet shows.
    saved.connection.path = QStringLiteral("/Media");
    auto built = shown(saved);
    EXPECT_EQ(child<QLineEdit>(*built, "server.name")->placeholderText(), QStringLiteral("Media · files.example"));
    saved.connection.name = QStringLiteral("Home NAS");
    auto named = shown(saved);
    EXPECT_EQ(child<QLineEdit>(*named, "server.name")->placeholderText(), QStringLiteral("Home NAS"));
}

// First the conditions under which Return may connect, then the refusals of submit() itself, and
// last a complete connect whose recorded connection is checked.
TEST_F(ServerSheetFormTest, ReturnSubmitsOnlyAReadyFormAndEachModeDoesItsOwnThing)
{
    struct Case {
        const char *host;
        const char *port;
        bool connects;
    };
    // Ports must lie in 1 to 65535, so 0 and 65536 are the first values outside. Surrounding
    // spaces and a plus sign are accepted, and an empty port stands for the scheme's default. A
    // host made only of spaces counts as empty.
    const QList<Case> cases = {
        {"", "", false}, {"   ", "", false},   {"nas", "0", false},  {"nas", "65536", false}, {"nas", "-1", false},
        {"nas", "22a", false}, {"nas", " 22 ", true}, {"nas", "+22", true}, {"nas", "", true},
    };
    for (const Case &each : cases) {
        SCOPED_TRACE(std::string(each.host) + " / " + each.port);
        auto sheet = shown(request(RemoteScheme::smb));
        sheet->model().setHost(QString::fromLatin1(each.host));
        sheet->model().setPortText(QString::fromLatin1(each.port));
        QLineEdit *host = sheet->entryFor(int(Field::host));
        QTest::keyClick(host, Qt::Key_Return);
        EXPECT_EQ(connects.size(), each.connects ? 1 : 0);
        // The list belongs to the fixture and spans the loop. Without this, the second accepted
        // case would count 2 instead of 1. The check above is an EXPECT, so the clearing also runs
        // after a mismatch.
        connects.clear();
        EXPECT_FALSE(sheet->model().failure()) << "nothing is said of an empty host or a bad port";
    }

    auto busy = shown(request(RemoteScheme::smb));
    busy->model().setHost(QStringLiteral("nas"));
    // The phase is set by hand because the scripted connect finishes at once and would not stay in
    // this state. submit() is called directly, as the form entries are hidden while connecting.
    busy->model().setPhase(ServerSheetModel::Phase::connecting());
    busy->model().submit();
    EXPECT_TRUE(connects.isEmpty()) << "while connecting nothing happens";

    auto unreadable = shown(request(RemoteScheme::sftp));
    unreadable->model().setHost(QStringLiteral("my host:22"));
    // Focus is put on another entry first. Otherwise the host could already have the keyboard, and
    // the check below would prove nothing.
    unreadable->entryFor(int(Field::user))->setFocus();
    unreadable->model().submit();
    ASSERT_TRUE(unreadable->model().failure());
    // The title is compared with one made from the same error, so the test does not depend on its
    // wording.
    EXPECT_EQ(unreadable->model().failure()->title, RemoteFailure::make(RemoteError::invalidURL(), RemoteConnection()).title);
    EXPECT_TRUE(connects.isEmpty());
    EXPECT_TRUE(waitUntil([&] { return unreadable->entryFor(int(Field::host))->hasFocus(); })) << "the host gets the keyboard";

    // Counting to exactly one relies on the list being empty here: the loop cleared it, and the
    // two refused submits added nothing.
    auto connecting = shown(request(RemoteScheme::sftp));
    connecting->model().setHost(QStringLiteral("files.example"));
    connecting->model().setUser(QStringLiteral("ann"));
    QTest::keyClick(connecting->entryFor(int(Field::user)), Qt::Key_Return);
    ASSERT_EQ(connects.size(), 1);
    EXPECT_EQ(connects[0].host, QStringLiteral("files.example"));
    EXPECT_EQ(connects[0].user, QStringLiteral("ann"));
}

TEST_F(ServerSheetFormTest, EditingSavesInPlaceAndCloses)
{
    ServerConnectRequest saved = request(RemoteScheme::smb, ServerSheetMode::edit);
    saved.connection.path = QStringLiteral("/Media");
    // The store must hold the connection before the sheet saves it, since the test is about
    // replacing an entry, not adding one.
    ServerStore::shared().setConnections({saved.connection});
    auto sheet = shown(saved);
    // The spy has to exist before the key press, because the sheet finishes while that press is
    // handled; the count is read straight after, without waiting.
    QSignalSpy finished(sheet.get(), &QDialog::finished);
    sheet->model().setPath(QStringLiteral("Photos"));
    QTest::keyClick(sheet->entryFor(int(Field::path)), Qt::Key_Return);
    EXPECT_EQ(finished.count(), 1);
    EXPECT_EQ(sheet->result(), QDialog::Accepted);
    // The expected connection differs from the saved one in its path alone, with the slash that
    // was not typed: Photos is stored as /Photos. Comparing the entire list also catches a second
    // entry left beside the old one.
    RemoteConnection moved = saved.connection;
    moved.path = QStringLiteral("/Photos");
    EXPECT_TRUE(waitUntil([&] { return ServerStore::shared().connections() == QList<RemoteConnection>{moved}; }));
    EXPECT_TRUE(connects.isEmpty()) << "an edit does not connect";
    ServerStore::shared().setConnections({});
}

// The first half checks the summary texts on a bare model, the second half how the sheet shows
// them in place of the form.
TEST_F(ServerSheetFormTest, TheSummaryShowsTheAddressInUseAndAtMostTwelveBullets)
{
    ServerSheetModel model(request(RemoteScheme::sftp), nullptr, nullptr);
    model.setHost(QStringLiteral("files.example"));
    EXPECT_EQ(model.summaryAddress(), QStringLiteral("files.example:22"));
    model.setHost(QStringLiteral("files.example:2222"));
    EXPECT_EQ(model.summaryAddress(), QStringLiteral("files.example:2222")) << "the port typed in the host";
    // The port field outranks a port typed in the host, which in turn outranks the default: 22,
    // then 2222, then 2200. The host's own port is cut off first, so the address does not end up
    // with two.
    model.setPortText(QStringLiteral("2200"));
    EXPECT_EQ(model.summaryAddress(), QStringLiteral("files.example:2200"));
    // Pairs of password length and expected bullets. 20 characters give 12, so a long password
    // does not reveal its length; 5 give 5, and an empty one gives none.
    for (const auto &[password, dots] : {std::pair{20, 12}, std::pair{5, 5}, std::pair{0, 0}}) {
        model.setPassword(QString(password, u'x'));
        EXPECT_EQ(model.summaryPasswordDots(), QString(dots, QChar(0x2022)));
    }

    ServerConnectRequest keyed = request(RemoteScheme::sftp, ServerSheetMode::connect, RemoteAuthMethod::key);
    keyed.connection.host = QStringLiteral("files.example");
    keyed.connection.privateKeyPath = QStringLiteral("~/.ssh/work");
    auto sheet = shown(keyed);
    sheet->model().setPhase(ServerSheetModel::Phase::connecting());
    EXPECT_FALSE(child(*sheet, "server.idle")->isVisibleTo(sheet.get()));
    // With the form hidden, entries() finds the summary's own fields. Their placeholders are
    // empty, as the values are set as text, and the key path takes the place of a password.
    EXPECT_EQ(entries(*sheet), (QStringList{"Server=", "Username=", "Key="}));
    EXPECT_EQ(child<QLineEdit>(*sheet, "server.summary.secret")->text(), QStringLiteral("~/.ssh/work"));
    EXPECT_FALSE(child(*sheet, "server.summary")->isEnabled());
}

TEST_F(ServerSheetFormTest, AFailureTurnsTheBorderOfTheEntryItBlamesRed)
{
    // The path field is a different entry per scheme, the path for SFTP and the share for SMB, so
    // both must be found by entryFor() and marked.
    for (RemoteScheme scheme : {RemoteScheme::sftp, RemoteScheme::smb}) {
        SCOPED_TRACE(rawValue(scheme).toStdString());
        auto sheet = shown(request(scheme));
        sheet->model().setHost(QStringLiteral("files.example"));
        QLineEdit *path = sheet->entryFor(int(Field::path));
        ASSERT_TRUE(path);
        // The border is drawn by the box around the entry, not by the entry, hence the step to the
        // parent.
        auto *box = qobject_cast<ServerFieldBox *>(path->parentWidget());
        auto *hostBox = qobject_cast<ServerFieldBox *>(sheet->entryFor(int(Field::host))->parentWidget());
        ASSERT_TRUE(box && hostBox);
        EXPECT_DOUBLE_EQ(box->border().width, 1);
        RemoteFailure failure = RemoteFailure::make(RemoteError::invalidURL(), RemoteConnection());
        // The culprit is set by hand, so the test decides which entry is blamed, whatever this
        // kind of error would blame by itself.
        failure.culprit = RemoteFailure::Culprit::path;
        sheet->model().setFailure(failure);
        // rgb() leaves the alpha out, so the hue is compared here and the opacity separately:
        // about 0.8 while the entry lacks focus and 1.0 once it has it. QColor rounds the alpha it
        // stores, hence the tolerance.
        EXPECT_EQ(box->border().color.rgb(), ControlColors::systemRed().rgb());
        EXPECT_DOUBLE_EQ(box->border().width, 1.5);
        EXPECT_NEAR(box->border().color.alphaF(), 0.8, 0.01);
        EXPECT_EQ(path->accessibleDescription(), failure.title);
        path->setFocus();
        ASSERT_TRUE(waitUntil([&] { return box->isFocused(); }));
        EXPECT_NEAR(box->border().color.alphaF(), 1.0, 0.01);
        EXPECT_DOUBLE_EQ(hostBox->border().width, 1) << "the others keep their quiet border";
        hostBox->findChild<QLineEdit *>()->setFocus();
        ASSERT_TRUE(waitUntil([&] { return hostBox->isFocused(); }));
        EXPECT_EQ(hostBox->border().color, ControlColors::accent()) << "focused and not blamed: the accent";
        sheet->model().setFailure(std::nullopt);
        // Clearing the failure must also take back the text given to screen readers, or they would
        // go on announcing an error that is gone.
        EXPECT_TRUE(path->accessibleDescription().isEmpty());
    }
}

TEST_F(ServerSheetFormTest, TheKeyFileIsWrittenWithATildeOnlyInsideTheHomeFolder)
{
    const QString home = platform::homeFolderPath();
    // Used up in order, one per chooser request; the empty last one stands for a cancel. The third
    // shares the home folder's text but lies in a sibling folder: with home /home/ann it is
    // /home/ann2/key, which a plain prefix test would turn into ~2/key.
    QList<std::optional<QString>> answers = {home + QStringLiteral("/.ssh/work_rsa"), QStringLiteral("/tmp/deploy_key"),
                                             home + QStringLiteral("2/key"), std::nullopt};
    // The answerer refers to the local list and takes one element per call, so the test must not
    // ask more than four times.
    platform::FileChooser::shared().setTestAnswerer([&](const platform::FileChooserOptions &) {
        const std::optional<QString> next = answers.takeFirst();
        return next ? QList<QUrl>{QUrl::fromLocalFile(*next)} : QList<QUrl>{};
    });
    ServerSheetModel model(request(RemoteScheme::sftp, ServerSheetMode::connect, RemoteAuthMethod::key), nullptr, nullptr);
    const QStringList expected = {QStringLiteral("~/.ssh/work_rsa"), QStringLiteral("/tmp/deploy_key"), home + QStringLiteral("2/key")};
    for (const QString &path : expected) {
        model.chooseKeyFile();
        ASSERT_TRUE(waitUntil([&] { return model.keyPath() == path; })) << path.toStdString();
    }
    model.chooseKeyFile();
    // A cancel leaves no change to wait for, so the test waits until the fourth request is
    // recorded and then lets pending events run before it compares the path.
    ASSERT_TRUE(waitUntil([&] { return platform::FileChooser::shared().requests().size() == 4; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(model.keyPath(), expected.last()) << "a cancel changes nothing";
    const platform::FileChooserOptions asked = platform::FileChooser::shared().requests().first();
    EXPECT_EQ(asked.mode, platform::FileChooserOptions::Mode::file);
    EXPECT_TRUE(asked.showsHiddenFiles);
    const QString ssh = home + QStringLiteral("/.ssh");
    // The chooser starts in .ssh when that folder exists and in the home folder otherwise. The
    // expectation makes the same choice, as the machine running the test may have either.
    EXPECT_EQ(asked.directory, QUrl::fromLocalFile(QDir(ssh).exists() ? ssh : home));

    EXPECT_EQ(ServerSheetModel::abbreviatedHomePath(QStringLiteral("/home/ann"), QStringLiteral("/home/ann")), QStringLiteral("~"));
    EXPECT_EQ(ServerSheetModel::abbreviatedHomePath(QStringLiteral("/home/ann2/key"), QStringLiteral("/home/ann")), QStringLiteral("/home/ann2/key"));
}

// A password that came with the request is guarded until it is edited; after that the entry holds
// what the person typed and may be shown. The steps build on each other, so their order matters.
TEST_F(ServerSheetFormTest, TheRevealButtonNeverShowsAPasswordFromTheKeyring)
{
    ServerConnectRequest made = request(RemoteScheme::smb, ServerSheetMode::reconnect);
    made.password = QStringLiteral("s3cret");
    auto sheet = shown(made);
    QLineEdit *password = sheet->entryFor(int(Field::password));
    auto *reveal = child<QAbstractButton>(*sheet, "server.reveal");
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
    EXPECT_FALSE(reveal->isEnabled());
    EXPECT_EQ(reveal->toolTip(), QStringLiteral("Type a new password to show it"));
    QAccessibleInterface *reader = QAccessible::queryAccessibleInterface(password);
    // Accessibility is another way to read the field. The first check rules out the full password,
    // the second also a part of it.
    EXPECT_NE(reader->text(QAccessible::Value), QStringLiteral("s3cret"));
    EXPECT_FALSE(reader->text(QAccessible::Value).contains(QStringLiteral("s3c")));
    // The request to show is kept although it has no effect yet. That is why the entry turns
    // readable further down as soon as a new password is typed, and why the first click on the
    // reveal button hides it.
    sheet->model().setShowPassword(true);
    EXPECT_EQ(password->echoMode(), QLineEdit::Password) << "not even when asked from elsewhere";

    password->setFocus();
    // One Backspace on s3cret would normally leave s3cre, and so give away that the rest is still
    // there. The guarded password has to go entirely.
    QTest::keyClick(password, Qt::Key_Backspace);
    EXPECT_TRUE(sheet->model().password().isEmpty()) << "the first edit replaces the saved password whole";
    QTest::keyClicks(password, QStringLiteral("n3w"));
    EXPECT_EQ(sheet->model().password(), QStringLiteral("n3w"));
    EXPECT_TRUE(reveal->isEnabled());
    EXPECT_EQ(password->echoMode(), QLineEdit::Normal) << "the person's own password shows";
    reveal->click();
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
    EXPECT_EQ(reveal->toolTip(), QStringLiteral("Show password"));
    reveal->click();
    EXPECT_EQ(reveal->toolTip(), QStringLiteral("Hide password"));
    EXPECT_EQ(password->text(), QStringLiteral("n3w"));
    // Checked while the text is readable. QLineEdit ties this hint to its echo mode and drops it
    // for Normal, so it must be set separately to keep input methods from learning the password.
    EXPECT_TRUE(password->inputMethodHints().testFlag(Qt::ImhSensitiveData));
}

// A label is tried at 13 px, then at 10.5 px, and wraps only if it is still too wide. Widths
// depend on the installed font, so the middle step needs a text measured at run time.
TEST_F(ServerSheetFormTest, ALongRowLabelShrinksThenWraps)
{
    ServerSheetRowLabel fits(QStringLiteral("Server"));
    EXPECT_DOUBLE_EQ(fits.pixelSize(), 13);
    EXPECT_FALSE(fits.wordWrap());
    // Whether this word fits at 13 px depends on the font, so only the fixed column width is
    // checked.
    ServerSheetRowLabel smaller(QStringLiteral("Authenticate"));
    EXPECT_EQ(smaller.width(), ServerSheetRowLabel::kWidth);
    ServerSheetRowLabel wraps(QStringLiteral("Authentifizierungsmethode wählen"));
    EXPECT_DOUBLE_EQ(wraps.pixelSize(), 10.5);
    EXPECT_TRUE(wraps.wordWrap());
    QString medium = QStringLiteral("W");
    // Adds one W at a time until the text is just too wide at 13 px, the size of the label that
    // fits.
    while (QFontMetricsF(fits.font()).horizontalAdvance(medium) <= ServerSheetRowLabel::kWidth)
        medium += u'W';
    ServerSheetRowLabel shrunk(medium);
    // Shrinking from 13 to 10.5 px leaves about 0.81 of the width, so a text up to roughly 1.24
    // times the column still fits. With a wide font the last W may overshoot that; the label then
    // wraps and the checks do not apply.
    if (QFontMetricsF(shrunk.font()).horizontalAdvance(medium) <= ServerSheetRowLabel::kWidth) {
        EXPECT_DOUBLE_EQ(shrunk.pixelSize(), 10.5);
        EXPECT_FALSE(shrunk.wordWrap()) << "too wide at 13 px, fits at 10.5 px";
    }
}

// Keys go to whichever widget has the focus, so the test breaks if the tab order or first focus
// changes. An active window is needed for that, hence the wait before each part.
TEST_F(ServerSheetFormTest, TheKeyboardAloneFillsTheFormAndConnects)
{
    auto sheet = shown(request(RemoteScheme::smb));
    ASSERT_TRUE(QTest::qWaitForWindowActive(sheet.get()));
    QLineEdit *host = sheet->entryFor(int(Field::host));
    ASSERT_TRUE(waitUntil([&] { return host->hasFocus(); })) << "the empty host has the first focus";
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("nas.local"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), sheet->entryFor(int(Field::path)));
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Media"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), sheet->entryFor(int(Field::user)));
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("ann"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), sheet->entryFor(int(Field::password)));
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("pw"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_EQ(connects.size(), 1);
    const RemoteConnection &asked = connects[0];
    EXPECT_EQ(asked.scheme, RemoteScheme::smb);
    EXPECT_EQ(asked.host, QStringLiteral("nas.local"));
    // The share was typed without a slash and is normalised on the way out: Media becomes /Media.
    EXPECT_EQ(asked.path, QStringLiteral("/Media"));
    EXPECT_EQ(asked.user, QStringLiteral("ann"));
    // The script records only the connection, so the typed password is read from the model.
    EXPECT_EQ(sheet->model().password(), QStringLiteral("pw"));

    EXPECT_TRUE(waitUntil([&] { return sheet->isHidden(); })) << "connected, the sheet closes";

    // Backwards from the host: the tiles, entered at the selected one.
    sheet = shown(request(RemoteScheme::smb));
    ASSERT_TRUE(QTest::qWaitForWindowActive(sheet.get()));
    sheet->entryFor(int(Field::host))->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    auto *tiles = child<ServerSheetTiles>(*sheet, "server.tiles");
    // The tiles act as one radio group with a single tab stop. Going backwards must land on the
    // chosen tile, not simply on the nearest one.
    EXPECT_EQ(QApplication::focusWidget(), tiles->tile(RemoteScheme::smb));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
    EXPECT_EQ(sheet->model().scheme(), RemoteScheme::sftp) << "the arrows move and choose";
    EXPECT_EQ(QApplication::focusWidget(), tiles->tile(RemoteScheme::sftp));
    QAccessibleInterface *tile = QAccessible::queryAccessibleInterface(tiles->tile(RemoteScheme::sftp));
    EXPECT_EQ(tile->role(), QAccessible::RadioButton);
    EXPECT_EQ(tile->text(QAccessible::Name), QStringLiteral("SFTP, port 22"));
    EXPECT_TRUE(tile->state().checked);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(tiles)->text(QAccessible::Name), QStringLiteral("Server type"));
}

// Walks one full circle with Tab and records each stop. Options is opened through focusName so
// that its rows take part.
TEST_F(ServerSheetFormTest, TabFollowsTheReadingOrderThroughToTheFooter)
{
    ServerConnectRequest made = request(RemoteScheme::sftp);
    made.focusName = true;
    made.connection.host = QStringLiteral("files.example");
    auto sheet = shown(made);
    ASSERT_TRUE(QTest::qWaitForWindowActive(sheet.get()));
    child<ServerSheetTiles>(*sheet, "server.tiles")->tile(RemoteScheme::sftp)->setFocus();
    QStringList order;
    // The circle normally ends when the first name comes round again. The limit, above the 13
    // expected stops, ends the walk if focus gets caught in a loop that leaves out the first tile.
    for (int step = 0; step < 20; ++step) {
        QWidget *focused = QApplication::focusWidget();
        ASSERT_TRUE(focused);
        const auto *choice = qobject_cast<QAbstractButton *>(focused);
        // Pill segments have no object name, so their button text identifies them, as in "segment
        // Password".
        const QString name = !focused->objectName().isEmpty() ? focused->objectName() : QStringLiteral("segment ") + (choice ? choice->text() : QString());
        if (!order.isEmpty() && name == order.first())
            break;
        order << name;
        QTest::keyClick(focused, Qt::Key_Tab);
    }
    // Only one tile and one authentication segment appear, since each group takes a single tab
    // stop. The Options button comes before the rows it opens.
    EXPECT_EQ(order, (QStringList{"server.tile.sftp", "server.host", "server.port", "server.sftpPath", "server.user", "server.password",
                                  "server.reveal", "server.remember", "server.options", "segment Password", "server.name",
                                  "server.cancel", "server.primary"}));
}

// Renders the sheet to image files in the build folder. The pixels are not compared; the test
// checks that the sheet reaches its fitting height and that the grab is not null.
TEST_F(ServerSheetFormTest, EverySchemeDrawsInLightAndDark)
{
    const QString folder = QStringLiteral(WF_BINARY_DIR "/review/server-sheet-form");
    QDir().mkpath(folder);
    const auto shoot = [&](ServerSheet &sheet, const QString &name) {
        // The sheet changes its height over time, so a grab taken too early would cut off content
        // or show a gap. The ASSERTs return from this lambda only, so the remaining sheets are
        // still drawn.
        ASSERT_TRUE(waitUntil([&] { return !sheet.isResizing() && sheet.height() == sheet.fittingHeight(); }))
            << "the sheet fits its content";
        const QPixmap shot = sheet.grab();
        ASSERT_FALSE(shot.isNull());
        shot.save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
    };
    for (const int side : {1, 2}) {
        // 1 selects light and 2 dark. Writing the preference alone is not enough; the shared theme
        // service has to be told to apply it.
        defaults.setInt(QLatin1String(ThemeService::kAppearanceKey), side);
        ThemeService::shared().applyAppearance();
        EXPECT_EQ(ControlColors::scheme(), side == 2 ? ColorScheme::dark : ColorScheme::light);
        for (RemoteScheme scheme : {RemoteScheme::smb, RemoteScheme::sftp, RemoteScheme::ftp, RemoteScheme::davs}) {
            auto sheet = shown(request(scheme));
            shoot(*sheet, rawValue(scheme) + (side == 2 ? QStringLiteral("-dark") : QStringLiteral("-light")));
        }
    }
    // The loop ends in dark. Going back to light serves the two pictures below and also later
    // tests, since TearDown does not reset the theme.
    defaults.setInt(QLatin1String(ThemeService::kAppearanceKey), 1);
    ThemeService::shared().applyAppearance();
    auto failed = shown(request(RemoteScheme::webdav));
    failed->model().setHost(QStringLiteral("dav.example"));
    RemoteFailure failure = RemoteFailure::make(RemoteError::invalidURL(), RemoteConnection());
    failure.culprit = RemoteFailure::Culprit::path;
    failed->model().setFailure(failure);
    shoot(*failed, QStringLiteral("failure-on-path"));
    ServerConnectRequest keyed = request(RemoteScheme::sftp, ServerSheetMode::connect, RemoteAuthMethod::key);
    // Opens Options, where the key file row is, so that it appears in the picture.
    keyed.focusName = true;
    auto options = shown(keyed);
    shoot(*options, QStringLiteral("sftp-key-options"));
}

} // namespace
} // namespace wf
