/*
 * Shows prompts as real widgets and checks their text layout, their colours and the way keys and
 * clicks turn into one answer. Layout and colour are read from the card's child widgets, found by
 * type or object name, and from images grabbed off the card. Most keys go to the native window
 * rather than to a widget, so they take the route through focus that typed keys take. The later
 * tests feed the card from a service: it holds the prompt, the card shows a copy, and a
 * promptChanged connection made by the test carries changes over.
 */
#include "PixelTestSupport.h"
#include "ThemeTestSupport.h"

#include "model/icons/FileIcons.h"
#include "platform/Paths.h"
#include "ui/ControlColors.h"
#include "ui/IslandNoticeService.h"
#include "ui/widgets/GlassPillButton.h"
#include "ui/widgets/IslandPromptCard.h"
#include "ui/widgets/LineLimitedLabel.h"
#include "ui/widgets/ToneBadge.h"

#include <QtCore/QDir>
#include <QtGui/QKeyEvent>
#include <QtGui/QWindow>
#include <QtTest/QTest>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QVBoxLayout>

namespace wf::test {
namespace {

using Prompt = IslandNoticeService::Prompt;
using Tone = IslandNoticeService::Tone;

const QChar kEllipsis(0x2026);

QString reviewFolder()
{
    const QString folder = QStringLiteral(WF_BINARY_DIR "/review/island");
    QDir().mkpath(folder);
    return folder;
}

/// A prompt whose buttons count their presses.
struct CountingPrompt {
    // The handlers capture this, so the object must outlive any card using its prompt and must not
    // be copied or moved. Copies of the prompt member alone are fine: their handlers still count
    // here.
    int primary = 0;
    int secondary = 0;
    Prompt prompt;

    explicit CountingPrompt(Tone tone = Tone::accent)
    {
        prompt.id = QUuid::createUuid();
        prompt.symbol = QStringLiteral("trash");
        prompt.tone = tone;
        prompt.title = QStringLiteral("Move 2 items to the Trash?");
        prompt.primary = {QStringLiteral("Move to Trash"), [this] { ++primary; }};
        prompt.secondary = {QStringLiteral("Cancel"), [this] { ++secondary; }};
    }
};

class IslandPromptCardTest : public ThemeServiceTest
{
protected:
    // After the base set-up the look is pinned to light with no theme, because the expected
    // colours below are taken from the light scheme.
    void SetUp() override
    {
        ThemeServiceTest::SetUp();
        desktop.dark = false;
        defaults.setInt(QLatin1String(ThemeService::kAppearanceKey), 1);
        ThemeService::shared().apply(std::nullopt);
        ThemeService::shared().applyAppearance();
    }

