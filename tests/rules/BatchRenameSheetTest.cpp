// The batch rename sheet as a person sees it, offscreen: what the defaults show, the preview of
// a rule, a conflicting line, the titles, the wait for the folder's names, and the keyboard and
// screen-reader paths through it.

#include "rules/widgets/BatchRenameSheet.h"

#include "browser/BrowserState.h"
#include "platform/Paths.h"
#include "rules/widgets/BatchRenamePreviewList.h"
#include "ui/widgets/CapsuleSegments.h"
#include "ui/widgets/GlassPillButton.h"

#include "rules/SheetKeysSupport.h"
#include "support/TestSupport.h"

#include <QtCore/QDir>
#include <QtCore/QLocale>
#include <QtCore/QScopeGuard>
#include <QtCore/QUuid>
#include <QtCore/QFileInfo>
#include <QtGui/QAccessible>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtCore/QTranslator>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListView>
#include <QtWidgets/QSpinBox>

#include <gtest/gtest.h>

#include <future>

namespace wf::test {
namespace {

using BatchRename::Mode;

// Each test builds a real folder in a temporary tree, loads a pane on it, and drives a sheet
// through its child widgets, found by object name. The helpers run in a chain: the pane is loaded
// first, a request then points at it, and a sheet is made from the request. Sheets are locals of
// the tests, so they are gone before TearDown drops the pane they point to.
class BatchRenameSheetTest : public ::testing::Test
{
protected:
    TempTree tree;
    // The path of "items" in canonical form, since one test compares it as text with the folder
    // the sheet asks its reader for.
    QString folder;
    // Owns the pane that requests carry as a bare pointer. It must outlive every sheet made from
    // such a request.
    std::unique_ptr<BrowserState> pane;

