#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QByteArrayView>
#include <QtCore/QList>
#include <QtCore/QMap>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <concepts>
#include <cstddef>
#include <memory>
#include <optional>

namespace wf {

class ExactJsonValue;
class ExactJsonWriter;

/// One JSON value as the assistant's tools read their arguments and answer their results.
///
/// Its own small tree rather than QJsonValue: booleans and numbers must never pass for each
/// other, and a number that is not finite must be seen before it is written (Qt's writer
/// turns it into null without a word). Numbers are doubles, as the peer sends them. Pure; any
/// thread.
class CoworkValue
{
public:
    enum class Case { string, number, boolean, array, object, null };
    using Array = QList<CoworkValue>;
    using Object = QMap<QString, CoworkValue>;

    /// null
    CoworkValue() = default;
    CoworkValue(const QString &text);
    CoworkValue(const char *text) : CoworkValue(QString::fromUtf8(text)) { }
    CoworkValue(double number);
    CoworkValue(int number) : CoworkValue(double(number)) { }
    CoworkValue(qint64 number) : CoworkValue(double(number)) { }
    /// Only a real bool: a pointer or a handle must never turn into one.
    template<typename B>
        requires std::same_as<B, bool>
    CoworkValue(B value) : m_case(Case::boolean), m_boolean(value) { }
    CoworkValue(std::nullptr_t) = delete;
    CoworkValue(Array elements);
    CoworkValue(Object members);
    /// An array of the strings, in their order.
    explicit CoworkValue(const QStringList &strings);

    static CoworkValue null() { return {}; }

    Case which() const { return m_case; }
    bool isNull() const { return m_case == Case::null; }
    bool isString() const { return m_case == Case::string; }
    bool isNumber() const { return m_case == Case::number; }
    bool isBool() const { return m_case == Case::boolean; }
    bool isArray() const { return m_case == Case::array; }
    bool isObject() const { return m_case == Case::object; }

    /// The payload of its case; the empty value of another case.
    const QString &string() const { return m_string; }
    double number() const { return m_number; }
    bool boolean() const { return m_boolean; }
    const Array &array() const;
    const Object &object() const;
    /// An object's member, or nullptr (also for a value that is no object).
    const CoworkValue *member(const QString &key) const;

    /// The strings a value carries: an array's string elements in order (others skipped), a
    /// string alone, nothing for every other case. A tool takes one path or a list under one key.
    QStringList strings() const;

    /// Whether every number in it is finite, so that it can be written as JSON.
    bool isWritable() const;

    /// From the exact JSON tree: null, boolean, number, string, array, object; nothing for a
    /// number no double can hold.
    static std::optional<CoworkValue> fromJson(const ExactJsonValue &json);
    /// Writes the JSON form; a number that is not finite marks the writer failed.
    void writeJson(ExactJsonWriter &writer) const;
    /// The compact JSON text; nothing when it cannot be written.
    std::optional<QByteArray> toJsonText() const;
    /// Parses one JSON text; nothing when it is not JSON or holds a value fromJson() refuses.
    static std::optional<CoworkValue> parse(QByteArrayView text);

    /// Same case and equal payloads: numbers as doubles, arrays in order, objects by key set.
    friend bool operator==(const CoworkValue &a, const CoworkValue &b);

private:
    Case m_case = Case::null;
    bool m_boolean = false;
    double m_number = 0;
    QString m_string;
    std::shared_ptr<const Array> m_array;
    std::shared_ptr<const Object> m_object;
};

/// A tool's arguments: names to values, looked up exactly as written.
using CoworkArguments = CoworkValue::Object;

} // namespace wf
