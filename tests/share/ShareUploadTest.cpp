// Uploading a link's payload to the storage the share service names, end to end against the
// loopback service and its storage, and the rules of a multipart plan.

#include "share/ShareLinkService.h"

#include "account/AccountFixture.h"
#include "share/PythonShareReader.h"
#include "share/ShareLinkClient.h"
#include "share/ShareLinkUploader.h"
#include "share/ShareSession.h"
#include "support/TaskSupport.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QRandomGenerator>
#include <QtNetwork/QTcpServer>

#include <gtest/gtest.h>

namespace wf {
namespace {

using test::FakeMakerService;
using Kind = ShareLinkError::Kind;

constexpr qint64 kMiB = 1 << 20;

QCoro::Task<bool> signedIn()
{
    co_return true;
}

QByteArray randomBytes(qint64 size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator random(11);
    for (qint64 i = 0; i < size; ++i)
        bytes[i] = char(random.bounded(256));
    return bytes;
}

QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

ShareLinkError errorOf(const std::expected<void, ShareUploadError> &result)
{
    if (result || !std::holds_alternative<ShareLinkError>(result.error()))
        return ShareLinkError::server(-1, QStringLiteral("NOT A LINK ERROR"));
    return std::get<ShareLinkError>(result.error());
}

/// A coroutine started now and kept running while the test goes on.
template<typename T>
class Running
{
public:
    explicit Running(QCoro::Task<T> task) : m_driving(drive(std::move(task))) { }
    bool done() const { return m_result.has_value(); }
    T result()
    {
        EXPECT_TRUE(test::waitUntil([this] { return done(); }, 60000)) << "the task hung";
        return m_result.value_or(T{});
    }

private:
    QCoro::Task<> drive(QCoro::Task<T> task) { m_result = co_await std::move(task); }
    std::optional<T> m_result;
    QCoro::Task<> m_driving;
};

class ShareUploadTest : public test::AccountFixture
{
protected:
    void SetUp() override
    {
        AccountFixture::SetUp();
        test::signInForShares(client);
    }
    std::optional<CreatedShare> create()
    {
        CreateShareRequest request;
        request.name = QStringLiteral("Encrypted");
        ShareLinkClient::Result<CreatedShare> created = test::finish(shares.create(request));
        EXPECT_TRUE(created.has_value());
        return created ? std::optional(*created) : std::nullopt;
    }
    /// A plain payload of the file `path`, as packing makes it.
    SharePayload packed(const QString &path)
    {
        std::expected<SharePayload, SharePayloadError> payload = test::finish(links.makePayload({QUrl::fromLocalFile(path)}, std::nullopt));
        EXPECT_TRUE(payload.has_value());
        return payload.value_or(SharePayload{});
    }
    std::expected<void, ShareUploadError> upload(SharePayload &payload, const CreatedShare &created, platform::CancelToken token = {})
    {
        return test::finish(ShareLinkService::upload(payload, created, uploader, shares, token));
    }
    QList<FakeMakerService::Request> storagePuts() const
    {
        QList<FakeMakerService::Request> found;
        for (const FakeMakerService::Request &request : service.requests)
            if (request.method == "PUT" && request.path.startsWith(QLatin1String("/__storage/")))
                found.append(request);
        return found;
    }
    QStringList storagePaths() const
    {
        QStringList paths;
        for (const FakeMakerService::Request &request : storagePuts())
            paths.append(request.path);
        return paths;
    }
    /// Python opens what the storage holds for the link into a file; whether it is `source`.
    void expectStorageOpensInto(const QString &id, const QString &source)
    {
        if (!test::hasPythonCryptography())
            GTEST_SKIP() << "needs python3-cryptography to open what was stored";
        const QString out = tree(QStringLiteral("opened-") + id);
        const test::PythonAnswer opened = test::openInPython(service.storedBytes(QStringLiteral("/__storage/") + id), key, {}, out);
        ASSERT_TRUE(opened.opened) << opened.text.constData();
        const test::ProcessResult compared = test::run(QStringLiteral("cmp"), {out, source});
        EXPECT_EQ(compared.exitCode, 0) << compared.out.constData();
    }

