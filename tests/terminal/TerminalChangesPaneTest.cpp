// The changes pane hosted on its own, offscreen: its header and body for each state of the
// model, and its cards' badges, gutters, gaps, buttons and kept state.

#include "support/TestSupport.h"

#include "terminal/TerminalGitModel.h"
#include "terminal/widgets/TerminalChangesPane.h"
#include "terminal/widgets/TerminalDiffCard.h"

#include "operations/FileOperations.h"
#include "platform/DefaultsStore.h"
#include "platform/Paths.h"

#include <QtGui/QAccessible>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>

#include <gtest/gtest.h>

#include <memory>

namespace wf {
namespace {

using GitWorkingTree::FileChange;
using GitWorkingTree::Hunk;
using GitWorkingTree::Line;
using GitWorkingTree::Summary;
using test::waitUntil;

// The folder each hosted model is pointed at and the root its summary reports. The queries are
// replaced, so the lists come from the tests; the open-button test expects this path joined with
// the card's relative path.
const QUrl kRoot = QUrl::fromLocalFile(QStringLiteral("/work/repo"));

/// A file of `lines` present lines ("line 1" …) with the given hunks.
FileChange textFile(const QString &path, int lines, QList<Hunk> hunks)
{
    // Line texts follow the same "line N" pattern as the added lines of hunkOf, so hunk and file
    // agree and an opened gap can be checked by number alone. The hunks are taken as given: the
    // caller keeps them within 1 to `lines`.
    FileChange file;
    file.path = path;
    QStringList current;
    for (int i = 1; i <= lines; ++i)
        current.append(QStringLiteral("line %1").arg(i));
    file.current = current;
    file.hunks = std::move(hunks);
    return file;
}

/// A hunk of `added` added and `removed` removed lines from line `start`.
Hunk hunkOf(int start, int added, int removed = 0)
{
    Hunk hunk{start, added, {}};
    for (int i = 0; i < removed; ++i)
        hunk.lines.append({Line::Kind::removed, QStringLiteral("old %1").arg(i), std::nullopt});
    for (int i = 0; i < added; ++i)
        hunk.lines.append({Line::Kind::added, QStringLiteral("line %1").arg(start + i), start + i});
    return hunk;
}

/// A model whose queries answer at once with what the test holds.
struct HostedPane {
    // Held through a shared pointer that both query lambdas copy, so a query still in flight keeps
    // its answers alive, and a test can change them between two reads.
    struct Answers {
        std::optional<Summary> summary = Summary{kRoot, QStringLiteral("main"), 0, 0, 0};
        QList<FileChange> changes;
    };
    std::shared_ptr<Answers> answers = std::make_shared<Answers>();
    // Declared before the pane, which holds a raw pointer to it: members are destroyed in reverse
    // order, so the pane goes first.
    TerminalGitModel model;
    std::unique_ptr<TerminalChangesPane> pane;

    // The queries are replaced before the pane exists and before a folder is set, so no real one
    // is started. The pane is shown because isVisible() on a child is false while a parent is
    // hidden.
    HostedPane()
    {
        model.setQueriesForTesting({[answers = answers](const QUrl &) { return answers->summary; },
                                    [answers = answers](const Summary &) { return answers->changes; }});
        pane = std::make_unique<TerminalChangesPane>(&model);
        pane->resize(1000, 600);
        pane->show();
    }
    // The body runs before the members are destroyed, so model and pane still exist while the
    // pools drain.
    ~HostedPane() { test::drainPools(); }

    /// Opens the pane on `changes` and waits until they are shown.
    void open(QList<FileChange> changes)
    {
        answers->changes = std::move(changes);
        // Works for a first and a repeated call: the folder is set once, the first call switches
        // the changes on, and later ones refresh, because a second toggle would switch them off.
        if (!model.folder())
            model.setFolder(kRoot);
        if (!model.showsChanges())
            model.toggleChanges();
        else
            model.refresh();
        // Waiting for the model to be idle is not enough, as it may still hold the previous list;
        // the comparison ties the wait to this one. A failed ASSERT leaves this helper but not the
        // calling test.
        ASSERT_TRUE(waitUntil([&] { return !model.running() && model.changes() == answers->changes; }, 30000));
    }

