/*
 * Checks how a paste takes files that another program serves late, slowly or not at all. The first
 * fixture calls the steps directly: materialize with its retries, copyPlaceholders, the staging
 * folder, landing and the source's name. The second puts URLs on the clipboard, describes part of
 * its tree as a foreign mount and runs pasteFromAnotherApp to its answer. There the paste's waits
 * follow a manual clock while copies run on a real thread, and the loop in paste() moves both
 * along. Mount table, clock, copy hooks and transfer service are shared state, set before a paste
 * and unset in TearDown.
 */
#include "operations/CrossAppPaste.h"
#include "activity/ActivityLog.h"
#include "model/MountTable.h"
#include "operations/FileClipboard.h"
#include "operations/FileTransferService.h"
#include "operations/FileTreeOracles.h"
#include "operations/TransferNotifier.h"
#include "platform/Paths.h"
#include "platform/TimeSource.h"
#include "platform/UndoManager.h"
#include "platform/MimeApplications.h"
#include "support/SshfsMount.h"
#include "support/TestSupport.h"
#include "operations/NotesAppEntry.h"

#include <QtCore/QDirIterator>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QMimeData>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>

#include <QCoro/QCoroTask>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <atomic>
#include <mutex>
#include <thread>

using namespace wf;
using namespace wf::crossapp;
using wf::test::TempTree;
using namespace std::chrono_literals;

namespace {

/// Lines the "paste" and "transfer-tail" categories logged while the object lived, each
/// prefixed with its category's last word.
class TailLog
{
public:
    // Clears the recording before the handler goes in, so each object starts from an empty list.
    // The list is static, so two objects alive at once would share it and the second would wipe
    // the first one's lines.
    TailLog()
    {
        const std::lock_guard lock(mutex());
        lines().clear();
        m_previous = qInstallMessageHandler(&TailLog::handle);
    }
    // Puts back the handler found at construction. Objects must therefore end in the reverse order
    // of their creation, which scoping gives.
    ~TailLog() { qInstallMessageHandler(m_previous); }
    // Returns a copy made under the lock, so a test can filter the lines while a copy thread is
    // still logging.
    QStringList taken() const
    {
        const std::lock_guard lock(mutex());
        return lines();
    }

private:
    // A Qt message handler is a plain function and gets no object, so the lock and the list are
    // function statics that handle() can reach.
    static std::mutex &mutex()
    {
        static std::mutex shared;
        return shared;
    }
    static QStringList &lines()
    {
        static QStringList recorded;
        return recorded;
    }
    // May run on whichever thread logs, hence the lock around the append. Messages of other
    // categories are dropped while the object lives, not passed on to the previous handler.
    static void handle(QtMsgType, const QMessageLogContext &context, const QString &message)
    {
        // The category pointer can be null; it becomes an empty array, which matches neither name.
        const QByteArray category = context.category ? QByteArray(context.category) : QByteArray();
        const std::lock_guard lock(mutex());
        if (category == "com.fenwickery.wrenfold.paste")
            lines().append(QStringLiteral("paste: ") + message);
        else if (category == "com.fenwickery.wrenfold.transfer-tail")
            lines().append(QStringLiteral("tail: ") + message);
    }
    QtMessageHandler m_previous = nullptr;
};

// Uses lstat, so a symbolic link counts as existing even when its target is gone.
bool exists(const QString &path)
{
    struct stat status {};
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0;
}

/// A source that a serving program fills only at a given try (0: never).
struct ScriptedSource {
    explicit ScriptedSource(int deliverAt) : deliverAt(deliverAt) {}

    int deliverAt = 0;
    int calls = 0;
    QList<std::chrono::milliseconds> pauses;

    // The lambdas hold `this`, so the ScriptedSource must outlive the hooks it hands out.
    MaterializeHooks hooks()
    {
        MaterializeHooks made;
        made.copy = [this](const QString &, const QString &destination, bool, const ChunkedCopier::Hooks &) {
            ++calls;
            // calls has just been raised and so counts from 1. With deliverAt 3, calls 1 and 2
            // return false and the third writes the file; 0 is never reached.
            if (calls != deliverAt)
                return false;
            QFile out(destination);
            EXPECT_TRUE(out.open(QIODevice::WriteOnly));
            out.write("delivered");
            return true;
        };
        // Records the pause instead of sleeping. The test stays quick and can check both how many
        // pauses were asked for and how long each was.
        made.pause = [this](std::chrono::milliseconds pause, PasteCancel &) { pauses.append(pause); };
        return made;
    }
};

QStringList retryLines(const QStringList &log)
{
    return log.filter(QStringLiteral(": retry #"));
}

} // namespace

// Holds what the direct calls need. GoogleTest builds a new fixture for each test, so a cancelled
// PasteCancel or leftover growth does not reach the next test.
class CrossAppPaste : public ::testing::Test
{
public:
    void SetUp() override
    {
        staging = tree.dir(QStringLiteral("staging"));
        // The 3000 bytes come back later as the size= figure in the log and as the growth of a
        // real copy.
        source = tree.file(QStringLiteral("served/report.pdf"), QByteArray(3000, 'r'));
    }

    TempTree tree;
    QString staging;
    QString source;
    PasteCancel cancel;
    PendingGrowth growth;
};

TEST_F(CrossAppPaste, TriesUntilTheSourceDeliversAtMostFourTimes)
{
    struct Case {
        int deliverAt;
        int tries;
        QStringList retries;
        bool landed;
    };
    // Row two traced: tries 1 and 2 fail, retries #2 and #3 are logged, two pauses are taken and
    // the third try lands. In row three all four tries fail, so there are three retry lines and no
    // file.
    const Case cases[] = {
        {1, 1, {}, true},
        {3, 3, {QStringLiteral("paste: materialize report.pdf: retry #2"), QStringLiteral("paste: materialize report.pdf: retry #3")}, true},
        {0, 4,
         {QStringLiteral("paste: materialize report.pdf: retry #2"), QStringLiteral("paste: materialize report.pdf: retry #3"),
          QStringLiteral("paste: materialize report.pdf: retry #4")},
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.deliverAt);
        const QString destination = staging + QStringLiteral("/report.pdf");
        // Rows share one destination name. A file left by the row before would make materialize
        // return 0 without trying.
        QFile::remove(destination);
        ScriptedSource served{c.deliverAt};
        // Created anew for each row, so the counts below belong to this row alone.
        const TailLog log;
        const int tries = materialize(source, destination, cancel, growth, served.hooks());
        EXPECT_EQ(tries, c.tries);
        EXPECT_EQ(served.calls, c.tries);
        EXPECT_EQ(retryLines(log.taken()), c.retries);
        // One pause fewer than tries: a pause stands between two tries, and none follows the last
        // one, whether it delivered or failed.
        EXPECT_EQ(served.pauses, QList<std::chrono::milliseconds>(c.tries - 1, kRetryPause));
        EXPECT_EQ(exists(destination), c.landed);
        const QStringList granted = log.taken().filter(QStringLiteral("coordination granted"));
        // A failed try logs a grant line as well, so the grants count tries, not successes.
        EXPECT_EQ(granted.size(), c.tries);
        // Every try but a delivering one failed to open the source.
        EXPECT_EQ(granted.filter(QStringLiteral("plateaued (error)")).size(), c.landed ? c.tries - 1 : c.tries);
        EXPECT_EQ(log.taken().filter(QStringLiteral("snapshot placed in")).size(), c.landed ? 1 : 0);
    }
}

TEST_F(CrossAppPaste, StopsWithoutATryForAPlacedDestinationOrACancelledPause)
{
    // Already there: nothing to read.
    const QString placed = tree.file(QStringLiteral("staging/report.pdf"), "earlier");
    // This source would deliver at its first call, so zero calls shows that the destination is
    // looked at before the source is asked.
    ScriptedSource first{1};
    EXPECT_EQ(materialize(source, placed, cancel, growth, first.hooks()), 0);
    EXPECT_EQ(first.calls, 0);
    // The name must be free again, or the second half would stop for the placed file and never
    // reach the pause.
    QFile::remove(placed);

    // Cancelled while waiting to retry: the wait ends the materialisation.
    ScriptedSource never{0};
    MaterializeHooks hooks = never.hooks();
    // Replaces the recording pause with one that cancels, as if the person gave up between two
    // tries. Exactly one call follows from it: the first try fails, the pause cancels, and try 2
    // never starts.
    hooks.pause = [](std::chrono::milliseconds, PasteCancel &pasteCancel) {
        pasteCancel.cancel();
    };
    materialize(source, placed, cancel, growth, hooks);
    EXPECT_EQ(never.calls, 1);
    EXPECT_TRUE(cancel.token.isCancelled()) << "the copier's token stops with the flag";
    EXPECT_FALSE(exists(placed));
}

