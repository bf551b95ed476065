// The share service's records: what replies decode to, which fail, and the exact bytes of
// what the app sends.

#include "model/ISO8601.h"
#include "share/ShareLinkError.h"
#include "share/ShareRecords.h"

#include <QtCore/QTimeZone>

#include <gtest/gtest.h>

using namespace wf;

namespace {

const char kSummary[] = R"({"id":"s1","url":"https://wrenfold.link/s/s1","status":"READY","name":"a.pdf","kind":"DOCUMENT",
"fileCount":1,"sizeBytes":2048,"downloadCount":3,"hasPassword":false,"expiresAt":"2027-01-07T10:00:00Z",
"createdAt":"2026-12-31T10:00:00.250Z","extra":"ignored")";

QByteArray summaryWith(const QByteArray &more)
{
    return QByteArray(kSummary) + more + '}';
}

template<typename T>
Decoded<T> decode(const QByteArray &text)
{
    return sharedISO8601Decoder().decode<T>(text);
}

QDateTime utc(int y, int mo, int d, int h, int mi, int s = 0, int ms = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::UTC);
}

} // namespace

TEST(ShareRecords, SummariesDecodeWithTheirDefaultsAndFailOnAnythingMissingOrUnknown)
{
    const struct {
        const char *name;
        QByteArray json;
        bool decodes;
        bool encrypted = false;
        bool downloadable = true;
    } cases[] = {
        {"both defaults absent", summaryWith(""), true},
        {"both defaults null", summaryWith(R"(,"encrypted":null,"downloadable":null)"), true},
        {"both set", summaryWith(R"(,"encrypted":true,"downloadable":false)"), true, true, false},
        {"unknown status", QByteArray(kSummary).replace("READY", "PAUSED") + '}', false},
        {"unknown kind", QByteArray(kSummary).replace("DOCUMENT", "document") + '}', false},
        {"no createdAt", QByteArray(kSummary).replace("\"createdAt\"", "\"madeAt\"") + '}', false},
        {"null name", QByteArray(kSummary).replace("\"a.pdf\"", "null") + '}', false},
        {"count as text", QByteArray(kSummary).replace("\"fileCount\":1", "\"fileCount\":\"1\"") + '}', false},
        {"url that does not parse", QByteArray(kSummary).replace("https://wrenfold.link/s/s1", "") + '}', false},
        {"date without a zone", QByteArray(kSummary).replace("10:00:00Z", "10:00:00") + '}', false},
    };
    for (const auto &c : cases) {
        const Decoded<ShareSummary> summary = decode<ShareSummary>(c.json);
        ASSERT_EQ(summary.has_value(), c.decodes) << c.name;
        if (!summary)
            continue;
        EXPECT_EQ(summary->encrypted, c.encrypted) << c.name;
        EXPECT_EQ(summary->downloadable, c.downloadable) << c.name;
    }

    const Decoded<ShareSummary> summary = decode<ShareSummary>(summaryWith(""));
    ASSERT_TRUE(summary);
    EXPECT_EQ(summary->id, "s1");
    EXPECT_EQ(summary->kind, ShareKind::document);
    EXPECT_EQ(summary->sizeBytes, 2048);
    EXPECT_EQ(summary->expiresAt, utc(2027, 1, 7, 10, 0));
    EXPECT_EQ(summary->createdAt, utc(2026, 12, 31, 10, 0, 0, 250));
    // What the app writes reads back as the same link.
    EXPECT_EQ(sharedISO8601Decoder().decodeValue<ShareSummary>(summary->toJson()), *summary);
}

TEST(ShareRecords, OneBadLinkFailsTheWholeList)
{
    const QByteArray good = summaryWith("");
    EXPECT_EQ(decode<QList<ShareSummary>>("[" + good + "," + good + "]").value().size(), 2);
    EXPECT_FALSE(decode<QList<ShareSummary>>("[" + good + "," + QByteArray(kSummary).replace("READY", "GONE") + "}]"));
    EXPECT_FALSE(decode<QList<ShareSummary>>("[" + good + "," + QByteArray(kSummary).replace("\"createdAt\"", "\"c\"") + "}]"));
    // The list call answers an array; an object is no list.
    EXPECT_FALSE(decode<QList<ShareSummary>>(good));
}

TEST(ShareRecords, DatesWithOrWithoutFractionsAndZones)
{
    const struct {
        const char *text;
        std::optional<QDateTime> date;
    } cases[] = {
        {"2027-01-07T10:00:00Z", utc(2027, 1, 7, 10, 0)},
        {"2027-01-07T10:00:00.5Z", utc(2027, 1, 7, 10, 0, 0, 500)},
        {"2027-01-07T12:00:00+02:00", utc(2027, 1, 7, 10, 0)},
        {"2027-01-07T12:00:00.125+02:00", utc(2027, 1, 7, 10, 0, 0, 125)},
        {"2027-01-07T10:00:00", std::nullopt},
    };
    for (const auto &c : cases) {
        const QByteArray json = QByteArrayLiteral(R"({"limitBytes":100,"usedBytes":40,"remainingBytes":60,"periodEndsAt":")")
                                + c.text + "\"}";
        const Decoded<ShareUsage> usage = decode<ShareUsage>(json);
        ASSERT_EQ(usage.has_value(), c.date.has_value()) << c.text;
        if (usage) {
            EXPECT_EQ(usage->periodEndsAt, *c.date) << c.text;
        }
    }
}

