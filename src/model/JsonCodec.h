#pragma once

#include "model/Boxed.h"
#include "model/RawValue.h"

#include <QtCore/QByteArray>
#include <QtCore/QDateTime>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QJsonValue>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QUrl>

#include <concepts>
#include <expected>
#include <optional>

namespace wf {

/// The one JSON codec of the app, for every record it stores or exchanges.
///
/// Representations, fixed because lists of records are stored in this form:
/// - a URL is its absolute string, percent-encoded (QUrl::FullyEncoded);
/// - a date is a JSON number of seconds since 2001-01-01 00:00:00 UTC (millisecond
///   precision); a decoder with DateDecoding::iso8601 reads ISO-8601 text instead;
/// - a content type is its MIME name; an enum stored by raw value is that string;
/// - an empty optional is left out, never written as null; a null reads as empty.
///
/// Records are plain structs with
///   QJsonObject toJson() const;
///   static Decoded<T> fromJson(const QJsonValue &json, const JsonContext &context = {});
/// written with JsonObjectWriter and JsonObjectReader. Pure; any thread.

/// Why a value could not be decoded, and where.
struct DecodingError {
    enum class Kind {
        keyNotFound,   ///< a required key is missing
        typeMismatch,  ///< a value has another JSON type than the one expected (null included)
        dataCorrupted, ///< a value has the right type but cannot stand for what it should
    };
    Kind kind = Kind::dataCorrupted;
    /// Keys (and "[n]" for array elements) from the top of the document to the value.
    QStringList codingPath;
    QString description;

    /// The path as one text, "mail.timesReceived" or "[3].url"; empty at the top.
    QString codingPathString() const;

    static DecodingError keyNotFound(QStringList codingPath, const QString &key);
    static DecodingError typeMismatch(QStringList codingPath, const char *expected, const QJsonValue &found);
    static DecodingError dataCorrupted(QStringList codingPath, const QString &description);

    bool operator==(const DecodingError &) const = default;
};

template<typename T>
using Decoded = std::expected<T, DecodingError>;

enum class DateDecoding {
    secondsSinceReferenceDate, ///< a number of seconds since 2001-01-01 UTC (the default)
    iso8601,                   ///< ISO-8601 text with or without fractional seconds
};

class JsonDecoder;

/// What a decoder passes down while it decodes: where the value sits, and the settings.
struct JsonContext {
    const JsonDecoder *decoder = nullptr; ///< nullptr: JsonDecoder::standard()
    QStringList codingPath;

    DateDecoding dateDecoding() const;
    JsonContext appending(const QString &component) const;
};

/// How one C++ type is written to and read from a JSON value. Specialised below for the
/// scalar types, lists, raw-value enums and records.
template<typename T>
struct JsonCoding;

template<typename T>
concept JsonRecord = requires(const T &record, const QJsonValue &json, const JsonContext &context) {
    { record.toJson() } -> std::convertible_to<QJsonValue>;
    { T::fromJson(json, context) } -> std::same_as<Decoded<T>>;
};

template<typename T>
QJsonValue encodeJsonValue(const T &value)
{
    return JsonCoding<T>::encode(value);
}

template<typename T>
Decoded<T> decodeJsonValue(const QJsonValue &json, const JsonContext &context)
{
    return JsonCoding<T>::decode(json, context);
}

/// The compact JSON text of a value (a record, a list of records, …).
template<typename T>
QByteArray encodeJson(const T &value);

/// A decoder and its settings. Decoders are immutable and can be shared between threads.
class JsonDecoder
{
public:
    constexpr explicit JsonDecoder(DateDecoding dates = DateDecoding::secondsSinceReferenceDate)
        : m_dates(dates)
    {
    }

    /// The app's ordinary decoder (dates as seconds since 2001).
    static const JsonDecoder &standard();

    DateDecoding dateDecoding() const { return m_dates; }

    /// Decodes an already parsed value.
    template<typename T>
    Decoded<T> decodeValue(const QJsonValue &json) const
    {
        return JsonCoding<T>::decode(json, JsonContext{this, {}});
    }