    /// Sends a key press to the window as the window system would.
    static void press(QWidget *window, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
                      bool repeat = false)
    {
        // Sending to the window handle makes Qt route the key by focus, as an event sent straight
        // to the card would not. The handle exists only once the window has been created, so the
        // widget has to be shown first.
        QKeyEvent event(QEvent::KeyPress, key, modifiers, QString(), repeat);
        QCoreApplication::sendEvent(window->windowHandle(), &event);
    }
};

TEST_F(IslandPromptCardTest, TheCardLaysOutTitleSubtitleWarningAndItems)
{
    TempTree tree;
    const QString longName = QStringLiteral("Beginning of a holiday video that goes on and on and on until the end.mov");
    tree.file(longName, "x");

    CountingPrompt plain;
    IslandPromptCard bare(plain.prompt);
    bare.show();
    EXPECT_EQ(bare.grab().toImage().width(), 360) << "a title and two buttons: a card 360 wide";

    CountingPrompt full;
    full.prompt.title = QStringLiteral("Permanently delete every one of these items from the folder you are looking at now?");
    full.prompt.subtitle = QStringLiteral("This cannot be undone, and the items are not moved to the Trash first, whatever happens");
    full.prompt.warning = QStringLiteral("Short warning.");
    full.prompt.entries = {{QUuid::createUuid(), platform::fileUrl(tree(longName)), QStringLiteral("12 MB")}};
    full.prompt.entryNote = QStringLiteral("and 4 more");
    int linkRuns = 0;
    full.prompt.link = IslandNoticeService::Action{QStringLiteral("Show in Folder"), [&] { ++linkRuns; }};
    IslandPromptCard card(full.prompt);
    card.show();
    QCoreApplication::processEvents();
    const QImage shot = card.grab().toImage();
    EXPECT_TRUE(shot.save(reviewFolder() + QStringLiteral("/card.png")));
    EXPECT_EQ(shot.width(), 360);

    const QStringList title = card.findChild<LineLimitedLabel *>(QStringLiteral("title"))->lines();
    ASSERT_EQ(title.size(), 2) << "the title wraps to two lines, then is cut";
    EXPECT_TRUE(title.last().endsWith(kEllipsis));
    const QStringList subtitle = card.findChild<LineLimitedLabel *>(QStringLiteral("subtitle"))->lines();
    EXPECT_EQ(subtitle.join(QLatin1Char(' ')), full.prompt.subtitle) << "the subtitle wraps and shows whole";

    const auto rows = card.findChildren<IslandPromptRow *>();
    ASSERT_EQ(rows.size(), 1);
    // Cutting the middle keeps both the start of the name and its extension, which the checks
    // below look for separately.
    const QString shown = rows.first()->shownTitle();
    EXPECT_TRUE(shown.startsWith(QStringLiteral("Beginning"))) << qPrintable(shown);
    EXPECT_TRUE(shown.endsWith(QStringLiteral("end.mov"))) << qPrintable(shown);
    EXPECT_TRUE(shown.contains(kEllipsis)) << "the middle goes";
    EXPECT_TRUE(card.findChild<QWidget *>(QStringLiteral("IslandPromptNote"))->isVisible());
    // The link button exists in a card without a link and is merely hidden, whereas the note
    // widget is not made at all when there are no items, as the end of this test shows.
    EXPECT_FALSE(bare.findChild<QWidget *>(QStringLiteral("link"))->isVisible());
    auto *link = card.findChild<QAbstractButton *>(QStringLiteral("link"));
    ASSERT_TRUE(link->isVisible());
    QTest::mouseClick(link, Qt::LeftButton, {}, link->rect().center());
    EXPECT_EQ(linkRuns, 1);
    EXPECT_EQ(full.primary + full.secondary, 0) << "the link runs its own handler only";

    // A long warning is never cut: every word shows, and the card grows.
    const int shortHeight = card.height();
    Prompt warned = full.prompt;
    // The numbered words are all different, so a dropped, repeated or reordered one would break
    // the comparison with the joined lines. Joining with one space restores the text because the
    // wrapping happens at spaces.
    QStringList words;
    for (int i = 0; i < 40; ++i)
        words << QStringLiteral("warning%1").arg(i);
    warned.warning = words.join(QLatin1Char(' '));
    card.setPrompt(warned);
    QCoreApplication::processEvents();
    const QStringList warningLines = card.findChild<LineLimitedLabel *>(QStringLiteral("warning"))->lines();
    EXPECT_GT(warningLines.size(), 3);
    EXPECT_EQ(warningLines.join(QLatin1Char(' ')), warned.warning);
    // The short warning fits on one line and the long one needs more than three, so the card has
    // to gain over two line heights.
    EXPECT_GT(card.height(), shortHeight + 2 * QFontMetrics(card.font()).height());
    EXPECT_EQ(card.width(), 360);
    EXPECT_TRUE(card.grab().toImage().save(reviewFolder() + QStringLiteral("/card-long-warning.png")));

    // A note without items says nothing.
    Prompt noteOnly = plain.prompt;
    noteOnly.entryNote = QStringLiteral("and 4 more");
    IslandPromptCard lonely(noteOnly);
    lonely.show();
    EXPECT_EQ(lonely.findChild<QWidget *>(QStringLiteral("IslandPromptNote")), nullptr);
    EXPECT_EQ(lonely.height(), bare.height());
}

TEST_F(IslandPromptCardTest, ASubtitleWrapsAndTheCardGrowsToShowItWhole)
{
    TempTree tree;
    tree.file("IMG_0001.HEIC", "x");
    tree.file("IMG_0002.HEIC", "x");
    CountingPrompt asked(Tone::destructive);
    asked.prompt.symbol = QStringLiteral("exclamationmark");
    asked.prompt.title = QStringLiteral("Delete 2 items from Test iPhone?");
    asked.prompt.entries = {{QUuid::createUuid(), platform::fileUrl(tree("IMG_0001.HEIC")), QStringLiteral("2 MB")},
                            {QUuid::createUuid(), platform::fileUrl(tree("IMG_0002.HEIC")), QStringLiteral("3 MB")}};
    IslandPromptCard card(asked.prompt);
    card.show();
    const int without = card.height();
    auto *subtitle = card.findChild<LineLimitedLabel *>(QStringLiteral("subtitle"));
    auto *entries = card.findChild<QWidget *>(QStringLiteral("entries"));
    const int line = QFontMetrics(subtitle->font()).height();
    // Filled by the one-line case and used by the longer ones, so that case has to come first.
    int oneLine = 0;

    struct Case {
        const char *name;
        QString text;
        int lines;
        bool whole; ///< every word shows
    };
    const Case cases[] = {
        {"a short subtitle", QStringLiteral("2 photos"), 1, true},
        {"a sentence", QStringLiteral("They move to Recently Deleted on the iPhone for 30 days, and then they are gone."), 2, true},
        {"a text past the subtitle's three lines",
         QStringLiteral("They move to Recently Deleted on the iPhone for 30 days. After that the phone erases them for good, "
                        "and nothing on this computer keeps a copy of any of them unless you imported them first."),
         3, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Starts from the prompt without a subtitle each time, so no case inherits text from the
        // one before.
        Prompt prompt = asked.prompt;
        prompt.subtitle = c.text;
        card.setPrompt(prompt);
        // The label gets the height its lines need, the card grows by them, and what follows
        // starts below them.
        ASSERT_TRUE(waitUntil([&] {
            // Layout may need several turns of the event loop after setPrompt. The label is
            // compared with the height it needs at its present width, and the entries must begin
            // no higher than its bottom edge.
            return subtitle->isVisible() && subtitle->height() >= subtitle->heightForWidth(subtitle->width())
                && entries->y() >= subtitle->geometry().bottom();
        })) << subtitle->height() << " < " << subtitle->heightForWidth(subtitle->width());
        const QStringList lines = subtitle->lines();
        EXPECT_EQ(lines.size(), c.lines);
        if (c.whole)
            EXPECT_EQ(lines.join(QLatin1Char(' ')), c.text);
        else
            EXPECT_TRUE(lines.last().endsWith(kEllipsis));
        // The first line sits beside the badge; each further one makes the card taller.
        if (c.lines == 1)
            oneLine = card.height();
        EXPECT_GE(card.height(), oneLine + (c.lines - 1) * line);
        EXPECT_GE(card.height(), without);
        EXPECT_EQ(card.width(), 360);
        // A taller text must not push the button past the card's edge.
        EXPECT_TRUE(card.rect().contains(card.findChild<QWidget *>(QStringLiteral("primary"))->geometry()));
        const QImage shot = card.grab().toImage();
        EXPECT_EQ(shot.height(), card.height());
        EXPECT_TRUE(shot.save(reviewFolder() + QStringLiteral("/card-subtitle-%1.png").arg(c.lines)));
    }
}

TEST_F(IslandPromptCardTest, TheToneColoursTheBadgeTheWarningBoxAndThePrimaryButton)
{
    struct Case {
        const char *name;
        Tone tone;
        QColor color;
    };
    const Case cases[] = {
        {"accent", Tone::accent, SystemColors::accent.in(ColorScheme::light)},
        {"positive", Tone::positive, SystemColors::green.in(ColorScheme::light)},
        {"warning", Tone::warning, SystemColors::orange.in(ColorScheme::light)},
        {"destructive", Tone::destructive, SystemColors::red.in(ColorScheme::light)},
    };
    // The badge and box tones are partly transparent, so their expected colour is the tone laid
    // over this card fill.
    const QColor fill = ThemeService::floatingStyle();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CountingPrompt counting(c.tone);
        counting.prompt.warning = QStringLiteral("Careful.");
        IslandPromptCard card(counting.prompt);
        card.show();
        QCoreApplication::processEvents();
        const QImage shot = card.grab().toImage();
        EXPECT_TRUE(shot.save(reviewFolder() + QStringLiteral("/tone-%1.png").arg(QLatin1String(c.name))));

        auto *badge = card.findChild<ToneBadge *>();
        const QPoint inBadge = badge->mapTo(&card, QPoint(4, ToneBadge::kSize / 2));
        // At 0.18 a tone channel of 200 over a fill channel of 250 comes to 0.18 × 200 + 0.82 ×
        // 250 = 241.
        EXPECT_TRUE(near(shot.pixelColor(inBadge), over(ControlColors::withOpacity(c.color, 0.18), fill))) << "badge";

        const QRect box = card.warningBoxRect();
        // Without this check an empty rectangle would yield a sample point outside any box, and
        // the colour check would tell nothing.
        ASSERT_FALSE(box.isEmpty());
        const QPoint inBox(box.right() - 5, box.center().y());
        EXPECT_TRUE(near(shot.pixelColor(inBox), over(ControlColors::withOpacity(c.color, 0.12), fill))) << "warning box";

        auto *primary = card.findChild<GlassPillButton *>(QStringLiteral("primary"));
        const QPoint inPrimary = primary->mapTo(&card, QPoint(6, primary->height() / 2));
        // The prominent button is opaque, so its pixels are expected to match the tone itself
        // without mixing.
        EXPECT_TRUE(near(shot.pixelColor(inPrimary), c.color)) << "the prominent button";
        auto *secondary = card.findChild<GlassPillButton *>(QStringLiteral("secondary"));
        const QPoint inSecondary = secondary->mapTo(&card, QPoint(6, secondary->height() / 2));
        // 26 of 255 is about 10 percent black, whatever the tone: a fill channel of 250 comes out
        // near 225.
        EXPECT_TRUE(near(shot.pixelColor(inSecondary), over(QColor(0, 0, 0, 26), fill))) << "the plain button";
    }
}

TEST_F(IslandPromptCardTest, ReturnAndEscapeAnswerFromTheCardsOwnWindow)
{
    CountingPrompt counting;
    // Created without a parent; the card takes it over as its child, so the test never deletes it.
    auto *field = new QLineEdit;
    counting.prompt.accessory = field;
    IslandPromptCard card(counting.prompt);
    card.show();
    QCoreApplication::processEvents();
    ASSERT_TRUE(card.windowHandle());
    EXPECT_EQ(field->parentWidget(), &card) << "the card holds the accessory";

    // Through the window system's path, as a person's key arrives.
    QTest::keyClick(card.windowHandle(), Qt::Key_Return);
    EXPECT_EQ(counting.primary, 1);
    // The keypad modifier does not block the answer, unlike the four modifiers tried further down.
    press(&card, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(counting.primary, 2) << "the keypad's Enter too";

    // Both events are flagged as auto-repeat, so the count stays at 2. Escape differs: its press
    // and its repeat each run the secondary handler.
    press(&card, Qt::Key_Return, Qt::NoModifier, /*repeat*/ true);
    press(&card, Qt::Key_Return, Qt::NoModifier, true);
    EXPECT_EQ(counting.primary, 2) << "a held Return answers once";

    press(&card, Qt::Key_Escape);
    press(&card, Qt::Key_Escape, Qt::NoModifier, true);
    EXPECT_EQ(counting.secondary, 2) << "Escape's repeats are handled";

    for (const Qt::KeyboardModifier modifier : {Qt::ShiftModifier, Qt::ControlModifier, Qt::AltModifier, Qt::MetaModifier}) {
        press(&card, Qt::Key_Return, modifier);
        press(&card, Qt::Key_Escape, modifier);
    }
    EXPECT_EQ(counting.primary, 2);
    EXPECT_EQ(counting.secondary, 2);

    field->setFocus();
    // focusWidget tells which child would get the keys even when the window itself is not active,
    // so the check does not depend on the desktop granting focus.
    ASSERT_EQ(card.focusWidget(), field);
    press(&card, Qt::Key_Return);
    press(&card, Qt::Key_Escape);
    EXPECT_EQ(counting.primary, 2) << "Return belongs to the field being edited";
    EXPECT_EQ(counting.secondary, 2);

    field->clearFocus();
    // Moves focus to a button that could take Return itself; the count rises by exactly one, so
    // the key is not handled twice.
    card.findChild<GlassPillButton *>(QStringLiteral("primary"))->setFocus();
    press(&card, Qt::Key_Return);
    EXPECT_EQ(counting.primary, 3) << "a focused button takes no text";
}

TEST_F(IslandPromptCardTest, TwoWindowsShowOnePromptAndAKeyAnswersItInItsOwnWindowOnly)
{
    IslandNoticeService service;
    int primaryRuns = 0;
    QList<bool> answers;
    // State is passed in as pointers because a coroutine lambda's captures would not outlive the
    // lambda. Runs and answers are counted apart: finish ignores a second call, so only the runs
    // counter could reveal a handler run twice.
    auto asker = [](IslandNoticeService *service, int *runs, QList<bool> *answers) -> QCoro::Task<> {
        const bool answer = co_await service->ask([runs](IslandNoticeService::FinishPrompt finish) {
            Prompt prompt;
            prompt.symbol = QStringLiteral("trash");
            prompt.title = QStringLiteral("Empty the Trash?");
            prompt.primary = {QStringLiteral("Empty"), [finish, runs] {
                                  ++*runs;
                                  finish(true);
                              }};
            prompt.secondary = {QStringLiteral("Cancel"), [finish] { finish(false); }};
            return prompt;
        });
        *answers << answer;
    }(&service, &primaryRuns, &answers);
    ASSERT_TRUE(service.prompt());

    // Each window's island shows the held prompt, and removes its card when it goes.
    QWidget first;
    QWidget second;
    // QPointer turns null when the card is deleted, which the checks below rely on; the window
    // owns the card until then.
    QPointer<IslandPromptCard> firstCard = new IslandPromptCard(*service.prompt(), &first);
    QPointer<IslandPromptCard> secondCard = new IslandPromptCard(*service.prompt(), &second);
    for (QWidget *window : {&first, &second}) {
        window->setLayout(new QVBoxLayout);
        window->layout()->addWidget(window == &first ? static_cast<QWidget *>(firstCard) : secondCard.data());
        window->show();
    }
    // Answering clears the prompt synchronously, so the cards are deleted while the second one is
    // still inside its own key handling; it may not touch itself after running the handler. The
    // signal also comes for a new or updated prompt, hence the test for an empty one.
    QObject::connect(&service, &IslandNoticeService::promptChanged, &first, [&] {
        if (!service.prompt()) {
            delete firstCard.data();
            delete secondCard.data();
        }
    });
    QCoreApplication::processEvents();

    press(&second, Qt::Key_Return);
    EXPECT_EQ(primaryRuns, 1) << "only the card of the window typed in";
    EXPECT_FALSE(service.prompt());
    EXPECT_TRUE(firstCard.isNull());
    EXPECT_TRUE(secondCard.isNull());
    press(&first, Qt::Key_Return);
    press(&second, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return !answers.isEmpty(); }));
    QTest::qWait(20);
    EXPECT_EQ(primaryRuns, 1);
    EXPECT_EQ(answers, QList<bool>{true});
}

TEST_F(IslandPromptCardTest, APressedButtonThenReturnAnswersOnce)
{
    IslandNoticeService service;
    QList<bool> answers;
    auto asker = [](IslandNoticeService *service, QList<bool> *answers) -> QCoro::Task<> {
        *answers << co_await service->ask([](IslandNoticeService::FinishPrompt finish) {
            Prompt prompt;
            prompt.title = QStringLiteral("Replace?");
            prompt.primary = {QStringLiteral("Replace"), [finish] { finish(true); }};
            prompt.secondary = {QStringLiteral("Keep"), [finish] { finish(false); }};
            return prompt;
        });
    }(&service, &answers);
    // This card is not connected to the service, so it stays up with its handlers after the
    // answer. The click, Return and Escape thus reach the same request, and only the first may
    // count.
    IslandPromptCard card(*service.prompt());
    card.show();
    QCoreApplication::processEvents();
    auto *primary = card.findChild<GlassPillButton *>(QStringLiteral("primary"));
    QTest::mouseClick(primary, Qt::LeftButton, {}, QPoint(primary->width() / 2, primary->height() / 2));
    press(&card, Qt::Key_Return);
    press(&card, Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return !answers.isEmpty(); }));
    QTest::qWait(20);
    EXPECT_EQ(answers, QList<bool>{true});
}

