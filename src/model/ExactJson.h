#pragma once

#include "model/JsonCodec.h"

#include <QtCore/QAnyStringView>
#include <QtCore/QByteArray>
#include <QtCore/QByteArrayList>
#include <QtCore/QByteArrayView>
#include <QtCore/QDateTime>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <concepts>
#include <optional>
#include <utility>
#include <vector>

namespace wf {

/// JSON that keeps every digit of its integers.
///
/// QJsonValue holds integers exactly only up to 2^63 − 1 and turns larger ones into doubles,
/// which rounds them. The activity history stores inode and device numbers, and overlay file
/// systems hand out inode numbers with the top bit set, so its records are written and read
/// through this small tree instead of JsonCodec's. A number keeps its literal text until a
/// record reads it as the type it expects. Failures are JsonCodec's DecodingError, with the
/// same coding paths and messages. Pure; any thread.
class ExactJsonValue
{
public:
    enum class Type { null, boolean, number, string, array, object };

    Type type() const { return m_type; }
    bool isNull() const { return m_type == Type::null; }

    bool boolean() const { return m_boolean; }
    /// A number's literal text as it stood in the document ("-0.5e3").
    const QByteArray &numberText() const { return m_text; }
    const QString &string() const { return m_string; }
    const std::vector<ExactJsonValue> &elements() const { return m_elements; }
    const std::vector<std::pair<QString, ExactJsonValue>> &members() const { return m_members; }
    /// An object's value for `key` (the last one when the key repeats), else nullptr.
    const ExactJsonValue *member(QAnyStringView key) const;
    /// The type's name in failure texts ("number", "object", …).
    const char *typeName() const;

    /// Parses a whole document. Text that is not JSON, or is nested deeper than 256 arrays
    /// and objects, is data corrupted.
    static Decoded<ExactJsonValue> parse(QByteArrayView text);

private:
    friend class ExactJsonParser;

    Type m_type = Type::null;
    bool m_boolean = false;
    QByteArray m_text;
    QString m_string;
    std::vector<ExactJsonValue> m_elements;
    std::vector<std::pair<QString, ExactJsonValue>> m_members;
};

class ExactJsonWriter;

/// A record stored through the exact tree.
template<typename T>
concept ExactJsonRecord = requires(const T &record, ExactJsonWriter &writer, const ExactJsonValue &json, const QStringList &path) {
    record.writeJson(writer);
    { T::readJson(json, path) } -> std::same_as<Decoded<T>>;
};

/// Writes compact JSON text. Objects take put(); a record writes its own keys between
/// beginObject() and endObject(). The only value that cannot be written is a number that is
/// not finite: it marks the writer failed, and its text is then not to be stored.
class ExactJsonWriter
{
public:
    void beginObject();
    void endObject();
    void beginArray();
    void endArray();
    /// The next value's key, inside an object.
    void key(const char *name);
    /// A key that comes from data (a path), escaped like a string value.
    void key(const QString &name);

    void write(const QString &value);
    void write(qint64 value);
    void write(int value) { write(qint64(value)); }
    void write(quint64 value);
    void write(double value);
    void write(bool value);
    void writeNull();
    /// Seconds since 2001-01-01 00:00:00 UTC, the stored form of every date.
    void write(const QDateTime &value);
    void write(const QStringList &value);
    /// Each element as Base64 text: bytes need not be UTF-8.
    void write(const QByteArrayList &value);
    /// An enum stored by its raw value.
    template<RawRepresentable E>
    void write(E value)
    {
        write(rawValue(value));
    }
    template<ExactJsonRecord T>
    void write(const T &record)
    {
        record.writeJson(*this);
    }
    template<typename T>
    void write(const QList<T> &list)
    {
        beginArray();
        for (const T &element : list)
            write(element);
        endArray();
    }

    template<typename T>
    ExactJsonWriter &put(const char *name, const T &value)
    {
        key(name);
        write(value);
        return *this;
    }
    /// An absent value writes no key at all.
    template<typename T>
    ExactJsonWriter &put(const char *name, const std::optional<T> &value)
    {
        if (value)
            put(name, *value);
        return *this;
    }

    bool failed() const { return m_failed; }
    const QByteArray &text() const { return m_text; }

private:
    void separate();
    void appendQuoted(const QString &value);

