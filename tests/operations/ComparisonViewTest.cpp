/*
 * Drives the side-by-side folder comparison through real widgets: files go into a temporary tree,
 * two panes list two of its folders, and the tests click, hover, scroll and trigger actions, then
 * read back statuses, counts, painted pixels and files on disk. The fixture's compare() builds the
 * window state first and then the view on its two panes, so nearly everything else in a test must
 * come after it. Copying, listing and opening partly finish in the background, which is why
 * results are polled with waitUntil while settle() covers pending events. Opening files, unpacking
 * archives, remote calls, mail storage and settings go through replaceable shared hooks, which
 * TearDown puts back so that one test doesn't leak into the next.
 */
#include "app/AppState.h"
#include "archives/ArchiveService.h"
#include "browser/BrowserState.h"
#include "views/ComparisonRowText.h"
#include "operations/FileOperations.h"
#include "operations/FileTransferService.h"
#include "operations/widgets/ComparisonBar.h"
#include "operations/widgets/ComparisonList.h"
#include "operations/widgets/ComparisonRibbons.h"
#include "operations/widgets/ComparisonRowDelegate.h"
#include "operations/widgets/ComparisonView.h"
#include "platform/Beep.h"
#include "platform/ByteCountFormatter.h"
#include "platform/DefaultsStore.h"
#include "platform/MailStore.h"
#include "platform/Paths.h"
#include "operations/RemoteOperations.h"
#include "ui/ControlColors.h"
#include "window/PaneSlot.h"
#include "window/widgets/AddressChips.h"
#include "window/widgets/Breadcrumb.h"
#include "window/widgets/CrumbRow.h"

#include "support/TestSupport.h"

#include <QtCore/QDir>
#include <QtGui/QImage>
#include <QtGui/QMouseEvent>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractItemView>
#include <QtWidgets/QApplication>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QToolButton>

#include <gtest/gtest.h>

#include <algorithm>

namespace wf::test {
namespace {

using Status = ComparisonStatus;

/// How far apart two colours are, the largest channel difference.
// The text of the last chip of an address bar's row: the folder it stands in.
QString lastCrumb(const Breadcrumb *bar)
{
    // A row without chips gives an empty string, so a wrong address bar shows up as a failed text
    // comparison and not as a crash.
    const RowChip *chip = bar->crumbRow()->lastChip();
    return chip ? chip->text() : QString();
}

int distance(QColor a, QColor b)
{
    // The largest difference is used, not a sum, so a tolerance reads as "no channel is off by
    // more than this". For (255, 0, 0) and (250, 20, 0) the result is 20. Alpha is ignored, so
    // translucent colours must be blended first.
    return std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue())});
}

/// `over` with its alpha laid on the opaque `under`.
QColor blended(QColor under, QColor over)
{
    // Ordinary source-over mixing per channel: black at alpha 0.25 over white gives 1 × 0.75 + 0 ×
    // 0.25 = 0.75 in each channel. The result is opaque, which lets it be compared with a pixel of
    // a grabbed image.
    const double a = over.alphaF();
    return QColor::fromRgbF(float(under.redF() * (1 - a) + over.redF() * a), float(under.greenF() * (1 - a) + over.greenF() * a),
                            float(under.blueF() * (1 - a) + over.blueF() * a));
}

// Owns the settings store, the files, the window state and the view of one test. The view works on
// raw pointers to panes that belong to the window state, so the view has to go first whenever
// either is replaced or destroyed.
class ComparisonViewTest : public ::testing::Test
{
protected:
    platform::MemoryDefaultsStore defaults;
    TempTree tree;
    std::unique_ptr<AppState> app;
    std::unique_ptr<ComparisonView> view;

    void SetUp() override
    {
        platform::DefaultsStore::setShared(&defaults);
        // Has to be in the store before compare() creates the AppState, so that the panes come
        // from the test's folders and not from a saved session.
        defaults.setBool(QStringLiteral("Wrenfold.settings.restoreSession"), false);
        // The beep counter is global to the process; starting from zero lets a test expect an
        // exact number.
        platform::resetBeepCount();
    }
    void TearDown() override
    {
        // The view goes before the app because it points into the app's panes.
        view.reset();
        app.reset();
        // Background work may still be running for the destroyed objects. The pools are emptied
        // first, then the events they posted are delivered, and last the deleteLater() requests,
        // which processEvents() alone doesn't carry out here because no event loop is running.
        drainPools();
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        FileOperations::setWorkspaceOpenerForTesting({});
        ArchiveService::setExtractForTesting({});
        RemoteOperations::setScriptForTesting({});
        platform::MailStore::setShared(nullptr);
        // The shared pointer refers to the fixture's own store, which dies with the fixture, so it
        // must be cleared by the end of the test.
        platform::DefaultsStore::setShared(nullptr);
    }

    // Goes through the canonical path so that the tests can compare these URLs with the panes' own
    // by plain equality, even if the temporary folder is reached by a symbolic link.
    QUrl url(const QString &relative) const { return platform::fileUrl(platform::canonicalPath(tree(relative))); }

    /// Whether the pane shows the listing of its location.
    static bool listed(BrowserState *pane) { return !pane->isLoading() && pane->listedURL() == pane->currentURL(); }

    // Pane 0 is the left side and pane 1 the right, the same order as the ComparisonPair in
    // compare(). Both accessors need the app that compare() creates.
    BrowserState *left() const { return app->panes().at(0)->browser(); }
    BrowserState *right() const { return app->panes().at(1)->browser(); }

