// Dragging rows out of the list and dropping onto it, over real folder trees: what a drag
// carries, and what synthesized drag events over the table highlight and drop.

#include "ListTableSupport.h"

#include "archives/ArchiveEntryPromise.h"
#include "model/MailAttachmentInfo.h"
#include "operations/PendingDrop.h"

#include <QtCore/QDir>
#include <QtCore/QMimeData>
#include <QtGui/QDragMoveEvent>
#include <QtGui/QDropEvent>

using namespace wf;
using namespace wf::test;

namespace {

class ListDragDrop : public ListTest
{
protected:
    // GoogleTest builds a new fixture for each test, so files made in one test are not there in
    // the next.
    TempTree tree;
};

/// Starts the table's own drag, as a press and move over selected rows would.
class DragStarter : public ContextMenuTableView
{
public:
    // startDrag is protected, and C++ lets a derived class name it only through its own type,
    // hence &DragStarter::startDrag. The table never has to be a DragStarter: the member pointer
    // is applied to the table itself and still dispatches virtually, so its own override runs.
    static void start(ContextMenuTableView &table, Qt::DropActions actions)
    {
        (table.*&DragStarter::startDrag)(actions);
    }
};

// One call of the onDrop callback, copied by value so that it can be checked after the event that
// caused it has been delivered.
struct DropRecord {
    QUrl destination;
    QList<QUrl> urls;
    FileDropOperation operation;
};

} // namespace

TEST_F(ListDragDrop, RowsLeaveAsEncodedFileURLsWithoutUndownloadedMail)
{
    // The space and the # are there because both need escaping in a URL; a bare # would start a
    // fragment and cut the name to "c".
    tree.file(QStringLiteral("pane/a b.txt"), "a");
    tree.file(QStringLiteral("pane/c#.txt"), "c");
    tree.file(QStringLiteral("pane/mail.pdf"), "m");
    ListTable list(tree(QStringLiteral("pane")));
    // mail.pdf does exist on disk, so only the isDownloaded flag set below can be what keeps it
    // out of the drag.
    FileItem mail = FileItem::placeholderFor(platform::fileUrl(tree(QStringLiteral("pane/mail.pdf"))));
    MailAttachmentInfo info;
    info.isDownloaded = false;
    mail.mail = info;
    const QList<FileItem> items{FileItem::placeholderFor(platform::fileUrl(tree(QStringLiteral("pane/a b.txt")))),
                                FileItem::placeholderFor(platform::fileUrl(tree(QStringLiteral("pane/c#.txt")))), mail};
    list.pane->setItems(items);
    list.reload();
    // Gives one column 0 index per name, in the order asked for; the URL check below compares
    // ordered lists, so that order counts.
    const auto rows = [&](const QStringList &names) {
        QModelIndexList indexes;
        for (const QString &name : names)
            indexes << list.coordinator->index(list.rowOf(name), 0);
        return indexes;
    };

    // mimeData() hands ownership to the caller, hence the unique_ptr. Three rows go in and two
    // URLs come out: one undownloaded attachment is dropped from the selection without spoiling
    // the rest.
    std::unique_ptr<QMimeData> data(list.coordinator->mimeData(rows({"a b.txt", "c#.txt", "mail.pdf"})));
    ASSERT_TRUE(data);
    EXPECT_EQ(data->urls(), (QList<QUrl>{list.url(QStringLiteral("a b.txt")), list.url(QStringLiteral("c#.txt"))}));
    // The raw bytes are checked as well, since comparing QUrl objects does not show how the list
    // was written out.
    const QByteArray uriList = data->data(QStringLiteral("text/uri-list"));
    EXPECT_TRUE(uriList.contains("/a%20b.txt")) << uriList.toStdString();
    EXPECT_TRUE(uriList.contains("/c%23.txt")) << uriList.toStdString();
    EXPECT_FALSE(uriList.contains("mail.pdf")) << uriList.toStdString();
    // Our own views read the local mask; other applications get the drag's own.
    EXPECT_EQ(PendingDrop::allowedActions(*data, Qt::IgnoreAction), list.coordinator->localDragMask());
    EXPECT_EQ(list.coordinator->supportedDragActions(), list.coordinator->otherDragMask());

    // With nothing left to carry the result is null, not an empty QMimeData.
    std::unique_ptr<QMimeData> mailOnly(list.coordinator->mimeData(rows({"mail.pdf"})));
    EXPECT_FALSE(mailOnly) << "an attachment that is not on this computer cannot be dragged";
}