TEST(ShareRecords, CreatedLinksAndTheirUploadPlans)
{
    const auto created = [](const QByteArray &upload, const QByteArray &more = R"(,"uploadExpiresIn":3600)") {
        return decode<CreatedShare>(QByteArray(kSummary) + R"(,"upload":)" + upload + more + '}');
    };
    const Decoded<CreatedShare> single = created(R"({"type":"single","url":"https://store.example/put/1","partSize":5})");
    ASSERT_TRUE(single);
    EXPECT_EQ(single->summary.id, "s1");
    EXPECT_EQ(std::get<ShareUpload::Single>(single->upload.plan).url, QUrl("https://store.example/put/1"));
    EXPECT_FALSE(single->previewUploadUrl);
    EXPECT_EQ(single->uploadExpiresIn, 3600);

    const Decoded<CreatedShare> parts = created(R"({"type":"multipart","partSize":8388608,"partCount":3})",
                                                R"(,"uploadExpiresIn":3600,"previewUploadUrl":"https://store.example/p")");
    ASSERT_TRUE(parts);
    EXPECT_EQ(std::get<ShareUpload::Multipart>(parts->upload.plan), (ShareUpload::Multipart{8388608, 3}));
    EXPECT_EQ(parts->previewUploadUrl, QUrl("https://store.example/p"));
    EXPECT_EQ(sharedISO8601Decoder().decodeValue<CreatedShare>(parts->toJson()), *parts);

    EXPECT_FALSE(created(R"({"type":"multipart","partSize":8388608})"));
    EXPECT_FALSE(created(R"({"type":"single","url":"https://store.example/put/1"})", ""));
    const Decoded<CreatedShare> chunked = created(R"({"type":"chunked"})");
    ASSERT_FALSE(chunked);
    EXPECT_EQ(chunked.error().description, "upload type chunked");
    EXPECT_EQ(chunked.error().codingPathString(), "upload.type");
}

TEST(ShareRecords, RequestsWriteTheirKeysInOrderAndNeverANull)
{
    CreateShareRequest bare;
    bare.name = QStringLiteral("encrypted.wrenfold");
    bare.kind = ShareKind::image;
    bare.sizeBytes = 1234;
    bare.contentType = QStringLiteral("application/octet-stream");
    bare.fileCount = 2;
    bare.expiresInHours = qint64(ShareExpiry::week);
    bare.encrypted = true;
    EXPECT_EQ(bare.jsonText(), R"({"name":"encrypted.wrenfold","kind":"IMAGE","sizeBytes":1234,"contentType":"application/octet-stream",)"
                               R"("fileCount":2,"expiresInHours":168,"showName":false,"encrypted":true,"allowDownload":true})");
    EXPECT_EQ(bare.toJson().size(), 9);

    CreateShareRequest full = bare;
    full.note = QStringLiteral("hi \"you\"");
    full.password = QStringLiteral("pw");
    full.previewBytes = 99;
    full.encryptedMeta = QStringLiteral("bWV0YQ");
    EXPECT_EQ(full.jsonText(), R"({"name":"encrypted.wrenfold","kind":"IMAGE","sizeBytes":1234,"contentType":"application/octet-stream",)"
                               R"("fileCount":2,"expiresInHours":168,"showName":false,"note":"hi \"you\"","password":"pw",)"
                               R"("previewBytes":99,"encrypted":true,"encryptedMeta":"bWV0YQ","allowDownload":true})");
    EXPECT_EQ(JsonDecoder::standard().decodeValue<CreateShareRequest>(full.toJson()), full);

    EXPECT_EQ(UpdateShareRequest{}.jsonText(), "{}");
    UpdateShareRequest removing;
    removing.removePassword = true;
    EXPECT_EQ(removing.jsonText(), R"({"removePassword":true})");
    UpdateShareRequest changing;
    changing.password = QStringLiteral("n");
    changing.allowDownload = false;
    changing.expiresInHours = 24;
    EXPECT_EQ(changing.jsonText(), R"({"password":"n","allowDownload":false,"expiresInHours":24})");

    EXPECT_EQ(ShareClientRecords::CompletionRequest{}.jsonText(), "{}");
    EXPECT_EQ((ShareClientRecords::CompletionRequest{QList<ShareUploadedPart>{{1, "\"e1\""}, {2, "e2"}}}.jsonText()),
              R"({"parts":[{"partNumber":1,"etag":"\"e1\""},{"partNumber":2,"etag":"e2"}]})");
    EXPECT_EQ((ShareClientRecords::PartsRequest{{1, 2, 3}}.jsonText()), R"({"partNumbers":[1,2,3]})");
}

