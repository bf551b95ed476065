// The in-place rename field under the offscreen platform: what it selects when it opens,
// double-clicks kept on one side of the extension's dot, exactly one commit or cancel per edit,
// the bound draft, and its look.

#include "operations/widgets/RenameTextField.h"

#include "platform/DefaultsStore.h"
#include "support/TestSupport.h"
#include "ui/AppTheme.h"
#include "ui/ThemeService.h"

#include <QtGui/QFocusEvent>
#include <QtGui/QImage>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QStyledItemDelegate>
#include <QtWidgets/QVBoxLayout>
#include <QtWidgets/QWidget>

#include <gtest/gtest.h>

using namespace wf;

namespace {

/// Where a draft is kept outside the field, as the list and column cells keep it.
class DraftRecord : public QObject
{
public:
    // Stays empty until the field reports an edit. The methods below are plain members without
    // Q_OBJECT, handed to connectRenameField as member pointers.
    QString draft;
    // Commits and cancels are counted rather than flagged, so a second report for the same edit
    // shows up as 2.
    int commits = 0;
    int cancels = 0;
    void setDraft(const QString &text) { draft = text; }
    void commit() { ++commits; }
    void cancel() { ++cancels; }
};

/// A window holding the field and a second widget that can take the focus.
struct FieldWindow {
    // Declared first because the field and the other line edit take it as their parent, which also
    // makes it their owner: both are deleted with it. The record, declared last, is destroyed
    // before them.
    QWidget window;
    RenameTextField *field = new RenameTextField(&window);
    QLineEdit *other = new QLineEdit(&window);
    DraftRecord record;

    explicit FieldWindow(const QString &text, RenameTextField::InitialSelection selection = RenameTextField::InitialSelection::stemOnly,
                         bool splits = true)
    {
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(field);
        layout->addWidget(other);
        // Text, selection mode and splitting are all set before the record is connected and before
        // the window is shown, so the field opens with its final settings and the record starts
        // with no draft.
        field->setText(text);
        field->setInitialSelection(selection);
        field->setSplitsExtension(splits);
        connectRenameField(field, &record, &DraftRecord::setDraft, &DraftRecord::commit, &DraftRecord::cancel);
        window.resize(240, 80);
    }
    /// Shows the window and lets the field's opening step run.
    void open()
    {
        window.show();
        window.activateWindow();
        // A failed expectation does not stop the test, which is why cases that depend on the focus
        // assert it again after open().
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        // Nothing here hands the focus to the field; the wait gives it up to five seconds to
        // arrive. The processEvents() after it lets work queued by the field run, such as making
        // the opening selection.
        test::waitUntil([&] { return field->hasFocus(); }, 5000);
        QCoreApplication::processEvents();
    }
    void loseFocus(Qt::FocusReason reason = Qt::ActiveWindowFocusReason)
    {
        // The event is delivered directly and at once, while the real focus stays where it is.
        // That allows any reason to be chosen, and the same loss to be sent twice in a row.
        QFocusEvent out(QEvent::FocusOut, reason);
        QCoreApplication::sendEvent(field, &out);
    }
};

} // namespace

