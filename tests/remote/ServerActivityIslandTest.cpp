// The server island's faces, offscreen: the capsule's icon, the card's log area, Clear and Copy,
// the log text's indent and scrolling, collapsing, the keyboard, what assistive tools read and
// hear, and outside text made safe. Each face is also grabbed for a look.

#include "platform/TimeSource.h"
#include "remote/ServerActivityLog.h"
#include "remote/widgets/ServerActivityCapsule.h"
#include "remote/widgets/ServerActivityCard.h"
#include "remote/widgets/ServerActivityIcon.h"
#include "remote/widgets/ServerActivityIsland.h"
#include "remote/widgets/ServerLogText.h"
#include "ui/AppTheme.h"
#include "ui/ControlColors.h"
#include "ui/ThemeService.h"
#include "ui/widgets/ControlAccessibility.h"
#include "ui/widgets/LineLimitedLabel.h"

#include "support/ScreenReaderChild.h"
#include "support/TestSupport.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtGui/QAccessible>
#include <QtGui/QClipboard>
#include <QtGui/QTextBlock>
#include <QtGui/QTextLayout>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QScrollBar>

#include <gtest/gtest.h>

namespace wf::test {
namespace {

using Line = ServerActivityLog::Line;

// Servers are told apart in the log by key; the name to display is passed separately with each
// call. Most tests need just the NAS, and the second key serves where one server's lines must not
// mix with another's.
const QString kNas = QStringLiteral("sftp://me@nas:22");
const QString kFtp = QStringLiteral("ftp://anonymous@files:21");

// `WF_BINARY_DIR` has to be a string literal, since it is joined to the rest of the path at
// compile time. `mkpath` also succeeds for a folder that already exists, so calling this once per
// picture is fine.
QString reviewFolder()
{
    const QString folder = QStringLiteral(WF_BINARY_DIR "/review/server-island");
    QDir().mkpath(folder);
    return folder;
}

/// Grabs a face for a look and checks something was drawn.
void shoot(QWidget &widget, const QString &name)
{
    widget.show();
    widget.adjustSize();
    // Laid out as on screen.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    // A null receiver means the pending layout requests of all objects in this thread are
    // delivered, so layouts inside the widget have settled as well before the picture is taken.
    const QPixmap shot = widget.grab();
    // A fatal assertion returns from this helper alone, so the calling test goes on to its next
    // check. It also requires the helper to return void.
    ASSERT_FALSE(shot.isNull()) << name.toStdString();
    shot.save(reviewFolder() + QLatin1Char('/') + name + QStringLiteral(".png"));
}

// Each test gets a fresh fixture and so an empty log. The widgets are built over `log` by
// reference inside the test bodies, which means they are gone before the log is.
class ServerActivityIslandTest : public ::testing::Test
{
protected:
    void SetUp() override { installControlAccessibility(); }
    // The theme service is shared by the whole process, so a palette left applied would colour the
    // tests that follow. Teardown also runs when a fatal assertion ended the test early.
    void TearDown() override { ThemeService::shared().apply(std::nullopt); }

    /// A line of the NAS at a known time: 09:00:00 plus `seconds`.
    void note(const QString &text, int seconds = 0, const QString &key = kNas, const QString &name = QStringLiteral("NAS"))
    {
        // `now` keeps this value after the call, so a later direct `log.begin` or `log.end` is
        // stamped with the time of the last note. Times may also go backwards between calls.
        now = QDateTime(QDate(2026, 6, 1), QTime(9, 0, 0)).addSecs(seconds);
        log.note(key, name, text);
    }

