// The assistant's share-link tools against the loopback share service, through the app's own
// session, link service and key store: the person's links as the assistant reads them, a link
// handed over and put on the clipboard, and a new link made after the person allows it.

#include "support/CoworkResults.h"
#include "support/TaskSupport.h"
#include "support/TestSupport.h"
#include "support/XvfbChild.h"

#include "account/AuthClient.h"
#include "account/FakeMakerService.h"
#include "app/AppState.h"
#include "app/CoworkToolFamilies.h"
#include "browser/WindowRegistry.h"
#include "connector/CoworkApproval.h"
#include "connector/CoworkPaths.h"
#include "connector/CoworkTools.h"
#include "platform/Paths.h"
#include "platform/SecretStore.h"
#include "platform/SettledFuture.h"
#include "platform/UrlOpener.h"
#include "share/ShareKeyStore.h"
#include "share/ShareLinkService.h"
#include "share/ShareSession.h"
#include "share/ShareTerms.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QProcess>
#include <QtCore/QScopeGuard>
#include <QtCore/QTimeZone>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtWidgets/QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace wf::test {
namespace {

/// This run's moment in whole seconds, as the service's dates come.
const QDateTime &now()
{
    static const QDateTime moment = QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch(), QTimeZone::utc());
    return moment;
}

QJsonObject linkJson(const QString &id, const char *status, qint64 secondsLeft, bool encrypted = false)
{
    return {{QStringLiteral("id"), id},
            {QStringLiteral("url"), QStringLiteral("https://wrenfold.link/s/") + id},
            {QStringLiteral("status"), QString::fromLatin1(status)},
            {QStringLiteral("name"), encrypted ? QStringLiteral("encrypted.wrenfold") : id + QStringLiteral(".pdf")},
            {QStringLiteral("kind"), QStringLiteral("DOCUMENT")},
            {QStringLiteral("fileCount"), 2},
            {QStringLiteral("sizeBytes"), 4096},
            {QStringLiteral("downloadCount"), 3},
            {QStringLiteral("hasPassword"), encrypted},
            {QStringLiteral("encrypted"), encrypted},
            {QStringLiteral("expiresAt"), now().addSecs(secondsLeft).toString(Qt::ISODate)},
            {QStringLiteral("createdAt"), QStringLiteral("2026-01-02T03:04:05Z")}};
}

QByteArray keyBytes(char first)
{
    QByteArray bytes;
    for (int i = 0; i < 32; ++i)
        bytes.append(char(first + i));
    return bytes;
}

const QJsonObject kUsage{{QStringLiteral("limitBytes"), 1LL << 40},
                         {QStringLiteral("usedBytes"), 0},
                         {QStringLiteral("remainingBytes"), 1LL << 40},
                         {QStringLiteral("periodEndsAt"), QStringLiteral("2027-01-01T00:00:00Z")}};

constexpr qint64 kDay = 86'400;

class CoworkLinkToolsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        platform::SecretStore::setSharedForTesting(&keyring);
        platform::UrlOpener::setOpenerForTesting([](const QUrl &) { return true; });
        ShareKeyStore::shared().resetForTesting();
        ShareLinkService::shared().setLinksForTesting({});
        service.answer("PATCH /me/client-info", {204});
        CoworkTools::uninstallAllForTesting();
        installCoworkTools();
        CoworkApproval::setPresenter([this](const CoworkPrompt &prompt, std::function<void(CoworkPromptAnswer)> answer) -> QObject * {
            prompts.append(prompt);
            answer(CoworkPromptAnswer{allow, false});
            return nullptr;
        });
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    }
    void TearDown() override
    {
        CoworkApproval::setPresenter({});
        CoworkApproval::shared().forgetAnswers();
        CoworkTools::uninstallAllForTesting();
        finish(AuthClient::shared().clear());
        ShareLinkService::shared().setLinksForTesting({});
        ShareKeyStore::shared().resetForTesting();
        platform::UrlOpener::setOpenerForTesting({});
        platform::SecretStore::setSharedForTesting(nullptr);
    }
    void signIn() { signInForShares(AuthClient::shared()); }
    /// Keeps a link's key as a link made on this computer keeps it.
    void keep(const QString &id, char key, const QString &name)
    {
        ASSERT_TRUE(finish(platform::settled(ShareKeyStore::shared().save({keyBytes(key), name, std::nullopt}, id))).value_or(false));
    }
    static CoworkResult call(const QString &tool, CoworkArguments arguments = {}) { return callTool(tool, std::move(arguments)); }
    /// The record of the link `id` in a list_shared_links answer; null when it has none.
    static CoworkValue record(const CoworkResult &listed, const QString &id)
    {
        const CoworkValue links = member(listed, "links");
        for (const CoworkValue &link : links.array()) {
            const CoworkValue *found = link.member(QStringLiteral("id"));
            if (found && found->string() == id)
                return link;
        }
        return {};
    }

    FakeMakerService service;
    platform::MemorySecretStore keyring;
    QList<CoworkPrompt> prompts;
    bool allow = true;
};

