// The server sheet's model without its view: the fields a request fills, the saved-password
// flag read from the keyring without waiting, the first focus, the port in use, a pasted
// address read into the fields, the header's and the cards' texts, failures and where they
// point, and the protocol rules.

#include "app/ServerSheetModel.h"

#include "platform/DefaultsStore.h"
#include "remote/RemoteError.h"

#include "browser/WindowRegistry.h"
#include "network/InFlightMounts.h"
#include "remote/RemoteSessionRegistry.h"

#include "support/FakeRemoteSession.h"
#include "support/MemorySecrets.h"
#include "support/SidebarRecords.h"
#include "support/TaskSupport.h"
#include "support/QtPrinters.h"
#include "support/TestSupport.h"

#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtTest/QSignalSpy>

#include <gtest/gtest.h>

#include <tuple>
#include <utility>

namespace wf::test {
namespace {

using Field = ServerSheetModel::Field;
using Phase = ServerSheetModel::Phase;

class ServerSheetModelTest : public ::testing::Test
{
protected:
    void SetUp() override { platform::DefaultsStore::setShared(&defaults); }
    void TearDown() override { platform::DefaultsStore::setShared(nullptr); }

    static ServerConnectRequest request(ServerSheetMode mode, RemoteScheme scheme = RemoteScheme::sftp)
    {
        ServerConnectRequest made = ServerConnectRequest::forNewServer(scheme);
        made.mode = mode;
        return made;
    }