TEST_F(CrossAppPaste, RealCopiesLogTheSourceAndFeedTheGrowth)
{
    // A file modified 100 s ago, a folder, and a source that is not there.
    const QString folder = tree.dir(QStringLiteral("served/album"));
    tree.file(QStringLiteral("served/album/one.jpg"), QByteArray(1500, 'a'));
    tree.file(QStringLiteral("served/album/two.jpg"), QByteArray(500, 'b'));
    // The age of 100 s is set on the source itself, so the mtimeAge figure in the log has a known
    // value.
    const struct utimbuf old {time(nullptr) - 100, time(nullptr) - 100};
    ASSERT_EQ(::utime(QFile::encodeName(source).constData(), &old), 0);

    const TailLog log;
    EXPECT_EQ(materialize(source, staging + QStringLiteral("/report.pdf"), cancel, growth), 1);
    // take() hands over what has gathered since the last take. The folder therefore gives 1500 +
    // 500 = 2000 below, not 5000 with the report's bytes added.
    EXPECT_EQ(growth.take(), 3000);
    EXPECT_EQ(materialize(folder, staging + QStringLiteral("/album"), cancel, growth), 1);
    EXPECT_EQ(growth.take(), 2000);
    EXPECT_EQ(test::run(QStringLiteral("diff"), {QStringLiteral("-r"), folder, staging + QStringLiteral("/album")}).exitCode, 0);

    // Only the pause is replaced. The copy hook stays empty, which leaves the real copier in use,
    // so the missing source fails in earnest kMaxTries times without the waits.
    MaterializeHooks noPause;
    noPause.pause = [](std::chrono::milliseconds, PasteCancel &) {};
    EXPECT_EQ(materialize(tree(QStringLiteral("served/gone.txt")), staging + QStringLiteral("/gone.txt"), cancel, growth,
                          noPause),
              kMaxTries);
    EXPECT_EQ(growth.take(), 0);

    const QStringList lines = log.taken();
    // Picks the opening line of each materialisation. Retry lines have "retry #" where this
    // pattern wants "size=", so gone.txt gives one line here despite its four tries.
    const QStringList firsts = lines.filter(QRegularExpression(QStringLiteral("^paste: materialize [^:]*: size=")));
    ASSERT_EQ(firsts.size(), 3) << lines.join(u'\n').toStdString();
    // A second may tick over between setting the time and reading it, so 101 s is accepted beside
    // 100 s.
    EXPECT_TRUE(firsts[0] == QStringLiteral("paste: materialize report.pdf: size=3000 mtimeAge=100s dir=0")
                || firsts[0] == QStringLiteral("paste: materialize report.pdf: size=3000 mtimeAge=101s dir=0"))
        << firsts[0].toStdString();
    // The figures for the folder are left open; only its name and dir=1 are fixed.
    EXPECT_TRUE(firsts[1].startsWith(QStringLiteral("paste: materialize album: size=")) && firsts[1].endsWith(QStringLiteral(" dir=1")))
        << firsts[1].toStdString();
    // A source that cannot be examined is logged with -1 for both size and age, which keeps it
    // apart from an empty file of size 0.
    EXPECT_EQ(firsts[2], QStringLiteral("paste: materialize gone.txt: size=-1 mtimeAge=-1s dir=0"));
    EXPECT_EQ(lines.filter(QStringLiteral("tail: gone.txt: coordination granted")).filter(QStringLiteral("(error)")).size(), kMaxTries);
    EXPECT_EQ(lines.filter(QStringLiteral("tail: report.pdf: snapshot placed in ")).size(), 1);
}

TEST_F(CrossAppPaste, ACopyThatNeverGrowsGivesTwoEqualFigures)
{
    // The serving program lets the open through only after a while and sends nothing.
    MaterializeHooks hooks;
    hooks.copy = [](const QString &, const QString &, bool, const ChunkedCopier::Hooks &copierHooks) {
        // The wait comes before the pause point, so it falls into the time before the open is let
        // through and gives the two figures a length worth comparing.
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        copierHooks.pausePoint();
        return false;
    };
    hooks.pause = [](std::chrono::milliseconds, PasteCancel &) {};
    const TailLog log;
    materialize(source, staging + QStringLiteral("/report.pdf"), cancel, growth, hooks);
    EXPECT_EQ(growth.take(), 0);
    // Captures the seconds since the start and the seconds since the last progress. Without any
    // progress both must span the same time.
    const QRegularExpression figures(QStringLiteral("granted ([0-9.]+)s after start, ([0-9.]+)s after progress plateaued"));
    const QStringList granted = log.taken().filter(figures);
    ASSERT_EQ(granted.size(), kMaxTries);
    for (const QString &line : granted) {
        const QRegularExpressionMatch match = figures.match(line);
        // The margin of 0.11 allows the two figures to differ by one tenth of a second.
        EXPECT_NEAR(match.captured(1).toDouble(), match.captured(2).toDouble(), 0.11) << line.toStdString();
    }
}

TEST_F(CrossAppPaste, PlaceholdersAreCopiedOneAfterAnotherAndAFailureDoesNotStopTheRest)
{
    const QString a = tree.file(QStringLiteral("served/a.txt"), "aaaa");
    const QString b = tree.file(QStringLiteral("served/b.txt"), "bbbb");
    const QString c = tree.file(QStringLiteral("served/c.txt"), "cccc");
    // b's serving program never answers.
    MaterializeHooks hooks;
    hooks.copy = [](const QString &from, const QString &to, bool, const ChunkedCopier::Hooks &copierHooks) {
        // Returning false makes each try for b.txt a failed one, so its tries run out and a failed
        // report follows.
        if (from.endsWith(QStringLiteral("b.txt")))
            return false;
        return ChunkedCopier::copy(from, to, false, copierHooks).has_value();
    };
    hooks.pause = [](std::chrono::milliseconds, PasteCancel &) {};
    QStringList reports;
    // The sizes are passed in beside the paths. c.txt is announced with 0 although it holds four
    // bytes, and its completed report then carries no byte figure.
    copyPlaceholders({a, b, c}, {4, 4, 0}, staging, cancel, growth,
                     [&reports](const ItemReport &report) {
                         reports.append(QStringLiteral("%1 %2 %3 %4")
                                            .arg(report.index)
                                            .arg(int(report.kind))
                                            .arg(report.bytes ? QString::number(*report.bytes) : QStringLiteral("-"))
                                            .arg(report.error));
                     },
                     hooks);
    const QString failed = notHandedOverText();
    EXPECT_EQ(failed, QStringLiteral("The source app didn't hand this over. Copy it again there and paste once more."));
    // Each text is index, kind, bytes and error, with kind 0 for copying, 1 for completed and 2
    // for failed. So "0 1 4 " is a.txt completed with 4 bytes, and "1 2 - " plus the text is b.txt
    // given up; c.txt still starts and completes after it.
    EXPECT_EQ(reports, QStringList({QStringLiteral("0 0 - "), QStringLiteral("0 1 4 "), QStringLiteral("1 0 - "),
                                    QStringLiteral("1 2 - ") + failed, QStringLiteral("2 0 - "), QStringLiteral("2 1 - ")}));
    EXPECT_EQ(QDir(staging).entryList(QDir::Files), QStringList({QStringLiteral("a.txt"), QStringLiteral("c.txt")}));
}

TEST_F(CrossAppPaste, TwoItemsOfOneNameAreBothCopied)
{
    // The same name from two folders of the serving program.
    const QString first = tree.file(QStringLiteral("served/monday/notes.txt"), "monday");
    const QString second = tree.file(QStringLiteral("served/tuesday/notes.txt"), "tuesday");
    QList<ItemReport> reports;
    // If both items aimed at the same staging name, the second would find its destination placed
    // and be skipped without a try. It must get a name of its own before it is copied.
    copyPlaceholders({first, second}, {6, 7}, staging, cancel, growth,
                     [&reports](const ItemReport &report) { reports.append(report); });
    // Two reports for each item, copying and then completed, so index 3 is the end of the second
    // item.
    ASSERT_EQ(reports.size(), 4);
    EXPECT_EQ(reports[3].kind, ItemReport::Kind::completed);
    EXPECT_EQ(test::found(staging), QStringList({QStringLiteral("./notes copy.txt"), QStringLiteral("./notes.txt")}));
    EXPECT_TRUE(test::sameBytes(staging + QStringLiteral("/notes.txt"), first));
    EXPECT_TRUE(test::sameBytes(staging + QStringLiteral("/notes copy.txt"), second));
}

