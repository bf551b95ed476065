// Where a drop over the list goes and what it does, over a real folder tree and a mount table
// read from a fixture with two file systems.

#include "support/TestSupport.h"

#include "model/MountTable.h"
#include "platform/Paths.h"
#include "views/DropSelfCheck.h"
#include "views/FileViewDropDecision.h"

#include <gtest/gtest.h>

#include <memory>

namespace wf {
namespace {

using test::TempTree;

// Runs a table of drops through decideFileViewDrop and checks where each lands, which operation it
// gets and which URLs it carries. The fixture builds the folders on disk, then installs a mount
// table that declares one of them a separate volume, so that table has to be in place before a
// decision is asked for. Each table row becomes a FileViewDropInput that is decided and compared;
// an accepted drop is decided a second time with a new DropSelfCheck, and both decisions must be
// equal.
constexpr Qt::DropActions kCopy = Qt::CopyAction;
constexpr Qt::DropActions kMove = Qt::MoveAction;
constexpr Qt::DropActions kBoth = Qt::CopyAction | Qt::MoveAction;
constexpr int kRow = 4; ///< the row under the pointer, when there is one

/// pane/ (the listed folder) with dest/, dragged/inner/ and file.txt; src/ beside it on the same
/// file system; other/ on a second file system; pane/link -> dragged.
class FileViewDropDecisionTest : public ::testing::Test
{
protected:
    // The order matters: links are resolved once the tree exists, the mount table is written with
    // the resolved path, and the table is shared last.
    void SetUp() override
    {
        tree.dir(QStringLiteral("pane/dest"));
        tree.dir(QStringLiteral("pane/dragged/inner"));
        tree.file(QStringLiteral("pane/file.txt"), "x");
        tree.file(QStringLiteral("src/a b.txt"), "x");
        tree.file(QStringLiteral("other/c#.txt"), "x");
        tree.symlink(QStringLiteral("pane/link"), tree(QStringLiteral("pane/dragged")));
        // Both at() and the mount line start from this resolved path, so they agree even when the
        // temporary directory is itself reached through a symbolic link.
        root = platform::resolvingSymlinks(tree.path());
        // On disk these are ordinary folders of one temporary tree; this text makes them two
        // volumes. The / entry with device 254:0 covers everything except what lies below other/,
        // which matches the longer mount point with device 8:17.
        const QString table = tree.file(QStringLiteral("mountinfo"),
            "1 0 254:0 / / rw - ext4 /dev/vda rw\n"
            "40 1 8:17 / " + (root + QStringLiteral("/other")).toUtf8() + " rw - ext4 /dev/sdb1 rw\n");
        mounts = std::make_unique<MountTable>(table);
        MountTable::setShared(mounts.get());
    }
    // The shared table is a bare pointer to an object the fixture owns, so it is cleared before
    // mounts is destroyed; a later reader would otherwise follow a dangling pointer.
    void TearDown() override { MountTable::setShared(nullptr); }

    QUrl at(const QString &relative) const { return platform::fileUrl(root + QLatin1Char('/') + relative); }

