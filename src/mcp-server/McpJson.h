#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QByteArrayView>
#include <QtCore/QJsonObject>
#include <QtCore/QJsonValue>

#include <optional>

namespace wf::mcp {

/// Compact JSON of any value, a top-level string, number, Boolean or null included: no
/// whitespace, keys sorted, "/" not escaped, non-ASCII as UTF-8. Pure.
QByteArray compactJson(const QJsonValue &value);

/// The object a line of UTF-8 holds, or nothing when it is not JSON or not an object (an
/// array included). Pure.
std::optional<QJsonObject> objectOf(QByteArrayView line);

} // namespace wf::mcp
