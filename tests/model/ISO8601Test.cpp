#include "model/ISO8601.h"
#include "model/MailAttachmentInfo.h"

#include "support/TestSupport.h"

#include <QtConcurrent/QtConcurrentRun>

#include <gtest/gtest.h>

using namespace wf;

TEST(ISO8601, AcceptedTextsGiveTheInstantPythonGives)
{
    if (!wf::test::hasProgram(QStringLiteral("python3")))
        GTEST_SKIP() << "no python3";
    const QStringList accepted{
        QStringLiteral("2024-05-01T12:34:56Z"),
        QStringLiteral("2024-05-01T12:34:56.5Z"),
        QStringLiteral("2024-05-01T12:34:56.789Z"),
        QStringLiteral("2024-05-01T12:34:56.123456Z"),
        QStringLiteral("2024-05-01T14:34:56+02:00"),
        QStringLiteral("2024-05-01T07:04:56.25-05:30"),
        QStringLiteral("2024-02-29T00:00:00Z"),
        QStringLiteral("1999-12-31T23:59:59.999+00:00"),
        QStringLiteral("1969-07-20T20:17:40Z"),
        QStringLiteral("0001-01-01T00:00:00Z"),
        QStringLiteral("2024-05-01T00:30:00+23:59"),
    };
    // Microseconds since the Unix epoch, cut to milliseconds as ours are.
    const QByteArray script =
        "import sys, datetime\n"
        "epoch = datetime.datetime(1970, 1, 1, tzinfo=datetime.timezone.utc)\n"
        "for line in sys.stdin.read().split('\\n'):\n"
        "    if line:\n"
        "        us = (datetime.datetime.fromisoformat(line) - epoch) // datetime.timedelta(microseconds=1)\n"
        "        print(us // 1000)\n";
    const auto result = wf::test::run(QStringLiteral("python3"), {QStringLiteral("-c"), QString::fromUtf8(script)}, 30000,
                                      accepted.join(QLatin1Char('\n')).toUtf8() + '\n');
    ASSERT_EQ(result.exitCode, 0) << result.err.constData();
    const QList<QByteArray> expected = result.out.trimmed().split('\n');
    ASSERT_EQ(expected.size(), accepted.size());
    for (qsizetype i = 0; i < accepted.size(); ++i) {
        SCOPED_TRACE(accepted[i].toStdString());
        const std::optional<QDateTime> date = parseISO8601(accepted[i]);
        ASSERT_TRUE(date.has_value());
        EXPECT_EQ(date->toMSecsSinceEpoch(), expected[i].toLongLong());
        EXPECT_EQ(date->timeSpec(), Qt::UTC);
    }
    EXPECT_EQ(parseISO8601(u"2024-05-01T12:34:56.5Z")->toMSecsSinceEpoch() - parseISO8601(u"2024-05-01T12:34:56Z")->toMSecsSinceEpoch(), 500);
}

TEST(ISO8601, RefusedTexts)
{
    const char *refused[] = {
        "2024-05-01",                  // a bare date (Python takes it, we do not)
        "2024-05-01T12:34:56",         // no zone
        "2024-05-01T12:34Z",           // no seconds
        "2024-05-01 12:34:56Z",        // space for T
        "2024-05-01t12:34:56z",        // lower case
        "2024-05-01T12:34:56+0200",    // offset without colon
        "2024-05-01T12:34:56+02",      // offset without minutes
        "2024-05-01T24:00:00Z",        // hour out of range
        "2024-05-01T12:60:00Z",        // minute out of range
        "2024-05-01T12:34:60Z",        // leap second
        "2024-02-30T00:00:00Z",        // no such day
        "2023-02-29T00:00:00Z",        // not a leap year
        "0000-01-01T00:00:00Z",        // no year zero
        "2024-05-01T12:34:56.Z",       // empty fraction
        "2024-05-01T12:34:56Z ",       // trailing text
        " 2024-05-01T12:34:56Z",       // leading text
        "2024-5-1T12:34:56Z",          // short fields
        "+2024-05-01T12:34:56Z",       // signed year
        "2024-05-01T12:34:56+24:00",   // offset out of range
        "",
    };
    for (const char *text : refused)
        EXPECT_FALSE(parseISO8601(QString::fromUtf8(text)).has_value()) << '"' << text << '"';
    // Digits outside ASCII are not digits here.
    EXPECT_FALSE(parseISO8601(u"\uff12\uff10\uff12\uff14-05-01T12:34:56Z").has_value());
}

TEST(ISO8601, SharedDecoderErrors)
{
    const JsonDecoder &decoder = sharedISO8601Decoder();
    EXPECT_EQ(decoder.dateDecoding(), DateDecoding::iso8601);

    const Decoded<QDateTime> bare = decoder.decode<QDateTime>(QByteArray(R"("2024-05-01")"));
    ASSERT_FALSE(bare.has_value());
    EXPECT_EQ(bare.error().kind, DecodingError::Kind::dataCorrupted);
    EXPECT_EQ(bare.error().description, QStringLiteral("Unparseable ISO-8601 date: 2024-05-01"));

    const Decoded<QDateTime> number = decoder.decode<QDateTime>(QByteArray("1714566896"));
    ASSERT_FALSE(number.has_value());
    EXPECT_EQ(number.error().kind, DecodingError::Kind::typeMismatch);

    // Inside a record the error names the key; the standard decoder reads numbers instead.
    const QByteArray mail = R"({"senderName":"A","senderAddress":"","subject":"","received":"%1","accountID":"1",
                               "accountName":"W","mailbox":"Inbox","isDownloaded":false,"timesReceived":1})";
    const Decoded<MailAttachmentInfo> good = decoder.decode<MailAttachmentInfo>(QByteArray(mail).replace("%1", "2024-05-01T12:34:56+02:00"));
    ASSERT_TRUE(good.has_value());
    EXPECT_EQ(good->received, QDateTime(QDate(2024, 5, 1), QTime(10, 34, 56), Qt::UTC));
    const Decoded<MailAttachmentInfo> bad = decoder.decode<MailAttachmentInfo>(QByteArray(mail).replace("%1", "yesterday"));
    ASSERT_FALSE(bad.has_value());
    EXPECT_EQ(bad.error().codingPath, QStringList{QStringLiteral("received")});
    EXPECT_EQ(bad.error().description, QStringLiteral("Unparseable ISO-8601 date: yesterday"));
    EXPECT_EQ(JsonDecoder::standard().decode<MailAttachmentInfo>(QByteArray(mail).replace("%1", "x")).error().kind,
              DecodingError::Kind::typeMismatch);
}

TEST(ISO8601, OneDecoderForEveryThread)
{
    QList<QFuture<const JsonDecoder *>> futures;
    for (int i = 0; i < 8; ++i)
        futures << QtConcurrent::run([] { return &sharedISO8601Decoder(); });
    for (auto &future : futures)
        EXPECT_EQ(future.result(), &sharedISO8601Decoder());
}