// Whatever a drag of rows did, its end is handled once QDrag::exec() returns: the archive
// drag flag is cleared, and the dragged files and rows stay as they were (the offscreen
// platform ends every drag unaccepted).
TEST_F(ListDragDrop, TheEndOfADragIsHandledAfterItsExec)
{
    tree.file(QStringLiteral("pane/one.txt"), "1");
    tree.file(QStringLiteral("pane/two.txt"), "2");
    ListTable list(tree(QStringLiteral("pane")));
    const int rows = list.coordinator->rowCount({});
    ASSERT_EQ(rows, 2);
    struct Case {
        const char *name;
        QStringList selected; ///< none: a drag with nothing to carry, which QDrag never runs
    };
    const Case cases[] = {{"two rows", {"one.txt", "two.txt"}}, {"one row", {"two.txt"}}, {"no rows", {}}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty selection; otherwise "no rows" would still carry two.txt
        // from the case before it.
        list.table.clearSelection();
        for (const QString &name : c.selected)
            list.table.selectionModel()->select(list.coordinator->index(list.rowOf(name), 0),
                                                QItemSelectionModel::Select | QItemSelectionModel::Rows);
        // Raised by hand so that finding it false afterwards proves that startDrag cleared it,
        // also for "no rows", where no drag is run.
        ArchiveEntryPromise::setDragInProgress(true);
        // Move is offered too, since a completed move is what could make a view remove the dragged
        // rows.
        DragStarter::start(list.table, Qt::CopyAction | Qt::MoveAction);
        EXPECT_FALSE(ArchiveEntryPromise::dragInProgress());
        EXPECT_EQ(list.coordinator->rowCount({}), rows);
        // A new QDir on each pass reads the folder from disk again, and sorting by name makes the
        // comparison stable.
        EXPECT_EQ(QDir(tree(QStringLiteral("pane"))).entryList(QDir::Files, QDir::Name), (QStringList{"one.txt", "two.txt"}));
    }
}