    /// A window with two panes on `leftFolder` and `rightFolder`, both listed, compared in a
    /// view of its own.
    void compare(const QUrl &leftFolder, const QUrl &rightFolder, QSize size = {900, 600})
    {
        // Drops the previous view before the next line replaces the app under it. This is what
        // lets one test call compare() several times.
        view.reset();
        app = std::make_unique<AppState>(leftFolder);
        app->setPaneLayout(PaneLayout::row2, {rightFolder});
        // ASSERT macros return from the function they stand in, which is why this helper returns
        // void.
        ASSERT_EQ(app->panes().size(), 2);
        // The panes list their folders once their views ask; here the test asks.
        left()->reload();
        right()->reload();
        // Both listings must be complete before the view is built; otherwise the first statuses
        // would be taken from a half-filled pane and names would look one-sided.
        ASSERT_TRUE(waitUntil([&] { return listed(left()) && listed(right()); }));
        app->setComparison(AppState::ComparisonPair{0, 1});
        // The ribbon test relies on the 64 passed here: it expects the two ends of a ribbon to be
        // at least that far apart.
        view = std::make_unique<ComparisonView>(left(), right(), app.get(), 64);
        view->resize(size);
        view->show();
        settle();
    }
    /// Lets the view compare again and lay out.
    void settle()
    {
        // Handling one event can queue another, such as a layout after a model change, so a few
        // passes are made. This doesn't wait for background work; anything that depends on the
        // pools or the disk needs waitUntil.
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }

    // Matches the exact spelling, although the comparison itself pairs names without regard to
    // case: "Changed.txt" is found on the left, "changed.txt" on the right. Returns -1 for a name
    // that has no row.
    static int rowOf(ComparisonListView *list, const QString &name)
    {
        const ComparisonListModel *model = list->comparisonModel();
        for (int row = 0; row < model->rowCount(); ++row) {
            if (model->item(row).name == name)
                return row;
        }
        return -1;
    }
    static QRect rowRect(ComparisonListView *list, const QString &name)
    {
        const int row = rowOf(list, name);
        // An EXPECT, since ASSERT can't be used in a function that returns a value. A missing name
        // is recorded as a failure and the caller gets an empty rectangle. The rectangle is in
        // viewport coordinates, the ones the mouse helpers and grabbed images use.
        EXPECT_GE(row, 0) << name.toStdString();
        return row < 0 ? QRect() : list->visualRect(list->comparisonModel()->index(row));
    }
    /// A double click as the window system delivers it: a click, then a press that is a
    /// double click, then its release.
    static void doubleClick(ComparisonListView *list, QPoint at)
    {
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
        QMouseEvent twice(QEvent::MouseButtonDblClick, at, list->viewport()->mapToGlobal(at), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        // sendEvent() delivers before it returns and doesn't take ownership, so the event may live
        // on the stack. The viewport is the target because item views receive their mouse events
        // there.
        QApplication::sendEvent(list->viewport(), &twice);
        QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, at);
    }
    /// The list's viewport as drawn now.
    static QImage shot(ComparisonListView *list) { return list->viewport()->grab().toImage(); }
    static QStringList names(ComparisonListView *list)
    {
        // In row order, so comparing the result with a list also checks the order; callers that
        // don't care use contains().
        QStringList all;
        for (int row = 0; row < list->comparisonModel()->rowCount(); ++row)
            all << list->comparisonModel()->item(row).name;
        return all;
    }
    /// The names the last paint joined by ribbons, sorted.
    QStringList ribbonNames()
    {
        // The grab forces a paint, without which lastPainted() would still describe the state
        // before the latest scroll or listing. Sorting below makes the result independent of the
        // order of painting.
        view->grab();
        QStringList joined;
        for (const ComparisonRibbons::Ribbon &ribbon : view->ribbons()->lastPainted())
            joined << ribbon.name;
        joined.sort();
        return joined;
    }
};

TEST(ComparisonRowTextTest, SizeAndDateTexts)
{
    struct Case {
        const char *name;
        bool folder;
        // Empty means that no size is known, which differs from a size of 0: the first shows a
        // dash, the second a formatted zero.
        std::optional<qint64> size;
        bool dated;
        QString sizeText;
    };
    const Case cases[] = {
        {"a folder", true, std::nullopt, true, QStringLiteral("\u2014")},
        {"a file without a size", false, std::nullopt, true, QStringLiteral("\u2014")},
        {"an empty file", false, 0, false, platform::formattedByteCount(0)},
        {"a file", false, 1'500'000, true, platform::formattedByteCount(1'500'000)},
    };
    // The values are picked so that "07" can only come from the seconds: the hour is 09, the
    // minute 08, and the day is expected without a leading zero.
    const QDateTime when(QDate(2024, 3, 7), QTime(9, 8, 7));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FileItem item;
        item.name = QStringLiteral("x");
        item.isDirectory = c.folder;
        item.size = c.size;
        // An item without a date keeps its default modifiedDate, which must lead to an empty text
        // and not to some placeholder date.
        if (c.dated)
            item.modifiedDate = when;
        EXPECT_EQ(ComparisonRowText::sizeText(item), c.sizeText);
        if (c.dated) {
            // Day, abbreviated month, year, and the time with its seconds.
            const QString date = ComparisonRowText::dateText(item);
            // The month is looked up in the default locale, so the test doesn't depend on the
            // language of the machine it runs on.
            EXPECT_TRUE(date.contains(QLocale().monthName(3, QLocale::ShortFormat))) << date.toStdString();
            EXPECT_TRUE(date.contains(QStringLiteral("2024")));
            EXPECT_TRUE(date.contains(QStringLiteral("07"))) << "seconds: " << date.toStdString();
        } else {
            EXPECT_TRUE(ComparisonRowText::dateText(item).isEmpty());
        }
    }
    // No time zone in the time, whatever the locale's long format carries.
    EXPECT_EQ(ComparisonRowText::dateFormat(QLocale::c()), QStringLiteral("d MMM yyyy HH:mm:ss"));
    // In Qt's format strings a t stands for the time zone. The check looks for the bare letter, so
    // it would also fail on quoted literal text that contains one.
    EXPECT_FALSE(ComparisonRowText::dateFormat(QLocale(QLocale::English, QLocale::UnitedStates)).contains(u't'));
}

