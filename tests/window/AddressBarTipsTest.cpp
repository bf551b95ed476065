// The address bar's command chip and its rotating tips: how typing turns a keyword into a chip
// and back, which tip each edit shows and for how long, and how the chip and the bubble look.
#include "window/BreadcrumbModel.h"

#include "platform/DefaultsStore.h"
#include "platform/MimeApplications.h"
#include "platform/TimeSource.h"
#include "ui/ControlColors.h"
#include "ui/ThemeService.h"
#include "window/NavbarCommand.h"
#include "window/widgets/CommandChip.h"
#include "window/widgets/TipBubble.h"

#include "support/RecordingApps.h"
#include "ui/ThemeTestSupport.h"

#include <QtCore/QDir>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractButton>

#include <gtest/gtest.h>

namespace wf::test {
namespace {

using namespace std::chrono_literals;

const QString kShowTips = QString::fromLatin1(NavbarCommand::kShowTipsKey);
const QString kCounts = QString::fromLatin1(NavbarCommand::kShownCountsKey);

/// A bar over no pane (the chip and the tips need none), on a clock the test moves, with the
/// desktop entries of the recording fixture.
class AddressBarTipsTest : public RecordingApps
{
protected:
    // The bar reads the settings as it is made: the test's store is in place before.
    bool storeInstalled = (platform::DefaultsStore::setShared(&defaults), true);
    std::shared_ptr<platform::ManualTimeSource> clock = std::make_shared<platform::ManualTimeSource>();
    BreadcrumbModel model{nullptr, nullptr, clock};

    void SetUp() override
    {
        RecordingApps::SetUp();
        install(QStringLiteral("code.desktop"));
        install(QStringLiteral("cursor.desktop"));
    }

    /// Types `text` letter by letter onto the draft, as a person would.
    void type(const QString &text)
    {
        for (const QChar c : text)
            model.draftChanged(model.draftPath() + c);
    }
    void backspace() { model.draftChanged(model.draftPath().chopped(1)); }
    QString chip() const { return model.chippedCommand() ? model.chippedCommand()->keyword : QString(); }
    QString tip() const { return model.activeTip() ? model.activeTip()->keyword : QString(); }

