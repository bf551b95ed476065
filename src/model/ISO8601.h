#pragma once

#include "model/JsonCodec.h"

#include <QtCore/QDateTime>
#include <QtCore/QStringView>

#include <optional>

namespace wf {

/// The app's one decoder for JSON whose dates are ISO-8601 text (web services). Made once,
/// on first use, and never changed: any thread may use it. Its only difference from
/// JsonDecoder::standard() is the date decoding: a date must be a string (anything else is a
/// type mismatch) that parseISO8601() accepts; other text fails as data corrupted with
/// "Unparseable ISO-8601 date: <text>".
const JsonDecoder &sharedISO8601Decoder();

/// Strict internet date and time: "YYYY-MM-DDTHH:MM:SS", an optional fraction of a second
/// (one or more digits, kept to the millisecond, the rest cut off), then "Z" or "±HH:MM".
/// A bare date, a missing zone, lower-case "t"/"z", "+0200" and out-of-range fields are
/// refused. Returns the instant in UTC. Pure; any thread.
std::optional<QDateTime> parseISO8601(QStringView text);

} // namespace wf