TEST_F(ComparisonViewTest, RowsAreTintedAndBadgedByStatus)
{
    tree.file(QStringLiteral("l/same.txt"), "same");
    tree.file(QStringLiteral("r/same.txt"), "same");
    // The pair differs in case and in length (5 and 11 bytes): it must still be matched as one
    // name and then be reported as different. The docs folders below do the same for folders.
    tree.file(QStringLiteral("l/Changed.txt"), "short");
    tree.file(QStringLiteral("r/changed.txt"), "much longer");
    tree.dir(QStringLiteral("l/docs"));
    tree.dir(QStringLiteral("r/Docs"));
    tree.file(QStringLiteral("l/lonely.txt"), "lonely");
    tree.file(QStringLiteral("r/other.txt"), "other");
    compare(url(QStringLiteral("l")), url(QStringLiteral("r")));

    ComparisonListView *list = view->leftList();
    // Each list shows its own side: other.txt exists on the right only and gets no row here, which
    // leaves four.
    EXPECT_EQ(names(list).size(), 4);
    const ComparisonListModel *model = list->comparisonModel();
    ASSERT_EQ(model->rowCount(), 4);
    // One picture serves all the pixel checks below, so nothing may scroll or hover the list in
    // between. It is indexed with widget coordinates, which match its pixels at a device pixel
    // ratio of 1.
    const QImage image = shot(list);
    // The list's own background, below the last row.
    const QColor base = image.pixelColor(5, image.height() - 3);
    const ColorScheme side = ControlColors::scheme();
    struct Case {
        const char *name;
        Status status;
        std::optional<QColor> badge; ///< a colour the badge draws in, none for no coloured badge
    };
    const Case cases[] = {
        {"same.txt", Status::identical, std::nullopt},
        {"Changed.txt", Status::different, SystemColors::orange.in(side)},
        {"docs", Status::folderBoth, std::nullopt},
        {"lonely.txt", Status::onlyLeft, SystemColors::green.in(side)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const int row = rowOf(list, QString::fromUtf8(c.name));
        ASSERT_GE(row, 0);
        EXPECT_EQ(model->status(row), c.status);
        const QRect rect = list->visualRect(model->index(row));
        EXPECT_EQ(rect.height(), ComparisonRowDelegate::kRowHeight);
        // The tint fills the padding before the icon.
        const QColor tint = image.pixelColor(rect.left() + 4, rect.center().y());
        // The tint is translucent, so it is expected as mixed with the list's background. The
        // tolerance of 3 absorbs rounding in the painting.
        EXPECT_LE(distance(tint, blended(base, ComparisonColors::tint(c.status))), 3)
            << tint.name().toStdString() << " over " << base.name().toStdString();
        // The badge sits left of the 72 px size column; only modified and one-sided rows have a
        // coloured one.
        const int badgeRight = rect.right() + 1 - ComparisonRowDelegate::kPadding - ComparisonRowDelegate::kSizeColumn
            - ComparisonRowDelegate::kSpacing;
        int closest = 255;
        // Searches the 70 px left of that edge over the full row height and keeps the closest
        // match. One pixel near the colour is enough, because smoothed edges and thin strokes blur
        // the rest; without an expected badge the value stays at 255.
        for (int x = badgeRight - 70; x < badgeRight; ++x) {
            for (int y = rect.top(); y <= rect.bottom(); ++y)
                closest = std::min(closest, c.badge ? distance(image.pixelColor(x, y), *c.badge) : 255);
        }
        if (c.badge) {
            EXPECT_LE(closest, 60) << "no badge colour near the size column";
        }
    }

    // An identical row's icon is dimmed: it stands out less from its tint than the icon of
    // the one-sided row of the same type.
    const auto iconContrast = [&](const QString &name) {
        const QRect rect = rowRect(list, name);
        const QRect icon(rect.left() + ComparisonRowDelegate::kPadding, rect.center().y() - 16, 32, 32);
        const QColor background = image.pixelColor(rect.left() + 4, rect.center().y());
        double sum = 0;
        for (int x = icon.left(); x <= icon.right(); ++x) {
            for (int y = icon.top(); y <= icon.bottom(); ++y)
                sum += distance(image.pixelColor(x, y), background);
        }
        return sum;
    };
    const double dimmed = iconContrast(QStringLiteral("same.txt"));
    const double full = iconContrast(QStringLiteral("lonely.txt"));
    // The area has 1024 pixels, so this asks for roughly one step per pixel. It also keeps the
    // divisions below away from zero.
    ASSERT_GT(full, 1000) << "the icon is drawn";
    // Both limits matter: staying under 0.85 shows that the icon is dimmed, and staying above 0.45
    // that it is still clearly visible.
    EXPECT_GT(dimmed / full, 0.45);
    EXPECT_LT(dimmed / full, 0.85);

    // The right side mirrors the statuses of shared names.
    const ComparisonListModel *rightModel = view->rightList()->comparisonModel();
    // The right list has its own spelling of the name, yet the same status as "Changed.txt" on the
    // left.
    EXPECT_EQ(rightModel->status(rowOf(view->rightList(), QStringLiteral("changed.txt"))), Status::different);
    EXPECT_EQ(rightModel->status(rowOf(view->rightList(), QStringLiteral("other.txt"))), Status::onlyRight);
    EXPECT_EQ(lastCrumb(view->leftBreadcrumb()), QStringLiteral("l"));
    EXPECT_EQ(lastCrumb(view->rightBreadcrumb()), QStringLiteral("r"));
}

TEST_F(ComparisonViewTest, CopyChipShowsOnHoveredOneSidedRowsAtTheInnerEdge)
{
    tree.file(QStringLiteral("l/same.txt"), "same");
    tree.file(QStringLiteral("r/same.txt"), "same");
    tree.file(QStringLiteral("l/left only.txt"), "from the left");
    tree.file(QStringLiteral("r/right only.txt"), "from the right");
    // Present on both sides, so the folder row is hovered below as one that must not offer a copy.
    tree.dir(QStringLiteral("l/both"));
    tree.dir(QStringLiteral("r/both"));
    compare(url(QStringLiteral("l")), url(QStringLiteral("r")));

    struct Case {
        const char *name;
        ComparisonSide side;
        const char *row;
        bool chip;
    };
    const Case cases[] = {
        {"one-sided on the left", ComparisonSide::left, "left only.txt", true},
        {"one-sided on the right", ComparisonSide::right, "right only.txt", true},
        {"identical", ComparisonSide::left, "same.txt", false},
        {"folder on both sides", ComparisonSide::right, "both", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ComparisonListView *list = c.side == ComparisonSide::left ? view->leftList() : view->rightList();
        const QRect row = rowRect(list, QString::fromUtf8(c.row));
        // Computed for rows without a chip as well: there the same area is examined to show that
        // it stays empty.
        const QRect chip = ComparisonRowDelegate::chipRect(row, c.side);
        // The chip faces the other list, 10 px in from the row's edge.
        if (c.side == ComparisonSide::left)
            EXPECT_EQ(chip.right() + 1, row.right() + 1 - ComparisonRowDelegate::kChipInset);
        else
            EXPECT_EQ(chip.left(), row.left() + ComparisonRowDelegate::kChipInset);

        // A point near the bottom of the viewport, under the last of the few rows. Hovering there
        // leaves no row highlighted and gives the picture to compare against.
        const QPoint below(row.center().x(), list->viewport()->height() - 5);
        QTest::mouseMove(list->viewport(), below);
        ASSERT_EQ(list->hoveredRow(), -1);
        const QImage away = shot(list);
        QTest::mouseMove(list->viewport(), row.center());
        ASSERT_EQ(list->hoveredRow(), rowOf(list, QString::fromUtf8(c.row)));
        const QImage over = shot(list);
        // The hover tint alone changes each pixel a little; the chip changes its area a lot.
        int most = 0;
        // Compares one line of pixels through the middle of the chip, 2 px in from its ends, and
        // keeps the largest change. Above 40 means that a chip appeared, below 16 that there was
        // just the hover tint; the range between fits neither and fails both ways.
        for (int x = chip.left() + 2; x < chip.right() - 1; ++x)
            most = std::max(most, distance(away.pixelColor(x, chip.center().y()), over.pixelColor(x, chip.center().y())));
        if (c.chip)
            EXPECT_GT(most, 40);
        else
            EXPECT_LT(most, 16);
        // Outside the row nothing changes.
        EXPECT_EQ(away.pixelColor(below), over.pixelColor(below));
    }

    // The arrow points at the other list: after the label on the left, before it on the right.
    const auto arrowSide = [&](ComparisonListView *list, const QString &name) {
        const QRect row = rowRect(list, name);
        QTest::mouseMove(list->viewport(), row.center());
        const QImage image = shot(list);
        const QRect chip = ComparisonRowDelegate::chipRect(row, list->side());
        // Samples the chip's plain fill: half the chip's height in, to get past a rounded end, and
        // 2 px from the top, above the label.
        const QColor fill = image.pixelColor(chip.left() + chip.height() / 2, chip.top() + 2);
        // The inked columns of the chip, after its padding: label and arrow with a gap.
        QList<int> inked;
        for (int x = chip.left() + 8; x < chip.right() - 8; ++x) {
            for (int y = chip.top() + 3; y < chip.bottom() - 2; ++y) {
                // One pixel that stands out from the fill marks the whole column as inked, so the
                // scan goes on to the next column.
                if (distance(image.pixelColor(x, y), fill) > 60) {
                    inked << x;
                    break;
                }
            }
        }
        EXPECT_FALSE(inked.isEmpty());
        // The arrow is the 11 px run at one end.
        int gapAt = -1;
        for (int i = 1; i < inked.size(); ++i) {
            // A jump of 3 or more between inked columns is taken as the space between label and
            // arrow. With a label at 8 to 50, an arrow at 55 to 65 and the middle at 36, gapAt is
            // 50, right of the middle, so the label comes first. Mirrored, with the arrow at 8 to
            // 18, gapAt is 18 and the arrow comes first.
            if (inked[i] - inked[i - 1] >= 3)
                gapAt = inked[i - 1];
        }
        const int middle = chip.center().x();
        return gapAt < middle ? QStringLiteral("arrow first") : QStringLiteral("label first");
    };
    EXPECT_EQ(arrowSide(view->leftList(), QStringLiteral("left only.txt")), QStringLiteral("label first"));
    EXPECT_EQ(arrowSide(view->rightList(), QStringLiteral("right only.txt")), QStringLiteral("arrow first"));
}

TEST_F(ComparisonViewTest, ChipClickCopiesIntoTheOtherPane)
{
    tree.file(QStringLiteral("l/same.txt"), "same");
    tree.file(QStringLiteral("r/same.txt"), "same");
    tree.file(QStringLiteral("l/left only.txt"), "copy me across");
    compare(url(QStringLiteral("l")), url(QStringLiteral("r")));

    ComparisonListView *list = view->leftList();
    const QRect row = rowRect(list, QStringLiteral("left only.txt"));
    // The chip belongs to the hovered row, so the pointer has to be over the row before the click.
    QTest::mouseMove(list->viewport(), row.center());
    const QRect chip = ComparisonRowDelegate::chipRect(row, ComparisonSide::left);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, chip.center());
    const QString copied = tree(QStringLiteral("r/left only.txt"));
    ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(copied); }, 20000));
    // cmp exits with 0 when the two files have the same bytes.
    EXPECT_EQ(run(QStringLiteral("cmp"), {tree(QStringLiteral("l/left only.txt")), copied}).exitCode, 0);
    // The right pane lists it, and the row becomes identical.
    ASSERT_TRUE(waitUntil([&] {
        // Polled, because the status changes only after the right pane has listed the new file and
        // the view has compared again.
        return view->result().status(QStringLiteral("left only.txt")) == Status::identical;
    }, 20000));
    EXPECT_EQ(view->bar()->oneSideEntry()->count(), 0);
    EXPECT_TRUE(names(view->rightList()).contains(QStringLiteral("left only.txt")));
    // A click on the chip must not also count as a click that navigates the pane.
    EXPECT_EQ(left()->currentURL(), url(QStringLiteral("l"))) << "the copy opened nothing";
}

