/*
 * Fills the table with links of chosen status and time left, then checks it from two sides: the
 * cells and roles its model reports, and what clicks and menus do. The copy, open and revoke
 * actions append the link's id to three lists, so a test can tell which action ran for which link.
 * Selection is watched through the selectionChanged signal, which should speak for the user and
 * stay silent when the page sets the selection itself. A model tester is attached for the whole
 * life of each test and checks the model while the links change.
 */
#include "share/widgets/SharedLinksTable.h"

#include "account/MakerServices.h"
#include "platform/DefaultsStore.h"
#include "share/SentLinks.h"
#include "share/SharedLinksModel.h"
#include "support/TestSupport.h"

#include <QtTest/QAbstractItemModelTester>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QMenu>

#include <gtest/gtest.h>

namespace wf {
namespace {

// A negative `secondsLeft` makes an expired link even with the default status.
ShareSummary linkOf(const QString &id, qint64 secondsLeft, ShareStatus status = ShareStatus::ready)
{
    return test::sentLink(id, secondsLeft, status);
}

// Well outside the last day, so these links are neither expired nor close to it.
constexpr qint64 kDays3 = 3 * 86'400;

class SharedLinksTableTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The table is a member and already constructed by now, so this store serves just what is
        // read from here on.
        platform::DefaultsStore::setShared(&settings);
        // The order matters: copy, open, revoke. Each callback keeps the id alone, which is enough
        // to identify the row.
        table.setActions({[this](const ShareSummary &link) { copied.append(link.id); },
                          [this](const ShareSummary &link) { opened.append(link.id); },
                          [this](const ShareSummary &link) { revoked.append(link.id); }});
        table.resize(900, 400);
        // Mouse tests aim at visualRect() and the viewport, which need a laid-out table of known
        // size.
        table.show();
    }
    void TearDown() override
    {
        platform::DefaultsStore::setShared(nullptr);
    }
    QModelIndex at(int row, int column) const { return table.linksModel()->index(row, column); }

    test::SentLinksDesk desk;
    platform::MemoryDefaultsStore settings;
    SharedLinksTable table;
    // Has to follow `table`, whose model it takes. In Fatal mode an inconsistent model aborts the
    // run instead of adding a failure.
    QAbstractItemModelTester tester{table.linksModel(), QAbstractItemModelTester::FailureReportingMode::Fatal};
    QStringList copied, opened, revoked;
};

TEST_F(SharedLinksTableTest, OnlyAChangedFieldReloadsTheRows)
{
    QList<ShareSummary> links{linkOf(QStringLiteral("a"), kDays3), linkOf(QStringLiteral("b"), kDays3)};
    table.setLinks(links);
    QSignalSpy resets(table.linksModel(), &QAbstractItemModel::modelReset);
    // A separate list with equal contents: links are compared by value, and no reset may follow. A
    // needless one would cost the view its selection.
    table.setLinks(QList<ShareSummary>(links));
    EXPECT_EQ(resets.count(), 0);
    // One field of one link is enough to count as a change, and it causes a single reset.
    links[1].downloadCount = 7;
    table.setLinks(links);
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(at(1, SharedLinksModel::downloadsColumn).data().toString(), QLocale().toString(7));
    // The role holds combined alignment flags, so the horizontal one is masked out before
    // comparing.
    EXPECT_EQ(table.linksModel()->headerData(SharedLinksModel::downloadsColumn, Qt::Horizontal, Qt::TextAlignmentRole).toInt() & Qt::AlignRight,
              Qt::AlignRight);
}

