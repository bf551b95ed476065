// Making a link end to end: the app's own link service with its hooks, the transfer queue of
// the test with the real upload rows, against the loopback service and its storage.

#include "app/ShareHooks.h"

#include "account/AuthClient.h"
#include "account/FakeMakerService.h"
#include "browser/BrowserState.h"
#include "operations/FileTransferService.h"
#include "operations/ShareTransferRows.h"
#include "operations/widgets/TransferRow.h"
#include "platform/Beep.h"
#include "platform/Paths.h"
#include "platform/SecretStore.h"
#include "platform/TimeSource.h"
#include "platform/UrlOpener.h"
#include "share/PythonShareReader.h"
#include "share/ShareKeyStore.h"
#include "share/SharePayload.h"
#include "share/ShareSession.h"
#include "share/ShareTerms.h"
#include "support/ChildTest.h"
#include "support/TaskSupport.h"
#include "support/TestSupport.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QRandomGenerator>
#include <QtCore/QScopeGuard>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtWidgets/QAbstractButton>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace wf {
namespace {

using test::FakeMakerService;
using Notice = IslandNoticeService::Notice;

constexpr qint64 kMiB = 1 << 20;

QByteArray randomBytes(qint64 size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator random(5);
    for (qint64 i = 0; i < size; ++i)
        bytes[i] = char(random.bounded(256));
    return bytes;
}

QJsonObject usageJson(qint64 remaining)
{
    return {{QStringLiteral("limitBytes"), remaining + 10},
            {QStringLiteral("usedBytes"), 10},
            {QStringLiteral("remainingBytes"), remaining},
            {QStringLiteral("periodEndsAt"), QStringLiteral("2027-01-01T00:00:00Z")}};
}

class ShareLinkCreationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        platform::SecretStore::setSharedForTesting(&keyring);
        platform::UrlOpener::setOpenerForTesting([](const QUrl &) { return true; });
        service.answer("PATCH /me/client-info", {204});
        service.answer("POST /me/terms", {204});
        service.answer("DELETE /shares/s1", {204});
        service.seedShares({}, usageJson(1LL << 40));
        service.settings.setString(QLatin1String(ShareTerms::kAcceptedVersionKey), QLatin1String(ShareTerms::kCurrentVersion));
        ShareKeyStore::shared().resetForTesting();
        FileTransferService::setShared(&transfers);
        installShareHooks();
        ShareLinkService::Hooks hooks = ShareLinkService::shared().hooks();
        hooks.islandHosts = [] { return 1; };
        hooks.showPage = [this](QPointer<BrowserState>, QUrl url) { pagesShown.append(url); };
        ShareLinkService::shared().setHooks(hooks);
        ShareLinkService::shared().setTransfers(&rows);
        QObject::connect(&IslandNoticeService::shared(), &IslandNoticeService::noticeChanged, &context, [this] {
            if (const std::optional<Notice> &notice = IslandNoticeService::shared().notice())
                shown.append(*notice);
        });
        test::signInForShares(AuthClient::shared());
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    }
    void TearDown() override
    {
        EXPECT_TRUE(test::waitUntil([] { return !ShareLinkService::shared().isSharing(); }, 60000));
        // The reload a made link starts ends before the service's answers go.
        test::finish(ShareLinkService::shared().refresh());
        IslandNoticeService::shared().dismissNotice();
        test::finish(AuthClient::shared().clear());
        ShareLinkService::shared().setHooks({});
        ShareLinkService::shared().setTransfers(nullptr);
        ShareLinkService::shared().setLinksForTesting({});
        FileTransferService::setShared(nullptr);
        ShareKeyStore::shared().resetForTesting();
        platform::UrlOpener::setOpenerForTesting({});
        platform::SecretStore::setSharedForTesting(nullptr);
    }

    QUrl file(const QString &name, const QByteArray &bytes) const { return platform::fileUrl(tree.file(name, bytes)); }
    /// Makes a link of `urls` and waits for the share to end.
    void send(const QList<QUrl> &urls, ShareExpiry expiry = ShareExpiry::week, std::optional<QString> password = std::nullopt)
    {
        ShareLinkService::shared().share(urls, expiry, std::move(password), true, true, &pane);
        // A refusal of the items may end the share before share() returns.
        EXPECT_TRUE(test::waitUntil([] { return !ShareLinkService::shared().isSharing(); }, 60000));
    }
    /// Waits for the reload a made link starts.
    void settleReload()
    {
        EXPECT_TRUE(test::waitUntil([this] { return !service.requestsTo("GET /shares").isEmpty() && !ShareLinkService::shared().isLoading(); }, 30000));
    }
    /// The scratch folders left in the cache.
    QStringList scratchLeft() const
    {
        return QDir(scratchPath()).entryList({QStringLiteral("share-*")}, QDir::Dirs | QDir::Hidden);
    }
    /// The cache's folder of scratch folders (each test process has a cache of its own).
    static QString scratchPath() { return platform::cacheDir() + QStringLiteral("/share"); }
    const FileTransferOperation *upload() const
    {
        return transfers.operations().isEmpty() ? nullptr : &transfers.operations().constLast();
    }
    QList<FakeMakerService::Request> storagePutsMade() const
    {
        QList<FakeMakerService::Request> found;
        for (const FakeMakerService::Request &request : service.requests)
            if (request.method == "PUT")
                found.append(request);
        return found;
    }
    QList<Notice> titled(const QString &title) const
    {
        QList<Notice> found;
        for (const Notice &notice : shown)
            if (notice.title == title)
                found.append(notice);
        return found;
    }

    test::TempTree tree;
    FakeMakerService service;
    platform::MemorySecretStore keyring;
    FileTransferService transfers{platform::TimeSource::system()};
    ShareTransferRows rows{transfers};
    BrowserState pane{platform::fileUrl(QDir::tempPath())};
    QObject context;
    QList<Notice> shown;
    QList<QUrl> pagesShown;
};