    void SetUp() override { folder = platform::canonicalPath(tree.dir(QStringLiteral("items"))); }
    void TearDown() override
    {
        // The reader is shared by all sheets, so one left set would leak into the next test. It
        // may also hold references to locals of the test that has just ended.
        BatchRenameSheet::setFolderReaderForTesting({});
        pane.reset();
        drainPools();
        // Objects released with deleteLater are deleted only when their DeferredDelete event is
        // delivered. With no event loop running between tests, that event type has to be sent by
        // name.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    /// A pane on the folder holding `names`, loaded.
    BrowserState *paneWith(const QStringList &names)
    {
        // The names must be distinct and the folder empty beforehand, because the wait below ends
        // only when the pane shows exactly as many items as there are names.
        for (const QString &name : names)
            tree.file(QStringLiteral("items/") + name);
        pane = std::make_unique<BrowserState>(platform::fileUrl(folder));
        pane->load();
        // EXPECT rather than ASSERT, since ASSERT returns without a value and cannot stand in a
        // function that returns a pointer.
        EXPECT_TRUE(waitUntil([&] { return !pane->isLoading() && pane->items().size() == names.size(); }, 20000));
        return pane.get();
    }
    BatchRenameRequest requestFor(const QStringList &names)
    {
        // The URLs keep the order of the names, which matters for numbering: the first name gets
        // the start number. The files are not checked here, so a request may also name items that
        // do not exist. Call paneWith() first, or the request carries a null pane.
        QList<QUrl> urls;
        for (const QString &name : names)
            urls << platform::fileUrl(folder + u'/' + name);
        return {QUuid::createUuid(), urls, pane.get()};
    }
    /// A shown sheet for `names` (all in the pane), once the folder is read.
    std::unique_ptr<BatchRenameSheet> sheetFor(const QStringList &names, bool waitForFolders = true)
    {
        paneWith(names);
        auto sheet = std::make_unique<BatchRenameSheet>(requestFor(names));
        sheet->show();
        // Pass false when the test holds the folder reader back. Waiting here would then run into
        // the 20 second limit, as nothing releases the reader before this returns.
        if (waitForFolders) {
            EXPECT_TRUE(waitUntil([&] { return !sheet->isReadingFolders(); }, 20000));
        }
        return sheet;
    }
    static void pickMode(BatchRenameSheet &sheet, Mode mode)
    {
        auto *segments = sheet.findChild<CapsuleSegments *>(QStringLiteral("batchRename.mode"));
        ASSERT_TRUE(segments);
        // A segment carries its mode as an integer, so it is found by value and not by its title
        // or place. If none matches, nothing is clicked and the wait below fails, unless the mode
        // was already set.
        for (CapsuleSegment *segment : segments->segments()) {
            if (segment->value().toInt() == int(mode))
                segment->click();
        }
        // A failed ASSERT leaves only this helper, not the test that called it. The test goes on
        // in the old mode and its later checks fail too.
        ASSERT_TRUE(waitUntil([&] { return sheet.options().mode == mode; }));
    }
    static QStringList newNames(const BatchRenameSheet &sheet)
    {
        // Lines that do not change are in the list with their old name, so the result can be
        // compared with the full list of items.
        QStringList names;
        for (const BatchRenamePreview::Row &row : sheet.rows())
            names << row.newName;
        return names;
    }
};

TEST_F(BatchRenameSheetTest, TheDefaultsChangeNothingAndRenameIsDisabled)
{
    // Default options are Find & Replace with nothing to find, so both lines keep their names.
    // With no changes and no conflicts the footer stays empty, and Rename is off because there is
    // nothing to do.
    auto sheet = sheetFor({QStringLiteral("x.jpg"), QStringLiteral("y.jpg")});
    EXPECT_EQ(sheet->size(), BatchRenameSheet::kSize);
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    EXPECT_EQ(sheet->findChild<QLabel *>(QStringLiteral("sheetTitle"))->text(), QStringLiteral("Rename 2 Items"));
    EXPECT_EQ(sheet->options(), BatchRename::Options{});
    EXPECT_EQ(newNames(*sheet), (QStringList{"x.jpg", "y.jpg"}));
    EXPECT_EQ(sheet->changedCount(), 0);
    EXPECT_EQ(sheet->conflictCount(), 0);
    EXPECT_TRUE(sheet->footerLabel()->text().isEmpty()) << "no warning";
    EXPECT_FALSE(sheet->renameButton()->isEnabled());
    EXPECT_TRUE(sheet->cancelButton()->isEnabled());
    // The Find & Replace fields show, the others' do not.
    EXPECT_TRUE(sheet->findChild<QLineEdit *>(QStringLiteral("batchRename.find"))->isVisible());
    EXPECT_FALSE(sheet->findChild<QLineEdit *>(QStringLiteral("batchRename.baseName"))->isVisible());
    // Return does nothing while Rename is disabled.
    QSignalSpy finished(sheet.get(), &QDialog::finished);
    // The key goes to the field where a person would be typing. The spy would record the sheet
    // closing by either accept or reject, and isRenaming() covers a rename that starts without
    // closing it.
    QTest::keyClick(sheet->findChild<QLineEdit *>(QStringLiteral("batchRename.find")), Qt::Key_Return);
    EXPECT_TRUE(finished.isEmpty());
    EXPECT_FALSE(sheet->isRenaming());
}

TEST_F(BatchRenameSheetTest, NumberingPreviewsTheNumberedNames)
{
    auto sheet = sheetFor({QStringLiteral("x.jpg"), QStringLiteral("y.jpg")});
    // The defaults are start 1 and two digits, placed after the name. The item at index 0 gets 1 +
    // 0, written 01, and the next gets 1 + 1, written 02.
    pickMode(*sheet, Mode::sequence);
    EXPECT_EQ(newNames(*sheet), (QStringList{"x 01.jpg", "y 02.jpg"}));
    EXPECT_TRUE(sheet->renameButton()->isEnabled());
    EXPECT_TRUE(sheet->findChild<QLineEdit *>(QStringLiteral("batchRename.baseName"))->isVisible());
    EXPECT_FALSE(sheet->findChild<QLineEdit *>(QStringLiteral("batchRename.find"))->isVisible());

    // Every field edit recomputes at once; a start that does not read as a number keeps the last.
    QTest::keyClicks(sheet->findChild<QLineEdit *>(QStringLiteral("batchRename.baseName")), QStringLiteral("Trip"));
    EXPECT_EQ(newNames(*sheet), (QStringList{"Trip 01.jpg", "Trip 02.jpg"}));
    auto *start = sheet->findChild<QLineEdit *>(QStringLiteral("batchRename.start"));
    // The field already holds the start number, so selecting it makes the typed 9 replace the text
    // and not extend it. The numbers are then 9 and 10, and at two digits only the 9 needs a zero.
    start->selectAll();
    QTest::keyClicks(start, QStringLiteral("9"));
    EXPECT_EQ(newNames(*sheet), (QStringList{"Trip 09.jpg", "Trip 10.jpg"}));
    // The x follows the 9 already typed, and "9x" is no number, so the start stays 9 and does not
    // fall back to 1.
    QTest::keyClicks(start, QStringLiteral("x"));
    EXPECT_EQ(sheet->options().startNumber, 9);
    sheet->findChild<QSpinBox *>(QStringLiteral("batchRename.digits"))->setValue(3);
    EXPECT_EQ(newNames(*sheet), (QStringList{"Trip 009.jpg", "Trip 010.jpg"}));
}

TEST_F(BatchRenameSheetTest, AConflictingLineIsTintedAndSaysWhy)
{
    // Removing "1" turns a1.txt into a.txt, while a.txt has no "1" and keeps its name. Both lines
    // now end at a.txt and both count, including the one that does not change, hence 2 conflicts.
    auto sheet = sheetFor({QStringLiteral("a1.txt"), QStringLiteral("a.txt")});
    QTest::keyClicks(sheet->findChild<QLineEdit *>(QStringLiteral("batchRename.find")), QStringLiteral("1"));
    EXPECT_EQ(newNames(*sheet), (QStringList{"a.txt", "a.txt"}));
    EXPECT_EQ(sheet->conflictCount(), 2);
    EXPECT_EQ(sheet->footerLabel()->text(), QStringLiteral("2 name conflicts"));
    EXPECT_FALSE(sheet->renameButton()->isEnabled());
    // The footer's reason is also the button's accessible description, so a screen reader user who
    // reaches the disabled button learns why it is off.
    EXPECT_EQ(sheet->renameButton()->accessibleDescription(), QStringLiteral("2 name conflicts"));

    QListView *list = sheet->previewList();
    const QModelIndex first = list->model()->index(0, 0);
    EXPECT_EQ(first.data(Qt::ToolTipRole).toString(), QStringLiteral("Another item would get the same name."));
    // The line is tinted red: its left edge, where no text is drawn, leans red.
    const QRect line = list->visualRect(first);
    // Two pixels of the same column are compared, one in the first line and one near the bottom of
    // the viewport, below the two lines. Measuring how far red exceeds green, and not red alone,
    // keeps the check independent of how light the background is. The margin of 4 rules out a mere
    // rounding difference.
    const QImage shot = list->viewport()->grab().toImage();
    const QColor tint = shot.pixelColor(line.left() + 3, line.center().y());
    const QColor plain = shot.pixelColor(line.left() + 3, list->viewport()->height() - 4);
    EXPECT_GT(tint.red() - tint.green(), plain.red() - plain.green() + 4) << qPrintable(tint.name()) << " against " << qPrintable(plain.name());

    // A screen reader reads the line with its reason.
    QAccessibleInterface *view = QAccessible::queryAccessibleInterface(list);
    ASSERT_TRUE(view);
    // The view's accessible children stand for its lines, so two items need at least two of them
    // before the first is read.
    ASSERT_GE(view->childCount(), 2);
    QAccessibleInterface *cell = view->child(0);
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->text(QAccessible::Name), QStringLiteral("a1.txt → a.txt, Another item would get the same name."));
}

TEST_F(BatchRenameSheetTest, TheTitleCountsTheItems)
{
    // These sheets are never shown. The title is there as soon as the sheet is constructed, before
    // the folder has been read.
    paneWith({QStringLiteral("only.txt")});
    const BatchRenameSheet one(requestFor({QStringLiteral("only.txt")}));
    EXPECT_EQ(one.findChild<QLabel *>(QStringLiteral("sheetTitle"))->text(), QStringLiteral("Rename Item"));
    EXPECT_EQ(one.windowTitle(), QStringLiteral("Rename Item"));
    BatchRenameSheet none(requestFor({}));
    EXPECT_EQ(none.findChild<QLabel *>(QStringLiteral("sheetTitle"))->text(), QStringLiteral("Rename 0 Items"));
    // The count as the locale writes it, beside the list's "5,000 items".
    const QLocale before;
    const auto restore = qScopeGuard([before] { QLocale::setDefault(before); });
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // None of these 5000 files exists. The title needs only the number of URLs, so creating them
    // would just cost time.
    QList<QUrl> many;
    for (int i = 0; i < 5000; ++i)
        many << platform::fileUrl(folder + QStringLiteral("/f%1.txt").arg(i));
    const BatchRenameSheet lots(BatchRenameRequest{QUuid::createUuid(), many, pane.get()});
    EXPECT_EQ(lots.findChild<QLabel *>(QStringLiteral("sheetTitle"))->text(), QStringLiteral("Rename 5,000 Items"));
    EXPECT_TRUE(none.rows().isEmpty());
    // An empty request must still finish its reading phase. Rename is checked only afterwards, so
    // that it is off for want of items and not because the sheet is still waiting.
    ASSERT_TRUE(waitUntil([&] { return !none.isReadingFolders(); }, 20000));
    EXPECT_FALSE(none.renameButton()->isEnabled());
}

TEST_F(BatchRenameSheetTest, RenameWaitsForTheFolderAndCancelWorksMeanwhile)
{
    // The promise is a gate: the reader stays inside wait() until the test sets it, which keeps
    // the sheet in its reading state for as long as the checks need.
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    QStringList asked;
    std::mutex mutex;
    // The reader has to run on another thread, or its wait would block the very test that opens
    // the gate. That is why the list it records is guarded by a mutex. The lock ends before the
    // wait, so a held reader does not keep the mutex.
    BatchRenameSheet::setFolderReaderForTesting([&, released](const QStringList &folders) {
        {
            const std::lock_guard lock(mutex);
            asked = folders;
        }
        released.wait();
        return BatchRenamePreview::read(folders);
    });
    auto sheet = sheetFor({QStringLiteral("x.jpg"), QStringLiteral("y.jpg")}, false);
    // Numbering changes both names without a conflict, so the pending read is the one thing left
    // that can keep Rename off. Once the gate opens, the same options enable it.
    pickMode(*sheet, Mode::sequence);
    EXPECT_TRUE(sheet->isReadingFolders());
    EXPECT_EQ(sheet->footerLabel()->text(), QStringLiteral("Checking the names in the folder…"));
    EXPECT_FALSE(sheet->renameButton()->isEnabled());
    EXPECT_EQ(sheet->renameButton()->accessibleDescription(), QStringLiteral("Checking the names in the folder…"));
    EXPECT_EQ(newNames(*sheet), (QStringList{"x 01.jpg", "y 02.jpg"})) << "the preview does not wait";
    release.set_value();
    ASSERT_TRUE(waitUntil([&] { return !sheet->isReadingFolders(); }, 20000));
    EXPECT_TRUE(sheet->renameButton()->isEnabled());
    EXPECT_TRUE(sheet->footerLabel()->text().isEmpty());
    {
        const std::lock_guard lock(mutex);
        // Both items are in the same folder, so the reader gets a list of one path and not one
        // entry for each item.
        EXPECT_EQ(asked, QStringList{folder}) << "each folder once";
    }

    // Cancel while the names are still read: the sheet closes, rejected.
    std::promise<void> never;
    std::shared_future<void> held = never.get_future().share();
    BatchRenameSheet::setFolderReaderForTesting([held](const QStringList &folders) {
        held.wait();
        return BatchRenamePreview::Folders{};
    });
    // The pane from the first half is reused, as x.jpg is still in it. This sheet takes the new
    // reader, which stays blocked through the click on Cancel.
    auto waiting = std::make_unique<BatchRenameSheet>(requestFor({QStringLiteral("x.jpg")}));
    waiting->show();
    QSignalSpy finished(waiting.get(), &QDialog::finished);
    waiting->cancelButton()->click();
    ASSERT_EQ(finished.size(), 1);
    EXPECT_EQ(finished.front().front().toInt(), int(QDialog::Rejected));
    // The order matters: the sheet is destroyed first, then the reader is let go, and only then
    // are the pools drained and events processed. The late result is thus delivered when its
    // receiver no longer exists. Draining before set_value() would wait on a reader that cannot
    // return.
    waiting.reset(); // the answer that comes later finds no sheet
    never.set_value();
    drainPools();
    QCoreApplication::processEvents();
}

TEST_F(BatchRenameSheetTest, TabGoesTopToBottomAndEveryFieldIsNamed)
{
    auto sheet = sheetFor({QStringLiteral("x.jpg"), QStringLiteral("y.jpg")});
    // A control without an accessible interface gives an empty name, so the comparison fails and
    // the test does not crash. The names are read in Find & Replace mode, so the fields of the
    // other modes must be named while hidden.
    const auto named = [&](const char *object) {
        QAccessibleInterface *field = QAccessible::queryAccessibleInterface(sheet->findChild<QWidget *>(QString::fromLatin1(object)));
        return field ? field->text(QAccessible::Name) : QString();
    };
    EXPECT_EQ(named("batchRename.find"), QStringLiteral("Find"));
    EXPECT_EQ(named("batchRename.replace"), QStringLiteral("Replace"));
    EXPECT_EQ(named("batchRename.addText"), QStringLiteral("Text"));
    EXPECT_EQ(named("batchRename.baseName"), QStringLiteral("Name"));
    EXPECT_EQ(named("batchRename.start"), QStringLiteral("Start at"));
    EXPECT_EQ(named("batchRename.digits"), QStringLiteral("Digits"));

    // Numbering changes the names and so enables Rename. A disabled button takes no focus and
    // would be absent from the Tab order expected below.
    pickMode(*sheet, Mode::sequence);
    QApplication::setActiveWindow(sheet.get());
    sheet->activateWindow();
    // QApplication::focusWidget() is null unless a window of the application is active, so the
    // walk cannot start before activation has arrived.
    ASSERT_TRUE(waitUntil([&] { return sheet->isActiveWindow(); }));
    auto *segments = sheet->findChild<CapsuleSegments *>(QStringLiteral("batchRename.mode"));
    segments->segments().front()->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == segments->segments().front(); }));
    QStringList order;
    // Fourteen presses are more than the nine expected stops need, which leaves room for a control
    // that takes several presses to leave. Such repeats collapse, because a name is added only
    // when it differs from the last.
    for (int i = 0; i < 14; ++i) {
        QWidget *focused = QApplication::focusWidget();
        QString name = focused->objectName();
        // An inner widget without a name of its own, such as a segment, is reported under its
        // nearest named ancestor. For a segment that is "batchRename.mode".
        for (QWidget *up = focused; name.isEmpty() && up; up = up->parentWidget())
            name = up->objectName();
        if (order.isEmpty() || order.last() != name)
            order << name;
        QTest::keyClick(focused, Qt::Key_Tab);
    }
    const QStringList expected{"batchRename.mode", "batchRename.baseName", "batchRename.start", "batchRename.digits",
                               "batchRename.sequencePosition", "batchRename.preview", "batchRename.cancel", "batchRename.rename",
                               "batchRename.mode"};
    // Only the first nine stops are compared, as the spare presses go on into a second round. The
    // closing "batchRename.mode" shows that Tab wraps from Rename back to the top.
    EXPECT_EQ(order.mid(0, expected.size()), expected);
}