TEST_F(IslandPromptCardTest, TheCardFollowsItsAskersUpdates)
{
    IslandNoticeService service;
    CountingPrompt counting;
    bool answered = false;
    auto asker = [](IslandNoticeService *service, Prompt prompt, bool *answered) -> QCoro::Task<> {
        // The FinishPrompt is dropped, so no button can answer this asker; it resumes when another
        // prompt takes its place. Dropping it does not end the prompt, as the update further down
        // still finds it.
        co_await service->ask([prompt](IslandNoticeService::FinishPrompt) { return prompt; });
        *answered = true;
    }(&service, counting.prompt, &answered);
    IslandPromptCard card(*service.prompt());
    // The prompt is empty after an answer, so it is tested before being read. Using the card as
    // context ends the connection with the card.
    QObject::connect(&service, &IslandNoticeService::promptChanged, &card, [&] {
        if (service.prompt())
            card.setPrompt(*service.prompt());
    });
    card.show();
    ASSERT_TRUE(service.updatePrompt(counting.prompt.id, [](Prompt &prompt) { prompt.subtitle = QStringLiteral("3.4 GB"); }));
    auto *subtitle = card.findChild<LineLimitedLabel *>(QStringLiteral("subtitle"));
    EXPECT_TRUE(subtitle->isVisible());
    EXPECT_EQ(subtitle->text(), QStringLiteral("3.4 GB"));
    // Held in a variable so that the task lives on past this statement. Showing a second prompt is
    // what answers the first asker.
    QCoro::Task<bool> replacing = service.ask([](IslandNoticeService::FinishPrompt) { return Prompt{}; });
    ASSERT_TRUE(waitUntil([&] { return answered; })) << "the replaced asker hears no";
}

