// The slow-click rule on its own (a clock in seconds passed in), and on a real list over a real
// folder, clicked with QTest under a manual monotonic clock.

#include "ListTableSupport.h"

#include "platform/TimeSource.h"
#include "views/SlowClickRename.h"
#include "views/widgets/FileTableNameDelegate.h"

#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>

#include <chrono>

using namespace wf;
using namespace wf::test;
using namespace std::chrono_literals;

namespace {

const QUrl kA(QStringLiteral("file:///f/a"));
const QUrl kB(QStringLiteral("file:///f/b"));

} // namespace

TEST(SlowClickRenameRule, EachClickReplacesTheRecordAndOnlyASlowSecondClickRenames)
{
    struct Click {
        QUrl url;
        bool wasSelected;
        bool onName;
        double time;
        bool renames;
    };
    struct Case {
        const char *name;
        std::vector<Click> clicks;
    };
    const Case cases[] = {
        {"0.3 s apart, then 0.5 s later",
         {{kA, true, true, 0, false}, {kA, true, true, 0.3, false}, {kA, true, true, 0.8, true}}},
        {"exactly 0.4 s", {{kA, true, true, 10, false}, {kA, true, true, 10.4, true}}},
        {"exactly 1.5 s", {{kA, true, true, 10, false}, {kA, true, true, 11.5, true}}},
        {"1.6 s is too late", {{kA, true, true, 10, false}, {kA, true, true, 11.6, false}}},
        {"a first click on an unselected item records it",
         {{kA, false, true, 0, false}, {kA, true, true, 0.6, true}}},
        {"another item in between", {{kA, true, true, 0, false}, {kB, true, true, 0.2, false}, {kA, true, true, 0.8, false}}},
        {"beside the name", {{kA, true, false, 0, false}, {kA, true, false, 0.6, false}, {kA, true, true, 1.2, true}}},
        {"the second on an unselected row", {{kA, true, true, 0, false}, {kA, false, true, 0.6, false}}},
        {"one click after a rename starts over", {{kA, true, true, 0, false}, {kA, true, true, 0.6, true}, {kA, true, true, 2.5, false}}},
    };
    for (const Case &c : cases) {
        SlowClickRename rule;
        int at = 0;
        for (const Click &click : c.clicks) {
            EXPECT_EQ(rule.noteClick(click.url, click.wasSelected, click.onName, click.time), click.renames)
                << c.name << ", click " << at;
            EXPECT_EQ(rule.last, (SlowClickRename::Click{click.url, click.time})) << c.name << ", click " << at;
            ++at;
        }
    }

    // A double click clears the record; a click while the field is open only records.
    SlowClickRename rule;
    rule.noteClick(kA, true, true, 0);
    rule.last.reset();
    EXPECT_FALSE(rule.noteClick(kA, true, true, 0.6));
    rule.record(kA, 5);
    EXPECT_TRUE(rule.noteClick(kA, true, true, 5.5));
}