/// Makes the rule titles as long as a wordy language would.
class LongTitles : public QTranslator
{
public:
    QString translate(const char *context, const char *source, const char *, int) const override
    {
        // A null string tells Qt that this translator has no entry, so text from other contexts
        // keeps its source wording.
        if (qstrcmp(context, "BatchRename") != 0)
            return {};
        return QString::fromUtf8(source) + QStringLiteral(" (a rather long translation)");
    }
    // A QTranslator with no file loaded counts as empty, and Qt treats an empty one as having
    // nothing to offer. This one makes its texts in code, so it has to say otherwise.
    bool isEmpty() const override { return false; }
};

TEST_F(BatchRenameSheetTest, SegmentsThatDoNotFitGiveWayToAPopUpMenu)
{
    LongTitles translator;
    // Installed before the sheet is built, since the choice between segments and menu depends on
    // how wide the titles are. The menu item checked below still has its long text after the
    // translator is removed.
    QCoreApplication::installTranslator(&translator);
    auto sheet = sheetFor({QStringLiteral("x.jpg"), QStringLiteral("y.jpg")});
    auto *segments = sheet->findChild<CapsuleSegments *>(QStringLiteral("batchRename.mode"));
    auto *menu = sheet->findChild<QComboBox *>(QStringLiteral("batchRename.modeMenu"));
    QCoreApplication::removeTranslator(&translator);
    ASSERT_TRUE(segments && menu);
    EXPECT_FALSE(segments->isVisible());
    EXPECT_TRUE(menu->isVisible());
    ASSERT_EQ(menu->count(), 4);
    EXPECT_EQ(menu->itemText(2), QStringLiteral("Numbering (a rather long translation)"));
    // The menu sets the rule as the segments do, by keyboard too.
    menu->setFocus();
    // The menu starts on Find & Replace at index 0. Two presses pass Add Text and land on
    // Numbering at index 2.
    QTest::keyClick(menu, Qt::Key_Down);
    QTest::keyClick(menu, Qt::Key_Down);
    EXPECT_EQ(sheet->options().mode, Mode::sequence);
    EXPECT_EQ(newNames(*sheet), (QStringList{"x 01.jpg", "y 02.jpg"}));
}

} // namespace
} // namespace wf::test