TEST_F(ShareLinkCreationTest, AFileGoesSealedAndItsAddressWithTheKeyIsCopied)
{
    if (!test::hasPythonCryptography())
        GTEST_SKIP() << "python3 has no cryptography module";
    const QByteArray bytes = randomBytes(3 * kMiB);
    const QUrl report = file(QStringLiteral("Quarterly report.bin"), bytes);
    service.offerShare(QStringLiteral("s1"));
    // The reload the new link starts lists it too, whenever it lands.
    service.seedShares({test::readyLinkJson(QStringLiteral("s1"), QDateTime::currentDateTimeUtc().addDays(7))}, usageJson(1LL << 40));

    send({report}, ShareExpiry::week, QStringLiteral("hunter22"));

    const QList<FakeMakerService::Request> created = service.requestsTo("POST /shares");
    ASSERT_EQ(created.size(), 1);
    const QJsonObject body = created.constFirst().json();
    EXPECT_EQ(body.value(QStringLiteral("name")).toString(), QStringLiteral("encrypted.wrenfold"));
    EXPECT_EQ(body.value(QStringLiteral("contentType")).toString(), QStringLiteral("application/octet-stream"));
    EXPECT_EQ(body.value(QStringLiteral("expiresInHours")).toInteger(), 168);
    EXPECT_EQ(body.value(QStringLiteral("password")).toString(), QStringLiteral("hunter22"));
    EXPECT_TRUE(body.value(QStringLiteral("encrypted")).toBool());
    EXPECT_EQ(body.value(QStringLiteral("sizeBytes")).toInteger(), SharePayload::sealedSize(bytes.size()));
    EXPECT_EQ(service.requestsTo("POST /shares/s1/complete").size(), 1);
    EXPECT_TRUE(service.requestsTo("DELETE /shares/s1").isEmpty());

    ASSERT_EQ(titled(QStringLiteral("Link copied")).size(), 1);
    const Notice notice = titled(QStringLiteral("Link copied")).constFirst();
    EXPECT_EQ(notice.tone, IslandNoticeService::Tone::positive);
    EXPECT_EQ(notice.symbol, QStringLiteral("link"));
    EXPECT_TRUE(notice.subtitle.startsWith(QStringLiteral("wrenfold.link/s1 · "))) << notice.subtitle.toStdString();
    EXPECT_FALSE(notice.subtitle.contains(QStringLiteral("Copy it now")));
    EXPECT_EQ(notice.autoDismiss, std::optional(12.0));
    ASSERT_TRUE(notice.secondary);
    notice.secondary->handler();
    EXPECT_EQ(pagesShown, QList<QUrl>{ShareLinkService::pageURL()});

    const QString copied = QGuiApplication::clipboard()->text();
    ASSERT_TRUE(copied.startsWith(QStringLiteral("https://wrenfold.link/s/s1#"))) << copied.toStdString();
    const QString fragment = copied.section(u'#', 1);
    ASSERT_EQ(fragment.size(), 43);
    const std::optional<ShareLinkKey> key =
        ShareLinkKey::fromBytes(QByteArray::fromBase64(fragment.toLatin1(), QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
    ASSERT_TRUE(key);

    // An independent reader opens what the service holds into the file, and the metadata into its name.
    const QString out = tree(QStringLiteral("opened.bin"));
    const test::PythonAnswer opened = test::openInPython(service.storedBytes(QStringLiteral("/__storage/s1")), *key, {}, out);
    ASSERT_TRUE(opened.opened) << opened.text.constData();
    EXPECT_EQ(test::run(QStringLiteral("cmp"), {out, platform::localPathOrEmpty(report)}).exitCode, 0);
    const QByteArray meta = QByteArray::fromBase64(body.value(QStringLiteral("encryptedMeta")).toString().toLatin1(),
                                                   QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    const test::PythonAnswer name = test::openInPython(meta, *key, QLatin1String(ShareLinkCrypto::kMetaContext));
    ASSERT_TRUE(name.opened) << name.text.constData();
    EXPECT_TRUE(name.report.value(QStringLiteral("text")).toString().contains(QStringLiteral("Quarterly report.bin")));

    // Neither the key nor the file's name went out in the clear.
    const QByteArray raw = key->toByteArray();
    const QList<QByteArray> forms{raw, raw.toBase64(), raw.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals),
                                  raw.toBase64(QByteArray::OmitTrailingEquals), raw.toHex(), raw.toHex().toUpper()};
    for (const FakeMakerService::Request &request : std::as_const(service.requests)) {
        QByteArray everything = request.target + '\n' + request.body;
        for (auto header = request.headers.cbegin(); header != request.headers.cend(); ++header)
            everything += '\n' + header.key() + ": " + header.value();
        if (!request.storedAt.isEmpty()) {
            QFile stored(request.storedAt);
            if (stored.open(QIODevice::ReadOnly))
                everything += stored.readAll();
        }
        for (const QByteArray &form : forms)
            EXPECT_FALSE(everything.contains(form)) << "the key went out in " << request.method.constData() << ' ' << request.path.toStdString();
        EXPECT_FALSE(everything.contains("Quarterly")) << request.method.constData() << ' ' << request.path.toStdString();
    }

    // The link comes first, its key kept; the row left the island; nothing is left in the cache.
    ASSERT_FALSE(ShareLinkService::shared().links().isEmpty());
    EXPECT_EQ(ShareLinkService::shared().links().constFirst().id, QStringLiteral("s1"));
    ASSERT_TRUE(ShareKeyStore::shared().entry(QStringLiteral("s1")));
    EXPECT_EQ(ShareKeyStore::shared().entry(QStringLiteral("s1"))->name, QStringLiteral("Quarterly report.bin"));
    EXPECT_EQ(ShareKeyStore::shared().entry(QStringLiteral("s1"))->password, std::optional(QStringLiteral("hunter22")));
    EXPECT_EQ(upload(), nullptr);
    EXPECT_TRUE(scratchLeft().isEmpty());
}

TEST_F(ShareLinkCreationTest, OneLinkAtATimeRefusedItemsAndTheAllowance)
{
    service.offerShare(QStringLiteral("s1"));
    // A second Create Link while the first is on its way.
    const QUrl a = file(QStringLiteral("a.txt"), "abc");
    const int beeps = platform::beepCount();
    ShareLinkService::shared().share({a}, ShareExpiry::day, std::nullopt, true, true, &pane);
    ShareLinkService::shared().share({a}, ShareExpiry::day, std::nullopt, true, true, &pane);
    EXPECT_EQ(platform::beepCount(), beeps + 1);
    ASSERT_TRUE(test::waitUntil([] { return !ShareLinkService::shared().isSharing(); }, 60000));
    ASSERT_EQ(service.requestsTo("POST /shares").size(), 1);
    EXPECT_EQ(service.requestsTo("POST /shares").constFirst().json().value(QStringLiteral("expiresInHours")).toInteger(), 24);

    // An installer is refused before anything is asked of the service.
    settleReload();
    service.requests.clear();
    shown.clear();
    send({file(QStringLiteral("setup.exe"), "MZ")});
    EXPECT_TRUE(service.requests.isEmpty());
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown.constFirst().title, QStringLiteral("setup.exe is a kind of file that cannot be sent as a link."));
    EXPECT_EQ(shown.constFirst().subtitle, QStringLiteral("Nothing was sent."));

    // The allowance: one byte short is refused, exactly enough is made. A sealed file is its
    // plain size + 24 bytes.
    service.seedShares({}, usageJson(100));
    for (const qint64 plain : {77, 76}) {
        SCOPED_TRACE(plain);
        service.requests.clear();
        shown.clear();
        send({file(QStringLiteral("n%1.txt").arg(plain), QByteArray(plain, 'n'))});
        if (plain == 77) {
            EXPECT_TRUE(service.requestsTo("POST /shares").isEmpty());
            ASSERT_FALSE(shown.isEmpty());
            EXPECT_EQ(shown.constLast().title, ShareLinkError::quotaExceeded(100, {}).text());
        } else {
            EXPECT_EQ(service.requestsTo("POST /shares").size(), 1);
            EXPECT_EQ(titled(QStringLiteral("Link copied")).size(), 1);
        }
        EXPECT_TRUE(scratchLeft().isEmpty());
    }
}

TEST_F(ShareLinkCreationTest, TermsTheServiceForgotAreSentAgainOnce)
{
    const QUrl a = file(QStringLiteral("a.txt"), "abc");
    const FakeMakerService::Answer refused = FakeMakerService::json(403, {{QStringLiteral("error"), QStringLiteral("TERMS_NOT_ACCEPTED")}});
    service.offerShare(QStringLiteral("s1"));
    service.script("POST /shares", refused);
    test::finish(ShareTerms::shared().syncIfNeeded());
    const qsizetype termsBefore = service.requestsTo("POST /me/terms").size();
    ASSERT_EQ(termsBefore, 1);
    send({a});
    EXPECT_EQ(service.requestsTo("POST /shares").size(), 2);
    EXPECT_EQ(service.requestsTo("POST /me/terms").size(), termsBefore + 1);
    EXPECT_EQ(titled(QStringLiteral("Link copied")).size(), 1);

    service.requests.clear();
    shown.clear();
    service.script("POST /shares", refused);
    service.script("POST /shares", refused);
    send({a});
    EXPECT_EQ(service.requestsTo("POST /shares").size(), 2);
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown.constFirst().title, ShareLinkError::of(ShareLinkError::Kind::termsRequired).text());
    EXPECT_TRUE(scratchLeft().isEmpty());
}

