// The assistant's share-link tools against the loopback share service, through the app's own
// session, link service and key store: the person's links as the assistant reads them, a link
// handed over and put on the clipboard, and a new link made after the person allows it.

#include "support/CoworkResults.h"
#include "support/TaskSupport.h"
#include "support/TestSupport.h"

#include "account/AuthClient.h"
#include "account/FakeMakerService.h"
#include "app/CoworkToolFamilies.h"
#include "connector/CoworkApproval.h"
#include "connector/CoworkPaths.h"
#include "connector/CoworkTools.h"
#include "platform/SecretStore.h"
#include "platform/SettledFuture.h"
#include "platform/UrlOpener.h"
#include "share/ShareKeyStore.h"
#include "share/ShareLinkService.h"
#include "share/ShareSession.h"

#include <QtCore/QJsonArray>
#include <QtCore/QTimeZone>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>

#include <gtest/gtest.h>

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

} // namespace
} // namespace wf::test