namespace wf::test {

// Return presses the focused button, Rename only when no button has the focus; Escape cancels.
TEST_F(BatchRenameSheetTest, ReturnPressesTheFocusedButton)
{
    struct Case {
        const char *name;
        const char *focused; ///< a control's name
        Qt::Key key;
        // True expects the files on disk to be renamed. False expects the sheet to close as
        // rejected with y.jpg still in place.
        bool renames;
    };
    const Case cases[] = {
        {"Return on Cancel", "batchRename.cancel", Qt::Key_Return, false},
        {"Enter on Cancel", "batchRename.cancel", Qt::Key_Enter, false},
        {"Return on Rename", "batchRename.rename", Qt::Key_Return, true},
        {"Return in the name field", "batchRename.baseName", Qt::Key_Return, true},
        {"Escape on Rename", "batchRename.rename", Qt::Key_Escape, false},
    };
    for (const Case &c : cases) {
        // A case that renames leaves "x 01.jpg" and "y 02.jpg" behind. Without a fresh folder the
        // next pane would hold four items and never match the two that paneWith() waits for.
        ASSERT_TRUE(QDir(folder).removeRecursively() && QDir().mkpath(folder)) << c.name;
        pane.reset();
        auto sheet = sheetFor({QStringLiteral("x.jpg"), QStringLiteral("y.jpg")});
        pickMode(*sheet, Mode::sequence);
        // With Rename off, Return in the name field would do nothing and the wait below would run
        // out, so this is checked first to make the cause plain.
        ASSERT_TRUE(sheet->renameButton()->isEnabled()) << c.name;
        QSignalSpy finished(sheet.get(), &QDialog::finished);
        ASSERT_TRUE(focusOn(sheet->findChild<QWidget *>(QLatin1StringView(c.focused)))) << c.name;
        typeKey(sheet.get(), c.key);
        // A cancel shows as finished, while a rename may first show only as isRenaming(), so
        // either one ends the wait.
        ASSERT_TRUE(waitUntil([&] { return !finished.isEmpty() || sheet->isRenaming(); }, 20000)) << c.name;
        if (c.renames) {
            // "y 02.jpg" is the second of the two new names, and the work runs on after the key
            // press, so the file is waited for and not checked once.
            EXPECT_TRUE(waitUntil([&] { return QFileInfo::exists(folder + QStringLiteral("/y 02.jpg")); }, 30000)) << c.name;
        } else {
            EXPECT_EQ(finished.front().front().toInt(), int(QDialog::Rejected)) << c.name;
            EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/y.jpg"))) << c.name;
        }
        // The sheet goes out of scope at the end of this pass and the next pass deletes the
        // folder, so a rename still under way has to end first.
        ASSERT_TRUE(waitUntil([&] { return !sheet->isRenaming(); }, 30000)) << c.name;
        drainPools();
    }
}

} // namespace wf::test