    // Null when the index is out of range, because QList::value returns a default-constructed
    // pointer.
    TerminalDiffCard *card(int index) const { return pane->cards().value(index); }

    /// The card laid out, as the pane does for cards near the visible area.
    TerminalDiffCard *laidOutCard(int index) const
    {
        // A missing card is returned as null without waiting. The check is an EXPECT because
        // ASSERT macros need a function that returns void.
        TerminalDiffCard *card = this->card(index);
        if (card) {
            EXPECT_TRUE(waitUntil([&] { return card->isLaidOut(); }, 10000)) << "card " << index;
        }
        return card;
    }
};

TEST(TerminalChangesPane, BeforeTheListIsReadNothingShows)
{
    HostedPane hosted;
    // Setting the folder without showing the changes gives the model a summary but no list, which
    // is the state under test.
    hosted.model.setFolder(kRoot);
    ASSERT_TRUE(waitUntil([&] { return hosted.model.summary().has_value(); }, 30000));
    EXPECT_FALSE(hosted.pane->countLabel()->isVisible()) << "no count without a list";
    EXPECT_FALSE(hosted.pane->emptyLabel()->isVisible());
    EXPECT_FALSE(hosted.pane->scrollArea()->isVisible());
    EXPECT_TRUE(hosted.pane->cards().isEmpty());
    EXPECT_EQ(hosted.pane->objectName(), QStringLiteral("terminal.changesPane"));
}

TEST(TerminalChangesPane, AnEmptyListSaysSoAndCountsNoFiles)
{
    HostedPane hosted;
    hosted.open({});
    EXPECT_TRUE(hosted.pane->emptyLabel()->isVisible());
    EXPECT_EQ(hosted.pane->emptyLabel()->text(), QStringLiteral("No uncommitted changes"));
    EXPECT_EQ(hosted.pane->countLabel()->text(), QStringLiteral("0 files"));
    // The changes are already shown, so this goes through refresh and checks that the same pane
    // leaves its empty state and switches to the singular "1 file".
    hosted.open({textFile(QStringLiteral("a.txt"), 1, {hunkOf(1, 1)})});
    EXPECT_EQ(hosted.pane->countLabel()->text(), QStringLiteral("1 file"));
    EXPECT_FALSE(hosted.pane->emptyLabel()->isVisible());
}

TEST(TerminalChangesPane, CardsShowTheirCountsBinaryNoteAndOpenButton)
{
    FileChange binary;
    binary.path = QStringLiteral("b.png");
    binary.isBinary = true;
    FileChange deleted;
    deleted.path = QStringLiteral("c.txt");
    deleted.isDeleted = true;
    // Nine removed lines and no added ones, and `current` stays unset, as the file has no present
    // text.
    deleted.hunks = {hunkOf(0, 0, 9)};
    deleted.hunks[0].newCount = 0;
    HostedPane hosted;
    hosted.open({textFile(QStringLiteral("a.txt"), 100, {hunkOf(10, 5, 2)}), binary, deleted});
    ASSERT_EQ(hosted.pane->cards().size(), 3);

    TerminalDiffCard *text = hosted.laidOutCard(0);
    // The separator is a middle dot and the minus is U+2212, not the ASCII hyphen, so a plain "-2"
    // would not match.
    EXPECT_EQ(text->badgeTexts(), (QStringList{QStringLiteral("+5"), QStringLiteral("\u00B7"), QStringLiteral("\u22122")}));
    // 100 present lines need three digits. The deleted file below needs one and gets 11.5, so each
    // further digit adds 7.5.
    EXPECT_DOUBLE_EQ(text->gutterWidth(), 26.5);
    EXPECT_TRUE(text->openButton()->isEnabled());
    EXPECT_EQ(text->noteText(), QString());

    TerminalDiffCard *image = hosted.card(1);
    EXPECT_EQ(image->badgeTexts(), QStringList{QStringLiteral("Binary")});
    EXPECT_EQ(image->noteText(), QStringLiteral("This file is not text."));
    EXPECT_TRUE(image->shownLines().isEmpty());

    TerminalDiffCard *gone = hosted.card(2);
    EXPECT_FALSE(gone->openButton()->isEnabled());
    EXPECT_DOUBLE_EQ(gone->gutterWidth(), 11.5) << "9 rows and no present lines: one digit";
    EXPECT_EQ(gone->openButton()->toolTip(), QStringLiteral("Open"));
}

TEST(TerminalChangesPane, LongDiffsStartCollapsed)
{
    HostedPane hosted;
    // Both files have 401 lines and differ just in their hunks, 400 against 401 lines, so the
    // limit is shown to count diff lines rather than file length.
    hosted.open({textFile(QStringLiteral("a.txt"), 401, {hunkOf(1, 400)}), textFile(QStringLiteral("b.txt"), 401, {hunkOf(1, 401)})});
    EXPECT_FALSE(hosted.card(0)->collapsed()) << "400 lines";
    EXPECT_TRUE(hosted.card(1)->collapsed()) << "401 lines";
    EXPECT_TRUE(hosted.card(1)->shownLines().isEmpty());
    EXPECT_FALSE(hosted.card(1)->isLaidOut()) << "a collapsed card lays out nothing";
    // Collapsed, the card is its header alone.
    EXPECT_TRUE(waitUntil([&] { return hosted.card(1)->height() == 36; }, 10000)) << hosted.card(1)->height();

    QTest::mouseClick(hosted.card(1)->collapseButton(), Qt::LeftButton);
    EXPECT_FALSE(hosted.card(1)->collapsed());
    // Qt owns and caches this interface, so it is not deleted here. state() returns a fresh value
    // at each call, which is why it is asked again after the press.
    QAccessibleInterface *button = QAccessible::queryAccessibleInterface(hosted.card(1)->collapseButton());
    ASSERT_TRUE(button);
    EXPECT_EQ(button->role(), QAccessible::Button);
    EXPECT_EQ(button->text(QAccessible::Name), QStringLiteral("b.txt"));
    EXPECT_TRUE(button->state().expandable);
    EXPECT_TRUE(button->state().expanded) << "the button reads as expanded";
    // A screen reader's press folds it again.
    button->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_TRUE(hosted.card(1)->collapsed());
    EXPECT_FALSE(button->state().expanded);
}

TEST(TerminalChangesPane, AnOpenedGapShowsItsLinesInPlace)
{
    Hunk first{10, 7, {}};
    for (int n = 10; n <= 16; ++n)
        first.lines.append({Line::Kind::context, QStringLiteral("line %1").arg(n), n});
    Hunk second{50, 0, {{Line::Kind::removed, QStringLiteral("gone"), std::nullopt}}};
    HostedPane hosted;
    hosted.open({textFile(QStringLiteral("a.txt"), 100, {first, second})});
    TerminalDiffCard *card = hosted.laidOutCard(0);
    QStringList labels;
    for (QAbstractButton *button : card->gapButtons())
        labels.append(button->text());
    ASSERT_EQ(labels, (QStringList{QStringLiteral("9 unmodified lines"), QStringLiteral("34 unmodified lines"),
                                   QStringLiteral("50 unmodified lines")}));
    const qsizetype before = card->shownLines().size();

    // Reached by keyboard: focus the gap's button and press space.
    QAbstractButton *gap = card->gapButtons()[1];
    gap->setFocus();
    QTest::keyClick(gap, Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] { return card->gapButtons().size() == 2; }, 10000));
    const QList<TerminalDiffCard::ShownLine> lines = card->shownLines();
    // Exactly 34 more: a folded gap does not count as a shown line.
    EXPECT_EQ(lines.size(), before + 34);
    QList<int> numbers;
    for (const TerminalDiffCard::ShownLine &line : lines) {
        // The removed line has no number and is skipped. Comparing the collected numbers with an
        // ascending list checks order and duplicates as well as presence.
        if (line.number && *line.number >= 17 && *line.number <= 50) {
            numbers.append(*line.number);
            EXPECT_EQ(line.text, QStringLiteral("line %1").arg(*line.number));
            EXPECT_EQ(line.kind, Line::Kind::context);
        }
    }
    QList<int> expected;
    for (int n = 17; n <= 50; ++n)
        expected.append(n);
    EXPECT_EQ(numbers, expected);
    EXPECT_TRUE(card->isLaidOut());
    // The card grows to hold them: its last line lies inside it.
    const QRectF last = card->shownLines().last().rect;
    EXPECT_TRUE(waitUntil([&] { return card->height() > 36 + last.bottom(); }, 10000)) << card->height() << " " << last.bottom();
}

