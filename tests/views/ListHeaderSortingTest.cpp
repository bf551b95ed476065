// Sorting from the list header: clicks and Shift-clicks on real sections of a list over a real
// folder, the pane's sort fields they leave, the tie-breaker's chevron as the sections'
// accessible description, and how often the header's sort state is written.

#include "ListTableSupport.h"

#include "ui/ControlColors.h"
#include "views/widgets/ListHeaderView.h"

#include <QtTest/QTest>

using namespace wf;
using namespace wf::test;
using Coordinator = FileTableView::Coordinator;
using Column = FileTableView::Column;

namespace {

class ListHeaderSorting : public ListTest
{
protected:
    void SetUp() override
    {
        ListTest::SetUp();
        tree.file(QStringLiteral("a.txt"), "12345");
        tree.file(QStringLiteral("b.txt"), "1");
        tree.dir(QStringLiteral("c"));
    }
    TempTree tree;
};

ListHeaderView *headerOf(ListPane &list)
{
    return qobject_cast<ListHeaderView *>(list.coordinator()->tableView()->horizontalHeader());
}

/// Clicks the middle of a column's section, as a person would.
void clickHeader(ListPane &list, Column column, Qt::KeyboardModifiers modifiers = {})
{
    ListHeaderView *header = headerOf(list);
    const int section = list.coordinator()->sectionOf(column);
    ASSERT_GE(section, 0);
    const QPoint at(header->sectionViewportPosition(section) + header->sectionSize(section) / 2, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, modifiers, at);
    list.settle();
}

/// The chevron as a screen reader hears it: the accessible description of a section.
QString chevronOf(ListPane &list, Column column)
{
    return list.coordinator()
        ->headerData(list.coordinator()->sectionOf(column), Qt::Horizontal, Qt::AccessibleDescriptionRole)
        .toString();
}

} // namespace

TEST_F(ListHeaderSorting, ClicksAndShiftClicksSetThePanesSortAndTheMarks)
{
    ListPane list(tree.path());
    ListHeaderView *header = headerOf(list);
    ASSERT_TRUE(header);
    Coordinator *c = list.coordinator();
    const QString up = QStringLiteral("then ascending");
    const QString down = QStringLiteral("then descending");

    struct Step {
        const char *name;
        Column column;
        Qt::KeyboardModifiers modifiers;
        SortKey key;
        bool ascending;
        std::optional<SortKey> secondary;
        bool secondaryAscending;
        Column indicated;
        Qt::SortOrder order;
        QString sizeChevron;
        QString kindChevron;
    };
    const Step steps[] = {
        {"the primary column flips", Column::name, {}, SortKey::name, false, std::nullopt, true, Column::name,
         Qt::DescendingOrder, {}, {}},
        {"another column sorts ascending", Column::modified, {}, SortKey::modified, true, std::nullopt, true,
         Column::modified, Qt::AscendingOrder, {}, {}},
        {"shift on another column: tie-breaker ascending", Column::size, Qt::ShiftModifier, SortKey::modified, true,
         SortKey::size, true, Column::modified, Qt::AscendingOrder, up, {}},
        {"shift on it again: down, the primary stays", Column::size, Qt::ShiftModifier, SortKey::modified, true,
         SortKey::size, false, Column::modified, Qt::AscendingOrder, down, {}},
        {"a new tie-breaker takes the chevron", Column::kind, Qt::ShiftModifier, SortKey::modified, true,
         SortKey::kind, true, Column::modified, Qt::AscendingOrder, {}, up},
        {"shift on the primary is a plain click", Column::modified, Qt::ShiftModifier, SortKey::modified, false,
         SortKey::kind, true, Column::modified, Qt::DescendingOrder, {}, up},
    };
    for (const Step &step : steps) {
        clickHeader(list, step.column, step.modifiers);
        EXPECT_EQ(list.pane->sortKey(), step.key) << step.name;
        EXPECT_EQ(list.pane->sortAscending(), step.ascending) << step.name;
        EXPECT_EQ(list.pane->secondarySortKey(), step.secondary) << step.name;
        if (step.secondary) {
            EXPECT_EQ(list.pane->secondarySortAscending(), step.secondaryAscending) << step.name;
        }
        // Whatever Qt flipped on its own, the header shows the pane's state.
        EXPECT_EQ(header->sortIndicatorSection(), c->sectionOf(step.indicated)) << step.name;
        EXPECT_EQ(header->sortIndicatorOrder(), step.order) << step.name;
        EXPECT_EQ(chevronOf(list, Column::size), step.sizeChevron) << step.name;
        EXPECT_EQ(chevronOf(list, Column::kind), step.kindChevron) << step.name;
        EXPECT_EQ(chevronOf(list, Column::name), QString()) << step.name;
        EXPECT_FALSE(c->applyingSortDescriptors) << step.name;
    }
    // The header paints the primary indicator itself: the strip at the right end of the primary
    // section differs from the same strip of a section without one.
    const QImage picture = header->grab().toImage();
    const auto strip = [&](Column column) {
        const int section = c->sectionOf(column);
        const int right = header->sectionViewportPosition(section) + header->sectionSize(section);
        const int size = ListHeaderView::kIndicatorSize, inset = ListHeaderView::kIndicatorInset;
        return picture.copy(QRect(right - inset - size, (header->height() - size) / 2, size, size));
    };
    EXPECT_NE(strip(Column::modified), strip(Column::name));
}

