/*
 * Exercises the helpers that tie a widget to one key of the shared defaults store: a switch, a
 * choice made from a combo box or from segments, and a number on a slider. Each is checked in both
 * directions, from the person to the store and from the store to the widget, with the default
 * shown when no usable value is there. The fixture's in-memory store is the shared one, so the
 * tests can write behind a widget's back and count the writes through valueChanged.
 */
#include "settings/widgets/SettingsBinding.h"
#include "settings/widgets/SettingsToggle.h"

#include "model/StoredRecord.h"
#include "platform/DefaultsStore.h"
#include "ui/widgets/CapsuleSegments.h"
#include "ui/widgets/TickSlider.h"

#include "support/TestSupport.h"

#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QComboBox>

#include <gtest/gtest.h>

using namespace wf;
using platform::DefaultsStore;

namespace {

const QString kKey = QStringLiteral("Wrenfold.settings.test.switch");

class SettingsBindingTest : public ::testing::Test
{
protected:
    // The shared pointer refers to a member of the fixture, so TearDown has to clear it before
    // that member is destroyed.
    void SetUp() override { DefaultsStore::setShared(&defaults); }
    void TearDown() override { DefaultsStore::setShared(nullptr); }

    static void click(SettingsToggle *toggle) { QTest::mouseClick(toggle, Qt::LeftButton, {}, toggle->rect().center()); }

    platform::MemoryDefaultsStore defaults;
};

} // namespace

