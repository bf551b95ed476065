#pragma once

#include "model/JsonCodec.h"
#include "search/SearchOptions.h"

namespace wf {

/// The JSON form of search options, which saved searches and recent searches store.
///
/// One object whose keys are the field names: the four flags, "kinds" (raw values),
/// "extensions" and "tags" as arrays (sorted, though their order means nothing), "date" and
/// "size" as raw values, always; "dateFrom" and "dateTo" (seconds since 2001-01-01 UTC),
/// "sizeMinMB" and "sizeMaxMB" only when set.
///
/// Reading, every key is optional: absent or null gives the field's default. A value of
/// another JSON type, or a word that is no raw value in "kinds", "date" or "size", fails the
/// whole record; extra keys are ignored. Pure; any thread.
QJsonObject searchOptionsToJson(const SearchOptions &options);
Decoded<SearchOptions> searchOptionsFromJson(const QJsonValue &json, const JsonContext &context = {});

template<>
struct JsonCoding<SearchOptions> {
    static QJsonValue encode(const SearchOptions &options) { return searchOptionsToJson(options); }
    static Decoded<SearchOptions> decode(const QJsonValue &json, const JsonContext &context)
    {
        return searchOptionsFromJson(json, context);
    }
};

} // namespace wf