TEST_F(ListHeaderSorting, RankedResultsShowNoMarksAndTheFirstClickLeavesThem)
{
    ListPane list(tree.path());
    ListHeaderView *header = headerOf(list);
    list.pane->setSecondarySortKey(SortKey::size);
    list.settle();
    ASSERT_TRUE(header->tieBreaker());

    list.pane->setIsSearching(true);
    list.pane->setSearchIsRanked(true);
    list.settle();
    list.coordinator()->applySortIndicators();
    EXPECT_EQ(header->sortIndicatorSection(), -1);
    EXPECT_FALSE(header->tieBreaker());
    for (Column column : list.coordinator()->columns())
        EXPECT_EQ(chevronOf(list, column), QString()) << FileTableView::rawValue(column).toStdString();

    const bool ascending = list.pane->sortAscending();
    clickHeader(list, Column::name);
    EXPECT_FALSE(list.pane->searchIsRanked());
    EXPECT_EQ(list.pane->sortKey(), SortKey::name);
    EXPECT_EQ(list.pane->sortAscending(), ascending) << "the first click only leaves relevance order";
    EXPECT_EQ(header->sortIndicatorSection(), list.coordinator()->sectionOf(Column::name));
}

TEST_F(ListHeaderSorting, AKeyWithoutAColumnAndAnUnchangedStateWriteNothing)
{
    ListPane list(tree.path());
    Coordinator *c = list.coordinator();
    ListHeaderView *header = headerOf(list);
    c->applySortIndicators();
    const int writes = c->sortDescriptorWrites();
    const int section = header->sortIndicatorSection();
    c->applySortIndicators();
    c->applySortIndicators();
    EXPECT_EQ(c->sortDescriptorWrites(), writes) << "an unchanged state";

    // Date Added has no column in the standard layout: the header keeps what it shows.
    ASSERT_EQ(c->sectionOf(Column::dateAdded), -1);
    list.pane->setSortKey(SortKey::dateAdded);
    list.settle();
    c->applySortIndicators();
    EXPECT_EQ(c->sortDescriptorWrites(), writes);
    EXPECT_EQ(header->sortIndicatorSection(), section);

    list.pane->setSortKey(SortKey::size);
    list.settle();
    EXPECT_EQ(c->sortDescriptorWrites(), writes + 1);
    EXPECT_EQ(header->sortIndicatorSection(), c->sectionOf(Column::size));
}

// The titles stand over their cells, which read from the leading edge: a title's first ink
// lies near its section's leading edge, not in the middle of a wide column.
TEST_F(ListHeaderSorting, TheHeaderIsFlatOnTheListsGround)
{
    ListPane list(tree.path());
    ListHeaderView *header = headerOf(list);
    ASSERT_TRUE(header);
    const QImage drawn = header->grab().toImage();
    const double scale = double(drawn.width()) / header->width();
    const auto at = [&](int x, int y) { return drawn.pixelColor(int(x * scale), int(y * scale)); };
    const QColor ground = ControlColors::content();
    for (const Column column : {Column::size, Column::kind}) {
        const int section = list.coordinator()->sectionOf(column);
        ASSERT_GE(section, 0);
        SCOPED_TRACE(header->model()->headerData(section, Qt::Horizontal).toString().toStdString());
        // Past the title, before the sort mark's room: the ground alone, top to bottom.
        const int x = header->sectionViewportPosition(section) + header->sectionSize(section) - ListHeaderView::kIndicatorInset
                      - ListHeaderView::kIndicatorSize - 4;
        for (int y = 1; y < header->height() - 2; ++y) {
            const QColor pixel = at(x, y);
            EXPECT_LE(std::abs(qGray(pixel.rgb()) - qGray(ground.rgb())), 3) << "a raised button's shading at y " << y;
        }
    }
    // A hairline under the titles.
    const QColor line = at(header->width() / 2, header->height() - 1);
    EXPECT_GE(std::abs(qGray(line.rgb()) - qGray(ground.rgb())), 8);
}

TEST_F(ListHeaderSorting, TitlesStandAtTheLeadingEdgeOfTheirColumns)
{
    ListPane list(tree.path());
    ListHeaderView *header = headerOf(list);
    ASSERT_TRUE(header);
    const QImage drawn = header->grab().toImage();
    const QColor ground = drawn.pixelColor(header->width() - 2, 2);
    for (const Column column : {Column::size, Column::kind}) {
        const int section = list.coordinator()->sectionOf(column);
        ASSERT_GE(section, 0);
        const int left = header->sectionViewportPosition(section);
        const int width = header->sectionSize(section);
        ASSERT_GT(width, 60) << "too narrow to tell";
        SCOPED_TRACE(header->model()->headerData(section, Qt::Horizontal).toString().toStdString());
        // Past the divider at the section's leading edge, the first column that differs from the ground.
        int ink = -1;
        for (int x = left + 3; x < left + width - ListHeaderView::kIndicatorInset - ListHeaderView::kIndicatorSize && ink < 0; ++x) {
            for (int y = 3; y < drawn.height() - 3; ++y) {
                if (qAbs(qGray(drawn.pixel(x * drawn.width() / header->width(), y * drawn.height() / header->height())) - qGray(ground.rgb())) > 60) {
                    ink = x;
                    break;
                }
            }
        }
        ASSERT_GE(ink, 0) << "no title drawn";
        EXPECT_LT(ink - left, 16) << "the title starts " << ink - left << " px into its section";
    }
}