    test::TempTree tree;
    ShareLinkClient shares{client, bridge};
    ShareLinkService links{shares, &signedIn};
    qint64 progressed = 0;
    std::function<void()> afterProgress;
    ShareLinkUploader uploader{[this](qint64 bytes) {
        progressed += bytes;
        if (afterProgress)
            afterProgress();
    }};
    ShareLinkKey key = *ShareLinkKey::generate();
};

// ---- end to end ---------------------------------------------------------------------------

TEST_F(ShareUploadTest, ALargeFileGoesInPartsThatOpenBackIntoTheSource)
{
    const QString source = tree.file(QStringLiteral("Film.pdf"), randomBytes(25 * kMiB + 3));
    service.offerShare(QStringLiteral("s1"), std::pair<qint64, qint64>(10 * kMiB, 3));
    const std::optional<CreatedShare> created = create();
    ASSERT_TRUE(created.has_value());
    SharePayload payload = packed(source);
    ASSERT_TRUE(test::finish(payload.seal(key)).has_value());
    const qint64 sealedSize = payload.sizeBytes;

    ASSERT_TRUE(upload(payload, *created).has_value());
    EXPECT_EQ(storagePaths(), (QStringList{QStringLiteral("/__storage/s1/1"), QStringLiteral("/__storage/s1/2"), QStringLiteral("/__storage/s1/3")}));
    const QList<FakeMakerService::Request> puts = storagePuts();
    ASSERT_EQ(puts.size(), 3);
    EXPECT_EQ(puts[0].storedSize, 10 * kMiB);
    EXPECT_EQ(puts[1].storedSize, 10 * kMiB);
    EXPECT_EQ(puts[2].storedSize, sealedSize - 20 * kMiB);
    for (const FakeMakerService::Request &put : puts)
        EXPECT_FALSE(put.headers.contains("content-type")) << "a part carries no type";
    EXPECT_EQ(progressed, sealedSize);
    ASSERT_TRUE(payload.uploadedParts.has_value());
    ASSERT_EQ(payload.uploadedParts->size(), 3);
    EXPECT_TRUE(payload.uploadedParts->at(0).etag.startsWith(u'"')) << "the receipt keeps its quotes";

    ASSERT_TRUE(test::finish(shares.complete(QStringLiteral("s1"), payload.uploadedParts)).has_value());
    expectStorageOpensInto(QStringLiteral("s1"), source);
    payload.removeScratch();
}

TEST_F(ShareUploadTest, ASmallFileGoesInOnePutWithItsPreview)
{
    const QString source = tree.file(QStringLiteral("Notes.pdf"), randomBytes(70000));
    service.offerShare(QStringLiteral("s2"), std::nullopt, true);
    const std::optional<CreatedShare> created = create();
    ASSERT_TRUE(created.has_value());
    SharePayload payload = packed(source);
    payload.preview = QByteArray("jpeg bytes");
    ASSERT_TRUE(test::finish(payload.seal(key)).has_value());

    ASSERT_TRUE(upload(payload, *created).has_value());
    EXPECT_EQ(storagePaths(), (QStringList{QStringLiteral("/__storage/s2/preview"), QStringLiteral("/__storage/s2")}));
    for (const FakeMakerService::Request &put : storagePuts())
        EXPECT_EQ(put.headers.value("content-type"), QByteArray("application/octet-stream")) << qPrintable(put.path);
    EXPECT_EQ(payload.uploadedParts, std::nullopt);
    EXPECT_EQ(progressed, payload.sizeBytes + payload.preview->size());
    ASSERT_TRUE(test::finish(shares.complete(QStringLiteral("s2"), payload.uploadedParts)).has_value());
    expectStorageOpensInto(QStringLiteral("s2"), source);
    payload.removeScratch();
}

// ---- content types ------------------------------------------------------------------------

TEST_F(ShareUploadTest, AnUnsealedFileGoesAsItsOwnTypeAndAPreviewWithoutAddressStaysHome)
{
    service.offerShare(QStringLiteral("s3"));
    const std::optional<CreatedShare> created = create();
    ASSERT_TRUE(created.has_value());
    SharePayload payload = packed(tree.file(QStringLiteral("Notes.pdf"), "%PDF-1.4"));
    payload.preview = QByteArray("jpeg bytes");
    ASSERT_TRUE(upload(payload, *created).has_value());
    const QList<FakeMakerService::Request> puts = storagePuts();
    ASSERT_EQ(puts.size(), 1);
    EXPECT_EQ(puts[0].path, QStringLiteral("/__storage/s3"));
    EXPECT_EQ(puts[0].headers.value("content-type"), QByteArray("application/pdf"));
}

// ---- where the payload may go --------------------------------------------------------------

TEST_F(ShareUploadTest, OnlyAnHttpsAddressIsSentToAndAFileAddressWritesNothing)
{
    // Another host on this machine, listening: a request to it would show as a connection.
    QTcpServer elsewhere;
    ASSERT_TRUE(elsewhere.listen(QHostAddress(QStringLiteral("127.0.0.2")), 0));
    const QString victim = tree.file(QStringLiteral("victim.txt"), "the person's own words");
    const QByteArray victimBytes = contents(victim);
    service.offerShare(QStringLiteral("a1"));
    const std::optional<CreatedShare> offered = create();
    ASSERT_TRUE(offered.has_value());
    const QUrl https = std::get<ShareUpload::Single>(offered->upload.plan).url;
    uploader.setTransferTimeoutForTesting(5000);

    struct Case {
        const char *name;
        QUrl address;
    };
    const Case cases[] = {
        {"file", QUrl::fromLocalFile(victim)},
        {"ftp", QUrl(QStringLiteral("ftp://127.0.0.1:%1/victim").arg(elsewhere.serverPort()))},
        {"data", QUrl(QStringLiteral("data:text/plain,hello"))},
        {"qrc", QUrl(QStringLiteral("qrc:/victim"))},
        {"http to another host", QUrl(QStringLiteral("http://127.0.0.2:%1/__storage/a1").arg(elsewhere.serverPort()))},
        {"https without a host", QUrl(QStringLiteral("https:///__storage/a1"))},
    };
    SharePayload payload = packed(tree.file(QStringLiteral("a.pdf"), randomBytes(4000)));
    payload.preview = QByteArray("jpeg bytes");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The same address as the upload, and as the preview's before a good upload address.
        for (const bool asPreview : {false, true}) {
            SCOPED_TRACE(asPreview ? "preview" : "upload");
            service.requests.clear();
            CreatedShare created = *offered;
            if (asPreview)
                created.previewUploadUrl = c.address;
            else
                created.upload.plan = ShareUpload::Single{c.address};
            EXPECT_EQ(errorOf(upload(payload, created)), ShareLinkError::server(200, QStringLiteral("ADDRESS")));
            EXPECT_TRUE(storagePuts().isEmpty());
            EXPECT_EQ(progressed, 0);
        }
    }
    EXPECT_EQ(contents(victim), victimBytes);
    EXPECT_FALSE(elsewhere.hasPendingConnections());

