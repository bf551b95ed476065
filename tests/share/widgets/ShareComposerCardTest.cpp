// The share composer and its card: what a draft starts with, how the card shows it, and when
// Create Link may start the share.

#include "share/widgets/ShareComposerCard.h"

#include "browser/BrowserState.h"
#include "model/icons/FileIcons.h"
#include "operations/widgets/TransferGauges.h"
#include "platform/DefaultsStore.h"
#include "platform/Paths.h"
#include "settings/widgets/SettingsToggle.h"
#include "share/ShareLinkService.h"
#include "ui/widgets/CapsuleSegments.h"
#include "ui/widgets/GlassPillButton.h"
#include "ui/widgets/MiddleElidedLabel.h"
#include "support/TestSupport.h"

#include <QtCore/QFile>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtTest/QTest>

#include <gtest/gtest.h>

namespace wf {
namespace {

// What one call of the start hook received. The password travels beside the draft because the two
// can differ: a draft may hold typed text while the share goes out with std::nullopt, meaning no
// password.
struct Started {
    ShareComposer::Draft draft;
    std::optional<QString> password;
};

// The composer is one shared object, so its draft and start hook would outlive a test. SetUp and
// TearDown therefore install and clear everything that points into this fixture.
class ShareComposerCardTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        platform::DefaultsStore::setShared(&settings);
        // Records the start in `started`, where the tests count it. The lambda captures `this`, so
        // TearDown has to replace the hook before the fixture is destroyed.
        ShareComposer::shared().setStartForTesting([this](const ShareComposer::Draft &draft, const std::optional<QString> &password) {
            started.append({draft, password});
        });
    }
    void TearDown() override
    {
        // The card goes first, while the composer's draft and the settings store are still in
        // place. The store pointer is withdrawn last, because `settings` is destroyed with the
        // fixture.
        card.reset();
        ShareComposer::shared().setDraft(std::nullopt);
        ShareComposer::shared().setStartForTesting({});
        platform::DefaultsStore::setShared(nullptr);
    }
    /// Begins a draft of `urls` and shows its card once the sizes are in.
    ShareComposerCard &open(const QList<QUrl> &urls)
    {
        ShareComposer::shared().begin(urls, &pane);
        // Read before the wait so that the check after it can show that the arriving size updated
        // this draft and did not replace it with a new one.
        const QUuid id = ShareComposer::shared().draft()->id;
        const qint64 size = ShareComposer::measure(urls);
        // The size reaches the draft some time after begin(), so the helper measures the same URLs
        // itself and waits until both numbers agree. Building the card earlier could give a header
        // without the final size.
        EXPECT_TRUE(test::waitUntil([&] { return ShareComposer::shared().draft()->sizeBytes == size; }, 20000));
        EXPECT_EQ(ShareComposer::shared().draft()->id, id);
        // Assigning here destroys the card of an earlier open(). A reference returned by that call
        // dangles from now on, so a test must finish with one card before opening the next.
        card = std::make_unique<ShareComposerCard>(*ShareComposer::shared().draft());
        card->show();
        // A widget reports hasFocus() only in the active window, and the password tests wait for
        // exactly that.
        card->activateWindow();
        return *card;
    }
    // Creates the file in the temporary tree as well as naming it. The default content is one
    // byte, which makes sizes easy to predict.
    QUrl file(const QString &name, const QByteArray &bytes = "x") const { return platform::fileUrl(tree.file(name, bytes)); }

    platform::MemoryDefaultsStore settings;
    test::TempTree tree;
    // Owner of the drafts that open() begins. It outlives them, since TearDown clears the draft
    // before members are destroyed.
    BrowserState pane{platform::fileUrl(QDir::tempPath())};
    std::unique_ptr<ShareComposerCard> card;
    QList<Started> started;
};