TEST_F(ShareLinkCreationTest, ANamedPipeIsRefusedAndTheNextShareStillRuns)
{
    const QString pipe = tree(QStringLiteral("app.log"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    service.requests.clear();
    send({platform::fileUrl(pipe)});
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown.constFirst().title, QStringLiteral("app.log cannot be sent."));
    EXPECT_TRUE(service.requests.isEmpty());

    service.offerShare(QStringLiteral("s1"));
    send({file(QStringLiteral("a.txt"), "abc")});
    EXPECT_EQ(titled(QStringLiteral("Link copied")).size(), 1);
}

TEST_F(ShareLinkCreationTest, ThePreparingsCancelStopsTheShareBeforeAnythingIsSent)
{
    // The island's cancel button, pressed as soon as the preparing shows.
    class CancellingRows : public ShareTransferRows
    {
    public:
        using ShareTransferRows::ShareTransferRows;
        FileTransferService *service = nullptr;
        void beginPreparing(std::function<void()> cancel) override
        {
            ShareTransferRows::beginPreparing(std::move(cancel));
            service->cancelPreparing();
        }
    };
    CancellingRows cancelling{transfers};
    cancelling.service = &transfers;
    ShareLinkService::shared().setTransfers(&cancelling);
    const auto restored = qScopeGuard([this] { ShareLinkService::shared().setTransfers(&rows); });
    service.offerShare(QStringLiteral("s1"));
    for (const QList<QUrl> &urls : {QList<QUrl>{file(QStringLiteral("one.bin"), randomBytes(kMiB))},
                                    QList<QUrl>{file(QStringLiteral("a.txt"), "a"), file(QStringLiteral("b.txt"), "b")}}) {
        SCOPED_TRACE(urls.size());
        service.requests.clear();
        shown.clear();
        send(urls);
        EXPECT_TRUE(service.requestsTo("POST /shares").isEmpty());
        EXPECT_TRUE(storagePutsMade().isEmpty());
        EXPECT_TRUE(shown.isEmpty()) << "a cancel is no failure";
        EXPECT_EQ(transfers.preparingCount(), 0);
        EXPECT_TRUE(scratchLeft().isEmpty());
    }
}

TEST_F(ShareLinkCreationTest, NoLinkIsMadeWhereTheTermsWereNeverAccepted)
{
    service.offerShare(QStringLiteral("s1"));
    service.settings.remove(QLatin1String(ShareTerms::kAcceptedVersionKey));
    service.requests.clear();
    ShareLinkService::shared().share({file(QStringLiteral("a.txt"), "abc")}, ShareExpiry::week, std::nullopt, true, true, &pane);
    EXPECT_FALSE(ShareLinkService::shared().isSharing());
    EXPECT_TRUE(service.requests.isEmpty());
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown.constFirst().title, ShareLinkError::of(ShareLinkError::Kind::termsRequired).text());
    EXPECT_EQ(upload(), nullptr);
}

