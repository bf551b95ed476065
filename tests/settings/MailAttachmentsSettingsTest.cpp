/*
 * Drives the mail attachments settings page by clicking its switches and by writing its keys
 * directly, then compares the stored values, the page's widgets, the sidebar cache and the layout
 * notices with what each change should cause. The fixture installs an in-memory defaults store and
 * a fixed mail store as the shared ones, so the code under test and the checks look at the same
 * state. The sidebar cache is shared by the whole process and is emptied before each test. Order
 * matters in set-up: the stores come first and the observer last, so that a test starts with no
 * notices counted.
 */
#include "model/mail/MailAttachmentsService.h"
#include "model/mail/widgets/MailAttachmentsSettings.h"
#include "settings/widgets/SettingsGroup.h"
#include "settings/widgets/SettingsRow.h"
#include "settings/widgets/SettingsToggle.h"
#include "sidebar/SidebarSectionsCache.h"

#include "platform/DefaultsStore.h"
#include "platform/MailStore.h"
#include "platform/NotificationCenter.h"

#include "support/VolumesCacheSupport.h"
#include "support/TestSupport.h"

#include <QtWidgets/QLabel>

#include <gtest/gtest.h>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

using namespace wf;
using platform::DefaultsStore;
namespace mail = wf::MailAttachmentsService;

namespace {

class MailAttachmentsSettingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Both stores are in place before the sidebar cache is first asked for here, so the set-up
        // steps below run against the fixture's data.
        DefaultsStore::setShared(&defaults);
        platform::MailStore::setShared(&store);
        // Called for its effect alone, the result is dropped: the cache has to be there before the
        // volumes are refreshed.
        SidebarSectionsCache::shared();
        ASSERT_TRUE(wf::test::refreshVolumesCache()); // its rebuild would come after the fixture's sections
        // The cache outlives a test, so a mail row left by an earlier one would otherwise still be
        // found by sidebarHasMailRow().
        SidebarSectionsCache::shared().setSections({});
        // Registered after the sections are cleared, so a notice from that step is not counted.
        // The lambda writes to the fixture through this and must not run once the fixture is gone.
        platform::NotificationCenter::shared().addObserver(
            QLatin1String(kSidebarLayoutDidChange), &context, [this](const platform::Notification &) { ++layoutNotices; });
    }
    void TearDown() override
    {
        // The shared pointers refer to members that are destroyed right after this, so they are
        // cleared while those still exist.
        platform::MailStore::setShared(nullptr);
        DefaultsStore::setShared(nullptr);
    }

    // Keeps three answers apart: true, false and never written (nullopt). The tests rely on the
    // last to prove that a switch left alone stores nothing.
    std::optional<bool> stored(const char *key) const { return defaults.boolValue(QLatin1String(key)); }

    // Searches by URL through all the sections, so the answer does not depend on the row's title
    // or on the section it sits in.
    static bool sidebarHasMailRow()
    {
        for (const SidebarSection &section : SidebarSectionsCache::shared().sections()) {
            for (const SidebarItem &item : section.items) {
                if (item.url == mail::pageURL())
                    return true;
            }
        }
        return false;
    }

    // A click where a person would click: the middle of the switch.
    static void click(SettingsToggle *toggle) { QTest::mouseClick(toggle, Qt::LeftButton, {}, toggle->rect().center()); }

    // Declared before the store because members are initialised in this order and the store takes
    // its folder from the tree.
    wf::test::TempTree tree;
    platform::FixedMailStore store{tree.dir(QStringLiteral("Mail")), {}};
    platform::MemoryDefaultsStore defaults;
    QObject context;
    int layoutNotices = 0;
};

} // namespace

TEST_F(MailAttachmentsSettingsTest, NeverWrittenShowsEverythingOffAndTheIncludeGroupDisabled)
{
    // Listening starts before the page exists, so a sidebar change caused by merely building the
    // page would be caught as well.
    QSignalSpy sidebarChanges(&SidebarSectionsCache::shared(), &SidebarSectionsCache::sectionsChanged);
    MailAttachmentsSettings page;
    page.show();

    EXPECT_FALSE(page.enabledToggle()->isChecked());
    EXPECT_FALSE(page.signatureImagesToggle()->isChecked());
    EXPECT_FALSE(page.invitationsToggle()->isChecked());
    EXPECT_FALSE(page.includeGroup()->isEnabled());
    EXPECT_TRUE(page.enabledToggle()->isEnabled());

    // The texts a person reads, in order (group labels in capitals).
    QStringList texts;
    // findChildren walks the object tree, so the expected order below follows how the widgets are
    // parented. Giving a label another parent can change it.
    for (const QLabel *label : page.findChildren<QLabel *>())
        texts << label->text();
    EXPECT_EQ(texts, (QStringList{"Mail Attachments",
                                  "Every file you received by email, in one place. Wrenfold only reads what your "
                                  "mail app saved on this computer.",
                                  "Show Mail Attachments", "Show images from signatures",
                                  "Show invitations and contact cards", "INCLUDE"}));
    const QList<SettingsRow *> rows = page.includeGroup()->content();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_TRUE(rows[0]->isFirst());
    EXPECT_FALSE(rows[1]->isFirst());

    // Showing the page changes nothing and writes nothing.
    EXPECT_EQ(layoutNotices, 0);
    EXPECT_EQ(sidebarChanges.count(), 0);
    // No key at all, not even a default value written out as false.
    EXPECT_TRUE(defaults.keys().isEmpty());
}