TEST(TerminalChangesPane, TabsShowAsFourSpacesAndEmptyLinesKeepTheirHeight)
{
    Hunk hunk{1, 3, {{Line::Kind::added, QStringLiteral("\tx"), 1}, {Line::Kind::added, QString(), 2},
                     {Line::Kind::added, QStringLiteral("y"), 3}}};
    HostedPane hosted;
    hosted.open({textFile(QStringLiteral("a.txt"), 3, {hunk})});
    const QList<TerminalDiffCard::ShownLine> lines = hosted.laidOutCard(0)->shownLines();
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0].text, QStringLiteral("    x"));
    EXPECT_GT(lines[1].rect.height(), 0);
    EXPECT_EQ(lines[1].rect.height(), lines[2].rect.height());
}

TEST(TerminalChangesPane, LongLinesWrapRatherThanScrollSideways)
{
    // 2000 characters cannot fit one row of a pane 1000 pixels wide, so the line must take
    // several.
    const QString text = QStringLiteral("word ").repeated(400);
    Hunk hunk{1, 2, {{Line::Kind::added, text, 1}, {Line::Kind::added, QStringLiteral("short"), 2}}};
    HostedPane hosted;
    hosted.open({textFile(QStringLiteral("a.txt"), 2, {hunk})});
    const QList<TerminalDiffCard::ShownLine> lines = hosted.laidOutCard(0)->shownLines();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_GT(lines[0].rect.height(), 3 * lines[1].rect.height());
    EXPECT_FALSE(hosted.pane->scrollArea()->horizontalScrollBar()->isVisible());
}