    platform::MemoryDefaultsStore defaults;
    MemorySecrets secrets;
};

TEST_F(ServerSheetModelTest, ARequestFillsTheFields)
{
    for (const ServerSheetMode mode : {ServerSheetMode::connect, ServerSheetMode::add, ServerSheetMode::edit, ServerSheetMode::reconnect}) {
        SCOPED_TRACE(int(mode));
        ServerConnectRequest made = request(mode, RemoteScheme::smb);
        made.connection.host = QStringLiteral("nas.local");
        made.connection.port = 1445;
        made.connection.user = QStringLiteral("ann");
        made.connection.path = QStringLiteral("/Media/");
        made.connection.name = QStringLiteral("Studio");
        made.connection.mountOnLaunch = true;
        made.password = QStringLiteral("pw");
        made.focusName = mode == ServerSheetMode::add;
        made.failure = RemoteFailure::make(RemoteError::authenticationRejected(), made.connection);
        const ServerSheetModel model(made, nullptr, nullptr);
        EXPECT_EQ(model.scheme(), RemoteScheme::smb);
        // A new connection shows its port beside the host, where it was typed; a saved one's
        // port is in the port field it was saved from.
        const bool typed = mode == ServerSheetMode::connect;
        EXPECT_EQ(model.host(), typed ? QStringLiteral("nas.local:1445") : QStringLiteral("nas.local"));
        EXPECT_EQ(model.portText(), typed ? QString() : QStringLiteral("1445"));
        EXPECT_EQ(model.effectivePort(), 1445);
        EXPECT_EQ(model.path(), QStringLiteral("Media")) << "a share shows without its slashes";
        EXPECT_EQ(model.user(), QStringLiteral("ann"));
        EXPECT_EQ(model.password(), QStringLiteral("pw"));
        EXPECT_EQ(model.name(), QStringLiteral("Studio"));
        EXPECT_TRUE(model.mountOnLaunch());
        EXPECT_TRUE(model.remember());
        EXPECT_FALSE(model.onlyInWorkspace());
        EXPECT_TRUE(model.updateSavedPassword());
        EXPECT_TRUE(model.rememberFingerprint());
        EXPECT_FALSE(model.showPassword());
        EXPECT_FALSE(model.showTechnical());
        EXPECT_EQ(model.showOptions(), made.focusName);
        EXPECT_EQ(model.failure(), made.failure);
        EXPECT_EQ(model.phase(), Phase::idle());
    }
    const ServerSheetModel blank(request(ServerSheetMode::connect), nullptr, nullptr);
    EXPECT_TRUE(blank.portText().isEmpty());
    EXPECT_TRUE(blank.user().isEmpty());
    EXPECT_EQ(blank.path(), QStringLiteral("/")) << "only a share loses its slashes";
}

TEST_F(ServerSheetModelTest, TheSavedPasswordFlagComesFromTheKeyringInEditModeOnly)
{
    ServerConnectRequest saved = request(ServerSheetMode::edit);
    saved.connection.host = QStringLiteral("saved.example");
    ServerConnectRequest unsaved = request(ServerSheetMode::edit);
    unsaved.connection.host = QStringLiteral("unsaved.example");
    ServerConnectRequest connecting = saved;
    connecting.mode = ServerSheetMode::reconnect;
    secrets.setServerPassword(saved.connection.id(), QStringLiteral("pw"));

    ServerSheetModel withoutOne(unsaved, nullptr, nullptr);
    ServerSheetModel notEditing(connecting, nullptr, nullptr);
    ServerSheetModel withOne(saved, nullptr, nullptr);
    QSignalSpy changed(&withOne, &ServerSheetModel::hasSavedPasswordChanged);
    QSignalSpy unchanged(&withoutOne, &ServerSheetModel::hasSavedPasswordChanged);
    EXPECT_FALSE(withOne.hasSavedPassword()) << "the sheet does not wait for the keyring";
    ASSERT_TRUE(waitUntil([&] { return withOne.hasSavedPassword(); }));
    EXPECT_EQ(changed.count(), 1);
    // The store answers in order: the earlier questions are answered too.
    EXPECT_FALSE(withoutOne.hasSavedPassword());
    EXPECT_EQ(unchanged.count(), 0);
    EXPECT_FALSE(notEditing.hasSavedPassword());
}

TEST_F(ServerSheetModelTest, TheFirstFocus)
{
    struct Case {
        const char *name;
        ServerSheetMode mode;
        bool focusName;
        QString host;
        QString user;
        Field expected;
    };
    const Case cases[] = {
        {"a request for the name", ServerSheetMode::edit, true, QStringLiteral("h"), QStringLiteral("u"), Field::name},
        {"reconnecting, even without a user", ServerSheetMode::reconnect, false, QStringLiteral("h"), QString(), Field::password},
        {"no host yet", ServerSheetMode::connect, false, QString(), QString(), Field::host},
        {"no user yet", ServerSheetMode::connect, false, QStringLiteral("h"), QString(), Field::user},
        {"everything but the password", ServerSheetMode::add, false, QStringLiteral("h"), QStringLiteral("u"), Field::password},
    };
    for (const Case &c : cases) {
        ServerConnectRequest made = request(c.mode);
        made.focusName = c.focusName;
        made.connection.host = c.host;
        if (!c.user.isEmpty())
            made.connection.user = c.user;
        EXPECT_EQ(ServerSheetModel(made, nullptr, nullptr).initialFocus(), c.expected) << c.name;
    }
}

TEST_F(ServerSheetModelTest, PortTextsAndThePortInUse)
{
    struct Case {
        QString text;
        bool valid;
    };
    const Case cases[] = {
        {QString(), true},          {QStringLiteral(" 22 "), true}, {QStringLiteral("\t22"), true},
        {QStringLiteral("65535"), true}, {QStringLiteral("+1"), true},  {QStringLiteral("+22"), true},
        {QStringLiteral("0"), false},    {QStringLiteral("65536"), false}, {QStringLiteral("-1"), false},
        {QStringLiteral("-22"), false},  {QStringLiteral("22a"), false},   {QStringLiteral("2 2"), false},
        {QStringLiteral("22\n"), false}, {QStringLiteral("+"), false},     {QStringLiteral("99999999999999999999"), false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ServerSheetModel::isValidPort(c.text), c.valid) << c.text.toStdString();

    ServerSheetModel model(request(ServerSheetMode::edit), nullptr, nullptr);
    EXPECT_FALSE(model.canConnect()) << "no host";
    model.setHost(QStringLiteral(" \t"));
    EXPECT_FALSE(model.canConnect());
    model.setHost(QStringLiteral("files.example"));
    EXPECT_TRUE(model.canConnect());
    EXPECT_EQ(model.effectivePort(), 22);
    // Typed, not pasted: the port stays in the host text.
    for (const QChar c : QStringLiteral(":2200"))
        model.setHost(model.host() + c);
    ASSERT_EQ(model.host(), QStringLiteral("files.example:2200"));
    EXPECT_EQ(model.effectivePort(), 2200) << "the port typed in the host";
    model.setPortText(QStringLiteral(" 2222 "));
    EXPECT_EQ(model.effectivePort(), 2222);
    model.setPortText(QStringLiteral("22a"));
    EXPECT_FALSE(model.canConnect());
    EXPECT_EQ(model.effectivePort(), 2200);
    model.setHost(QString());
    model.setHost(QStringLiteral("files.example:2022"));
    EXPECT_EQ(model.host(), QStringLiteral("files.example:2022")) << "a pasted port stays in sight";
    EXPECT_TRUE(model.portText().isEmpty()) << "and only there";
    EXPECT_EQ(model.effectivePort(), 2022);
}

TEST_F(ServerSheetModelTest, ThePortInUseFromEachPlaceItCanCome)
{
    struct Case {
        QString port;
        QString host;
        int expected;
    };
    const Case cases[] = {
        {QStringLiteral(" 22 "), QStringLiteral("h"), 22},        {QStringLiteral(" 22 "), QStringLiteral("h:2222"), 22},
        {QStringLiteral("+22"), QStringLiteral("[::1]:2200"), 22}, {QString(), QStringLiteral("h"), 21},
        {QString(), QStringLiteral("h:2222"), 2222},               {QString(), QStringLiteral("[::1]:2200"), 2200},
        {QStringLiteral("22a"), QStringLiteral("h"), 21},          {QStringLiteral("22a"), QStringLiteral("h:2222"), 2222},
        {QStringLiteral("99999999999999999999"), QStringLiteral("[::1]:2200"), 2200},
        {QStringLiteral("99999999999999999999"), QStringLiteral("h"), 21},
    };
    for (const Case &c : cases) {
        ServerConnectRequest made = request(ServerSheetMode::edit, RemoteScheme::ftp);
        made.connection.host = c.host;
        ServerSheetModel model(made, nullptr, nullptr);
        model.setPortText(c.port);
        EXPECT_EQ(model.effectivePort(), c.expected) << c.port.toStdString() << " with " << c.host.toStdString();
    }
}

TEST_F(ServerSheetModelTest, APastedAddressFillsTheFormWhileTypingIsLeftAlone)
{
    ServerSheetModel model(request(ServerSheetMode::connect, RemoteScheme::smb), nullptr, nullptr);
    model.setHost(QStringLiteral("sftp://ann:pw@files.example:2222/srv"));
    EXPECT_EQ(model.scheme(), RemoteScheme::sftp);
    EXPECT_EQ(model.host(), QStringLiteral("files.example:2222"));
    EXPECT_TRUE(model.portText().isEmpty());
    EXPECT_EQ(model.effectivePort(), 2222);
    EXPECT_EQ(model.user(), QStringLiteral("ann"));
    EXPECT_EQ(model.password(), QStringLiteral("pw"));
    EXPECT_EQ(model.path(), QStringLiteral("/srv"));

    // Pasted again after the path was edited: the path stays, the port is taken again.
    model.setPath(QStringLiteral("/home/ann"));
    model.setPortText(QStringLiteral("22"));
    model.setHost(QString());
    model.setHost(QStringLiteral("sftp://bob@other.example:2200/elsewhere"));
    EXPECT_EQ(model.host(), QStringLiteral("other.example:2200"));
    EXPECT_EQ(model.path(), QStringLiteral("/home/ann"));
    EXPECT_TRUE(model.portText().isEmpty()) << "the port field's 22 would have won over the pasted port unseen";
    EXPECT_EQ(model.effectivePort(), 2200);
    EXPECT_EQ(model.user(), QStringLiteral("ann")) << "a user already there stays";

    // Typed one character at a time, the text is never rewritten, but the tab follows the
    // protocol it names.
    ServerSheetModel typed(request(ServerSheetMode::connect, RemoteScheme::ftp), nullptr, nullptr);
    QString text;
    for (const QChar c : QStringLiteral("sftp://h:21/x")) {
        text += c;
        typed.setHost(text);
    }
    EXPECT_EQ(typed.host(), QStringLiteral("sftp://h:21/x"));
    EXPECT_EQ(typed.scheme(), RemoteScheme::sftp);
    EXPECT_TRUE(typed.portText().isEmpty());

    // A second paste over a typed user and over the path "/".
    ServerSheetModel again(request(ServerSheetMode::connect, RemoteScheme::smb), nullptr, nullptr);
    again.setUser(QStringLiteral("typed"));
    again.setHost(QStringLiteral("sftp://ann@files.example/srv"));
    EXPECT_EQ(again.user(), QStringLiteral("typed"));
    EXPECT_EQ(again.path(), QStringLiteral("/srv")) << "the path was \"/\"";

    // An address that does not read changes only the scheme it names.
    ServerSheetModel unreadable(request(ServerSheetMode::connect, RemoteScheme::smb), nullptr, nullptr);
    unreadable.setHost(QStringLiteral("ftp://ann:s3cret@my host/"));
    EXPECT_EQ(unreadable.scheme(), RemoteScheme::ftp);
    EXPECT_EQ(unreadable.host(), QStringLiteral("ftp://ann:s3cret@my host/"));
    EXPECT_TRUE(unreadable.user().isEmpty());
    EXPECT_TRUE(unreadable.password().isEmpty());

    ServerSheetModel share(request(ServerSheetMode::connect, RemoteScheme::sftp), nullptr, nullptr);
    share.setHost(QStringLiteral("\\\\PC\\Media"));
    EXPECT_EQ(share.scheme(), RemoteScheme::smb);
    EXPECT_EQ(share.host(), QStringLiteral("PC"));
    EXPECT_EQ(share.path(), QStringLiteral("Media"));
}

TEST_F(ServerSheetModelTest, EditsClearWhatNoLongerHolds)
{
    ServerSheetModel model(request(ServerSheetMode::connect), nullptr, nullptr);
    const RemoteFailure failure = RemoteFailure::make(RemoteError::authenticationRejected(), model.request().connection);
    model.setFailure(failure);
    model.setScheme(RemoteScheme::sftp);
    EXPECT_EQ(model.failure(), failure) << "the same scheme changes nothing";
    model.setScheme(RemoteScheme::ftp);
    EXPECT_FALSE(model.failure());

    const auto edits = std::to_array<std::function<void()>>({
        [&] { model.setHost(QStringLiteral("h2")); },
        [&] { model.setPortText(QStringLiteral("2")); },
        [&] { model.setPath(QStringLiteral("/p")); },
        [&] { model.setUser(QStringLiteral("u")); },
        [&] { model.setPassword(QStringLiteral("x")); },
        [&] { model.setKeyPath(QStringLiteral("~/.ssh/k")); },
    });
    for (const auto &edit : edits) {
        model.setTestPassed(QStringLiteral("Signed in as u."));
        edit();
        EXPECT_FALSE(model.testPassed());
    }
    model.setTestPassed(QStringLiteral("Signed in as u."));
    model.setName(QStringLiteral("Name"));
    model.setRemember(false);
    EXPECT_TRUE(model.testPassed()) << "the name and the check boxes are no part of the connection";

    QSignalSpy spy(&model, &ServerSheetModel::userChanged);
    model.setUser(QStringLiteral("u"));
    EXPECT_EQ(spy.count(), 0);
}

TEST_F(ServerSheetModelTest, TheHeaderSaysWhatTheSheetDoes)
{
    ServerSheetModel fresh(request(ServerSheetMode::connect, RemoteScheme::smb), nullptr, nullptr);
    EXPECT_EQ(fresh.headerSymbol(), QStringLiteral("desktopcomputer"));
    EXPECT_EQ(fresh.title(), QStringLiteral("Connect to Server"));
    EXPECT_EQ(fresh.subtitle(), QStringLiteral("Windows and NAS shares · port 445"));
    fresh.setHost(QStringLiteral("nas"));
    EXPECT_EQ(fresh.subtitle(), QStringLiteral("Windows and NAS shares · port 445")) << "whatever the host";

    // A typed address's port is the one the header names (dav://ann@127.0.0.1:8080/dav).
    for (const auto &[typed, port, shown] : {std::tuple{QString(), std::optional<int>(8080), "WebDAV over HTTP · port 8080"},
                                             std::tuple{QStringLiteral("8443"), std::optional<int>(), "WebDAV over HTTP · port 8443"},
                                             std::tuple{QString(), std::optional<int>(), "WebDAV over HTTP · port 80"}}) {
        ServerConnectRequest made = request(ServerSheetMode::connect, RemoteScheme::webdav);
        made.connection.host = QStringLiteral("127.0.0.1");
        made.connection.port = port;
        made.connection.user = QStringLiteral("ann");
        made.connection.path = QStringLiteral("/dav");
        ServerSheetModel dav(made, nullptr, nullptr);
        if (!typed.isEmpty())
            dav.setPortText(typed);
        EXPECT_EQ(dav.subtitle(), QString::fromUtf8(shown));
        EXPECT_EQ(dav.host(), port ? QStringLiteral("127.0.0.1:8080") : QStringLiteral("127.0.0.1")) << "the Server field keeps the typed port";
    }
    EXPECT_EQ(fresh.shortcutHint(), QStringLiteral("Ctrl+K"));

    ServerConnectRequest saved = request(ServerSheetMode::edit, RemoteScheme::sftp);
    saved.connection.host = QStringLiteral("files.example");
    ServerSheetModel edit(saved, nullptr, nullptr);
    EXPECT_TRUE(edit.shortcutHint().isEmpty());
    EXPECT_EQ(edit.headerSymbol(), QStringLiteral("lock"));
    EXPECT_EQ(edit.title(), saved.connection.displayName());
    edit.setName(QStringLiteral("Work"));
    EXPECT_EQ(edit.title(), QStringLiteral("Work"));
    EXPECT_EQ(edit.subtitle(), QStringLiteral("SFTP · files.example"));
    edit.setPortText(QStringLiteral("22"));
    EXPECT_EQ(edit.subtitle(), QStringLiteral("SFTP · files.example"));
    edit.setPortText(QStringLiteral("2222"));
    EXPECT_EQ(edit.subtitle(), QStringLiteral("SFTP · files.example:2222"));
    edit.setPortText(QString());
    for (const QChar c : QStringLiteral(":2022"))
        edit.setHost(edit.host() + c);
    EXPECT_EQ(edit.subtitle(), QStringLiteral("SFTP · files.example:2022")) << "the port the host text ends in";

    edit.setFailure(RemoteFailure::make(RemoteError::authenticationRejected(), saved.connection));
    EXPECT_EQ(edit.headerSymbol(), QStringLiteral("exclamationmark.triangle"));
    EXPECT_EQ(edit.title(), QStringLiteral("Couldn't connect"));
    edit.setPhase(Phase::trust({ServerSheetModel::TrustKind::hostKey, QStringLiteral("files.example"), QStringLiteral("SHA256:x"), false, std::nullopt}));
    EXPECT_EQ(edit.headerSymbol(), QStringLiteral("checkmark.shield"));
    EXPECT_EQ(edit.title(), QStringLiteral("Unknown host"));
    edit.setPhase(Phase::trust({ServerSheetModel::TrustKind::hostKey, QStringLiteral("files.example"), QStringLiteral("SHA256:x"), true, std::nullopt}));
    EXPECT_EQ(edit.title(), QStringLiteral("Server identity changed"));
    EXPECT_NE(Phase::trust({}), Phase::connecting());
}

TEST_F(ServerSheetModelTest, ATypedPasswordNeverReachesTheHeaderOrTheConnectingCard)
{
    ServerSheetModel model(request(ServerSheetMode::reconnect, RemoteScheme::sftp), nullptr, nullptr);
    model.setHost(QStringLiteral("sftp://ann:s3cret@my host/"));
    EXPECT_EQ(model.host(), QStringLiteral("sftp://ann:s3cret@my host/")) << "the field keeps what was pasted";
    EXPECT_EQ(model.subtitle(), QStringLiteral("SFTP · sftp://ann@my host/"));
    EXPECT_EQ(model.connectingTitle(), QStringLiteral("Opening a session with sftp://ann@my host/:22"));
    struct Case {
        QString typed;
        QString shown;
    };
    for (const Case &c : {Case{QStringLiteral("ann:pw@host"), QStringLiteral("ann@host")},
                          Case{QStringLiteral("a b:pw@x:y@host"), QStringLiteral("a b@host")},
                          Case{QStringLiteral("ann@ho st"), QStringLiteral("ann@ho st")},
                          Case{QStringLiteral("ho st:22"), QStringLiteral("ho st:22")}})
        EXPECT_EQ(ServerSheetModel::withoutPassword(c.typed), c.shown) << c.typed.toStdString();
}

TEST_F(ServerSheetModelTest, WhatTheConnectingCardSays)
{
    struct Case {
        RemoteScheme scheme;
        RemoteAuthMethod method;
        QString user;
        QString title;
        QString detail;
    };
    const QString mounted = QStringLiteral("It will be mounted on this computer and work like a local folder.");
    const Case cases[] = {
        {RemoteScheme::sftp, RemoteAuthMethod::key, QStringLiteral("ann"), QStringLiteral("Opening a session with files.example:22"),
         QStringLiteral("Authenticating with key work_rsa")},
        {RemoteScheme::sftp, RemoteAuthMethod::password, QStringLiteral("ann"), QStringLiteral("Opening a session with files.example:22"),
         QStringLiteral("Authenticating as ann")},
        {RemoteScheme::ftps, RemoteAuthMethod::password, QString(), QStringLiteral("Opening a session with files.example:21"),
         QStringLiteral("TLS handshake, then login as anonymous")},
        {RemoteScheme::ftp, RemoteAuthMethod::password, QString(), QStringLiteral("Opening a session with files.example:21"),
         QStringLiteral("Logging in as anonymous")},
        {RemoteScheme::smb, RemoteAuthMethod::password, QString(), QStringLiteral("Mounting Media from files.example"), mounted},
        {RemoteScheme::webdav, RemoteAuthMethod::password, QString(), QStringLiteral("Mounting /dav from files.example"), mounted},
    };
    for (const Case &c : cases) {
        ServerConnectRequest made = request(ServerSheetMode::connect, c.scheme);
        made.connection.host = QStringLiteral("files.example");
        made.connection.authMethod = c.method;
        made.connection.privateKeyPath = QStringLiteral("~/.ssh/work_rsa");
        made.connection.path = c.scheme == RemoteScheme::smb ? QStringLiteral("/Media") : QStringLiteral("/dav");
        if (!c.user.isEmpty())
            made.connection.user = c.user;
        const ServerSheetModel model(made, nullptr, nullptr);
        EXPECT_EQ(model.connectingTitle(), c.title) << rawValue(c.scheme).toStdString();
        EXPECT_EQ(model.connectingDetail(), c.detail) << rawValue(c.scheme).toStdString();
    }
}

TEST_F(ServerSheetModelTest, TheConnectingTitleWithoutAShareOrAReadableHost)
{
    ServerConnectRequest made = request(ServerSheetMode::connect, RemoteScheme::smb);
    made.connection.host = QStringLiteral("nas");
    made.connection.path = QString();
    ServerSheetModel model(made, nullptr, nullptr);
    EXPECT_EQ(model.connectingTitle(), QStringLiteral("Mounting nas from nas")) << "the host stands in for the share";
    model.setPath(QStringLiteral("media"));
    EXPECT_EQ(model.connectingTitle(), QStringLiteral("Mounting media from nas"));
    ServerConnectRequest odd = request(ServerSheetMode::connect, RemoteScheme::ftp);
    odd.connection.host = QStringLiteral("my host");
    EXPECT_EQ(ServerSheetModel(odd, nullptr, nullptr).connectingTitle(), QStringLiteral("Opening a session with my host:21"));
    ServerConnectRequest key = request(ServerSheetMode::connect, RemoteScheme::sftp);
    key.connection.authMethod = RemoteAuthMethod::key;
    key.connection.privateKeyPath = QStringLiteral("~/.ssh/id_ed25519");
    EXPECT_EQ(ServerSheetModel(key, nullptr, nullptr).connectingDetail(), QStringLiteral("Authenticating with key id_ed25519"));
}

TEST_F(ServerSheetModelTest, AFailurePointsAtItsField)
{
    const RemoteError errors[] = {RemoteError::authenticationRejected(), RemoteError::network(61), RemoteError::network(65),
                                  RemoteError::keyFileMissing(QStringLiteral("/nowhere")), RemoteError::invalidURL()};
    for (const RemoteScheme scheme : {RemoteScheme::sftp, RemoteScheme::ftp}) {
        for (const RemoteError &error : errors) {
            ServerConnectRequest made = request(ServerSheetMode::connect, scheme);
            made.connection.host = QStringLiteral("files.example");
            ServerSheetModel model(made, nullptr, nullptr);
            model.setPhase(Phase::connecting());
            QSignalSpy focus(&model, &ServerSheetModel::focusRequested);
            model.showFailure(error, made.connection);
            const RemoteFailure failure = RemoteFailure::make(error, made.connection);
            SCOPED_TRACE(failure.code.toStdString());
            EXPECT_EQ(model.failure(), failure);
            EXPECT_EQ(model.phase(), Phase::idle());
            if (!failure.culprit) {
                EXPECT_EQ(focus.count(), 0);
                continue;
            }
            ASSERT_EQ(focus.count(), 1);
            const Field field = focus.front().front().value<Field>();
            switch (*failure.culprit) {
            case RemoteFailure::Culprit::host: EXPECT_EQ(field, Field::host); break;
            case RemoteFailure::Culprit::user: EXPECT_EQ(field, Field::user); break;
            case RemoteFailure::Culprit::password: EXPECT_EQ(field, Field::password); break;
            case RemoteFailure::Culprit::path: EXPECT_EQ(field, Field::path); break;
            case RemoteFailure::Culprit::port:
                EXPECT_EQ(field, Field::port);
                EXPECT_EQ(model.showOptions(), scheme != RemoteScheme::sftp) << "sftp shows its port among the fields";
                break;
            case RemoteFailure::Culprit::key:
                EXPECT_EQ(field, Field::key);
                EXPECT_TRUE(model.showOptions());
                break;
            }
        }
    }
}

TEST_F(ServerSheetModelTest, TheFailureDetailCopiedIsTitleTechnicalTextAndCode)
{
    RemoteFailure failure;
    failure.title = QStringLiteral("The server refused the connection.");
    failure.advice = QStringLiteral("Check the port.");
    failure.technical = QStringLiteral("connect: ECONNREFUSED");
    failure.code = QStringLiteral("WF-NET-61");
    ServerSheetModel::copyFailureDetail(failure);
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
              QStringLiteral("The server refused the connection.\nconnect: ECONNREFUSED\nWF-NET-61"));
    failure.technical.clear();
    ServerSheetModel::copyFailureDetail(failure);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("The server refused the connection.\n\nWF-NET-61"));
}

TEST_F(ServerSheetModelTest, TheProtocolTable)
{
    struct Case {
        RemoteScheme scheme;
        QString subtitle;
        bool mounts;
        QString symbol;
    };
    const Case cases[] = {
        {RemoteScheme::smb, QStringLiteral("Windows and NAS shares · port 445"), true, QStringLiteral("desktopcomputer")},
        {RemoteScheme::webdav, QStringLiteral("WebDAV over HTTP · port 80"), true, QStringLiteral("globe")},
        {RemoteScheme::davs, QStringLiteral("WebDAV over HTTPS · port 443"), true, QStringLiteral("globe")},
        {RemoteScheme::sftp, QStringLiteral("SFTP over SSH · port 22"), false, QStringLiteral("lock")},
        {RemoteScheme::ftp, QStringLiteral("FTP without encryption · port 21"), false, QStringLiteral("arrow.up.arrow.down")},
        {RemoteScheme::ftps, QStringLiteral("FTP over TLS · port 21"), false, QStringLiteral("arrow.up.arrow.down")},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(ServerSheetModel::schemeSubtitle(c.scheme), c.subtitle);
        EXPECT_EQ(ServerSheetModel::schemeHint(c.scheme),
                  c.mounts ? QStringLiteral("Mounts on this computer; you can use it like any local folder.")
                           : QStringLiteral("Opens a session in the tab. Nothing gets mounted."));
        EXPECT_EQ(ServerSheetModel::schemeSymbol(c.scheme), c.symbol);
    }
    EXPECT_EQ(ServerSheetModel::sharePathText(QStringLiteral("//Media/"), RemoteScheme::smb), QStringLiteral("Media"));
    EXPECT_EQ(ServerSheetModel::sharePathText(QStringLiteral("/home/me/"), RemoteScheme::sftp), QStringLiteral("/home/me/"));
}

TEST_F(ServerSheetModelTest, LastUsedSchemeIsTheStoredRawValueElseSmb)
{
    const QString key = QStringLiteral("Wrenfold.settings.servers.lastScheme");
    EXPECT_EQ(ServerSheetModel::lastUsedScheme(), RemoteScheme::smb);
    struct Case {
        QVariant stored;
        RemoteScheme expected;
    } cases[] = {
        {QStringLiteral("sftp"), RemoteScheme::sftp},
        {QStringLiteral("davs"), RemoteScheme::davs},
        {QStringLiteral("SFTP"), RemoteScheme::smb},  // raw values are exact
        {QStringLiteral("https"), RemoteScheme::smb}, // a typed form, not a raw value
        {QStringLiteral(""), RemoteScheme::smb},
        {QVariant::fromValue<qlonglong>(3), RemoteScheme::smb},
    };
    for (const Case &c : cases) {
        defaults.set(key, c.stored);
        EXPECT_EQ(ServerSheetModel::lastUsedScheme(), c.expected) << c.stored.toString().toStdString();
    }
    ServerSheetModel::rememberScheme(RemoteScheme::ftps);
    EXPECT_EQ(defaults.stringValue(key), QStringLiteral("ftps"));
    EXPECT_EQ(ServerSheetModel::lastUsedScheme(), RemoteScheme::ftps);
}

class OpenInNewWindowTest : public ServerSheetModelTest
{
protected:
    void SetUp() override
    {
        ServerSheetModelTest::SetUp();
        RemoteSessionRegistry::shared().closeSessionsForTesting();
        RemoteSessionRegistry::shared().setOpenSessionForTesting(server->factory());
        installOpener();
    }
    /// Every window opened is recorded.
    void installOpener()
    {
        WindowOpenerBridge::shared().setOpenWindow(WindowOpenerBridge::OpenWindowAction(
            [this](std::optional<QUrl> folder) -> QWindow * {
                opened.append(folder.value_or(QUrl()));
                return nullptr;
            }));
    }
    void TearDown() override
    {
        WindowOpenerBridge::shared().setOpenWindow(WindowOpenerBridge::OpenWindowAction());
        RemoteSessionRegistry::shared().setOpenSessionForTesting({});
        RemoteSessionRegistry::shared().closeSessionsForTesting();
        setMountNetworkShareScriptForTesting({});
        ServerSheetModelTest::TearDown();
    }

