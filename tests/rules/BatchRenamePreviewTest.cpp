// The batch rename sheet's rows: which new names can be given, checked against each item's own
// folder as it was read from the disk, and why the others cannot.

#include "rules/BatchRenamePreview.h"

#include "platform/Paths.h"

#include "support/TestSupport.h"

#include <QtCore/QDir>
#include <QtCore/QFile>

#include <gtest/gtest.h>

#include <limits>

using namespace wf;
using namespace wf::BatchRenamePreview;
using BatchRename::Mode;
using BatchRename::Options;
using BatchRename::Position;

namespace {

const QString kOne = QStringLiteral("/photos/one");
const QString kTwo = QStringLiteral("/photos/two");

Item item(const QString &folder, const QString &name, bool isDirectory = false)
{
    return {platform::fileUrl(folder + u'/' + name), folder, name, isDirectory};
}

Options replacing(const QString &find, const QString &with)
{
    Options o;
    o.find = find;
    o.replaceWith = with;
    return o;
}

Options adding(const QString &text, Position position = Position::suffix)
{
    Options o;
    o.mode = Mode::add;
    o.addText = text;
    o.addPosition = position;
    return o;
}

Options numbering(qint64 start = 1, qint64 padding = 2, const QString &base = {})
{
    Options o;
    o.mode = Mode::sequence;
    o.startNumber = start;
    o.padding = padding;
    o.baseName = base;
    return o;
}

/// A folder as the pool job hands it over: its entries and its case answer.
Folder folder(const QStringList &names, std::optional<bool> caseSensitive = false)
{
    Folder f;
    f.names = names;
    f.caseSensitive = caseSensitive;
    return f;
}

struct Expected {
    QString newName;
    bool changed;
    Conflict conflict;
};

} // namespace