TEST(TerminalChangesPane, TheSizeAndCloseButtonsDriveTheModel)
{
    HostedPane hosted;
    hosted.open({});
    // Created after open(), so the signal from showing the pane is not counted.
    QSignalSpy animated(hosted.pane.get(), &TerminalChangesPane::layoutChangeRequested);
    QAbstractButton *size = hosted.pane->sizeButton();
    // The tooltip and accessible name tell what the next click will do, so both change with the
    // state.
    EXPECT_EQ(size->toolTip(), QStringLiteral("Fill the Panel"));
    EXPECT_EQ(size->accessibleName(), QStringLiteral("Fill the Panel"));
    size->click();
    EXPECT_TRUE(hosted.model.fillsPanel());
    EXPECT_EQ(size->toolTip(), QStringLiteral("Show the Terminal"));
    EXPECT_EQ(size->accessibleName(), QStringLiteral("Show the Terminal"));

    QAbstractButton *close = hosted.pane->closeButton();
    EXPECT_EQ(close->objectName(), QStringLiteral("terminal.closeChanges"));
    EXPECT_EQ(close->accessibleName(), QStringLiteral("Close Changes"));
    close->setFocus();
    QTest::keyClick(close, Qt::Key_Space);
    EXPECT_FALSE(hosted.model.showsChanges());
    // Closing also resets the filled state, yet the two button presses give two signals in total.
    EXPECT_FALSE(hosted.model.fillsPanel());
    EXPECT_EQ(animated.count(), 2);
    EXPECT_EQ(animated.first().value(0).toInt(), 180);
}

