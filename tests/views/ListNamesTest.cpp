// Names as the list shows them, against `ls` decoded as UTF-8: characters beyond U+FFFF whose
// low surrogate looks like a byte that is not UTF-8 (📁, U+20080) stay whole everywhere a name
// is shown, and only real bytes that are not UTF-8 become U+FFFD. Real folders made by python,
// a real pane and the list's own rows.

#include "ListTableSupport.h"

#include "platform/Collation.h"
#include "views/FileTableNameCell.h"
#include "views/ListCellValues.h"

#include <algorithm>

using namespace wf;
using namespace wf::test;
using Coordinator = FileTableView::Coordinator;

namespace {

/// The names `ls` prints for `folder`, decoded as UTF-8 (python: U+FFFD for what does not
/// decode), sorted as bytes.
QStringList lsNamesDecoded(const QString &folder)
{
    const ProcessResult result = run(QStringLiteral("sh"),
                                     {QStringLiteral("-c"),
                                      QStringLiteral("ls -1 -- \"$0\" | python3 -c 'import sys; "
                                                     "sys.stdout.buffer.write(sys.stdin.buffer.read().decode(\"utf-8\", \"replace\").encode())'"),
                                      folder});
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    QStringList names = QString::fromUtf8(result.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    names.sort();
    return names;
}

QStringList sortedNames(QStringList names)
{
    names.sort();
    return names;
}

class ListNames : public ListTest
{
protected:
    TempTree tree;
};

} // namespace

TEST_F(ListNames, NamesShowWholeInTheListSortSearchTypeToSelectAndRenameAsLsDecodesThem)
{
    const QString folder = platform::canonicalPath(tree("names"));
    tree.dir(QStringLiteral("names"));
    // Made by python from their bytes, the lone high surrogate with "surrogatepass", which
    // no UTF-8 encoder writes.
    const ProcessResult made = run(QStringLiteral("python3"), {QStringLiteral("-c"), QStringLiteral(R"(
import os, sys
folder = os.fsencode(sys.argv[1])
names = ['\U0001F4C1 a.txt', '\U0001F4C2 b.txt', '\U0001F600 c.txt', '\U00020080 d.txt',
         '\uFFFD f.txt', '\ud83d g.txt']
raw = [n.encode('utf-8', 'surrogatepass') for n in names] + [b'caf\xe9 e.txt']
for name in raw:
    os.close(os.open(os.path.join(folder, name), os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o644))
)"), folder});
    ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
    // The temporary tree cannot remove names that are not UTF-8 itself.
    struct Cleanup {
        QString folder;
        ~Cleanup() { run(QStringLiteral("rm"), {QStringLiteral("-rf"), QStringLiteral("--"), folder}); }
    } cleanup{folder};

    const QStringList expected = lsNamesDecoded(folder);
    ASSERT_EQ(expected.size(), 7);
    // What python's decoding gives, so that the oracle itself is what the names should show.
    EXPECT_TRUE(expected.contains(QStringLiteral("\U0001F4C1 a.txt")));
    EXPECT_TRUE(expected.contains(QStringLiteral("\U00020080 d.txt")));
    EXPECT_TRUE(expected.contains(QStringLiteral("caf\uFFFD e.txt")));
    EXPECT_TRUE(expected.contains(QStringLiteral("\uFFFD\uFFFD\uFFFD g.txt")));

    ListTable list(folder);
    Coordinator &c = *list.coordinator;
    ASSERT_EQ(c.rowCount(), 7);

    // The listing and every row's shown name, cell text and rename pre-fill.
    QStringList listed, shown, typeSelect, prefilled;
    PermissionModes modes;
    for (int row = 0; row < c.rowCount(); ++row) {
        const FileItem *item = c.itemAt(row);
        ASSERT_NE(item, nullptr);
        listed << item->name;
        shown << cellText(*item, u"name", modes);
        typeSelect << c.typeSelectString(row).value_or(QString());
        list.pane->setSelection({item->url});
        list.pane->beginInlineRename(item->url);
        ASSERT_EQ(list.pane->renamingURL(), std::optional(item->url));
        FileTableNameCell cell;
        cell.configure(c.nameConfiguration(row));
        ASSERT_TRUE(cell.isRenaming());
        prefilled << cell.renameDraft();
        EXPECT_EQ(cell.name().text, item->name) << "the name cell draws the listed name";
        list.pane->cancelInlineRename();
    }
    EXPECT_EQ(sortedNames(listed), expected);
    EXPECT_EQ(sortedNames(shown), expected);
    EXPECT_EQ(sortedNames(typeSelect), expected);
    EXPECT_EQ(sortedNames(prefilled), expected);

    // Sorted by name, the rows are in the order of the names people read.
    QStringList byCollation = expected;
    std::stable_sort(byCollation.begin(), byCollation.end(), [](const QString &a, const QString &b) {
        return platform::localizedStandardCompare(a, b) < 0;
    });
    ASSERT_EQ(list.pane->sortKey(), SortKey::name);
    ASSERT_TRUE(list.pane->sortAscending());
    EXPECT_EQ(listed, byCollation);

    // Type-to-select finds a row by a character beyond U+FFFF.
    for (const QString &name : {QStringLiteral("\U00020080 d.txt"), QStringLiteral("\U0001F4C2 b.txt")}) {
        list.table.setCurrentIndex(c.index(list.rowOf(QStringLiteral("caf\uFFFD e.txt")), 0));
        list.table.keyboardSearch(QString()); // a fresh start, not the end of the last word
        list.table.keyboardSearch(name.left(2));
        EXPECT_EQ(list.table.currentIndex().row(), list.rowOf(name)) << name.toStdString();
    }

    // The search finds exactly the names whose shown text holds the typed text.
    for (const QString &query : {QStringLiteral("\U0001F4C1"), QStringLiteral("\U0001F4C2"), QStringLiteral("\U00020080"),
                                QStringLiteral("\U0001F600")}) {
        SCOPED_TRACE(query.toStdString());
        QStringList matching;
        for (const QString &name : expected) {
            if (name.contains(query))
                matching << name;
        }
        ASSERT_EQ(matching.size(), 1);
        list.pane->setSearchQuery(query);
        ASSERT_TRUE(waitUntil([&] { return list.pane->isSearching() && !list.pane->searchIsWorking(); }));
        QStringList found;
        for (const FileItem &item : list.pane->items())
            found << item.name;
        EXPECT_EQ(sortedNames(found), matching);
        list.pane->clearSearchQuery();
        ASSERT_TRUE(waitUntil([&] { return !list.pane->isSearching() && !list.pane->isLoading(); }));
    }
}
