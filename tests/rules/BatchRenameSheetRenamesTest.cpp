// The batch rename sheet renaming for real, in a browser window over a temporary folder: the
// pane's selection opens it, Return renames, one undo step takes the batch back, a swap goes
// through, a batch cut short asks and reverts or keeps, Escape and a conflict rename nothing.

#include "app/AppState.h"
#include "app/widgets/WindowOpener.h"
#include "app/widgets/WrenfoldWindow.h"
#include "browser/BrowserState.h"
#include "inspect/widgets/PreviewPanel.h"
#include "operations/FileOperations.h"
#include "platform/AlertService.h"
#include "platform/Paths.h"
#include "platform/UndoManager.h"
#include "rules/widgets/BatchRenameSheet.h"
#include "ui/widgets/CapsuleSegments.h"
#include "ui/widgets/GlassPillButton.h"
#include "window/widgets/ContentView.h"
#include "window/widgets/WindowSheets.h"

#include "support/BrowserWindows.h"
#include "support/TestSupport.h"

#include <QtCore/QFile>
#include <QtGui/QWindow>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QSpinBox>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

namespace wf::test {
namespace {

using BatchRename::Mode;

class BatchRenameSheetRenames : public BrowserWindowsTest
{
protected:
    TempTree tree;
    QString folder;
    WrenfoldWindow *window = nullptr;
    AppState *app = nullptr;
    BrowserState *pane = nullptr;
    QList<platform::Alert> alerts;
    QList<const void *> alertWindows; ///< what each alert was modal to, while it was shown
    int answer = 1;

    void SetUp() override
    {
        BrowserWindowsTest::SetUp();
        folder = platform::canonicalPath(tree.dir(QStringLiteral("items")));
        platform::AlertService::shared().setTestAnswerer([this](const platform::Alert &alert) {
            alerts << alert;
            alertWindows << alert.window.data();
            return answer;
        });
    }
    void TearDown() override
    {
        FileOperations::setBeforeRenameForTesting({});
        platform::AlertService::shared().setTestAnswerer({});
        drainPools();
        BrowserWindowsTest::TearDown();
    }