TEST_F(CrossAppPaste, ACancelDuringTheSecondOfThreeLeavesItCopyingAndNeverStartsTheThird)
{
    const QString a = tree.file(QStringLiteral("served/a.txt"), "aaaa");
    // Three chunks long, so a cancel after the first one leaves the copier with work it has to
    // abandon.
    const QString b = tree.file(QStringLiteral("served/b.txt"), QByteArray(3 * ChunkedCopier::kChunkSize, 'b'));
    const QString c = tree.file(QStringLiteral("served/c.txt"), "cccc");
    QStringList started;
    MaterializeHooks hooks;
    // The real copier; the person cancels once the second copy moved its first chunk.
    hooks.copy = [this, &started](const QString &from, const QString &to, bool, const ChunkedCopier::Hooks &copierHooks) {
        started.append(QFileInfo(from).fileName());
        ChunkedCopier::Hooks watched = copierHooks;
        // Passes the bytes on first and then cancels, so the growth still counts the chunk that
        // had moved. The reference to copierHooks holds because the copy runs inside this call.
        watched.copyProgress = [this, &copierHooks](qint64 bytes) {
            copierHooks.copyProgress(bytes);
            cancel.cancel();
        };
        // Files other than b.txt get the untouched hooks back; otherwise the cancel would already
        // come during a.txt.
        if (!from.endsWith(QStringLiteral("b.txt")))
            watched = copierHooks;
        const auto copied = ChunkedCopier::copy(from, to, false, watched);
        // Only an unreadable source counts as a failed try. A copy ended by the cancel answers
        // true, so it is not taken for a source that failed to deliver and tried again.
        return copied.has_value() || copied.error().kind != CopyError::Kind::sourceUnreadable;
    };
    hooks.pause = [](std::chrono::milliseconds, PasteCancel &) {};
    QList<ItemReport> reports;
    copyPlaceholders({a, b, c}, {4, 3 * ChunkedCopier::kChunkSize, 4}, staging, cancel, growth,
                     [&reports](const ItemReport &report) { reports.append(report); }, hooks);
    // a.txt gives two reports and b.txt just its start. The cancelled copy is reported neither as
    // completed nor as failed, and c.txt is not mentioned.
    ASSERT_EQ(reports.size(), 3);
    EXPECT_EQ(reports[0].kind, ItemReport::Kind::copying);
    EXPECT_EQ(reports[1].kind, ItemReport::Kind::completed);
    EXPECT_EQ(reports[2].index, 1);
    EXPECT_EQ(reports[2].kind, ItemReport::Kind::copying);
    EXPECT_EQ(started, QStringList({QStringLiteral("a.txt"), QStringLiteral("b.txt")}));
    // The copier removed its half-made copy of b.
    EXPECT_EQ(QDir(staging).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList({QStringLiteral("a.txt")}));
}

TEST_F(CrossAppPaste, LandsUnderFreeNamesWithoutReplacingAnything)
{
    const QString destination = tree.dir(QStringLiteral("Documents"));
    // Both the plain name and the first " copy" name are taken, which forces the pasted notes.txt
    // on to "notes copy 2.txt".
    tree.file(QStringLiteral("Documents/notes.txt"), "mine");
    tree.file(QStringLiteral("Documents/notes copy.txt"), "mine too");

    const std::optional<QString> first = makeStagingFolder(destination);
    ASSERT_TRUE(first);
    // The staging folder is made inside the destination itself, so that landing is a move within
    // one folder tree.
    EXPECT_EQ(QFileInfo(*first).path(), destination);
    EXPECT_TRUE(QFileInfo(*first).fileName().startsWith(QStringLiteral(".wrenfold-paste-")));
    struct stat status {};
    ASSERT_EQ(::stat(QFile::encodeName(*first).constData(), &status), 0);
    // Nobody but the owner may look into the folder while files arrive in it.
    EXPECT_EQ(status.st_mode & 0777, 0700u);

    // The tree's helper takes paths relative to its root, so the absolute staging path is
    // converted before files are put into it.
    const QString inStaging = QDir(tree.path()).relativeFilePath(*first);
    tree.file(inStaging + QStringLiteral("/notes.txt"), "pasted");
    tree.file(inStaging + QStringLiteral("/album/inner/pic.jpg"), "picture");
    // Taken, and no " copy" name fits beside it: that one cannot move and is left out quietly.
    const QString longest = QString(251, u'n') + QStringLiteral(".txt");
    tree.file(QStringLiteral("Documents/") + longest, "mine");
    tree.file(inStaging + u'/' + longest, "pasted");

    const QList<QString> landed = land(*first, destination);
    QStringList names;
    for (const QString &path : landed)
        names.append(QFileInfo(path).fileName());
    // The names are sorted so that the check does not depend on the order in which items landed.
    names.sort();
    // The 255-byte name lands as " copy" with its stem shortened to fit.
    const QString shortened = QString(246, u'n') + QStringLiteral(" copy.txt");
    EXPECT_EQ(names, QStringList({QStringLiteral("album"), shortened, QStringLiteral("notes copy 2.txt")}));
    QFile kept(destination + QStringLiteral("/notes.txt"));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    // The files that held the names before must keep their bytes; landing picks another name and
    // does not write over them.
    EXPECT_EQ(kept.readAll(), "mine");
    QFile moved(destination + QStringLiteral("/notes copy 2.txt"));
    ASSERT_TRUE(moved.open(QIODevice::ReadOnly));
    EXPECT_EQ(moved.readAll(), "pasted");
    EXPECT_TRUE(exists(destination + QStringLiteral("/album/inner/pic.jpg")));
    // What landed was moved and not copied, so nothing stays behind in staging, hidden entries
    // included.
    EXPECT_EQ(QDir(*first).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{});
    QFile untouched(destination + u'/' + longest);
    ASSERT_TRUE(untouched.open(QIODevice::ReadOnly));
    EXPECT_EQ(untouched.readAll(), "mine");

    // No staging folder where none can be made.
    const QString notAFolder = tree.file(QStringLiteral("plain.txt"), "x");
    // A plain file and a missing folder both give an empty optional; a missing destination is not
    // created along the way.
    EXPECT_FALSE(makeStagingFolder(notAFolder));
    EXPECT_FALSE(makeStagingFolder(tree(QStringLiteral("missing"))));
}

TEST_F(CrossAppPaste, NamesTheFlatpakApplicationTheFilesCameFrom)
{
    const QString home = QDir::homePath();
    QDir().mkpath(home + QStringLiteral("/.var/app/org.example.Notes/data"));
    const QString note = home + QStringLiteral("/.var/app/org.example.Notes/data/todo.txt");
    const QString unknown = home + QStringLiteral("/.var/app/org.example.Absent/data/todo.txt");
    // Stands for the installed application and supplies the display name "Notes".
    // org.example.Absent has no such entry, so its files get no name.
    const test::NotesAppEntry notesApp(tree);

    struct Case {
        QList<QUrl> urls;
        std::optional<QString> name;
    };
    const QString portal = qEnvironmentVariable("XDG_RUNTIME_DIR") + QStringLiteral("/doc/1a2b/todo.txt");
    // The third row has a file of an unknown application first and a known one second. The first
    // decides and gives no name, so the search does not go on to "Notes". The portal path and the
    // bare application folder, with nothing below it, give no name either.
    const Case cases[] = {
        {{QUrl::fromLocalFile(note)}, QStringLiteral("Notes")},
        // The first item under an application's folder decides.
        {{QUrl::fromLocalFile(tree(QStringLiteral("plain.txt"))), QUrl::fromLocalFile(note)}, QStringLiteral("Notes")},
        {{QUrl::fromLocalFile(unknown), QUrl::fromLocalFile(note)}, std::nullopt},
        {{QUrl::fromLocalFile(portal)}, std::nullopt},
        {{QUrl::fromLocalFile(home + QStringLiteral("/.var/app/org.example.Notes"))}, std::nullopt},
        {{}, std::nullopt},
    };
    for (const Case &c : cases) {
        // An empty URL list has no first element, so the trace text has to ask before it calls
        // first().
        SCOPED_TRACE(c.urls.isEmpty() ? std::string("none") : c.urls.first().toString().toStdString());
        EXPECT_EQ(sourceAppName(c.urls), c.name);
    }
}