TEST_F(ShareLinkCreationTest, CancellingFromTheIslandDeletesTheHalfMadeLinkQuietly)
{
    service.offerShare(QStringLiteral("s1"));
    service.answer("PUT /__storage/s1", FakeMakerService::Answer::silence());
    ShareLinkService::shared().share({file(QStringLiteral("a.txt"), randomBytes(kMiB))}, ShareExpiry::week, std::nullopt, true, true, &pane);
    ASSERT_TRUE(test::waitUntil([&] { return !service.requestsTo("PUT /__storage/s1").isEmpty() || service.requests.size() > 20; }, 30000));
    ASSERT_NE(upload(), nullptr);
    EXPECT_EQ(upload()->kind, FileTransferKind::upload);
    EXPECT_EQ(upload()->items.constFirst().destination, ShareLinkService::pageURL());
    EXPECT_EQ(upload()->items.constFirst().status, FileTransferItemStatus::copying);
    // The bytes sent reach the row (through the sampler's counter) while the storage holds its answer.
    const QUuid row = upload()->id;
    const qint64 total = upload()->items.constFirst().totalBytes;
    EXPECT_EQ(total, SharePayload::sealedSize(kMiB));
    EXPECT_TRUE(test::waitUntil([&] { return upload()->items.constFirst().bytesTransferred + transfers.pendingBytes(row) == total; }, 30000));
    // The island's row for the upload: its cancel button ends the share.
    const TransferRow shownRow(*upload(), transfers);
    auto *cancel = shownRow.findChild<QAbstractButton *>(QStringLiteral("cancel"));
    ASSERT_NE(cancel, nullptr);
    shown.clear();
    cancel->click();
    ASSERT_TRUE(test::waitUntil([] { return !ShareLinkService::shared().isSharing(); }, 30000));
    EXPECT_EQ(upload()->items.constFirst().status, FileTransferItemStatus::cancelled);
    EXPECT_EQ(upload()->status, FileTransferStatus::cancelled);
    EXPECT_EQ(service.requestsTo("DELETE /shares/s1").size(), 1);
    EXPECT_TRUE(service.requestsTo("POST /shares/s1/complete").isEmpty());
    EXPECT_TRUE(shown.isEmpty()) << shown.constFirst().title.toStdString();
    EXPECT_FALSE(ShareKeyStore::shared().entry(QStringLiteral("s1")));
    EXPECT_TRUE(scratchLeft().isEmpty());
}

