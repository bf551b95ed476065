// What the file-name index covers: which entries of a folder get a row, with which flags, and
// whether a folder's contents are walked; and the scope's stored form.

#include "search/FileIndex.h"
#include "search/IndexScope.h"

#include <QtCore/QJsonDocument>

#include <gtest/gtest.h>

using namespace wf;

namespace {

constexpr quint8 D = FileIndex::directory;
constexpr quint8 P = FileIndex::package;
constexpr quint8 H = FileIndex::hidden;
constexpr quint8 L = FileIndex::symlink;
constexpr quint8 S = FileIndex::skipped;

/// Turns the package rule on for the life of the object.
class PackagesOn
{
public:
    explicit PackagesOn(bool on) { IndexScope::setPackagesExistForTesting(on); }
    ~PackagesOn() { IndexScope::setPackagesExistForTesting(false); }
};

} // namespace

TEST(IndexScope, EntryRules)
{
    using Kind = IndexScope::EntryKind;
    const QString home = QStringLiteral("/home/anna");
    const QStringList roots{home};
    struct Case {
        const char *name;
        QString folder;
        QString entry;
        Kind kind;
        QSet<QString> siblings;
        bool everything;
        bool packages;
        std::optional<quint8> flags;
    };
    const QString deep = home + QStringLiteral("/Work/App");
    const Case cases[] = {
        {"a hidden folder in a root", home, QStringLiteral(".config"), Kind::directory, {}, false, false, D | H | S},
        {"a hidden folder, everything", home, QStringLiteral(".config"), Kind::directory, {}, true, false, D | H},
        {"a hidden file", home, QStringLiteral(".env"), Kind::file, {}, false, false, H},
        {"Library in a root, walked here", home, QStringLiteral("Library"), Kind::directory, {}, false, false, D},
        {"Library deeper down", deep, QStringLiteral("Library"), Kind::directory, {}, false, false, D},
        {"~/Music/Music, walked here", home + QStringLiteral("/Music"), QStringLiteral("Music"), Kind::directory, {}, false, false, D},
        {"a package where packages exist", home, QStringLiteral("Photos Library.photoslibrary"), Kind::directory, {}, false, true,
         D | P | S},
        {"a package, everything", home, QStringLiteral("Photos Library.photoslibrary"), Kind::directory, {}, true, true, D | P},
        {"an extension in capitals", home, QStringLiteral("Game.APP"), Kind::directory, {}, false, true, D | P | S},
        {"a folder called .app has no extension", home, QStringLiteral(".app"), Kind::directory, {}, true, true, D | H},
        {"a package file is a file", home, QStringLiteral("x.app"), Kind::file, {}, false, true, std::optional<quint8>(0)},
        {"the library on Linux", home, QStringLiteral("Photos Library.photoslibrary"), Kind::directory, {}, false, false, D},
        {"Game.APP on Linux", home, QStringLiteral("Game.APP"), Kind::directory, {}, false, false, D},
        {"node_modules anywhere", deep, QStringLiteral("node_modules"), Kind::directory, {}, false, false, D | S},
        {"node_modules, everything", deep, QStringLiteral("node_modules"), Kind::directory, {}, true, false, D},
        {"build beside package.json", deep, QStringLiteral("build"), Kind::directory,
         {QStringLiteral("build"), QStringLiteral("package.json")}, false, false, D | S},
        {"build beside an Xcode project", deep, QStringLiteral("build"), Kind::directory,
         {QStringLiteral("build"), QStringLiteral("App.xcodeproj")}, false, false, D | S},
        {"build beside nothing", deep, QStringLiteral("build"), Kind::directory, {QStringLiteral("build")}, false, false, D},
        {"a file called build", deep, QStringLiteral("build"), Kind::file, {QStringLiteral("Makefile")}, false, false,
         std::optional<quint8>(0)},
        {"a link to a folder", home, QStringLiteral("shortcut"), Kind::symlink, {}, false, false, L},
        {"a hidden link", home, QStringLiteral(".link"), Kind::symlink, {}, false, false, L | H},
        {"a socket", home, QStringLiteral("sock"), Kind::other, {}, false, false, std::optional<quint8>(0)},
        {".DS_Store", home, QStringLiteral(".DS_Store"), Kind::file, {}, true, false, std::nullopt},
        {"Icon and a carriage return", home, QStringLiteral("Icon\r"), Kind::file, {}, true, false, std::nullopt},
        {".Trash", QStringLiteral("/"), QStringLiteral(".Trash"), Kind::directory, {}, true, false, std::nullopt},
        {".Trash-1000", QStringLiteral("/media/usb"), QStringLiteral(".Trash-1000"), Kind::directory, {}, true, false, std::nullopt},
        {".Trash-x is no trash", QStringLiteral("/media/usb"), QStringLiteral(".Trash-x"), Kind::directory, {}, true, false, D | H},
        {".Trash- alone is no trash", QStringLiteral("/media/usb"), QStringLiteral(".Trash-"), Kind::file, {}, false, false, H},
        {"dot", home, QStringLiteral("."), Kind::directory, {}, true, false, std::nullopt},
        {"dot dot", home, QStringLiteral(".."), Kind::directory, {}, true, false, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const PackagesOn packages(c.packages);
        EXPECT_EQ(IndexScope::entryFlags(c.folder, roots, c.everything, c.entry, c.kind, c.siblings), c.flags);
    }
}

TEST(IndexScope, Projects)
{
    EXPECT_TRUE(IndexScope::isProject({QStringLiteral("src"), QStringLiteral("Cargo.toml")}));
    EXPECT_TRUE(IndexScope::isProject({QStringLiteral("Thing.xcodeproj")}));
    EXPECT_FALSE(IndexScope::isProject({QStringLiteral("cargo.toml"), QStringLiteral("README")}));
    EXPECT_FALSE(IndexScope::isProject({}));
}

TEST(IndexScope, StoredForm)
{
    const IndexScope scope{{QStringLiteral("/home/anna")}, false};
    const QJsonObject json = scope.toJson();
    EXPECT_EQ(json.keys(), (QStringList{QStringLiteral("includesEverything"), QStringLiteral("roots")}));
    EXPECT_EQ(IndexScope::fromJson(json), scope);
    EXPECT_NE((IndexScope{{QStringLiteral("/a"), QStringLiteral("/b")}, true}), (IndexScope{{QStringLiteral("/b"), QStringLiteral("/a")}, true}));

    struct Case {
        const char *json;
        bool reads;
    };
    const Case cases[] = {
        {R"({"roots":["/a","/b"],"includesEverything":true})", true},
        {R"({"roots":["/a"]})", false},
        {R"({"includesEverything":false})", false},
        {R"({"roots":"/a","includesEverything":false})", false},
        {R"({"roots":["/a"],"includesEverything":1})", false},
        {R"({"roots":["/a"],"includesEverything":null})", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(IndexScope::fromJson(QJsonDocument::fromJson(c.json).object()).has_value(), c.reads);
    }
}