// ---- The whole paste, from the clipboard to the destination ---------------------------------

class PasteFromAnotherApp : public ::testing::Test
{
public:
    // Builds a small world in which files below "fuse" belong to another program's mount while
    // "plain" and "Documents" lie on the root disk. Tests choose between the two cases by the
    // folder they put a file in.
    void SetUp() override
    {
        // The mount line must name the folder as it is after links are resolved; a temporary
        // folder reached through a link would otherwise miss its own mount.
        root = platform::canonicalPath(tree.path());
        tree.dir(QStringLiteral("fuse"));
        tree.dir(QStringLiteral("plain"));
        destination = tree.dir(QStringLiteral("Documents"));
        // The tree's "fuse" folder is a remote-desktop client's clipboard mount.
        const QByteArray mountInfo = "22 1 8:1 / / rw,relatime - ext4 /dev/sda1 rw\n"
                                     "40 22 0:50 / " + root.toUtf8() + "/fuse rw,nosuid - fuse.rdp-clipboard rdp rw\n";
        table = std::make_unique<MountTable>(tree.file(QStringLiteral("mountinfo"), mountInfo));
        // The shared pointer does not own the table. The fixture's unique_ptr keeps it alive until
        // TearDown has unset it.
        MountTable::setShared(table.get());
        FileTransferService::setShared(&service);
        // The queue is looked at, not run.
        service.setRunnerForTesting([](FileTransferService &, QUuid) -> QCoro::Task<> { co_return; });
        // The paste gets the same clock object as the service, so a single advanceBy moves both.
        setTimeSourceForTesting(time);
        // A cut left on the shared clipboard object by an earlier test would otherwise still be
        // pending here.
        FileClipboard::shared().cancelCut();
        // One test checks that the paste asked for notifications, which proves something only if
        // the mark starts unset.
        TransferNotifier::resetAuthorizationForTesting();
        ActivityLog::clearEntries();
    }
    void TearDown() override
    {
        // The hooks often hold references to locals of the test body, which are gone by now, so
        // they are dropped before anything else.
        setMaterializeHooksForTesting({});
        setTimeSourceForTesting(nullptr);
        // Pool work is drained while the service and the mount table are still set, and only then
        // are they taken away.
        test::drainPools();
        FileTransferService::setShared(nullptr);
        MountTable::setShared(nullptr);
        QGuiApplication::clipboard()->clear();
    }

    // Only builds the path. Tests use it for files that must not exist yet, where tree.file()
    // would create them.
    QString at(const QString &relative) const { return root + u'/' + relative; }

    // Each call replaces the clipboard's content, which a test can use to change it in the middle
    // of a paste.
    static void offer(const QList<QString> &paths)
    {
        auto *data = new QMimeData;
        QList<QUrl> urls;
        for (const QString &path : paths)
            urls.append(platform::fileUrl(path));
        data->setUrls(urls);
        // The clipboard takes ownership of the data, so the bare `new` above needs no delete.
        QGuiApplication::clipboard()->setMimeData(data);
    }

    /// Runs the paste on the manual clock, 50 ms a step, `atStep` before each step; the copies
    /// run on a real thread, so the steps go on until the paste answers (a generous limit).
    std::optional<QList<QUrl>> paste(platform::UndoManager *undo,
                                     const std::function<void(std::chrono::milliseconds)> &atStep = {})
    {
        // Two optionals with two meanings. The outer one is empty until the paste answers; the
        // inner one is empty when the paste declines the clipboard. An inner list without entries
        // is the answer of a cancelled paste.
        std::optional<std::optional<QList<QUrl>>> result;
        // The lambda is a coroutine and reaches `result` through its own closure, so it needs a
        // name that lives as long as the task. Called as a temporary, it would leave the task with
        // a dangling closure.
        auto run = [&result](QCoro::Task<std::optional<QList<QUrl>>> task) -> QCoro::Task<> {
            result = co_await std::move(task);
        };
        QCoro::Task<> driving = run(pasteFromAnotherApp(platform::fileUrl(destination), undo));
        const auto giveUp = std::chrono::steady_clock::now() + 60s;
        // Manual time only counts steps here. The limit is 60 s of real time, because the copies
        // run on a real thread and a stuck paste must still end the loop.
        for (std::chrono::milliseconds elapsed = 0ms; !result && std::chrono::steady_clock::now() < giveUp;
             elapsed += 50ms) {
            if (atStep)
                atStep(elapsed);
            // Finished pool work and posted calls are delivered before the clock moves. In the
            // other order a wait could run out although its result was already there.
            test::drainPools();
            QCoreApplication::processEvents();
            platform::ManualTimeSource::deliverQueuedCalls();
            time->advanceBy(50ms);
            // Holds the manual time at which the last step began. A paste answered within five
            // steps leaves 200 ms here, since the steps begin at 0, 50, 100, 150 and 200.
            manualElapsed = elapsed;
            // Gives the copy thread a little real time; otherwise the manual clock would race far
            // ahead of it.
            std::this_thread::sleep_for(1ms);
        }
        EXPECT_TRUE(result.has_value()) << "the paste never answered";
        // A paste that never answered also returns an empty optional, so the failed expectation
        // above is what tells it from one that declined.
        return result.value_or(std::nullopt);
    }

    // Hidden entries are included so that a leftover staging folder, whose name starts with a dot,
    // appears in the result.
    QStringList destinationNames() const
    {
        return QDir(destination).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }

    /// The one operation the paste listed; fails the test when there is none.
    const FileTransferOperation &listed() const
    {
        EXPECT_EQ(service.operations().size(), 1);
        return service.operations().first();
    }

    // Gives the item states in the order of the offered files, so a test can compare the whole row
    // at once.
    QList<FileTransferItemStatus> statuses() const
    {
        QList<FileTransferItemStatus> all;
        for (const FileTransferItem &item : listed().items)
            all.append(item.status);
        return all;
    }

    /// Clears the island of finished rows.
    void dismissAll()
    {
        // The ids are gathered first because dismissing changes the very list that this loop
        // walks.
        QList<QUuid> ids;
        for (const FileTransferOperation &operation : service.operations())
            ids.append(operation.id);
        for (const QUuid &id : ids)
            service.dismiss(id);
        ASSERT_TRUE(service.operations().isEmpty());
    }

    /// Lets the copy thread's last reports reach the queue.
    static void applyLateReports()
    {
        // The paste can answer before the copy thread's last posted reports are handled. A few
        // turns of the event loop with short sleeps let them in before the row is checked.
        for (int turn = 0; turn < 5; ++turn) {
            QCoreApplication::processEvents();
            std::this_thread::sleep_for(2ms);
        }
    }

    // Declared before the service, which is built from it; members are initialised in the order of
    // their declaration.
    std::shared_ptr<platform::ManualTimeSource> time = std::make_shared<platform::ManualTimeSource>();
    FileTransferService service{time};
    TempTree tree;
    QString root;
    QString destination;
    std::unique_ptr<MountTable> table;
    std::chrono::milliseconds manualElapsed{0};
};

TEST_F(PasteFromAnotherApp, OrdinaryFilesAreNotItsCase)
{
    offer({tree.file(QStringLiteral("plain/a.txt"), "a"), tree.file(QStringLiteral("plain/b.txt"), "b")});
    const TailLog log;
    // Both files lie on the ordinary disk, so the paste declines with an empty optional and
    // creates neither a row nor a file.
    EXPECT_EQ(paste(nullptr), std::nullopt);
    // Answered after the existence checks alone: no settling pause, no wait for items.
    EXPECT_LT(manualElapsed, 250ms);
    EXPECT_TRUE(service.operations().isEmpty());
    EXPECT_EQ(destinationNames(), QStringList());
    EXPECT_TRUE(log.taken().contains(QStringLiteral("paste: pasteCrossApp: direct=2 live=2 promises=0")));
    EXPECT_TRUE(log.taken().contains(QStringLiteral("paste: pasteCrossApp: usePromises=0 placeholders=0")));
}

