// The argument rules that keep the assistant inside the person's own files, checked on real
// folders, links and the Trash of the test's own home, and the records that describe files.

#include "support/TestSupport.h"

#include "connector/CoworkPaths.h"
#include "model/FileItemReader.h"
#include "platform/Paths.h"
#include "platform/UserFolders.h"

#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimeZone>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <variant>

using namespace wf;
using namespace wf::test;

namespace {

QString home() { return platform::homeFolderPath(); }

/// A path of the sandbox home written with "~".
QString tilde(const QString &path) { return QStringLiteral("~") + path.mid(home().size()); }

// Wraps one value, whatever its type, as the only argument, under the key "paths". Because the
// type is free, the cases can pass a string, a list, a number or null through the same door.
CoworkArguments paths(CoworkValue value) { return {{QStringLiteral("paths"), std::move(value)}}; }

CoworkValue list(std::initializer_list<CoworkValue> elements) { return CoworkValue(CoworkValue::Array(elements)); }

using Outcome = std::variant<QString, QList<CoworkPath>>;

// Folds a result into one comparable value: the message of a failure, or the list of paths of a
// success. The sensitive field is cleared first, so equality here covers only path and
// realLocation.
Outcome outcomeOf(const CoworkExpected<QList<CoworkPath>> &resolved)
{
    if (!resolved)
        return resolved.error().message;
    // The result comes in as const, so the list is copied before its entries are changed.
    QList<CoworkPath> out = *resolved;
    for (CoworkPath &path : out)
        path.sensitive.reset(); // the places have a test of their own
    return out;
}

// Gives a failed comparison readable text, since the variant has no printer of its own here. A
// path resolved for reading has an empty real location and shows nothing after the arrow, as in "
// [/etc/hosts -> ]".
std::string describe(const Outcome &outcome)
{
    if (const QString *text = std::get_if<QString>(&outcome))
        return "failure: " + text->toStdString();
    std::string out = "paths:";
    for (const CoworkPath &path : std::get<QList<CoworkPath>>(outcome))
        out += " [" + path.path.toStdString() + " -> " + path.realLocation.toStdString() + "]";
    return out;
}

// GoogleTest builds a new fixture object for each test, so each TEST_F starts with its own tree
// and its own outside folder.
class CoworkPathsTest : public ::testing::Test
{
protected:
    TempTree tree; // under the sandbox home
    // Stands directly under /tmp so that its files count as outside the home folder. Qt replaces
    // the X's with random characters and removes the folder when the object is destroyed.
    QTemporaryDir outside{QStringLiteral("/tmp/wf-cowork-XXXXXX")};
};

// Builds files, links and a trashed item on disk, then runs a table of arguments through
// resolvePathsNow. With forChange false a path only has to be well formed and present, and its
// real location stays empty. With forChange true the real location is filled in and the rules on
// system folders, the Trash and the outside apply as well.
TEST_F(CoworkPathsTest, PathArgumentsAreCheckedBeforeAnythingChanges)
{
    // Stops the test here if the folder could not be made, since a link and a file are placed
    // inside it below.
    ASSERT_TRUE(outside.isValid());
    const QString a = tree.file(QStringLiteral("docs/a.txt"), "a");
    const QString b = tree.file(QStringLiteral("docs/b.txt"), "b");
    // The item sits two folders below Trash/files, so the check has to look at more than the
    // direct parent to find that it is in the Trash.
    const QString inTrash = home() + QStringLiteral("/.local/share/Trash/files/a/b/c.txt");
    QDir().mkpath(platform::deletingLastPathComponent(inTrash));
    // Opening for writing creates the empty file, and the temporary QFile closes it at the end of
    // the statement. The item has to be there so that its case is about the Trash and not about a
    // missing path.
    QFile(inTrash).open(QIODevice::WriteOnly);
    const QString etcLink = tree.symlink(QStringLiteral("etc-link"), QStringLiteral("/etc"));
    // The link exists but its target "nowhere" is never created. The case for it expects "Not on
    // disk", so the presence of the link alone is not enough.
    const QString dangling = tree.symlink(QStringLiteral("dangling"), tree(QStringLiteral("nowhere")));
    const QString target = tree.file(QStringLiteral("kept/f.txt"), "f");
    const QString way = outside.path() + QStringLiteral("/in");
    // QFile::link takes the target first and the link's name second, so "in" under /tmp leads to
    // the kept folder in the home tree. The path in/f.txt therefore looks as if it lay outside
    // while the file it reaches is kept/f.txt.
    ASSERT_TRUE(QFile::link(tree(QStringLiteral("kept")), way));
    const QString tmpFile = outside.path() + QStringLiteral("/t.txt");
    QFile(tmpFile).open(QIODevice::WriteOnly);
    const QString documents = tree.dir(QStringLiteral("Documents"));
    // The file really exists under a name holding U+FFFD, the character that stands in when bytes
    // cannot be decoded as text. Its refusal thus comes from the name and not from absence: such
    // text cannot be turned back into the original bytes.
    const QString replaced = tree.file(QStringLiteral("docs/\uFFFD.txt"), "x");

    // The person's Documents folder, as the desktop's user-dirs.dirs names it.
    ScopedEnvironment environment;
    const QString config = tree.dir(QStringLiteral("config"));
    QFile dirs(config + QStringLiteral("/user-dirs.dirs"));
    ASSERT_TRUE(dirs.open(QIODevice::WriteOnly));
    dirs.write(("XDG_DOCUMENTS_DIR=\"" + documents + "\"\n").toUtf8());
    // QFile buffers what is written, so the file is closed before anything reads the folder names
    // from it.
    dirs.close();
    environment.set("XDG_CONFIG_HOME", config);

    // The expected entry for a path that is only read: no real location and no sensitive place.
    const auto plain = [](const QString &path) { return CoworkPath{path, {}, std::nullopt}; };
    // The expected entry for a path that will be changed: the path as it was given, and where the
    // item lies once the links on the way to it are followed.
    const auto real = [](const QString &path, const QString &where) { return CoworkPath{path, where, std::nullopt}; };
    const QString outsideText = QStringLiteral(" is outside the person’s home folder and drives, so Wrenfold will not change it.");
    // One row of the table. The expected side is either the full text of a failure or the full
    // list of paths, so order and duplicates are compared too.
    struct Case {
        const char *name;
        CoworkArguments arguments;
        bool forChange;
        Outcome expected;
    };
    // One bad path fails the whole call, and missing ones are named together: x.txt and y.txt are
    // listed, the existing a.txt is not. In "tilde and dots" the folder docs/sub was never made,
    // so ".." has to be resolved in the text, giving docs/a.txt, and not by walking the disk. For
    // changes, links in the parent folders are followed but a link in last place is not:
    // etc-link/hosts is refused as outside, while etc-link itself is accepted with its own path as
    // real location.
    const QList<Case> cases{
        {"one string", paths(a), false, QList{plain(a)}},
        {"strings among other values", paths(list({a, 1, b})), false, QList{plain(a), plain(b)}},
        {"duplicates kept in order", paths(list({b, a, b})), false, QList{plain(b), plain(a), plain(b)}},
        {"a number", paths(CoworkValue(3)), false, QStringLiteral("Say which files, in paths.")},
        {"null", paths(CoworkValue()), false, QStringLiteral("Say which files, in paths.")},
        {"an empty list", paths(list({})), false, QStringLiteral("Say which files, in paths.")},
        {"no argument", {}, false, QStringLiteral("Say which files, in paths.")},
        {"two of three missing", paths(list({tree("x.txt"), a, tree("y.txt")})), false, QStringLiteral("Not on disk: x.txt, y.txt")},
        {"tilde and dots", paths(tilde(tree("docs/sub/../a.txt"))), false, QList{plain(a)}},
        {"relative", paths(QStringLiteral("x.txt")), false, QStringLiteral("Give a full path, starting with / or ~.")},
        {"relative among good ones", paths(list({a, "docs/a.txt"})), false, QStringLiteral("Give a full path, starting with / or ~.")},
        {"another user's home", paths(QStringLiteral("~nobody/x")), false, QStringLiteral("Not on disk: x")},
        {"a name holding U+FFFD", paths(replaced), false, QStringLiteral("That name holds bytes Wrenfold cannot show as text; ask the person to rename it.")},
        {"read outside the home folder", paths(QStringLiteral("/etc/hosts")), false, QList{plain(QStringLiteral("/etc/hosts"))}},
        {"the home folder", paths(QStringLiteral("~")), true, platform::lastPathComponent(home()) + QStringLiteral(" is part of the system and cannot be changed.")},
        {"the Documents folder", paths(documents), true, QStringLiteral("Documents is part of the system and cannot be changed.")},
        {"a system folder", paths(QStringLiteral("/etc")), true, QStringLiteral("etc is part of the system and cannot be changed.")},
        {"deep in a trashed folder", paths(inTrash), true, QStringLiteral("c.txt is in the Trash.")},
        {"through a link to /etc", paths(etcLink + QStringLiteral("/hosts")), true, QStringLiteral("hosts") + outsideText},
        {"the link to /etc itself", paths(etcLink), true, QList{real(etcLink, etcLink)}},
        {"through a link from /tmp into the home folder", paths(way + QStringLiteral("/f.txt")), true, QList{real(way + QStringLiteral("/f.txt"), target)}},
        {"a file under /tmp", paths(tmpFile), true, QStringLiteral("t.txt") + outsideText},
        {"a dangling link", paths(dangling), true, QStringLiteral("Not on disk: dangling")},
        {"an item of the home folder", paths(list({a, b})), true, QList{real(a, a), real(b, b)}},
    };
    // Uses EXPECT inside the loop so that one failing row does not hide the rows after it; the
    // trace puts the row's name in the report.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome got = outcomeOf(CoworkPaths::resolvePathsNow(c.arguments, QStringLiteral("paths"), c.forChange));
        EXPECT_EQ(got, c.expected) << describe(got) << "\nexpected " << describe(c.expected);
    }