    /// A focused window on the folder, which holds `names` (each file holding its own name).
    void open(const QStringList &names)
    {
        for (const QString &name : names)
            tree.file(QStringLiteral("items/") + name, name.toUtf8());
        window = WindowOpener::openBrowser(platform::fileUrl(folder));
        windows << window;
        app = window->appState();
        pane = app->activeBrowser();
        ASSERT_TRUE(waitUntil([&] { return !pane->isLoading() && pane->items().size() == names.size(); }, 20000));
        window->activateWindow();
        window->windowHandle()->requestActivate();
        ASSERT_TRUE(waitUntil([&] { return QGuiApplication::focusWindow() == window->windowHandle(); }));
    }
    /// Selects every item and gives the Rename command; the sheet once its folder is read.
    BatchRenameSheet *renameAll()
    {
        QSet<QUrl> all;
        for (const FileItem &item : pane->items())
            all.insert(item.url);
        pane->setSelection(all);
        pane->renameSelection();
        return shownSheet();
    }
    BatchRenameSheet *shownSheet()
    {
        BatchRenameSheet *sheet = nullptr;
        waitUntil([&] {
            sheet = qobject_cast<BatchRenameSheet *>(window->contentView()->sheets()->sheet(WindowSheets::Kind::batchRename));
            return sheet && sheet->isVisible() && !sheet->isReadingFolders();
        }, 20000);
        return sheet;
    }
    static void pickMode(BatchRenameSheet *sheet, Mode mode)
    {
        for (CapsuleSegment *segment : sheet->findChild<CapsuleSegments *>(QStringLiteral("batchRename.mode"))->segments()) {
            if (segment->value().toInt() == int(mode))
                segment->click();
        }
        ASSERT_TRUE(waitUntil([&] { return sheet->options().mode == mode; }));
    }
    /// Return in the sheet's field, as a person presses it.
    static void pressReturn(BatchRenameSheet *sheet)
    {
        QWidget *field = sheet->findChild<QLineEdit *>(QStringLiteral("batchRename.baseName"));
        QTest::keyClick(field->isVisible() ? field : sheet->findChild<QLineEdit *>(QStringLiteral("batchRename.find")), Qt::Key_Return);
    }
    /// The names in the folder, sorted, as find(1) lists them.
    QStringList onDisk() const
    {
        const ProcessResult found = run(QStringLiteral("find"), {folder, QStringLiteral("-mindepth"), QStringLiteral("1"),
                                                                 QStringLiteral("-printf"), QStringLiteral("%f\\n")});
        QStringList names = QString::fromUtf8(found.out).split(u'\n', Qt::SkipEmptyParts);
        names.sort();
        return names;
    }
    QString contents(const QString &name) const
    {
        QFile file(folder + u'/' + name);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    /// Something takes `name` in the folder just before the batch renames an item onto it,
    /// after the sheet read the folder.
    void intrudeAt(const QString &name)
    {
        FileOperations::setBeforeRenameForTesting([intruder = folder + u'/' + name](const QString &, const QString &to) {
            if (to == intruder)
                QFile(intruder).open(QIODevice::WriteOnly | QIODevice::NewOnly);
        });
    }
    /// Every item numbered after "Trip" through the sheet, and Return; the sheet once closed.
    BatchRenameSheet *numberAllAsTrip()
    {
        BatchRenameSheet *sheet = renameAll();
        if (!sheet)
            return nullptr;
        pickMode(sheet, Mode::sequence);
        QTest::keyClicks(sheet->findChild<QLineEdit *>(QStringLiteral("batchRename.baseName")), QStringLiteral("Trip"));
        pressReturn(sheet);
        EXPECT_TRUE(waitUntil([&] { return finished(); }, 20000));
        return sheet;
    }
    /// Sorts the pane by `key`; whether "n 2.txt" then came first of its two items.
    bool sortWithSecondFirst(SortKey key, bool ascending)
    {
        pane->setSortKey(key);
        pane->setSortAscending(ascending);
        pane->reload();
        return waitUntil([&] {
            return !pane->isLoading() && pane->filteredItems().size() == 2 && pane->filteredItems().at(0).name == u"n 2.txt";
        }, 20000);
    }
    platform::UndoManager &undo() const { return app->undoManager(); }
    bool finished() const
    {
        return !app->pendingBatchRename() && !window->contentView()->sheets()->sheet(WindowSheets::Kind::batchRename);
    }
};

TEST_F(BatchRenameSheetRenames, ReturnRenamesFiveFilesAsOneUndoStep)
{
    const QStringList names{"a.jpg", "b.jpg", "c.jpg", "d.jpg", "e.jpg"};
    open(names);
    ASSERT_TRUE(numberAllAsTrip());
    const QStringList renamed{"Trip 01.jpg", "Trip 02.jpg", "Trip 03.jpg", "Trip 04.jpg", "Trip 05.jpg"};
    EXPECT_EQ(onDisk(), renamed);
    EXPECT_EQ(contents(QStringLiteral("Trip 01.jpg")), QStringLiteral("a.jpg")) << "in the pane's order";
    EXPECT_TRUE(alerts.isEmpty());
    ASSERT_TRUE(waitUntil([&] {
        QStringList listed;
        for (const FileItem &item : pane->items())
            listed << item.name;
        listed.sort();
        return listed == renamed;
    }, 20000)) << "the pane shows the new names";

    ASSERT_TRUE(undo().canUndo());
    EXPECT_EQ(undo().undoActionName(), QStringLiteral("Rename 5 Items"));
    undo().undo();
    ASSERT_TRUE(waitUntil([&] { return onDisk() == names; }, 20000));
    EXPECT_FALSE(undo().canUndo()) << "one step took the whole batch back";
    ASSERT_TRUE(waitUntil([&] { return undo().canRedo(); }, 20000));
    undo().redo();
    ASSERT_TRUE(waitUntil([&] { return onDisk() == renamed; }, 20000));
}

TEST_F(BatchRenameSheetRenames, ARenumberingThatSwapsNamesRenamesAndUndoSwapsBack)
{
    open({QStringLiteral("n 1.txt"), QStringLiteral("n 2.txt")});
    // By date, "n 2.txt" (older) comes first, so numbering gives each the other's name.
    const auto age = [&](const char *name, qint64 seconds) {
        const timespec times[2] = {{seconds, 0}, {seconds, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(folder + u'/' + QString::fromLatin1(name)).constData(), times, 0), 0);
    };
    age("n 2.txt", 1'000'000'000);
    age("n 1.txt", 1'500'000'000);
    ASSERT_TRUE(sortWithSecondFirst(SortKey::modified, true));
    BatchRenameSheet *sheet = renameAll();
    ASSERT_TRUE(sheet);
    pickMode(sheet, Mode::sequence);
    QTest::keyClicks(sheet->findChild<QLineEdit *>(QStringLiteral("batchRename.baseName")), QStringLiteral("n"));
    sheet->findChild<QSpinBox *>(QStringLiteral("batchRename.digits"))->setValue(1);
    EXPECT_EQ(sheet->conflictCount(), 0) << "a swap is no conflict";
    ASSERT_EQ(sheet->changedCount(), 2);
    pressReturn(sheet);
    ASSERT_TRUE(waitUntil([&] { return finished(); }, 20000));
    EXPECT_EQ(contents(QStringLiteral("n 1.txt")), QStringLiteral("n 2.txt"));
    EXPECT_EQ(contents(QStringLiteral("n 2.txt")), QStringLiteral("n 1.txt"));
    EXPECT_EQ(onDisk(), (QStringList{"n 1.txt", "n 2.txt"})) << "no temporary name left";
    EXPECT_EQ(undo().undoActionName(), QStringLiteral("Rename 2 Items"));
    undo().undo();
    ASSERT_TRUE(waitUntil([&] { return contents(QStringLiteral("n 1.txt")) == u"n 1.txt"; }, 20000));
    EXPECT_EQ(contents(QStringLiteral("n 2.txt")), QStringLiteral("n 2.txt"));
}

// The same swap of two files of one size and one date, with the side preview on one of the
// names: it shows the file that has the name now, its text and its facts, though its record
// reads as the other's did.
TEST_F(BatchRenameSheetRenames, APreviewOnASwappedNameShowsTheFileThatHasItNow)
{
    open({QStringLiteral("n 1.txt"), QStringLiteral("n 2.txt")});
    for (const char *name : {"n 1.txt", "n 2.txt"}) {
        const timespec times[2] = {{1'500'000'000, 0}, {1'500'000'000, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(folder + u'/' + QString::fromLatin1(name)).constData(), times, 0), 0);
    }
    // Names falling, so that numbering gives each the other's name.
    ASSERT_TRUE(sortWithSecondFirst(SortKey::name, false));
    BatchRenameSheet *sheet = renameAll();
    ASSERT_TRUE(sheet);
    PreviewPanel preview(pane);
    preview.resize(320, 700);
    preview.show();
    const auto shownText = [&] {
        const auto *text = preview.findChild<QPlainTextEdit *>();
        return text ? text->toPlainText() : QString();
    };
    ASSERT_TRUE(waitUntil([&] { return shownText() == u"n 2.txt"; }, 20000)) << "the first selected: " << shownText().toStdString();
    const FileItem before = *preview.shownItem();

    pickMode(sheet, Mode::sequence);
    QTest::keyClicks(sheet->findChild<QLineEdit *>(QStringLiteral("batchRename.baseName")), QStringLiteral("n"));
    sheet->findChild<QSpinBox *>(QStringLiteral("batchRename.digits"))->setValue(1);
    ASSERT_EQ(sheet->changedCount(), 2);
    pressReturn(sheet);
    ASSERT_TRUE(waitUntil([&] { return finished(); }, 20000));
    ASSERT_EQ(contents(QStringLiteral("n 2.txt")), QStringLiteral("n 1.txt"));

    EXPECT_TRUE(waitUntil([&] { return shownText() == u"n 1.txt"; }, 20000)) << shownText().toStdString();
    const auto listed = [&] {
        const auto found = std::ranges::find_if(pane->items(), [](const FileItem &item) { return item.name == u"n 2.txt"; });
        return found == pane->items().end() ? std::optional<FileItem>() : std::optional<FileItem>(*found);
    };
    EXPECT_TRUE(waitUntil([&] { return listed() && listed() != before && preview.shownItem() == listed(); }, 20000))
        << "the facts of the file that has the name now";
    EXPECT_EQ(preview.shownItem()->size, before.size);
    EXPECT_EQ(preview.shownItem()->modifiedDate, before.modifiedDate);
}

TEST_F(BatchRenameSheetRenames, ABatchCutShortAsksAndRevertsOrKeeps)
{
    const QStringList names{"a.jpg", "b.jpg", "c.jpg", "d.jpg"};
    for (const int choice : {0, 1}) {
        SCOPED_TRACE(choice == 0 ? "Revert" : "Keep Renamed");
        alerts.clear();
        alertWindows.clear();
        answer = choice;
        if (!window)
            open(names);
        // Something takes the third item's new name after the sheet read the folder.
        intrudeAt(QStringLiteral("Trip 03.jpg"));
        BatchRenameSheet *sheet = numberAllAsTrip();
        ASSERT_TRUE(sheet);
        FileOperations::setBeforeRenameForTesting({});

        ASSERT_EQ(alerts.size(), 1);
        const platform::Alert &alert = alerts.front();
        EXPECT_EQ(alert.title, QStringLiteral("Couldn’t rename “c.jpg”"));
        EXPECT_TRUE(alert.message.contains(QStringLiteral("2 items were renamed before this one."))) << qPrintable(alert.message);
        EXPECT_TRUE(alert.message.endsWith(QStringLiteral("\n\na.jpg → Trip 01.jpg\nb.jpg → Trip 02.jpg"))) << qPrintable(alert.message);
        EXPECT_EQ(alert.buttons, (QStringList{"Revert", "Keep Renamed"}));
        EXPECT_EQ(alert.cancelButton, 1) << "Escape keeps";
        EXPECT_EQ(alertWindows.front(), static_cast<const void *>(sheet)) << "modal to the sheet";
        if (choice == 0) {
            EXPECT_EQ(onDisk(), (QStringList{"Trip 03.jpg", "a.jpg", "b.jpg", "c.jpg", "d.jpg"}));
            EXPECT_FALSE(undo().canUndo()) << "a revert leaves no step";
            QFile::remove(folder + QStringLiteral("/Trip 03.jpg"));
            ASSERT_TRUE(waitUntil([&] { return !pane->isLoading() && pane->items().size() == 4; }, 20000));
        } else {
            EXPECT_EQ(onDisk(), (QStringList{"Trip 01.jpg", "Trip 02.jpg", "Trip 03.jpg", "c.jpg", "d.jpg"}));
            ASSERT_TRUE(undo().canUndo());
            EXPECT_EQ(undo().undoActionName(), QStringLiteral("Rename 2 Items"));
        }
    }
}

TEST_F(BatchRenameSheetRenames, AFailureAtTheFirstItemOnlyTells)
{
    const QStringList names{"a.jpg", "b.jpg"};
    open(names);
    intrudeAt(QStringLiteral("Trip 01.jpg"));
    ASSERT_TRUE(numberAllAsTrip());
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts.front().title, QStringLiteral("Couldn’t rename “a.jpg”"));
    EXPECT_EQ(alerts.front().buttons, QStringList{"OK"});
    EXPECT_FALSE(alerts.front().message.contains(u'→'));
    EXPECT_EQ(onDisk(), (QStringList{"Trip 01.jpg", "a.jpg", "b.jpg"}));
    EXPECT_FALSE(undo().canUndo());
}

TEST_F(BatchRenameSheetRenames, EscapeAndAConflictRenameNothing)
{
    const QStringList names{"a1.txt", "a.txt", "b.txt"};
    open(names);
    BatchRenameSheet *sheet = renameAll();
    ASSERT_TRUE(sheet);
    pickMode(sheet, Mode::sequence);
    QTest::keyClick(sheet->findChild<QLineEdit *>(QStringLiteral("batchRename.baseName")), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return finished(); }, 20000));
    EXPECT_EQ(onDisk(), (QStringList{"a.txt", "a1.txt", "b.txt"}));