TEST_F(PasteFromAnotherApp, AMixedClipboardLandsEveryFileWithOneUndoStep)
{
    tree.file(QStringLiteral("Documents/plain.txt"), "mine");
    tree.file(QStringLiteral("fuse/album/one.jpg"), "one");
    // Four kinds of item in one clipboard: a served file, an ordinary file, a served folder and a
    // file that does not exist yet.
    offer({tree.file(QStringLiteral("fuse/served.txt"), "served"), tree.file(QStringLiteral("plain/plain.txt"), "copied"),
           at(QStringLiteral("fuse/album")), at(QStringLiteral("fuse/late.txt"))});
    platform::UndoManager undo;
    const TailLog log;
    const std::optional<QList<QUrl>> landed = paste(&undo, [this](std::chrono::milliseconds elapsed) {
        // The missing file appears after 2 s of manual time, inside the 4 s for which a missing
        // item is awaited, so it still counts as live.
        if (elapsed == 2000ms)
            tree.file(QStringLiteral("fuse/late.txt"), "late");
    });
    ASSERT_TRUE(landed);
    EXPECT_EQ(landed->size(), 4);
    // The ordinary plain.txt meets a file of the same name and lands as "plain copy.txt"; the one
    // already there keeps its name.
    EXPECT_EQ(destinationNames(), QStringList({QStringLiteral("album"), QStringLiteral("late.txt"), QStringLiteral("plain copy.txt"),
                                               QStringLiteral("plain.txt"), QStringLiteral("served.txt")}));
    EXPECT_TRUE(log.taken().contains(QStringLiteral("paste: pasteCrossApp: direct=4 live=4 promises=0")));
    // All four items count as placeholders, the ordinary file too: once one item is served by
    // another program, the whole clipboard takes this way.
    EXPECT_TRUE(log.taken().contains(QStringLiteral("paste: pasteCrossApp: usePromises=0 placeholders=4")));
    EXPECT_EQ(undo.undoActionName(), QStringLiteral("Paste 4 Items"));
    ASSERT_EQ(service.operations().size(), 1);
    const FileTransferOperation &operation = service.operations().first();
    EXPECT_TRUE(operation.isExternal);
    // With no application name to show, the label falls back to "another app", carried as the last
    // part of a path.
    EXPECT_EQ(operation.sourceLabelURL.path(), QStringLiteral("/another app"));
    // A folder landed: the island lists what landed, the folder standing for its children.
    QStringList itemNames;
    for (const FileTransferItem &item : operation.items)
        itemNames.append(item.destination.fileName());
    EXPECT_TRUE(itemNames.contains(QStringLiteral("one.jpg"))) << itemNames.join(u',').toStdString();
    // No staging folder is left.
    EXPECT_FALSE(destinationNames().join(u',').contains(QStringLiteral(".wrenfold-paste-")));
}

TEST_F(PasteFromAnotherApp, ListsTheWorkAsAnExternalCopyWithOneQueuedItemPerPlaceholder)
{
    const QString served = tree.file(QStringLiteral("fuse/served.txt"), QByteArray(12345, 's'));
    const QString own = tree.file(QStringLiteral("plain/own.txt"), "own");
    offer({served, own});
    // Keeps the operation by value as it looked when first seen. A reference would show the
    // finished row later on.
    std::optional<FileTransferOperation> first;
    platform::UndoManager undo;
    const std::optional<QList<QUrl>> landed = paste(&undo, [this, &first](std::chrono::milliseconds) {
        // Taken once, at the first step that sees a row, so later progress does not overwrite the
        // early state.
        if (!first && !service.operations().isEmpty())
            first = service.operations().first();
    });
    ASSERT_TRUE(first) << "the island never listed the paste";
    EXPECT_EQ(first->kind, FileTransferKind::copy);
    EXPECT_EQ(first->status, FileTransferStatus::running);
    EXPECT_TRUE(first->isExternal);
    EXPECT_EQ(first->destinationFolder, platform::fileUrl(destination));
    ASSERT_EQ(first->items.size(), 2);
    EXPECT_EQ(first->items[0].destination, platform::fileUrl(destination + QStringLiteral("/served.txt")));
    // Logical sizes, the size a person sees.
    EXPECT_EQ(first->items[0].totalBytes, 12345);
    EXPECT_EQ(first->items[1].totalBytes, QFileInfo(own).size());
    // The second item is still queued in this snapshot because the items are copied one after
    // another.
    EXPECT_EQ(first->items[1].status, FileTransferItemStatus::queued);
    EXPECT_TRUE(TransferNotifier::hasRequestedAuthorization());

    // Finished through the queue: completed, dated and written to the history once.
    ASSERT_TRUE(landed);
    EXPECT_EQ(landed->size(), 2);
    // The row's final state depends on reports from the copy thread, so they are let in before it
    // is read.
    applyLateReports();
    EXPECT_EQ(listed().status, FileTransferStatus::completed);
    EXPECT_TRUE(listed().finishedAt);
    EXPECT_TRUE(listed().inActivity);
    EXPECT_EQ(statuses(), QList<FileTransferItemStatus>(2, FileTransferItemStatus::completed));
    EXPECT_EQ(undo.undoActionName(), QStringLiteral("Paste 2 Items"));
}

TEST_F(PasteFromAnotherApp, AClipboardThatChangesWhileSettlingIsReadOnceMore)
{
    const QString first = tree.file(QStringLiteral("fuse/first.txt"), "first");
    const QString second = tree.file(QStringLiteral("fuse/second.txt"), "second");
    offer({first});
    // Read after the first offer, so the difference seen later comes from the second offer alone.
    const qint64 before = FileClipboard::shared().changeCount();
    const TailLog log;
    const std::optional<QList<QUrl>> landed = paste(nullptr, [&](std::chrono::milliseconds elapsed) {
        // The second offer comes at 100 ms, while the paste is still letting the clipboard settle.
        if (elapsed == 100ms)
            offer({second});
    });
    const qint64 after = FileClipboard::shared().changeCount();
    ASSERT_GT(after, before);
    ASSERT_TRUE(landed);
    // The second reading replaces the first one. first.txt was offered earlier and does not land.
    EXPECT_EQ(*landed, QList<QUrl>{platform::fileUrl(destination + QStringLiteral("/second.txt"))});
    EXPECT_EQ(destinationNames(), QStringList{QStringLiteral("second.txt")});
    const QStringList settled = log.taken().filter(QStringLiteral("during settle"));
    // Exactly one such line is expected, with both change counts in it, so the clipboard was read
    // again once and not in a loop.
    EXPECT_EQ(settled, QStringList{QStringLiteral("paste: pasteCrossApp: pasteboard advanced during settle (%1 → %2), re-reading")
                                       .arg(before)
                                       .arg(after)});
    EXPECT_TRUE(log.taken().contains(QStringLiteral("paste: pasteCrossApp: direct=1 live=1 promises=0")));
}

TEST_F(PasteFromAnotherApp, AContainerItemStillMissingAfterFourSecondsIsLeftOut)
{
    struct Case {
        const char *name;
        QStringList offered;
        bool takesOver;
        QString counts;
        std::chrono::milliseconds waited; ///< at least: each missing item is awaited in turn
    };
    // Missing items are awaited one after the other, so two of them take 4 s + 4 s = 8 s. As long
    // as one item is there the paste goes ahead with it; with none it declines.
    const Case cases[] = {
        {"one there, one never", {QStringLiteral("fuse/there.txt"), QStringLiteral("fuse/never.txt")}, true,
         QStringLiteral("paste: pasteCrossApp: direct=2 live=1 promises=0"), 4000ms},
        {"none left", {QStringLiteral("fuse/never.txt")}, false, QStringLiteral("paste: pasteCrossApp: direct=1 live=0 promises=0"),
         4000ms},
        {"two never", {QStringLiteral("fuse/never.txt"), QStringLiteral("fuse/nor-this.txt")}, false,
         QStringLiteral("paste: pasteCrossApp: direct=2 live=0 promises=0"), 8000ms},
    };
    tree.file(QStringLiteral("fuse/there.txt"), "there");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // listed() expects a single row, so the row of the case before has to go first.
        dismissAll();
        QStringList paths;
        for (const QString &relative : c.offered)
            paths.append(at(relative));
        offer(paths);
        const TailLog log;
        const std::optional<QList<QUrl>> landed = paste(nullptr);
        EXPECT_TRUE(log.taken().contains(c.counts)) << log.taken().join(u'\n').toStdString();
        // It waited the whole 4 s for each missing item before deciding.
        EXPECT_GE(manualElapsed, c.waited);
        if (c.takesOver) {
            ASSERT_TRUE(landed);
            EXPECT_EQ(*landed, QList<QUrl>{platform::fileUrl(destination + QStringLiteral("/there.txt"))});
            EXPECT_EQ(listed().items.size(), 1);
        } else {
            EXPECT_EQ(landed, std::nullopt);
            EXPECT_TRUE(service.operations().isEmpty());
        }
    }
    // there.txt comes from the first case. The two declining cases after it must add nothing,
    // hidden folders included.
    EXPECT_EQ(destinationNames(), QStringList{QStringLiteral("there.txt")}) << "no staging folder is left";
}