TEST_F(IslandPromptCardTest, AnEntrysIconIsMadeOnceAndKept)
{
    TempTree tree;
    const QUrl url = platform::fileUrl(tree.file(QStringLiteral("report.pdf"), "%PDF-1.4"));
    // The cache is shared by the whole process; emptying it makes the checks independent of icons
    // that other tests asked for.
    FileIcons::clearAll();
    ASSERT_FALSE(FileIcons::cachedIcon(url));
    const qsizetype before = FileIcons::pathIconOrder().size();

    CountingPrompt counting;
    // Written as the asker may write it: the card looks it up in canonical form.
    counting.prompt.entries = {{QUuid::createUuid(), QUrl::fromLocalFile(tree.path() + QStringLiteral("/./report.pdf")), {}}};
    // Building the card is enough to make the icon; it is never shown here. The entry's path
    // contains "/./", yet the icon is found under the plain URL.
    IslandPromptCard card(counting.prompt);
    EXPECT_TRUE(FileIcons::cachedIcon(url)) << "made and stored";
    EXPECT_EQ(FileIcons::pathIconOrder().size(), before + 1);

    IslandPromptCard again(counting.prompt);
    EXPECT_EQ(FileIcons::pathIconOrder().size(), before + 1);
    EXPECT_EQ(FileIcons::pathIconOrder().last(), url) << "taken from the cache, not stored again";
}

} // namespace
} // namespace wf::test