TEST_F(CoworkLinkToolsTest, SignedOutTheListIsEmptyAndNothingIsAsked)
{
    service.seedShares({linkJson(QStringLiteral("a"), "READY", kDay)}, kUsage);
    ShareLinkService::shared().setLinksForTesting({ShareSummary{QStringLiteral("old")}});

    const CoworkResult listed = call(QStringLiteral("list_shared_links"), {{QStringLiteral("ignored"), true}});

    ASSERT_TRUE(listed) << text(listed);
    EXPECT_EQ(text(listed), R"({"links":[],"signed_in":false})");
    EXPECT_TRUE(service.requestsTo("GET /shares").isEmpty());
}

TEST_F(CoworkLinkToolsTest, EveryLinkIsListedWithItsTenKeysWhetherLiveAndWhetherItCanBeCopiedHere)
{
    signIn();
    keep(QStringLiteral("mine"), 1, QStringLiteral("Holiday photos.zip"));
    service.seedShares({linkJson(QStringLiteral("plain"), "READY", kDay), linkJson(QStringLiteral("expired"), "READY", -60),
                        linkJson(QStringLiteral("revoked"), "REVOKED", kDay), linkJson(QStringLiteral("uploading"), "UPLOADING", kDay),
                        linkJson(QStringLiteral("mine"), "READY", kDay, true), linkJson(QStringLiteral("elsewhere"), "READY", kDay, true)},
                       kUsage);

    const CoworkResult listed = call(QStringLiteral("list_shared_links"));

    ASSERT_TRUE(listed) << text(listed);
    EXPECT_EQ(member(listed, "signed_in"), CoworkValue(true));
    ASSERT_EQ(member(listed, "links").array().size(), 6) << "every link, the dead ones too";
    const CoworkValue plain = record(listed, QStringLiteral("plain"));
    EXPECT_EQ(plain.toJsonText().value_or(QByteArray()),
              QStringLiteral(R"({"can_copy_here":true,"created":"2026-01-02T03:04:05Z","downloads":3,"expires":"%1","files":2,)"
                             R"("has_password":false,"id":"plain","live":true,"name":"plain.pdf","size":4096})")
                  .arg(CoworkPaths::dateText(now().addSecs(kDay)))
                  .toUtf8());
    struct Case {
        const char *id;
        bool live;
        bool canCopyHere;
        const char *name;
    };
    const Case cases[] = {
        {"expired", false, true, "expired.pdf"},
        {"revoked", false, true, "revoked.pdf"},
        {"uploading", false, true, "uploading.pdf"},
        {"mine", true, true, "Holiday photos.zip"},
        {"elsewhere", true, false, "Encrypted file"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.id);
        const CoworkValue link = record(listed, QString::fromLatin1(c.id));
        EXPECT_EQ(*link.member(QStringLiteral("live")), CoworkValue(c.live));
        EXPECT_EQ(*link.member(QStringLiteral("can_copy_here")), CoworkValue(c.canCopyHere));
        EXPECT_EQ(*link.member(QStringLiteral("name")), CoworkValue(c.name));
        EXPECT_EQ(link.object().size(), 10);
    }
}

