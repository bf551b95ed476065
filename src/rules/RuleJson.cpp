/*
 * Writes the one-key objects and Base64 strings that rule JSON is made of, and reads the Base64
 * back with errors that carry the path of the offending key.
 */
#include "rules/RuleJson.h"

namespace wf::ruleJson {

QJsonObject oneCase(const QString &caseName, const QJsonObject &payload)
{
    return QJsonObject{{caseName, payload}};
}

DecodingError invalidNumberOfKeys(const JsonContext &context)
{
    return {DecodingError::Kind::typeMismatch, context.codingPath, QStringLiteral("Invalid number of keys found, expected one.")};
}

QString base64(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toBase64());
}

Decoded<QByteArray> decodeBase64(const QJsonObject &object, const char *key, const JsonContext &context)
{
    QByteArray bytes;
    JsonObjectReader in(object, context);
    QString text;
    in.required(key, text);
    if (in.error())
        return std::unexpected(*in.error());
    const QByteArray::FromBase64Result decoded =
        QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    // The length test insists on padding: "QQ==" decodes to one byte, while "QQ", two characters
    // long, is refused. Empty text passes and gives no bytes.
    if (!decoded || text.size() % 4 != 0)
        return std::unexpected(DecodingError::dataCorrupted(context.appending(QLatin1StringView(key)).codingPath,
                                                            QStringLiteral("Encountered Data is not valid Base64.")));
    return decoded.decoded;
}

} // namespace wf::ruleJson