TEST(SlowClickRenameRule, TheNameIsHitAcrossItsTextAndNeverBeyondTheField)
{
    const QRectF field(30, 2, 100, 16);
    struct Case {
        const char *name;
        double advance;
        QPointF point;
        bool hit;
    };
    const Case cases[] = {
        {"on the text", 40.2, {35, 10}, true},
        {"the origin edge", 40.2, {30, 2}, true},
        {"inside the slack", 40.2, {30 + 41 + 3.9, 10}, true},
        {"past the slack", 40.2, {30 + 41 + 4, 10}, false},
        {"left of the field (the icon)", 40.2, {29.9, 10}, false},
        {"below the field", 40.2, {35, 18}, false},
        {"a long name across the field", 500, {129.9, 10}, true},
        {"a long name not beyond it", 500, {130, 10}, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SlowClickRename::hitsName(field, c.advance, c.point), c.hit) << c.name;
    EXPECT_FALSE(SlowClickRename::hitsName(QRectF(), 40, {0, 0})) << "an empty field";
}

namespace {

class SlowClickList : public ListTest
{
protected:
    TempTree tree;
};

} // namespace

namespace {

/// A point on the drawn name of a row, 3 px in from its left edge.
QPoint namePoint(FileTableView::Coordinator *c, QTableView *table, const QString &name)
{
    int row = 0;
    while (row < c->rowCount() && (!c->itemAt(row) || c->itemAt(row)->name != name))
        ++row;
    const QModelIndex index = c->index(row, c->sectionOf(FileTableView::Column::name));
    const QRect cell = table->visualRect(index);
    const QRectF field = c->nameDelegate()->cell(index)->layout(cell.size()).name;
    return (field.translated(cell.topLeft()).topLeft() + QPointF(3, field.height() / 2)).toPoint();
}

} // namespace

TEST_F(SlowClickList, ASlowSecondClickOnTheNameOpensTheEditor)
{
    tree.file(QStringLiteral("alpha.txt"), "a");
    tree.file(QStringLiteral("beta.txt"), "b");
    ListPane list(tree.path());
    auto *table = qobject_cast<MarqueeTableView *>(list.coordinator()->tableView());
    ASSERT_TRUE(table);
    auto clock = std::make_shared<platform::ManualTimeSource>(100s);
    table->setTimeSource(clock);
    (void)table->grab();
    const QPoint alpha = namePoint(list.coordinator(), table, QStringLiteral("alpha.txt"));
    const QUrl alphaURL = platform::fileUrl(tree(QStringLiteral("alpha.txt")));

    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, alpha);
    list.settle();
    EXPECT_EQ(list.pane->selection(), QSet<QUrl>{alphaURL}) << "the first click selects";
    EXPECT_FALSE(list.pane->renamingURL());
    clock->advanceBy(600ms);
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, alpha);
    list.settle();
    EXPECT_EQ(list.pane->renamingURL(), std::optional(alphaURL));
    EXPECT_TRUE(waitUntil([&] {
        const QLineEdit *field = table->viewport()->findChild<QLineEdit *>();
        return field && field->isVisible();
    }, 5000))
        << "the rename editor opens";
}

TEST_F(SlowClickList, ADoubleClickNeitherRenamesNorLeavesARecord)
{
    tree.file(QStringLiteral("alpha.txt"), "a");
    ListTable list(tree.path());
    list.coordinator->connectTableCallbacks(&list.table);
    auto clock = std::make_shared<platform::ManualTimeSource>(100s);
    list.table.setTimeSource(clock);
    list.paint();
    const QPoint alpha = namePoint(list.coordinator.get(), &list.table, QStringLiteral("alpha.txt"));
    const QUrl alphaURL = list.url(QStringLiteral("alpha.txt"));

    list.pane->setSelection({alphaURL});
    list.coordinator->restoreTableSelection();
    // A double click as the window system sends it: press, release, double click, release.
    QWidget *viewport = list.table.viewport();
    const auto send = [&](QEvent::Type type, Qt::MouseButtons buttons) {
        QMouseEvent event(type, QPointF(alpha), QPointF(viewport->mapTo(viewport->window(), alpha)),
                          QPointF(viewport->mapToGlobal(alpha)), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(viewport, &event);
    };
    send(QEvent::MouseButtonPress, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, Qt::NoButton);
    send(QEvent::MouseButtonDblClick, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, Qt::NoButton);
    EXPECT_EQ(list.activated, QList<QUrl>{alphaURL});
    EXPECT_FALSE(list.pane->renamingURL());
    EXPECT_FALSE(list.coordinator->slowClick.last);

    clock->advanceBy(600ms);
    QTest::mouseClick(list.table.viewport(), Qt::LeftButton, {}, alpha);
    EXPECT_FALSE(list.pane->renamingURL()) << "a slow click right after a double click";
    clock->advanceBy(600ms);
    QTest::mouseClick(list.table.viewport(), Qt::LeftButton, {}, alpha);
    EXPECT_EQ(list.pane->renamingURL(), std::optional(alphaURL));
}