TEST_F(CoworkLinkToolsTest, AHandedOverLinkIsLiveHeldHereAndOnTheClipboard)
{
    signIn();
    keep(QStringLiteral("mine"), 1, QStringLiteral("Holiday photos.zip"));
    keep(QStringLiteral("revoked"), 2, QStringLiteral("Old.pdf"));
    service.seedShares({linkJson(QStringLiteral("plain"), "READY", kDay), linkJson(QStringLiteral("expired"), "READY", -60),
                        linkJson(QStringLiteral("revoked"), "REVOKED", kDay, true), linkJson(QStringLiteral("mine"), "READY", kDay, true),
                        linkJson(QStringLiteral("elsewhere"), "READY", kDay, true)},
                       kUsage);
    const QString unlisted = QStringLiteral("There is no link with that id; list_shared_links has them.");
    EXPECT_EQ(errorOf(call(QStringLiteral("get_shared_link"), {{QStringLiteral("id"), "plain"}})), unlisted)
        << "nothing is listed before the first list";
    ASSERT_TRUE(call(QStringLiteral("list_shared_links")));
    const qsizetype listings = service.requestsTo("GET /shares").size();

    const QString key = QString::fromLatin1(keyBytes(1).toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
    struct Case {
        CoworkArguments arguments;
        QString failure;
        QString link;
        QString name;
    };
    const Case cases[] = {
        {{{QStringLiteral("id"), "plain"}}, {}, QStringLiteral("https://wrenfold.link/s/plain"), QStringLiteral("plain.pdf")},
        {{{QStringLiteral("id"), "mine"}}, {}, QStringLiteral("https://wrenfold.link/s/mine#") + key, QStringLiteral("Holiday photos.zip")},
        {{{QStringLiteral("id"), "revoked"}}, QStringLiteral("That link is no longer live."), {}, {}},
        {{{QStringLiteral("id"), "expired"}}, QStringLiteral("That link is no longer live."), {}, {}},
        {{{QStringLiteral("id"), "elsewhere"}}, QStringLiteral("That link was made on another computer, and its key is only there."), {}, {}},
        {{{QStringLiteral("id"), "PLAIN"}}, unlisted, {}, {}},
        {{{QStringLiteral("id"), 7}}, unlisted, {}, {}},
        {{}, unlisted, {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(CoworkValue(c.arguments).toJsonText().value_or("?").constData());
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        const CoworkResult got = call(QStringLiteral("get_shared_link"), c.arguments);
        if (!c.failure.isEmpty()) {
            EXPECT_EQ(errorOf(got), c.failure);
            EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
            continue;
        }
        ASSERT_TRUE(got) << text(got);
        EXPECT_EQ(member(got, "link"), CoworkValue(c.link));
        EXPECT_EQ(member(got, "name"), CoworkValue(c.name));
        EXPECT_EQ(member(got, "copied_to_clipboard"), CoworkValue(true));
        EXPECT_EQ(QGuiApplication::clipboard()->text(), c.link);
    }
    EXPECT_EQ(service.requestsTo("GET /shares").size(), listings) << "handing a link over reloads nothing";
}

TEST_F(CoworkLinkToolsTest, ALinkTheClipboardDidNotTakeIsNotReportedAsCopied)
{
    signIn();
    service.seedShares({linkJson(QStringLiteral("plain"), "READY", kDay)}, kUsage);
    ASSERT_TRUE(call(QStringLiteral("list_shared_links")));
    // Another program takes the clipboard back at once, as a write from a window without focus
    // never takes on Wayland.
    QClipboard *clipboard = QGuiApplication::clipboard();
    QObject context;
    QObject::connect(clipboard, &QClipboard::dataChanged, &context, [clipboard, &context] {
        QObject::disconnect(clipboard, nullptr, &context, nullptr);
        clipboard->setText(QStringLiteral("someone else's"));
    });

    const CoworkResult got = call(QStringLiteral("get_shared_link"), {{QStringLiteral("id"), "plain"}});

    ASSERT_TRUE(got) << text(got);
    EXPECT_EQ(member(got, "link"), CoworkValue("https://wrenfold.link/s/plain"));
    EXPECT_EQ(member(got, "copied_to_clipboard"), CoworkValue(false));
}

/// Making a link: a window open, the share terms accepted, and the service's storage for the
/// upload.
class CoworkLinkCreationTest : public CoworkLinkToolsTest
{
protected:
    void SetUp() override
    {
        CoworkLinkToolsTest::SetUp();
        service.answer("POST /me/terms", {204});
        service.seedShares({}, kUsage);
        service.settings.setString(QLatin1String(ShareTerms::kAcceptedVersionKey), QLatin1String(ShareTerms::kCurrentVersion));
        ShareLinkService::Hooks hooks;
        hooks.islandHosts = [] { return 1; };
        ShareLinkService::shared().setHooks(hooks);
        folder = tree.dir(QStringLiteral("Sent"));
        window.show();
        entry = WindowRegistry::shared().registerWindow(window.windowHandle(), &state);
    }
    void TearDown() override
    {
        EXPECT_TRUE(waitUntil([] { return !ShareLinkService::shared().isSharing(); }, 60000));
        // A made link's own reload ends before the service's answers go.
        finish(ShareLinkService::shared().refresh());
        if (entry)
            WindowRegistry::shared().unregister(entry->id());
        ShareLinkService::shared().setSharingForTesting(false);
        ShareLinkService::shared().setHooks({});
        CoworkLinkToolsTest::TearDown();
    }
    QString file(const QString &name) const { return tree.file(QStringLiteral("Sent/") + name, name.toUtf8()); }
    /// The requests the share service saw.
    QList<FakeMakerService::Request> shareRequests() const
    {
        QList<FakeMakerService::Request> found;
        for (const FakeMakerService::Request &request : service.requests)
            if (request.path.startsWith(QLatin1String("/shares")) || request.path.startsWith(QLatin1String("/__storage")))
                found.append(request);
        return found;
    }
    /// The service lists `before` until a link is made, then `before` and the ready link `id`,
    /// whose upload it takes.
    void offer(const QString &id, const QJsonArray &before = {})
    {
        service.seedShares(QJsonArray(before) << linkJson(id, "READY", 7 * kDay, true), kUsage);
        service.script("GET /shares", {200, QJsonDocument(before).toJson(QJsonDocument::Compact)});
        service.offerShare(id);
    }

    TempTree tree;
    QString folder;
    AppState state{platform::fileUrl(QDir::tempPath())};
    QWidget window;
    WindowEntry *entry = nullptr;
};

TEST_F(CoworkLinkCreationTest, TheChecksComeInTurnAndNoneAsksOrSendsAnything)
{
    const QString report = file(QStringLiteral("Report.pdf"));
    const QString notes = file(QStringLiteral("Notes.txt"));
    const QString other = tree.file(QStringLiteral("Elsewhere/Plan.txt"), "plan");
    const QString program = file(QStringLiteral("setup.exe"));
    struct Case {
        CoworkArguments arguments;
        bool signedIn;
        QString failure;
    };
    const QString signIn = QStringLiteral("The person has to sign in to Wrenfold before sharing; ask them to sign in in Settings › Account.");
    const Case cases[] = {
        {{}, false, QStringLiteral("Say which files, in paths.")},
        {{{QStringLiteral("paths"), list({report, folder + QStringLiteral("/gone.txt")})}}, false, QStringLiteral("Not on disk: gone.txt")},
        {{{QStringLiteral("paths"), list({report, other})}}, false, QStringLiteral("Select items from one folder at a time.")},
        {{{QStringLiteral("paths"), program}}, false, QStringLiteral("setup.exe is a kind of file that cannot be sent as a link.")},
        {{{QStringLiteral("paths"), list({report, notes})}}, false, signIn},
        {{{QStringLiteral("paths"), report}}, true, QStringLiteral("Wrenfold is already making a link; wait for it to finish.")},
        {{{QStringLiteral("paths"), report}}, true, QStringLiteral("Wrenfold has no window open.")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.failure.toStdString());
        if (c.signedIn && !AuthClient::shared().isSignedIn())
            signInForShares(AuthClient::shared());
        const bool sharing = c.failure.startsWith(QLatin1String("Wrenfold is already"));
        ShareLinkService::shared().setSharingForTesting(sharing);
        if (c.failure == u"Wrenfold has no window open.") {
            WindowRegistry::shared().unregister(entry->id());
            entry = nullptr;
        }
        EXPECT_EQ(errorOf(call(QStringLiteral("create_shared_link"), c.arguments)), c.failure);
        ShareLinkService::shared().setSharingForTesting(false);
    }
    EXPECT_TRUE(prompts.isEmpty());
    EXPECT_TRUE(shareRequests().isEmpty());
}

TEST_F(CoworkLinkCreationTest, WithoutTheTermsAcceptedTheToolAnswersBeforeAskingAndSendsNothing)
{
    signIn();
    service.settings.remove(QLatin1String(ShareTerms::kAcceptedVersionKey));
    offer(QStringLiteral("t1"));
    service.requests.clear();
    EXPECT_EQ(errorOf(call(QStringLiteral("create_shared_link"), {{QStringLiteral("paths"), file(QStringLiteral("app.log"))}})),
              QStringLiteral("The person has to read and accept the share terms before a link can be sent; ask them to open Settings › Links."));
    EXPECT_TRUE(prompts.isEmpty());
    EXPECT_TRUE(shareRequests().isEmpty());
    EXPECT_FALSE(ShareLinkService::shared().isSharing());
}

TEST_F(CoworkLinkCreationTest, ThePersonIsAlwaysAskedAndANoSendsNothing)
{
    signIn();
    offer(QStringLiteral("s1"));
    // A key in the person's own ~/.ssh.
    const QString sshFolder = QDir::homePath() + QStringLiteral("/.ssh");
    const bool hadSsh = QFileInfo::exists(sshFolder);
    ASSERT_TRUE(QDir().mkpath(sshFolder));
    const auto removeKey = qScopeGuard([&] {
        if (hadSsh)
            QFile::remove(sshFolder + QStringLiteral("/id_wrenfold_test"));
        else
            QDir(sshFolder).removeRecursively();
    });
    const QString keys = sshFolder + QStringLiteral("/id_wrenfold_test");
    {
        QFile key(keys);
        ASSERT_TRUE(key.open(QIODevice::WriteOnly));
        key.write("secret");
    }
    allow = false;
    CoworkApproval::shared().forgetAnswers();

    const CoworkResult refused = call(QStringLiteral("create_shared_link"),
                                      {{QStringLiteral("paths"), list({file(QStringLiteral("a.txt")), file(QStringLiteral("b.txt"))})}});
    const CoworkResult sensitive = call(QStringLiteral("create_shared_link"), {{QStringLiteral("paths"), keys}});

    EXPECT_FALSE(refused);
    EXPECT_FALSE(sensitive);
    ASSERT_EQ(prompts.size(), 2);
    EXPECT_EQ(prompts[0].title, QStringLiteral("Upload 2 items and make a link anyone holding it can open?"));
    EXPECT_EQ(prompts[0].items.size(), 2);
    EXPECT_FALSE(prompts[0].dontAskAgain) << "files that leave the computer are asked about every time";
    EXPECT_TRUE(prompts[0].dangers.isEmpty());
    EXPECT_EQ(prompts[1].title, QStringLiteral("Upload 1 item and make a link anyone holding it can open?"));
    EXPECT_EQ(prompts[1].dangers.size(), 1) << "a key leaving the computer is named";
    EXPECT_TRUE(shareRequests().isEmpty()) << "nothing reached the share service";
}

TEST_F(CoworkLinkCreationTest, AnAllowedLinkIsUploadedCopiedAndAnsweredWithItsRecord)
{
    signIn();
    offer(QStringLiteral("s1"), {linkJson(QStringLiteral("older"), "READY", kDay)});
    service.settings.setInt(QLatin1String(ShareLinkService::kExpiryHoursKey), 24);

    const CoworkResult made = call(QStringLiteral("create_shared_link"),
                                   {{QStringLiteral("paths"), file(QStringLiteral("Report.pdf"))}, {QStringLiteral("expires"), "7d"}});

    ASSERT_TRUE(made) << text(made);
    ASSERT_EQ(prompts.size(), 1);
    const QList<FakeMakerService::Request> created = service.requestsTo("POST /shares");
    ASSERT_EQ(created.size(), 1);
    EXPECT_EQ(created.constFirst().json().value(QStringLiteral("expiresInHours")).toInteger(), 168) << "the assistant's week wins";
    EXPECT_EQ(member(made, "id"), CoworkValue("s1")) << "the new link, not the older one";
    EXPECT_EQ(member(made, "live"), CoworkValue(true));
    EXPECT_EQ(member(made, "name"), CoworkValue("Report.pdf"));
    EXPECT_EQ(member(made, "can_copy_here"), CoworkValue(true));
    EXPECT_EQ(made->object().size(), 12);
    const QString link = member(made, "link").string();
    EXPECT_TRUE(link.startsWith(QStringLiteral("https://wrenfold.link/s/s1#"))) << link.toStdString();
    EXPECT_EQ(link.section(u'#', 1).size(), 43);
    EXPECT_EQ(member(made, "copied_to_clipboard"), CoworkValue(true));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), link);
    EXPECT_FALSE(ShareLinkService::shared().isSharing());
}

constexpr char kX11Child[] = "WF_TEST_LINK_ON_X11_CLIPBOARD";

TEST_F(CoworkLinkCreationTest, AMadeLinkIsOnTheX11ClipboardForOtherPrograms)
{
    if (!qEnvironmentVariableIsSet(kX11Child)) {
        for (const QString &program : {QStringLiteral("xvfb-run"), QStringLiteral("xclip")})
            if (!hasProgram(program))
                GTEST_SKIP() << program.toStdString() << " is missing";
        expectPassesUnderXvfb(kX11Child, QStringLiteral("CoworkLinkCreationTest.AMadeLinkIsOnTheX11ClipboardForOtherPrograms"));
        return;
    }
    signIn();
    offer(QStringLiteral("s1"));

    const CoworkResult made = call(QStringLiteral("create_shared_link"), {{QStringLiteral("paths"), file(QStringLiteral("Report.pdf"))}});

    ASSERT_TRUE(made) << text(made);
    EXPECT_EQ(member(made, "copied_to_clipboard"), CoworkValue(true));
    // Another program reads it while this one serves the selection.
    QProcess xclip;
    xclip.start(QStringLiteral("xclip"), {QStringLiteral("-o"), QStringLiteral("-selection"), QStringLiteral("clipboard")});
    ASSERT_TRUE(waitUntil([&] { return xclip.state() == QProcess::NotRunning; }, 30000));
    EXPECT_EQ(QString::fromUtf8(xclip.readAllStandardOutput()), member(made, "link").string());
}

TEST_F(CoworkLinkCreationTest, AnExpiryTheAssistantCannotMeanKeepsTheSetting)
{
    signIn();
    service.settings.setInt(QLatin1String(ShareLinkService::kExpiryHoursKey), 24);
    struct Case {
        const char *id;
        CoworkValue expires;
        qint64 hours;
    };
    const Case cases[] = {{"n7", CoworkValue(7), 24}, {"d7", CoworkValue("7 days"), 24}, {"h24", CoworkValue("24h"), 24}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.id);
        offer(QString::fromLatin1(c.id));
        const qsizetype before = service.requestsTo("POST /shares").size();
        const CoworkResult made = call(QStringLiteral("create_shared_link"),
                                       {{QStringLiteral("paths"), file(QStringLiteral("Report.pdf"))}, {QStringLiteral("expires"), c.expires}});
        ASSERT_TRUE(made) << text(made);
        const QList<FakeMakerService::Request> created = service.requestsTo("POST /shares");
        ASSERT_EQ(created.size(), before + 1);
        EXPECT_EQ(created.constLast().json().value(QStringLiteral("expiresInHours")).toInteger(), c.hours);
        EXPECT_EQ(member(made, "id"), CoworkValue(c.id));
    }
}

TEST_F(CoworkLinkCreationTest, AnUploadTheServiceFailsAnswersThatNoLinkWasMade)
{
    signIn();
    service.seedShares({linkJson(QStringLiteral("older"), "READY", kDay)}, kUsage);
    service.answer("POST /shares", {500, R"({"error":"INTERNAL"})"});

    const CoworkResult made = call(QStringLiteral("create_shared_link"), {{QStringLiteral("paths"), file(QStringLiteral("Report.pdf"))}});

    EXPECT_EQ(errorOf(made), QStringLiteral("No link was made. Wrenfold showed the person why."));
    EXPECT_EQ(service.requestsTo("POST /shares").size(), 1);
    EXPECT_EQ(service.requestsTo("GET /shares").size(), 2) << "a reload before and after";
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
    EXPECT_FALSE(ShareLinkService::shared().isSharing());
}

} // namespace
} // namespace wf::test