TEST_F(ComparisonViewTest, RibbonsJoinVisiblePairsOnly)
{
    tree.file(QStringLiteral("l/a same.txt"), "same");
    tree.file(QStringLiteral("r/a same.txt"), "same");
    tree.file(QStringLiteral("l/B Changed.txt"), "one");
    tree.file(QStringLiteral("r/b changed.txt"), "other size");
    tree.dir(QStringLiteral("l/c both"));
    tree.dir(QStringLiteral("r/c both"));
    tree.file(QStringLiteral("r/d right only.txt"), "r");
    // Enough rows on the left to scroll the shared names away.
    for (int i = 0; i < 40; ++i)
        tree.file(QStringLiteral("l/z filler %1.txt").arg(i, 2, 10, QLatin1Char('0')), "f");
    // Lies beside l and r, so it plays no part in the comparison until the right pane moves there
    // at the end.
    tree.dir(QStringLiteral("empty"));
    compare(url(QStringLiteral("l")), url(QStringLiteral("r")));

    // One ribbon per identical or modified name, the case-only pair included; none for the
    // folders on both sides or the one-sided rows.
    EXPECT_EQ(ribbonNames(), (QStringList{QStringLiteral("a same.txt"), QStringLiteral("b changed.txt")}));
    const QList<ComparisonRibbons::Ribbon> &painted = view->ribbons()->lastPainted();
    const ColorScheme side = ControlColors::scheme();
    for (const ComparisonRibbons::Ribbon &ribbon : painted) {
        SCOPED_TRACE(ribbon.name.toStdString());
        // The pair that differs in case is expected under "b changed.txt", the spelling used on
        // the right, although its row on the left is "B Changed.txt".
        const bool same = ribbon.name == u"a same.txt";
        EXPECT_EQ(ribbon.color, ControlColors::withOpacity((same ? SystemColors::blue : SystemColors::orange).in(side), same ? 0.26 : 0.34));
        // Anchored at the rows' inner edges, at their mid-heights.
        const QRect leftRow = rowRect(view->leftList(), same ? QStringLiteral("a same.txt") : QStringLiteral("B Changed.txt"));
        const QRect rightRow = rowRect(view->rightList(), same ? QStringLiteral("a same.txt") : QStringLiteral("b changed.txt"));
        // The viewport and the ribbon layer aren't ancestors of each other, so the point goes up
        // to the view and down again. Dividing by 2.0 keeps the half pixel of a row with an odd
        // height: 45 gives 22.5.
        const QPointF leftEdge = view->ribbons()->mapFrom(view.get(),
            view->leftList()->viewport()->mapTo(view.get(), QPointF(leftRow.right() + 1, leftRow.top() + leftRow.height() / 2.0)));
        const QPointF rightEdge = view->ribbons()->mapFrom(view.get(),
            view->rightList()->viewport()->mapTo(view.get(), QPointF(rightRow.left(), rightRow.top() + rightRow.height() / 2.0)));
        EXPECT_EQ(ribbon.left, leftEdge);
        EXPECT_EQ(ribbon.right, rightEdge);
        EXPECT_GE(ribbon.right.x() - ribbon.left.x(), 64) << "across the gutter";
    }
    // The ribbon is drawn in the gutter: its middle takes the ribbon's colour over the background.
    const QImage drawn = view->grab().toImage();
    const ComparisonRibbons::Ribbon &first = painted.first();
    // The point halfway between the two ends lies on the ribbon whatever its slope. The point 200
    // px below it stands for the bare background, so the window must be tall enough and no ribbon
    // may pass there.
    const QPoint middle = view->ribbons()->mapTo(view.get(), ((first.left + first.right) / 2).toPoint());
    const QPoint clear = middle + QPoint(0, 200);
    EXPECT_LE(distance(drawn.pixelColor(middle), blended(drawn.pixelColor(clear), first.color)), 4);

    // Its shape: 32 px tall at both ends, curving through the gutter's middle.
    const QPainterPath path = ComparisonRibbons::ribbonPath(QPointF(0, 100), QPointF(64, 40));
    EXPECT_TRUE(path.contains(QPointF(1, 100 - 15)));
    EXPECT_FALSE(path.contains(QPointF(1, 100 - 17)));
    EXPECT_TRUE(path.contains(QPointF(63, 40 + 15)));
    EXPECT_FALSE(path.contains(QPointF(63, 40 + 17)));
    EXPECT_TRUE(path.contains(QPointF(32, 70)));

    // Scrolling the left list to its end takes the shared rows away, and their ribbons.
    view->leftList()->verticalScrollBar()->setValue(view->leftList()->verticalScrollBar()->maximum());
    settle();
    EXPECT_TRUE(ribbonNames().isEmpty());
    // Going back must bring both ribbons back: hiding them isn't a lasting change.
    view->leftList()->verticalScrollBar()->setValue(0);
    settle();
    EXPECT_EQ(ribbonNames().size(), 2);

    // An empty right list: nothing at all.
    right()->navigate(url(QStringLiteral("empty")), true, false);
    // Checks the view's model as well as the pane, since the pane can finish loading before the
    // lists have taken over its items.
    ASSERT_TRUE(waitUntil([&] { return !right()->isLoading() && view->rightList()->comparisonModel()->rowCount() == 0; }));
    EXPECT_TRUE(ribbonNames().isEmpty());
}

