/*
 * Checks that a value set on one widget is seen by the widgets below it, and that a change event
 * goes to a widget only when the value it reads has changed. The fixture builds two small widget
 * trees of probes, and the probes count incoming events per key. A test sets its starting values,
 * calls resetCounts() so that the events of the setup are forgotten, makes the change it is about
 * and then compares both the values read and the counts. Both halves matter, since a correct value
 * can still come with a missing or surplus event.
 */
#include "window/widgets/EnvironmentValues.h"

#include <QtWidgets/QWidget>

#include <map>
#include <gtest/gtest.h>

namespace wf::test {
namespace {

using Key = EnvironmentValues::Key;

// A widget that counts the environment changes it is told about, per value.
class Probe : public QWidget
{
public:
    using QWidget::QWidget;

    // A key that was never reported has no map entry and counts as 0. The lookup goes through at()
    // because operator[] would insert and so cannot be used in a const method.
    int changes(Key key) const { return m_changes.contains(key) ? m_changes.at(key) : 0; }
    int allChanges() const
    {
        int sum = 0;
        for (const auto &[key, count] : m_changes)
            sum += count;
        return sum;
    }
    void resetCounts() { m_changes.clear(); }

protected:
    bool event(QEvent *event) override
    {
        // The cast to the event class is valid only after this type check. The event is counted
        // and still handed to QWidget, so counting does not swallow it.
        if (event->type() == EnvironmentChangeEvent::eventType())
            ++m_changes[static_cast<EnvironmentChangeEvent *>(event)->key()];
        return QWidget::event(event);
    }

private:
    std::map<Key, int> m_changes;
};

// root
//  ├─ a ── a1
//  └─ b ── b1
// other ── o1
class EnvironmentValuesTest : public ::testing::Test
{
protected:
    // The two roots are members by value and the other widgets are heap children, which Qt deletes
    // together with their parent. The declaration order matters: a parent must be initialised
    // before the child that names it.
    Probe root;
    Probe *a = new Probe(&root);
    Probe *a1 = new Probe(a);
    Probe *b = new Probe(&root);
    Probe *b1 = new Probe(b);
    Probe other;
    Probe *o1 = new Probe(&other);