TEST_F(PasteFromAnotherApp, DeclinesWhereNoStagingFolderCanBeMade)
{
    offer({tree.file(QStringLiteral("fuse/served.txt"), "served")});
    // The file is on the foreign mount, so the paste would take it. With the destination gone
    // there is no place for staging, and it declines without listing a row.
    QDir(destination).removeRecursively();
    EXPECT_EQ(paste(nullptr), std::nullopt);
    EXPECT_TRUE(service.operations().isEmpty());
}

TEST_F(PasteFromAnotherApp, AnItemTheSourceNeverHandsOverFailsAndTheOthersStillLand)
{
    // The withheld file stands in the middle, so the test shows both that the work before it is
    // kept and that the work after it still runs.
    offer({tree.file(QStringLiteral("fuse/kept.txt"), "kept"), tree.file(QStringLiteral("fuse/withheld.txt"), "withheld"),
           tree.file(QStringLiteral("fuse/after.txt"), "after")});
    // Atomic because the hook raises it on the copy thread while the test reads it on its own.
    std::atomic<int> withheldTries{0};
    MaterializeHooks hooks;
    hooks.copy = [&withheldTries](const QString &from, const QString &to, bool, const ChunkedCopier::Hooks &copierHooks) {
        if (from.endsWith(QStringLiteral("withheld.txt"))) {
            ++withheldTries;
            return false;
        }
        return ChunkedCopier::copy(from, to, false, copierHooks).has_value();
    };
    hooks.pause = [](std::chrono::milliseconds, PasteCancel &) {};
    setMaterializeHooksForTesting(hooks);
    platform::UndoManager undo;
    const std::optional<QList<QUrl>> landed = paste(&undo);
    ASSERT_TRUE(landed);
    // The answer holds what landed, not what was offered: two of three.
    EXPECT_EQ(landed->size(), 2);
    EXPECT_EQ(withheldTries.load(), kMaxTries);
    EXPECT_EQ(destinationNames(), QStringList({QStringLiteral("after.txt"), QStringLiteral("kept.txt")}));
    applyLateReports();
    EXPECT_EQ(statuses(), QList<FileTransferItemStatus>({FileTransferItemStatus::completed, FileTransferItemStatus::failed,
                                                         FileTransferItemStatus::completed}));
    EXPECT_EQ(listed().items[1].error, notHandedOverText());
    // One failed item marks the whole row as failed, although the other two landed and can be
    // undone.
    EXPECT_EQ(listed().status, FileTransferStatus::failed);
    EXPECT_EQ(undo.undoActionName(), QStringLiteral("Paste 2 Items"));
}

TEST_F(PasteFromAnotherApp, ACancelFromTheIslandEndsTheRowAndLandsNothing)
{
    const QString big = tree.file(QStringLiteral("fuse/b.bin"), QByteArray(3 * ChunkedCopier::kChunkSize, 'b'));
    offer({tree.file(QStringLiteral("fuse/a.txt"), "aaaa"), big, tree.file(QStringLiteral("fuse/c.txt"), "cccc")});
    // The copy thread appends to the list and the test reads it, so both sides take this lock.
    std::mutex startedMutex;
    QStringList started;
    std::atomic<bool> halfway{false};
    MaterializeHooks hooks;
    // The real copier; b's serving program sends one chunk, then holds the rest back until the
    // paste is cancelled.
    hooks.copy = [&](const QString &from, const QString &to, bool, const ChunkedCopier::Hooks &copierHooks) {
        {
            const std::lock_guard lock(startedMutex);
            started.append(QFileInfo(from).fileName());
        }
        // A copy of the hooks, so only b's progress call is swapped while its cancel token and the
        // rest stay those of the paste.
        ChunkedCopier::Hooks watched = copierHooks;
        if (from == big) {
            watched.copyProgress = [&halfway, &copierHooks](qint64 bytes) {
                // The chunk is reported before halfway is set, so the paste already knows of it
                // when the test reacts.
                copierHooks.copyProgress(bytes);
                halfway = true;
                const auto giveUp = std::chrono::steady_clock::now() + 60s;
                // Blocks the copy thread inside the progress call until the cancel arrives, so
                // b.bin cannot finish first. The time limit keeps a lost cancel from hanging the
                // test.
                while (!copierHooks.cancel.isCancelled() && std::chrono::steady_clock::now() < giveUp)
                    std::this_thread::sleep_for(1ms);
            };
        }
        const auto copied = ChunkedCopier::copy(from, to, false, watched);
        // As with any outcome but an unreadable source, a cancelled copy answers true and is not
        // retried.
        return copied.has_value() || copied.error().kind != CopyError::Kind::sourceUnreadable;
    };
    setMaterializeHooksForTesting(hooks);
    platform::UndoManager undo;
    std::optional<QUuid> cancelled;
    const std::optional<QList<QUrl>> landed = paste(&undo, [&](std::chrono::milliseconds) {
        // Cancels once: the halfway mark stays true in later steps, so the stored id is what
        // prevents a second call.
        if (halfway && !cancelled && !service.operations().isEmpty()) {
            cancelled = service.operations().first().id;
            service.cancel(*cancelled);
        }
    });
    ASSERT_TRUE(cancelled);
    EXPECT_EQ(landed, QList<QUrl>()) << "a cancelled paste answers an empty list";
    // Nothing visible landed, half-written or whole.
    for (const QString &name : destinationNames())
        EXPECT_TRUE(name.startsWith(QStringLiteral(".wrenfold-paste-"))) << name.toStdString();
    applyLateReports();
    EXPECT_EQ(listed().status, FileTransferStatus::cancelled);
    EXPECT_TRUE(listed().finishedAt) << "the row ends";
    EXPECT_FALSE(listed().receipt);
    // The items keep the state they had at the cancel. a.txt was done, b.bin was under way and
    // c.txt had not begun; the cancel shows on the row as a whole.
    EXPECT_EQ(statuses(), QList<FileTransferItemStatus>({FileTransferItemStatus::completed, FileTransferItemStatus::copying,
                                                         FileTransferItemStatus::queued}));
    // a.txt was complete in staging but never landed, so there is nothing an undo could take back.
    EXPECT_FALSE(undo.canUndo());
    // The copy thread lets go of the staging folder once the copier stopped.
    EXPECT_TRUE(test::waitUntil([this] { return destinationNames().isEmpty(); }, 20000)) << destinationNames().join(u',').toStdString();
    const std::lock_guard lock(startedMutex);
    // c.txt is absent, so no copy began after the cancel.
    EXPECT_EQ(started, QStringList({QStringLiteral("a.txt"), QStringLiteral("b.bin")}));
}