TEST_F(ListDragDrop, SynthesizedDragsHighlightTheirTargetAndDrop)
{
    tree.dir(QStringLiteral("pane/dest"));
    tree.dir(QStringLiteral("pane/dragged"));
    tree.file(QStringLiteral("pane/file.txt"), "f");
    const QString outside = tree.file(QStringLiteral("src/x.txt"), "x");
    ListPane list(tree(QStringLiteral("pane")));
    QList<DropRecord> drops;
    // Works on a copy of the view and replaces only onDrop, so its other members keep their
    // values. The lambda holds drops by reference.
    FileTableView recorded = list.coordinator()->view();
    recorded.onDrop = [&](const QUrl &destination, const QList<QUrl> &urls, FileDropOperation operation) {
        drops.append({destination, urls, operation});
    };
    list.coordinator()->setView(recorded);
    auto *table = qobject_cast<ContextMenuTableView *>(list.coordinator()->tableView());
    ASSERT_TRUE(table);
    // Rows without an item are skipped, and an unknown name gives -1.
    const auto rowOf = [&](const QString &name) {
        for (int row = 0; row < list.coordinator()->rowCount(); ++row) {
            if (const FileItem *item = list.coordinator()->itemAt(row); item && item->name == name)
                return row;
        }
        return -1;
    };
    // visualRect() answers in viewport coordinates, which is why the events below are sent to the
    // viewport and not to the table.
    const auto centre = [&](int row) { return table->visualRect(list.coordinator()->index(row, 0)).center(); };
    const QUrl paneURL = list.pane->currentURL();
    const QUrl dragged = platform::fileUrl(tree(QStringLiteral("pane/dragged")));

    struct Case {
        const char *name;
        QList<QUrl> urls;
        QString over; ///< a row's name; empty for the space below the rows
        bool accepted;
        // 0 is a marker, not a row number: if "dest" sits in row 1, a case with 0 expects a
        // highlight of 1.
        int highlight; ///< -2: none; -1: the whole list; else the row of `over`
        QUrl destination;
    };
    const Case cases[] = {
        {"a folder row", {platform::fileUrl(outside)}, QStringLiteral("dest"), true, 0,
         platform::fileUrl(tree(QStringLiteral("pane/dest")))},
        {"a file row: the whole list", {platform::fileUrl(outside)}, QStringLiteral("file.txt"), true, -1, paneURL},
        {"below the rows: the whole list", {platform::fileUrl(outside)}, QString(), true, -1, paneURL},
        {"its own row: the whole list", {dragged}, QStringLiteral("dragged"), false, -2, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        drops.clear();
        // The events keep only a pointer to this data, so it has to outlive the enter, move and
        // drop of its case.
        QMimeData data;
        data.setUrls(c.urls);
        PendingDrop::writeInAppActions(data, Qt::CopyAction | Qt::MoveAction);
        // An empty name gives row -1, which selects the point 4 pixels above the viewport's bottom
        // edge; the few rows must end above it.
        const int row = c.over.isEmpty() ? -1 : rowOf(c.over);
        const QPoint point = row >= 0 ? centre(row) : QPoint(10, table->viewport()->height() - 4);
        // What a drag out of a local folder offers (Qt clamps the drop action to it).
        const Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
        // Enter, move and drop follow the order Qt uses in a real drag. sendEvent() delivers
        // synchronously, so each result can be read on the next line.
        QDragEnterEvent enter(point, offered, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(table->viewport(), &enter);
        QDragMoveEvent move(point, offered, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(table->viewport(), &move);
        EXPECT_EQ(move.isAccepted(), c.accepted);
        // -2 becomes an empty optional, while -1 stays a real value meaning the whole list; the
        // two must not be confused.
        const std::optional<int> highlight = c.highlight == -2 ? std::nullopt : std::optional(c.highlight == 0 ? row : -1);
        EXPECT_EQ(table->dropHighlight(), highlight);
        QDropEvent drop(QPointF(point), offered, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(table->viewport(), &drop);
        EXPECT_EQ(drop.isAccepted(), c.accepted);
        EXPECT_FALSE(table->dropHighlight()) << "the drop clears the highlight";
        // A refused drop must not reach onDrop at all, and skipping the rest avoids reading
        // drops[0] from an empty list.
        if (!c.accepted) {
            EXPECT_TRUE(drops.isEmpty());
            continue;
        }
        ASSERT_EQ(drops.size(), 1);
        EXPECT_EQ(drops[0].destination, c.destination);
        EXPECT_EQ(drops[0].urls, c.urls);
        EXPECT_EQ(drops[0].operation, FileDropOperation::move) << "one file system, no key";
        EXPECT_EQ(drop.dropAction(), Qt::MoveAction) << "the cursor showed what happened";
    }

    // A drag that leaves takes its highlight along.
    QMimeData data;
    // No in-app actions are written this time and only copy is offered, so the same file over the
    // same folder that moved in the first case is now copied.
    data.setUrls({platform::fileUrl(outside)});
    const QPoint point = centre(rowOf(QStringLiteral("dest")));
    QDragEnterEvent enter(point, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(table->viewport(), &enter);
    QDragMoveEvent move(point, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(table->viewport(), &move);
    EXPECT_TRUE(table->dropHighlight());
    EXPECT_EQ(move.dropAction(), Qt::CopyAction) << "a foreign drag offering only copy copies";
    // A leave event carries neither position nor data, so the table has to clear the highlight
    // from its own state. The check before it makes sure there was one to clear.
    QDragLeaveEvent leave;
    QCoreApplication::sendEvent(table->viewport(), &leave);
    EXPECT_FALSE(table->dropHighlight());
}