TEST_F(ShareLinkCreationTest, WithoutCopyingTheLinkIsOnlyReady)
{
    service.settings.setBool(QLatin1String(ShareLinkService::kCopyAfterCreateKey), false);
    service.offerShare(QStringLiteral("s1"));
    send({file(QStringLiteral("a.txt"), "abc")});
    EXPECT_EQ(titled(QStringLiteral("Link ready")).size(), 1);
    EXPECT_TRUE(titled(QStringLiteral("Link copied")).isEmpty());
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
}

TEST_F(ShareLinkCreationTest, EachStepsFailureEndsWithItsNoticeRowAndCleanUp)
{
    const QString unreachable = ShareLinkError::of(ShareLinkError::Kind::network).text();
    struct Case {
        const char *name;
        std::function<void()> script;
        QString title;            ///< the notice's title
        std::optional<FileTransferItemStatus> item; ///< the row's item, none: no row
        bool deleted;
    };
    const QString server = ShareLinkError::server(500).text();
    const QString victim = tree.file(QStringLiteral("victim.txt"), "the person's own words");
    const Case cases[] = {
        {"the allowance answers 500", [&] { service.answer("GET /shares/usage", {500}); }, server, std::nullopt, false},
        {"create answers malformed JSON", [&] { service.answer("POST /shares", {200, "{\"id\":"}); }, server, std::nullopt, false},
        {"a part is answered 403",
         [&] {
             service.offerShare(QStringLiteral("s1"), std::pair<qint64, qint64>(8 * kMiB, 1));
             service.answer("PUT /__storage/s1/1", {403});
         },
         ShareLinkError::server(403, QStringLiteral("UPLOAD")).text(), FileTransferItemStatus::failed, true},
        {"complete answers 500",
         [&] {
             service.offerShare(QStringLiteral("s1"));
             service.script("POST /shares/s1/complete", {500});
         },
         server, FileTransferItemStatus::failed, true},
        {"the storage redirects",
         [&] {
             service.offerShare(QStringLiteral("s1"));
             service.script("PUT /__storage/s1", FakeMakerService::redirect(307, service.storageBase().toUtf8() + "/__storage/stolen"));
         },
         server, FileTransferItemStatus::failed, true},
        {"create names a file as the upload address",
         [&] {
             service.offerShare(QStringLiteral("s1"));
             QJsonObject created = service.createdShare(QStringLiteral("s1"));
             created.insert(QStringLiteral("upload"), QJsonObject{{QStringLiteral("type"), QStringLiteral("single")},
                                                                  {QStringLiteral("url"), QUrl::fromLocalFile(victim).toString()}});
             service.answer("POST /shares", FakeMakerService::json(200, created));
         },
         server, std::nullopt, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        service.seedShares({}, usageJson(1LL << 40));
        c.script();
        service.requests.clear();
        shown.clear();
        const qsizetype rowsBefore = transfers.operations().size();
        send({file(QStringLiteral("a.txt"), randomBytes(1000))});
        ASSERT_EQ(shown.size(), 1);
        EXPECT_EQ(shown.constFirst().title, c.title);
        EXPECT_NE(shown.constFirst().title, unreachable);
        // Once the upload began, sealed bytes may have gone out.
        EXPECT_EQ(shown.constFirst().subtitle, c.item ? QStringLiteral("The link was not made.") : QStringLiteral("Nothing was sent."));
        EXPECT_EQ(service.requestsTo("DELETE /shares/s1").size(), c.deleted ? 1 : 0);
        if (c.item) {
            ASSERT_EQ(transfers.operations().size(), rowsBefore + 1);
            EXPECT_EQ(upload()->items.constFirst().status, *c.item);
            EXPECT_EQ(upload()->items.constFirst().error, std::optional(c.title));
            EXPECT_TRUE(isFinished(upload()->status));
        } else {
            EXPECT_EQ(transfers.operations().size(), rowsBefore);
        }
        EXPECT_FALSE(ShareKeyStore::shared().entry(QStringLiteral("s1")));
        EXPECT_TRUE(scratchLeft().isEmpty());
        EXPECT_TRUE(service.requestsTo("PUT /__storage/stolen").isEmpty());
        EXPECT_TRUE(titled(QStringLiteral("Link copied")).isEmpty());
    }
    QFile kept(victim);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("the person's own words"));

    // A PUT that hangs gives up after the (shortened) time without progress.
    ShareLinkService::setUploadTimeoutForTesting(300);
    const auto usual = qScopeGuard([] { ShareLinkService::setUploadTimeoutForTesting(0); });
    service.offerShare(QStringLiteral("s1"));
    service.answer("PUT /__storage/s1", FakeMakerService::Answer::silence());
    service.requests.clear();
    shown.clear();
    send({file(QStringLiteral("hung.txt"), randomBytes(1000))});
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown.constFirst().title, unreachable);
    EXPECT_EQ(shown.constFirst().subtitle, QStringLiteral("The link was not made."));
    EXPECT_EQ(upload()->items.constFirst().status, FileTransferItemStatus::failed);
    EXPECT_EQ(upload()->items.constFirst().error, std::optional(shown.constFirst().title));
    EXPECT_EQ(service.requestsTo("DELETE /shares/s1").size(), 1);
    EXPECT_TRUE(scratchLeft().isEmpty());

    // The service gone in the middle of the upload.
    service.offerShare(QStringLiteral("s1"));
    service.answer("PUT /__storage/s1", FakeMakerService::Answer::silence());
    shown.clear();
    ShareLinkService::shared().share({file(QStringLiteral("b.txt"), randomBytes(kMiB))}, ShareExpiry::week, std::nullopt, true, true, &pane);
    ASSERT_TRUE(test::waitUntil([&] { return !service.requestsTo("PUT /__storage/s1").isEmpty(); }, 30000));
    service.stop();
    ASSERT_TRUE(test::waitUntil([] { return !ShareLinkService::shared().isSharing(); }, 60000));
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown.constFirst().title, unreachable);
    EXPECT_EQ(upload()->items.constFirst().status, FileTransferItemStatus::failed);
    EXPECT_TRUE(scratchLeft().isEmpty());
}

