#include "ShellUnderTest.h"
#include "support/ScreenReaderChild.h"
#include "ui/ThemeTestSupport.h"

#include "app/AppState.h"
#include "app/FocusedWindow.h"
#include "app/widgets/CommandContext.h"
#include "browser/BrowserState.h"
#include "platform/Beep.h"
#include "terminal/TerminalSession.h"
#include "terminal/widgets/TerminalRenderView.h"

#include <QtCore/QElapsedTimer>
#include <QtGui/QAccessible>
#include <QtGui/QClipboard>
#include <QtGui/QFontDatabase>
#include <QtGui/QWindow>
#include <QtGui/QInputMethodEvent>
#include <QtGui/QWheelEvent>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace wf {
namespace {

using test::waitUntil;

constexpr int kCols = 40;
constexpr int kRows = 8;

/// The tests draw in Parchment, whose red and bright red differ.
class TerminalViewTest : public test::ThemeServiceTest
{
protected:
    void SetUp() override
    {
        ThemeServiceTest::SetUp();
        defaults.setString(QLatin1String(TerminalThemeSpec::kSettingKey), QStringLiteral("solarized-light"));
        platform::resetBeepCount();
    }
};

/// A view of exactly 40 × 8 cells on a session whose emulator the test feeds itself.
struct Shown {
    TerminalSession session{kCols, kRows};
    TerminalRenderView *view = new TerminalRenderView(&session, 13);
    std::unique_ptr<TerminalRenderView> owned{view};

