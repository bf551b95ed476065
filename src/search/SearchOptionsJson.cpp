/*
 * Writes search options as a JSON object and reads them back. Both directions use the same
 * thirteen keys, so a key must be spelled alike in the two functions. Reading starts from a
 * default record and overwrites only the fields that have a value.
 */
#include "search/SearchOptionsJson.h"

#include <algorithm>

namespace wf {

namespace {

// Gives sets a steady order, so equal options produce equal arrays. Kinds sort by their place in
// the enum, not by name: images come before audio.
template<typename T>
QList<T> sortedList(const QSet<T> &set)
{
    QList<T> list(set.begin(), set.end());
    std::sort(list.begin(), list.end());
    return list;
}

// A key that may be absent or null (the field keeps its default); any other value must read.
template<typename T>
void readOptional(JsonObjectReader &in, const char *key, T &field)
{
    std::optional<T> value;
    in.optional(key, value);
    if (value)
        field = std::move(*value);
}

// The list becomes a set, so duplicates collapse; an empty list still replaces the field.
template<typename T>
void readOptionalSet(JsonObjectReader &in, const char *key, QSet<T> &field)
{
    std::optional<QList<T>> value;
    in.optional(key, value);
    if (value)
        field = QSet<T>(value->begin(), value->end());
}

} // namespace

QJsonObject searchOptionsToJson(const SearchOptions &options)
{
    return JsonObjectWriter()
        .put("matchContents", options.matchContents)
        .put("includeHidden", options.includeHidden)
        .put("currentFolderOnly", options.currentFolderOnly)
        .put("searchesWholeMac", options.searchesWholeMac)
        .put("kinds", sortedList(options.kinds))
        .put("extensions", sortedList(options.extensions))
        .put("tags", sortedList(options.tags))
        .put("date", options.date)
        .put("dateFrom", options.dateFrom)
        .put("dateTo", options.dateTo)
        .put("size", options.size)
        .put("sizeMinMB", options.sizeMinMB)
        .put("sizeMaxMB", options.sizeMaxMB)
        .object();
}

Decoded<SearchOptions> searchOptionsFromJson(const QJsonValue &json, const JsonContext &context)
{
    // Values are taken as stored: extensions are not normalized again, and both scope flags may be
    // set, which scope() settles.
    JsonObjectReader in(json, context);
    SearchOptions options;
    readOptional(in, "matchContents", options.matchContents);
    readOptional(in, "includeHidden", options.includeHidden);
    readOptional(in, "currentFolderOnly", options.currentFolderOnly);
    readOptional(in, "searchesWholeMac", options.searchesWholeMac);
    readOptionalSet(in, "kinds", options.kinds);
    readOptionalSet(in, "extensions", options.extensions);
    readOptionalSet(in, "tags", options.tags);
    readOptional(in, "date", options.date);
    // Fields that are optional themselves are passed directly, as their default is already empty.
    in.optional("dateFrom", options.dateFrom);
    in.optional("dateTo", options.dateTo);
    readOptional(in, "size", options.size);
    in.optional("sizeMinMB", options.sizeMinMB);
    in.optional("sizeMaxMB", options.sizeMaxMB);
    return in.finish(std::move(options));
}

} // namespace wf