TEST(RenameTextField, OpensAtTheNextTurnWithTheStemOrTheWholeNameSelected)
{
    using Selection = RenameTextField::InitialSelection;
    // The stem ends at the last dot, so "archive.tar.gz" selects "archive.tar". A dot in first or
    // last place splits nothing and the whole name is selected. The emoji takes two UTF-16 units,
    // so that stem is 8 units long, not 7.
    const struct {
        const char *name;
        Selection selection;
        bool splits;
        QString selected;
    } cases[] = {
        {"archive.tar.gz", Selection::stemOnly, true, QStringLiteral("archive.tar")},
        {"report.pdf", Selection::stemOnly, true, QStringLiteral("report")},
        {".hidden", Selection::stemOnly, true, QStringLiteral(".hidden")},
        {"name.", Selection::stemOnly, true, QStringLiteral("name.")},
        {"no extension", Selection::stemOnly, true, QStringLiteral("no extension")},
        {"Photos.2024", Selection::fullName, false, QStringLiteral("Photos.2024")},
        {"report.pdf", Selection::fullName, true, QStringLiteral("report.pdf")},
        {"😀 notes.txt", Selection::stemOnly, true, QStringLiteral("😀 notes")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        FieldWindow shown(QString::fromUtf8(c.name), c.selection, c.splits);
        // Shown without running the event loop, so the next check sees the field before its
        // deferred selection. open() then shows the window again, which changes nothing, and lets
        // the events run.
        shown.window.show();
        EXPECT_FALSE(shown.field->hasSelectedText()) << "not in the turn that shows it";
        shown.open();
        EXPECT_EQ(shown.field->selectedText(), c.selected);
        // selectionStart() is -1 when nothing is selected, so 0 confirms both a selection and its
        // place.
        EXPECT_EQ(shown.field->selectionStart(), 0);
    }
}

TEST(RenameTextField, WordSelectionsStopAtTheLastDot)
{
    // "report.final.pdf": the last dot is at 12.
    const QString name = QStringLiteral("report.final.pdf");
    // A range is a start and a length. Start 7 with length 9 covers "final.pdf" and is cut at the
    // dot to 12 - 7 = 5. A range starting on the dot moves to 13, so the dot alone becomes an
    // empty range there.
    const struct {
        const char *name;
        qsizetype start, length;
        bool splits;
        qsizetype clampedStart, clampedLength;
    } cases[] = {
        {"inside the stem", 0, 6, true, 0, 6},
        {"across the last dot", 7, 9, true, 7, 5},
        {"the whole name", 0, 16, true, 0, 12},
        {"inside the extension", 13, 3, true, 13, 3},
        {"starting on the dot", 12, 4, true, 13, 3},
        {"only the dot", 12, 1, true, 13, 0},
        {"ending right at the dot", 7, 5, true, 7, 5},
        {"a folder keeps any word", 0, 16, false, 0, 16},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RenameTextField::clampWordSelection(name, c.start, c.length, c.splits),
                  std::make_pair(c.clampedStart, c.clampedLength));
    }
    // The only dot is the first or the last character here, so there is no extension to keep apart
    // and the range comes back whole, even with splitting on.
    for (const QString &edge : {QStringLiteral(".hidden"), QStringLiteral("name.")}) {
        SCOPED_TRACE(edge.toStdString());
        EXPECT_EQ(RenameTextField::clampWordSelection(edge, 0, edge.size(), true), std::make_pair(qsizetype(0), edge.size()));
    }

    // A click on the dot or in the extension keeps the part after the dot.
    EXPECT_EQ(RenameTextField::clampWordSelection(name, 0, 16, true, 12), std::make_pair(qsizetype(13), qsizetype(3)));
    // The last argument is the position clicked. It picks the side to keep when a range covers
    // both: 14 lies in "pdf", so 0 to 16 shrinks to the three characters from 13.
    EXPECT_EQ(RenameTextField::clampWordSelection(name, 0, 16, true, 14), std::make_pair(qsizetype(13), qsizetype(3)));
    // Position 11 is the last letter of "final", just before the dot, so the same range keeps the
    // 12 characters of the stem.
    EXPECT_EQ(RenameTextField::clampWordSelection(name, 0, 16, true, 11), std::make_pair(qsizetype(0), qsizetype(12)));

    // Real double-clicks on characters of the shown name never select across the last dot.
    const struct {
        const char *name;
        QString text;
        int character; // the one double-clicked, at its middle
        QString selected;
    } clicks[] = {
        {"in the first word of the stem", name, 1, QStringLiteral("report")},
        {"just before the last dot", name, 11, QStringLiteral("final")},
        {"on the last dot", name, 12, QStringLiteral("pdf")},
        {"in the extension", name, 14, QStringLiteral("pdf")},
        {"a word apart from the dot", QStringLiteral("my report.pdf"), 0, QStringLiteral("my")},
        // Digits around a dot make one word: the side clicked decides.
        {"in a version's stem", QStringLiteral("v1.2"), 0, QStringLiteral("v1")},
        {"in a version's extension", QStringLiteral("v1.2"), 3, QStringLiteral("2")},
    };
    for (const auto &c : clicks) {
        SCOPED_TRACE(c.name);
        FieldWindow shown(c.text);
        shown.open();
        // Finds the x of the gap before a character by putting the cursor there and reading its
        // rectangle, which spares the test any guess about fonts and margins. Moving the cursor
        // also drops the opening selection, so what is checked later comes from the double-click.
        const auto boundaryX = [&](int position) {
            shown.field->setCursorPosition(position);
            return shown.field->inputMethodQuery(Qt::ImCursorRectangle).toRect().center().x();
        };
        // The midpoint between the gaps on either side lies on the character itself. For character
        // 12 these are the gaps at 12 and 13, which puts the click on the dot.
        const int x = (boundaryX(c.character) + boundaryX(c.character + 1)) / 2;
        QTest::mouseDClick(shown.field, Qt::LeftButton, {}, QPoint(x, shown.field->height() / 2));
        EXPECT_EQ(shown.field->selectedText(), c.selected);
    }
}