    Shown()
    {
        view->setFixedSize(int(std::ceil(24 + kCols * view->cellWidth())) + 1,
                           int(std::ceil(16 + kRows * view->cellHeight())) + 1);
    }
    void feed(const QByteArray &bytes) { session.emulator().feed(bytes); }
    QImage image() const { return view->grab().toImage(); }
    QPoint centre(int row, int col) const
    {
        const QPointF origin = view->cellOrigin(row, col);
        return QPoint(int(origin.x() + view->cellWidth() / 2), int(origin.y() + view->cellHeight() / 2));
    }
    QColor at(const QImage &image, int row, int col) const { return image.pixelColor(centre(row, col)); }
    void wheel(QPoint pixels, QPoint angle)
    {
        const QPointF inside(view->width() / 2.0, view->height() / 2.0);
        QWheelEvent event(inside, view->mapToGlobal(inside), pixels, angle, Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(view, &event);
    }
    const TerminalTheme &theme() const { return view->theme(); }
};

bool near(const QColor &a, const QColor &b, int tolerance = 2)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
           && std::abs(a.blue() - b.blue()) <= tolerance;
}

QColor over(const QColor &top, const QColor &below)
{
    const double a = top.alphaF();
    const auto mix = [a](int t, int b) { return int(std::lround(t * a + b * (1 - a))); };
    return QColor(mix(top.red(), below.red()), mix(top.green(), below.green()), mix(top.blue(), below.blue()));
}

#define EXPECT_COLOR(actual, expected)                                                                                \
    EXPECT_TRUE(near(actual, expected)) << qPrintable((actual).name()) << " is not " << qPrintable((expected).name())

TEST_F(TerminalViewTest, CellsAreDrawnInTheirColours)
{
    Shown shown;
    // Full blocks fill their cells, so a cell's centre shows its glyph's colour.
    shown.feed("\x1b[1;31m\xe2\x96\x88\x1b[0m "      // 0: bold red
               "\x1b[7m \x1b[0m "                    // 2: inverse with default colours
               "\x1b[7m \x1b[0m "                    // 4: inverse, to be selected
               "\x1b[8m\xe2\x96\x88\x1b[0m "         // 6: hidden
               "\xee\x82\xb0 "                       // 8: a separator in the default colour
               "\x1b[2;7m \x1b[0m"                   // 10: dim inverse
               "\x1b[5;10H");
    shown.view->setSelection({0, 4}, {0, 5});
    const QImage image = shown.image();
    const TerminalTheme &theme = shown.theme();
    ASSERT_NE(theme.palette[1], theme.palette[9]);

    EXPECT_COLOR(image.pixelColor(3, 3), theme.background);
    EXPECT_COLOR(shown.at(image, 0, 0), theme.palette[9]);
    EXPECT_COLOR(shown.at(image, 0, 2), theme.foreground);
    EXPECT_COLOR(shown.at(image, 0, 4), over(theme.selection, theme.background));
    EXPECT_COLOR(shown.at(image, 0, 6), theme.background);
    EXPECT_COLOR(shown.at(image, 0, 10), theme.foreground);
    // The separator is a triangle pointing right: its left half filled, its top-right corner not.
    const QPointF cell = shown.view->cellOrigin(0, 8);
    const double w = shown.view->cellWidth();
    const double h = shown.view->cellHeight();
    EXPECT_COLOR(image.pixelColor(QPoint(int(cell.x() + w * 0.25), int(cell.y() + h / 2))), theme.foreground);
    EXPECT_COLOR(image.pixelColor(QPoint(int(cell.x() + w - 1.5), int(cell.y() + 1.5))), theme.background);
}

TEST_F(TerminalViewTest, AMarkAfterADoubleWidthCharacterIsDrawnWithIt)
{
    // The same character with and without a mark above it, the cursor out of the way.
    const auto cells = [](const QByteArray &bytes) {
        Shown shown;
        shown.feed(bytes + "\x1b[5;10H");
        const QImage image = shown.image();
        const QPointF origin = shown.view->cellOrigin(0, 0);
        return image.copy(QRectF(origin, QSizeF(2 * shown.view->cellWidth(), shown.view->cellHeight())).toRect());
    };
    const QImage plain = cells("\xe4\xb8\xad");
    EXPECT_NE(cells("\xe4\xb8\xad\xcc\x81"), plain) << "the acute accent is not drawn";
    EXPECT_NE(cells("\xe4\xb8\xad\xcc\x88"), cells("\xe4\xb8\xad\xcc\x81")) << "two marks look the same";
}

TEST_F(TerminalViewTest, AJoinedEmojiIsDrawnWithinItsCells)
{
    // A row fed, the cursor out of the way; one cell of it as drawn.
    const auto cell = [](const QByteArray &bytes, int col) {
        Shown shown;
        shown.feed(bytes + "\x1b[5;10H");
        const QImage image = shown.image();
        return image.copy(QRectF(shown.view->cellOrigin(0, col), QSizeF(shown.view->cellWidth(), shown.view->cellHeight())).toRect());
    };
    // A man, a zero-width joiner and a woman: one cluster of two cells, whatever glyphs the
    // fonts have for it; "B" in the third cell.
    const QByteArray family = "A\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9" "B|";
    EXPECT_EQ(cell(family, 3), cell("\x1b[1;4HB|", 3)) << "the B cell shows only the B";
    EXPECT_EQ(cell(family, 4), cell("\x1b[1;5H|", 4));
}

TEST_F(TerminalViewTest, AHeartWithTheEmojiSelectorIsDrawnInColour)
{
    if (!std::ranges::any_of(QFontDatabase::families(), [](const QString &f) { return f.contains(u"Color Emoji", Qt::CaseInsensitive); }))
        GTEST_SKIP() << "no colour emoji font";
    const auto reddest = [](const QByteArray &bytes) {
        Shown shown;
        shown.feed(bytes + "\x1b[5;10H");
        const QImage image = shown.image();
        const QRect cells = QRectF(shown.view->cellOrigin(0, 0), QSizeF(2 * shown.view->cellWidth(), shown.view->cellHeight())).toRect();
        int most = 0;
        for (int y = cells.top(); y <= cells.bottom(); ++y) {
            for (int x = cells.left(); x <= cells.right(); ++x) {
                const QColor c = image.pixelColor(x, y);
                most = std::max(most, c.red() - std::max(c.green(), c.blue()));
            }
        }
        return most;
    };
    EXPECT_GT(reddest("\xE2\x9D\xA4\xEF\xB8\x8F"), 100) << "the red heart";
}

TEST_F(TerminalViewTest, TheCursorIsFilledWithFocusOutlinedWithoutAndGoneWhenScrolledBackOrHidden)
{
    Shown shown;
    shown.feed("\x1b[5;10H");
    const TerminalTheme &theme = shown.theme();
    const auto outlined = [&](const QImage &image) {
        // The outline's left edge: one of the pixels across it has the cursor colour.
        const QPointF cell = shown.view->cellOrigin(4, 9);
        for (int x = int(cell.x()) - 1; x <= int(cell.x()) + 1; ++x)
            if (near(image.pixelColor(x, int(cell.y() + shown.view->cellHeight() / 2)), theme.cursor, 24))
                return true;
        return false;
    };
    {
        const QImage unfocused = shown.image();
        EXPECT_COLOR(shown.at(unfocused, 4, 9), theme.background);
        EXPECT_TRUE(outlined(unfocused));
    }
    shown.owned.release();
    test::FocusedWindow window(shown.view);
    ASSERT_TRUE(window.ready());
    EXPECT_COLOR(shown.at(shown.image(), 4, 9), theme.cursor);

    shown.feed("\x1b[?25l");
    EXPECT_COLOR(shown.at(shown.image(), 4, 9), theme.background);
    shown.feed("\x1b[?25h");
    // Scrolled back by a line: no cursor, neither where it was nor one row down.
    for (int i = 0; i < 20; ++i)
        shown.feed("\r\n");
    shown.feed("\x1b[5;10H");
    EXPECT_COLOR(shown.at(shown.image(), 4, 9), theme.cursor);
    shown.wheel({}, {0, 120});
    ASSERT_GT(shown.view->scrollOffset(), 0);
    const QImage back = shown.image();
    for (int row = 0; row < kRows; ++row)
        EXPECT_COLOR(shown.at(back, row, 9), theme.background) << row;
}

TEST_F(TerminalViewTest, WithoutASessionNothingIsDrawn)
{
    QWidget parent;
    parent.resize(400, 200);
    QPalette palette = parent.palette();
    palette.setColor(QPalette::Window, Qt::red);
    parent.setPalette(palette);
    parent.setAutoFillBackground(true);
    auto *view = new TerminalRenderView(nullptr, 13, &parent);
    view->setGeometry(0, 0, 400, 200);
    const QImage image = parent.grab().toImage();
    EXPECT_COLOR(image.pixelColor(200, 100), QColor(Qt::red));
    EXPECT_COLOR(image.pixelColor(3, 3), QColor(Qt::red));
    // Nor does it take input.
    QTest::keyClick(view, Qt::Key_A);
    view->selectAllText();
    EXPECT_EQ(view->selectedText(), std::nullopt);
}

TEST_F(TerminalViewTest, TheWheelScrollsBackThroughTheScrollbackOnly)
{
    Shown shown;
    for (int i = 0; i < 100; ++i)
        shown.feed("line " + QByteArray::number(i) + "\r\n");
    const int scrollback = shown.session.emulator().screen().scrollbackCount();
    ASSERT_GT(scrollback, 50);
    const int third = int(shown.view->cellHeight() / 3);
    shown.wheel({0, third}, {0, 15});
    EXPECT_EQ(shown.view->scrollOffset(), 0) << "a third of a cell";
    shown.wheel({}, {0, 120});
    EXPECT_EQ(shown.view->scrollOffset(), 3) << "one notch";
    shown.wheel({0, int(shown.view->cellHeight() * 2.6)}, {0, 312});
    EXPECT_EQ(shown.view->scrollOffset(), 6) << "2.6 cells of a touchpad";
    shown.wheel({}, {0, -1200});
    EXPECT_EQ(shown.view->scrollOffset(), 0) << "past the live bottom";
    shown.wheel({}, {0, 120 * 1000});
    EXPECT_EQ(shown.view->scrollOffset(), scrollback) << "capped at the scrollback";
    // Output does not move the view; a key returns it to the live bottom.
    shown.feed("more\r\n");
    EXPECT_EQ(shown.view->scrollOffset(), scrollback);
    QTest::keyClick(shown.view, Qt::Key_A);
    EXPECT_EQ(shown.view->scrollOffset(), 0);
    // Full-screen programs have no scrollback.
    shown.feed("\x1b[?1049h");
    shown.wheel({}, {0, 120});
    EXPECT_EQ(shown.view->scrollOffset(), 0);
}

TEST_F(TerminalViewTest, ASelectionStaysOnItsTextWhileTheScrollbackDropsLines)
{
    Shown shown;
    // Fill the scrollback so that every new line drops the oldest.
    QByteArray lines;
    for (int i = 0; i < 5100; ++i)
        lines += "line " + QByteArray::number(i) + "\r\n";
    shown.feed(lines);
    const TerminalBuffer &screen = shown.session.emulator().screen();
    ASSERT_EQ(screen.scrollbackCount(), screen.maxScrollback());
    // Drag over row 2 from its first cell to column 30.
    QTest::mousePress(shown.view, Qt::LeftButton, {}, shown.centre(2, 0));
    QMouseEvent move(QEvent::MouseMove, shown.centre(2, 30), shown.view->mapToGlobal(QPointF(shown.centre(2, 30))),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(shown.view, &move);
    QTest::mouseRelease(shown.view, Qt::LeftButton, {}, shown.centre(2, 30));
    const std::optional<QString> selected = shown.view->selectedText();
    ASSERT_TRUE(selected);
    EXPECT_TRUE(selected->startsWith(QStringLiteral("line 50"))) << qPrintable(*selected);

    for (int i = 0; i < 30; ++i)
        shown.feed("pushed " + QByteArray::number(i) + "\r\n");
    QGuiApplication::clipboard()->clear();
    shown.view->copySelection();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), *selected);
    // Scrolled back the 30 lines, the highlight is on the same text, in row 2 again.
    shown.wheel({0, int(std::lround(30 * shown.view->cellHeight()))}, {0, 3600});
    ASSERT_EQ(shown.view->scrollOffset(), 30);
    const QImage image = shown.image();
    const TerminalTheme &theme = shown.theme();
    EXPECT_COLOR(shown.at(image, 2, 20), over(theme.selection, theme.background));
    EXPECT_COLOR(shown.at(image, 3, 20), theme.background);
    EXPECT_COLOR(shown.at(image, 1, 20), theme.background);
}

