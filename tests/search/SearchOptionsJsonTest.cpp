// The JSON form of search options, which saved searches and recent searches store.

#include "search/SearchOptionsJson.h"

#include <QtCore/QJsonDocument>

#include <gtest/gtest.h>

using namespace wf;

namespace {

// Zero point for the dates in the JSON: midnight UTC at the start of 2001. The tests build their
// dates as offsets from it, so 86400 in the JSON stands for 2 January 2001, 00:00 UTC.
const QDateTime kReference(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);

// Decodes literal JSON text. A failure comes back in the result and is not asserted here, so the
// caller can treat it as the expected outcome.
Decoded<SearchOptions> decode(const char *json)
{
    return JsonDecoder::standard().decode<SearchOptions>(QByteArray(json));
}

} // namespace

// Encodes, decodes and compares the whole record. A key misnamed in the same way on both sides
// would still pass, so the next two tests pin the key names and words themselves.
TEST(SearchOptionsJson, RoundTrips)
{
    using Kind = SearchOptions::Kind;
    struct Case {
        const char *name;
        // Runs on default options, so a case names just the fields that differ from the defaults.
        std::function<void(SearchOptions &)> set;
    };
    const Case cases[] = {
        {"the defaults", [](SearchOptions &) {}},
        {"every flag", [](SearchOptions &o) { o.matchContents = o.includeHidden = o.currentFolderOnly = o.searchesWholeMac = true; }},
        {"every kind", [](SearchOptions &o) {
             o.kinds = {Kind::documents, Kind::images, Kind::videos, Kind::audio, Kind::sheets, Kind::code, Kind::archives, Kind::folders};
         }},
        {"extensions and tags", [](SearchOptions &o) {
             // The dot inside "tar.gz" and the comma and space inside "work, later" must survive:
             // an encoder that joined a set into one text and split it again would break these
             // values.
             o.extensions = {QStringLiteral("pdf"), QStringLiteral("tar.gz")};
             o.tags = {QStringLiteral("Red"), QStringLiteral("work, later")};
         }},
        {"a custom period with a fraction of a second", [](SearchOptions &o) {
             o.date = SearchOptions::DateFilter::custom;
             // 1.5 seconds before the zero point, so the stored number is negative and has a
             // fraction.
             o.dateFrom = kReference.addMSecs(-1500);
             o.dateTo = QDateTime(QDate(2026, 12, 18), QTime(13, 5, 7, 250), Qt::UTC);
         }},
        {"a leftover start with the week filter", [](SearchOptions &o) {
             // The start date is stored whatever filter is chosen, so a custom range is not lost
             // while another period is active.
             o.date = SearchOptions::DateFilter::week;
             o.dateFrom = kReference;
         }},
        {"a custom size band", [](SearchOptions &o) {
             o.size = SearchOptions::SizeFilter::custom;
             o.sizeMinMB = 0.5;
             // Unlike 0.5, this value has no exact binary form. It returns unchanged only if the
             // JSON carries enough digits.
             o.sizeMaxMB = 1.0000001;
         }},
        {"large", [](SearchOptions &o) { o.size = SearchOptions::SizeFilter::large; }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SearchOptions options;
        c.set(options);
        const QByteArray json = encodeJson(options);
        const Decoded<SearchOptions> back = JsonDecoder::standard().decode<SearchOptions>(json);
        // Stops the test before the result is dereferenced, since a failed decode holds an error
        // and no options.
        ASSERT_TRUE(back.has_value()) << back.error().description.toStdString();
        EXPECT_EQ(*back, options) << json.toStdString();
    }
}

TEST(SearchOptionsJson, WritesEveryKeyAndTheOptionalOnesOnlyWhenSet)
{
    SearchOptions options;
    options.kinds = {SearchOptions::Kind::images};
    options.date = SearchOptions::DateFilter::custom;
    // One day after the zero point, giving 86400 in the JSON. Counting from 1970 would give
    // 978393600 instead.
    options.dateFrom = kReference.addSecs(86400);
    const QJsonObject json = searchOptionsToJson(options);
    // QJsonObject returns its keys sorted, hence the alphabetical list. The end date and both
    // custom sizes are unset here, and their keys must be absent, not null.
    EXPECT_EQ(json.keys(), (QStringList{"currentFolderOnly", "date", "dateFrom", "extensions", "includeHidden", "kinds",
                                        "matchContents", "searchesWholeMac", "size", "tags"}));
    EXPECT_EQ(json.value("kinds").toArray(), QJsonArray{"images"});
    EXPECT_EQ(json.value("date").toString(), "custom");
    EXPECT_EQ(json.value("size").toString(), "any");
    EXPECT_EQ(json.value("dateFrom").toDouble(), 86400.0) << "seconds since 2001";
}

TEST(SearchOptionsJson, DecodingRules)
{
    struct Case {
        const char *name;
        const char *json;
        // An empty optional means decoding must fail. A setter that does nothing means decoding
        // must succeed and give the defaults.
        std::optional<std::function<void(SearchOptions &)>> expected; // none: fails
    };
    const Case cases[] = {
        {"an empty object is the defaults", "{}", [](SearchOptions &) {}},
        {"null keys take their defaults",
         R"({"date":null,"kinds":null,"matchContents":null,"dateFrom":null,"sizeMinMB":null})", [](SearchOptions &) {}},
        {"extra keys are ignored", R"({"future":[1,2],"includeHidden":true})", [](SearchOptions &o) { o.includeHidden = true; }},
        {"a date as seconds since 2001", R"({"dateTo":-0.5})",
         [](SearchOptions &o) { o.dateTo = kReference.addMSecs(-500); }},
        {"repeated kinds merge", R"({"kinds":["code","code","sheets"]})",
         [](SearchOptions &o) { o.kinds = {SearchOptions::Kind::code, SearchOptions::Kind::sheets}; }},
        {"an unknown date word", R"({"date":"decade"})", std::nullopt},
        {"an unknown kind word", R"({"kinds":["images","movies"]})", std::nullopt},
        {"an unknown size word", R"({"size":"huge"})", std::nullopt},
        {"a raw value in another case", R"({"size":"Small"})", std::nullopt},
        {"a flag as a number", R"({"matchContents":1})", std::nullopt},
        {"kinds as a string", R"({"kinds":"images"})", std::nullopt},
        {"a tag that is no string", R"({"tags":["a",2]})", std::nullopt},
        {"a size as text", R"({"sizeMinMB":"5"})", std::nullopt},
        {"a date as text", R"({"dateFrom":"2020-01-01T00:00:00Z"})", std::nullopt},
        {"not an object", R"([])", std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Decoded<SearchOptions> decoded = decode(c.json);
        // Tests the optional, not the function inside it.
        if (!c.expected) {
            EXPECT_FALSE(decoded.has_value());
            continue;
        }
        ASSERT_TRUE(decoded.has_value()) << decoded.error().description.toStdString();
        SearchOptions expected;
        (*c.expected)(expected);
        EXPECT_EQ(*decoded, expected);
    }
}