TEST(RenameTextField, EachEditEndsOnceWithACommitOrACancel)
{
    // Several acts give two reasons to end, such as Return followed by a focus-out, and must still
    // count once. A popup taking the focus ends nothing, since the edit goes on after the menu,
    // and neither does hiding the field.
    const struct {
        const char *name;
        std::function<void(FieldWindow &)> act;
        int commits;
        int cancels;
    } cases[] = {
        {"Return, then focus-out", [](FieldWindow &w) { QTest::keyClick(w.field, Qt::Key_Return); w.loseFocus(); }, 1, 0},
        {"Enter", [](FieldWindow &w) { QTest::keyClick(w.field, Qt::Key_Enter, Qt::KeypadModifier); }, 1, 0},
        {"Escape, then focus-out", [](FieldWindow &w) { QTest::keyClick(w.field, Qt::Key_Escape); w.loseFocus(); }, 0, 1},
        {"Escape twice", [](FieldWindow &w) { QTest::keyClick(w.field, Qt::Key_Escape); QTest::keyClick(w.field, Qt::Key_Escape); }, 0, 1},
        {"Tab", [](FieldWindow &w) { QTest::keyClick(w.field, Qt::Key_Tab); }, 1, 0},
        {"a click elsewhere", [](FieldWindow &w) { w.loseFocus(Qt::MouseFocusReason); }, 1, 0},
        {"the window losing focus, twice", [](FieldWindow &w) { w.loseFocus(); w.loseFocus(); }, 1, 0},
        {"the field's own context menu", [](FieldWindow &w) { w.loseFocus(Qt::PopupFocusReason); }, 0, 0},
        {"its host taking it down", [](FieldWindow &w) { w.field->hide(); }, 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        FieldWindow shown(QStringLiteral("report.pdf"));
        shown.open();
        // Without the focus, an act could pass or fail for the wrong reason, so the test stops
        // here instead of going on.
        ASSERT_TRUE(shown.field->hasFocus());
        c.act(shown);
        QCoreApplication::processEvents();
        EXPECT_EQ(shown.record.commits, c.commits);
        EXPECT_EQ(shown.record.cancels, c.cancels);
    }
}

TEST(RenameTextField, InsideAnItemViewLeavingStillCommitsOnce)
{
    // An item delegate filters its editor's events and closes it on Tab and on focus-out,
    // before the field itself would hear of them.
    const struct {
        const char *name;
        std::function<void(FieldWindow &)> act;
        int commits;
    } cases[] = {
        {"Tab", [](FieldWindow &w) { QTest::keyClick(w.field, Qt::Key_Tab); }, 1},
        {"a click elsewhere", [](FieldWindow &w) { w.other->setFocus(Qt::MouseFocusReason); }, 1},
        {"Return, then the delegate closes it", [](FieldWindow &w) { QTest::keyClick(w.field, Qt::Key_Return); }, 1},
        {"the view taking it down", [](FieldWindow &w) { w.field->hide(); }, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        FieldWindow shown(QStringLiteral("report.pdf"));
        QStyledItemDelegate delegate;
        // An event filter sees the field's events first and can swallow them. The delegate is
        // declared after the window, so it is destroyed first and Qt drops the filter with it.
        shown.field->installEventFilter(&delegate);
        // Stands in for the view, which would take the editor down on this signal. Hiding rather
        // than deleting keeps the field alive for the checks below.
        QObject::connect(&delegate, &QAbstractItemDelegate::closeEditor, shown.field, [](QWidget *editor) { editor->hide(); });
        shown.open();
        ASSERT_TRUE(shown.field->hasFocus());
        c.act(shown);
        // Lets queued work finish first; the delegate closes its editor after Return only once the
        // key press has been handled.
        QCoreApplication::processEvents();
        EXPECT_EQ(shown.record.commits, c.commits);
        EXPECT_EQ(shown.record.cancels, 0);
        // Committing must not come at the price of the delegate's own work: the editor has to be
        // closed as well. In the remaining case the act itself hides the field.
        if (c.commits == 1) {
            EXPECT_FALSE(shown.field->isVisible()) << "the delegate still closes its editor";
        }
    }
}

TEST(RenameTextField, EscapeIsTakenBeforeWindowShortcuts)
{
    FieldWindow shown(QStringLiteral("report.pdf"));
    shown.open();
    // Qt sends this event ahead of the key press; accepting it makes the key arrive as an ordinary
    // press instead of triggering a shortcut. Only the override is sent here, so no cancel may be
    // counted yet.
    QKeyEvent escape(QEvent::ShortcutOverride, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(shown.field, &escape);
    EXPECT_TRUE(escape.isAccepted());
    EXPECT_EQ(shown.record.cancels, 0) << "the override only claims the key";
}

TEST(RenameTextField, TypingWritesTheDraftAndATextFromOutsideReplacesWhatIsShown)
{
    FieldWindow shown(QStringLiteral("report.pdf"));
    shown.open();
    // The opening selection covers "report", so the first letter typed replaces the stem and the
    // rest follows it, leaving ".pdf" in place. The cursor ends up before the dot, and Backspace
    // then removes the "y".
    QTest::keyClicks(shown.field, QStringLiteral("summary"));
    EXPECT_EQ(shown.field->text(), QStringLiteral("summary.pdf"));
    EXPECT_EQ(shown.record.draft, QStringLiteral("summary.pdf")) << "each keystroke reaches the draft";
    QTest::keyClick(shown.field, Qt::Key_Backspace);
    EXPECT_EQ(shown.record.draft, QStringLiteral("summar.pdf"));

    shown.field->setText(QStringLiteral("from elsewhere.txt"));
    EXPECT_EQ(shown.field->text(), QStringLiteral("from elsewhere.txt"));
    // The draft still holds the last typed text, which shows that setText() does not write back to
    // the place the text may have come from.
    EXPECT_EQ(shown.record.draft, QStringLiteral("summar.pdf")) << "a text set from outside is not an edit";
    EXPECT_EQ(shown.record.commits, 0);
}

TEST(RenameTextField, DrawsAOnePixelAccentBorderAroundTheTextBackground)
{
    platform::MemoryDefaultsStore defaults;
    // The shared store is a plain pointer to a local object, so it has to be cleared again before
    // this test returns.
    platform::DefaultsStore::setShared(&defaults);
    // Under the system look the border takes the palette's highlight; under a theme, its accent.
    for (const char *theme : {"system", "nightshade"}) {
        SCOPED_TRACE(theme);
        // Applied before the field is built, so each round draws a new field under its own look.
        ThemeService::shared().apply(AppTheme::named(QLatin1String(theme)));
        FieldWindow shown(QStringLiteral("report.pdf"));
        shown.open();
        EXPECT_EQ(shown.field->font().pixelSize(), 12) << "12 device-independent pixels";
        const QImage image = shown.field->grab().toImage();
        // Leaves one picture per theme in the build directory for looking at by eye; no check
        // reads it back.
        image.save(QString::fromUtf8(WF_BINARY_DIR) + QStringLiteral("/rename-field-%1.png").arg(QLatin1String(theme)));
        // Empty under the system look, which is what sends the accent below to the palette's
        // highlight.
        const std::optional<ThemeColors> colors = ThemeService::shared().colors();
        EXPECT_EQ(colors.has_value(), std::string_view(theme) != "system");
        const QColor accent = colors ? colors->accent : shown.field->palette().color(QPalette::Highlight);
        const QColor base = shown.field->palette().color(QPalette::Base);
        const int middle = image.height() / 2;
        // Allows 24 of 255 steps per channel, so smoothing at the edges does not fail a match.
        const auto near = [](QColor a, QColor b) {
            return std::abs(a.red() - b.red()) <= 24 && std::abs(a.green() - b.green()) <= 24 && std::abs(a.blue() - b.blue()) <= 24;
        };
        EXPECT_TRUE(near(image.pixelColor(0, middle), accent)) << "left border";
        EXPECT_TRUE(near(image.pixelColor(image.width() - 1, middle), accent)) << "right border";
        EXPECT_TRUE(near(image.pixelColor(image.width() / 2, 0), accent)) << "top border";
        // Two pixels in from the right border, which bounds the border's thickness and stays clear
        // of the short text at the left.
        EXPECT_TRUE(near(image.pixelColor(image.width() - 3, middle), base)) << "the fill inside";
        EXPECT_FALSE(near(image.pixelColor(0, 0), accent)) << "rounded corners";
        // The picture is measured in device pixels and the field in device-independent ones, so
        // they agree at a scale of 1.
        EXPECT_EQ(image.height(), shown.field->height()) << "one line";
    }
    // The theme is reset while the local store is still the shared one; only then is the store let
    // go.
    ThemeService::shared().apply(std::nullopt);
    platform::DefaultsStore::setShared(nullptr);
}