TEST_F(ShareLinkCreationTest, AKeyTheKeyringDidNotTakeIsToBeCopiedNow)
{
    keyring.setRefusesWrites(true);
    service.offerShare(QStringLiteral("s1"));
    send({file(QStringLiteral("a.txt"), "abc")});
    ASSERT_EQ(titled(QStringLiteral("Link copied")).size(), 1);
    EXPECT_TRUE(titled(QStringLiteral("Link copied")).constFirst().subtitle.endsWith(
        QStringLiteral(" Copy it now: it can’t be shown again after Wrenfold quits.")));
    EXPECT_TRUE(QGuiApplication::clipboard()->text().startsWith(QStringLiteral("https://wrenfold.link/s/s1#")));
}

TEST_F(ShareLinkCreationTest, ATroubleOnThisComputerIsShownInItsOwnWords)
{
    // The cache's share folder cannot be made: a file holds its name.
    QDir(scratchPath()).removeRecursively();
    QDir().mkpath(platform::cacheDir());
    QFile holder(scratchPath());
    ASSERT_TRUE(holder.open(QIODevice::WriteOnly));
    holder.write("not a folder");
    holder.close();
    // The tests after this one make their scratch folders there again.
    const auto restored = qScopeGuard([] { QFile::remove(scratchPath()); });
    service.offerShare(QStringLiteral("s1"));
    send({file(QStringLiteral("a.txt"), "abc")});
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown.constFirst().title, platform::PosixError::fromErrno(EACCES).description);
    EXPECT_EQ(shown.constFirst().subtitle, QStringLiteral("Nothing was sent."));
    EXPECT_TRUE(service.requestsTo("POST /shares").isEmpty());
    EXPECT_EQ(transfers.preparingCount(), 0);
}