TEST(TerminalChangesPane, ARefreshKeepsEachPathsCardState)
{
    Hunk early{10, 1, {{Line::Kind::added, QStringLiteral("line 10"), 10}}};
    HostedPane hosted;
    hosted.open({textFile(QStringLiteral("a.txt"), 50, {early}), textFile(QStringLiteral("b.txt"), 5, {hunkOf(1, 1)}),
                 textFile(QStringLiteral("c.txt"), 50, {early})});
    hosted.laidOutCard(0)->gapButtons()[0]->click(); // lines 1–9
    hosted.laidOutCard(2)->gapButtons()[0]->click();
    hosted.card(1)->collapseButton()->click();
    ASSERT_TRUE(hosted.card(1)->collapsed());

    // a.txt's change moves down a line: its first gap is now 1–10, still starting at 1, and
    // stays open. c.txt now changes line 1 too: its gaps start at 2 and 22 and are folded.
    Hunk start{1, 1, {{Line::Kind::added, QStringLiteral("line 1"), 1}}};
    Hunk later{21, 1, {{Line::Kind::added, QStringLiteral("line 21"), 21}}};
    hosted.open({textFile(QStringLiteral("a.txt"), 50, {Hunk{11, 1, {{Line::Kind::added, QStringLiteral("line 11"), 11}}}}),
                 textFile(QStringLiteral("b.txt"), 5, {hunkOf(1, 2)}),
                 textFile(QStringLiteral("c.txt"), 50, {start, later})});
    ASSERT_EQ(hosted.pane->cards().size(), 3);
    EXPECT_TRUE(hosted.card(1)->collapsed()) << "b.txt stays collapsed";
    // Open gaps are remembered by their first line, so 1 still matches although the gap now ends
    // at 10 instead of 9.
    EXPECT_EQ(hosted.card(0)->state().openGaps, QSet<int>{1});
    EXPECT_EQ(hosted.laidOutCard(0)->gapButtons().size(), 1) << "a.txt's gap 1–10 stays open; 12–50 is folded";
    QStringList cLabels;
    for (QAbstractButton *button : hosted.laidOutCard(2)->gapButtons())
        cLabels.append(button->text());
    EXPECT_EQ(cLabels, (QStringList{QStringLiteral("19 unmodified lines"), QStringLiteral("29 unmodified lines")}))
        << "c.txt's gaps start at 2 and 22 now: both folded";

    // A path that leaves the list forgets its state.
    hosted.open({textFile(QStringLiteral("a.txt"), 50, {early})});
    hosted.open({textFile(QStringLiteral("a.txt"), 50, {early}), textFile(QStringLiteral("b.txt"), 5, {hunkOf(1, 1)})});
    EXPECT_FALSE(hosted.card(1)->collapsed());
}

TEST(TerminalChangesPane, OpenHandsRootAndPathToTheDefaultApplication)
{
    QList<QUrl> opened;
    // The opener is shared beyond this test and captures `opened` by reference, so it must be
    // reset before the test returns. The wait below is an EXPECT so that a timeout still reaches
    // the reset.
    FileOperations::setWorkspaceOpenerForTesting([&](const QUrl &url) { opened.append(url); });
    HostedPane hosted;
    hosted.open({textFile(QStringLiteral("dir/a b.txt"), 3, {hunkOf(1, 1)})});
    hosted.card(0)->openButton()->click();
    EXPECT_TRUE(waitUntil([&] { return !opened.isEmpty(); }, 10000));
    FileOperations::setWorkspaceOpenerForTesting({});
    EXPECT_EQ(opened, QList<QUrl>{platform::fileUrl(QStringLiteral("/work/repo/dir/a b.txt"))});
}

TEST(TerminalChangesPane, ItsControlsTakeTheTerminalThemesSide)
{
    platform::MemoryDefaultsStore defaults;
    platform::DefaultsStore::setShared(&defaults);
    // Called after the store is swapped, so that the theme reads from this one.
    TerminalThemeSpec::changes().followStore();
    const auto scrollBarLightness = [](HostedPane &hosted) {
        return hosted.pane->scrollArea()->verticalScrollBar()->palette().color(QPalette::Window).lightnessF();
    };
    // Set before the pane is built, to check the starting theme; the later change to "one-dark"
    // checks that a live pane follows.
    defaults.setString(QString::fromLatin1(TerminalThemeSpec::kSettingKey), QStringLiteral("one-light"));
    {
        // The inner scope destroys the pane before the shared store is taken away.
        HostedPane hosted;
        EXPECT_EQ(hosted.pane->chrome().scheme, ColorScheme::light);
        EXPECT_GT(scrollBarLightness(hosted), 0.5);
        defaults.setString(QString::fromLatin1(TerminalThemeSpec::kSettingKey), QStringLiteral("one-dark"));
        EXPECT_TRUE(waitUntil([&] { return hosted.pane->chrome().scheme == ColorScheme::dark; }, 10000))
            << "the pane follows a change of theme";
        EXPECT_LT(scrollBarLightness(hosted), 0.5);
    }
    // The store is a local, so the shared pointer is cleared and the theme detached from it before
    // it goes out of scope.
    platform::DefaultsStore::setShared(nullptr);
    TerminalThemeSpec::changes().followStore();
}

} // namespace
} // namespace wf
