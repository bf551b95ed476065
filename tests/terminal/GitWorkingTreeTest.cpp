// The working tree's summary, changed files and diff parsing, on real repositories and against
// git's own numbers.

#include "GitTestRepository.h"

#include "terminal/GitStatusService.h"
#include "terminal/GitWorkingTree.h"

#include "platform/Paths.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QRegularExpression>

#include <functional>

#include <sys/stat.h>

namespace wf {
namespace {

using namespace GitWorkingTree;
using test::GitTestRepository;

// Fixture for the tests that run git; the parser tests further down use plain TEST because they
// work on literal text and need no git.
class GitWorkingTreeQueries : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // GTEST_SKIP returns from SetUp at once and keeps the test body from running, so on a
        // machine without git these tests count as skipped instead of failed.
        if (!test::hasProgram(QStringLiteral("git")))
            GTEST_SKIP() << "git is not installed";
        // The test's folders lie inside the build tree, which may itself be a checkout.
        m_environment.set("GIT_CEILING_DIRECTORIES", test::sandboxDir());
    }
    // A member and not a local of SetUp, because the setting has to last through the test body,
    // where git is run.
    test::ScopedEnvironment m_environment;
};

// Turns a literal with NULs inside into a byte array. N counts the terminator the compiler adds,
// so N - 1 drops that one and keeps each \0 written in the text: "-\t-\tpic.png\0" keeps the NUL
// that ends its record. Building the array from a bare pointer would stop at the first NUL.
template <size_t N>
QByteArray bytes(const char (&text)[N])
{
    return QByteArray(text, N - 1);
}

// The result points into the list that was passed in, so it holds only while that list lives
// unchanged. It is null when no path matches exactly, which is why callers assert it before
// reading through it.
const FileChange *find(const QList<FileChange> &changes, const QString &path)
{
    for (const FileChange &change : changes) {
        if (change.path == path)
            return &change;
    }
    return nullptr;
}

// Keeps the order of the list, so comparing the result checks the sorting as well as the names.
QStringList pathsOf(const QList<FileChange> &changes)
{
    QStringList paths;
    for (const FileChange &change : changes)
        paths.append(change.path);
    return paths;
}

TEST_F(GitWorkingTreeQueries, OutsideAnyWorkingTreeThereIsNoSummary)
{
    test::TempTree plain;
    // This relies on the ceiling set in SetUp: if the build tree is a checkout, git would
    // otherwise search upwards from the plain folder and find that repository.
    EXPECT_EQ(summary(platform::fileUrl(plain.path())), std::nullopt);
    // A URL that is not a local file gives no summary either, though its path part looks like a
    // folder on this machine.
    EXPECT_EQ(summary(QUrl(QStringLiteral("sftp://host/tmp"))), std::nullopt);
}