// A scratch disk that fills up while the file is sealed: a small tmpfs over the cache's share
// folder, in a mount namespace of the child's own.
TEST_F(ShareLinkCreationTest, AFullScratchDiskIsShownInTheSystemsWords)
{
    if (test::run(QStringLiteral("unshare"), {QStringLiteral("-m"), QStringLiteral("true")}).exitCode != 0)
        GTEST_SKIP() << "no mount namespace can be made here";
    test::expectChildTestPasses(QStringLiteral("ShareLinkCreationTest.DISABLED_FullScratchDiskChild"),
                                {QStringLiteral("unshare"), QStringLiteral("-m"), QStringLiteral("--")});
}

TEST_F(ShareLinkCreationTest, DISABLED_FullScratchDiskChild)
{
    ASSERT_TRUE(QDir().mkpath(scratchPath()));
    const test::ProcessResult mounted = test::run(
        QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"), QStringLiteral("size=64k,mode=0700"),
                                  QStringLiteral("tmpfs"), scratchPath()});
    ASSERT_EQ(mounted.exitCode, 0) << mounted.err.constData();
    // Unmounted before the sandbox goes, so that nothing of it is left behind.
    const auto unmount = qScopeGuard([] { test::run(QStringLiteral("umount"), {scratchPath()}); });
    service.offerShare(QStringLiteral("s1"));
    send({file(QStringLiteral("big.bin"), randomBytes(kMiB))});
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown.constFirst().title, platform::PosixError::fromErrno(ENOSPC).description);
    EXPECT_EQ(shown.constFirst().subtitle, QStringLiteral("Nothing was sent."));
    EXPECT_TRUE(service.requestsTo("POST /shares").isEmpty());
    EXPECT_TRUE(scratchLeft().isEmpty());
}

} // namespace
} // namespace wf