TEST_F(TerminalViewTest, MouseSelectionCopyAndPaste)
{
    Shown shown;
    shown.feed("hello world\r\n");
    // A click without a drag selects nothing.
    QTest::mouseClick(shown.view, Qt::LeftButton, {}, shown.centre(0, 2));
    EXPECT_EQ(shown.view->selectionRange(), std::nullopt);
    shown.view->copySelection();
    EXPECT_EQ(platform::beepCount(), 1) << "nothing to copy";
    shown.view->selectAllText();
    EXPECT_EQ(shown.view->selectedText(), QStringLiteral("hello world"));
    EXPECT_TRUE(shown.view->handleCommand(CommandID::copy));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("hello world"));
    // Typing drops the selection.
    QTest::keyClick(shown.view, Qt::Key_B);
    EXPECT_EQ(shown.view->selectionRange(), std::nullopt);
    // A blank screen has nothing to select.
    Shown blank;
    blank.view->selectAllText();
    EXPECT_EQ(platform::beepCount(), 2);
    // Nothing on the clipboard to paste.
    QGuiApplication::clipboard()->clear();
    blank.view->pasteFromClipboard();
    EXPECT_EQ(platform::beepCount(), 3);
}

struct CommandsFixture : TerminalViewTest {
    test::TempTree tree;
};