    /// Parses JSON text and decodes it; text that is not JSON is data corrupted.
    template<typename T>
    Decoded<T> decode(const QByteArray &text) const
    {
        Decoded<QJsonValue> json = parse(text);
        if (!json)
            return std::unexpected(json.error());
        return decodeValue<T>(*json);
    }

private:
    static Decoded<QJsonValue> parse(const QByteArray &text);

    DateDecoding m_dates;
};

/// Reads the keys of one JSON object into a record. The first failure is kept and every
/// later read does nothing, so a record's fromJson() reads straight through and ends with
/// finish():
///
///   JsonObjectReader in(json, context);
///   Item item;
///   in.required("url", item.url);
///   in.optional("size", item.size);
///   return in.finish(std::move(item));
///
/// Keys the record does not read are ignored.
class JsonObjectReader
{
public:
    JsonObjectReader(const QJsonValue &json, const JsonContext &context);

    /// A missing key is keyNotFound; a null is a type mismatch.
    template<typename T>
    void required(const char *key, T &out)
    {
        if (m_error)
            return;
        const QJsonValue json = m_object.value(QLatin1StringView(key));
        if (json.isUndefined()) {
            m_error = DecodingError::keyNotFound(m_context.codingPath, QLatin1StringView(key));
            return;
        }
        store(decodeJsonValue<T>(json, m_context.appending(QLatin1StringView(key))), out);
    }

    /// A missing key or a null reads as empty.
    template<typename T>
    void optional(const char *key, std::optional<T> &out)
    {
        if (m_error)
            return;
        const QJsonValue json = m_object.value(QLatin1StringView(key));
        if (json.isUndefined() || json.isNull()) {
            out.reset();
            return;
        }
        Decoded<T> value = decodeJsonValue<T>(json, m_context.appending(QLatin1StringView(key)));
        if (value)
            out = std::move(*value);
        else
            m_error = std::move(value.error());
    }

    template<typename T>
    void optional(const char *key, Boxed<T> &out)
    {
        std::optional<T> value;
        optional(key, value);
        out = std::move(value);
    }

    const std::optional<DecodingError> &error() const { return m_error; }

    template<typename T>
    Decoded<std::decay_t<T>> finish(T &&record)
    {
        if (m_error)
            return std::unexpected(*m_error);
        return std::forward<T>(record);
    }

private:
    template<typename T>
    void store(Decoded<T> &&value, T &out)
    {
        if (value)
            out = std::move(*value);
        else
            m_error = std::move(value.error());
    }

    QJsonObject m_object;
    JsonContext m_context;
    std::optional<DecodingError> m_error;
};

/// Writes the keys of one record; an empty optional writes nothing.
class JsonObjectWriter
{
public:
    template<typename T>
    JsonObjectWriter &put(const char *key, const T &value)
    {
        m_object.insert(QLatin1StringView(key), encodeJsonValue<T>(value));
        return *this;
    }

    template<typename T>
    JsonObjectWriter &put(const char *key, const std::optional<T> &value)
    {
        if (value)
            m_object.insert(QLatin1StringView(key), encodeJsonValue<T>(*value));
        return *this;
    }

    template<typename T>
    JsonObjectWriter &put(const char *key, const Boxed<T> &value)
    {
        if (value)
            m_object.insert(QLatin1StringView(key), encodeJsonValue<T>(*value));
        return *this;
    }

    QJsonObject object() const { return m_object; }

private:
    QJsonObject m_object;
};

/// Writes one object's JSON text with its keys in the order they are put, where
/// JsonObjectWriter's object sorts them: for request bodies whose key order a service
/// documents. An empty optional writes nothing, as there.
class OrderedJsonWriter
{
public:
    template<typename T>
    OrderedJsonWriter &put(const char *key, const T &value)
    {
        append(key, encodeJsonValue<T>(value));
        return *this;
    }

    template<typename T>
    OrderedJsonWriter &put(const char *key, const std::optional<T> &value)
    {
        if (value)
            append(key, encodeJsonValue<T>(*value));
        return *this;
    }