    TempTree tree;
    QString root;
    std::unique_ptr<MountTable> mounts;
};

TEST_F(FileViewDropDecisionTest, RetargetOperationAndURLs)
{
    using Op = FileDropOperation;
    // In the archive URLs the part after # is the URL fragment, whereas the # in c#.txt belongs to
    // a file name and goes through at() as part of a path.
    const QUrl entry(QStringLiteral("wrenfold-archive:///tmp/z.zip#inner.txt"));
    const QUrl pane = at(QStringLiteral("pane"));
    const QUrl archivePane(QStringLiteral("wrenfold-archive:///tmp/z.zip#dir"));
    const QUrl recents = QUrl::fromLocalFile(QStringLiteral("/__wrenfold__/Recents"));
    const QUrl near = at(QStringLiteral("src/a b.txt"));
    const QUrl far = at(QStringLiteral("other/c#.txt"));
    const QUrl dragged = at(QStringLiteral("pane/dragged"));
    const QUrl here = at(QStringLiteral("pane/file.txt"));
    enum class Under { folderRow, fileRow, draggedFolder, insideDragged, linkToDragged, background };
    enum class Target { row, list, refused };
    struct Case {
        const char *name;
        QList<QUrl> urls;
        // Selects the input field that receives urls: entries when true, urls when false.
        bool entries;
        QUrl paneURL;
        Under under;
        Qt::KeyboardModifiers keys;
        Qt::DropActions allowed;
        Target target;
        // Empty in exactly the rows whose target is refused.
        std::optional<Op> operation;
    };
    // Without keys, near stays on its volume and moves, while far crosses to another and copies.
    // The allowed set can turn that default round: near with kCopy copies, far with kMove moves. A
    // key is a demand instead: Shift with kCopy, or Ctrl with kMove, is refused rather than
    // replaced. Archive entries dropped on a folder row are expected to copy even with Shift and
    // kMove.
    const Case cases[] = {
        // Where it lands.
        {"folder row", {near}, false, pane, Under::folderRow, {}, kBoth, Target::row, Op::move},
        {"file row: the list", {near}, false, pane, Under::fileRow, {}, kBoth, Target::list, Op::move},
        {"background: the list", {near}, false, pane, Under::background, {}, kBoth, Target::list, Op::move},
        {"a dragged folder's row: the list", {dragged, near}, false, at(QStringLiteral("src")), Under::draggedFolder, Qt::ControlModifier, kBoth, Target::list, Op::copy},
        {"inside a dragged folder: the list", {dragged}, false, at(QStringLiteral("src")), Under::insideDragged, {}, kBoth, Target::list, Op::move},
        {"a link to a dragged folder: the list", {dragged}, false, at(QStringLiteral("src")), Under::linkToDragged, {}, kBoth, Target::list, Op::move},
        {"the listed folder is the dragged one", {dragged}, false, dragged, Under::background, {}, kBoth, Target::refused, std::nullopt},
        {"inside an archive", {near}, false, archivePane, Under::folderRow, {}, kBoth, Target::refused, std::nullopt},
        {"Recents background", {near}, false, recents, Under::background, {}, kBoth, Target::refused, std::nullopt},
        {"Recents folder row", {near}, false, recents, Under::folderRow, {}, kBoth, Target::row, Op::move},
        // Keys and allowed actions.
        {"other volume copies", {far}, false, pane, Under::folderRow, {}, kBoth, Target::row, Op::copy},
        {"Shift moves across volumes", {far}, false, pane, Under::folderRow, Qt::ShiftModifier, kBoth, Target::row, Op::move},
        {"Ctrl copies", {near}, false, pane, Under::folderRow, Qt::ControlModifier, kBoth, Target::row, Op::copy},
        {"Alt refuses", {near}, false, pane, Under::folderRow, Qt::AltModifier, kBoth, Target::refused, std::nullopt},
        {"Ctrl+Shift refuses", {near}, false, pane, Under::folderRow, Qt::ControlModifier | Qt::ShiftModifier, kBoth, Target::refused, std::nullopt},
        {"copy only", {near}, false, pane, Under::folderRow, {}, kCopy, Target::row, Op::copy},
        {"copy only, Shift", {near}, false, pane, Under::folderRow, Qt::ShiftModifier, kCopy, Target::refused, std::nullopt},
        {"move only, other volume: the move it allows", {far}, false, pane, Under::folderRow, {}, kMove, Target::row, Op::move},
        {"move only, Ctrl", {near}, false, pane, Under::folderRow, Qt::ControlModifier, kMove, Target::refused, std::nullopt},
        // Into the folder the items lie in.
        {"own folder, move", {here}, false, pane, Under::background, {}, kBoth, Target::refused, std::nullopt},
        {"own folder, Ctrl copies", {here}, false, pane, Under::background, Qt::ControlModifier, kBoth, Target::list, Op::copy},
        // Archive entries.
        {"entries onto a folder row", {entry}, true, pane, Under::folderRow, Qt::ShiftModifier, kMove, Target::row, Op::copy},
        {"entries onto the list", {entry}, true, pane, Under::background, {}, kBoth, Target::list, Op::copy},
        {"entries inside an archive", {entry}, true, archivePane, Under::background, {}, kBoth, Target::refused, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FileViewDropInput input;
        input.paneURL = c.paneURL;
        (c.entries ? input.entries : input.urls) = c.urls;
        input.keys = c.keys;
        input.allowed = c.allowed;
        // A file row sets row but no folder, so the decision has to fall back to the list;
        // background leaves both fields at their defaults.
        switch (c.under) {
        case Under::folderRow: input.row = kRow, input.rowFolder = at(QStringLiteral("pane/dest")); break;
        case Under::fileRow: input.row = kRow; break;
        case Under::draggedFolder: input.row = kRow, input.rowFolder = dragged; break;
        case Under::insideDragged: input.row = kRow, input.rowFolder = at(QStringLiteral("pane/dragged/inner")); break;
        case Under::linkToDragged: input.row = kRow, input.rowFolder = at(QStringLiteral("pane/link")); break;
        case Under::background: break;
        }
        // Made anew for each case, so nothing it may hold from one case can reach the next.
        DropSelfCheck check;
        const FileViewDropDecision decision = decideFileViewDrop(input, check);
        // Compared before the refused branch, so a refusal must also carry no operation.
        EXPECT_EQ(decision.operation, c.operation);
        if (c.target == Target::refused) {
            EXPECT_TRUE(decision.urls.isEmpty());
            continue;
        }
        // The list as a target is reported as row -1, even when the pointer was over row 4.
        EXPECT_EQ(decision.row, c.target == Target::row ? kRow : -1);
        // Dereferencing rowFolder relies on the table: a case with Target::row has to use an Under
        // value that sets a folder, as folderRow does.
        EXPECT_EQ(decision.destination, c.target == Target::row ? *input.rowFolder : c.paneURL);
        EXPECT_EQ(decision.urls, c.urls);
        // The drop decides again with fresh links, and answers the same.
        DropSelfCheck fresh;
        EXPECT_EQ(decideFileViewDrop(input, fresh), decision);
    }
}

} // namespace
} // namespace wf