    // Members are initialised in this order, and the log takes both `time` and a lambda reading
    // `now`, so both have to stand before it. No test advances this source; the times in the text
    // come from `now` alone.
    std::shared_ptr<platform::ManualTimeSource> time = std::make_shared<platform::ManualTimeSource>();
    QDateTime now = QDateTime(QDate(2026, 6, 1), QTime(9, 0, 0));
    // The lambda reads `now` at each call instead of copying it once, which is why setting the
    // member is enough to stamp the next line.
    ServerActivityLog log{time, [this] { return now; }};
};

// The widgets are built before the first line arrives, so each check also proves that a change in
// the log reaches a face that already exists.
TEST_F(ServerActivityIslandTest, TheCapsuleIconShowsTheSpinnerTheWarningOrTheServer)
{
    ServerActivityCapsule capsule(log);
    // Both faces watch the same log, so the failure below can be shown to change the capsule's
    // icon and leave the card's alone.
    ServerActivityCard card(log);
    shoot(capsule, QStringLiteral("capsule-empty"));
    EXPECT_EQ(capsule.icon()->symbol(), QStringLiteral("server.rack"));
    EXPECT_TRUE(capsule.lastLineLabel()->text().isEmpty());

    log.begin(kNas, QStringLiteral("NAS"), QStringLiteral("Listing /photos…"));
    EXPECT_TRUE(capsule.icon()->showsSpinner());
    EXPECT_TRUE(capsule.icon()->symbol().isEmpty());
    EXPECT_EQ(capsule.shownName(), QStringLiteral("NAS"));
    EXPECT_EQ(capsule.lastLineLabel()->text(), QStringLiteral("Listing /photos…"));
    shoot(capsule, QStringLiteral("capsule-busy"));

    log.end(kNas, QStringLiteral("NAS"), QStringLiteral("Couldn't list /photos."), true);
    EXPECT_FALSE(capsule.icon()->showsSpinner());
    EXPECT_EQ(capsule.icon()->symbol(), QStringLiteral("exclamationmark.triangle.fill"));
    EXPECT_EQ(capsule.icon()->symbolColor(), ControlColors::systemOrange());
    EXPECT_EQ(card.icon()->symbol(), QStringLiteral("server.rack")) << "the card's icon never warns";
    shoot(capsule, QStringLiteral("capsule-error"));

    // This end has no begin of its own: a good result coming after the failure is enough to take
    // the warning away.
    log.end(kNas, QStringLiteral("NAS"), QStringLiteral("/photos: 12 items"), false);
    EXPECT_EQ(capsule.icon()->symbol(), QStringLiteral("server.rack"));
    EXPECT_EQ(capsule.icon()->symbolColor(), ControlColors::accent());
    // The limit is checked on the maximum width, not the current one, so it holds for texts longer
    // than this one.
    EXPECT_LE(capsule.lastLineLabel()->maximumWidth(), ServerActivityCapsule::kLineWidth);
    shoot(capsule, QStringLiteral("capsule-idle"));

    // Under a palette, the same three.
    ThemeService::shared().apply(*AppTheme::named(QStringLiteral("nightshade")));
    shoot(capsule, QStringLiteral("capsule-idle-nightshade"));
    log.begin(kNas, QStringLiteral("NAS"), QStringLiteral("Listing /…"));
    shoot(capsule, QStringLiteral("capsule-busy-nightshade"));
    log.end(kNas, QStringLiteral("NAS"), QStringLiteral("Couldn't list /."), true);
    shoot(capsule, QStringLiteral("capsule-error-nightshade"));
}

TEST_F(ServerActivityIslandTest, TheLogAreaGrowsWithItsLinesBetweenItsLimits)
{
    struct Case {
        int lines;
        int height;
    };
    // The cases fit 16 per line plus 20, held between 60 and 220. One line gives 36 and is raised
    // to 60, 3 give 68, 12 give 212, and 13 would give 228 and are cut to 220.
    for (const Case &c : {Case{0, 60}, Case{1, 60}, Case{3, 68}, Case{10, 180}, Case{12, 212}, Case{13, 220}, Case{200, 220}})
        EXPECT_EQ(ServerActivityCard::logHeight(c.lines), c.height) << c.lines;

    ServerActivityCard card(log);
    // The maximum height can be read without showing the card or running a layout; the real height
    // is compared at the end, after `adjustSize`.
    EXPECT_EQ(card.logText()->maximumHeight(), 60);
    EXPECT_FALSE(card.clearButton()->isEnabled());
    EXPECT_FALSE(card.copyButton()->isEnabled());
    EXPECT_EQ(card.countText(), QStringLiteral("0 lines"));
    shoot(card, QStringLiteral("card-empty"));
    for (int i = 0; i < 10; ++i)
        note(QStringLiteral("line %1").arg(i), i);
    EXPECT_EQ(card.logText()->maximumHeight(), 180);
    EXPECT_TRUE(card.clearButton()->isEnabled());
    EXPECT_TRUE(card.copyButton()->isEnabled());
    EXPECT_EQ(card.countText(), QStringLiteral("10 lines"));
    // Three more lines make 13, the smallest count that reaches the upper limit.
    for (int i = 10; i < 13; ++i)
        note(QStringLiteral("line %1").arg(i), i);
    EXPECT_EQ(card.logText()->maximumHeight(), 220);
    card.adjustSize();
    EXPECT_EQ(card.width(), ServerActivityCard::kWidth);
    EXPECT_EQ(card.logText()->height(), 220);
}

TEST_F(ServerActivityIslandTest, CopyGivesEachLineItsTimeAndClearEmptiesOnlyTheShownServer)
{
    note(QStringLiteral("Connecting to nas:22…"), 1);
    note(QStringLiteral("Couldn't list /x."), 62);
    // Called directly, this takes the time left by the note above, 09:01:02. It is flagged as an
    // error so that the copied text can be shown to carry no mark for it.
    log.end(kNas, QStringLiteral("NAS"), QStringLiteral("Signed in as me."), true);
    note(QStringLiteral("Listing /…"), 5, kFtp, QStringLiteral("Files"));
    // 3725 seconds are 1 h 2 min 5 s, hence 10:02:05. Coming after the line for Files, it also
    // makes the NAS the shown server again before the card is built.
    note(QStringLiteral("Signed in."), 3725);
    ServerActivityCard card(log);
    // Known text goes in first, so a Copy that did nothing could not pass on something left in the
    // clipboard earlier.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    card.copyButton()->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
              QStringLiteral("09:00:01  Connecting to nas:22…\n09:01:02  Couldn't list /x.\n09:01:02  Signed in as me.\n"
                             "10:02:05  Signed in."))
        << "the errors unmarked, no line feed after the last";