    std::shared_ptr<FakeServer> server = std::make_shared<FakeServer>();
    QList<QUrl> opened;
};

TEST_F(OpenInNewWindowTest, AServerOpensAtItsHomeInANewWindow)
{
    server->home = QStringLiteral("/home/ann");
    const RemoteConnection connection = remoteConnection(RemoteScheme::sftp, QStringLiteral("files.example"), QStringLiteral("/"));
    const std::expected<QUrl, RemoteError> answer = finish(ServerSheetModel::openInNewWindow(connection, QStringLiteral("pw")));
    ASSERT_TRUE(answer) << answer.error().debugDescription().toStdString();
    RemoteConnection atHome = connection;
    atHome.path = QStringLiteral("/home/ann");
    EXPECT_EQ(opened, QList<QUrl>{atHome.url()});
    EXPECT_EQ(*answer, atHome.url());
    EXPECT_TRUE(RemoteSessionRegistry::shared().hasSession(connection.sessionKey()));
    EXPECT_EQ(server->passwords, QStringList{QStringLiteral("pw")});

    EXPECT_FALSE(server->calls.filter(QStringLiteral("homePath")).isEmpty());

    // A path of its own is kept.
    RemoteSessionRegistry::shared().closeSessionsForTesting();
    opened.clear();
    server->calls.clear();
    const RemoteConnection atSrv = remoteConnection(RemoteScheme::sftp, QStringLiteral("files.example"), QStringLiteral("/srv"));
    ASSERT_TRUE(finish(ServerSheetModel::openInNewWindow(atSrv, std::nullopt)));
    EXPECT_EQ(opened, QList<QUrl>{atSrv.url()});
    EXPECT_TRUE(server->calls.filter(QStringLiteral("homePath")).isEmpty()) << "a path of its own needs no home";
}

TEST_F(OpenInNewWindowTest, WithoutAnOpenerTheConnectionStaysAndAFailureOpensNothing)
{
    WindowOpenerBridge::shared().setOpenWindow(WindowOpenerBridge::OpenWindowAction());
    const RemoteConnection connection = remoteConnection(RemoteScheme::sftp, QStringLiteral("files.example"), QStringLiteral("/srv"));
    EXPECT_TRUE(finish(ServerSheetModel::openInNewWindow(connection, QStringLiteral("pw"))));
    EXPECT_TRUE(RemoteSessionRegistry::shared().hasSession(connection.sessionKey()));

    RemoteSessionRegistry::shared().closeSessionsForTesting();
    installOpener();
    server->refuseSignIn = RemoteError::authenticationRejected();
    const std::expected<QUrl, RemoteError> refused = finish(ServerSheetModel::openInNewWindow(connection, QStringLiteral("no")));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), RemoteError::authenticationRejected());
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_FALSE(RemoteSessionRegistry::shared().hasSession(connection.sessionKey()));
}

