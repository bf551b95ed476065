#include "connector/CoworkValue.h"

#include "model/ExactJson.h"

#include <cmath>

namespace wf {

namespace {

const CoworkValue::Array &emptyArray()
{
    static const CoworkValue::Array empty;
    return empty;
}

const CoworkValue::Object &emptyObject()
{
    static const CoworkValue::Object empty;
    return empty;
}

} // namespace

CoworkValue::CoworkValue(const QString &text) : m_case(Case::string), m_string(text) { }

CoworkValue::CoworkValue(double number) : m_case(Case::number), m_number(number) { }

CoworkValue::CoworkValue(Array elements)
    : m_case(Case::array), m_array(std::make_shared<const Array>(std::move(elements)))
{
}

CoworkValue::CoworkValue(Object members)
    : m_case(Case::object), m_object(std::make_shared<const Object>(std::move(members)))
{
}

CoworkValue::CoworkValue(const QStringList &strings)
{
    Array elements;
    elements.reserve(strings.size());
    for (const QString &text : strings)
        elements.append(CoworkValue(text));
    *this = CoworkValue(std::move(elements));
}

const CoworkValue::Array &CoworkValue::array() const { return m_array ? *m_array : emptyArray(); }

const CoworkValue::Object &CoworkValue::object() const { return m_object ? *m_object : emptyObject(); }

const CoworkValue *CoworkValue::member(const QString &key) const
{
    if (!m_object)
        return nullptr;
    const auto found = m_object->constFind(key);
    return found == m_object->cend() ? nullptr : &found.value();
}

QStringList CoworkValue::strings() const
{
    if (m_case == Case::string)
        return {m_string};
    QStringList out;
    for (const CoworkValue &element : array()) {
        if (element.isString())
            out.append(element.string());
    }
    return out;
}

bool CoworkValue::isWritable() const
{
    switch (m_case) {
    case Case::number:
        return std::isfinite(m_number);
    case Case::array:
        for (const CoworkValue &element : array()) {
            if (!element.isWritable())
                return false;
        }
        return true;
    case Case::object:
        for (const CoworkValue &member : object()) {
            if (!member.isWritable())
                return false;
        }
        return true;
    default:
        return true;
    }
}

std::optional<CoworkValue> CoworkValue::fromJson(const ExactJsonValue &json)
{
    switch (json.type()) {
    case ExactJsonValue::Type::null:
        return CoworkValue();
    case ExactJsonValue::Type::boolean:
        return CoworkValue(json.boolean());
    case ExactJsonValue::Type::number: {
        // A number beyond a double's range fits none of the forms.
        const Decoded<double> number = exactjson::decode<double>(json, {});
        if (!number)
            return std::nullopt;
        return CoworkValue(*number);
    }
    case ExactJsonValue::Type::string:
        return CoworkValue(json.string());
    case ExactJsonValue::Type::array: {
        Array elements;
        elements.reserve(qsizetype(json.elements().size()));
        for (const ExactJsonValue &element : json.elements()) {
            std::optional<CoworkValue> value = fromJson(element);
            if (!value)
                return std::nullopt;
            elements.append(std::move(*value));
        }
        return CoworkValue(std::move(elements));
    }
    case ExactJsonValue::Type::object: {
        Object members;
        // A repeated key keeps its last value, as the tree's member() reads it.
        for (const auto &[key, element] : json.members()) {
            std::optional<CoworkValue> value = fromJson(element);
            if (!value)
                return std::nullopt;
            members.insert(key, std::move(*value));
        }
        return CoworkValue(std::move(members));
    }
    }
    return std::nullopt;
}

void CoworkValue::writeJson(ExactJsonWriter &writer) const
{
    switch (m_case) {
    case Case::string:
        writer.write(m_string);
        break;
    case Case::number:
        writer.write(m_number);
        break;
    case Case::boolean:
        writer.write(m_boolean);
        break;
    case Case::array:
        writer.beginArray();
        for (const CoworkValue &element : array())
            element.writeJson(writer);
        writer.endArray();
        break;
    case Case::object:
        writer.beginObject();
        for (auto it = object().cbegin(); it != object().cend(); ++it) {
            writer.key(it.key());
            it.value().writeJson(writer);
        }
        writer.endObject();
        break;
    case Case::null:
        writer.writeNull();
        break;
    }
}

std::optional<QByteArray> CoworkValue::toJsonText() const
{
    ExactJsonWriter writer;
    writeJson(writer);
    if (writer.failed())
        return std::nullopt;
    return writer.text();
}

std::optional<CoworkValue> CoworkValue::parse(QByteArrayView text)
{
    const Decoded<ExactJsonValue> parsed = ExactJsonValue::parse(text);
    if (!parsed)
        return std::nullopt;
    return fromJson(*parsed);
}

bool operator==(const CoworkValue &a, const CoworkValue &b)
{
    if (a.m_case != b.m_case)
        return false;
    switch (a.m_case) {
    case CoworkValue::Case::string:
        return a.m_string == b.m_string;
    case CoworkValue::Case::number:
        return a.m_number == b.m_number;
    case CoworkValue::Case::boolean:
        return a.m_boolean == b.m_boolean;
    case CoworkValue::Case::array:
        return a.array() == b.array();
    case CoworkValue::Case::object:
        return a.object() == b.object();
    case CoworkValue::Case::null:
        return true;
    }
    return false;
}

} // namespace wf