TEST_F(SharedLinksTableTest, ASelectionFromThePageIsNeverReportedBack)
{
    table.setLinks({linkOf(QStringLiteral("a"), kDays3), linkOf(QStringLiteral("b"), kDays3)});
    QSignalSpy reported(&table, &SharedLinksTable::selectionChanged);
    // Selects the row without a signal. Reporting it back would make the page answer its own
    // change.
    table.setSelectedId(QStringLiteral("b"));
    EXPECT_EQ(table.selectionModel()->selectedRows().value(0).row(), 1);
    // An id that is not in the list clears the selection, again silently.
    table.setSelectedId(QStringLiteral("gone"));
    EXPECT_FALSE(table.selectionModel()->hasSelection());
    table.setSelectedId(QStringLiteral("a"));
    EXPECT_EQ(reported.count(), 0);

    // Row "a" is selected at this point, so clicking "b" is a real change by the user and gives
    // the one expected report.
    QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, table.visualRect(at(1, 0)).center());
    ASSERT_EQ(reported.count(), 1);
    EXPECT_EQ(reported.front().front().toString(), QStringLiteral("b"));
}

TEST_F(SharedLinksTableTest, TheMenuSelectsItsRowAndActsOnlyOnActiveLinks)
{
    table.setLinks({linkOf(QStringLiteral("live"), kDays3), linkOf(QStringLiteral("old"), -60)});
    QSignalSpy reported(&table, &SharedLinksTable::selectionChanged);
    // With two links the valid rows are 0 and 1. Both 2 and -1 give a null menu, which a caller
    // has to check for.
    EXPECT_FALSE(table.menuForRow(2)) << "no menu below the last row";
    EXPECT_FALSE(table.menuForRow(-1));

    // Unlike setSelectedId(), asking for a menu counts as the user's selection and is reported, so
    // the selected row and the menu's link agree.
    std::unique_ptr<QMenu> menu = table.menuForRow(1);
    ASSERT_TRUE(menu);
    ASSERT_EQ(reported.count(), 1) << "the clicked row became the selection first";
    EXPECT_EQ(reported.front().front().toString(), QStringLiteral("old"));
    QStringList titles;
    for (QAction *action : menu->actions()) {
        titles.append(action->isSeparator() ? QStringLiteral("-") : action->text());
        if (!action->isSeparator()) {
            // "old" expired a minute ago: its entries are still listed but disabled, so the menu
            // keeps its shape.
            EXPECT_FALSE(action->isEnabled()) << action->text().toStdString();
        }
    }
    EXPECT_EQ(titles, (QStringList{QStringLiteral("Copy Link"), QStringLiteral("Open Page"), QStringLiteral("-"), QStringLiteral("Revoke")}));

    menu = table.menuForRow(0);
    for (QAction *action : menu->actions())
        if (!action->isSeparator()) {
            EXPECT_TRUE(action->isEnabled());
            // Triggers Copy Link, Open Page and Revoke in turn. Each list must then hold "live"
            // once, which shows that every entry is wired to its own callback.
            action->trigger();
        }
    EXPECT_EQ(copied, QStringList{QStringLiteral("live")});
    EXPECT_EQ(opened, QStringList{QStringLiteral("live")});
    EXPECT_EQ(revoked, QStringList{QStringLiteral("live")});
}

TEST_F(SharedLinksTableTest, ADoubleClickCopiesOnlyAnActiveLink)
{
    table.setLinks({linkOf(QStringLiteral("live"), kDays3), linkOf(QStringLiteral("old"), -60),
                    linkOf(QStringLiteral("paused"), kDays3, ShareStatus::suspended)});
    // Row 1 is expired and row 2 is suspended with three days left, so time remaining alone does
    // not make a link active.
    for (int row : {1, 2})
        QTest::mouseDClick(table.viewport(), Qt::LeftButton, {}, table.visualRect(at(row, 1)).center());
    // Five pixels above the bottom edge lies blank space, as three rows do not fill the table. A
    // double click there hits no link.
    QTest::mouseDClick(table.viewport(), Qt::LeftButton, {}, QPoint(10, table.viewport()->height() - 5));
    EXPECT_TRUE(copied.isEmpty());
    QTest::mouseDClick(table.viewport(), Qt::LeftButton, {}, table.visualRect(at(0, 1)).center());
    EXPECT_EQ(copied, QStringList{QStringLiteral("live")});
}