TEST_F(ComparisonViewTest, SearchingInOnePaneHidesItsOtherItems)
{
    tree.file(QStringLiteral("l/report.txt"), "r");
    tree.file(QStringLiteral("r/report.txt"), "r");
    tree.file(QStringLiteral("l/photo.jpg"), "p");
    tree.file(QStringLiteral("r/photo.jpg"), "p");
    tree.file(QStringLiteral("l/notes.md"), "n");
    compare(url(QStringLiteral("l")), url(QStringLiteral("r")));
    // The report and the photo are on both sides; notes.md is on the left only.
    EXPECT_EQ(view->bar()->identicalEntry()->count(), 2);
    EXPECT_EQ(view->bar()->oneSideEntry()->count(), 1);

    // Filters one pane while the files on disk stay as they are, so the changed counts come from
    // comparing what the panes show.
    right()->setSearchQuery(QStringLiteral("report"));
    ASSERT_TRUE(waitUntil([&] { return names(view->rightList()) == QStringList{QStringLiteral("report.txt")}; }));
    // The photo hidden on the right now counts as missing there.
    EXPECT_EQ(view->result().status(QStringLiteral("photo.jpg")), Status::onlyLeft);
    EXPECT_EQ(view->bar()->identicalEntry()->count(), 1);
    // The hidden photo joins notes.md, so the total stays at three names.
    EXPECT_EQ(view->bar()->oneSideEntry()->count(), 2);
}