    // The latest line decides which server is shown, so Clear now acts on Files, and the four NAS
    // lines have to survive it.
    note(QStringLiteral("Listing /pub…"), 5, kFtp, QStringLiteral("Files"));
    EXPECT_EQ(log.currentName(), QStringLiteral("Files"));
    card.clearButton()->click();
    EXPECT_TRUE(log.currentLines().isEmpty());
    EXPECT_EQ(log.lines().value(kNas).size(), 4) << "the other server keeps its lines";
    EXPECT_FALSE(card.copyButton()->isEnabled());
    EXPECT_TRUE(card.logText()->toPlainText().isEmpty());
    // One more line brings the NAS back into view with its four kept lines, which makes five.
    note(QStringLiteral("Reconnecting…"), 9);
    EXPECT_EQ(card.logText()->lines().size(), 5) << "a later line of the other server shows its lines";
    EXPECT_EQ(card.countText(), QStringLiteral("5 lines"));
}

TEST_F(ServerActivityIslandTest, ALongLineGoesOnIndentedUnderItsText)
{
    // 60 words come to 299 characters after trimming, too many for one row of the card, so the
    // entry has to wrap.
    note(QString(QStringLiteral("word ")).repeated(60).trimmed());
    ServerActivityCard card(log);
    card.adjustSize();
    card.show();
    ASSERT_TRUE(waitUntil([&] { return card.isVisible(); }));
    QTextBlock block = card.logText()->document()->firstBlock();
    // The margin moves the whole paragraph right, and the equal negative indent pulls just its
    // first row back. The time therefore starts at the edge, and the wrapped rows start
    // `kHangingIndent` further in.
    EXPECT_EQ(block.blockFormat().leftMargin(), ServerLogText::kHangingIndent);
    EXPECT_EQ(block.blockFormat().textIndent(), -ServerLogText::kHangingIndent);
    QTextLayout *layout = block.layout();
    ASSERT_GE(layout->lineCount(), 2);
    EXPECT_NEAR(layout->lineAt(1).x() - layout->lineAt(0).x(), ServerLogText::kHangingIndent, 0.5);
    // `toPlainText` gives a line feed between paragraphs but none where a row merely wraps, so a
    // count of zero shows the entry was not split.
    EXPECT_EQ(card.logText()->toPlainText().count(QLatin1Char('\n')), 0) << "one entry, wrapped, is one paragraph";
    // Ten characters are the eight of the time and the two spaces after it.
    EXPECT_EQ(card.logText()->document()->firstBlock().text().left(10), QStringLiteral("09:00:00  "));
}

TEST_F(ServerActivityIslandTest, NewLinesFollowTheEndOnlyWhenTheReaderIsThere)
{
    // 40 lines are far more than the 13 at which the area stops growing, so there is something to
    // scroll.
    for (int i = 0; i < 40; ++i)
        note(QStringLiteral("line %1").arg(i), i);
    ServerActivityCard card(log);
    card.adjustSize();
    card.show();
    QScrollBar *bar = card.logText()->verticalScrollBar();
    // The scroll range depends on the finished layout, so the test waits for it before comparing
    // positions.
    ASSERT_TRUE(waitUntil([&] { return bar->maximum() > 0; }));
    EXPECT_EQ(bar->value(), bar->maximum()) << "a log shown for the first time shows its end";

    note(QStringLiteral("at the bottom"), 41);
    EXPECT_EQ(bar->value(), bar->maximum());
    // Three pixels short of the end still counts as being there, so the next line must pull the
    // view all the way down.
    bar->setValue(bar->maximum() - 3);
    note(QStringLiteral("within four pixels"), 42);
    EXPECT_EQ(bar->value(), bar->maximum());

    bar->setValue(0);
    // The old maximum is kept to prove that the new line did lengthen the text; otherwise an
    // unmoved position would show nothing.
    const int maximum = bar->maximum();
    note(QStringLiteral("while scrolled up"), 43);
    EXPECT_GT(bar->maximum(), maximum);
    EXPECT_EQ(bar->value(), 0) << "the reader's place stays";
}

TEST_F(ServerActivityIslandTest, AFullLogStillShowsEachNewLine)
{
    // With the log filled to its limit, the next line pushes out the oldest and the number of
    // lines stays the same. A view that looked only at the count would miss the change.
    for (int i = 0; i < ServerActivityLog::kMaxLines; ++i)
        note(QStringLiteral("line %1").arg(i), i);
    ServerActivityCard card(log);
    const int renders = card.logText()->renderCount();
    note(QStringLiteral("the newest"), 300);
    EXPECT_EQ(card.logText()->renderCount(), renders + 1);
    EXPECT_TRUE(card.logText()->toPlainText().endsWith(QStringLiteral("the newest")));
    EXPECT_FALSE(card.logText()->toPlainText().contains(QStringLiteral("line 0\n")));
    // A muted server's line changes nothing, so nothing is drawn again.
    log.note(kNas, QStringLiteral("NAS"), QStringLiteral("x"));
    log.mute(kNas);
    log.note(kNas, QStringLiteral("NAS"), QStringLiteral("muted"));
    // One render for "the newest" and one for "x"; neither muting nor the muted line may add a
    // third.
    EXPECT_EQ(card.logText()->renderCount(), renders + 2);
}

TEST_F(ServerActivityIslandTest, CollapsingReturnsToTheCapsuleWhileBusyAndHidesWhenIdle)
{
    log.begin(kNas, QStringLiteral("NAS"), QStringLiteral("Listing /…"));
    // Expanding before the island is built makes the card its first face.
    log.setExpanded(true);
    ServerActivityIsland island(log);
    ASSERT_TRUE(island.showsCard());
    auto *card = qobject_cast<ServerActivityCard *>(island.face());
    ASSERT_NE(card, nullptr);
    card->collapseButton()->click();
    EXPECT_FALSE(island.showsCard());
    EXPECT_NE(qobject_cast<ServerActivityCapsule *>(island.face()), nullptr);
    EXPECT_TRUE(log.isVisible());

    log.end(kNas, QStringLiteral("NAS"), QStringLiteral("/: 2 items"), false);
    // The face changes with each switch, so it is asked for again each time. The plain cast relies
    // on the check above that the capsule is back, as the next one relies on `showsCard`.
    static_cast<ServerActivityCapsule *>(island.face())->button()->click();
    ASSERT_TRUE(island.showsCard());
    static_cast<ServerActivityCard *>(island.face())->collapseButton()->click();
    EXPECT_FALSE(log.isVisible()) << "idle, the island goes at once";
    EXPECT_FALSE(log.isExpanded());
}

TEST_F(ServerActivityIslandTest, AssistiveToolsReadTheNamesRolesAndDescriptions)
{
    note(QStringLiteral("Signed in as me."));
    ServerActivityCapsule capsule(log);
    QAccessibleInterface *button = QAccessible::queryAccessibleInterface(capsule.button());
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->role(), QAccessible::Button);
    EXPECT_EQ(button->text(QAccessible::Name), QStringLiteral("Server activity"));
    // The description joins the server's name and its last line, so the current state can be heard
    // without opening the card.
    EXPECT_EQ(button->text(QAccessible::Description), QStringLiteral("NAS, Signed in as me."));
    EXPECT_TRUE(button->state().focusable);