TEST(BatchRenamePreview, RowsTable)
{
    const QString nfc = QString::fromUtf8("Caf\xC3\xA9.txt");
    const QString nfd = QString::fromUtf8("Cafe\xCC\x81.txt");
    const QString longBase = QString(250, u'a');
    struct Case {
        const char *name;
        QList<Item> items;
        Options options;
        Folders folders;
        QList<Expected> rows;
    } cases[] = {
        {"the defaults change nothing and nothing conflicts",
         {item(kOne, "x.jpg"), item(kOne, "y.jpg")}, Options{}, {{kOne, folder({"x.jpg", "y.jpg"})}},
         {{"x.jpg", false, Conflict::none}, {"y.jpg", false, Conflict::none}}},
        {"numbering with the defaults",
         {item(kOne, "x.jpg"), item(kOne, "y.jpg")}, numbering(), {{kOne, folder({"x.jpg", "y.jpg"})}},
         {{"x 01.jpg", true, Conflict::none}, {"y 02.jpg", true, Conflict::none}}},
        {"two new names alike: both rows, the unchanged one too",
         {item(kOne, "a1.txt"), item(kOne, "a.txt")}, replacing("1", ""), {{kOne, folder({"a1.txt", "a.txt"})}},
         {{"a.txt", true, Conflict::duplicate}, {"a.txt", false, Conflict::duplicate}}},
        {"a chain is no conflict: the engine frees each name first",
         {item(kOne, "n 1.txt"), item(kOne, "n 2.txt")}, numbering(2, 1, "n"), {{kOne, folder({"n 1.txt", "n 2.txt"})}},
         {{"n 2.txt", true, Conflict::none}, {"n 3.txt", true, Conflict::none}}},
        {"a swap is no conflict",
         {item(kOne, "n 2.txt"), item(kOne, "n 1.txt")}, numbering(1, 1, "n"), {{kOne, folder({"n 1.txt", "n 2.txt"})}},
         {{"n 1.txt", true, Conflict::none}, {"n 2.txt", true, Conflict::none}}},
        {"a chain onto an item that keeps its name: both conflict",
         {item(kOne, "a.txt"), item(kOne, "b.txt")}, replacing("a", "b"), {{kOne, folder({"a.txt", "b.txt"})}},
         {{"b.txt", true, Conflict::duplicate}, {"b.txt", false, Conflict::duplicate}}},
        {"a change of letter case alone where the folder ignores case",
         {item(kOne, "photo.JPG")}, replacing("JPG", "jpg"), {{kOne, folder({"photo.JPG"}, false)}},
         {{"photo.jpg", true, Conflict::none}}},
        {"the same where the folder tells case apart and holds the new name",
         {item(kOne, "photo.JPG")}, replacing("JPG", "jpg"), {{kOne, folder({"photo.JPG", "photo.jpg"}, true)}},
         {{"photo.jpg", true, Conflict::taken}}},
        {"an unknown case answer counts as ignoring case",
         {item(kOne, "a.txt")}, replacing("a", "B"), {{kOne, folder({"a.txt", "b.txt"}, std::nullopt)}},
         {{"B.txt", true, Conflict::taken}}},
        {"a hidden entry the pane does not list holds its name",
         {item(kOne, "notes.txt")}, replacing("notes", ".notes"), {{kOne, folder({"notes.txt", ".notes.txt"})}},
         {{".notes.txt", true, Conflict::taken}}},
        {"two folders that each get one name",
         {item(kOne, "p.txt"), item(kTwo, "p.txt")}, replacing("p", "a"), {{kOne, folder({"p.txt"})}, {kTwo, folder({"p.txt"})}},
         {{"a.txt", true, Conflict::none}, {"a.txt", true, Conflict::none}}},
        {"the second folder already holds the name",
         {item(kOne, "p.txt"), item(kTwo, "p.txt")}, replacing("p", "a"),
         {{kOne, folder({"p.txt"})}, {kTwo, folder({"p.txt", "a.txt"})}},
         {{"a.txt", true, Conflict::none}, {"a.txt", true, Conflict::taken}}},
        {"a slash through Add Text: every row",
         {item(kOne, "a.txt"), item(kOne, "b.txt")}, adding("/x"), {{kOne, folder({"a.txt", "b.txt"})}},
         {{"a/x.txt", true, Conflict::separator}, {"b/x.txt", true, Conflict::separator}}},
        {"a NUL", {item(kOne, "a.txt")}, adding(QString(QChar(0))), {{kOne, folder({"a.txt"})}},
         {{QStringLiteral("a") + QChar(0) + QStringLiteral(".txt"), true, Conflict::separator}}},
        {"\"..\"", {item(kOne, "x")}, replacing("x", ".."), {{kOne, folder({"x"})}}, {{"..", true, Conflict::dots}}},
        {"\".\"", {item(kOne, "x")}, replacing("x", "."), {{kOne, folder({"x"})}}, {{".", true, Conflict::dots}}},
        {"255 bytes is a name, 256 is not",
         {item(kOne, "b.txt"), item(kOne, "c.txt")}, adding(longBase), {{kOne, folder({"b.txt", "c.txt"})}},
         {{"b" + longBase + ".txt", true, Conflict::none}, {"c" + longBase + ".txt", true, Conflict::none}}},
        {"256 bytes",
         {item(kOne, "bb.txt")}, adding(longBase), {{kOne, folder({"bb.txt"})}},
         {{"bb" + longBase + ".txt", true, Conflict::tooLong}}},
        {"a two-byte letter counts twice",
         {item(kOne, "é.txt")}, adding(longBase), {{kOne, folder({"é.txt"})}},
         {{"é" + longBase + ".txt", true, Conflict::tooLong}}},
        {"the numbering overflows at the second item",
         {item(kOne, "a.txt"), item(kOne, "b.txt")}, numbering(std::numeric_limits<qint64>::max()), {{kOne, folder({"a.txt", "b.txt"})}},
         {{"a " + QString::number(std::numeric_limits<qint64>::max()) + ".txt", true, Conflict::none}, {"", false, Conflict::overflow}}},
        {"a rule that leaves a name empty", {item(kOne, "x"), item(kOne, "y")}, replacing("x", ""), {{kOne, folder({"x", "y"})}},
         {{"", true, Conflict::empty}, {"y", false, Conflict::none}}},
        {"a change of normalisation alone is no change", {item(kOne, nfc)}, replacing(QString::fromUtf8("\xC3\xA9"), "e\xCC\x81"),
         {{kOne, folder({nfc})}}, {{nfd, false, Conflict::none}}},
        {"a decomposed entry holds the composed name", {item(kOne, "p.txt")}, replacing("p", "Café"),
         {{kOne, folder({"p.txt", nfd})}}, {{nfc, true, Conflict::taken}}},
        {"a folder has no extension", {item(kOne, "trip.2024", true)}, adding("-old"), {{kOne, folder({"trip.2024"})}},
         {{"trip.2024-old", true, Conflict::none}}},
        {"a folder missing from the snapshot counts as empty", {item(kOne, "a.txt")}, adding("1"), {},
         {{"a1.txt", true, Conflict::none}}},
        {"an empty request", {}, numbering(), {{kOne, folder({"a.txt"})}}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QList<Row> got = rows(c.items, c.options, keyed(c.folders, {}));
        ASSERT_EQ(got.size(), c.rows.size());
        qsizetype conflicts = 0;
        qsizetype changed = 0;
        for (qsizetype i = 0; i < got.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(got.at(i).oldName, c.items.at(i).name);
            EXPECT_EQ(got.at(i).newName, c.rows.at(i).newName);
            EXPECT_EQ(got.at(i).changed, c.rows.at(i).changed);
            EXPECT_EQ(int(got.at(i).conflict), int(c.rows.at(i).conflict)) << qPrintable(reason(got.at(i)));
            conflicts += c.rows.at(i).conflict != Conflict::none;
            changed += c.rows.at(i).changed;
        }
        EXPECT_EQ(conflictCount(got), conflicts);
        EXPECT_EQ(changedCount(got), changed);
    }
}

TEST(BatchRenamePreview, EachConflictSaysWhy)
{
    const Folders folders = keyed({{kOne, folder({"a.txt", "b.txt", "Taken.txt"})}}, {});
    struct Case {
        const char *name;
        QList<Item> items;
        Options options;
        QString reason;
    } cases[] = {
        {"empty", {item(kOne, "a")}, replacing("a", ""), "The new name is empty."},
        {"slash", {item(kOne, "a.txt")}, adding("/"), "Names can’t contain “/”."},
        {"NUL", {item(kOne, "a.txt")}, adding(QString(QChar(0))), "Names can’t contain “/”."},
        {"dots", {item(kOne, "a")}, replacing("a", ".."), "“.” and “..” can’t be used as names."},
        {"long", {item(kOne, "a.txt")}, adding(QString(256, u'x')), "The new name is longer than 255 bytes."},
        {"overflow", {item(kOne, "a.txt"), item(kOne, "b.txt")}, numbering(std::numeric_limits<qint64>::max()), "The number is too large."},
        {"taken, named as it is on the disk", {item(kOne, "a.txt")}, replacing("a", "taken"),
         "An item named “Taken.txt” is already in this folder."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QList<Row> got = rows(c.items, c.options, folders);
        ASSERT_EQ(got.size(), c.items.size());
        EXPECT_EQ(reason(got.back()), c.reason);
    }
    const QList<Row> same = rows({item(kOne, "a1.txt"), item(kOne, "a2.txt")}, replacing("1", "2"), folders);
    EXPECT_EQ(reason(same.front()), QStringLiteral("Another item would get the same name."));
    EXPECT_EQ(reason(same.back()), QStringLiteral("Another item would get the same name."));
}

TEST(BatchRenamePreview, KeysKeepBytesThatAreNotUtf8Apart)
{
    const QString ff = platform::pathFromNative(QByteArray("caf\xff.txt"));
    const QString fe = platform::pathFromNative(QByteArray("caf\xfe.txt"));
    for (const std::optional<bool> caseSensitive : {std::optional(true), std::optional(false)}) {
        const Folder f = folder({}, caseSensitive);
        EXPECT_NE(key(ff, f), key(fe, f));
        EXPECT_EQ(key(ff, f), key(ff, f));
    }
    // Renaming one such name onto the other's is a rename onto a taken name, and onto itself
    // with another case of the rest is none where case is ignored.
    const Folders folders = keyed({{kOne, folder({ff, fe}, false)}}, {});
    Options upper;
    upper.mode = Mode::caseStyle;
    upper.caseStyle = BatchRename::CaseStyle::upper;
    const QList<Row> got = rows({item(kOne, ff)}, upper, folders);
    ASSERT_EQ(got.size(), 1);
    EXPECT_EQ(got.front().newName, platform::pathFromNative(QByteArray("CAF\xff.txt")));
    EXPECT_EQ(got.front().conflict, Conflict::none);
    const QList<Row> onto = rows({item(kOne, ff)}, replacing(platform::pathFromNative(QByteArray("\xff")), platform::pathFromNative(QByteArray("\xfe"))), folders);
    ASSERT_EQ(onto.size(), 1);
    EXPECT_EQ(onto.front().newName, fe);
    EXPECT_EQ(onto.front().conflict, Conflict::taken);
}

TEST(BatchRenamePreview, FoldersAreReadWholeFromTheDisk)
{
    test::TempTree tree;
    const QString one = tree.dir(QStringLiteral("one"));
    tree.file(QStringLiteral("one/a.txt"));
    tree.file(QStringLiteral("one/.hidden"));
    tree.file(QStringLiteral("one/.DS_Store"));
    tree.dir(QStringLiteral("one/sub"));
    QFile::link(QStringLiteral("nowhere"), tree(QStringLiteral("one/dangling")));
    const QString gone = tree(QStringLiteral("gone"));

    const Folders read = BatchRenamePreview::read({one, gone});
    ASSERT_TRUE(read.value(one).names);
    QStringList names = *read.value(one).names;
    names.sort();
    EXPECT_EQ(names, (QStringList{".DS_Store", ".hidden", "a.txt", "dangling", "sub"}));
    EXPECT_TRUE(read.value(one).caseSensitive.has_value()) << "the probe answers for a folder it can write in";
    EXPECT_FALSE(read.value(gone).names);
    // The probe leaves nothing behind.
    EXPECT_EQ(QDir(one).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).size(), 5);

    // A folder that could not be read takes the names the pane lists there.
    const Folders keyedFolders = keyed(read, {{gone, {QStringLiteral("listed.md")}}});
    const QList<Row> got = rows({item(gone, "q.md")}, replacing("q", "listed"), keyedFolders);
    ASSERT_EQ(got.size(), 1);
    EXPECT_EQ(got.front().conflict, Conflict::taken);
    const QList<Row> hidden = rows({item(one, "a.txt")}, replacing("a.txt", ".hidden"), keyedFolders);
    EXPECT_EQ(hidden.front().conflict, Conflict::taken);

    // The folders to read: each once, in order; the pane's folder for an empty request.
    EXPECT_EQ(folders({item(kOne, "a"), item(kTwo, "b"), item(kOne, "c")}, gone), (QStringList{kOne, kTwo}));
    EXPECT_EQ(folders({}, gone), QStringList{gone});
}