TEST_F(ComparisonViewTest, DoubleClicksOpenInTheirOwnPane)
{
    tree.file(QStringLiteral("l/inner/deep.txt"), "deep");
    tree.file(QStringLiteral("l/bundle.tar.gz"), "not really");
    tree.file(QStringLiteral("l/read me.txt"), "text");
    // Matches the file inside l/inner, so that entering this folder at the end of the test yields
    // an identical pair.
    tree.file(QStringLiteral("r/deep.txt"), "deep");
    tree.file(QStringLiteral("mail/Attachments/sent.zip"), "z");
    compare(url(QStringLiteral("l")), url(QStringLiteral("r")));

    QList<QUrl> opened;
    // Records the URL and launches nothing. The list keeps growing through the test, so a size
    // that stays at 1 shows that the later steps opened no file.
    FileOperations::setWorkspaceOpenerForTesting([&](const QUrl &url) { opened << url; });
    struct Extracted {
        QUrl archive;
        QUrl destination;
        bool selects;
    };
    QList<Extracted> extracted;
    // Records the request without unpacking, so the file's content needn't be a real archive and
    // the destination folder never appears on disk.
    ArchiveService::setExtractForTesting(
        [&](const QUrl &archive, const QUrl &destination, platform::UndoManager *, BrowserState *, bool selects) {
            extracted.append({archive, destination, selects});
        });

    // A text file opens.
    ComparisonListView *list = view->leftList();
    doubleClick(list, rowRect(list, QStringLiteral("read me.txt")).center());
    // Opened once the pool has said the file is on the disk.
    EXPECT_TRUE(waitUntil([&] { return !opened.isEmpty(); }));
    EXPECT_EQ(opened, QList<QUrl>{url(QStringLiteral("l/read me.txt"))});

    // An archive is unpacked beside itself, its placeholder listed meanwhile.
    doubleClick(list, rowRect(list, QStringLiteral("bundle.tar.gz")).center());
    ASSERT_TRUE(waitUntil([&] { return !extracted.isEmpty(); }));
    EXPECT_EQ(extracted[0].archive, url(QStringLiteral("l/bundle.tar.gz")));
    // Both parts of .tar.gz are removed: the folder is "bundle" and not "bundle.tar".
    EXPECT_EQ(extracted[0].destination, url(QStringLiteral("l/bundle")));
    bool placeholder = false;
    // Looks in the pane's items, since the stubbed extraction creates nothing that a fresh listing
    // could find.
    for (const FileItem &item : left()->items())
        placeholder = placeholder || item.url == url(QStringLiteral("l/bundle"));
    EXPECT_TRUE(placeholder);
    EXPECT_EQ(opened.size(), 1);

    // One in the mail client's storage only beeps.
    platform::FixedMailStore mail(tree(QStringLiteral("mail")), {});
    platform::MailStore::setShared(&mail);
    FileItem attachment;
    attachment.url = url(QStringLiteral("mail/Attachments/sent.zip"));
    attachment.name = QStringLiteral("sent.zip");
    // Calls open() directly, because the attachment lies in neither of the two listed folders and
    // has no row to double-click.
    view->open(attachment, left());
    settle();
    // The beep shows that the request was noticed and refused; the two sizes after it show that it
    // was neither unpacked nor opened.
    EXPECT_EQ(platform::beepCount(), 1);
    EXPECT_EQ(extracted.size(), 1);
    EXPECT_EQ(opened.size(), 1);

    // A server's item is the remote side's.
    QList<RemoteOperations::Call> remote;
    RemoteOperations::setScriptForTesting([&](const RemoteOperations::Call &call) -> std::optional<bool> {
        remote << call;
        return true;
    });
    FileItem served;
    served.url = QUrl(QStringLiteral("sftp://me@example.org/home/me/file.txt"));
    served.name = QStringLiteral("file.txt");
    view->open(served, right());
    // Checked without waiting: the call is expected to be made within open() itself.
    ASSERT_EQ(remote.size(), 1);
    EXPECT_EQ(remote[0].operation, QStringLiteral("openIfRemote"));
    EXPECT_EQ(opened.size(), 1);

    // A folder moves its pane into it, with history, and the comparison follows.
    doubleClick(list, rowRect(list, QStringLiteral("inner")).center());
    // The pane's location changes at once, while the new listing arrives later and is waited for
    // below.
    EXPECT_EQ(left()->currentURL(), url(QStringLiteral("l/inner")));
    // The newest entry is the last one. value() returns an empty URL for an index out of range, so
    // an empty history fails the comparison and doesn't crash.
    EXPECT_EQ(left()->backStack().value(left()->backStack().size() - 1), url(QStringLiteral("l")));
    ASSERT_TRUE(waitUntil([&] { return names(view->leftList()) == QStringList{QStringLiteral("deep.txt")}; }));
    EXPECT_EQ(view->result().status(QStringLiteral("deep.txt")), Status::identical);
    EXPECT_EQ(lastCrumb(view->leftBreadcrumb()), QStringLiteral("inner"));
}