namespace {

/// The one-letter state /proc shows for a process ('T' when stopped); '?' when it is gone.
char processState(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return '?';
    const QByteArray line = stat.readAll();
    // The process name stands in parentheses and may itself hold spaces or a closing one, so the
    // last ')' is searched for. In "12 (sh) T 1" it is at index 6, and the state is at 6 + 2 = 8.
    const qsizetype close = line.lastIndexOf(')');
    return close >= 0 && close + 2 < line.size() ? line.at(close + 2) : '?';
}

/// Reads the way a lazy FUSE file is read: plainly, each read blocking until the serving
/// program sends more, stopping between reads once the paste is cancelled.
bool blockingCopy(const QString &from, const QString &to, bool, const ChunkedCopier::Hooks &copierHooks)
{
    // Opening a FIFO for reading waits here until a writer opens it. False is returned only when
    // the open fails, which counts as a failed try.
    const int in = ::open(QFile::encodeName(from).constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return false;
    // Called once the open has returned, as the mark that the source let the reader in.
    copierHooks.pausePoint();
    QFile out(to);
    // NewOnly refuses a name that is already taken. The answer is still true, since the source did
    // open and another try would not help.
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        ::close(in);
        return true;
    }
    char buffer[4096];
    ssize_t got = 0;
    while ((got = ::read(in, buffer, sizeof buffer)) > 0) {
        out.write(buffer, got);
        // The bytes are reported before the cancel is looked at, so the last part read still
        // counts.
        copierHooks.copyProgress(got);
        // Looked at only between reads. A cancel during a blocked read takes effect once the read
        // returns, and the half-made file is then removed here.
        if (copierHooks.cancel.isCancelled()) {
            out.remove();
            break;
        }
    }
    ::close(in);
    return true;
}

} // namespace

TEST_F(PasteFromAnotherApp, AStalledSourceHoldsNothingUpAndItsStagingGoesWhenTheReadReturns)
{
    const QString served = at(QStringLiteral("fuse/stream.bin"));
    // A FIFO makes a source whose reads block for as long as a writer holds it open without
    // sending.
    ASSERT_EQ(::mkfifo(QFile::encodeName(served).constData(), 0600), 0);
    // The serving program sends a first part, then stops while it holds the file open.
    QProcess server;
    // $0 is the FIFO's path. Descriptor 3 stays open throughout, so the reader sees no end of
    // file; the shell sends "head", stops itself and sends "tail" only after SIGCONT.
    server.start(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("exec 3>\"$0\"; printf head >&3; kill -STOP $$; printf tail >&3"),
                                        served});
    ASSERT_TRUE(server.waitForStarted());
    const qint64 serverPid = server.processId();
    offer({served});
    MaterializeHooks hooks;
    hooks.copy = blockingCopy;
    setMaterializeHooksForTesting(hooks);

    std::optional<QUuid> cancelled;
    qint64 grownBeforeCancel = 0;
    const std::optional<QList<QUrl>> landed = paste(nullptr, [&](std::chrono::milliseconds) {
        // State T proves that "head" was written, because the shell stops itself right after
        // sending it.
        if (cancelled || service.operations().isEmpty() || processState(serverPid) != 'T')
            return;
        // The report of those bytes may still be on its way when the server has stopped. While the
        // figure is 0 the cancel waits for a later step.
        const QUuid id = service.operations().first().id;
        // The first part arrived and reached the island before the person gives up.
        grownBeforeCancel = service.pendingBytes(id);
        if (grownBeforeCancel == 0)
            return;
        cancelled = id;
        service.cancel(id);
    });
    ASSERT_TRUE(cancelled) << "the server never stopped mid-copy";
    // "head" is four bytes, and nothing more can have come while the server stood still.
    EXPECT_EQ(grownBeforeCancel, 4);
    EXPECT_EQ(landed, QList<QUrl>());
    // Still stopped, so the paste answered without the blocked read having to return.
    EXPECT_EQ(processState(serverPid), 'T') << "the paste ended while the server was still stopped";
    applyLateReports();
    EXPECT_EQ(listed().status, FileTransferStatus::cancelled);
    EXPECT_TRUE(listed().finishedAt);
    EXPECT_EQ(statuses(), QList<FileTransferItemStatus>{FileTransferItemStatus::copying});
    // The read is still blocked, and so the staging folder is still the copy thread's.
    const QStringList during = destinationNames();
    // The folder has to stay for now: the copy thread has its half-made file open in it and clears
    // it away once the read ends.
    ASSERT_EQ(during.size(), 1);
    EXPECT_TRUE(during.first().startsWith(QStringLiteral(".wrenfold-paste-")));
    EXPECT_TRUE(QDir(destination + u'/' + during.first()).entryList(QDir::Files).contains(QStringLiteral("stream.bin")));

    // Lets the shell send "tail" and exit. The read returns, the copy sees the cancel, and the
    // staging folder goes.
    ASSERT_EQ(::kill(pid_t(serverPid), SIGCONT), 0);
    EXPECT_TRUE(server.waitForFinished(20000));
    EXPECT_TRUE(test::waitUntil([this] { return destinationNames().isEmpty(); }, 20000)) << destinationNames().join(u',').toStdString();
}

namespace {

/// Every process below `pid`, children before grandchildren.
QList<qint64> descendantsOf(qint64 pid)
{
    // All pairs are collected in one pass over /proc, and the tree is then built from this list
    // without further reading.
    QList<std::pair<qint64, qint64>> parents; // (process, parent)
    QDirIterator processes(QStringLiteral("/proc"), QDir::Dirs | QDir::NoDotAndDotDot);
    while (processes.hasNext()) {
        bool number = false;
        // Entries such as /proc/self are no numbers; toLongLong reports that through `number` and
        // the entry is skipped.
        const qint64 process = processes.next().section(u'/', -1).toLongLong(&number);
        QFile stat(QStringLiteral("/proc/%1/stat").arg(process));
        if (!number || !stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        // Past the last ')' and a space come the state and then the parent, so the parent is field
        // 1: "T 1 ..." splits into "T" and "1".
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1)
            parents.append({process, fields.at(1).toLongLong()});
    }
    QList<qint64> found{pid};
    // The list grows while it is walked, so the loop goes by index and reads the size anew. With
    // pid 10, child 20 and grandchild 30 it goes from {10} to {10, 20} to {10, 20, 30}.
    for (qsizetype at = 0; at < found.size(); ++at) {
        for (const auto &[process, parent] : parents) {
            if (parent == found.at(at))
                found.append(process);
        }
    }
    // The starting process was only the seed; the caller gets what lies below it.
    found.removeFirst();
    return found;
}

/// Stops processes and lets them go on when it ends, whatever the test did meanwhile.
class StoppedProcesses
{
public:
    void stop(const QList<qint64> &pids)
    {
        for (const qint64 pid : pids) {
            // Only processes that took the signal are remembered, so any() tells whether something
            // was really stopped.
            if (::kill(pid_t(pid), SIGSTOP) == 0)
                m_pids.append(pid);
        }
    }
    void resume()
    {
        // The exchange empties the list first, so a second resume(), or the destructor after one,
        // signals nobody.
        for (const qint64 pid : std::exchange(m_pids, {}))
            ::kill(pid_t(pid), SIGCONT);
    }
    bool any() const { return !m_pids.isEmpty(); }
    // Also runs when an ASSERT leaves the test early, so no session stays stopped and leaves the
    // mount hanging.
    ~StoppedProcesses() { resume(); }

private:
    QList<qint64> m_pids;
};

} // namespace

