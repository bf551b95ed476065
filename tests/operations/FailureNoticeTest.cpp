// A file operation started from a window that fails says so to the person, in plain words:
// the texts of the notice, and every operation of the window into a folder uid 65534 may read
// but not write, each with what it shows.

#include "operations/FailureNotice.h"

#include "browser/BrowserState.h"
#include "model/FileItemReader.h"
#include "operations/FileOperations.h"
#include "operations/FileTransferService.h"
#include "operations/PutBack.h"
#include "platform/AlertService.h"
#include "platform/DefaultsStore.h"
#include "platform/Paths.h"
#include "platform/TimeSource.h"

#include "support/RecordingIslandNotices.h"
#include "support/TaskSupport.h"
#include "support/TestSupport.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace wf::test {
namespace {

using FailureNotice::Action;
using FailureNotice::Failure;

QUrl local(const QString &path)
{
    return platform::fileUrl(path);
}

// The count decides what the title names: with 1 it is the item (“a.txt”), with 3 it is “3 items”.
// reason() gets the failure without the count, so it speaks of the folder or of the single item
// the failure carries.
TEST(FailureNoticeTexts, NameTheItemAndTheReason)
{
    const QUrl item = local(QStringLiteral("/home/me/a.txt"));
    const QUrl reports = local(QStringLiteral("/srv/Reports"));
    struct Case {
        const char *name;
        Failure failure;
        qsizetype count;
        QString title;
        QString reason;
    };
    // A Failure is filled in order: action, item, folder, errno, the system's own words, and a
    // flag that is true in one row, where it turns EACCES from “add items to” the folder into
    // “read” the item. EIO has no wording of its own, so the system's words are shown with a
    // capital and a full stop: “input/output error” becomes “Input/output error.”. The new folder
    // rows pass an empty item, as their titles name the folder.
    const Case cases[] = {
        {"a refused copy", {Action::copy, item, reports, EACCES, QStringLiteral("Permission denied")}, 1,
         QStringLiteral("Couldn’t copy “a.txt”"), QStringLiteral("You don’t have permission to add items to “Reports”.")},
        {"several refused moves", {Action::move, item, reports, EPERM, QStringLiteral("Operation not permitted")}, 3,
         QStringLiteral("Couldn’t move 3 items"), QStringLiteral("You don’t have permission to add items to “Reports”.")},
        {"a source that cannot be read", {Action::copy, item, reports, EACCES, QStringLiteral("Permission denied"), true}, 1,
         QStringLiteral("Couldn’t copy “a.txt”"), QStringLiteral("You don’t have permission to read “a.txt”.")},
        {"a new folder on a read-only disk", {Action::newFolder, QUrl(), reports, EROFS, QStringLiteral("Read-only file system")}, 1,
         QStringLiteral("Couldn’t create a folder in “Reports”"), QStringLiteral("“Reports” is on a disk that can only be read.")},
        {"a full disk", {Action::duplicate, item, reports, ENOSPC, QStringLiteral("No space left on device")}, 1,
         QStringLiteral("Couldn’t duplicate “a.txt”"), QStringLiteral("There isn’t enough space on the disk for “a.txt”.")},
        {"a rename refused", {Action::rename, item, reports, EACCES, QStringLiteral("Permission denied")}, 1,
         QStringLiteral("Couldn’t rename “a.txt”"), QStringLiteral("You don’t have permission to rename items in “Reports”.")},
        {"an item gone", {Action::putBack, item, reports, ENOENT, QStringLiteral("No such file or directory")}, 1,
         QStringLiteral("Couldn’t put back “a.txt”"), QStringLiteral("“a.txt” is no longer there.")},
        {"an errno without words of ours", {Action::copy, item, reports, EIO, QStringLiteral("input/output error")}, 1,
         QStringLiteral("Couldn’t copy “a.txt”"), QStringLiteral("Input/output error.")},
        {"the root folder is named", {Action::newFolder, QUrl(), local(QStringLiteral("/")), EACCES, QString()}, 1,
         QStringLiteral("Couldn’t create a folder in “/”"), QStringLiteral("You don’t have permission to add items to “/”.")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FailureNotice::title(c.failure, c.count), c.title);
        EXPECT_EQ(FailureNotice::reason(c.failure), c.reason);
    }

    RecordingIslandNotices notices;
    IslandNotices::setShared(&notices);
    FailureNotice::show({});
    EXPECT_TRUE(notices.shown.isEmpty()) << "nothing failed, nothing to say";
    // A copy and a move in one call still give one notice. Its verb comes from the first failure
    // and its count from the list, hence “Couldn’t copy 2 items”; both failures have the same
    // reason text, so it fits the two of them.
    FailureNotice::show({cases[0].failure, cases[1].failure});
    // Withdrawn before the ASSERT below, because a failed ASSERT leaves the test at once and would
    // leave the shared pointer aimed at a destroyed local.
    IslandNotices::setShared(nullptr);
    ASSERT_EQ(notices.shown.size(), 1);
    EXPECT_EQ(notices.shown[0].title, QStringLiteral("Couldn’t copy 2 items"));
    EXPECT_EQ(notices.shown[0].subtitle, cases[0].reason);
    EXPECT_EQ(notices.shown[0].tone, IslandNotices::Tone::warning);
    EXPECT_FALSE(notices.shown[0].folder) << "a notice with a folder stays out of split windows";
}

// ---- As uid 65534 ------------------------------------------------------------------------------

/// What one operation showed: the notice's title and reason, or the alert's title and message.
struct Shown {
    QString title;
    QString text;
};

// The second half of FailuresShown, run in a process of its own under another uid. In an ordinary
// run of the suite the variable is not set and the test skips itself.
TEST(FailuresAsNobody, Child)
{
    const QString fixture = qEnvironmentVariable("WF_FAILURES_NOBODY_FIXTURE");
    if (fixture.isEmpty())
        GTEST_SKIP() << "runs only inside FailuresShown.EveryOperationIntoAFolderNobodyMayWrite";
    // Root passes the permission checks whatever the mode bits say, so run as root the operations
    // below would succeed and the refusals would not come.
    ASSERT_NE(::geteuid(), 0u);
    platform::MemoryDefaultsStore store;
    platform::DefaultsStore::setShared(&store);
    FileTransferService service{std::make_shared<platform::ManualTimeSource>()};
    FileTransferService::setShared(&service);
    service.setRunnerForTesting([](FileTransferService &, QUuid) -> QCoro::Task<> { co_return; });
    RecordingIslandNotices notices;
    IslandNotices::setShared(&notices);
    platform::AlertService::shared().setTestAnswerer([](const platform::Alert &) { return 0; });

    // The read-only folder is root's; what this user owns lies in its own home.
    const QString readOnly = fixture + QStringLiteral("/Reports");
    const QString kept = readOnly + QStringLiteral("/kept.txt");
    const QString home = platform::canonicalPath(QDir::homePath());
    const QString mine = home + QStringLiteral("/mine");
    ASSERT_TRUE(QDir().mkpath(mine));
    // Gives back a bool instead of asserting inside, since gtest's ASSERT macros need a function
    // returning void. The file is closed when the QFile goes out of scope.
    const auto makeFile = [](const QString &path) {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write("x") == 1;
    };
    ASSERT_TRUE(makeFile(mine + QStringLiteral("/a.txt")));
    ASSERT_TRUE(makeFile(mine + QStringLiteral("/b.txt")));
    ASSERT_TRUE(makeFile(mine + QStringLiteral("/c.txt")));
    // Put Back: an item trashed from a folder of this user's that may no longer be written.
    const QString closed = home + QStringLiteral("/Closed");
    ASSERT_TRUE(QDir().mkpath(closed));
    ASSERT_TRUE(makeFile(closed + QStringLiteral("/d.txt")));
    ASSERT_TRUE(makeFile(closed + QStringLiteral("/e.txt")));
    // d.txt has to be trashed while Closed may still be written, because taking an entry out of a
    // folder needs write permission on that folder. The chmod after it (0555: list and enter, no
    // adding or removing) binds the owner too, so putting d.txt back is what gets refused.
    ASSERT_EQ(finish(FileOperations::moveToTrash({local(closed + QStringLiteral("/d.txt"))}, nullptr, QStringLiteral("Move to Trash"))), 1);
    ASSERT_EQ(::chmod(QFile::encodeName(closed).constData(), 0555), 0);

    const QString denied = QStringLiteral("You don’t have permission to add items to “Reports”.");
    BrowserState pane(local(readOnly));
    struct Case {
        const char *name;
        std::function<void()> run;
        Shown shown;
        bool alert = false;
    };
    const Case cases[] = {
        {"paste (a copy)", [&] { finish(FileOperations::copy({local(mine + QStringLiteral("/a.txt"))}, local(readOnly), nullptr)); },
         {QStringLiteral("Couldn’t copy “a.txt”"), denied}},
        {"paste after a cut (a move)",
         [&] { finish(FileOperations::transfer({local(mine + QStringLiteral("/b.txt"))}, local(readOnly), nullptr, FileTransferKind::copy)); },
         {QStringLiteral("Couldn’t move “b.txt”"), denied}},
        {"a drop", [&] { finish(pane.dropItems({local(mine + QStringLiteral("/c.txt"))}, local(readOnly), false)); },
         {QStringLiteral("Couldn’t move “c.txt”"), denied}},
        {"a duplicate", [&] { finish(FileOperations::duplicate(local(kept), nullptr)); },
         {QStringLiteral("Couldn’t duplicate “kept.txt”"), denied}},
        {"a new folder", [&] {
             // newFolder() is not awaited here, so the row waits for its notice. The loop empties
             // notices.shown before the row runs, so an earlier row's notice cannot end the wait.
             pane.newFolder();
             waitUntil([&] { return !notices.shown.isEmpty(); });
         },
         {QStringLiteral("Couldn’t create a folder in “Reports”"), denied}},
        {"a rename", [&] {
             const std::optional<FileItem> item = FileItemReader::fromUrl(local(kept));
             ASSERT_TRUE(item);
             // Puts the pane into renaming before the commit. The wait below ends when
             // renamingURL() is empty, so without this line it could be over before the rename had
             // run.
             pane.setRenamingURL(item->url);
             pane.commitInlineRename(*item, QStringLiteral("renamed.txt"));
             waitUntil([&] { return !pane.renamingURL().has_value(); });
         },
         {QStringLiteral("Couldn’t rename “kept.txt” to “renamed.txt”."), QStringLiteral("Permission denied.")}, true},
        {"a move to the Trash", [&] { finish(FileOperations::moveToTrash({local(kept)}, nullptr, QStringLiteral("Move to Trash"))); },
         {QStringLiteral("Couldn’t move “kept.txt” to the Trash"), QStringLiteral("You don’t have permission.")}, true},
        {"a put back", [&] {
             // The Trash holds d.txt alone: the row before this one tried to add kept.txt and was
             // refused.
             const QList<FileItem> trashed = finish(trashContents(false));
             ASSERT_EQ(trashed.size(), 1);
             finish(putBack({trashed[0].url}));
         },
         {QStringLiteral("Couldn’t put back “d.txt”"), QStringLiteral("You don’t have permission to add items to “Closed”.")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        notices.shown.clear();
        platform::AlertService::shared().clearShown();
        c.run();
        drainPools();
        if (c.alert) {
            const QList<platform::Alert> alerts = platform::AlertService::shared().shownAlerts();
            ASSERT_EQ(alerts.size(), 1);
            EXPECT_EQ(alerts[0].title, c.shown.title);
            EXPECT_EQ(alerts[0].message, c.shown.text);
            EXPECT_TRUE(notices.shown.isEmpty()) << "one report";
        } else {
            ASSERT_EQ(notices.shown.size(), 1);
            EXPECT_EQ(notices.shown[0].title, c.shown.title);
            EXPECT_EQ(notices.shown[0].subtitle, c.shown.text);
            EXPECT_TRUE(platform::AlertService::shared().shownAlerts().isEmpty()) << "one report";
        }
    }
    // QDir::Hidden brings in dot names too, so a partial or temporary file left behind by a
    // refused copy would show up here.
    EXPECT_EQ(QDir(readOnly).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList{QStringLiteral("kept.txt")});
    // The sources must survive the refusals. b.txt and c.txt were to be moved, so a move that
    // removed its source before failing would be noticed here.
    EXPECT_TRUE(QFileInfo::exists(mine + QStringLiteral("/a.txt")));
    EXPECT_TRUE(QFileInfo::exists(mine + QStringLiteral("/b.txt")));
    EXPECT_TRUE(QFileInfo::exists(mine + QStringLiteral("/c.txt")));

    ::chmod(QFile::encodeName(closed).constData(), 0755);
    platform::AlertService::shared().setTestAnswerer({});
    IslandNotices::setShared(nullptr);
    FileTransferService::setShared(nullptr);
    platform::DefaultsStore::setShared(nullptr);
}

// Builds the fixture with this process's rights, then runs this same binary as another user on the
// Child test alone. The folder's path travels in the environment, which is also what keeps the
// child from skipping.
TEST(FailuresShown, EveryOperationIntoAFolderNobodyMayWrite)
{
    const NobodyRunner nobody;
    if (!nobody.skipReason().isEmpty())
        GTEST_SKIP() << qPrintable(nobody.skipReason());
    const QString reports = nobody.folder() + QStringLiteral("/Reports");
    ASSERT_TRUE(QDir().mkpath(reports));
    // Set by hand because the umask takes bits away from what mkpath() creates. With 0755 the
    // other user can list and enter Reports but cannot add, rename or remove entries in it.
    ASSERT_EQ(::chmod(QFile::encodeName(reports).constData(), 0755), 0);
    QFile kept(reports + QStringLiteral("/kept.txt"));
    ASSERT_TRUE(kept.open(QIODevice::WriteOnly));
    kept.close();
    // 0644 lets the other user read kept.txt, so its duplicate is refused for writing into the
    // folder and not for reading the source.
    ASSERT_EQ(::chmod(QFile::encodeName(kept.fileName()).constData(), 0644), 0);

    const ProcessResult child =
        nobody.runSelf({QStringLiteral("--gtest_filter=FailuresAsNobody.Child")}, {{QStringLiteral("WF_FAILURES_NOBODY_FIXTURE"), nobody.folder()}});
    ASSERT_TRUE(child.finished) << "the child hung";
    const QByteArray out = child.out + child.err;
    EXPECT_EQ(child.exitCode, 0) << out.constData();
    // The exit code is 0 as well when the child skipped its test or the filter matched none. gtest
    // then reports 0 passed tests, so this line shows that the test really ran.
    EXPECT_TRUE(out.contains("[  PASSED  ] 1 test")) << out.constData();
    EXPECT_EQ(QDir(reports).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList{QStringLiteral("kept.txt")});
}

} // namespace
} // namespace wf::test