    // The coroutine reads the disk on the pool and answers the same.
    QCoro::Task<CoworkExpected<QList<CoworkPath>>> resolving = CoworkPaths::resolvePaths(paths(list({a, b})), QStringLiteral("paths"), true);
    // Waits with a limit before taking the answer. Should the coroutine never finish, the test
    // fails here instead of hanging in waitFor below.
    ASSERT_TRUE(waitUntil([&] { return resolving.isReady(); }, 20000));
    EXPECT_EQ(outcomeOf(QCoro::waitFor(resolving)), Outcome(QList{real(a, a), real(b, b)}));
}

// Only the first path becomes the folder, yet the others are still checked. A folder followed by
// an existing file gives the folder; a folder followed by the missing "gone" fails and names
// "gone".
TEST_F(CoworkPathsTest, AFolderArgumentUsesTheFirstPathWhichMustBeAFolder)
{
    const QString folder = tree.dir(QStringLiteral("f"));
    const QString file = tree.file(QStringLiteral("f/x.txt"), "x");
    struct Case {
        const char *name;
        CoworkValue value;
        CoworkExpected<QString> expected;
    };
    // Success and failure are both written as the expected value, so the wording of an error is
    // compared as strictly as a folder. Null asks for a folder here, where the paths argument asks
    // for files.
    const QList<Case> cases{
        {"a folder and a file", list({folder, file}), folder},
        {"a file", CoworkValue(file), std::unexpected(CoworkError{QStringLiteral("x.txt is not a folder.")})},
        {"a folder and a missing path", list({folder, tree("gone")}), std::unexpected(CoworkError{QStringLiteral("Not on disk: gone")})},
        {"null", CoworkValue(), std::unexpected(CoworkError{QStringLiteral("Say which folder, in path.")})},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The key is passed twice, once as the name the value is stored under and once as the name
        // to look up; the null case expects it in the message too.
        QCoro::Task<CoworkExpected<QString>> reading = CoworkPaths::folderArgument({{QStringLiteral("path"), c.value}}, QStringLiteral("path"));
        ASSERT_TRUE(waitUntil([&] { return reading.isReady(); }, 20000));
        EXPECT_EQ(QCoro::waitFor(reading), c.expected);
    }
}