TEST_F(PasteFromAnotherApp, AStoppedSshfsServerHoldsNothingUpAndTheCopyCleansUpWhenItGoesOn)
{
    const test::SshfsMount mount;
    if (!mount.skipReason.isEmpty())
        GTEST_SKIP() << qPrintable(mount.skipReason);
    // The mount stands for a remote-desktop client's clipboard mount, filled on first read.
    const QByteArray mountInfo = "22 1 8:1 / / rw,relatime - ext4 /dev/sda1 rw\n"
                                 "43 22 0:53 / " + mount.mountDir.toUtf8() + " rw,nosuid - fuse.rdp-clipboard rdp rw\n";
    // The assignment frees the table that SetUp had shared, so the new one is shared right after
    // it, before anything looks up a mount.
    table = std::make_unique<MountTable>(tree.file(QStringLiteral("sshfs-mountinfo"), mountInfo));
    MountTable::setShared(table.get());
    {
        // Written through the exported folder and not the mount, so the client has not read the
        // file's content before the paste does.
        QFile big(mount.exportDir + QStringLiteral("/recording.mov"));
        ASSERT_TRUE(big.open(QIODevice::WriteOnly));
        const QByteArray block(ChunkedCopier::kChunkSize, 'v');
        for (int i = 0; i < 64; ++i)
            ASSERT_EQ(big.write(block), block.size());
    }
    offer({mount.mountDir + QStringLiteral("/recording.mov")});

    StoppedProcesses sessions;
    // The server stops answering the moment the paste lists its copy, so that a fast machine
    // cannot finish the whole file between two steps of the loop below.
    const QMetaObject::Connection stopping = QObject::connect(&service, &FileTransferService::operationsChanged, [&] {
        // Acts on the first listing only; once sessions are stopped any() is true. The server
        // process itself goes on running, because descendantsOf leaves it out.
        if (!sessions.any() && !service.operations().isEmpty())
            sessions.stop(descendantsOf(mount.serverPid()));
    });
    std::optional<QUuid> cancelled;
    std::optional<FileTransferItemStatus> statusAtCancel;
    const std::optional<QList<QUrl>> landed = paste(nullptr, [&](std::chrono::milliseconds) {
        if (service.operations().isEmpty())
            return;
        // If the signal handler found no session to stop, the step tries again. The cancel comes
        // in a later step, so it meets a server that is already still.
        if (!sessions.any())
            sessions.stop(descendantsOf(mount.serverPid()));
        else if (!cancelled) {
            cancelled = service.operations().first().id;
            // Saved before the cancel, to show below that the copy had not simply finished.
            statusAtCancel = service.operations().first().items.first().status;
            service.cancel(*cancelled);
        }
    });
    // After resume() any() is false again, so a further change of the list would stop the sessions
    // a second time and the copy could not clean up.
    QObject::disconnect(stopping);
    ASSERT_TRUE(sessions.any()) << "no session process to stop";
    ASSERT_TRUE(cancelled);
    EXPECT_NE(statusAtCancel, FileTransferItemStatus::completed) << "the copy ended before the server stopped";
    EXPECT_EQ(landed, QList<QUrl>());
    applyLateReports();
    EXPECT_EQ(listed().status, FileTransferStatus::cancelled);
    EXPECT_TRUE(listed().finishedAt);
    // Nothing landed. The copy thread, still blocked in its read, holds at most its staging
    // folder: none yet when the server stopped before the folder was made.
    const QStringList during = destinationNames();
    ASSERT_LE(during.size(), 1) << during.join(u',').toStdString();
    if (!during.isEmpty()) {
        EXPECT_TRUE(during.first().startsWith(QStringLiteral(".wrenfold-paste-"))) << during.first().toStdString();
    }

    // The blocked read can return now, and the copy thread sees the cancel and removes its staging
    // folder.
    sessions.resume();
    EXPECT_TRUE(test::waitUntil([this] { return destinationNames().isEmpty(); }, 60000)) << destinationNames().join(u',').toStdString();
}

TEST_F(PasteFromAnotherApp, UndoTrashesWhatLandedAsOneEntryAndRedoIsNamedPaste)
{
    if (!test::hasProgram(QStringLiteral("trash-list")))
        GTEST_SKIP() << "trash-list (trash-cli) is not installed";
    offer({tree.file(QStringLiteral("fuse/one.txt"), "1"), tree.file(QStringLiteral("fuse/two.txt"), "2"),
           tree.file(QStringLiteral("fuse/three.txt"), "3")});
    platform::UndoManager undo;
    const std::optional<QList<QUrl>> landed = paste(&undo);
    ASSERT_TRUE(landed);
    QStringList landedPaths;
    for (const QUrl &url : *landed)
        landedPaths.append(url.toLocalFile());
    // Sorted because the order of landing is not the point, and the same list is compared with the
    // trash listing below.
    landedPaths.sort();
    EXPECT_EQ(landedPaths, QStringList({at(QStringLiteral("Documents/one.txt")), at(QStringLiteral("Documents/three.txt")),
                                        at(QStringLiteral("Documents/two.txt"))}));
    EXPECT_EQ(undo.undoActionName(), QStringLiteral("Paste 3 Items"));
    EXPECT_EQ(undo.undoCount(), 1);

    // Picks the trash entries from the activity log, so other kinds of entry do not disturb the
    // count.
    auto trashEntries = [] {
        QList<ActivityEntry> found;
        for (const ActivityEntry &entry : ActivityLog::entries()) {
            if (entry.kind == ActivityKind::trash)
                found.append(entry);
        }
        return found;
    };
    undo.undo();
    // The undo finishes through the event loop, so events have to be processed while waiting.
    // canRedo() turning true is the sign that it is done.
    ASSERT_TRUE(test::waitUntil(
        [&] {
            QCoreApplication::processEvents();
            return undo.canRedo();
        },
        20000));
    EXPECT_EQ(destinationNames(), QStringList());
    EXPECT_EQ(test::trashList(), landedPaths);
    ASSERT_EQ(trashEntries().size(), 1) << "one activity entry for the whole undo";
    // Three files in a single entry: the undo trashes them together, not one by one.
    EXPECT_EQ(trashEntries().first().items.size(), 3);
    // The count belongs to the first paste only. From the undo onwards the step is called plain
    // "Paste".
    EXPECT_EQ(undo.redoActionName(), QStringLiteral("Paste"));

    undo.redo();
    ASSERT_TRUE(test::waitUntil(
        [&] {
            QCoreApplication::processEvents();
            return undo.canUndo();
        },
        20000));
    // The files return under the names they had, and the empty trash below shows that they were
    // taken back out of it.
    EXPECT_EQ(destinationNames(), QStringList({QStringLiteral("one.txt"), QStringLiteral("three.txt"), QStringLiteral("two.txt")}));
    EXPECT_EQ(test::trashList(), QStringList());
    EXPECT_EQ(undo.undoActionName(), QStringLiteral("Paste"));
}

TEST_F(PasteFromAnotherApp, OneLandedItemIsNamedPasteAndNoUndoManagerTakesNothing)
{
    for (const bool withUndo : {true, false}) {
        SCOPED_TRACE(withUndo ? "with an undo manager" : "without");
        dismissAll();
        // The file from the round before would otherwise hold the name, and this round's would
        // land as "one copy.txt".
        QFile::remove(destination + QStringLiteral("/one.txt"));
        offer({tree.file(QStringLiteral("fuse/one.txt"), "1")});
        platform::UndoManager undo;
        const std::optional<QList<QUrl>> landed = paste(withUndo ? &undo : nullptr);
        ASSERT_TRUE(landed);
        EXPECT_EQ(*landed, QList<QUrl>{platform::fileUrl(destination + QStringLiteral("/one.txt"))});
        EXPECT_EQ(destinationNames(), QStringList{QStringLiteral("one.txt")});
        applyLateReports();
        EXPECT_EQ(listed().status, FileTransferStatus::completed);
        // The manager exists in both rounds but is handed over only in the first, so it must stay
        // empty in the second.
        EXPECT_EQ(undo.undoCount(), withUndo ? 1 : 0);
        // One item gives "Paste" with no number; the counted form appears in the tests that land
        // two or more.
        EXPECT_EQ(undo.undoActionName(), withUndo ? QStringLiteral("Paste") : QString());
    }
}

TEST_F(PasteFromAnotherApp, NamesTheRowAfterTheFlatpakApplicationItCameFrom)
{
    const QString home = QDir::homePath();
    // This file lies below an application's folder in the home directory, not on the fixture's
    // foreign mount. Its place alone makes the paste treat it as coming from another program.
    const QString note = home + QStringLiteral("/.var/app/org.example.Notes/data/todo.txt");
    QDir().mkpath(QFileInfo(note).path());
    {
        QFile out(note);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("buy milk");
    }
    // Not const here, because the loop switches the application between installed and not
    // installed.
    test::NotesAppEntry notesApp(tree);

    struct Case {
        bool installed;
        QString label;
    };
    for (const Case &c : {Case{true, QStringLiteral("/Notes")}, Case{false, QStringLiteral("/another app")}}) {
        SCOPED_TRACE(c.label.toStdString());
        // The file is the same in both rounds; only the application's entry changes, and with it
        // the label from "/Notes" to "/another app".
        notesApp.setInstalled(c.installed);
        dismissAll();
        QFile::remove(destination + QStringLiteral("/todo.txt"));
        offer({note});
        const std::optional<QList<QUrl>> landed = paste(nullptr);
        ASSERT_TRUE(landed);
        EXPECT_EQ(*landed, QList<QUrl>{platform::fileUrl(destination + QStringLiteral("/todo.txt"))});
        ASSERT_EQ(service.operations().size(), 1);
        EXPECT_EQ(service.operations().first().sourceLabelURL, QUrl::fromLocalFile(c.label));
    }
    // The note was made under the home folder and not in the fixture's tree, so it is removed by
    // hand. This takes the whole .var folder, so the home folder must be one that belongs to the
    // test run.
    QDir(home + QStringLiteral("/.var")).removeRecursively();
}
