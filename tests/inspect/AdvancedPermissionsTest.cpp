/*
 * Checks the sharing tab's advanced permissions section against a real file and folder on disk.
 * The tests share process-wide state, namely the defaults store and the alert service, so a guard
 * object puts both back when a test ends. The tab works asynchronously: a test shows it or clicks
 * something, waits until its model is idle, then compares the widgets with the mode that is really
 * on disk. Alerts are answered by a callback, so no dialog needs a user.
 */
#include "inspect/widgets/AdvancedPermissionsSection.h"
#include "inspect/widgets/PropertiesSharingTab.h"

#include "PermissionFixtures.h"
#include "platform/AlertService.h"
#include "platform/DefaultsStore.h"
#include "support/TestSupport.h"

#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QToolButton>

#include <gtest/gtest.h>

using namespace wf;
using test::octalMode;
using test::run;

namespace {

const QString kAdvanced = QStringLiteral("Wrenfold.settings.devtools.chmodAdvanced");

// Gives false if the model is still working after 10 seconds, so callers wrap it in ASSERT_TRUE
// instead of reading half-updated widgets.
bool settle(PropertiesSharingTab &tab)
{
    return test::waitUntil([&] { return !tab.model().isWorking(); }, 10000);
}

// Declared first in a test, it is destroyed last, after the tab. The setting, the answerer and the
// list of shown alerts would otherwise carry over into the next test in this process.
struct Restore {
    ~Restore()
    {
        platform::DefaultsStore::shared().remove(kAdvanced);
        platform::AlertService::shared().setTestAnswerer({});
        platform::AlertService::shared().clearShown();
    }
};

} // namespace

TEST(AdvancedPermissions, SummaryFollowsTheNineBits)
{
    struct Case {
        quint32 mode;
        bool isDirectory;
        const char *expected;
    };
    // 04755 shows that the set-user-ID bit reaches neither the letters nor the number, and 0007
    // that the number is padded to three digits.
    const Case cases[] = {{0750, true, "drwxr-x---  750"}, {04755, false, "-rwxr-xr-x  755"}, {0007, false, "-------rwx  007"}};
    for (const Case &c : cases)
        EXPECT_EQ(AdvancedPermissionsSection::summary(c.mode, c.isDirectory), QString::fromUtf8(c.expected));
}

TEST(AdvancedPermissions, TheGridFollowsTheSettingAndFlipsOneBit)
{
    const Restore restore;
    test::TempTree tree;
    const QString path = tree.file(QStringLiteral("notes.txt"), "x");
    ASSERT_EQ(run(QStringLiteral("chmod"), {QStringLiteral("644"), path}).exitCode, 0);
    platform::DefaultsStore::shared().setBool(kAdvanced, false);
    PropertiesSharingTab tab(test::localFileItem(path));
    EXPECT_EQ(tab.advancedSection(), nullptr);
    platform::DefaultsStore::shared().setBool(kAdvanced, true);
    ASSERT_NE(tab.advancedSection(), nullptr) << "follows the setting live";
    // Fetched only after the setting is on, because the tab has no section before that and gives
    // nullptr again once it is off.
    AdvancedPermissionsSection *section = tab.advancedSection();
    EXPECT_FALSE(section->isOpen());
    EXPECT_EQ(section->header()->objectName(), QStringLiteral("properties.advanced"));
    EXPECT_FALSE(section->cell(0, 2)->isEnabled()) << "no cells before the read";
    tab.show();
    ASSERT_TRUE(settle(tab));
    EXPECT_EQ(section->summaryText(), QStringLiteral("-rw-r--r--  644"));
    EXPECT_TRUE(section->cell(0, 2)->isEnabled());
    section->header()->click();
    EXPECT_TRUE(section->isOpen());

    // This cell is the write bit for others: the last digit goes from 4 to 6, so 644 becomes 646
    // and the warning about everyone appears.
    section->cell(0, 2)->click();
    ASSERT_TRUE(settle(tab));
    EXPECT_EQ(octalMode(path), QStringLiteral("646"));
    EXPECT_TRUE(section->isCellOn(0, 2));
    EXPECT_EQ(tab.warningTexts(), QStringList{QStringLiteral("Anyone with an account on this computer can change this file.")});

    platform::DefaultsStore::shared().setBool(kAdvanced, false);
    EXPECT_EQ(tab.advancedSection(), nullptr);
}

TEST(AdvancedPermissions, ApplyToEnclosedAsksFirst)
{
    const Restore restore;
    test::TempTree tree;
    const QString top = tree.dir(QStringLiteral("top"));
    const QString inner = tree.file(QStringLiteral("top/inner.txt"), "x");
    ASSERT_EQ(run(QStringLiteral("chmod"), {QStringLiteral("750"), top}).exitCode, 0);
    ASSERT_EQ(run(QStringLiteral("chmod"), {QStringLiteral("604"), inner}).exitCode, 0);
    PropertiesSharingTab file(test::localFileItem(inner));
    file.show();
    ASSERT_TRUE(settle(file));
    EXPECT_FALSE(file.applyToEnclosedButton()->isVisible()) << "only for folders";

    PropertiesSharingTab tab(test::localFileItem(top));
    tab.show();
    ASSERT_TRUE(settle(tab));
    ASSERT_TRUE(tab.applyToEnclosedButton()->isVisible());
    EXPECT_EQ(tab.applyToEnclosedButton()->text(), QStringLiteral("Apply to enclosed…"));

    // An unknown name makes the model fail and leave a banner, which serves as a marker: Cancel
    // must keep it, a successful Apply must clear it.
    tab.model().addPerson(QStringLiteral("no-such-person"));
    ASSERT_TRUE(settle(tab));
    const QString banner = tab.bannerText();
    ASSERT_FALSE(banner.isEmpty());
    // The answer is an index into the alert's buttons, 0 for Apply and 1 for Cancel. The callback
    // captures it by reference, so assigning it later changes the next reply.
    int answer = 1;
    platform::AlertService::shared().setTestAnswerer([&](const platform::Alert &) { return answer; });
    tab.applyToEnclosedButton()->click();
    ASSERT_TRUE(test::waitUntil([] { return !platform::AlertService::shared().shownAlerts().isEmpty(); }));
    const platform::Alert asked = platform::AlertService::shared().shownAlerts().first();
    EXPECT_EQ(asked.style, platform::Alert::Style::Warning);
    EXPECT_EQ(asked.title, QStringLiteral("Apply these permissions to all enclosed items?"));
    EXPECT_EQ(asked.message, QStringLiteral("Every file and folder inside “top” will get this folder’s permissions. You can’t undo this action."));
    EXPECT_EQ(asked.buttons, (QStringList{QStringLiteral("Apply"), QStringLiteral("Cancel")}));
    // Lets a queued reply to the alert run first; otherwise the check for an unchanged file could
    // pass before Cancel was even handled.
    QCoreApplication::processEvents();
    ASSERT_TRUE(settle(tab));
    EXPECT_EQ(octalMode(inner), QStringLiteral("604")) << "Cancel changes nothing";
    EXPECT_EQ(tab.bannerText(), banner) << "and leaves the banner as it was";

    answer = 0;
    tab.applyToEnclosedButton()->click();
    // Waits for the file itself, since the model may not be busy yet right after the click. The
    // folder's 750 arrives as 640 because files lose execute.
    ASSERT_TRUE(test::waitUntil([&] { return octalMode(inner) == QStringLiteral("640"); }));
    ASSERT_TRUE(settle(tab));
    EXPECT_TRUE(tab.bannerText().isEmpty());
    EXPECT_EQ(octalMode(top), QStringLiteral("750"));
}
