#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QVariant>

#include <optional>

namespace wf::platform {

/// Reads property lists in their XML form. Values become QVariant: dict → QVariantMap,
/// array → QVariantList, string → QString, integer → qint64, real → double, true/false →
/// bool, date → QDateTime (UTC), data → QByteArray. Any other form (the binary one included)
/// and any malformed document give nothing. Pure; any thread.
namespace PropertyList {

std::optional<QVariant> fromXml(const QByteArray &document);

} // namespace PropertyList
} // namespace wf::platform