TEST_F(ComparisonViewTest, DoneEndsTheComparison)
{
    tree.file(QStringLiteral("l/a.txt"), "a");
    tree.dir(QStringLiteral("r"));
    compare(url(QStringLiteral("l")), url(QStringLiteral("r")));
    // Without this the wait below would succeed at once if no comparison had ever been set.
    ASSERT_TRUE(app->comparison());
    QTest::mouseClick(view->bar()->doneButton(), Qt::LeftButton);
    // Waits, as the comparison may end after the click has returned.
    EXPECT_TRUE(waitUntil([&] { return !app->comparison(); }));
}

TEST_F(ComparisonViewTest, BarCountsAndSyncMenuFollowTheFolders)
{
    struct Case {
        const char *name;
        QStringList leftFiles;
        QStringList rightFiles;
        QStringList folders; ///< made on both sides
        int identical;
        int modified;
        int oneSide;
        bool toRight;
        bool toLeft;
        int toRightCount;
    };
    // All files get the same content, so modified stays 0 throughout. "b" and "B" on one side
    // count as two missing items, which needs a file system that tells them apart. Folders found
    // on both sides are counted as identical.
    const Case cases[] = {
        {"nothing missing", {QStringLiteral("a")}, {QStringLiteral("a")}, {}, 1, 0, 0, false, false, 0},
        {"missing only on the right", {QStringLiteral("a"), QStringLiteral("b")}, {QStringLiteral("a")}, {}, 1, 0, 1, true, false, 1},
        {"missing only on the left", {QStringLiteral("a")}, {QStringLiteral("a"), QStringLiteral("c"), QStringLiteral("C.bak")}, {}, 1, 0, 2, false, true, 0},
        {"missing on both sides", {QStringLiteral("b"), QStringLiteral("B")}, {QStringLiteral("c")}, {}, 0, 0, 3, true, true, 2},
        {"folders on both sides", {}, {}, {QStringLiteral("x"), QStringLiteral("y")}, 2, 0, 0, false, false, 0},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The tree lives as long as the test, so every case gets folders of its own; otherwise
        // files of earlier cases would be counted too.
        const QString l = QStringLiteral("case%1/l").arg(n);
        const QString r = QStringLiteral("case%1/r").arg(n);
        ++n;
        tree.dir(l);
        tree.dir(r);
        for (const QString &name : c.leftFiles)
            tree.file(l + u'/' + name, "same");
        for (const QString &name : c.rightFiles)
            tree.file(r + u'/' + name, "same");
        for (const QString &name : c.folders) {
            tree.dir(l + u'/' + name);
            // The extra folder makes the contents differ, yet the pair must count as identical:
            // the comparison doesn't look inside folders.
            tree.dir(r + u'/' + name + QStringLiteral("/inside"));
        }
        compare(url(l), url(r));
        ComparisonBar *bar = view->bar();
        EXPECT_EQ(bar->height(), ComparisonBar::kHeight);
        const std::pair<ComparisonLegendEntry *, int> entries[] = {
            {bar->identicalEntry(), c.identical}, {bar->modifiedEntry(), c.modified}, {bar->oneSideEntry(), c.oneSide}};
        for (const auto &[entry, count] : entries) {
            SCOPED_TRACE(entry->label().toStdString());
            EXPECT_EQ(entry->count(), count);
            // A legend entry with nothing to count is faded to half, not hidden.
            EXPECT_EQ(entry->opacity(), count > 0 ? 1.0 : 0.5);
        }
        // The button is usable as soon as one direction has something to copy; each action then
        // follows its own direction.
        EXPECT_EQ(bar->syncButton()->isEnabled(), c.toRight || c.toLeft);
        EXPECT_EQ(bar->copyToRightAction()->isEnabled(), c.toRight);
        EXPECT_EQ(bar->copyToLeftAction()->isEnabled(), c.toLeft);
        // The count is checked even when the action is disabled, where the text says 0.
        EXPECT_EQ(bar->copyToRightAction()->text(),
                  QStringLiteral("Copy %1 missing to the right \u2192").arg(c.toRightCount));
    }
}