TEST_F(OpenInNewWindowTest, AShareOpensAtItsMountPoint)
{
    int mounts = 0;
    setMountNetworkShareScriptForTesting([&mounts](const QUrl &, const std::optional<QString> &, const std::optional<QString> &) {
        ++mounts;
        return QtFuture::makeReadyFuture(InFlightMounts::Mounted(QUrl(QStringLiteral("file:///run/user/1000/gvfs/media"))));
    });
    const RemoteConnection share = remoteConnection(RemoteScheme::smb, QStringLiteral("nas"), QStringLiteral("/Media"));
    const std::expected<QUrl, RemoteError> answer = finish(ServerSheetModel::openInNewWindow(share, QStringLiteral("pw")));
    ASSERT_TRUE(answer) << answer.error().debugDescription().toStdString();
    EXPECT_EQ(opened.size(), 1);
    EXPECT_TRUE(opened.value(0).isLocalFile());

    opened.clear();
    const RemoteConnection unusable = remoteConnection(RemoteScheme::davs, QStringLiteral("exa mple"), QStringLiteral("/dav"));
    const std::expected<QUrl, RemoteError> refused = finish(ServerSheetModel::openInNewWindow(unusable, std::nullopt));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), RemoteError::invalidURL());
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_EQ(mounts, 1) << "the unusable address fails before any mount";
}