TEST_F(CommandsFixture, FileCommandsBeepWhileTheTerminalHasFocusAndCopyCopies)
{
    const QUrl file = QUrl::fromLocalFile(tree.file(QStringLiteral("start/keep.txt"), "kept"));
    AppState state(QUrl::fromLocalFile(tree.dir(QStringLiteral("start"))));
    state.activeBrowser()->setSelection({file});
    Shown shown;
    shown.feed("some output");
    shown.owned.release();
    test::FocusedWindow window(shown.view);
    ASSERT_TRUE(window.ready());

    const CommandContext context(&state);
    context.perform(CommandID::moveToTrash);
    EXPECT_EQ(platform::beepCount(), 1);
    for (CommandID command : {CommandID::undo, CommandID::redo, CommandID::cut, CommandID::rename,
                              CommandID::duplicate, CommandID::deleteImmediately, CommandID::deselectAll})
        context.perform(command);
    EXPECT_EQ(platform::beepCount(), 8);
    test::drainPools();
    EXPECT_TRUE(QFileInfo::exists(file.toLocalFile())) << "nothing was trashed";
    EXPECT_EQ(state.activeBrowser()->selection(), QSet<QUrl>{file});

    context.perform(CommandID::selectAll);
    context.perform(CommandID::copy);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("some output"));
    // Connecting to a server stays the window's, and any other command too.
    EXPECT_FALSE(shown.view->handleCommand(CommandID::connectToServer));
    EXPECT_FALSE(shown.view->handleCommand(CommandID::newTab));
    EXPECT_EQ(platform::beepCount(), 8);
}