TEST_F(SharedLinksTableTest, ExpiresTurnsOrangeInTheLastDay)
{
    // The limit is 24 hours, or 86,400 seconds: 82,800 is inside and 90,000 outside. An hour of
    // margin on both sides keeps the time the test takes from mattering.
    table.setLinks({linkOf(QStringLiteral("23h"), 23 * 3600), linkOf(QStringLiteral("25h"), 25 * 3600), linkOf(QStringLiteral("old"), -60)});
    EXPECT_TRUE(at(0, SharedLinksModel::expiresColumn).data(SharedLinksModel::expiresSoonRole).toBool());
    EXPECT_FALSE(at(1, SharedLinksModel::expiresColumn).data(SharedLinksModel::expiresSoonRole).toBool());
    // An expired link is past the warning and shows the word instead.
    EXPECT_FALSE(at(2, SharedLinksModel::expiresColumn).data(SharedLinksModel::expiresSoonRole).toBool());
    EXPECT_EQ(at(2, SharedLinksModel::expiresColumn).data().toString(), QStringLiteral("Expired"));
}

TEST_F(SharedLinksTableTest, TheLinkColumnShowsTheHostTheIdAndTheBadges)
{
    ShareSummary locked = linkOf(QStringLiteral("locked"), kDays3);
    locked.hasPassword = true;
    ShareSummary sealed = linkOf(QStringLiteral("sealed"), kDays3);
    sealed.encrypted = true;
    ShareSummary hostless = linkOf(QStringLiteral("nohost"), kDays3);
    // A relative URL has no host, so the column falls back to the configured share host. The "/s/"
    // part of the path does not appear in the text.
    hostless.url = QUrl(QStringLiteral("/s/nohost"));
    table.setLinks({locked, sealed, hostless});
    EXPECT_TRUE(at(0, 1).data(SharedLinksModel::passwordRole).toBool());
    EXPECT_FALSE(at(0, 1).data(SharedLinksModel::encryptedRole).toBool());
    EXPECT_TRUE(at(1, 1).data(SharedLinksModel::encryptedRole).toBool());
    EXPECT_FALSE(at(1, 1).data(SharedLinksModel::passwordRole).toBool());
    EXPECT_EQ(at(0, 1).data().toString(), QStringLiteral("wrenfold.link/locked"));
    // Stops here if there is no host, since the expectation below would shrink to "/nohost" and
    // prove little about the fallback.
    ASSERT_FALSE(MakerServices::shareHost().isEmpty());
    EXPECT_EQ(at(2, 1).data().toString(), MakerServices::shareHost() + QStringLiteral("/nohost"));
    // A link without its key is named "Encrypted file", which has no extension.
    EXPECT_EQ(at(1, 0).data().toString(), QStringLiteral("Encrypted file"));
    // Without an extension the generic icon is used, while the link in row 0 keeps its PDF icon.
    EXPECT_EQ(at(1, 0).data(SharedLinksModel::iconNameRole).toString(), QStringLiteral("application-octet-stream"));
    EXPECT_EQ(at(0, 0).data(SharedLinksModel::iconNameRole).toString(), QStringLiteral("application-pdf"));
    // Rendering into a pixmap runs the painting code for the badges and icons. The image is not
    // examined, so this catches crashes but not wrong drawing.
    table.grab(); // every cell kind draws
}

TEST_F(SharedLinksTableTest, TheIconScaleSetsRowsIconsAndFonts)
{
    // One link is needed because rowHeight(0) has to have a row to measure.
    table.setLinks({linkOf(QStringLiteral("a"), kDays3)});
    const struct {
        double scale;
        int row, icon, font;
    } cases[] = {{40, 18, 14, 11}, {72, 20, 18, 13}, {160, 30, 26, 13}};
    // Rescales the same filled table, so existing rows must follow. From 72 to 160 the row grows
    // from 20 to 30 and the icon from 18 to 26, but the font stays at 13.
    for (const auto &c : cases) {
        table.setIconScale(c.scale);
        EXPECT_EQ(table.rowHeight(0), c.row) << c.scale;
        EXPECT_EQ(table.iconSide(), c.icon) << c.scale;
        EXPECT_EQ(table.baseFontSize(), c.font) << c.scale;
    }
}

} // namespace
} // namespace wf