// Asks for the kind of place behind many paths, first at the default locations and then with the
// configuration, data and zsh folders moved by environment variables. It ends with links, where
// the real location decides and not the path as written.
TEST_F(CoworkPathsTest, SensitivePlacesAreKnownWhereverTheDesktopsFoldersPoint)
{
    using K = CoworkPlaceKind;
    const QString h = home();
    const QString in = h + QLatin1Char('/');
    // A path can count because of what it holds: .local is a startup place since systemd/user lies
    // below it. The home folder and its parent hold all of this too and still count as nothing.
    // Names must match whole, so .sshx and .bashrc.old are ordinary items.
    struct Case {
        QString path;
        std::optional<K> expected;
    };
    // Passes bare paths without creating them first, so the answer has to come from the path and
    // the folder settings, not from an item being there.
    const auto check = [](const QList<Case> &cases) {
        for (const Case &c : cases) {
            const std::optional<K> got = CoworkPaths::sensitivePlace(c.path);
            EXPECT_EQ(got, c.expected) << qPrintable(c.path);
        }
    };
    // At the desktop's default places.
    check({
        {in + ".local/share", K::startup}, // holds applications/ and systemd/user/
        {in + ".config", K::startup},      // holds autostart/
        {in + ".local", K::startup},
        {in + ".ssh", K::keys},
        {in + ".ssh/authorized_keys", K::keys},
        {in + ".gnupg/pubring.kbx", K::keys},
        {in + ".bashrc", K::shell},
        {in + ".zshrc", K::shell},
        {in + ".local/share/applications/x.desktop", K::opening},
        {in + ".local/bin/tool", K::opening},
        {in + ".config/mimeapps.list", K::opening},
        {in + ".config/kde-mimeapps.list", K::opening},
        {in + ".config/Claude/claude_desktop_config.json", K::assistant},
        {in + ".config/com.fenwickery.wrenfold/defaults.json", K::wrenfold},
        {in + ".local/share/com.fenwickery.wrenfold", K::wrenfold},
        {platform::canonicalPath(qEnvironmentVariable("XDG_RUNTIME_DIR") + "/wrenfold/instance"), K::wrenfold},
        {in + "Documents/.bashrc", std::nullopt},
        {in + "Documents", std::nullopt},
        {in + ".bashrc.old", std::nullopt},
        {in + ".sshx", std::nullopt},
        {h, std::nullopt},
        {platform::deletingLastPathComponent(h), std::nullopt},
    });

    // With the configuration, data and zsh folders somewhere else.
    ScopedEnvironment environment;
    // conf and data share the parent "odd" on purpose: a later case expects that parent to count
    // because of the configuration folder inside it.
    const QString config = tree.dir(QStringLiteral("odd/conf"));
    const QString data = tree.dir(QStringLiteral("odd/data"));
    const QString zdot = tree.dir(QStringLiteral("zdot"));
    // The earlier checks ran in this same process under the default folders. The rows below pass
    // only if sensitivePlace takes up the new values, so folders remembered from a first call
    // would fail here.
    environment.set("XDG_CONFIG_HOME", config);
    environment.set("XDG_DATA_HOME", data);
    environment.set("ZDOTDIR", zdot);
    // One known place. isFolder says whether the things inside it share its kind.
    struct Row {
        QString path;
        K kind;
        bool isFolder;
    };
    // Places tied to the moved folders are expected under config, data or zdot, while others stay
    // at the home folder whatever the variables say, such as .local/bin and .ssh. The zsh files
    // show both: .zshrc is looked for in zdot, .zshenv in the home folder.
    const QList<Row> rows{
        {config + "/autostart", K::startup, true}, {config + "/systemd/user", K::startup, true},
        {data + "/systemd/user", K::startup, true}, {config + "/environment.d", K::startup, true},
        {data + "/dbus-1/services", K::startup, true}, {in + ".xprofile", K::startup, false},
        {in + ".xsession", K::startup, false}, {in + ".xsessionrc", K::startup, false}, {in + ".xinitrc", K::startup, false},
        {in + ".pam_environment", K::startup, false}, {in + ".profile", K::shell, false}, {in + ".bash_profile", K::shell, false},
        {in + ".bash_login", K::shell, false}, {in + ".bash_aliases", K::shell, false}, {in + ".bash_logout", K::shell, false},
        {in + ".zshenv", K::shell, false}, {zdot + "/.zshrc", K::shell, false}, {zdot + "/.zlogout", K::shell, false},
        {config + "/fish", K::shell, true}, {in + ".kshrc", K::shell, false}, {in + ".mkshrc", K::shell, false},
        {in + ".cshrc", K::shell, false}, {in + ".tcshrc", K::shell, false}, {in + ".login", K::shell, false},
        {in + ".logout", K::shell, false}, {in + ".ssh", K::keys, true}, {in + ".gnupg", K::keys, true},
        {data + "/applications", K::opening, true}, {config + "/mimeapps.list", K::opening, false},
        {config + "/gnome-mimeapps.list", K::opening, false}, {in + ".local/bin", K::opening, true},
        {config + "/com.fenwickery.wrenfold", K::wrenfold, true}, {data + "/com.fenwickery.wrenfold", K::wrenfold, true},
        {config + "/Claude", K::assistant, true},
    };
    QList<Case> cases;
    // Each row becomes two cases. The autostart folder and autostart/inside are both startup,
    // whereas .profile is shell and .profile/inside is nothing.
    for (const Row &row : rows) {
        cases.append({row.path, row.kind});
        // What lies inside a folder row counts; a file row has nothing inside.
        cases.append({row.path + "/inside", row.isFolder ? std::optional(row.kind) : std::nullopt});
    }
    cases.append({in + ".local/share/applications", std::nullopt}); // no longer where the desktop looks
    cases.append({zdot, K::shell});                                 // holds the zsh files
    cases.append({tree.path() + "/odd", K::startup});               // holds the configuration folder's autostart/
    check(cases);

    // A link to the keys: the change acts inside the folder it leads to.
    const QString notes = tree.symlink(QStringLiteral("notes"), h + QStringLiteral("/.ssh"));
    // The link was made before its target, which a symbolic link allows. The folder and the key
    // file must exist before the path is resolved, because a missing path is refused and no place
    // would be reported.
    QDir().mkpath(h + QStringLiteral("/.ssh"));
    QFile(h + QStringLiteral("/.ssh/id_ed25519")).open(QIODevice::WriteOnly);
    const CoworkExpected<QList<CoworkPath>> through =
        CoworkPaths::resolvePathsNow({{QStringLiteral("paths"), CoworkValue(notes + QStringLiteral("/id_ed25519"))}}, QStringLiteral("paths"), true);
    // The text after << is evaluated only when the assertion fails, which is also the only time
    // there is an error to read.
    ASSERT_TRUE(through) << qPrintable(through.error().message);
    EXPECT_EQ(through->first().sensitive, K::keys);
    const CoworkExpected<QList<CoworkPath>> link =
        CoworkPaths::resolvePathsNow({{QStringLiteral("paths"), CoworkValue(notes)}}, QStringLiteral("paths"), true);
    ASSERT_TRUE(link);
    EXPECT_EQ(link->first().sensitive, std::nullopt) << "acting on the link itself changes only the link";
}