    ServerActivityCard card(log);
    const std::pair<QAbstractButton *, QString> buttons[] = {
        {card.collapseButton(), QStringLiteral("Collapse")},
        {card.clearButton(), QStringLiteral("Clear")},
        {card.copyButton(), QStringLiteral("Copy")},
    };
    for (const auto &[widget, name] : buttons) {
        QAccessibleInterface *face = QAccessible::queryAccessibleInterface(widget);
        ASSERT_NE(face, nullptr);
        EXPECT_EQ(face->role(), QAccessible::Button) << name.toStdString();
        EXPECT_EQ(face->text(QAccessible::Name), name);
        EXPECT_TRUE(face->state().focusable) << name.toStdString();
    }
    QAccessibleInterface *text = QAccessible::queryAccessibleInterface(card.logText());
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text(QAccessible::Name), QStringLiteral("Server log of NAS"));
    EXPECT_TRUE(text->state().readOnly);
    EXPECT_TRUE(text->state().focusable);
    // The text interface is null for a widget that offers no readable text, so it is checked
    // before the content is read through it.
    ASSERT_NE(text->textInterface(), nullptr);
    EXPECT_EQ(text->textInterface()->text(0, text->textInterface()->characterCount()),
              QStringLiteral("09:00:00  Signed in as me."));
}