    // The storage's own https address takes the payload.
    CreatedShare created = *offered;
    created.upload.plan = ShareUpload::Single{https};
    ASSERT_TRUE(upload(payload, created).has_value());
    EXPECT_EQ(storagePaths(), QStringList{QStringLiteral("/__storage/a1")});
}

TEST_F(ShareUploadTest, ARepliedAddressOfAnotherSchemeFailsTheReplyAndTheLinkGoes)
{
    const QString victim = tree.file(QStringLiteral("victim.txt"), "the person's own words");
    service.answer("DELETE /shares/f1", {204});
    struct Case {
        const char *name;
        std::function<void(QJsonObject &)> change;
    };
    const QString file = QUrl::fromLocalFile(victim).toString();
    const Case cases[] = {
        {"upload", [&](QJsonObject &created) {
             created.insert(QStringLiteral("upload"), QJsonObject{{QStringLiteral("type"), QStringLiteral("single")}, {QStringLiteral("url"), file}});
         }},
        {"preview", [&](QJsonObject &created) { created.insert(QStringLiteral("previewUploadUrl"), file); }},
        {"the link's own", [&](QJsonObject &created) { created.insert(QStringLiteral("url"), QStringLiteral("file:///etc/passwd")); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        service.requests.clear();
        QJsonObject created = service.createdShare(QStringLiteral("f1"));
        c.change(created);
        service.answer("POST /shares", FakeMakerService::json(200, created));
        const ShareLinkClient::Result<CreatedShare> made = test::finish(shares.create(CreateShareRequest{}));
        ASSERT_FALSE(made.has_value());
        EXPECT_EQ(made.error(), ShareLinkError::server(200, QStringLiteral("ADDRESS")));
        EXPECT_EQ(made.error().text(), ShareLinkError::server(500).text());
        EXPECT_EQ(service.requestsTo("DELETE /shares/f1").size(), 1);
    }

    // Part addresses are the batch reply's: one of another scheme fails it before any part.
    service.requests.clear();
    service.offerShare(QStringLiteral("f2"), std::pair<qint64, qint64>(1000, 3));
    service.partAddressAnswered = [&](qint64 number) { return number == 2 ? file : service.storageBase() + QStringLiteral("/__storage/f2/%1").arg(number); };
    const std::optional<CreatedShare> parted = create();
    ASSERT_TRUE(parted.has_value());
    SharePayload payload = packed(tree.file(QStringLiteral("b.pdf"), randomBytes(2500)));
    EXPECT_EQ(errorOf(upload(payload, *parted)), ShareLinkError::server(200, QStringLiteral("ADDRESS")));
    EXPECT_TRUE(storagePuts().isEmpty());
    EXPECT_EQ(contents(victim), QByteArray("the person's own words"));
}

TEST_F(ShareUploadTest, AStorageRedirectIsAFailureAndNothingGoesWhereItPoints)
{
    for (const int status : {301, 302, 307, 308}) {
        SCOPED_TRACE(status);
        service.requests.clear();
        service.offerShare(QStringLiteral("r1"), std::nullopt, true);
        const std::optional<CreatedShare> created = create();
        ASSERT_TRUE(created.has_value());
        SharePayload payload = packed(tree.file(QStringLiteral("a.pdf"), randomBytes(4000)));
        payload.preview = QByteArray("jpeg bytes");
        service.script("PUT /__storage/r1/preview", FakeMakerService::redirect(status, service.storageBase().toUtf8() + "/__storage/stolen"));
        EXPECT_EQ(errorOf(upload(payload, *created)), ShareLinkError::server(status, QStringLiteral("UPLOAD")));
        EXPECT_EQ(storagePaths(), QStringList{QStringLiteral("/__storage/r1/preview")}) << "neither the redirect's address nor the payload's";
    }
}

// ---- the rules of a multipart plan --------------------------------------------------------

class ShareMultipartTest : public ShareUploadTest
{
protected:
    /// A plain payload of `size` bytes and the created link with that plan.
    void plan(qint64 size, qint64 partSize, qint64 partCount)
    {
        payload = packed(tree.file(QStringLiteral("data-%1.pdf").arg(++files), randomBytes(size)));
        service.offerShare(QStringLiteral("m1"), std::pair<qint64, qint64>(partSize, partCount));
        created = create().value_or(CreatedShare{});
    }
    std::expected<void, ShareUploadError> run(platform::CancelToken token = {}) { return upload(payload, created, token); }
    QList<QList<qint64>> addressRequests() const
    {
        QList<QList<qint64>> asked;
        for (const FakeMakerService::Request &request : service.requestsTo("POST /shares/m1/parts")) {
            QList<qint64> numbers;
            for (const QJsonValue &number : request.json().value(QStringLiteral("partNumbers")).toArray())
                numbers.append(number.toInteger());
            asked.append(numbers);
        }
        return asked;
    }
    static QList<qint64> range(qint64 from, qint64 to)
    {
        QList<qint64> numbers;
        for (qint64 n = from; n <= to; ++n)
            numbers.append(n);
        return numbers;
    }

    SharePayload payload;
    CreatedShare created;
    int files = 0;
};

TEST_F(ShareMultipartTest, AddressesAreAskedFiftyAtATimeJustBeforeUse)
{
    plan(119 * 1000 + 1, 1000, 120);
    ASSERT_TRUE(run().has_value());
    EXPECT_EQ(addressRequests(), (QList<QList<qint64>>{range(1, 50), range(51, 100), range(101, 120)}));
    ASSERT_EQ(payload.uploadedParts->size(), 120);
    EXPECT_EQ(payload.uploadedParts->last().partNumber, 120);
    EXPECT_EQ(storagePuts().last().storedSize, 1);
    // Each batch's addresses came after the parts before it were stored.
    qsizetype secondBatch = 0;
    qsizetype fiftiethPart = 0;
    for (qsizetype i = 0; i < service.requests.size(); ++i) {
        if (service.requests[i].path == QLatin1String("/shares/m1/parts") && service.requests[i].json().value(QStringLiteral("partNumbers")).toArray().first().toInt() == 51)
            secondBatch = i;
        if (service.requests[i].path == QLatin1String("/__storage/m1/50"))
            fiftiethPart = i;
    }
    EXPECT_LT(fiftiethPart, secondBatch);
}

TEST_F(ShareMultipartTest, PartsGoInNumberOrderWhateverOrderTheirAddressesCameIn)
{
    plan(2500, 1000, 3);
    service.partNumbersAnswered = [](QList<qint64>) { return QList<qint64>{3, 1, 2}; };
    ASSERT_TRUE(run().has_value());
    EXPECT_EQ(storagePaths(), (QStringList{QStringLiteral("/__storage/m1/1"), QStringLiteral("/__storage/m1/2"), QStringLiteral("/__storage/m1/3")}));
    QList<qint64> numbers;
    for (const ShareUploadedPart &part : *payload.uploadedParts)
        numbers.append(part.partNumber);
    EXPECT_EQ(numbers, (QList<qint64>{1, 2, 3}));
    EXPECT_EQ(storagePuts()[2].storedSize, 500);
}

TEST_F(ShareMultipartTest, AStorageRefusalOrAMissingReceiptEndsTheUpload)
{
    struct Case {
        const char *name;
        FakeMakerService::Answer answer;
        ShareLinkError error;
    };
    const Case cases[] = {
        {"200 without an ETag", FakeMakerService::Answer{200}, ShareLinkError::server(200, QStringLiteral("NO_ETAG"))},
        {"403", FakeMakerService::Answer{403, "<Error/>"}, ShareLinkError::server(403, QStringLiteral("UPLOAD"))},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        service.requests.clear();
        plan(2500, 1000, 3);
        service.script("PUT /__storage/m1/2", c.answer);
        EXPECT_EQ(errorOf(run()), c.error);
        EXPECT_EQ(storagePuts().size(), 2) << "nothing after the failed part";
    }
}

TEST_F(ShareMultipartTest, ABatchReplyNamingOtherPartsIsRefusedBeforeItsParts)
{
    struct Case {
        const char *name;
        std::function<QList<qint64>(QList<qint64>)> answered;
        qsizetype partsSent;
    };
    const Case cases[] = {
        {"a number missing", [](QList<qint64> asked) { asked.removeLast(); return asked; }, 0},
        {"a number repeated", [](QList<qint64> asked) { asked.last() = asked.first(); return asked; }, 0},
        {"a number past the plan", [](QList<qint64> asked) {
             if (asked.first() == 101)
                 asked.last() = 121;
             return asked;
         }, 100},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        service.requests.clear();
        plan(119 * 100 + 1, 100, 120);
        service.partNumbersAnswered = c.answered;
        EXPECT_EQ(errorOf(run()), ShareLinkError::server(200, QStringLiteral("BAD_PLAN")));
        EXPECT_EQ(storagePuts().size(), c.partsSent);
        EXPECT_EQ(payload.uploadedParts, std::nullopt);
    }
}

TEST_F(ShareMultipartTest, APlanThatCannotHoldThePayloadSendsNothing)
{
    struct Case {
        const char *name;
        qint64 size, partSize, partCount;
        std::optional<QList<ShareUploadedPart>> parts; ///< none: refused
    };
    const Case cases[] = {
        {"no parts for an empty payload", 0, 1000, 0, QList<ShareUploadedPart>{}},
        {"no parts for a payload with bytes", 10, 1000, 0, std::nullopt},
        {"parts of no size", 10, 0, 3, std::nullopt},
        {"parts of a negative size", 10, -5, 3, std::nullopt},
        {"too few parts", 2001, 1000, 2, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        service.requests.clear();
        plan(c.size, c.partSize, c.partCount);
        const std::expected<void, ShareUploadError> result = run();
        if (c.parts) {
            EXPECT_TRUE(result.has_value());
            EXPECT_EQ(payload.uploadedParts, c.parts);
        } else {
            EXPECT_EQ(errorOf(result), ShareLinkError::server(200, QStringLiteral("BAD_PLAN")));
        }
        EXPECT_TRUE(storagePuts().isEmpty());
        EXPECT_TRUE(addressRequests().isEmpty());
    }
}

TEST_F(ShareMultipartTest, AFileCutShortSendsNoShortPart)
{
    plan(2500, 1000, 3);
    payload.sizeBytes = 3000; // the file on disk holds 2,500
    const std::expected<void, ShareUploadError> result = run();
    ASSERT_FALSE(result.has_value());
    EXPECT_TRUE(std::holds_alternative<platform::PosixError>(result.error()));
    EXPECT_EQ(storagePuts().size(), 2);
}

// ---- cancelling and failing transfers -----------------------------------------------------

TEST_F(ShareMultipartTest, CancellingBetweenPartsStopsBeforeTheNextPart)
{
    plan(2500, 1000, 3);
    platform::CancelToken token;
    // Cancelled once the first part's bytes are out: the second is never read or sent.
    afterProgress = [&] {
        if (progressed >= 1000)
            token.cancel();
    };
    EXPECT_EQ(errorOf(run(token)), ShareLinkError::of(Kind::cancelled));
    EXPECT_FALSE(storagePaths().contains(QStringLiteral("/__storage/m1/2")));
    EXPECT_LE(storagePuts().size(), 1);
    EXPECT_EQ(payload.uploadedParts, std::nullopt);
}

TEST_F(ShareUploadTest, CancellingDuringASlowPutIsACancelNotANetworkFailure)
{
    service.offerShare(QStringLiteral("c1"));
    const std::optional<CreatedShare> created = create();
    ASSERT_TRUE(created.has_value());
    SharePayload payload = packed(tree.file(QStringLiteral("a.pdf"), randomBytes(4000)));
    service.script("PUT /__storage/c1", FakeMakerService::Answer{200, {}, 20000});
    platform::CancelToken token;
    Running<std::expected<void, ShareUploadError>> running(ShareLinkService::upload(payload, *created, uploader, shares, token));
    ASSERT_TRUE(test::waitUntil([&] { return storagePuts().size() == 1; }, 30000));
    token.cancel();
    EXPECT_EQ(errorOf(running.result()), ShareLinkError::of(Kind::cancelled));
}

TEST_F(ShareUploadTest, AStorageThatIsGoneOrHangsIsANetworkFailure)
{
    service.offerShare(QStringLiteral("n1"));
    const std::optional<CreatedShare> created = create();
    ASSERT_TRUE(created.has_value());
    SharePayload payload = packed(tree.file(QStringLiteral("a.pdf"), randomBytes(4000)));

    service.script("PUT /__storage/n1", FakeMakerService::Answer::silence());
    uploader.setTransferTimeoutForTesting(1000);
    EXPECT_EQ(errorOf(upload(payload, *created)), ShareLinkError::of(Kind::network)) << "a hung PUT";

    service.stopStorage();
    service.stop();
    EXPECT_EQ(errorOf(upload(payload, *created)), ShareLinkError::of(Kind::network)) << "no storage";
}

} // namespace
} // namespace wf