// An argument of another type reads as absent instead of being converted: the text "true" is no
// boolean, and true is no number. Limits and item names have their own rules further down.
TEST(CoworkArguments, ScalarsCountOnlyInTheirOwnType)
{
    // The values sit at the edges of a 64-bit integer: -2.9 has a fraction to drop, 1e19 is above
    // the largest value of about 9.22e18, and NaN has no integer at all.
    const CoworkArguments arguments{
        {"s", CoworkValue("x")}, {"b", CoworkValue(true)}, {"n", CoworkValue(-2.9)}, {"big", CoworkValue(1e19)},
        {"nan", CoworkValue(std::numeric_limits<double>::quiet_NaN())}, {"sb", CoworkValue("true")},
    };
    EXPECT_EQ(CoworkPaths::stringArgument(arguments, "s"), QStringLiteral("x"));
    EXPECT_EQ(CoworkPaths::stringArgument(arguments, "b"), std::nullopt);
    EXPECT_EQ(CoworkPaths::boolArgument(arguments, "b"), true);
    EXPECT_EQ(CoworkPaths::boolArgument(arguments, "sb"), std::nullopt);
    EXPECT_EQ(CoworkPaths::boolArgument(arguments, "n"), std::nullopt);
    EXPECT_EQ(CoworkPaths::numberArgument(arguments, "b"), std::nullopt);
    EXPECT_EQ(CoworkPaths::integerArgument(arguments, "n"), -2) << "truncated toward zero";
    EXPECT_EQ(CoworkPaths::integerArgument(arguments, "big"), std::nullopt) << "beyond 64 bits";
    EXPECT_EQ(CoworkPaths::integerArgument(arguments, "nan"), std::nullopt);

    struct Limit {
        CoworkValue value;
        qint64 expected;
    };
    // A limit that is missing, of another type or not expressible as an integer gives 500;
    // otherwise it is truncated and held between 1 and 2000. So 1.9 gives 1, -5 gives 1 and 2001
    // gives 2000, but 1e300 gives 500 and not 2000, because no integer is obtained that could be
    // held to the range.
    for (const Limit &l : {Limit{CoworkValue(), 500}, Limit{CoworkValue("10"), 500}, Limit{CoworkValue(0), 1}, Limit{CoworkValue(1.9), 1},
                           Limit{CoworkValue(2), 2}, Limit{CoworkValue(2000), 2000}, Limit{CoworkValue(2001), 2000},
                           Limit{CoworkValue(-5), 1}, Limit{CoworkValue(1e300), 500}}) {
        EXPECT_EQ(CoworkPaths::limitArgument({{"limit", l.value}}), l.expected);
    }

    // Spaces at the ends are removed before the name is judged: two spaces become an empty name
    // and " / " becomes the separator. Both are refused, like "." and "..", which mean folders and
    // not items.
    for (const char *bad : {"", "  ", ".", "..", "a/b", " / "})
        EXPECT_EQ(CoworkPaths::validName(QString::fromUtf8(bad)), std::unexpected(CoworkError{QStringLiteral("That is not a name an item can have.")})) << bad;
    EXPECT_EQ(CoworkPaths::validName(QStringLiteral("  Notes 2026\n")), QStringLiteral("Notes 2026"));
    // Only one dot and two dots have a meaning in a path; three dots are an ordinary name.
    EXPECT_EQ(CoworkPaths::validName(QStringLiteral("...")), QStringLiteral("..."));
}