    /// The compact text, "{}" when nothing was put.
    QByteArray text() const { return m_text + '}'; }

private:
    void append(const char *key, const QJsonValue &value);

    QByteArray m_text = QByteArrayLiteral("{");
};

// ---- codings ----------------------------------------------------------------------------

template<>
struct JsonCoding<bool> {
    static QJsonValue encode(bool value) { return value; }
    static Decoded<bool> decode(const QJsonValue &json, const JsonContext &context);
};

template<>
struct JsonCoding<qint64> {
    static QJsonValue encode(qint64 value) { return value; }
    /// A JSON number that is a whole number in range; 1.5 is data corrupted.
    static Decoded<qint64> decode(const QJsonValue &json, const JsonContext &context);
};

template<>
struct JsonCoding<double> {
    static QJsonValue encode(double value) { return value; }
    static Decoded<double> decode(const QJsonValue &json, const JsonContext &context);
};

template<>
struct JsonCoding<QString> {
    static QJsonValue encode(const QString &value) { return value; }
    static Decoded<QString> decode(const QJsonValue &json, const JsonContext &context);
};

template<>
struct JsonCoding<QUrl> {
    static QJsonValue encode(const QUrl &value);
    /// An empty or malformed string is data corrupted.
    static Decoded<QUrl> decode(const QJsonValue &json, const JsonContext &context);
};

template<>
struct JsonCoding<QDateTime> {
    static QJsonValue encode(const QDateTime &value);
    /// By the context's date decoding. Dates come back in UTC.
    static Decoded<QDateTime> decode(const QJsonValue &json, const JsonContext &context);
};

template<typename T>
struct JsonCoding<QList<T>> {
    static QJsonValue encode(const QList<T> &list)
    {
        QJsonArray array;
        for (const T &element : list)
            array.append(encodeJsonValue<T>(element));
        return array;
    }
    static Decoded<QList<T>> decode(const QJsonValue &json, const JsonContext &context)
    {
        if (!json.isArray())
            return std::unexpected(DecodingError::typeMismatch(context.codingPath, "array", json));
        const QJsonArray array = json.toArray();
        QList<T> list;
        list.reserve(array.size());
        for (qsizetype i = 0; i < array.size(); ++i) {
            Decoded<T> element = decodeJsonValue<T>(array.at(i), context.appending(QStringLiteral("[%1]").arg(i)));
            if (!element)
                return std::unexpected(std::move(element.error()));
            list.append(std::move(*element));
        }
        return list;
    }
};

namespace detail {
Decoded<QString> decodeRawValueString(const QJsonValue &json, const JsonContext &context);
DecodingError invalidRawValue(const JsonContext &context, const QString &raw);
} // namespace detail

template<RawRepresentable E>
struct JsonCoding<E> {
    static QJsonValue encode(E value) { return rawValue(value); }
    /// A string that is not one of the raw values is data corrupted.
    static Decoded<E> decode(const QJsonValue &json, const JsonContext &context)
    {
        Decoded<QString> raw = detail::decodeRawValueString(json, context);
        if (!raw)
            return std::unexpected(std::move(raw.error()));
        if (const std::optional<E> value = fromRawValue<E>(*raw))
            return *value;
        return std::unexpected(detail::invalidRawValue(context, *raw));
    }
};

template<JsonRecord T>
struct JsonCoding<T> {
    static QJsonValue encode(const T &record) { return record.toJson(); }
    static Decoded<T> decode(const QJsonValue &json, const JsonContext &context) { return T::fromJson(json, context); }
};

QByteArray compactJsonText(const QJsonValue &json);
/// The JSON text of a value for people to read: two spaces of indent a level, one member or
/// element a line, every object's keys sorted (by their UTF-8 bytes), "[]" and "{}" for empty
/// ones and a newline at the end, as `jq -S .` writes it.
QByteArray indentedJsonText(const QJsonValue &json);

template<typename T>
QByteArray encodeJson(const T &value)
{
    return compactJsonText(encodeJsonValue<T>(value));
}

} // namespace wf
