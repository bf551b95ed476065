#include "browser/TabSession.h"
#include "platform/DefaultsStore.h"

#include "support/TestSupport.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

#include <gtest/gtest.h>

namespace wf::test {
namespace {

const QString kKey = QStringLiteral("Wrenfold.tabSession.v1");
const QString kAside = QStringLiteral("Wrenfold.tabSession.v1.unreadable");

TabSession::Shown shown(const char *view, const char *sort, std::optional<QString> then = std::nullopt)
{
    return TabSession::Shown{QString::fromUtf8(view), QString::fromUtf8(sort), false, std::move(then), true};
}

/// A three-tab window with two extra panes, every optional holding a value.
TabSession fullSession()
{
    TabSession session;
    session.urls = {QStringLiteral("file:///home/a/Docs"), QStringLiteral("sftp://h/srv/"), QStringLiteral("file:///home/a/%C3%A9t%C3%A9")};
    session.activeIndex = 2;
    session.views = QList<TabSession::Shown>{shown("list", "name", QStringLiteral("size")), shown("grid", "modified"),
                                             shown("columns", "kind")};
    session.setPanes(PaneLayout::row3, {QStringLiteral("file:///tmp"), QStringLiteral("file:///srv")},
                     {shown("gallery", "size"), shown("list", "dateAdded", QStringLiteral("name"))});
    return session;
}

QStringList keysOf(const QByteArray &json)
{
    const QJsonDocument document = QJsonDocument::fromJson(json);
    EXPECT_TRUE(document.isObject()) << json.constData();
    return document.object().keys();
}

TEST(TabSessionTest, LoadRefusesEveryRecordThatIsNotWhollyGood)
{
    const QByteArray view = R"({"view":"list","sort":"name","ascending":true,"thenAscending":false})";
    struct Case {
        const char *name;
        std::optional<QVariant> stored; ///< none: the key is absent
        bool loads;
    };
    const auto data = [](const QByteArray &bytes) { return std::optional<QVariant>(QVariant(bytes)); };
    const Case cases[] = {
        {"nothing stored", std::nullopt, false},
        {"the least record", data(R"({"urls":[],"activeIndex":0})"), true},
        {"a full record", data(R"({"urls":["file:///a"],"activeIndex":0,"paneLayout":"row.2","paneURLs":["file:///b"],"views":[)" + view +
                                R"(],"paneViews":[)" + view + R"(],"secondaryURL":"file:///b","extra":1})"),
         true},
        {"the two-pane description alone", data(R"({"urls":["file:///a"],"activeIndex":0,"secondaryURL":"file:///b","splitHorizontal":true})"), true},
        {"a negative active index (the reader clamps it)", data(R"({"urls":["file:///a"],"activeIndex":-3})"), true},
        {"an unknown layout and view names (the reader skips them)",
         data(R"({"urls":[],"activeIndex":0,"paneLayout":"ring.7","views":[{"view":"cube","sort":"mood","ascending":true,"thenAscending":true}]})"), true},
        {"a string instead of data", std::optional<QVariant>(QVariant(QStringLiteral(R"({"urls":[],"activeIndex":0})"))), false},
        {"bytes that are not JSON", data(R"({"urls":[],"activeIndex":0)"), false},
        {"empty bytes", data(""), false},
        {"an array at the top", data(R"([{"urls":[],"activeIndex":0}])"), false},
        {"no urls", data(R"({"activeIndex":0})"), false},
        {"no activeIndex", data(R"({"urls":[]})"), false},
        {"activeIndex 1.5", data(R"({"urls":[],"activeIndex":1.5})"), false},
        {"activeIndex as text", data(R"({"urls":[],"activeIndex":"1"})"), false},
        {"activeIndex null", data(R"({"urls":[],"activeIndex":null})"), false},
        {"urls not an array", data(R"({"urls":"file:///a","activeIndex":0})"), false},
        {"a number among the urls", data(R"({"urls":["file:///a",7],"activeIndex":0})"), false},
        {"splitHorizontal as text", data(R"({"urls":[],"activeIndex":0,"splitHorizontal":"true"})"), false},
        {"paneLayout a number", data(R"({"urls":[],"activeIndex":0,"paneLayout":2})"), false},
        {"paneURLs an object", data(R"({"urls":[],"activeIndex":0,"paneURLs":{}})"), false},
        {"a view without view", data(R"({"urls":["file:///a"],"activeIndex":0,"views":[{"sort":"name","ascending":true,"thenAscending":true}]})"), false},
        {"a view without sort", data(R"({"urls":["file:///a"],"activeIndex":0,"views":[{"view":"list","ascending":true,"thenAscending":true}]})"), false},
        {"a view without ascending", data(R"({"urls":["file:///a"],"activeIndex":0,"views":[{"view":"list","sort":"name","thenAscending":true}]})"), false},
        {"a view without thenAscending", data(R"({"urls":["file:///a"],"activeIndex":0,"views":[{"view":"list","sort":"name","ascending":true}]})"), false},
        {"a pane view with then a number",
         data(R"({"urls":[],"activeIndex":0,"paneViews":[{"view":"list","sort":"name","ascending":true,"then":1,"thenAscending":true}]})"), false},
        {"a good view beside a bad one", data(R"({"urls":["file:///a","file:///b"],"activeIndex":0,"views":[)" + view + R"(,{"view":"list"}]})"), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        platform::MemoryDefaultsStore defaults;
        if (c.stored) {
            ASSERT_TRUE(defaults.set(kKey, *c.stored));
        }
        EXPECT_EQ(TabSession::load(defaults).has_value(), c.loads);
    }

    // What a good record reads as, field by field.
    platform::MemoryDefaultsStore defaults;
    defaults.setData(kKey, R"({"urls":["file:///a"],"activeIndex":4,"secondaryURL":"file:///b","splitHorizontal":true,)"
                           R"("views":[{"view":"grid","sort":"size","ascending":false,"then":"name","thenAscending":true}]})");
    TabSession expected;
    expected.urls = {QStringLiteral("file:///a")};
    expected.activeIndex = 4;
    expected.secondaryURL = QStringLiteral("file:///b");
    expected.splitHorizontal = true;
    expected.views = QList<TabSession::Shown>{{QStringLiteral("grid"), QStringLiteral("size"), false, QStringLiteral("name"), true}};
    EXPECT_EQ(TabSession::load(defaults), expected);
}

TEST(TabSessionTest, ARecordRoundTripsThroughSaveAndLoad)
{
    TabSession onlyPinned; // a window whose tabs are all pinned
    onlyPinned.setPanes(PaneLayout::single, {}, {});
    onlyPinned.views = QList<TabSession::Shown>{};
    TabSession stacked = fullSession();
    stacked.setPanes(PaneLayout::stack2, {QStringLiteral("file:///tmp")}, {shown("list", "name")});
    TabSession legacy;
    legacy.urls = {QStringLiteral("file:///a")};
    legacy.secondaryURL = QStringLiteral("file:///b");

    for (const TabSession &session : {fullSession(), onlyPinned, stacked, legacy, TabSession()}) {
        platform::MemoryDefaultsStore defaults;
        session.save(defaults);
        EXPECT_EQ(TabSession::load(defaults), session) << defaults.dataValue(kKey).value_or("").constData();
    }
}

TEST(TabSessionTest, OptionalsWithoutAValueAreLeftOut)
{
    struct Case {
        const char *name;
        PaneLayout layout;
        QStringList paneURLs;
        QStringList expectedKeys;
        bool split;
    };
    const QStringList always{QStringLiteral("activeIndex"), QStringLiteral("paneLayout"), QStringLiteral("paneURLs"),
                             QStringLiteral("paneViews"), QStringLiteral("urls"), QStringLiteral("views")};
    const Case cases[] = {
        {"one pane", PaneLayout::single, {}, always, false},
        {"side by side", PaneLayout::row2, {QStringLiteral("file:///b")}, always + QStringList{QStringLiteral("secondaryURL")}, false},
        {"one above the other", PaneLayout::stack2, {QStringLiteral("file:///b")},
         always + QStringList{QStringLiteral("secondaryURL"), QStringLiteral("splitHorizontal")}, true},
        {"four panes", PaneLayout::grid2x2, {QStringLiteral("file:///b"), QStringLiteral("file:///c"), QStringLiteral("file:///d")},
         always + QStringList{QStringLiteral("secondaryURL")}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TabSession session;
        session.urls = {QStringLiteral("file:///a")};
        session.views = QList<TabSession::Shown>{shown("list", "name")};
        QList<TabSession::Shown> paneViews;
        for (qsizetype i = 0; i < c.paneURLs.size(); ++i)
            paneViews << shown("grid", "size", QStringLiteral("name"));
        session.setPanes(c.layout, c.paneURLs, paneViews);

        platform::MemoryDefaultsStore defaults;
        session.save(defaults);
        const QByteArray bytes = defaults.dataValue(kKey).value_or("");
        EXPECT_FALSE(bytes.contains('\n')) << "compact";
        QStringList expected = c.expectedKeys;
        expected.sort();
        EXPECT_EQ(keysOf(bytes), expected);
        const QJsonObject object = QJsonDocument::fromJson(bytes).object();
        EXPECT_EQ(object.value(QStringLiteral("paneLayout")).toString(), rawValue(c.layout));
        if (c.split) {
            EXPECT_EQ(object.value(QStringLiteral("splitHorizontal")), QJsonValue(true));
        }
        if (!c.paneURLs.isEmpty()) {
            EXPECT_EQ(object.value(QStringLiteral("secondaryURL")).toString(), c.paneURLs.first());
        }
        const QJsonObject view = object.value(QStringLiteral("views")).toArray().at(0).toObject();
        EXPECT_EQ(view.keys(), (QStringList{QStringLiteral("ascending"), QStringLiteral("sort"), QStringLiteral("thenAscending"),
                                            QStringLiteral("view")}))
            << "no then-by key: no then";
    }

    // A record that never had its panes recorded writes only what it must.
    platform::MemoryDefaultsStore defaults;
    TabSession().save(defaults);
    EXPECT_EQ(defaults.dataValue(kKey), QByteArray(R"({"activeIndex":0,"urls":[]})"));
}

TEST(TabSessionTest, TheFirstSaveOverARefusedSessionKeepsItsBytes)
{
    for (const QByteArray &old : {QByteArray(R"({"urls":["file:///a"],"activeIndex":"0"})"), QByteArray("{\"urls\":[\"fi")}) {
        SCOPED_TRACE(old.constData());
        platform::MemoryDefaultsStore defaults;
        defaults.setData(kKey, old);
        ASSERT_FALSE(TabSession::load(defaults));

        const TabSession session = fullSession();
        session.save(defaults);
        EXPECT_EQ(defaults.dataValue(kAside), old) << "byte for byte";
        EXPECT_EQ(TabSession::load(defaults), session);

        TabSession next = session;
        next.activeIndex = 0;
        next.save(defaults);
        EXPECT_EQ(defaults.dataValue(kAside), old) << "kept once; later saves leave it";
        EXPECT_EQ(TabSession::load(defaults), next);
    }

    // A good session is simply replaced.
    platform::MemoryDefaultsStore defaults;
    fullSession().save(defaults);
    TabSession().save(defaults);
    EXPECT_FALSE(defaults.contains(kAside));
}

} // namespace
} // namespace wf::test