TEST_F(MailAttachmentsSettingsTest, EachSwitchWritesAtOnceAndOnlyTheFeatureSwitchRebuildsTheSidebar)
{
    MailAttachmentsSettings page;
    page.show();
    QSignalSpy sidebarChanges(&SidebarSectionsCache::shared(), &SidebarSectionsCache::sectionsChanged);

    // The steps are one sequence on one page: each starts from what the one before left behind, so
    // moving a step changes what the later ones must expect.
    struct Step {
        const char *name;
        SettingsToggle *toggle;
        // after the click:
        std::optional<bool> enabled, signatureImages, invitations;
        bool groupEnabled;
        bool sidebarRow;
        int notices;
    };
    const Step steps[] = {
        {"an include switch while the feature is off does nothing", page.invitationsToggle(),
         std::nullopt, std::nullopt, std::nullopt, false, false, 0},
        {"feature on", page.enabledToggle(), true, std::nullopt, std::nullopt, true, true, 1},
        {"signature images on", page.signatureImagesToggle(), true, true, std::nullopt, true, true, 1},
        {"invitations on", page.invitationsToggle(), true, true, true, true, true, 1},
        {"feature off keeps the include values", page.enabledToggle(), false, true, true, false, false, 2},
        {"include switches stay put while off", page.signatureImagesToggle(), false, true, true, false, false, 2},
        {"feature on again", page.enabledToggle(), true, true, true, true, true, 3},
        {"signature images off", page.signatureImagesToggle(), true, false, true, true, true, 3},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.name);
        // Qt does not act on a mouse click sent to a disabled widget. With the include group
        // disabled, the first and sixth steps therefore leave both values and counters as they
        // were.
        click(s.toggle);
        EXPECT_EQ(stored(mail::kEnabledKey), s.enabled);
        EXPECT_EQ(stored(mail::kSignatureImagesKey), s.signatureImages);
        EXPECT_EQ(stored(mail::kInvitationsKey), s.invitations);
        EXPECT_EQ(page.includeGroup()->isEnabled(), s.groupEnabled);
        // An absent key shows as off, hence value_or(false) here, while the stored value above is
        // compared with nullopt as it is.
        EXPECT_EQ(page.signatureImagesToggle()->isChecked(), s.signatureImages.value_or(false));
        EXPECT_EQ(page.invitationsToggle()->isChecked(), s.invitations.value_or(false));
        EXPECT_EQ(sidebarHasMailRow(), s.sidebarRow);
        EXPECT_EQ(mail::isEnabled(), s.enabled.value_or(false));
        // The counters are never reset, so notices is a running total. The feature switch is
        // clicked in steps two, five and seven, which gives 1, 2 and 3; step eight changes only an
        // include value and the total stays at 3.
        EXPECT_EQ(layoutNotices, s.notices);
        // One rebuild of the sidebar per change of the feature switch, nothing else.
        EXPECT_EQ(sidebarChanges.count(), s.notices);
    }
}

TEST_F(MailAttachmentsSettingsTest, ShowsStoredValuesAndChangesMadeElsewhere)
{
    // Written before the page is built, so this covers the first reading of a value and the writes
    // below cover following one. The invitations switch shows as on although the feature is off
    // and its group disabled.
    defaults.setBool(QLatin1String(mail::kInvitationsKey), true);
    MailAttachmentsSettings page;
    EXPECT_TRUE(page.invitationsToggle()->isChecked());
    EXPECT_FALSE(page.includeGroup()->isEnabled());

    // Another window (or the background agent) switches the feature on.
    defaults.setBool(QLatin1String(mail::kEnabledKey), true);
    // Checked straight after the write with no event loop in between: the page and the sidebar
    // must follow within the setBool call.
    EXPECT_TRUE(page.enabledToggle()->isChecked());
    EXPECT_TRUE(page.includeGroup()->isEnabled());
    EXPECT_TRUE(sidebarHasMailRow());
    EXPECT_EQ(layoutNotices, 1);
    // Writing the value that is already there is not a change, so the count stays at 1.
    defaults.setBool(QLatin1String(mail::kEnabledKey), true);
    EXPECT_EQ(layoutNotices, 1);

    // A page opened later shows the same.
    MailAttachmentsSettings reopened;
    EXPECT_TRUE(reopened.enabledToggle()->isChecked());
    EXPECT_TRUE(reopened.invitationsToggle()->isChecked());
    EXPECT_FALSE(reopened.signatureImagesToggle()->isChecked());
}

TEST_F(MailAttachmentsSettingsTest, WithoutAMailStoreTheSidebarRowStaysAway)
{
    // Takes away the mail store the fixture installed. The click must still be stored and
    // announced; only the sidebar row depends on there being mail to show.
    platform::MailStore::setShared(nullptr);
    MailAttachmentsSettings page;
    page.show();
    click(page.enabledToggle());
    EXPECT_EQ(stored(mail::kEnabledKey), true);
    EXPECT_FALSE(sidebarHasMailRow());
    EXPECT_EQ(layoutNotices, 1);
}

TEST_F(MailAttachmentsSettingsTest, RendersForReview)
{
    // Saved beside the build for a person to look at; the test only checks that it renders.
    for (const bool on : {false, true}) {
        // Set before the page is built, so each round opens in its state. Invitations are on in
        // both, which makes the "off" picture show a checked switch inside a disabled group.
        defaults.setBool(QLatin1String(mail::kEnabledKey), on);
        defaults.setBool(QLatin1String(mail::kInvitationsKey), true);
        MailAttachmentsSettings page;
        page.resize(560, 360);
        page.show();
        const QPixmap shot = page.grab();
        ASSERT_FALSE(shot.isNull());
        // The folder is joined to the name at compile time and %1 is filled here, first with off,
        // then with on. Each run writes over the same two pictures.
        const QString path = QStringLiteral(WF_BINARY_DIR "/mail-attachments-settings-%1.png")
                                 .arg(on ? QStringLiteral("on") : QStringLiteral("off"));
        EXPECT_TRUE(shot.save(path));
    }
}