TEST_F(ComparisonViewTest, SyncCopiesTheMissingItemsToTheRight)
{
    tree.file(QStringLiteral("l/same.txt"), "same");
    tree.file(QStringLiteral("r/same.txt"), "same");
    tree.file(QStringLiteral("l/first.bin"), QByteArray(70'000, 'x'));
    tree.file(QStringLiteral("l/second.txt"), "second");
    // Missing on the left, so it must survive the copy to the right and must not be copied back.
    tree.file(QStringLiteral("r/theirs.txt"), "stays");
    compare(url(QStringLiteral("l")), url(QStringLiteral("r")));
    ComparisonBar *bar = view->bar();
    ASSERT_EQ(bar->copyToRightAction()->text(), QStringLiteral("Copy 2 missing to the right \u2192"));

    bar->copyToRightAction()->trigger();
    for (const char *name : {"first.bin", "second.txt"}) {
        SCOPED_TRACE(name);
        const QString copied = tree(QStringLiteral("r/") + QLatin1String(name));
        ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(copied); }, 20000));
        // A file can exist before all of its bytes are written, so the comparison is repeated
        // until both files match.
        ASSERT_TRUE(waitUntil([&] {
            return run(QStringLiteral("cmp"), {tree(QStringLiteral("l/") + QLatin1String(name)), copied}).exitCode == 0;
        }, 20000));
    }
    // The right pane shows them, the count drops and the menu item turns off.
    ASSERT_TRUE(waitUntil([&] { return bar->tally().onlyLeft.isEmpty(); }, 20000));
    EXPECT_TRUE(names(view->rightList()).contains(QStringLiteral("first.bin")));
    EXPECT_EQ(bar->oneSideEntry()->count(), 1) << "theirs.txt stays missing on the left";
    EXPECT_FALSE(bar->copyToRightAction()->isEnabled());
    // The two directions are independent: theirs.txt can still be copied to the left.
    EXPECT_TRUE(bar->copyToLeftAction()->isEnabled());
    EXPECT_FALSE(QFileInfo::exists(tree(QStringLiteral("l/theirs.txt")))) << "nothing went the other way";
}

TEST_F(ComparisonViewTest, CopyingIntoMailStorageCopiesNothing)
{
    tree.file(QStringLiteral("l/letter.txt"), "dear");
    tree.dir(QStringLiteral("mail/INBOX"));
    platform::FixedMailStore mail(tree(QStringLiteral("mail")), {});
    // Set before compare(), so the right folder already counts as mail storage when its pane is
    // created.
    platform::MailStore::setShared(&mail);
    compare(url(QStringLiteral("l")), url(QStringLiteral("mail/INBOX")));
    // The menu offers the copy, because it goes by what is missing; the refusal comes later, when
    // the copy is carried out.
    ASSERT_TRUE(view->bar()->copyToRightAction()->isEnabled());
    // A refused copy leaves no file to wait for, so the change of this token serves as the sign
    // that the request has been dealt with.
    const int before = right()->refreshToken();
    // The transfer service is shared by the whole process and may hold entries from elsewhere, so
    // the test compares with the earlier count and doesn't expect zero.
    const qsizetype queued = FileTransferService::shared().operations().size();
    view->bar()->copyToRightAction()->trigger();
    // The pane reloads once the copy has been handed over (and declined).
    ASSERT_TRUE(waitUntil([&] { return right()->refreshToken() != before; }));
    // Lets leftover background work finish before the checks; a copy still under way could
    // otherwise appear after them and go unnoticed.
    drainPools();
    settle();
    EXPECT_FALSE(QFileInfo::exists(tree(QStringLiteral("mail/INBOX/letter.txt"))));
    EXPECT_EQ(FileTransferService::shared().operations().size(), queued) << "nothing queued";
}

TEST_F(ComparisonViewTest, CopiesToAServerGoThroughTheRemoteTransfer)
{
    tree.file(QStringLiteral("l/up.txt"), "up");
    tree.file(QStringLiteral("l/also.txt"), "also");
    QList<RemoteOperations::Call> calls;
    // Installed before compare(), because the right pane addresses the server as soon as it is
    // created.
    RemoteOperations::setScriptForTesting([&](const RemoteOperations::Call &call) -> std::optional<bool> {
        calls << call;
        return true;
    });
    const QUrl server(QStringLiteral("sftp://me@example.org/home/me"));
    compare(url(QStringLiteral("l")), server);
    ASSERT_EQ(right()->currentURL(), server);
    view->bar()->copyToRightAction()->trigger();
    ASSERT_TRUE(waitUntil([&] {
        // Other remote calls may be recorded as well, so the test searches for the transfer by
        // name and doesn't assume its position.
        return std::any_of(calls.cbegin(), calls.cend(), [](const RemoteOperations::Call &call) { return call.operation == u"transfer"; });
    }));
    const auto transfer = std::find_if(calls.cbegin(), calls.cend(), [](const RemoteOperations::Call &call) { return call.operation == u"transfer"; });
    // Compared as sets, since the order of the files within the transfer doesn't matter.
    EXPECT_EQ(QSet<QUrl>(transfer->urls.cbegin(), transfer->urls.cend()),
              (QSet<QUrl>{url(QStringLiteral("l/up.txt")), url(QStringLiteral("l/also.txt"))}));
    EXPECT_EQ(transfer->target, server);
    // The pane of the target folder has to be passed along, not the one the files come from.
    EXPECT_EQ(transfer->pane, right());
    EXPECT_FALSE(QFileInfo::exists(tree(QStringLiteral("me")))) << "nothing copied locally";
}

} // namespace
} // namespace wf::test