TEST_F(SettingsBindingTest, ASwitchShowsWritesAndFollowsItsSetting)
{
    struct Case {
        const char *name;
        std::optional<QVariant> stored; // none: absent
        bool defaultValue;
        bool shown;
    };
    // The last two cases hold a value of the wrong type. It is not converted: an integer 1 with
    // the default off shows off, although it is not zero.
    const Case cases[] = {
        {"absent shows the default (off)", std::nullopt, false, false},
        {"absent shows the default (on)", std::nullopt, true, true},
        {"a stored true", QVariant(true), false, true},
        {"a stored false", QVariant(false), true, false},
        {"a string shows the default", QVariant(QStringLiteral("yes")), true, true},
        {"an integer shows the default", QVariant::fromValue<qlonglong>(1), false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        defaults.remove(kKey);
        // The string case leaves "yes" under this second key, and the case after it must not find
        // that there.
        defaults.remove(storedRecord::unreadableKey(kKey));
        if (c.stored)
            defaults.set(kKey, *c.stored);
        SettingsToggle toggle;
        int afterWrites = 0;
        std::optional<bool> seenByAfterWrite;
        // The callback reads the store while it runs, so seenByAfterWrite proves that the write
        // comes before the call.
        SettingsBinding::bindSwitch(&toggle, kKey, c.defaultValue, [&] {
            ++afterWrites;
            seenByAfterWrite = defaults.boolValue(kKey);
        });
        toggle.show();
        EXPECT_EQ(toggle.isChecked(), c.shown);

        // Starts after the binding is made, so what it records begins with the click.
        QSignalSpy writes(&defaults, &DefaultsStore::valueChanged);
        click(&toggle);
        EXPECT_EQ(defaults.value(kKey), QVariant(!c.shown));
        // Filtered by key, the signal's first argument, because a click on an unreadable value
        // also writes the second key and the store then signals more than once.
        EXPECT_EQ(std::ranges::count_if(writes, [](const QList<QVariant> &args) { return args.at(0).toString() == kKey; }), 1)
            << "written once";
        EXPECT_EQ(afterWrites, 1);
        EXPECT_EQ(seenByAfterWrite, !c.shown) << "afterWrite reads the new value";
        // Present but not a bool. For the stored integer 1, the first click puts true under the
        // setting's key and keeps the 1 under the unreadable key; otherwise nothing is kept there.
        const bool unreadable = c.stored && c.stored->typeId() != QMetaType::Bool;
        EXPECT_EQ(defaults.value(storedRecord::unreadableKey(kKey)), unreadable ? *c.stored : QVariant());

        // A second click leaves the kept value as it is.
        click(&toggle);
        // By now the setting holds a proper bool, which must not replace the value kept at the
        // first click.
        EXPECT_EQ(defaults.value(storedRecord::unreadableKey(kKey)), unreadable ? *c.stored : QVariant());
        EXPECT_EQ(afterWrites, 2);

        // A change made elsewhere moves the switch and writes nothing back.
        writes.clear();
        // Writes the opposite of what is shown, so the switch really has to move.
        defaults.setBool(kKey, !toggle.isChecked());
        EXPECT_EQ(toggle.isChecked(), defaults.boolValue(kKey).value());
        // Unfiltered this time: a single signal for any key shows that moving the switch did not
        // cause another write.
        EXPECT_EQ(writes.size(), 1) << "only the outside write";
        EXPECT_EQ(afterWrites, 2);
        // The switch must fall back to its default here and not stay at the last value it showed.
        defaults.remove(kKey);
        EXPECT_EQ(toggle.isChecked(), c.defaultValue) << "removed: the default";
    }
}

TEST_F(SettingsBindingTest, ChoicesAndNumbersWriteWhatThePersonPicks)
{
    const QString choiceKey = QStringLiteral("Wrenfold.settings.test.choice");
    const QString segmentKey = QStringLiteral("Wrenfold.settings.test.segment");
    const QString numberKey = QStringLiteral("Wrenfold.settings.test.number");
    defaults.setString(choiceKey, QStringLiteral("gone")); // no item carries it
    defaults.setInt(segmentKey, 2);

    QComboBox popup;
    popup.addItem(QStringLiteral("One"), QStringLiteral("one"));
    popup.addItem(QStringLiteral("Two"), QStringLiteral("two"));
    SettingsBinding::bindChoice(&popup, choiceKey, QStringLiteral("two"));
    EXPECT_EQ(popup.currentIndex(), 1) << "an unknown value shows the default";
    EXPECT_EQ(defaults.stringValue(choiceKey), QStringLiteral("gone")) << "showing writes nothing";
    // Qt sends activated for a person's pick and not for a change of index made in code, so
    // showing a stored value cannot be mistaken for a choice.
    Q_EMIT popup.activated(0); // what a pick from the list sends
    EXPECT_EQ(defaults.stringValue(choiceKey), QStringLiteral("one"));
    defaults.setString(choiceKey, QStringLiteral("two"));
    EXPECT_EQ(popup.currentIndex(), 1);

    // Built with 1 selected, but the stored 2 must win once bound. The values are qlonglong, the
    // type the selection is compared with below.
    CapsuleSegments segments({qlonglong(1), qlonglong(2), qlonglong(3)}, qlonglong(1),
                             [](const QVariant &v) { return v.toString(); });
    SettingsBinding::bindChoice(&segments, segmentKey, qlonglong(1));
    EXPECT_EQ(segments.selection(), QVariant(qlonglong(2)));
    defaults.setInt(segmentKey, 3);
    EXPECT_EQ(segments.selection(), QVariant(qlonglong(3)));
    EXPECT_EQ(defaults.intValue(segmentKey), 3);
    segments.segments().first()->click();
    // Waited for rather than read at once, so the write may come some time after the click.
    ASSERT_TRUE(wf::test::waitUntil([&] { return defaults.intValue(segmentKey) == 1; }, 10000));

    // Built with 0.5 but bound with 0.75 as the default, so a value of 0.75 below can only have
    // come from the binding.
    TickSlider slider(0.5, 0, 1, 0.25, QStringLiteral("Test"), 5);
    SettingsBinding::bindNumber(&slider, numberKey, 0.75);
    EXPECT_EQ(slider.value(), 0.75);
    EXPECT_FALSE(defaults.contains(numberKey));
    defaults.setDouble(numberKey, 0.25);
    EXPECT_EQ(slider.value(), 0.25);
    // Moving the inner slider counts as the person's pick. Its maximum stands for the upper end of
    // the range, so 1.0 is stored.
    slider.slider()->setValue(slider.slider()->maximum());
    EXPECT_EQ(defaults.doubleValue(numberKey), 1.0);
}
