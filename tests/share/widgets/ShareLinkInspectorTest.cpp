/*
 * Builds an inspector for one link at a time and reads the result back from its child widgets. A
 * test shapes a link with linkOf(), hands it to show(), then looks up labels and buttons by object
 * name, so those names are part of what is tested. Page openings land in the desk's `opened` list
 * and revoke requests in a counter, which lets the tests check clicks by their effects. Several
 * tests then pass a changed link to setLink() to see how an inspector that is already showing
 * reacts.
 */
#include "share/widgets/ShareLinkInspector.h"

#include "platform/Beep.h"
#include "settings/widgets/SettingsToggle.h"
#include "share/ShareKeyStore.h"
#include "share/SentLinks.h"
#include "share/ShareLinkService.h"
#include "ui/widgets/PillButton.h"
#include "ui/widgets/SymbolButton.h"
#include "support/TestSupport.h"

#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtTest/QTest>

#include <gtest/gtest.h>

namespace wf {
namespace {

// Status and time left are separate inputs: a negative `secondsLeft` gives a link that is past its
// expiry though its status may still be `ready`. The count of 1234 is large enough for a locale to
// group its digits, so expectations format it with QLocale too.
ShareSummary linkOf(const QString &id, ShareStatus status, qint64 secondsLeft)
{
    ShareSummary link = test::sentLink(id, secondsLeft, status);
    link.name = QStringLiteral("Report.pdf");
    link.downloadCount = 1234;
    return link;
}

// 259,200 seconds, far enough ahead that a link cannot expire while a test runs.
constexpr qint64 kDays3 = 3 * 86'400;

class ShareLinkInspectorTest : public ::testing::Test
{
protected:
    // Destroys the inspector while the desk and the counter its callback writes to are still
    // alive.
    void TearDown() override { inspector.reset(); }
    // Replaces any earlier inspector, so pointers to its children become invalid. The callback
    // counts requests, as the inspector asks for a revocation and leaves carrying it out to its
    // owner.
    ShareLinkInspector &show(const ShareSummary &link)
    {
        inspector = std::make_unique<ShareLinkInspector>(ShareLinkService::shared(), link, nullptr, [this] { ++revokeAsks; });
        inspector->resize(300, 800);
        inspector->show();
        return *inspector;
    }
    QString fact(const QString &name) const
    {
        const auto *label = inspector->findChild<QLabel *>(QStringLiteral("fact:") + name);
        return label ? label->text() : QStringLiteral("<none>");
    }
    QString badge() const { return inspector->findChild<QLabel *>(QStringLiteral("statusBadge"))->text(); }
    // Returns null when no descendant has that name and type, which is how tests check that a part
    // is absent. With the default type any widget of that name matches; name a concrete class to
    // reach its own methods.
    template<typename T = QWidget>
    T *child(const char *name) const
    {
        return inspector->findChild<T *>(QLatin1String(name));
    }