    /// One edit: begins, notes the tip shown, ends.
    QString edit()
    {
        model.beginEditing();
        const QString shown = tip();
        model.setEditing(false);
        return shown;
    }
    QVariantMap storedCounts() const { return defaults.dictionaryValue(kCounts).value_or(QVariantMap()); }
};

TEST_F(AddressBarTipsTest, TypingAKeywordMakesAChipAndRemovingItLeavesText)
{
    model.beginEditing();
    ASSERT_TRUE(chip().isEmpty());

    // "gitlab" typed letter by letter: the chip comes at "git", the rest stays text.
    model.draftChanged(QString());
    type(QStringLiteral("gi"));
    EXPECT_TRUE(chip().isEmpty());
    type(QStringLiteral("t"));
    EXPECT_EQ(chip(), QStringLiteral("git"));
    EXPECT_EQ(model.draftPath(), QString());
    type(QStringLiteral("l"));
    EXPECT_EQ(chip(), QStringLiteral("git")) << "with a chip shown, typing stays text";
    EXPECT_EQ(model.draftPath(), QStringLiteral("l"));

    // Removed: the keyword is text again, and stays text while it is still there.
    model.removeChip();
    EXPECT_TRUE(chip().isEmpty());
    EXPECT_EQ(model.draftPath(), QStringLiteral("git"));
    EXPECT_TRUE(model.suppressTokenize());
    type(QStringLiteral("s"));
    EXPECT_TRUE(chip().isEmpty());
    backspace();
    EXPECT_TRUE(chip().isEmpty()) << "the removed keyword does not chip again by itself";
    EXPECT_EQ(model.draftPath(), QStringLiteral("git"));

    // Cleared and typed anew: a chip.
    while (!model.draftPath().isEmpty())
        backspace();
    type(QStringLiteral("git"));
    EXPECT_EQ(chip(), QStringLiteral("git"));

    // Editing ends: no chip, and none when editing starts again.
    model.setEditing(false);
    EXPECT_TRUE(chip().isEmpty());
    EXPECT_FALSE(model.suppressTokenize());
    model.beginEditing();
    EXPECT_TRUE(chip().isEmpty());
}

TEST_F(AddressBarTipsTest, WholeDraftsAndOtherKeywordsAfterARemovedChip)
{
    model.beginEditing();
    const struct {
        const char *name;
        QString draft;
        QString chip; ///< empty: none
        QString draftAfter;
    } cases[] = {
        {"in another case", "Git", "git", ""},
        {"pasted with white space", " git\n", "git", ""},
        {"a command with its argument", "git status", "", "git status"},
        {"a path", "/git", "", "/git"},
        {"a home path", "~git", "", "~git"},
        {"an editor installed", "code", "code", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        model.setEditing(false);
        model.beginEditing();
        model.draftChanged(c.draft);
        EXPECT_EQ(chip(), c.chip);
        EXPECT_EQ(model.draftPath(), c.draftAfter);
    }

    // After a removed "git", another keyword put in whole is a chip at once.
    model.draftChanged(QStringLiteral("git"));
    model.removeChip();
    model.draftChanged(QStringLiteral("terminal"));
    EXPECT_EQ(chip(), QStringLiteral("terminal"));
}

TEST_F(AddressBarTipsTest, TipsRotateLeastShownFirst)
{
    QStringList shown;
    for (int i = 0; i < 7; ++i)
        shown << edit();
    EXPECT_EQ(shown, (QStringList{"claude", "terminal", "git", "files", "code", "cursor", "claude"}));
    EXPECT_EQ(storedCounts().value(QStringLiteral("claude")), QVariant::fromValue<qlonglong>(2));
    EXPECT_EQ(storedCounts().value(QStringLiteral("cursor")), QVariant::fromValue<qlonglong>(1));
}

TEST_F(AddressBarTipsTest, AnEditorInstalledLaterCatchesUp)
{
    uninstall(QStringLiteral("cursor.desktop"));
    QStringList shown;
    for (int i = 0; i < 10; ++i)
        shown << edit();
    EXPECT_EQ(shown, (QStringList{"claude", "terminal", "git", "files", "code", "claude", "terminal", "git", "files", "code"}));

    install(QStringLiteral("cursor.desktop"));
    shown.clear();
    for (int i = 0; i < 4; ++i)
        shown << edit();
    EXPECT_EQ(shown, (QStringList{"cursor", "cursor", "claude", "terminal"})) << "from 0 until it catches up, then table order";
}

TEST_F(AddressBarTipsTest, TipsOffShowNothingAndCountNothing)
{
    defaults.setBool(kShowTips, false);
    EXPECT_EQ(edit(), QString());
    EXPECT_FALSE(defaults.contains(kCounts));
    EXPECT_EQ(clock->activeTimerCount(), 0);
}

TEST_F(AddressBarTipsTest, DontShowAgainTurnsTipsOffUntilTurnedBackOn)
{
    EXPECT_EQ(edit(), QStringLiteral("claude"));
    model.beginEditing();
    ASSERT_EQ(tip(), QStringLiteral("terminal"));
    model.turnTipsOff();
    EXPECT_EQ(tip(), QString());
    EXPECT_EQ(defaults.boolValue(kShowTips), false);
    EXPECT_EQ(clock->activeTimerCount(), 0) << "the hide was cancelled";
    model.setEditing(false);
    EXPECT_EQ(edit(), QString());

    // The settings page turns them back on: the rotation goes on where the counts left it.
    defaults.setBool(kShowTips, true);
    EXPECT_EQ(edit(), QStringLiteral("git"));
}

TEST_F(AddressBarTipsTest, DismissHidesTheTipAndKeepsTipsOn)
{
    model.beginEditing();
    ASSERT_EQ(tip(), QStringLiteral("claude"));
    model.dismissTip();
    EXPECT_EQ(tip(), QString());
    EXPECT_EQ(clock->activeTimerCount(), 0);
    EXPECT_FALSE(defaults.contains(kShowTips));
    model.setEditing(false);
    EXPECT_EQ(edit(), QStringLiteral("terminal"));
}

TEST_F(AddressBarTipsTest, ACountThatIsNoIntegerReadsAsZeroAndGoes)
{
    defaults.set(kCounts, QVariantMap{{"claude", 1}, {"terminal", 1}, {"git", QStringLiteral("3")}, {"files", 2}, {"code", 1}, {"cursor", 1}});
    EXPECT_EQ(NavbarCommand::shownCounts().value(QStringLiteral("git"), -1), -1);
    EXPECT_EQ(edit(), QStringLiteral("git")) << "the text counts as 0";
    EXPECT_EQ(storedCounts(), (QVariantMap{{"claude", 1LL}, {"terminal", 1LL}, {"git", 1LL}, {"files", 2LL}, {"code", 1LL}, {"cursor", 1LL}}));

    // A value that is no dictionary at all is kept aside before the first count replaces it.
    defaults.setString(kCounts, QStringLiteral("garbage"));
    EXPECT_EQ(edit(), QStringLiteral("claude"));
    EXPECT_EQ(defaults.stringValue(kCounts + QStringLiteral(".unreadable")), QStringLiteral("garbage"));
    EXPECT_EQ(storedCounts(), (QVariantMap{{"claude", 1LL}}));
}

TEST_F(AddressBarTipsTest, TheTipGoesAfterSixSecondsOrWhenEditingEnds)
{
    QSignalSpy changes(&model, &BreadcrumbModel::activeTipChanged);
    model.beginEditing();
    EXPECT_EQ(tip(), QStringLiteral("claude"));
    clock->advanceTo(5999ms);
    EXPECT_EQ(tip(), QStringLiteral("claude"));
    clock->advanceTo(6s);
    EXPECT_EQ(tip(), QString());
    EXPECT_EQ(changes.count(), 2);
    EXPECT_TRUE(model.editing()) << "only the tip goes";
    model.setEditing(false);

    // Editing ended at 8 s, 2 s into the next tip: gone at once.
    model.beginEditing();
    EXPECT_EQ(tip(), QStringLiteral("terminal"));
    clock->advanceTo(8s);
    model.setEditing(false);
    EXPECT_EQ(tip(), QString());
    EXPECT_EQ(clock->activeTimerCount(), 0);

    // An edit, an end, a new edit 5 s later: the old hide never cuts the new tip short.
    model.beginEditing();
    model.setEditing(false);
    clock->advanceTo(13s);
    model.beginEditing();
    clock->advanceTo(15s);
    EXPECT_EQ(tip(), QStringLiteral("files"));
    clock->advanceTo(19s);
    EXPECT_EQ(tip(), QString());
}

TEST_F(AddressBarTipsTest, ANewEditWhileATipShowsStartsItsOwnSixSeconds)
{
    model.beginEditing();
    clock->advanceTo(5s);
    // A new location ends editing; asked to edit again right away.
    model.setEditing(false);
    model.beginEditing();
    EXPECT_EQ(tip(), QStringLiteral("terminal"));
    clock->advanceTo(7s);
    EXPECT_EQ(tip(), QStringLiteral("terminal"));
    clock->advanceTo(11s);
    EXPECT_EQ(tip(), QString());
}

// ---- Looks --------------------------------------------------------------------------------

/// The system look or a built-in theme, on one side, named for the picture's file.
struct Look {
    const char *name;
    std::optional<const char *> theme;
    ColorScheme side;
};

class AddressBarLooksTest : public ThemeServiceTest
{
protected:
    bool storeInstalled = (platform::DefaultsStore::setShared(&defaults), true);
    std::shared_ptr<platform::ManualTimeSource> clock = std::make_shared<platform::ManualTimeSource>();
    BreadcrumbModel model{nullptr, nullptr, clock};

    static QString reviewFolder()
    {
        const QString folder = QStringLiteral(WF_BINARY_DIR "/review/address-bar");
        QDir().mkpath(folder);
        return folder;
    }
    static const NavbarCommand &git() { return NavbarCommand::all().at(2); }
};

TEST_F(AddressBarLooksTest, TheBubbleShowsTheWholeTipOverItsShadow)
{
    const Look looks[] = {{"system-light", std::nullopt, ColorScheme::light},
                          {"system-dark", std::nullopt, ColorScheme::dark},
                          {"nightshade", "nightshade", ColorScheme::dark},
                          {"paper", "paper", ColorScheme::light}};
    for (const auto &look : looks) {
        SCOPED_TRACE(look.name);
        use(look.theme, look.side);
        QWidget backdrop;
        backdrop.setAutoFillBackground(true);
        backdrop.resize(620, 90);
        auto *bubble = new TipBubble(&model, git(), &backdrop);
        bubble->move(30, 20);
        backdrop.show();
        bubble->show();
        QCoreApplication::processEvents();

        // Sized to its content: the tip in one line, never cut.
        auto *text = bubble->findChild<QWidget *>(QStringLiteral("breadcrumb.tip.text"));
        ASSERT_TRUE(text);
        EXPECT_GE(text->width(), QFontMetrics(text->font()).horizontalAdvance(git().tip));
        EXPECT_EQ(bubble->size(), bubble->sizeHint());
        EXPECT_EQ(bubble->shadowLook(), TipBubble::kShadow);

        const QImage shot = backdrop.grab().toImage();
        shot.save(reviewFolder() + QStringLiteral("/tip-%1.png").arg(QLatin1String(look.name)));
        // The fill is the floating colour; under the bubble the shadow darkens the backdrop.
        const QPoint inside = bubble->geometry().center() + QPoint(0, bubble->height() / 2 - 3);
        const QColor fill = ThemeService::floatingStyle();
        const QColor at = shot.pixelColor(bubble->geometry().left() + bubble->height(), bubble->geometry().top() + 3);
        EXPECT_NEAR(at.red(), fill.red(), 40) << "the fill near the top edge";
        const QColor below = shot.pixelColor(inside + QPoint(0, 10));
        const QColor clear = shot.pixelColor(5, 5);
        EXPECT_LT(below.lightness(), clear.lightness()) << "the shadow falls under the bubble";
        ThemeService::shared().apply(std::nullopt);
    }
}

TEST_F(AddressBarLooksTest, TheBubbleButtonsTurnTipsOffOrDismiss)
{
    platform::MemoryDefaultsStore &store = defaults;
    model.beginEditing();
    ASSERT_TRUE(model.activeTip());
    TipBubble bubble(&model, *model.activeTip());
    auto *turnOff = bubble.findChild<QAbstractButton *>(QStringLiteral("breadcrumb.tip.turnOff"));
    auto *dismiss = bubble.findChild<QAbstractButton *>(QStringLiteral("breadcrumb.tip.dismiss"));
    ASSERT_TRUE(turnOff && dismiss);
    EXPECT_EQ(turnOff->text(), QStringLiteral("Don't show again"));
    EXPECT_EQ(turnOff->toolTip(), QStringLiteral("You can turn tips back on in Settings → General."));
    EXPECT_EQ(dismiss->toolTip(), QStringLiteral("Dismiss"));
    EXPECT_EQ(dismiss->size(), QSize(16, 16));

    dismiss->click();
    EXPECT_FALSE(model.activeTip());
    EXPECT_FALSE(store.contains(kShowTips));

    model.setEditing(false);
    model.beginEditing();
    ASSERT_TRUE(model.activeTip());
    turnOff->click();
    EXPECT_FALSE(model.activeTip());
    EXPECT_EQ(store.boolValue(kShowTips), false);
}

TEST_F(AddressBarLooksTest, TheChipShowsTheKeywordAndRemovesItself)
{
    const Look looks[] = {{"system-light", std::nullopt, ColorScheme::light}, {"nightshade", "nightshade", ColorScheme::dark}};
    for (const auto &look : looks) {
        SCOPED_TRACE(look.name);
        use(look.theme, look.side);
        QWidget backdrop;
        backdrop.setAutoFillBackground(true);
        backdrop.resize(180, 36);
        auto *chip = new CommandChip(&model, git(), &backdrop);
        chip->move(10, (36 - chip->sizeHint().height()) / 2);
        chip->resize(chip->sizeHint());
        backdrop.show();
        QCoreApplication::processEvents();
        const QImage shot = backdrop.grab().toImage();
        shot.save(reviewFolder() + QStringLiteral("/chip-%1.png").arg(QLatin1String(look.name)));

        // The badge is the accent colour behind white text.
        auto *badge = chip->findChild<QWidget *>(QStringLiteral("breadcrumb.commandChip.badge"));
        ASSERT_TRUE(badge);
        const QPoint edge = badge->mapTo(&backdrop, QPoint(badge->height() / 2, 2));
        EXPECT_NEAR(shot.pixelColor(edge).hue(), ControlColors::accent().hue(), 12);
        ThemeService::shared().apply(std::nullopt);
    }

    model.beginEditing();
    model.draftChanged(QStringLiteral("git"));
    ASSERT_TRUE(model.chippedCommand());
    CommandChip chip(&model, *model.chippedCommand());
    auto *remove = chip.findChild<QAbstractButton *>(QStringLiteral("breadcrumb.commandChip.remove"));
    ASSERT_TRUE(remove);
    EXPECT_EQ(remove->toolTip(), QStringLiteral("Remove"));
    remove->click();
    EXPECT_FALSE(model.chippedCommand());
    EXPECT_EQ(model.draftPath(), QStringLiteral("git"));
}

} // namespace
} // namespace wf::test