    // Lists the fixture's own widgets. A probe made inside a test is not covered by resetCounts(),
    // and the list must not be used once one of its members has been deleted.
    QList<Probe *> all() { return {&root, a, a1, b, b1, &other, o1}; }
    void resetCounts()
    {
        for (Probe *probe : all())
            probe->resetCounts();
    }
};

TEST_F(EnvironmentValuesTest, DefaultsWithNoSetter)
{
    for (Probe *probe : all()) {
        EXPECT_EQ(EnvironmentValues::paneChrome(probe), PaneChrome::full);
        EXPECT_FALSE(EnvironmentValues::miniLayout(probe));
        EXPECT_FALSE(EnvironmentValues::treeBeside(probe));
        EXPECT_FALSE(EnvironmentValues::onBackdrop(probe));
    }
    QWidget lone;
    EXPECT_EQ(EnvironmentValues::paneChrome(&lone), PaneChrome::full);
}

TEST_F(EnvironmentValuesTest, NearestSetterWins)
{
    EnvironmentValues::setPaneChrome(&root, PaneChrome::medium);
    EnvironmentValues::setPaneChrome(b, PaneChrome::compact);
    EnvironmentValues::setOnBackdrop(&root, true);
    EnvironmentValues::setTreeBeside(b1, true);

    // The last field is the expected treeBeside. It is true for b1 alone, because that value was
    // set on the leaf and does not travel upwards to b or root.
    const std::tuple<const char *, Probe *, PaneChrome, bool> cases[] = {
        {"root, its own value", &root, PaneChrome::medium, false},
        {"a, from root", a, PaneChrome::medium, false},
        {"a1, from root through a", a1, PaneChrome::medium, false},
        {"b, its own value over root's", b, PaneChrome::compact, false},
        {"b1, from b", b1, PaneChrome::compact, true},
    };
    for (const auto &[name, probe, chrome, treeBeside] : cases) {
        EXPECT_EQ(EnvironmentValues::paneChrome(probe), chrome) << name;
        EXPECT_TRUE(EnvironmentValues::onBackdrop(probe)) << name << ": every value travels on its own";
        EXPECT_EQ(EnvironmentValues::treeBeside(probe), treeBeside) << name;
        EXPECT_FALSE(EnvironmentValues::miniLayout(probe)) << name;
    }
    EXPECT_EQ(EnvironmentValues::paneChrome(o1), PaneChrome::full) << "another tree";
    EXPECT_FALSE(EnvironmentValues::onBackdrop(o1));
}

TEST_F(EnvironmentValuesTest, SettingTheSameValueAgainIsNoChange)
{
    // This first call does change root and the four widgets under it, so the counts are cleared
    // before the calls that must stay silent.
    EnvironmentValues::setMiniLayout(&root, true);
    resetCounts();
    EnvironmentValues::setMiniLayout(&root, true);
    EnvironmentValues::setMiniLayout(a, true); // what a already inherits
    EnvironmentValues::setPaneChrome(b, PaneChrome::full); // the default
    EnvironmentValues::setTreeBeside(o1, false);
    for (Probe *probe : all())
        EXPECT_EQ(probe->allChanges(), 0);
    EXPECT_TRUE(EnvironmentValues::miniLayout(a1));
}

TEST_F(EnvironmentValuesTest, AChangeReachesOnlyTheWidgetsWhoseValueChanged)
{
    // Gives b its own value in advance, so the change on root below has a subtree it must not
    // reach.
    EnvironmentValues::setPaneChrome(b, PaneChrome::compact);
    resetCounts();

    EnvironmentValues::setPaneChrome(&root, PaneChrome::medium);
    for (Probe *probe : {&root, a, a1})
        EXPECT_EQ(probe->changes(Key::paneChrome), 1);
    for (Probe *probe : {b, b1, &other, o1})
        EXPECT_EQ(probe->changes(Key::paneChrome), 0) << "keeps its value";
    // The total equals the paneChrome count, so an event with any other key would show up here.
    for (Probe *probe : all())
        EXPECT_EQ(probe->allChanges(), probe->changes(Key::paneChrome)) << "no other value changed";

    resetCounts();
    // a already reads medium, so no event is due. From now on it has its own value, and the step
    // of root from medium to compact stops at a. b is compact already and sees nothing either.
    EnvironmentValues::setPaneChrome(a, PaneChrome::medium); // pins what it had
    EnvironmentValues::setPaneChrome(&root, PaneChrome::compact);
    EXPECT_EQ(root.changes(Key::paneChrome), 1);
    for (Probe *probe : {a, a1, b, b1})
        EXPECT_EQ(probe->changes(Key::paneChrome), 0);
    EXPECT_EQ(EnvironmentValues::paneChrome(a1), PaneChrome::medium);

    resetCounts();
    // full is also the default, yet it has to be kept as a value of b's own: if it merely removed
    // the setter, b and b1 would read compact from root.
    EnvironmentValues::setPaneChrome(b, PaneChrome::full);
    EXPECT_EQ(b->changes(Key::paneChrome), 1);
    EXPECT_EQ(b1->changes(Key::paneChrome), 1);
    EXPECT_EQ(root.changes(Key::paneChrome), 0) << "an ancestor is never told";
    EXPECT_EQ(EnvironmentValues::paneChrome(b1), PaneChrome::full);
}

TEST_F(EnvironmentValuesTest, ReparentingUnderAnotherValue)
{
    EnvironmentValues::setMiniLayout(&other, true);
    EnvironmentValues::setPaneChrome(b, PaneChrome::medium);
    resetCounts();

    // a1 leaves a, where it read the default full, for b with medium: one event. miniLayout is
    // false on both sides, so the total stays at 1.
    a1->setParent(b);
    EXPECT_EQ(a1->changes(Key::paneChrome), 1);
    EXPECT_EQ(a1->allChanges(), 1);
    EXPECT_EQ(EnvironmentValues::paneChrome(a1), PaneChrome::medium);
    for (Probe *probe : {&root, a, b, b1})
        EXPECT_EQ(probe->allChanges(), 0);

    resetCounts();
    b1->setParent(b); // no move at all
    Probe *b2 = new Probe(b);
    // b2 is not in all(), so its count is cleared by hand. It reads medium from b, first directly
    // and then through b1.
    b2->resetCounts();
    b2->setParent(b1); // the same value either side
    EXPECT_EQ(b1->allChanges(), 0);
    EXPECT_EQ(b2->allChanges(), 0);

    resetCounts();
    b->setParent(&other); // a subtree: b keeps its own chrome, the mini flag reaches all of it
    for (Probe *probe : {b, b1, a1}) {
        EXPECT_EQ(probe->changes(Key::miniLayout), 1);
        EXPECT_EQ(probe->changes(Key::paneChrome), 0);
        EXPECT_TRUE(EnvironmentValues::miniLayout(probe));
    }
    EXPECT_EQ(b2->changes(Key::miniLayout), 1);

    resetCounts();
    a1->setParent(nullptr); // a window of its own: the defaults
    EXPECT_EQ(a1->changes(Key::miniLayout), 1);
    EXPECT_EQ(a1->changes(Key::paneChrome), 1);
    EXPECT_EQ(EnvironmentValues::paneChrome(a1), PaneChrome::full);
    // Without a parent nothing else would delete a1.
    delete a1;
}

TEST_F(EnvironmentValuesTest, ADestroyedSetterLeavesNothingBehind)
{
    // Heap blocks of one size come back at the same address: a value kept by address would
    // reappear on the next widget built there.
    for (int i = 0; i < 20; ++i) {
        auto *setter = new QWidget;
        EnvironmentValues::setPaneChrome(setter, PaneChrome::compact);
        EnvironmentValues::setTreeBeside(setter, true);
        delete setter;
        // Built right after the delete and of the same size, so the allocator may hand out the
        // block just freed. It is not bound to, hence the repeated rounds.
        auto *fresh = new QWidget;
        EXPECT_EQ(EnvironmentValues::paneChrome(fresh), PaneChrome::full);
        EXPECT_FALSE(EnvironmentValues::treeBeside(fresh));
        delete fresh;
    }
}

} // namespace
} // namespace wf::test