    test::SentLinksDesk desk;
    // A reference into `desk`, so `desk` has to stay declared before it.
    QList<QUrl> &opened = desk.opened;
    std::unique_ptr<ShareLinkInspector> inspector;
    int revokeAsks = 0;
};

TEST_F(ShareLinkInspectorTest, AnActiveLinkShowsItsFactsAndTheEditSection)
{
    ShareSummary link = linkOf(QStringLiteral("a"), ShareStatus::ready, kDays3);
    show(link);
    EXPECT_EQ(badge(), QStringLiteral("Active"));
    EXPECT_EQ(fact(QStringLiteral("Items")), QStringLiteral("<none>")) << "one file: no Items row";
    EXPECT_TRUE(fact(QStringLiteral("File")).startsWith(QStringLiteral("Report.pdf · ")));
    EXPECT_EQ(fact(QStringLiteral("Downloads")), QLocale().toString(1234));
    EXPECT_EQ(fact(QStringLiteral("Encryption")), QStringLiteral("In transit and at rest"));
    // An active link has no Expires row; the expired and uploading tests below show the row
    // carrying a state.
    EXPECT_EQ(fact(QStringLiteral("Expires")), QStringLiteral("<none>"));
    ASSERT_TRUE(child("editSection"));
    EXPECT_EQ(inspector->qrOpacity(), 1.0);
    ASSERT_TRUE(child("updateButton"));
    EXPECT_FALSE(child("updateButton")->isEnabled()) << "nothing changed yet";
    EXPECT_TRUE(child("openPageButton")->isEnabled());
    child<PillButton>("openPageButton")->click();
    EXPECT_EQ(opened, QList<QUrl>{link.url});
    child<PillButton>("revokeButton")->click();
    EXPECT_EQ(revokeAsks, 1);

    // The same inspector gets a second file through setLink(), and the Items row that was missing
    // above must appear without a rebuild.
    link.fileCount = 2;
    inspector->setLink(link);
    EXPECT_EQ(fact(QStringLiteral("Items")), QLocale().toString(2));
}

TEST_F(ShareLinkInspectorTest, AnExpiredLinkShowsItsStateInsteadOfTheEditSection)
{
    // The status is still `ready`; the expiry a minute ago alone makes the link expired.
    show(linkOf(QStringLiteral("a"), ShareStatus::ready, -60));
    EXPECT_EQ(badge(), QStringLiteral("Expired"));
    // The QR code is dimmed, not removed, unlike the edit section and its button.
    EXPECT_EQ(inspector->qrOpacity(), 0.4);
    EXPECT_TRUE(child("qrCode"));
    EXPECT_FALSE(child("editSection"));
    EXPECT_FALSE(child("updateButton"));
    EXPECT_FALSE(child("openPageButton")->isEnabled());
    EXPECT_FALSE(child("revokeButton")->isEnabled());
    EXPECT_FALSE(child("copyLinkButton")->isEnabled());
    EXPECT_EQ(fact(QStringLiteral("Expires")), QStringLiteral("Expired"));
}

TEST_F(ShareLinkInspectorTest, AnUploadingLinkSaysSoInTheBadgeAndTheStateRow)
{
    show(linkOf(QStringLiteral("a"), ShareStatus::uploading, kDays3));
    EXPECT_EQ(badge(), QStringLiteral("Uploading…"));
    EXPECT_EQ(fact(QStringLiteral("Expires")), QStringLiteral("Uploading…"));
}

TEST_F(ShareLinkInspectorTest, WithoutItsKeyALinkCanOnlyBeRevokedAndChanged)
{
    ShareSummary link = linkOf(QStringLiteral("e"), ShareStatus::ready, kDays3);
    // Encrypted, but the test stores no key for it. Whatever hands out the link is therefore off,
    // while revoking and editing, which do not need the key, stay available.
    link.encrypted = true;
    show(link);
    EXPECT_TRUE(child("missingKeyNote"));
    EXPECT_FALSE(child("qrCode"));
    EXPECT_FALSE(child("copyLinkButton")->isEnabled());
    EXPECT_FALSE(child("openPageButton")->isEnabled());
    EXPECT_TRUE(child("revokeButton")->isEnabled());
    EXPECT_TRUE(child("editSection"));
    EXPECT_EQ(fact(QStringLiteral("Encryption")), QStringLiteral("End-to-end"));
    // The name set by linkOf() is "Report.pdf", but without the key a generic one is shown.
    EXPECT_TRUE(fact(QStringLiteral("File")).startsWith(QStringLiteral("Encrypted file")));
    // Called directly, past the disabled button: the function itself must refuse to open a link
    // whose key is missing.
    ShareLinkInspector::openPage(link);
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(ShareLinkInspectorTest, TheCheckmarkOfTwoQuickCopiesEndsWithTheFirstTimer)
{
    const ShareSummary link = linkOf(QStringLiteral("a"), ShareStatus::ready, kDays3);
    show(link);
    auto *copy = child<SymbolButton>("copyLinkButton");
    // Emptied first, so the text found afterwards must come from the click.
    QGuiApplication::clipboard()->clear();
    copy->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), link.url.toString());
    EXPECT_EQ(copy->symbol(), QStringLiteral("checkmark"));
    // The second click comes while the checkmark is showing. It must neither toggle the mark off
    // nor leave the copied state on once the symbol has changed back.
    copy->click();
    EXPECT_EQ(copy->symbol(), QStringLiteral("checkmark"));
    EXPECT_TRUE(inspector->showsCopied());
    ASSERT_TRUE(test::waitUntil([&] { return copy->symbol() == QStringLiteral("doc.on.doc"); }, 20000));
    EXPECT_FALSE(inspector->showsCopied()) << "the first timer ended it for both copies";
}

TEST_F(ShareLinkInspectorTest, ANewValueOfTheLinkDropsUnsavedEdits)
{
    ShareSummary link = linkOf(QStringLiteral("a"), ShareStatus::ready, kDays3);
    show(link);
    child<SettingsToggle>("downloadSwitch")->click();
    ASSERT_TRUE(inspector->draft()->hasChanges());
    EXPECT_TRUE(child("updateButton")->isEnabled());

    // Setting an equal link must be harmless, or a refresh without news would wipe what the user
    // is editing.
    inspector->setLink(link);
    EXPECT_TRUE(inspector->draft()->hasChanges()) << "the same value changes nothing";

    // One more download, 1234 to 1235, has nothing to do with the edited switch, yet any
    // difference in the link rebuilds the draft from it. The switch returns to on and Update is
    // disabled again.
    link.downloadCount += 1;
    inspector->setLink(link);
    EXPECT_FALSE(inspector->draft()->hasChanges());
    EXPECT_TRUE(child<SettingsToggle>("downloadSwitch")->isChecked());
    EXPECT_FALSE(child("updateButton")->isEnabled());
}

TEST_F(ShareLinkInspectorTest, ThePasswordSwitchShowsAndFocusesTheField)
{
    show(linkOf(QStringLiteral("a"), ShareStatus::ready, kDays3));
    // The field can gain focus only in an active window.
    inspector->activateWindow();
    auto *field = child<QLineEdit>("passwordField");
    EXPECT_FALSE(field->isVisible());
    child<SettingsToggle>("passwordSwitch")->click();
    EXPECT_TRUE(field->isVisible());
    EXPECT_EQ(field->placeholderText(), QStringLiteral("At least 6 characters"));
    EXPECT_EQ(field->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(test::waitUntil([&] { return field->hasFocus(); }, 20000));
    EXPECT_FALSE(child("updateButton")->isEnabled()) << "no password yet";
    field->setFocus();
    // Six characters, exactly the minimum named in the placeholder.
    QTest::keyClicks(field, QStringLiteral("abcdef"));
    EXPECT_TRUE(child("updateButton")->isEnabled());
}

} // namespace
} // namespace wf