TEST(ShareRecords, ErrorRepliesAndTheirDetails)
{
    const auto apiError = [](const QByteArray &text) { return decode<ShareClientRecords::APIError>(text); };
    const Decoded<ShareClientRecords::APIError> quota
        = apiError(R"({"error":"SHARE_QUOTA_EXCEEDED","details":{"remainingBytes":12345678,"periodEndsAt":"2027-02-01T00:00:00Z"}})");
    ASSERT_TRUE(quota);
    EXPECT_EQ(quota->error, "SHARE_QUOTA_EXCEEDED");
    EXPECT_EQ(quota->details->remainingBytes, 12345678);
    EXPECT_EQ(quota->details->periodEndsAt, utc(2027, 2, 1, 0, 0));
    EXPECT_FALSE(apiError("{}")->error);
    EXPECT_FALSE(apiError("not json"));
    EXPECT_FALSE(apiError(R"({"error":"X","details":{"periodEndsAt":"tomorrow"}})"));
    EXPECT_EQ(decode<ShareClientRecords::PartsReply>(R"({"parts":[{"partNumber":2,"url":"https://s/2"},{"partNumber":1,"url":"https://s/1"}]})")
                  ->parts.first()
                  .partNumber,
              2);
}

TEST(ShareRecords, KindsFromTheNameAndWhichGetAPreview)
{
    const struct {
        const char *name;
        ShareKind kind;
    } cases[] = {
        {"a.png", ShareKind::image},      {"clip.mov", ShareKind::video},     {"clip.webm", ShareKind::video},
        {"song.flac", ShareKind::audio},  {"x.zip", ShareKind::archive},      {"x.tar.gz", ShareKind::archive},
        {"x.7z", ShareKind::archive},     {"doc.pdf", ShareKind::document},   {"notes.txt", ShareKind::document},
        {"deck.odp", ShareKind::document}, {"sheet.xlsx", ShareKind::document}, {"book.epub", ShareKind::document},
        {"no-extension", ShareKind::other}, {"x.unknownext", ShareKind::other},
    };
    for (const auto &c : cases)
        EXPECT_EQ(shareKindForURL(QUrl::fromLocalFile(QStringLiteral("/tmp/") + QLatin1String(c.name))), c.kind) << c.name;

    for (const ShareKind kind : {ShareKind::document, ShareKind::image, ShareKind::video})
        EXPECT_TRUE(hasPreview(kind)) << rawValue(kind).toStdString();
    for (const ShareKind kind : {ShareKind::audio, ShareKind::archive, ShareKind::folder, ShareKind::other})
        EXPECT_FALSE(hasPreview(kind)) << rawValue(kind).toStdString();
    EXPECT_EQ(shareExpiryFromHours(168), ShareExpiry::week);
    EXPECT_FALSE(shareExpiryFromHours(48));
    EXPECT_EQ(shareExpiryTitle(ShareExpiry::day), "24 hours");
    EXPECT_EQ(shareExpiryTitle(ShareExpiry::week), "7 days");
}

TEST(ShareLinkErrors, CodesTextsAndEquality)
{
    using Kind = ShareLinkError::Kind;
    EXPECT_EQ(ShareLinkError::kindForCode("TERMS_NOT_ACCEPTED"), Kind::termsRequired);
    EXPECT_EQ(ShareLinkError::kindForCode("SHARE_UNAVAILABLE_IN_REGION"), Kind::unavailableInRegion);
    EXPECT_FALSE(ShareLinkError::kindForCode("share_too_large"));
    EXPECT_NE(ShareLinkError::server(500, QStringLiteral("A")), ShareLinkError::server(500, QStringLiteral("B")));
    EXPECT_EQ(ShareLinkError::server(500), ShareLinkError::server(500));
    EXPECT_NE(ShareLinkError::quotaExceeded(5, utc(2027, 1, 1, 0, 0)), ShareLinkError::quotaExceeded(5, std::nullopt));
    EXPECT_EQ(ShareLinkError::of(Kind::network), ShareLinkError::of(Kind::network));
    EXPECT_EQ(ShareLinkError::quotaExceeded(12, std::nullopt).text(), "You have used this month's sending allowance.");
    EXPECT_EQ(ShareLinkError::server(0, QStringLiteral("BAD_ID")).text(), "The server could not create the link.");
    EXPECT_EQ(ShareLinkError::of(Kind::unavailableInRegion).text(), "Wrenfold Share isn’t available in your region.");
    EXPECT_EQ(ShareLinkError::of(Kind::cancelled).text(), "Upload cancelled.");
}
