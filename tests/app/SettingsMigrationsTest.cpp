/*
 * Runs two settings migrations on in-memory stores prepared like older installations and checks
 * the keys they leave. One turns a named icon size into a numeric scale, the other decides whether
 * the preview panel is shown and records that it has decided. Neither replaces a value that is
 * already there.
 */
#include "inspect/PreviewPanelDefault.h"
#include "platform/DefaultsStore.h"
#include "settings/IconSizeMigration.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using wf::platform::MemoryDefaultsStore;

TEST(SettingsMigrations, IconSizeBecomesAScaleOnce)
{
    struct Case {
        const char *name;
        // An invalid value means that the key is not stored at all.
        QVariant size;
        QVariant scale;
        std::optional<double> expected;
    };
    // "small" becomes 48, but with a scale of 90 already stored the 90 stays. An unknown name or a
    // number in place of a name leaves the scale unset.
    const Case cases[] = {
        {"small", QStringLiteral("small"), {}, 48.0},
        {"medium", QStringLiteral("medium"), {}, 72.0},
        {"large", QStringLiteral("large"), {}, 112.0},
        {"an existing scale is kept", QStringLiteral("small"), 90.0, 90.0},
        {"an unknown size", QStringLiteral("huge"), {}, std::nullopt},
        {"no size", {}, {}, std::nullopt},
        {"a size of the wrong type", 2, {}, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        MemoryDefaultsStore defaults;
        if (c.size.isValid())
            defaults.set(QStringLiteral("Wrenfold.settings.iconSize"), c.size);
        if (c.scale.isValid())
            defaults.set(QStringLiteral("Wrenfold.settings.iconScale"), c.scale);
        wf::migrateIconSizeSetting(defaults);
        EXPECT_EQ(defaults.doubleValue(QStringLiteral("Wrenfold.settings.iconScale")), c.expected);
    }
}

TEST(SettingsMigrations, ThePreviewPanelDefaultIsDecidedOncePerInstallation)
{
    const QString decided = QStringLiteral("Wrenfold.settings.showPreviewPanel.defaultDecided.v1");
    const QString show = QStringLiteral("Wrenfold.settings.showPreviewPanel");
    struct Case {
        const char *name;
        std::function<void(MemoryDefaultsStore &)> prepare;
        std::optional<bool> expected;
    };
    // Signs of earlier use, a completed onboarding or a saved session, turn the panel on; for the
    // session its presence is enough, here just "{}".
    const Case cases[] = {
        {"a new person: left unset", [](MemoryDefaultsStore &) {}, std::nullopt},
        {"onboarding completed", [](MemoryDefaultsStore &d) { d.setBool(QStringLiteral("onboarding.completed.v1"), true); }, true},
        {"onboarding not completed", [](MemoryDefaultsStore &d) { d.setBool(QStringLiteral("onboarding.completed.v1"), false); },
         std::nullopt},
        {"a saved tab session",
         [](MemoryDefaultsStore &d) { d.setData(QStringLiteral("Wrenfold.tabSession.v1"), QByteArray("{}")); }, true},
        {"a value already chosen is kept",
         [&](MemoryDefaultsStore &d) {
             // Onboarding alone would give true, so the stored false shows that the choice wins.
             d.setBool(show, false);
             d.setBool(QStringLiteral("onboarding.completed.v1"), true);
         },
         false},
        {"decided before: nothing more",
         [&](MemoryDefaultsStore &d) {
             // The marker stops the decision, so the panel stays unset despite the completed
             // onboarding.
             d.setBool(decided, true);
             d.setBool(QStringLiteral("onboarding.completed.v1"), true);
         },
         std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        MemoryDefaultsStore defaults;
        c.prepare(defaults);
        wf::decidePreviewPanelDefault(defaults);
        EXPECT_EQ(defaults.boolValue(show), c.expected);
        // The marker is set even when the panel is left unset, so a new person who completes
        // onboarding later does not get the panel turned on by a second run.
        EXPECT_EQ(defaults.boolValue(decided), true);
    }
}

} // namespace