TEST_F(TerminalViewTest, ComposedTextGoesToTheShellAndTheInputMethodOpensAtTheCursor)
{
    test::LoginShellOverride login(QStringLiteral("/bin/bash"));
    test::ShellHome home;
    test::ScopedEnvironment env;
    env.set("HOME", home.tree.path());
    home.tree.file(QStringLiteral(".bash_profile"), "PS1='$ '\n");
    TerminalSession session(kCols, kRows);
    TerminalRenderView view(&session, 13);
    view.resize(int(std::ceil(24 + kCols * view.cellWidth())) + 1, int(std::ceil(16 + kRows * view.cellHeight())) + 1);
    session.start(QUrl::fromLocalFile(home.tree.path()));
    ASSERT_TRUE(waitUntil([&] { return session.isRunning() && session.atPrompt(); }, 20000));
    EXPECT_TRUE(view.testAttribute(Qt::WA_InputMethodEnabled));
    const auto screen = [&] {
        QString all;
        const TerminalBuffer &shown = session.emulator().screen();
        for (int row = 0; row < shown.rows(); ++row)
            for (const TerminalCell &cell : shown.line(row).cells)
                all += shown.text(cell);
        return all;
    };
    // Text being composed is shown, not sent; the committed text is typed.
    QInputMethodEvent composing(QStringLiteral("e"), {});
    QApplication::sendEvent(&view, &composing);
    QInputMethodEvent committed;
    committed.setCommitString(QStringLiteral("\u00e9"));
    QApplication::sendEvent(&view, &committed);
    EXPECT_TRUE(waitUntil([&] { return screen().contains(QStringLiteral("$ \u00e9")); }, 20000)) << qPrintable(screen());
    EXPECT_FALSE(screen().contains(QStringLiteral("e\u00e9")));
    // The candidate window opens at the cursor's cell.
    const TerminalBuffer &shown = session.emulator().screen();
    const QRectF cursor = view.inputMethodQuery(Qt::ImCursorRectangle).toRectF();
    EXPECT_EQ(cursor.topLeft(), view.cellOrigin(shown.cursorRow(), shown.cursorCol()));
    EXPECT_EQ(cursor.size(), QSizeF(view.cellWidth(), view.cellHeight()));
}

} // namespace
} // namespace wf

namespace wf {
namespace {

constexpr char kScreenReaderChild[] = "WF_TERMINAL_SCREEN_READER_CHILD";

/// Every accessibility event for one object, caught instead of going to the bridge.
struct ScreenReaderEvents {
    static inline const QObject *watched = nullptr;
    static inline QList<QAccessible::Event> events;
    static inline QString lastText;
    QAccessible::UpdateHandler previous;