// Compares the records with what the stat and getfattr commands report about the same files, so
// the expected values do not come from the code under test.
TEST_F(CoworkPathsTest, ItemRecordsSayWhatTheDiskSays)
{
    const QString file = tree.file(QStringLiteral("r/report.pdf"), QByteArray(1234, 'p'));
    const QString folder = tree.dir(QStringLiteral("r/Photos"));
    const QString dot = tree.file(QStringLiteral("r/.env"), "k=v");
    const QString tagged = tree.file(QStringLiteral("r/tagged.txt"), "t");
    const ProcessResult tagging = run(QStringLiteral("setfattr"), {"-n", "user.xdg.tags", "-v", "Red,Work", tagged});
    // The tag checks run only if setfattr succeeded, since the tool or the file system's support
    // for user attributes can be missing on a machine.
    const bool tags = tagging.exitCode == 0;

    // Uses EXPECT because the ASSERT macros return without a value and cannot stand in a lambda
    // that returns one.
    const auto record = [](const QString &path) {
        const std::optional<FileItem> item = FileItemReader::fromUrl(platform::fileUrl(path));
        EXPECT_TRUE(item) << qPrintable(path);
        return item ? CoworkPaths::itemRecord(*item) : CoworkValue();
    };
    // Gives three fields in order: size in bytes, modification time and birth time, both in
    // seconds since the epoch. stat prints 0 for a birth time it does not know, which the loop
    // below takes as "no created key".
    const auto statOf = [](const QString &path) {
        const ProcessResult stat = run(QStringLiteral("stat"), {"-c", "%s %Y %W", path});
        return QString::fromUtf8(stat.out).trimmed().split(QLatin1Char(' '));
    };
    // Builds the expected text from whole seconds in UTC. This can equal the record's date because
    // dateText leaves out fractions of a second.
    const auto date = [](const QString &seconds) { return CoworkPaths::dateText(QDateTime::fromSecsSinceEpoch(seconds.toLongLong(), Qt::UTC)); };

    for (const QString &path : {file, dot, tagged}) {
        SCOPED_TRACE(qPrintable(path));
        const CoworkValue r = record(path);
        const QStringList s = statOf(path);
        EXPECT_EQ(r.member("path")->string(), path);
        EXPECT_EQ(r.member("name")->string(), platform::lastPathComponent(path));
        EXPECT_EQ(*r.member("is_directory"), CoworkValue(false));
        // Numbers in a record are doubles, so the text from stat is converted to a double as well.
        EXPECT_EQ(r.member("size")->number(), s.at(0).toDouble());
        EXPECT_EQ(r.member("modified")->string(), date(s.at(1)));
        if (s.at(2) != u"0")
            EXPECT_EQ(r.member("created")->string(), date(s.at(2)));
        else
            EXPECT_EQ(r.member("created"), nullptr) << "no birth time, no key";
        EXPECT_TRUE(r.member("modified")->string().endsWith(u'Z'));
    }
    EXPECT_EQ(record(file).member("kind")->string(), QStringLiteral("pdf"));
    EXPECT_EQ(record(file).member("hidden"), nullptr) << "a key that does not apply is left out";
    EXPECT_EQ(record(file).member("tags"), nullptr);
    EXPECT_EQ(*record(dot).member("hidden"), CoworkValue(true));
    const CoworkValue photos = record(folder);
    EXPECT_EQ(*photos.member("is_directory"), CoworkValue(true));
    EXPECT_EQ(photos.member("kind")->string(), QStringLiteral("folder"));
    EXPECT_EQ(photos.member("size"), nullptr) << "a folder has no size";
    if (tags) {
        // Reads the tags back from the disk and splits at the commas, so "Red,Work" should appear
        // in the record as two strings.
        const ProcessResult read = run(QStringLiteral("getfattr"), {"--only-values", "-n", "user.xdg.tags", tagged});
        EXPECT_EQ(record(tagged).member("tags")->strings(), QString::fromUtf8(read.out).split(QLatin1Char(',')));
    }
    // The zone is 3600 seconds ahead of UTC, so 10:15 becomes 09:15. The 999 milliseconds are cut
    // off; rounding would have given 09:15:01.
    EXPECT_EQ(CoworkPaths::dateText(QDateTime(QDate(2025, 3, 4), QTime(10, 15, 0, 999), QTimeZone(3600))), QStringLiteral("2025-03-04T09:15:00Z"));
}

} // namespace