TEST_F(ServerSheetModelTest, AnAddressWithAPortShowsItInTheServerField)
{
    const struct {
        QString pasted;
        QString host;
        QString connectedHost;
        int port;
    } cases[] = {
        {QStringLiteral("dav://ann@127.0.0.1:8080/dav"), QStringLiteral("127.0.0.1:8080"), QStringLiteral("127.0.0.1"), 8080},
        {QStringLiteral("smb://[fe80::1]:1445/Media"), QStringLiteral("[fe80::1]:1445"), QStringLiteral("[fe80::1]"), 1445},
        {QStringLiteral("ann@files.example:80/dav"), QStringLiteral("files.example:80"), QStringLiteral("files.example"), 80},
        {QStringLiteral("dav://127.0.0.1/dav"), QStringLiteral("127.0.0.1"), QStringLiteral("127.0.0.1"), 8443}, // no port: the field's stays
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.pasted.toStdString());
        ServerSheetModel model(request(ServerSheetMode::connect, RemoteScheme::webdav), nullptr, nullptr);
        model.setPortText(QStringLiteral("8443")); // left from before: the pasted port wins, in sight
        model.setHost(c.pasted);
        EXPECT_EQ(model.host(), c.host);
        EXPECT_EQ(model.effectivePort(), c.port);
        const std::optional<RemoteConnection> made = model.makeConnection();
        ASSERT_TRUE(made);
        EXPECT_EQ(made->host, c.connectedHost);
        EXPECT_EQ(made->port.value_or(80), c.port);
    }

    // A port out of range after the host holds Connect back, as in the port field.
    for (const QString &pasted : {QStringLiteral("dav://127.0.0.1:99999/dav"), QStringLiteral("dav://127.0.0.1:0/dav")}) {
        ServerSheetModel model(request(ServerSheetMode::connect, RemoteScheme::webdav), nullptr, nullptr);
        model.setHost(pasted);
        EXPECT_FALSE(model.canConnect()) << pasted.toStdString();
        model.setHost(QStringLiteral("127.0.0.1:8080"));
        EXPECT_TRUE(model.canConnect());
    }

    // An address typed in a location field comes to the sheet as a request: the same field, and
    // the connection made again from it is the one asked for.
    for (const auto &[host, shown] : {std::pair{QStringLiteral("127.0.0.1"), QStringLiteral("127.0.0.1:8080")},
                                      std::pair{QStringLiteral("fe80::1"), QStringLiteral("[fe80::1]:8080")}}) {
        ServerConnectRequest asked = request(ServerSheetMode::connect, RemoteScheme::webdav);
        asked.connection.host = host;
        asked.connection.port = 8080;
        asked.connection.user = QStringLiteral("ann");
        asked.connection.path = QStringLiteral("/dav");
        const ServerSheetModel model(asked, nullptr, nullptr);
        EXPECT_EQ(model.host(), shown);
        EXPECT_EQ(model.subtitle(), QStringLiteral("WebDAV over HTTP · port 8080"));
        const std::optional<RemoteConnection> made = model.makeConnection();
        ASSERT_TRUE(made);
        EXPECT_EQ(made->host, host);
        EXPECT_EQ(made->port, 8080);
        EXPECT_EQ(made->sessionKey(), asked.connection.sessionKey());
    }
}

} // namespace
} // namespace wf::test