    sheet = renameAll();
    ASSERT_TRUE(sheet);
    QTest::keyClicks(sheet->findChild<QLineEdit *>(QStringLiteral("batchRename.find")), QStringLiteral("1"));
    ASSERT_GT(sheet->conflictCount(), 0);
    pressReturn(sheet); // a rename would start at once: the sheet shows "Renaming…" before its first wait
    EXPECT_FALSE(sheet->isRenaming());
    EXPECT_TRUE(app->pendingBatchRename().has_value()) << "the sheet stays";
    EXPECT_EQ(onDisk(), (QStringList{"a.txt", "a1.txt", "b.txt"}));
    EXPECT_FALSE(undo().canUndo());
    sheet->cancelButton()->click();
    ASSERT_TRUE(waitUntil([&] { return finished(); }, 20000));
}

TEST_F(BatchRenameSheetRenames, TheQuestionNamesEightRenamedItemsThenCountsTheRest)
{
    QStringList names;
    for (char c = 'a'; c <= 'k'; ++c)
        names << QStringLiteral("%1.jpg").arg(QLatin1Char(c));
    open(names);
    intrudeAt(QStringLiteral("Trip 11.jpg"));
    ASSERT_TRUE(numberAllAsTrip());
    ASSERT_EQ(alerts.size(), 1);
    const QStringList lines = alerts.front().message.split(u'\n');
    EXPECT_TRUE(lines.contains(QStringLiteral("10 items were renamed before this one. Revert them, or keep the ones that already succeeded?")))
        << qPrintable(alerts.front().message);
    const QStringList tail = lines.mid(lines.size() - 9);
    EXPECT_EQ(tail.front(), QStringLiteral("a.jpg → Trip 01.jpg"));
    EXPECT_EQ(tail.at(7), QStringLiteral("h.jpg → Trip 08.jpg"));
    EXPECT_EQ(tail.last(), QStringLiteral("and 2 more"));
    EXPECT_EQ(undo().undoActionName(), QStringLiteral("Rename 10 Items")) << "Keep Renamed is the answer here";
}

} // namespace
} // namespace wf::test
