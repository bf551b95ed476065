#include "model/FileItem.h"
#include "model/JsonCodec.h"

#include <gtest/gtest.h>

using namespace wf;

TEST(JsonCodec, UrlsRoundTripAsAbsoluteStrings)
{
    const QUrl urls[] = {
        QUrl::fromLocalFile(QStringLiteral("/tmp/a b/c#d?e%f")),
        QUrl::fromLocalFile(QStringLiteral("/tmp/\u00e9t\u00e9/Cafe\u0301")),
        QUrl::fromLocalFile(QStringLiteral("/")),
        QUrl(QStringLiteral("sftp://me@host:2222/srv/x%20y")),
        QUrl(QStringLiteral("smb://server/share/dir/")),
    };
    for (const QUrl &url : urls) {
        SCOPED_TRACE(url.toString().toStdString());
        const QJsonValue json = encodeJsonValue(url);
        ASSERT_TRUE(json.isString());
        EXPECT_TRUE(json.toString().startsWith(url.scheme() + QLatin1Char(':')));
        const Decoded<QUrl> back = JsonDecoder::standard().decodeValue<QUrl>(json);
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(*back, url);
        EXPECT_EQ(back->toEncoded(), url.toEncoded());
    }
    EXPECT_EQ(JsonDecoder::standard().decodeValue<QUrl>(QJsonValue(QStringLiteral("http://a b"))).error().kind,
              DecodingError::Kind::dataCorrupted);
}

TEST(JsonCodec, DatesAreSecondsSince2001)
{
    struct Case {
        const char *json;
        qint64 msecsSinceUnixEpoch;
    };
    const Case cases[] = {
        {"0", 978307200000},
        {"-978307200", 0},
        {"1.5", 978307201500},
        {"-0.001", 978307199999},
        {"736259696.789", 1714566896789},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.json);
        const Decoded<QDateTime> date = JsonDecoder::standard().decode<QDateTime>(QByteArray(c.json));
        ASSERT_TRUE(date.has_value());
        EXPECT_EQ(date->toMSecsSinceEpoch(), c.msecsSinceUnixEpoch);
        // Written back, it reads as the same instant.
        EXPECT_EQ(JsonDecoder::standard().decode<QDateTime>(encodeJson(*date)), *date);
    }
    EXPECT_EQ(JsonDecoder::standard().decode<QDateTime>(QByteArray("1e300")).error().kind, DecodingError::Kind::dataCorrupted);
    EXPECT_EQ(JsonDecoder::standard().decode<QDateTime>(QByteArray("\"0\"")).error().kind, DecodingError::Kind::typeMismatch);
}

TEST(JsonCodec, IntegersMustBeWholeNumbersInRange)
{
    struct Case {
        const char *json;
        std::optional<qint64> value;
    };
    const Case cases[] = {
        {"0", 0},   {"1", 1},   {"-1", -1},   {"9007199254740993", 9007199254740993LL},
        {"2.0", 2}, {"2.5", {}}, {"1e30", {}}, {"-9223372036854775808", std::numeric_limits<qint64>::min()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.json);
        const Decoded<qint64> value = JsonDecoder::standard().decode<qint64>(QByteArray(c.json));
        EXPECT_EQ(value.has_value(), c.value.has_value());
        if (value && c.value) {
            EXPECT_EQ(*value, *c.value);
        } else if (!value) {
            EXPECT_EQ(value.error().kind, DecodingError::Kind::dataCorrupted);
        }
    }
}

TEST(JsonCodec, ErrorsCarryTheirPath)
{
    const QByteArray list = R"([{"url":"file:///a","name":"a","isDirectory":false,"isHidden":false,"isSymlink":false},
                                {"url":"file:///b","name":"b","isDirectory":false,"isHidden":false,"isSymlink":false,
                                 "mail":{"senderName":"A"}}])";
    const Decoded<QList<FileItem>> items = JsonDecoder::standard().decode<QList<FileItem>>(list);
    ASSERT_FALSE(items.has_value());
    EXPECT_EQ(items.error().kind, DecodingError::Kind::keyNotFound);
    EXPECT_EQ(items.error().codingPathString(), QStringLiteral("[1].mail.senderAddress"));
    EXPECT_EQ(items.error().description, QStringLiteral("No value associated with key \"senderAddress\"."));
}