    QByteArray m_text;
    std::vector<bool> m_first; // per open container: nothing written in it yet
    bool m_afterKey = false;
    bool m_failed = false;
};

namespace exactjson {

template<typename T>
inline constexpr bool isList = false;
template<typename U>
inline constexpr bool isList<QList<U>> = true;

/// How one type is read from the tree; `path` says where the value sits.
template<typename T>
Decoded<T> decode(const ExactJsonValue &json, const QStringList &path);

template<> Decoded<QString> decode(const ExactJsonValue &json, const QStringList &path);
/// A whole number in range: 1.5, 1e300 and "1" fail.
template<> Decoded<qint64> decode(const ExactJsonValue &json, const QStringList &path);
template<> Decoded<int> decode(const ExactJsonValue &json, const QStringList &path);
/// A whole number from 0 to 2^64 − 1, read from its digits, never through a double.
template<> Decoded<quint64> decode(const ExactJsonValue &json, const QStringList &path);
template<> Decoded<double> decode(const ExactJsonValue &json, const QStringList &path);
template<> Decoded<bool> decode(const ExactJsonValue &json, const QStringList &path);
/// Seconds since 2001, rounded to the millisecond; comes back in UTC.
template<> Decoded<QDateTime> decode(const ExactJsonValue &json, const QStringList &path);
template<> Decoded<QStringList> decode(const ExactJsonValue &json, const QStringList &path);
template<> Decoded<QByteArrayList> decode(const ExactJsonValue &json, const QStringList &path);

DecodingError typeMismatch(const QStringList &path, const char *expected, const ExactJsonValue &found);

/// The raw value's string; an unknown one is data corrupted.
template<RawRepresentable E>
Decoded<E> decodeRaw(const ExactJsonValue &json, const QStringList &path)
{
    Decoded<QString> raw = decode<QString>(json, path);
    if (!raw)
        return std::unexpected(std::move(raw.error()));
    if (const std::optional<E> value = fromRawValue<E>(*raw))
        return *value;
    return std::unexpected(DecodingError::dataCorrupted(path, QStringLiteral("Invalid raw value \"%1\".").arg(*raw)));
}

template<ExactJsonRecord T>
Decoded<T> decodeRecord(const ExactJsonValue &json, const QStringList &path)
{
    return T::readJson(json, path);
}

template<typename T>
Decoded<QList<T>> decodeList(const ExactJsonValue &json, const QStringList &path)
{
    if (json.type() != ExactJsonValue::Type::array)
        return std::unexpected(typeMismatch(path, "array", json));
    QList<T> list;
    list.reserve(qsizetype(json.elements().size()));
    for (std::size_t i = 0; i < json.elements().size(); ++i) {
        QStringList elementPath = path;
        elementPath.append(QStringLiteral("[%1]").arg(i));
        Decoded<T> element;
        if constexpr (ExactJsonRecord<T>)
            element = decodeRecord<T>(json.elements()[i], elementPath);
        else
            element = decode<T>(json.elements()[i], elementPath);
        if (!element)
            return std::unexpected(std::move(element.error()));
        list.append(std::move(*element));
    }
    return list;
}

} // namespace exactjson

/// Reads the keys of one object; the first failure is kept and later reads do nothing, as
/// with JsonObjectReader. Unknown keys are ignored.
class ExactJsonObjectReader
{
public:
    ExactJsonObjectReader(const ExactJsonValue &json, QStringList path);

    /// A missing key is keyNotFound; a null is a type mismatch.
    template<typename T>
    void required(const char *key, T &out)
    {
        if (m_error)
            return;
        const ExactJsonValue *json = m_object ? m_object->member(QLatin1StringView(key)) : nullptr;
        if (!json) {
            m_error = DecodingError::keyNotFound(m_path, QLatin1StringView(key));
            return;
        }
        store(decodeAt<T>(*json, key), out);
    }

    /// A missing key or a null reads as absent.
    template<typename T>
    void optional(const char *key, std::optional<T> &out)
    {
        out.reset();
        if (m_error)
            return;
        const ExactJsonValue *json = m_object ? m_object->member(QLatin1StringView(key)) : nullptr;
        if (!json || json->isNull())
            return;
        store(decodeAt<T>(*json, key), out);
    }

    /// The object's value for `key` when present and not null, for values a record reads by
    /// its own rules.
    const ExactJsonValue *value(const char *key) const;
    QStringList pathTo(const char *key) const;
    void fail(DecodingError error);

    const std::optional<DecodingError> &error() const { return m_error; }

    template<typename T>
    Decoded<std::decay_t<T>> finish(T &&record)
    {
        if (m_error)
            return std::unexpected(*m_error);
        return std::forward<T>(record);
    }

private:
    template<typename T, typename Out>
    void store(Decoded<T> &&value, Out &out)
    {
        if (value)
            out = std::move(*value);
        else
            m_error = std::move(value.error());
    }

    template<typename T>
    Decoded<T> decodeAt(const ExactJsonValue &json, const char *key) const
    {
        const QStringList path = pathTo(key);
        if constexpr (ExactJsonRecord<T>)
            return exactjson::decodeRecord<T>(json, path);
        else if constexpr (RawRepresentable<T>)
            return exactjson::decodeRaw<T>(json, path);
        else if constexpr (exactjson::isList<T> && !std::same_as<T, QStringList> && !std::same_as<T, QByteArrayList>)
            return exactjson::decodeList<typename T::value_type>(json, path);
        else
            return exactjson::decode<T>(json, path);
    }

    const ExactJsonValue *m_object = nullptr;
    QStringList m_path;
    std::optional<DecodingError> m_error;
};

/// The compact text of a record; nothing when it holds a number that is not finite.
template<ExactJsonRecord T>
std::optional<QByteArray> exactJsonText(const T &record)
{
    ExactJsonWriter writer;
    writer.write(record);
    if (writer.failed())
        return std::nullopt;
    return writer.text();
}

/// A record read from a whole document.
template<ExactJsonRecord T>
Decoded<T> readExactJson(QByteArrayView text)
{
    Decoded<ExactJsonValue> tree = ExactJsonValue::parse(text);
    if (!tree)
        return std::unexpected(std::move(tree.error()));
    return T::readJson(*tree, {});
}

} // namespace wf
