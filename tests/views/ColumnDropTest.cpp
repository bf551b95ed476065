// Dragging rows out of a Miller column and dropping onto its folder rows, over a real folder
// tree and a mount table read from a fixture.

#include "ColumnListSupport.h"

#include "archives/ArchiveEntryPromise.h"
#include "model/mail/MailAttachmentsService.h"
#include "model/MountTable.h"
#include "operations/PendingDrop.h"
#include "views/DropSelfCheck.h"

#include <QtCore/QMimeData>
#include <QtGui/QDragMoveEvent>
#include <QtGui/QDropEvent>

namespace wf {
namespace {

using test::ColumnList;
using test::listedItems;
using test::TempTree;

constexpr Qt::DropActions kCopy = Qt::CopyAction;
constexpr Qt::DropActions kMove = Qt::MoveAction;
constexpr Qt::DropActions kBoth = Qt::CopyAction | Qt::MoveAction;
constexpr Qt::DropActions kAll = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;

struct DropRecord {
    QUrl destination;
    QList<QUrl> urls;
    FileDropOperation operation;
};

/// root/a/child, root/dest, root/file.txt, root/lnk -> a, and root/vol, which the mount table
/// fixture puts on another file system; the column shows root, root/a and root/lnk.
class ColumnDropTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        tree.dir(QStringLiteral("a/child"));
        tree.dir(QStringLiteral("dest"));
        tree.dir(QStringLiteral("vol"));
        tree.file(QStringLiteral("file.txt"), "x");
        tree.symlink(QStringLiteral("lnk"), tree(QStringLiteral("a")));
        root = platform::resolvingSymlinks(tree.path());
        const QString table = tree.file(QStringLiteral("mountinfo"),
            "1 0 254:0 / / rw - ext4 /dev/vda rw\n"
            "40 1 8:17 / " + (root + QStringLiteral("/vol")).toUtf8() + " rw - ext4 /dev/sdb1 rw\n");
        mounts = std::make_unique<MountTable>(table);
        MountTable::setShared(mounts.get());
        QList<FileItem> items = listedItems(root);
        items += listedItems(root + QStringLiteral("/a"));
        items += listedItems(root + QStringLiteral("/lnk"));
        column = std::make_unique<ColumnList>(items, QSize(320, 400));
        column->view.onDrop = [this](const QUrl &destination, const QList<QUrl> &urls, FileDropOperation operation) {
            drops.append({destination, urls, operation});
        };
        column->apply();
    }

    void TearDown() override { MountTable::setShared(nullptr); }

    QUrl url(const QString &relative) const { return platform::fileUrl(root + QLatin1Char('/') + relative); }
    int row(const QString &relative) const
    {
        const std::optional<int> found = column->coordinator->rowOf(url(relative));
        EXPECT_TRUE(found) << relative.toStdString();
        return found.value_or(-1);
    }

    TempTree tree;
    QString root;
    std::unique_ptr<MountTable> mounts;
    std::unique_ptr<ColumnList> column;
    QList<DropRecord> drops;
};