TEST_F(ServerActivityIslandTest, TabReachesTheCapsuleSpaceExpandsItAndEscapeCollapses)
{
    log.begin(kNas, QStringLiteral("NAS"), QStringLiteral("Listing /…"));
    // Tab needs a real, active window to move through. The children are created with `new` because
    // the window owns them and deletes them.
    QWidget window;
    auto *column = new QVBoxLayout(&window);
    auto *before = new QLineEdit(&window);
    column->addWidget(before);
    auto *island = new ServerActivityIsland(log, &window);
    column->addWidget(island);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(waitUntil([&] { return window.isActiveWindow(); }, 10000));
    // The line edit gives the focus a known starting place just before the island, so a single Tab
    // should land on the capsule's button.
    before->setFocus();
    ASSERT_TRUE(waitUntil([&] { return before->hasFocus(); }));

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    auto *capsule = qobject_cast<ServerActivityCapsule *>(island->face());
    ASSERT_NE(capsule, nullptr);
    EXPECT_EQ(QApplication::focusWidget(), capsule->button());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] { return log.isExpanded(); }));
    auto *card = qobject_cast<ServerActivityCard *>(island->face());
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(QApplication::focusWidget(), card->logText()) << "the keyboard follows into the card";

    // Moving on from the log text first shows that Escape collapses the card from another of its
    // controls too.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_TRUE(card->isAncestorOf(QApplication::focusWidget()));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(log.isExpanded());
    EXPECT_TRUE(log.isVisible()) << "busy: back to the capsule";
    // The island has put up a new face since the first capsule was fetched, so the old pointer is
    // not used again.
    capsule = qobject_cast<ServerActivityCapsule *>(island->face());
    ASSERT_NE(capsule, nullptr);
    EXPECT_EQ(QApplication::focusWidget(), capsule->button());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_TRUE(waitUntil([&] { return log.isExpanded(); })) << "Return expands too";
}

// Qt takes the update handler as a plain function pointer, which cannot capture anything, so what
// it hears has to live outside the test body.
std::vector<std::pair<QAccessible::Event, QString>> &heard()
{
    static std::vector<std::pair<QAccessible::Event, QString>> events;
    return events;
}

void hear(QAccessibleEvent *event)
{
    // Other event types are left out, as are alerts with no interface to read a name from. The
    // name is taken at once, while the event is being handled.
    if (event->type() == QAccessible::Alert && event->accessibleInterface())
        heard().emplace_back(event->type(), event->accessibleInterface()->text(QAccessible::Name));
}

// This environment variable tells the two runs apart: unset, the test starts itself again as a
// child; set, it is that child and does the real checks.
constexpr char kAlertChild[] = "WF_SERVER_ISLAND_ALERT_CHILD";