TEST_F(ShareComposerCardTest, TheHeaderNamesWhatGoesItsSizeAndHowItTravels)
{
    const QString big = tree.file(QStringLiteral("film.mkv"));
    // Sizes are shown in decimal units: 2,000,000,000 bytes is exactly 2 GB, where division by
    // 1024 three times would give about 1.86.
    ASSERT_TRUE(QFile::resize(big, 2'000'000'000)); // sparse: no disk used
    ShareComposerCard &one = open({platform::fileUrl(big)});
    EXPECT_EQ(one.titleLabel()->fullText(), QStringLiteral("film.mkv"));
    EXPECT_EQ(one.subtitleLabel()->text(), QStringLiteral("2 GB · end-to-end encrypted"));

    // Three files of one byte each add up to the "3 bytes" below. With more than one file the
    // title becomes a count, and the subtitle and icon change to those of a zip.
    const QList<QUrl> three{file(QStringLiteral("set/a.txt")), file(QStringLiteral("set/b.txt")), file(QStringLiteral("set/c.txt"))};
    ShareComposerCard &several = open(three);
    EXPECT_EQ(several.titleLabel()->fullText(), QStringLiteral("3 items"));
    EXPECT_EQ(several.subtitleLabel()->text(), QStringLiteral("3 bytes · sent as one zip · end-to-end encrypted"));
    const QImage zip = FileIcons::icon(QStringLiteral("application/zip"), false).toIcon().pixmap(28, 28).toImage();
    // QImage equality also compares the pixel format, so the label's image is converted to the
    // format of the expected one first.
    EXPECT_EQ(several.iconLabel()->pixmap().toImage().convertToFormat(zip.format()), zip);

    // An empty folder has no size worth showing, so that part and its separator drop out of the
    // subtitle.
    ShareComposerCard &folder = open({platform::fileUrl(tree.dir(QStringLiteral("folder")))});
    EXPECT_EQ(folder.subtitleLabel()->text(), QStringLiteral("end-to-end encrypted"));
}

// Walks one card through too short, long enough and switched off, then uses a second card to send
// a password with Return.
TEST_F(ShareComposerCardTest, APasswordNeedsSixCharactersAndStaysHomeWhenSwitchedOff)
{
    ShareComposerCard &shown = open({file(QStringLiteral("a.txt"))});
    EXPECT_TRUE(shown.createButton()->isEnabled());
    EXPECT_FALSE(shown.passwordField()->isVisible());
    shown.passwordSwitch()->click();
    EXPECT_TRUE(shown.passwordField()->isVisible());
    EXPECT_TRUE(test::waitUntil([&] { return shown.passwordField()->hasFocus(); })) << "switching on moves the focus into the field";
    EXPECT_FALSE(shown.createButton()->isEnabled());

    // Five user-perceived characters, one of them an emoji of several code points.
    QTest::keyClicks(shown.passwordField(), QStringLiteral("abcd"));
    // The family emoji counts as one character, so the password has 4 + 1 = 5 and is still too
    // short. In UTF-16 it takes 8 units, 12 with the letters, so a check on QString::size() would
    // wrongly pass it.
    shown.passwordField()->insert(QStringLiteral("👩‍👩‍👧"));
    // Hands the field's whole text to the composer, so the button is judged on all five
    // characters.
    ShareComposer::shared().setPassword(shown.passwordField()->text());
    EXPECT_FALSE(shown.createButton()->isEnabled());
    // Return takes the same path as Create Link and must obey the same minimum: nothing starts and
    // the draft survives.
    QTest::keyClick(shown.passwordField(), Qt::Key_Return);
    EXPECT_TRUE(started.isEmpty());
    EXPECT_TRUE(ShareComposer::shared().draft()) << "the card stays";

    QTest::keyClicks(shown.passwordField(), QStringLiteral("f"));
    EXPECT_TRUE(shown.createButton()->isEnabled());
    // Switched off, the typed password is kept on the card but not sent.
    shown.passwordSwitch()->click();
    // The text is still in the draft here, yet the start below receives std::nullopt. The switch
    // decides what is sent, not whether the text is empty.
    EXPECT_EQ(ShareComposer::shared().draft()->password, QStringLiteral("abcd👩‍👩‍👧f"));
    EXPECT_TRUE(shown.createButton()->isEnabled());
    shown.createButton()->click();
    ASSERT_EQ(started.size(), 1);
    EXPECT_EQ(started.constFirst().password, std::nullopt);
    EXPECT_FALSE(ShareComposer::shared().draft()) << "the card closes";

    // Replaces the first card, so `shown` is no longer valid. `started` keeps its first entry,
    // which is why the next count is 2.
    ShareComposerCard &again = open({file(QStringLiteral("a.txt"))});
    again.passwordSwitch()->click();
    QTest::keyClicks(again.passwordField(), QStringLiteral("secret"));
    QTest::keyClick(again.passwordField(), Qt::Key_Return);
    ASSERT_EQ(started.size(), 2);
    EXPECT_EQ(started.at(1).password, std::optional(QStringLiteral("secret")));
    EXPECT_TRUE(started.at(1).draft.allowDownload);
}

TEST_F(ShareComposerCardTest, TheExpiryFollowsTheSettingAndEditsKeepTheSameCard)
{
    const QString key = QLatin1String(ShareLinkService::kExpiryHoursKey);
    struct Case {
        std::optional<qint64> hours;
        ShareExpiry expiry;
    };
    // 168 hours is a week and 24 a day. 48 matches neither choice and falls back to a week, as
    // does a missing setting. The day comes last so that the later change to a week is a real one.
    for (const Case c : {Case{168, ShareExpiry::week}, Case{48, ShareExpiry::week}, Case{std::nullopt, ShareExpiry::week}, Case{24, ShareExpiry::day}}) {
        // -1 marks the case with no stored setting in a failure message.
        SCOPED_TRACE(c.hours.value_or(-1));
        if (c.hours)
            settings.setInt(key, *c.hours);
        else
            settings.remove(key);
        ShareComposerCard &shown = open({file(QStringLiteral("a.txt"))});
        EXPECT_EQ(ShareComposer::shared().draft()->expiry, c.expiry);
        EXPECT_EQ(shown.expiryChoice()->selection(), QVariant(int(c.expiry)));
    }

    // The card and draft of the last case, expiring in a day, are still open and are edited from
    // here on.
    const QUuid id = ShareComposer::shared().draft()->id;
    // Changed through the composer and not the card, so the check on expiryChoice() shows that the
    // card follows its draft.
    ShareComposer::shared().setExpiry(ShareExpiry::week);
    card->downloadSwitch()->click();
    EXPECT_EQ(card->expiryChoice()->selection(), QVariant(int(ShareExpiry::week)));
    EXPECT_FALSE(ShareComposer::shared().draft()->allowDownload);
    EXPECT_EQ(ShareComposer::shared().draft()->id, id) << "the island keys its card by the draft's id";
    card->createButton()->click();
    ASSERT_EQ(started.size(), 1);
    EXPECT_EQ(started.constFirst().draft.expiry, ShareExpiry::week);
    EXPECT_FALSE(started.constFirst().draft.allowDownload);
}

TEST_F(ShareComposerCardTest, AskingForAPasswordOpensTheCardWithTheFieldFocused)
{
    // Has to be stored before open(), which begins the draft and builds the card.
    settings.setBool(QLatin1String(ShareComposer::kAskPasswordKey), true);
    ShareComposerCard &shown = open({file(QStringLiteral("a.txt"))});
    EXPECT_TRUE(shown.passwordSwitch()->isChecked());
    EXPECT_TRUE(shown.passwordField()->isVisible());
    EXPECT_TRUE(test::waitUntil([&] { return shown.passwordField()->hasFocus(); }));
    // The switch was turned on by the setting, not by a click, and an empty password blocks Create
    // Link all the same.
    EXPECT_FALSE(shown.createButton()->isEnabled());
}

TEST_F(ShareComposerCardTest, ADraftWhosePaneClosedStartsNothing)
{
    // A pane of its own, because this one must die while the draft still refers to it. The
    // fixture's pane lives through the whole test.
    auto closing = std::make_unique<BrowserState>(platform::fileUrl(QDir::tempPath()));
    ShareComposer::shared().begin({file(QStringLiteral("a.txt"))}, closing.get());
    closing.reset();
    // Called without a card, so it is the composer itself that has to notice the missing pane.
    ShareComposer::shared().create();
    EXPECT_TRUE(started.isEmpty());
    EXPECT_TRUE(ShareComposer::shared().draft()) << "the draft stays, unseen, until replaced or cancelled";
    ShareComposer::shared().cancel();
    EXPECT_FALSE(ShareComposer::shared().draft());
}

TEST_F(ShareComposerCardTest, TheCloseButtonAndCancelDropTheDraft)
{
    for (const bool byClose : {true, false}) {
        ShareComposerCard &shown = open({file(QStringLiteral("a.txt"))});
        EXPECT_EQ(shown.closeButton()->toolTip(), QStringLiteral("Cancel"));
        (byClose ? static_cast<QAbstractButton *>(shown.closeButton()) : shown.cancelButton())->click();
        EXPECT_FALSE(ShareComposer::shared().draft());
        // The fixture still owns the card after its draft is gone, so the button must be off to
        // keep a late click from starting anything.
        EXPECT_FALSE(shown.createButton()->isEnabled());
    }
    EXPECT_TRUE(started.isEmpty());
}

} // namespace
} // namespace wf