TEST_F(ColumnDropTest, ValidationAndAcceptanceAgreeOnEveryDrop)
{
    const QUrl mailItem = QUrl::fromLocalFile(QString::fromLatin1(MailAttachmentsService::kPagePath) + QStringLiteral("/x.pdf"));
    const QUrl entry(QStringLiteral("wrenfold-archive:///tmp/z.zip#inner.txt"));
    const QUrl file = url(QStringLiteral("file.txt"));
    const QUrl folder = url(QStringLiteral("a"));
    struct Case {
        const char *name;
        QList<QUrl> dragged;
        bool entries; ///< dragged under the archive-entry type
        QString onto; ///< the row's path below root; empty for the space below the rows
        Qt::KeyboardModifiers keys;
        Qt::DropActions allowed;
        std::optional<FileDropOperation> expected;
    };
    using Op = FileDropOperation;
    const Case cases[] = {
        {"onto a file row", {file}, false, QStringLiteral("file.txt"), {}, kBoth, std::nullopt},
        {"onto empty space", {file}, false, {}, {}, kBoth, std::nullopt},
        {"same volume, no key", {file}, false, QStringLiteral("dest"), {}, kBoth, Op::move},
        {"other volume, no key", {file}, false, QStringLiteral("vol"), {}, kBoth, Op::copy},
        {"Shift moves across volumes", {file}, false, QStringLiteral("vol"), Qt::ShiftModifier, kBoth, Op::move},
        {"Ctrl copies on one volume", {file}, false, QStringLiteral("dest"), Qt::ControlModifier, kBoth, Op::copy},
        {"Alt refuses", {file}, false, QStringLiteral("dest"), Qt::AltModifier, kBoth, std::nullopt},
        {"Ctrl+Shift refuses", {file}, false, QStringLiteral("dest"), Qt::ControlModifier | Qt::ShiftModifier, kBoth, std::nullopt},
        {"copy only, no key", {file}, false, QStringLiteral("dest"), {}, kCopy, Op::copy},
        {"copy only, Shift", {file}, false, QStringLiteral("dest"), Qt::ShiftModifier, kCopy, std::nullopt},
        {"move only, same volume", {file}, false, QStringLiteral("dest"), {}, kMove, Op::move},
        {"move only, other volume: the move it allows", {file}, false, QStringLiteral("vol"), {}, kMove, Op::move},
        {"move only, Ctrl", {file}, false, QStringLiteral("dest"), Qt::ControlModifier, kMove, std::nullopt},
        {"folder onto itself", {folder}, false, QStringLiteral("a"), {}, kBoth, std::nullopt},
        {"folder onto its child", {folder}, false, QStringLiteral("a/child"), {}, kBoth, std::nullopt},
        {"folder onto its child through a link", {folder}, false, QStringLiteral("lnk/child"), {}, kBoth, std::nullopt},
        {"folder onto a sibling", {folder}, false, QStringLiteral("dest"), {}, kBoth, Op::move},
        {"mail item, no key", {mailItem}, false, QStringLiteral("dest"), {}, kAll, Op::copy},
        {"mail item, Shift: still a copy", {mailItem}, false, QStringLiteral("dest"), Qt::ShiftModifier, kAll, Op::copy},
        {"archive entry onto a local folder", {entry}, true, QStringLiteral("vol"), Qt::ShiftModifier, kCopy, Op::copy},
        {"archive entry onto a file row", {entry}, true, QStringLiteral("file.txt"), {}, kCopy, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QMimeData data;
        if (c.entries)
            ArchiveEntryPromise::writeEntryURLs(data, c.dragged);
        else
            data.setUrls(c.dragged);
        const int target = c.onto.isEmpty() ? -1 : row(c.onto);
        drops.clear();
        EXPECT_EQ(column->coordinator->validateDrop(target, data, c.allowed, c.keys), c.expected);
        column->coordinator->dragLeft();
        EXPECT_EQ(column->coordinator->acceptDrop(target, data, c.allowed, c.keys), c.expected.has_value());
        if (!c.expected) {
            EXPECT_TRUE(drops.isEmpty());
            continue;
        }
        ASSERT_EQ(drops.size(), 1);
        EXPECT_EQ(drops[0].destination, url(c.onto));
        EXPECT_EQ(drops[0].urls, c.dragged);
        EXPECT_EQ(drops[0].operation, *c.expected);
    }
}

TEST_F(ColumnDropTest, AcceptanceLooksAtLinksAgain)
{
    // The drag came in while "dest" was a plain folder; before the drop it became a link into
    // the dragged folder.
    QMimeData data;
    data.setUrls({url(QStringLiteral("a"))});
    const int target = row(QStringLiteral("dest"));
    EXPECT_EQ(column->coordinator->validateDrop(target, data, kBoth, {}), FileDropOperation::move);
    ASSERT_TRUE(QDir(root).rmdir(QStringLiteral("dest")));
    ASSERT_TRUE(QFile::link(root + QStringLiteral("/a/child"), root + QStringLiteral("/dest")));
    EXPECT_FALSE(column->coordinator->acceptDrop(target, data, kBoth, {}));
    EXPECT_TRUE(drops.isEmpty());
}

TEST(DropSelfCheckTest, LexicalAndResolvedPaths)
{
    TempTree tree;
    tree.dir(QStringLiteral("a/b/c"));
    tree.dir(QStringLiteral("ab"));
    tree.symlink(QStringLiteral("to-b"), tree(QStringLiteral("a/b")));
    const auto at = [&](const char *relative) { return platform::fileUrl(tree(QString::fromLatin1(relative))); };
    struct Case {
        const char *name;
        QUrl destination;
        QList<QUrl> dragged;
        bool lexical;
        bool resolved;
    };
    const Case cases[] = {
        {"itself", at("a"), {at("a")}, true, true},
        {"a child", at("a/b"), {at("a")}, true, true},
        {"a name sharing the prefix", at("ab"), {at("a")}, false, false},
        {"a link into it", at("to-b"), {at("a")}, false, true},
        {"below a link into it", at("to-b/c"), {at("a")}, false, true},
        {"an empty drag", at("a"), {}, false, false},
        {"one of several", at("a/b"), {at("ab"), at("a")}, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(dropTargetIsInsideDraggedItems(c.destination, c.dragged), c.lexical);
        DropSelfCheck check;
        EXPECT_EQ(check.holds(c.destination, c.dragged), c.resolved);
    }
}

TEST(ColumnDragActionsTest, WhereTheColumnLies)
{
    const auto itemAt = [](const QUrl &url) {
        FileItem item;
        item.url = url;
        item.name = url.fileName();
        return item;
    };
    const QUrl mail = QUrl::fromLocalFile(QString::fromLatin1(MailAttachmentsService::kPagePath) + QStringLiteral("/x.pdf"));
    struct Case {
        const char *name;
        QList<FileItem> items;
        Qt::DropActions inApp;
        Qt::DropActions outside;
    };
    const Case cases[] = {
        {"no items", {}, kAll, kAll},
        {"a local folder", {itemAt(QUrl::fromLocalFile(QStringLiteral("/home/x/a.txt")))}, kAll, kAll},
        {"a server folder", {itemAt(QUrl(QStringLiteral("sftp://host/srv/a.txt")))}, kAll, Qt::CopyAction | Qt::LinkAction},
        {"Mail Attachments", {itemAt(mail)}, kCopy, kCopy},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ColumnListView::Coordinator::dragActions(c.items, true), c.inApp);
        EXPECT_EQ(ColumnListView::Coordinator::dragActions(c.items, false), c.outside);
    }
}

TEST_F(ColumnDropTest, RowsLeaveAsFileURLsWithTheInAppActions)
{
    const QModelIndexList rows{column->coordinator->index(row(QStringLiteral("file.txt")), 0),
                               column->coordinator->index(row(QStringLiteral("dest")), 0)};
    std::unique_ptr<QMimeData> data(column->coordinator->mimeData(rows));
    ASSERT_TRUE(data);
    EXPECT_EQ(data->urls(), (QList<QUrl>{url(QStringLiteral("file.txt")), url(QStringLiteral("dest"))}));
    EXPECT_EQ(PendingDrop::allowedActions(*data, Qt::CopyAction), kAll);
    // A drag from elsewhere carries no in-app actions: its own stand.
    QMimeData foreign;
    foreign.setUrls({url(QStringLiteral("file.txt"))});
    EXPECT_EQ(PendingDrop::allowedActions(foreign, Qt::CopyAction), kCopy);
}

TEST_F(ColumnDropTest, SynthesizedDragEventsReachTheTable)
{
    QMimeData data;
    data.setUrls({url(QStringLiteral("file.txt"))});
    PendingDrop::writeInAppActions(data, kAll);
    QWidget *viewport = column->table->viewport();
    struct Case {
        const char *name;
        QString onto;
        bool accepted;
    };
    const Case cases[] = {
        {"a folder row", QStringLiteral("dest"), true},
        {"a file row", QStringLiteral("file.txt"), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        drops.clear();
        const QPoint point = column->rowCentre(row(c.onto));
        // What a drag out of a local column offers (Qt clamps the drop action to it).
        const Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
        QDragEnterEvent enter(point, offered, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &enter);
        QDragMoveEvent move(point, offered, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &move);
        EXPECT_EQ(move.isAccepted(), c.accepted);
        QDropEvent drop(QPointF(point), offered, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &drop);
        EXPECT_EQ(drop.isAccepted(), c.accepted);
        EXPECT_EQ(drops.size(), c.accepted ? 1 : 0);
        if (c.accepted) {
            EXPECT_EQ(drop.dropAction(), Qt::MoveAction); // the in-app actions allow the move
            EXPECT_EQ(drops[0].operation, FileDropOperation::move);
        }
    }
}

} // namespace
} // namespace wf