// Before the first commit HEAD names nothing to compare with, so each staged line has to count as
// added.
TEST_F(GitWorkingTreeQueries, AFreshRepositoryComparesWithTheEmptyTree)
{
    GitTestRepository repo;
    repo.write(QStringLiteral("first.txt"), "one\ntwo\nthree\n");
    repo.git({QStringLiteral("add"), QStringLiteral("first.txt")});
    // Asks for "<root>/." on purpose: the root expected below is the plain top folder, without the
    // trailing dot.
    const std::optional<Summary> s = summary(repo.url(QStringLiteral(".")));
    ASSERT_TRUE(s);
    EXPECT_EQ(s->root, repo.url());
    EXPECT_EQ(s->branch, QStringLiteral("main"));
    EXPECT_EQ(s->files, 1);
    EXPECT_EQ(s->added, 3);
    EXPECT_EQ(s->removed, 0);
    const QList<FileChange> files = changes(*s);
    ASSERT_EQ(files.size(), 1);
    EXPECT_TRUE(files[0].isNew);
    EXPECT_EQ(files[0].addedLines(), 3);
    // The newline at the end closes the third line and does not start an empty fourth one.
    EXPECT_EQ(files[0].current, (QStringList{QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three")}));
}

// The commit and the edits come before the switch is set, since git would refuse to commit once it
// takes the repository for someone else's.
TEST_F(GitWorkingTreeQueries, ARepositoryOfAnotherOwnerIsRefusedAndNeverMadeSafe)
{
    GitTestRepository repo;
    repo.write(QStringLiteral("a.txt"), "one\n");
    repo.commitAll();
    repo.write(QStringLiteral("a.txt"), "two\n");
    repo.write(QStringLiteral("sub/b.txt"), "x\n");
    // Git's own switch for telling it that another user owns the repository.
    test::ScopedEnvironment owner;
    owner.set("GIT_TEST_ASSUME_DIFFERENT_OWNER", QStringLiteral("1"));
    // The refusal is checked from the top folder and from one below it. A refused summary carries
    // the folder that was asked about as its root, so for "sub" the root is "sub" and not the top
    // of the repository.
    for (const QString &folder : {QString(), QStringLiteral("sub")}) {
        // The local variable hides the function of the same name, hence the qualified calls in
        // this test.
        const std::optional<Summary> summary = GitWorkingTree::summary(repo.url(folder));
        ASSERT_TRUE(summary) << folder.toStdString();
        EXPECT_TRUE(summary->refused);
        EXPECT_EQ(summary->root, repo.url(folder));
        EXPECT_EQ(summary->files, 0);
        // Asking for the changes of a refused summary must be harmless and give an empty list.
        EXPECT_TRUE(GitWorkingTree::changes(*summary).isEmpty());
    }
    // These are the two places for a user's git configuration under the test's own HOME and
    // XDG_CONFIG_HOME. A safe.directory entry added to get past the refusal would show up in one
    // of them.
    EXPECT_FALSE(QFile::exists(repo.home() + QStringLiteral("/.gitconfig"))) << "something was written to a safe list";
    EXPECT_FALSE(QFile::exists(repo.home() + QStringLiteral("/.config/git/config")));
    // Outside any repository there is still no summary, and a readable one is not refused.
    test::TempTree outside;
    // The switch is still set here, so having no repository must not be mistaken for a refused
    // one.
    EXPECT_FALSE(GitWorkingTree::summary(platform::fileUrl(outside.path())));
    owner.unset("GIT_TEST_ASSUME_DIFFERENT_OWNER");
    // The same repository with the switch gone: the two files are the edited a.txt and the
    // untracked sub/b.txt.
    const std::optional<Summary> readable = GitWorkingTree::summary(repo.url());
    ASSERT_TRUE(readable);
    EXPECT_FALSE(readable->refused);
    EXPECT_EQ(readable->files, 2);
}

// Detaching stays on the same commit, so the working tree is unchanged and the branch name is the
// one thing that differs.
TEST_F(GitWorkingTreeQueries, ADetachedHeadIsNamedByItsShortId)
{
    GitTestRepository repo;
    repo.write(QStringLiteral("a.txt"), "a\n");
    repo.commitAll();
    repo.git({QStringLiteral("checkout"), QStringLiteral("-q"), QStringLiteral("--detach")});
    // The expected id is asked of git because the hash depends on the time of the commit and git
    // picks the length of the short form.
    const QString id = QString::fromUtf8(repo.git({QStringLiteral("rev-parse"), QStringLiteral("--short"), QStringLiteral("HEAD")}).out.trimmed());
    const std::optional<Summary> s = summary(repo.url());
    ASSERT_TRUE(s);
    EXPECT_EQ(s->branch, id);
    EXPECT_EQ(s->files, 0);
}

// One fixture: `build` fills a freshly initialised repository, `check` gets what the queries made
// of it. Both return void, as ASSERT_* needs, and a failed ASSERT_* leaves just that lambda, so
// the loop goes on.
struct ChangesCase {
    const char *name;
    std::function<void(GitTestRepository &)> build;
    std::function<void(const Summary &, const QList<FileChange> &)> check;
};

TEST_F(GitWorkingTreeQueries, SummaryAndChangesOfEachFixture)
{
    const QList<ChangesCase> cases = {
        {"a binary file counts as one file without lines",
         [](GitTestRepository &r) {
             // The length is given because the contents start with a NUL; taken as a C string they
             // would be empty. The NUL is also what makes git treat the file as binary.
             r.write(QStringLiteral("image.bin"), QByteArray("\x00\x01\x02", 3));
             r.commitAll();
             r.write(QStringLiteral("image.bin"), QByteArray("\x00\x03\x04\x05", 4));
         },
         [](const Summary &s, const QList<FileChange> &files) {
             EXPECT_EQ(s.files, 1);
             EXPECT_EQ(s.added, 0);
             EXPECT_EQ(s.removed, 0);
             ASSERT_EQ(files.size(), 1);
             EXPECT_TRUE(files[0].isBinary);
             EXPECT_TRUE(files[0].hunks.isEmpty());
             // nullopt means there are no present lines to show, which differs from a text file
             // that has none.
             EXPECT_EQ(files[0].current, std::nullopt);
         }},
        {"only the first 200 untracked files count their lines",
         [](GitTestRepository &r) {
             r.write(QStringLiteral("keep.txt"), "k\n");
             r.commitAll();
             // Padding to three digits gives f000 to f249. With two lines in each file, 250 files
             // are counted but just 200 * 2 = 400 lines.
             for (int i = 0; i < 250; ++i)
                 r.write(QStringLiteral("new/f%1.txt").arg(i, 3, 10, QLatin1Char('0')), "one\ntwo\n");
         },
         [](const Summary &s, const QList<FileChange> &files) {
             EXPECT_EQ(s.files, 250);
             EXPECT_EQ(s.added, 400);
             EXPECT_EQ(files.size(), 250) << "every untracked file is listed";
         }},
        {"an empty untracked file has no hunks and is text",
         [](GitTestRepository &r) {
             r.write(QStringLiteral("keep.txt"), "k\n");
             r.commitAll();
             // Empty contents still create the file, since opening it for writing is enough.
             r.write(QStringLiteral("empty.txt"), {});
         },
         [](const Summary &s, const QList<FileChange> &files) {
             EXPECT_EQ(s.files, 1);
             ASSERT_EQ(files.size(), 1);
             EXPECT_FALSE(files[0].isBinary);
             EXPECT_TRUE(files[0].hunks.isEmpty());
             // An empty list, not nullopt: the file was read as text and holds no lines.
             EXPECT_EQ(files[0].current, QStringList());
             EXPECT_TRUE(files[0].rows().isEmpty());
         }},
        {"text files up to 1 MiB are read, one byte more is not text",
         [](GitTestRepository &r) {
             r.write(QStringLiteral("keep.txt"), "k\n");
             r.commitAll();
             // Each piece is 16 bytes, so 65536 of them give exactly 1048576 bytes. Cutting one
             // byte and adding a newline keeps that size and makes sure the last byte ends a line,
             // so limit.txt has 65536 lines.
             QByteArray text;
             while (text.size() < 1048576)
                 text += "0123456789abcde\n";
             text.truncate(1048575);
             text += '\n';
             r.write(QStringLiteral("limit.txt"), text);
             // One byte beyond the limit, and the file is reported as binary though all of it is
             // plain text.
             r.write(QStringLiteral("over.txt"), text + "x");
         },
         [](const Summary &, const QList<FileChange> &files) {
             const FileChange *limit = find(files, QStringLiteral("limit.txt"));
             const FileChange *over = find(files, QStringLiteral("over.txt"));
             ASSERT_TRUE(limit && over);
             EXPECT_FALSE(limit->isBinary);
             // value(0) yields a default hunk when there is none, so a missing hunk fails the
             // comparison instead of reading past the end of the list.
             EXPECT_EQ(limit->hunks.value(0).newCount, 65536);
             EXPECT_TRUE(over->isBinary);
         }},
        {"a link to a device is a binary entry, a FIFO in a changed file's place no text",
         [](GitTestRepository &r) {
             r.write(QStringLiteral("keep.txt"), "k\n");
             r.write(QStringLiteral("piped.txt"), "k\n");
             r.commitAll();
             // Reading through this link would never reach an end of file.
             ASSERT_EQ(::symlink("/dev/zero", QFile::encodeName(r.path(QStringLiteral("zero"))).constData()), 0);
             // A tracked file replaced by a FIFO: git reports a change at that path, and a plain
             // open for reading would wait for a writer that never comes.
             QFile::remove(r.path(QStringLiteral("piped.txt")));
             ASSERT_EQ(::mkfifo(QFile::encodeName(r.path(QStringLiteral("piped.txt"))).constData(), 0600), 0);
             ASSERT_EQ(::mkfifo(QFile::encodeName(r.path(QStringLiteral("pipe"))).constData(), 0600), 0);
         },
         [](const Summary &, const QList<FileChange> &files) {
             const FileChange *zero = find(files, QStringLiteral("zero"));
             ASSERT_TRUE(zero) << pathsOf(files).join(QLatin1Char(',')).toStdString();
             EXPECT_TRUE(zero->isBinary);
             EXPECT_EQ(zero->current, std::nullopt);
             // An empty list would mean that something here was read as an empty text file. The
             // entries may have no present lines, but must not claim to be empty text.
             for (const FileChange &file : files)
                 EXPECT_NE(file.current, std::optional<QStringList>(QStringList())) << file.path.toStdString();
         }},
        {"one Latin-1 line fails nothing",
         [](GitTestRepository &r) {
             // The bytes \xe9 and \xef are letters in Latin-1 but broken sequences in UTF-8. The
             // second file is there to show that one undecodable file leaves its neighbour's text
             // intact.
             r.write(QStringLiteral("latin.txt"), "caf\xe9\n");
             r.write(QStringLiteral("utf8.txt"), "one\n");
             r.commitAll();
             r.write(QStringLiteral("latin.txt"), "na\xefve\n");
             r.write(QStringLiteral("utf8.txt"), "tw\xc3\xb6\n");
         },
         [](const Summary &s, const QList<FileChange> &files) {
             EXPECT_EQ(s.files, 2);
             ASSERT_EQ(pathsOf(files), (QStringList{QStringLiteral("latin.txt"), QStringLiteral("utf8.txt")}));
             // value(0) returns a copy of the hunk; binding a reference to its member keeps that
             // copy alive until the end of the lambda.
             const QList<Line> &latin = files[0].hunks.value(0).lines;
             ASSERT_EQ(latin.size(), 2);
             // The bad byte becomes U+FFFD in the diff's line, written here as its UTF-8 bytes.
             EXPECT_EQ(latin[1].text, QString::fromUtf8("na\xef\xbf\xbdve"));
             EXPECT_EQ(files[0].current, std::nullopt) << "not UTF-8: no present lines";
             EXPECT_EQ(files[1].hunks.value(0).lines.value(1).text, QString::fromUtf8("tw\xc3\xb6"));
         }},
        {"spaces, a rename and a deletion",
         [](GitTestRepository &r) {
             r.write(QStringLiteral("with space/a b.txt"), "1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n");
             r.write(QStringLiteral("old name.txt"), "a long enough text for git to see the rename\nsecond\n");
             r.write(QStringLiteral("gone.txt"), "1\n2\n3\n");
             r.commitAll();
             r.write(QStringLiteral("with space/a b.txt"), "1\n2\n3\n4\n5\nfive and a half\n6\n7\n8\n9\n10\n");
             // The contents stay the same, so the rename adds nothing to the line counts and has
             // no hunks.
             r.git({QStringLiteral("mv"), QStringLiteral("old name.txt"), QStringLiteral("new name.txt")});
             r.git({QStringLiteral("rm"), QStringLiteral("-q"), QStringLiteral("gone.txt")});
         },
         [](const Summary &s, const QList<FileChange> &files) {
             EXPECT_EQ(s.files, 3);
             // The one added line is "five and a half"; the three removed ones are the whole of
             // gone.txt.
             EXPECT_EQ(s.added, 1);
             EXPECT_EQ(s.removed, 3);
             ASSERT_EQ(pathsOf(files), (QStringList{QStringLiteral("gone.txt"), QStringLiteral("new name.txt"),
                                                    QStringLiteral("with space/a b.txt")}));
             EXPECT_TRUE(files[0].isDeleted);
             EXPECT_EQ(files[0].current, std::nullopt);
             // Gaps stand for unchanged lines of the present file, and a deleted file has none.
             for (const Row &row : files[0].rows())
                 EXPECT_TRUE(std::holds_alternative<Line>(row)) << "a deleted file has no gap rows";
             EXPECT_EQ(files[1].oldPath, QStringLiteral("old name.txt"));
             EXPECT_TRUE(files[1].hunks.isEmpty());
             const QList<Row> rows = files[2].rows();
             ASSERT_FALSE(rows.isEmpty());
             EXPECT_EQ(rows.first(), Row(Gap{1, 2}));
             EXPECT_EQ(rows.last(), Row(Gap{10, 11}));
         }},
    };
    for (const ChangesCase &c : cases) {
        SCOPED_TRACE(c.name);
        // A new repository for each case, so no fixture sees the files or commits of another.
        GitTestRepository repo;
        c.build(repo);
        const std::optional<Summary> s = summary(repo.url());
        ASSERT_TRUE(s);
        const QList<FileChange> files = changes(*s);
        c.check(*s, files);
    }
}

TEST_F(GitWorkingTreeQueries, TextLinesNeverFollowALinkNorWaitOnAFifo)
{
    test::TempTree tree;
    const QString fifo = tree(QStringLiteral("pipe"));
    // Nothing ever writes to this FIFO, so a blocking open would hang the test instead of failing
    // it.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    tree.symlink(QStringLiteral("zero"), QStringLiteral("/dev/zero"));
    tree.file(QStringLiteral("real.txt"), "one\r\ntwo");
    // The target is a readable text file, so the nullopt below must come from the link itself and
    // not from what it points to.
    tree.symlink(QStringLiteral("link.txt"), tree(QStringLiteral("real.txt")));
    EXPECT_EQ(textLines(fifo), std::nullopt);
    EXPECT_EQ(textLines(tree(QStringLiteral("zero"))), std::nullopt);
    EXPECT_EQ(textLines(tree(QStringLiteral("link.txt"))), std::nullopt);
    EXPECT_EQ(textLines(QStringLiteral("/dev/zero")), std::nullopt);
    // Lines are split at \n alone: the \r stays with its line, and a last line without a newline
    // still counts.
    EXPECT_EQ(textLines(tree(QStringLiteral("real.txt"))), (QStringList{QStringLiteral("one\r"), QStringLiteral("two")}));
}

TEST_F(GitWorkingTreeQueries, ChangedFilesComeSortedInTheFileNameOrder)
{
    GitTestRepository repo;
    for (const char *name : {"b.txt", "A.txt", "file10.txt", "file2.txt", "a.txt"})
        repo.write(QString::fromLatin1(name), "x\n");
    const std::optional<Summary> s = summary(repo.url());
    ASSERT_TRUE(s);
    // Digits compare as numbers: file2.txt comes before file10.txt, where a plain byte order would
    // put file10.txt first.
    EXPECT_EQ(pathsOf(changes(*s)), (QStringList{QStringLiteral("A.txt"), QStringLiteral("a.txt"), QStringLiteral("b.txt"),
                                                 QStringLiteral("file2.txt"), QStringLiteral("file10.txt")}));
}

// ---- Against git itself -------------------------------------------------------------------------

TEST_F(GitWorkingTreeQueries, ParsedDiffsAgreeWithGitsNumbersAndTheWorkingFiles)
{
    GitTestRepository repo;
    QStringList names;
    // Each ninth line holds a tab, which also separates numstat's fields, and the text has to pass
    // through the diff unchanged.
    for (int f = 0; f < 4; ++f) {
        QByteArray text;
        for (int line = 1; line <= 120; ++line)
            text += "file " + QByteArray::number(f) + " line " + QByteArray::number(line) + (line % 9 == 0 ? "\ttabbed" : "") + '\n';
        // arg() replaces both %1 at once, so file 2 is "dir 2/f2.txt", a path with a space in it.
        names.append(QStringLiteral("dir %1/f%1.txt").arg(f));
        repo.write(names.last(), text);
    }
    repo.commitAll();
    // A dozen scattered edits: changes, insertions, deletions, at the edges and inside.
    for (int f = 0; f < 4; ++f) {
        QFile file(repo.path(names[f]));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        QList<QByteArray> lines = file.readAll().split('\n');
        file.close();
        // The text ends in a newline, so the split leaves an empty last element; keeping it would
        // add a blank line on writing.
        lines.removeLast();
        // Indices 0, 3, 6 and 9: in file 0 the very first line changes, in the others there are
        // unchanged lines above the edit.
        lines[f * 3] = "changed first stretch";
        lines.insert(40 + f, "inserted line");
        // The same call twice removes two neighbouring lines, because the list closes up after the
        // first. With the insertion above, 120 + 1 - 2 = 119 lines remain, so index 100 exists.
        lines.removeAt(70 + f * 2);
        lines.removeAt(70 + f * 2);
        lines[100] = "changed near the end";
        if (f % 2 == 0)
            lines.append("appended at the end");
        repo.write(names[f], lines.join('\n') + (f == 3 ? "" : "\n"));
    }

    const std::optional<Summary> s = summary(repo.url());
    ASSERT_TRUE(s);
    const QList<FileChange> files = changes(*s);
    ASSERT_EQ(files.size(), 4);

    // Per-file numbers from git's numstat.
    const QByteArray numstat = repo.git({QStringLiteral("-c"), QStringLiteral("core.quotepath=false"), QStringLiteral("diff"),
                                         QStringLiteral("HEAD"), QStringLiteral("--numstat")})
                                   .out;
    int added = 0;
    int removed = 0;
    for (const QByteArray &record : numstat.split('\n')) {
        const QList<QByteArray> fields = record.split('\t');
        // Skips the empty element after the last newline; a record has exactly three fields:
        // added, removed and path.
        if (fields.size() != 3)
            continue;
        const FileChange *file = find(files, QString::fromUtf8(fields[2]));
        ASSERT_TRUE(file) << fields[2].toStdString();
        EXPECT_EQ(file->addedLines(), fields[0].toInt()) << file->path.toStdString();
        EXPECT_EQ(file->removedLines(), fields[1].toInt()) << file->path.toStdString();
        added += fields[0].toInt();
        removed += fields[1].toInt();
    }
    // The totals can equal git's sums because nothing in this repository is untracked, and numstat
    // would leave such files out.
    EXPECT_EQ(s->added, added);
    EXPECT_EQ(s->removed, removed);

    for (const FileChange &file : files) {
        SCOPED_TRACE(file.path.toStdString());
        ASSERT_TRUE(file.current);
        // Each numbered line is the working file's line of that number.
        for (const Hunk &hunk : file.hunks) {
            for (const Line &line : hunk.lines) {
                // A removed line no longer exists in the working file, so it has no number.
                if (line.kind == Line::Kind::removed) {
                    EXPECT_EQ(line.number, std::nullopt);
                    continue;
                }
                ASSERT_TRUE(line.number);
                ASSERT_LE(*line.number, file.current->size());
                // Line numbers start at 1 and list indices at 0.
                EXPECT_EQ(file.current->at(*line.number - 1), line.text);
            }
        }
        // The hunk headers are git's.
        const QByteArray diff = repo.git({QStringLiteral("diff"), QStringLiteral("HEAD"), QStringLiteral("-U3"),
                                          QStringLiteral("--"), file.path})
                                    .out;
        // Captures the new side's start and its count, which git leaves out when it is 1. The
        // multiline option lets ^ match at each line of the diff and not just at its start.
        static const QRegularExpression header(QStringLiteral("^@@ -[0-9,]+ \\+([0-9]+)(?:,([0-9]+))? @@"),
                                               QRegularExpression::MultilineOption);
        QList<std::pair<int, int>> expected;
        for (auto match = header.globalMatch(QString::fromUtf8(diff)); match.hasNext();) {
            const QRegularExpressionMatch m = match.next();
            // A group that took no part in the match is a null string: "+5" gives (5, 1) and
            // "+5,0" gives (5, 0).
            expected.append({m.captured(1).toInt(), m.captured(2).isNull() ? 1 : m.captured(2).toInt()});
        }
        QList<std::pair<int, int>> parsed;
        for (const Hunk &hunk : file.hunks)
            parsed.append({hunk.newStart, hunk.newCount});
        EXPECT_EQ(parsed, expected);
        // Rows cover every line of the working file exactly once, in order.
        int nextLine = 1;
        for (const Row &row : file.rows()) {
            // Both ends of a gap belong to it, so the next row starts at last + 1. Rows of removed
            // lines have no number and leave the count where it is.
            if (const Gap *gap = std::get_if<Gap>(&row)) {
                EXPECT_EQ(gap->first, nextLine);
                nextLine = gap->last + 1;
            } else if (const Line &line = std::get<Line>(row); line.number) {
                EXPECT_EQ(*line.number, nextLine);
                nextLine = *line.number + 1;
            }
        }
        // The walk has to end just past the last line: file 0 has 120 lines after its edits, so it
        // ends at 121. This catches a missing gap at the end.
        EXPECT_EQ(nextLine, file.current->size() + 1);
    }
}

// ---- Parsers ------------------------------------------------------------------------------------

TEST(GitWorkingTreeParsers, Numstat)
{
    // In a rename record the path after the second tab is empty and two names follow, each ended
    // by a NUL. The first literal is split before the 5 because "\05" would be read as a single
    // octal escape.
    const struct {
        const char *name;
        QByteArray output;
        QList<std::pair<int, int>> pairs;
    } cases[] = {
        {"a rename record, then a plain one", bytes("3\t1\t\0old.txt\0new.txt\0" "5\t0\tplain.txt\0"),
         {{3, 1}, {5, 0}}},
        {"binary counts as zero", bytes("-\t-\tpic.png\0"), {{0, 0}}},
        {"a truncated rename stops at the end", bytes("1\t2\t\0old\0"), {{1, 2}}},
        {"nothing", QByteArray(), {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(parseNumstat(c.output), c.pairs) << c.name;
}

TEST(GitWorkingTreeParsers, HunkHeadersAndRanges)
{
    // The tuple holds the old count, the new start and the new count. The old start, 3 here, is
    // not returned, and a missing count means 1.
    EXPECT_EQ(parseHunkHeader("@@ -3 +3,2 @@"), (std::tuple{1, 3, 2}));
    EXPECT_EQ(parseHunkHeader("@@ -10,7 +12,9 @@ int main()"), (std::tuple{7, 12, 9}));
    EXPECT_EQ(parseHunkHeader("@@ -0,0 +1 @@"), (std::tuple{0, 1, 1}));
    // The signs must come in git's order, old side first; swapped ones are refused.
    EXPECT_EQ(parseHunkHeader("@@ +1 -1 @@"), std::nullopt);
    EXPECT_EQ(parseHunkHeader("@@ -x +1 @@"), std::nullopt);
    EXPECT_EQ(parseRange("+1"), (std::pair{1, 1}));
    // The sign is dropped, and a written count of 0 stays 0.
    EXPECT_EQ(parseRange("-4,0"), (std::pair{4, 0}));
    // An unreadable count falls back to 1, while a missing start, as in the next case, makes the
    // whole range fail.
    EXPECT_EQ(parseRange("+5,z"), (std::pair{5, 1}));
    EXPECT_EQ(parseRange("+"), std::nullopt);
    EXPECT_EQ(parseRange(""), std::nullopt);
}

TEST(GitWorkingTreeParsers, RowsFoldTheUnchangedStretches)
{
    FileChange file;
    QStringList current;
    for (int i = 1; i <= 100; ++i)
        current.append(QString::number(i));
    file.hunks = {{10, 7, {{Line::Kind::context, QStringLiteral("10"), 10}}},
                  {50, 0, {{Line::Kind::removed, QStringLiteral("gone"), std::nullopt}}}};
    EXPECT_EQ(file.rows(), (QList<Row>{Line{Line::Kind::context, QStringLiteral("10"), 10},
                                       Line{Line::Kind::removed, QStringLiteral("gone"), std::nullopt}}))
        << "no gaps without present lines";
    file.current = current;
    EXPECT_EQ(file.rows(), (QList<Row>{Gap{1, 9}, Line{Line::Kind::context, QStringLiteral("10"), 10}, Gap{17, 50},
                                       Line{Line::Kind::removed, QStringLiteral("gone"), std::nullopt}, Gap{51, 100}}));
    // Without hunks there are no rows at all, not one gap over the whole file, even though the
    // present lines are still set.
    file.hunks.clear();
    EXPECT_TRUE(file.rows().isEmpty());
}

TEST(GitWorkingTreeParsers, DiffSections)
{
    // The first path contains " b/", so its "diff --git" line alone does not show where the old
    // name ends. The sections that follow cover a deletion, a rename without hunks, a new binary
    // file and a bare header.
    const QByteArray diff = "diff --git a/with b/space.txt b/with b/space.txt\n"
                            "index 1..2 100644\n"
                            "--- a/with b/space.txt\n"
                            "+++ b/with b/space.txt\n"
                            "@@ -1,2 +1,2 @@\n"
                            "-old\n"
                            "\\ No newline at end of file\n"
                            "+new\n"
                            " kept\n"
                            "diff --git a/gone.txt b/gone.txt\n"
                            "deleted file mode 100644\n"
                            "--- a/gone.txt\n"
                            "+++ /dev/null\n"
                            "@@ -1 +0,0 @@\n"
                            "-bye\n"
                            "diff --git a/old.txt b/new.txt\n"
                            "similarity index 100%\n"
                            "rename from old.txt\n"
                            "rename to new.txt\n"
                            "diff --git a/pic.png b/pic.png\n"
                            "new file mode 100644\n"
                            "Binary files /dev/null and b/pic.png differ\n"
                            "diff --git a/touched.txt b/touched.txt\n";
    const QList<FileChange> files = parseDiff(diff);
    ASSERT_EQ(files.size(), 4) << "a header alone (stat data changed) is no change";
    EXPECT_EQ(files[0].path, QStringLiteral("with b/space.txt"));
    ASSERT_EQ(files[0].hunks.size(), 1);
    EXPECT_EQ(files[0].hunks[0].lines,
              (QList<Line>{{Line::Kind::removed, QStringLiteral("old"), std::nullopt},
                           {Line::Kind::added, QStringLiteral("new"), 1},
                           {Line::Kind::context, QStringLiteral("kept"), 2}}));
    EXPECT_EQ(files[1].path, QStringLiteral("gone.txt")) << "+++ /dev/null keeps the path";
    EXPECT_TRUE(files[1].isDeleted);
    EXPECT_EQ(files[1].removedLines(), 1);
    EXPECT_EQ(files[2].path, QStringLiteral("new.txt"));
    EXPECT_EQ(files[2].oldPath, QStringLiteral("old.txt"));
    EXPECT_TRUE(files[3].isBinary);
    EXPECT_TRUE(files[3].isNew);
}

TEST(GitWorkingTreeParsers, RepositoryFilterNamesKeepOnlyTheRepositorysOwn)
{
    // The input alternates a scope and a key, each ended by a NUL. A filter's name may hold dots,
    // spaces and "=", so it runs from after "filter." to the last dot: "filter.a.b.clean" gives
    // "a.b".
    const QByteArray output = bytes("global\0filter.lfs.clean\0local\0filter.a.b.clean\0worktree\0filter.x y=z.process\0"
                                    "local\0filter.a.b.smudge\0system\0filter.sys.clean\0");
    // The global and system filters are left out, the worktree's is kept, and "a.b" appears once
    // although two of its keys are listed.
    EXPECT_EQ(repositoryFilterNames(output), (QStringList{QStringLiteral("a.b"), QStringLiteral("x y=z")}));
}

} // namespace
} // namespace wf