TEST_F(ServerActivityIslandTest, AnErrorLineIsAnnouncedAsAnAlert)
{
    // Only a platform with an accessibility bridge dispatches events: the test runs again under
    // Xvfb with the bridge on.
    if (!qEnvironmentVariableIsSet(kAlertChild)) {
        // The optional holds the name of what is missing, and an empty one means the child can be
        // started. A machine without these tools skips the test and does not fail it.
        if (const std::optional<QString> missing = missingForXvfbChild())
            GTEST_SKIP() << missing->toStdString() << " is missing";
        if (!QFile::exists(QStringLiteral("/usr/libexec/at-spi-bus-launcher")))
            GTEST_SKIP() << "at-spi2-core's bus launcher is missing";
        if (!expectPassesWithScreenReader(kAlertChild, QStringLiteral("ServerActivityIslandTest.AnErrorLineIsAnnouncedAsAnAlert")))
            GTEST_SKIP() << "no private session bus";
        // The parent run ends here; everything below happens in the child alone.
        return;
    }
    // The bridge comes on once it has reached the accessibility bus.
    ASSERT_TRUE(waitUntil([] { return QAccessible::isActive(); }, 30000));
    note(QStringLiteral("Signed in."));
    ServerActivityIsland island(log);
    // Emptying the list and installing the handler after the island is built keeps anything
    // announced during construction out of the comparison.
    heard().clear();
    QAccessible::installUpdateHandler(hear);
    log.begin(kNas, QStringLiteral("NAS"), QStringLiteral("Listing /a…"));
    log.end(kNas, QStringLiteral("NAS"), QStringLiteral("Couldn't list /a."), true);
    // The second error arrives with the card showing, so the expected list covers both faces: one
    // alert for each error, and none for the busy line.
    log.setExpanded(true);
    log.end(kNas, QStringLiteral("NAS"), QStringLiteral("Couldn't list /b."), true);
    // With no handler, Qt goes back to passing events to the platform's bridge, and nothing more
    // is added to the list being compared.
    QAccessible::installUpdateHandler(nullptr);
    EXPECT_EQ(heard(), (std::vector<std::pair<QAccessible::Event, QString>>{
                           {QAccessible::Alert, QStringLiteral("Couldn't list /a.")},
                           {QAccessible::Alert, QStringLiteral("Couldn't list /b.")}}));
}

TEST_F(ServerActivityIslandTest, OutsideTextIsShownAndCopiedWithItsControlsReplaced)
{
    note(QStringLiteral("550 \x1b[31mgone\r\nfake line \u202Eevil"));
    // Each control character becomes one replacement character: one for the escape, two for the
    // carriage return and line feed, one for the right-to-left override. The printable "[31m"
    // stays, and the text after the line feed can no longer pass for an entry of its own.
    const QString safe = QStringLiteral("550 \uFFFD[31mgone\uFFFD\uFFFDfake line \uFFFDevil");
    ServerActivityCard card(log);
    ServerActivityCapsule capsule(log);
    EXPECT_EQ(capsule.lastLineLabel()->text(), safe);
    EXPECT_EQ(card.lastLineLabel()->text(), safe);
    EXPECT_EQ(card.logText()->toPlainText(), QStringLiteral("09:00:00  ") + safe);
    card.copyButton()->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("09:00:00  ") + safe);
    // The replacing is done on the way to the screen and the clipboard, so the stored line still
    // equals the input.
    EXPECT_EQ(log.currentLines().constFirst().text, QStringLiteral("550 \x1b[31mgone\r\nfake line \u202Eevil"))
        << "the log keeps what it was given";
}

TEST_F(ServerActivityIslandTest, TheCardForALook)
{
    // 13 notes and the error make 14 lines, past the height limit, so the picture shows a full log
    // area. The error is stamped like the last note, 12 × 3 = 36 seconds after nine.
    for (int i = 0; i < 13; ++i)
        note(QStringLiteral("/photos/2026/%1: %2 items").arg(i).arg(i * 7), i * 3);
    log.end(kNas, QStringLiteral("NAS"), QStringLiteral("Couldn't list /photos/2026/private: permission denied on the server."), true);
    ServerActivityCard card(log);
    EXPECT_EQ(card.countText(), QStringLiteral("14 lines"));
    shoot(card, QStringLiteral("card-14-system"));
    ThemeService::shared().apply(*AppTheme::named(QStringLiteral("paper")));
    shoot(card, QStringLiteral("card-14-paper"));
}

} // namespace
} // namespace wf::test
