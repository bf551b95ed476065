#pragma once

#include "model/JsonCodec.h"
#include "model/RawValue.h"

#include <QtCore/QByteArray>
#include <QtCore/QJsonObject>
#include <QtCore/QString>

#include <utility>

/// The JSON shapes shared by folder rules and their rename patterns: enumerations written as
/// objects with one key, the case name, whose value holds the payload; bytes as padded Base64.
namespace wf::ruleJson {

/// {"<case>": payload}.
QJsonObject oneCase(const QString &caseName, const QJsonObject &payload = {});

/// The failure of an enumeration object with no case key or more than one.
DecodingError invalidNumberOfKeys(const JsonContext &context);

/// The one key of an enumeration object that names a case (raw values of E), with the payload
/// object under it. Keys naming no case are ignored; none or two such keys fail with
/// "Invalid number of keys found, expected one."; a payload that is no object is a mismatch.
template<RawRepresentable E>
Decoded<std::pair<E, JsonContext>> decodeCase(const QJsonValue &json, const JsonContext &context, QJsonObject &payload)
{
    if (!json.isObject())
        return std::unexpected(DecodingError::typeMismatch(context.codingPath, "object", json));
    const QJsonObject object = json.toObject();
    std::optional<E> found;
    QString key;
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (const std::optional<E> value = fromRawValue<E>(it.key())) {
            if (found)
                return std::unexpected(invalidNumberOfKeys(context));
            found = value;
            key = it.key();
        }
    }
    if (!found)
        return std::unexpected(invalidNumberOfKeys(context));
    const JsonContext inner = context.appending(key);
    const QJsonValue value = object.value(key);
    if (!value.isObject())
        return std::unexpected(DecodingError::typeMismatch(inner.codingPath, "object", value));
    payload = value.toObject();
    return std::pair{*found, inner};
}

/// Padded standard Base64.
QString base64(const QByteArray &bytes);
/// A required Base64 string; text that is not Base64 is data corrupted.
Decoded<QByteArray> decodeBase64(const QJsonObject &object, const char *key, const JsonContext &context);

} // namespace wf::ruleJson
