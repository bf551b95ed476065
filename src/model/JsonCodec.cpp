#include "JsonCodec.h"

#include "model/ISO8601.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QJsonParseError>

#include <algorithm>
#include <cmath>

namespace wf {

namespace {

// 2001-01-01T00:00:00Z in milliseconds since the Unix epoch.
constexpr qint64 kReferenceDateMSecs = 978307200000LL;
// Far beyond any real date, and far inside what a qint64 of milliseconds holds.
constexpr double kLargestSeconds = 1e14;

const char *jsonTypeName(const QJsonValue &json)
{
    switch (json.type()) {
    case QJsonValue::Null: return "null";
    case QJsonValue::Bool: return "bool";
    case QJsonValue::Double: return "number";
    case QJsonValue::String: return "string";
    case QJsonValue::Array: return "array";
    case QJsonValue::Object: return "object";
    case QJsonValue::Undefined: break;
    }
    return "nothing";
}

} // namespace

QString DecodingError::codingPathString() const
{
    QString text;
    for (const QString &component : codingPath) {
        if (!text.isEmpty() && !component.startsWith(QLatin1Char('[')))
            text += QLatin1Char('.');
        text += component;
    }
    return text;
}

DecodingError DecodingError::keyNotFound(QStringList codingPath, const QString &key)
{
    codingPath.append(key);
    return {Kind::keyNotFound, std::move(codingPath), QStringLiteral("No value associated with key \"%1\".").arg(key)};
}

DecodingError DecodingError::typeMismatch(QStringList codingPath, const char *expected, const QJsonValue &found)
{
    return {Kind::typeMismatch, std::move(codingPath),
            QStringLiteral("Expected %1 but found %2 instead.").arg(QLatin1StringView(expected), QLatin1StringView(jsonTypeName(found)))};
}

DecodingError DecodingError::dataCorrupted(QStringList codingPath, const QString &description)
{
    return {Kind::dataCorrupted, std::move(codingPath), description};
}

DateDecoding JsonContext::dateDecoding() const
{
    return (decoder ? *decoder : JsonDecoder::standard()).dateDecoding();
}

JsonContext JsonContext::appending(const QString &component) const
{
    JsonContext child = *this;
    child.codingPath.append(component);
    return child;
}

JsonObjectReader::JsonObjectReader(const QJsonValue &json, const JsonContext &context)
    : m_context(context)
{
    if (json.isObject())
        m_object = json.toObject();
    else
        m_error = DecodingError::typeMismatch(context.codingPath, "object", json);
}

const JsonDecoder &JsonDecoder::standard()
{
    static const JsonDecoder decoder;
    return decoder;
}

Decoded<QJsonValue> JsonDecoder::parse(const QByteArray &text)
{
    // QJsonDocument takes only an object or an array at the top; wrapping the text lets a
    // bare value (a date string, a number) be decoded too.
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson("[" + text + "]", &error);
    if (error.error != QJsonParseError::NoError || document.array().size() != 1)
        return std::unexpected(DecodingError::dataCorrupted(
            {}, QStringLiteral("The given data was not valid JSON: %1.").arg(error.errorString())));
    return document.array().first();
}

void OrderedJsonWriter::append(const char *key, const QJsonValue &value)
{
    if (m_text.size() > 1)
        m_text += ',';
    m_text += compactJsonText(QString::fromLatin1(key));
    m_text += ':';
    m_text += compactJsonText(value);
}

QByteArray compactJsonText(const QJsonValue &json)
{
    if (json.isObject())
        return QJsonDocument(json.toObject()).toJson(QJsonDocument::Compact);
    if (json.isArray())
        return QJsonDocument(json.toArray()).toJson(QJsonDocument::Compact);
    QByteArray wrapped = QJsonDocument(QJsonArray{json}).toJson(QJsonDocument::Compact);
    return wrapped.mid(1, wrapped.size() - 2);
}

namespace {

void appendIndented(QByteArray &text, const QJsonValue &json, int depth)
{
    const QByteArray inner((depth + 1) * 2, ' ');
    if (json.isObject() && !json.toObject().isEmpty()) {
        const QJsonObject object = json.toObject();
        QStringList keys = object.keys();
        std::ranges::sort(keys, [](const QString &a, const QString &b) { return a.toUtf8() < b.toUtf8(); });
        text += "{\n";
        for (qsizetype i = 0; i < keys.size(); ++i) {
            text += inner + compactJsonText(keys.at(i)) + ": ";
            appendIndented(text, object.value(keys.at(i)), depth + 1);
            text += i + 1 < keys.size() ? ",\n" : "\n";
        }
        text += QByteArray(depth * 2, ' ') + '}';
    } else if (json.isArray() && !json.toArray().isEmpty()) {
        const QJsonArray array = json.toArray();
        text += "[\n";
        for (qsizetype i = 0; i < array.size(); ++i) {
            text += inner;
            appendIndented(text, array.at(i), depth + 1);
            text += i + 1 < array.size() ? ",\n" : "\n";
        }
        text += QByteArray(depth * 2, ' ') + ']';
    } else {
        text += compactJsonText(json);
    }
}

} // namespace

QByteArray indentedJsonText(const QJsonValue &json)
{
    QByteArray text;
    appendIndented(text, json, 0);
    return text + '\n';
}

Decoded<bool> JsonCoding<bool>::decode(const QJsonValue &json, const JsonContext &context)
{
    if (!json.isBool())
        return std::unexpected(DecodingError::typeMismatch(context.codingPath, "bool", json));
    return json.toBool();
}

Decoded<qint64> JsonCoding<qint64>::decode(const QJsonValue &json, const JsonContext &context)
{
    if (!json.isDouble())
        return std::unexpected(DecodingError::typeMismatch(context.codingPath, "integer", json));
    // toInteger() gives its default for a number that is not a whole qint64; two different
    // defaults tell that case apart from a real 0 or 1.
    const qint64 value = json.toInteger(0);
    if (value != json.toInteger(1))
        return std::unexpected(DecodingError::dataCorrupted(
            context.codingPath, QStringLiteral("Parsed JSON number <%1> does not fit in Int64.").arg(json.toDouble())));
    return value;
}

Decoded<double> JsonCoding<double>::decode(const QJsonValue &json, const JsonContext &context)
{
    if (!json.isDouble())
        return std::unexpected(DecodingError::typeMismatch(context.codingPath, "number", json));
    return json.toDouble();
}

Decoded<QString> JsonCoding<QString>::decode(const QJsonValue &json, const JsonContext &context)
{
    if (!json.isString())
        return std::unexpected(DecodingError::typeMismatch(context.codingPath, "string", json));
    return json.toString();
}

QJsonValue JsonCoding<QUrl>::encode(const QUrl &value)
{
    return QString::fromLatin1(value.toEncoded(QUrl::FullyEncoded));
}

Decoded<QUrl> JsonCoding<QUrl>::decode(const QJsonValue &json, const JsonContext &context)
{
    if (!json.isString())
        return std::unexpected(DecodingError::typeMismatch(context.codingPath, "string", json));
    const QString text = json.toString();
    const QUrl url(text, QUrl::StrictMode);
    if (text.isEmpty() || !url.isValid())
        return std::unexpected(DecodingError::dataCorrupted(context.codingPath, QStringLiteral("Invalid URL string.")));
    return url;
}

QJsonValue JsonCoding<QDateTime>::encode(const QDateTime &value)
{
    return double(value.toMSecsSinceEpoch() - kReferenceDateMSecs) / 1000.0;
}

Decoded<QDateTime> JsonCoding<QDateTime>::decode(const QJsonValue &json, const JsonContext &context)
{
    if (context.dateDecoding() == DateDecoding::iso8601) {
        if (!json.isString())
            return std::unexpected(DecodingError::typeMismatch(context.codingPath, "string", json));
        const QString text = json.toString();
        if (std::optional<QDateTime> date = parseISO8601(text))
            return *date;
        return std::unexpected(DecodingError::dataCorrupted(context.codingPath, QStringLiteral("Unparseable ISO-8601 date: ") + text));
    }
    if (!json.isDouble())
        return std::unexpected(DecodingError::typeMismatch(context.codingPath, "number", json));
    const double seconds = json.toDouble();
    if (!(std::abs(seconds) < kLargestSeconds))
        return std::unexpected(DecodingError::dataCorrupted(context.codingPath, QStringLiteral("Date out of range.")));
    return QDateTime::fromMSecsSinceEpoch(std::llround(seconds * 1000.0) + kReferenceDateMSecs, Qt::UTC);
}

namespace detail {

Decoded<QString> decodeRawValueString(const QJsonValue &json, const JsonContext &context)
{
    return JsonCoding<QString>::decode(json, context);
}

DecodingError invalidRawValue(const JsonContext &context, const QString &raw)
{
    return DecodingError::dataCorrupted(context.codingPath, QStringLiteral("Invalid raw value \"%1\".").arg(raw));
}

} // namespace detail

} // namespace wf