    explicit ScreenReaderEvents(const QObject *object)
    {
        watched = object;
        events.clear();
        lastText.clear();
        previous = QAccessible::installUpdateHandler([](QAccessibleEvent *event) {
            if (event->object() != watched)
                return;
            events.append(event->type());
            if (event->type() == QAccessible::TextUpdated)
                lastText = static_cast<QAccessibleTextUpdateEvent *>(event)->textInserted();
        });
    }
    ~ScreenReaderEvents()
    {
        QAccessible::installUpdateHandler(previous);
        watched = nullptr;
    }
};

// Runs the checks below again under a screen reader's bus, where Qt's bridge is on.
TEST(TerminalViewScreenReader, TheScreenIsReadAndAFloodAnnouncedAtMostTenTimesASecond)
{
    if (qEnvironmentVariableIsSet(kScreenReaderChild))
        GTEST_SKIP() << "runs only as the parent";
    if (const std::optional<QString> missing = test::missingForScreenReader())
        GTEST_SKIP() << qPrintable(*missing) << " is missing";
    if (!test::expectPassesWithScreenReader(kScreenReaderChild, QStringLiteral("TerminalViewTest.ScreenReaderChild")))
        GTEST_SKIP() << "no private bus";
}

/// A shown view, with the bridge switched on for it.
bool shownToTheBridge(Shown &s)
{
    s.view->show();
    return waitUntil([&] { return s.view->windowHandle() && s.view->windowHandle()->isExposed() && QAccessible::isActive(); },
                     20000);
}

void readsTheLinesTheCaretAndTheSelection()
{
    Shown s;
    ASSERT_TRUE(shownToTheBridge(s));
    ScreenReaderEvents events(s.view);
    s.feed("$ ls\r\nfile-one  \xe4\xb8\xad.txt\r\n$ ");
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(s.view);
    ASSERT_TRUE(accessible);
    EXPECT_EQ(accessible->role(), QAccessible::Terminal);
    QAccessibleTextInterface *text = accessible->textInterface();
    ASSERT_TRUE(text) << "the view has no text for a screen reader";
    const QString lines = QStringLiteral("$ ls\nfile-one  \u4E2D.txt\n$ ") + QString(kRows - 3, u'\n');
    EXPECT_EQ(text->text(0, text->characterCount()), lines);
    EXPECT_EQ(text->characterCount(), lines.size());
    // The caret after the prompt's space, which a line's end would otherwise cut.
    EXPECT_EQ(text->cursorPosition(), int(QStringLiteral("$ ls\nfile-one  \u4E2D.txt\n$ ").size()));
    int start = -1;
    int end = -1;
    EXPECT_EQ(text->selectionCount(), 0);
    // "中.txt": the wide character's right half adds no character.
    s.view->setSelection({1, 10}, {1, 16});
    ASSERT_EQ(text->selectionCount(), 1);
    text->selection(0, &start, &end);
    EXPECT_EQ(text->text(start, end), QStringLiteral("\u4E2D.txt"));

    // And the change is announced: the new output, once.
    s.feed("echo hi\r\nhi\r\n$ ");
    ASSERT_TRUE(waitUntil([&] { return events.events.contains(QAccessible::TextUpdated); }, 20000));
    EXPECT_TRUE(events.lastText.contains(QStringLiteral("echo hi\nhi"))) << events.lastText.toStdString();
    EXPECT_TRUE(text->text(0, text->characterCount()).contains(QStringLiteral("$ echo hi\nhi\n$ ")));
}

void hearsAFloodOfOutputAtMostTenTimesASecond()
{
    Shown s;
    ASSERT_TRUE(shownToTheBridge(s));
    ScreenReaderEvents events(s.view);
    QByteArray chunk;
    for (int i = 0; i < 64; ++i)
        chunk += "line " + QByteArray::number(i) + " of a long file being shown with cat\r\n";
    QElapsedTimer flowing;
    flowing.start();
    // Output flows for a second and a half, as fast as the loop turns.
    while (flowing.elapsed() < 1500) {
        s.feed(chunk);
        QCoreApplication::processEvents();
    }
    const qint64 elapsed = flowing.elapsed();
    const qsizetype during = events.events.size();
    EXPECT_LE(during, elapsed / 100 + 1) << during << " events in " << elapsed << " ms";
    s.feed("the end\r\n");
    EXPECT_TRUE(waitUntil([&] { return events.lastText.contains(QStringLiteral("the end")); }, 20000))
        << "the last output was never announced";
}

TEST_F(TerminalViewTest, ScreenReaderChild)
{
    if (!qEnvironmentVariableIsSet(kScreenReaderChild))
        GTEST_SKIP() << "runs as the child of TerminalViewScreenReader";
    readsTheLinesTheCaretAndTheSelection();
    hearsAFloodOfOutputAtMostTenTimesASecond();
}

} // namespace
} // namespace wf
