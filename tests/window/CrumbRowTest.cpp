// The address bar's segment row on a real pane: chip and filler clicks under the double-click
// rule, the reload and history buttons, the search title, the copy pill's room, the Trash's
// trail, and how the chips look when hovered.
#include "window/widgets/CrumbRow.h"

#include "browser/BrowserState.h"
#include "model/DirectoryWatcher.h"
#include "model/MountTable.h"
#include "model/locations/TrashLocations.h"
#include "platform/Paths.h"
#include "platform/TimeSource.h"
#include "window/BreadcrumbModel.h"
#include "window/widgets/AddressChips.h"
#include "window/widgets/AddressEditorRow.h"
#include "window/widgets/Breadcrumb.h"
#include "window/widgets/BreadcrumbGlyphView.h"
#include "window/widgets/CopyPill.h"

#include "support/AccessibleTree.h"
#include "support/TestSupport.h"
#include "ui/ThemeTestSupport.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtGui/QGuiApplication>
#include <QtGui/QStyleHints>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QLayout>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QScrollArea>

#include <gtest/gtest.h>

namespace wf::test {
namespace {

using namespace std::chrono_literals;

class CrumbRowTest : public ThemeServiceTest
{
protected:
    void TearDown() override
    {
        drainPools();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        MountTable::setShared(nullptr);
        ThemeServiceTest::TearDown();
    }

    QString folder(const QString &relative) { return platform::canonicalPath(tree.dir(relative)); }

    /// A bar over `pane`, shown and laid out.
    std::unique_ptr<Breadcrumb> showBar(BrowserState &pane, int width = 700)
    {
        auto bar = std::make_unique<Breadcrumb>(&pane, nullptr, nullptr, clock);
        bar->resize(width, 36);
        bar->show();
        settle();
        return bar;
    }
    /// Lets a rebuilt row show its new chips and lay them out.
    static void settle()
    {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }
    static RowChip *chip(const Breadcrumb &bar, const QString &text)
    {
        for (RowChip *chip : bar.crumbRow()->chips()) {
            if (chip->text() == text)
                return chip;
        }
        return nullptr;
    }
    static void click(QWidget *widget)
    {
        ASSERT_NE(widget, nullptr);
        QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
        settle();
    }
    static std::chrono::milliseconds interval()
    {
        return std::chrono::milliseconds(QGuiApplication::styleHints()->mouseDoubleClickInterval());
    }
    static void shoot(QWidget *widget, const QString &name)
    {
        if (const QByteArray shots = qgetenv("WRENFOLD_TEST_SHOTS"); !shots.isEmpty())
            widget->grab().save(QString::fromLocal8Bit(shots) + QStringLiteral("/segment-row-") + name + QStringLiteral(".png"));
    }

    TempTree tree;
    std::shared_ptr<platform::ManualTimeSource> clock = std::make_shared<platform::ManualTimeSource>(10s);
};

TEST_F(CrumbRowTest, ChipAndFillerClicksFollowTheDoubleClickRule)
{
    const QString docs = folder(QStringLiteral("home/ann/docs"));
    const QUrl ann = platform::fileUrl(folder(QStringLiteral("home/ann")));
    const QUrl home = platform::fileUrl(folder(QStringLiteral("home")));
    BrowserState pane(platform::fileUrl(docs));
    const auto bar = showBar(pane);
    BreadcrumbModel *model = bar->model();
    ASSERT_TRUE(bar->crumbRow()->showsCrumbs());

    // A single click goes there.
    click(chip(*bar, QStringLiteral("ann")));
    EXPECT_EQ(pane.currentURL(), ann);
    EXPECT_FALSE(model->editing());
    EXPECT_EQ(bar->crumbRow()->lastChip()->text(), QStringLiteral("ann")) << "the row follows the pane";

    // A second click within the interval, on another chip, starts editing and goes nowhere.
    clock->advanceBy(interval() / 4);
    click(chip(*bar, QStringLiteral("home")));
    EXPECT_TRUE(model->editing());
    EXPECT_EQ(pane.currentURL(), ann);

    // A click on a chip, then quickly on the filler, starts editing too.
    model->setEditing(false);
    clock->advanceBy(interval() * 2);
    click(chip(*bar, QStringLiteral("home")));
    EXPECT_EQ(pane.currentURL(), home);
    EXPECT_FALSE(model->editing());
    clock->advanceBy(interval() / 4);
    click(bar->crumbRow()->filler());
    EXPECT_TRUE(model->editing());

    // Two slow clicks on the filler do nothing.
    model->setEditing(false);
    clock->advanceBy(interval() * 2);
    click(bar->crumbRow()->filler());
    clock->advanceBy(interval() + 50ms);
    click(bar->crumbRow()->filler());
    EXPECT_FALSE(model->editing());
    EXPECT_EQ(pane.currentURL(), home);
}

TEST_F(CrumbRowTest, TheCapsuleAndItsCrumbsAreNamedButtonsTheKeyboardReaches)
{
    const QString docs = folder(QStringLiteral("home/ann/docs"));
    const QUrl ann = platform::fileUrl(folder(QStringLiteral("home/ann")));
    BrowserState pane(platform::fileUrl(docs));
    const auto bar = showBar(pane);
    bar->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(bar.get()));
    BreadcrumbModel *model = bar->model();

    // As a screen reader reads them: the capsule a button described by the location, each
    // chip one element, the crumbs and chevrons buttons.
    QAccessibleInterface *capsule = QAccessible::queryAccessibleInterface(bar.get());
    ASSERT_TRUE(capsule);
    EXPECT_EQ(capsule->role(), QAccessible::Button);
    EXPECT_EQ(capsule->text(QAccessible::Name), QStringLiteral("Address"));
    EXPECT_EQ(capsule->text(QAccessible::Description), docs);
    const struct {
        QAccessible::Role role;
        const char *name;
    } parts[] = {
        {QAccessible::Button, "ann"},
        {QAccessible::Button, "docs"},
        {QAccessible::Button, "Subfolders of ann"},
    };
    for (const auto &part : parts) {
        QAccessibleInterface *node = findAccessible(capsule, part.role, QString::fromLatin1(part.name));
        ASSERT_TRUE(node) << part.name;
        EXPECT_TRUE(node->actionInterface() && node->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()))
            << part.name;
        EXPECT_NE(qobject_cast<QWidget *>(node->object())->focusPolicy() & Qt::TabFocus, 0) << part.name << " is a Tab stop";
        if (qobject_cast<RowChip *>(node->object())) {
            EXPECT_EQ(node->childCount(), 0) << part.name;
        }
    }
    EXPECT_TRUE(findAccessible(capsule, QAccessible::Button, QStringLiteral("docs"))->state().selected) << "where the pane is";
    EXPECT_EQ(bar->focusPolicy(), Qt::TabFocus);

    // Return on a crumb is its click.
    RowChip *crumb = chip(*bar, QStringLiteral("ann"));
    crumb->setFocus();
    QTest::keyClick(crumb, Qt::Key_Return);
    settle();
    EXPECT_EQ(pane.currentURL(), ann);
    EXPECT_FALSE(model->editing());

    // Return on the capsule edits; Escape ends it and the capsule has the keyboard again.
    clock->advanceBy(interval() * 2);
    bar->setFocus();
    QTest::keyClick(bar.get(), Qt::Key_Return);
    ASSERT_TRUE(model->editing());
    QWidget *field = bar->editorRow()->findChild<QLineEdit *>();
    ASSERT_TRUE(waitUntil([field] { return field && field->hasFocus(); }));
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_FALSE(model->editing());
    EXPECT_TRUE(waitUntil([&bar] { return bar->hasFocus(); })) << "not an unnamed filler of the crumb row";
}

TEST_F(CrumbRowTest, ReloadButtonReloadsEachClickAndNeverStartsEditing)
{
    BrowserState pane(platform::fileUrl(folder(QStringLiteral("a/b"))));
    const auto bar = showBar(pane);
    BreadcrumbModel *model = bar->model();
    ReloadButton *reload = bar->crumbRow()->reloadButton();
    EXPECT_EQ(reload->objectName(), QStringLiteral("breadcrumb.reload"));
    EXPECT_EQ(reload->toolTip(), QStringLiteral("Reload"));
    QSignalSpy reloads(&pane, &BrowserState::refreshTokenChanged);

    click(reload);
    EXPECT_TRUE(model->chevronJustClicked());
    clock->advanceBy(40ms);
    click(reload);
    EXPECT_EQ(reloads.count(), 2);
    EXPECT_FALSE(model->editing());
    clock->advanceBy(BreadcrumbModel::kChevronClickGuard - 10ms);
    EXPECT_TRUE(model->chevronJustClicked()) << "the guard runs from the latest click";
    clock->advanceBy(20ms);
    EXPECT_FALSE(model->chevronJustClicked());
}

TEST_F(CrumbRowTest, ReloadAsksTheWatcherToLookAgainAtANetworkFolder)
{
    const QString share = folder(QStringLiteral("share"));
    tree.file(QStringLiteral("share/file.txt"), "x");
    MountTable table(tree.file(QStringLiteral("mountinfo"), "42 1 0:50 / " + share.toUtf8() + " rw - nfs4 server:/export rw\n"));
    MountTable::setShared(&table);

    BrowserState pane(platform::fileUrl(share));
    pane.load();
    ASSERT_TRUE(waitUntil([&] { return !pane.isLoading(); }));
    ASSERT_TRUE(waitUntil([&] { return !pane.directoryWatcher().isSettingUp() && pane.directoryWatcher().isPolling(); }))
        << "a folder on a network mount is polled";
    EXPECT_FALSE(pane.directoryWatcher().hasRechecksPending());

    const auto bar = showBar(pane);
    click(bar->crumbRow()->reloadButton());
    EXPECT_TRUE(pane.directoryWatcher().hasRechecksPending());
    ASSERT_TRUE(waitUntil([&] { return !pane.isLoading(); }));
}

TEST_F(CrumbRowTest, HistoryButtonTogglesThePanelAndTurns)
{
    BrowserState pane(platform::fileUrl(folder(QStringLiteral("a"))));
    const auto bar = showBar(pane);
    BreadcrumbModel *model = bar->model();
    HistoryButton *history = bar->crumbRow()->historyButton();
    EXPECT_EQ(history->objectName(), QStringLiteral("breadcrumb.history"));
    EXPECT_EQ(history->toolTip(), QStringLiteral("Recent paths"));

    click(history);
    EXPECT_TRUE(model->showingHistory());
    EXPECT_TRUE(model->chevronJustClicked());
    EXPECT_FALSE(model->editing());
    ASSERT_TRUE(waitUntil([&] { return history->angle() == 180; }));
    clock->advanceBy(BreadcrumbModel::kChevronClickGuard);
    EXPECT_FALSE(model->chevronJustClicked());

    click(history);
    EXPECT_FALSE(model->showingHistory());
    ASSERT_TRUE(waitUntil([&] { return history->angle() == 0; }));
}

TEST_F(CrumbRowTest, SearchTitleClosesTheSearchAndTheCrumbsComeBack)
{
    BrowserState pane(platform::fileUrl(folder(QStringLiteral("a/b"))));
    const auto bar = showBar(pane);
    CrumbRow *row = bar->crumbRow();
    ASSERT_TRUE(row->showsCrumbs());

    pane.setIsSearching(true);
    settle();
    ASSERT_FALSE(row->showsCrumbs());
    ASSERT_NE(row->scroller(), nullptr);
    RowChip *title = row->lastChip();
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->piece().kind, RowPiece::Kind::searchTitle);
    EXPECT_EQ(title->text(), QStringLiteral("Search results in ") + pane.searchScopeLabel());
    shoot(bar.get(), QStringLiteral("search"));

    auto *close = title->findChild<QAbstractButton *>(QStringLiteral("breadcrumb.closeSearch"));
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->toolTip(), QStringLiteral("Close search"));
    click(close);
    EXPECT_FALSE(pane.isSearching());
    EXPECT_TRUE(row->showsCrumbs());
    EXPECT_EQ(row->lastChip()->text(), QStringLiteral("b"));
    ASSERT_TRUE(waitUntil([&] { return !pane.isLoading(); }));
}

// The search title keeps its whole text while the bar has room for it and the filler's least,
// and gives way only then: cut in the middle between whole words where that reads, never to a
// lone ellipsis beside a free space.
TEST_F(CrumbRowTest, TheSearchTitleTakesTheRoomBeforeTheFillerAndCutsBetweenWords)
{
    BrowserState pane(platform::fileUrl(folder(QStringLiteral("Holiday photos 2024"))));
    // The search starts under a bar made for the folder's crumbs.
    const auto bar = showBar(pane, 900);
    pane.setIsSearching(true);
    pane.setSearchScopeURL(pane.currentURL());
    CrumbRow *row = bar->crumbRow();
    ASSERT_TRUE(waitUntil([&] { return !row->showsCrumbs() && row->lastChip(); }));
    RowChip *title = row->lastChip();
    ASSERT_TRUE(title && title->piece().kind == RowPiece::Kind::searchTitle);
    const QString whole = QStringLiteral("Search results in Holiday photos 2024");
    ASSERT_EQ(title->text(), whole);
    const QStringList wholeWords = whole.split(QLatin1Char(' '));
    // A cut between words: whole words from the start, the ellipsis, whole words to the end.
    const auto betweenWords = [&](const QString &shown) {
        const QStringList halves = shown.split(QStringLiteral(" \u2026 "));
        if (halves.size() != 2 || halves[0].isEmpty() || halves[1].isEmpty())
            return false;
        const QStringList head = halves[0].split(QLatin1Char(' '));
        const QStringList tail = halves[1].split(QLatin1Char(' '));
        return head.size() + tail.size() < wholeWords.size() && wholeWords.mid(0, head.size()) == head
            && wholeWords.mid(wholeWords.size() - tail.size()) == tail;
    };
    // The room the title takes beside the filler's least, with the scroller's paddings.
    const int buttons = CrumbRow::kAfterHistory + ReloadButton::kWidth + HistoryButton::kWidth;
    ASSERT_TRUE(waitUntil([&] { return row->scroller()->viewport()->width() == bar->width() - buttons; }));
    const int needed = title->sizeHint().width() + row->filler()->minimumSizeHint().width()
        + (bar->width() - row->scroller()->viewport()->width()) + 2 * CrumbRow::kSidePadding + 1;

    QWidget *label = title->findChild<QWidget *>(QStringLiteral("label"));
    ASSERT_TRUE(label);
    for (int width = 900; width >= 240; width -= 7) {
        SCOPED_TRACE(width);
        bar->resize(width, bar->height());
        ASSERT_TRUE(waitUntil([&] { return row->scroller()->widget()->width() == row->scroller()->viewport()->width(); }));
        const QString shown = title->shownText();
        if (width >= needed) {
            EXPECT_EQ(shown, whole) << "whole wherever it fits";
        } else {
            EXPECT_NE(shown, whole);
            EXPECT_LE(row->filler()->width(), row->filler()->minimumSizeHint().width()) << "cut beside spare room";
            // The capsule's room past the title is its paddings alone.
            const int after = row->scroller()->widget()->width() - title->geometry().right() - 1;
            EXPECT_LE(after, row->scroller()->widget()->layout()->contentsMargins().right() + row->scroller()->widget()->layout()->spacing())
                << "free room beside the cut title";
        }
        if (shown == QStringLiteral("\u2026")) {
            EXPECT_LT(label->width(), QFontMetricsF(label->font()).horizontalAdvance(QStringLiteral("S\u2026s"))) << "only an ellipsis";
        }
    }
    // A little short of its whole width, the title loses a word or two, not letters.
    bar->resize(needed - 30, bar->height());
    ASSERT_TRUE(waitUntil([&] { return title->shownText() != whole; }));
    EXPECT_TRUE(betweenWords(title->shownText())) << title->shownText().toStdString();
    shoot(bar.get(), QStringLiteral("search-title-cut"));
}

// The copy pill that shows while the pointer is over the bar lies after the last crumb at
// every width, never over it, and the crumbs do not move when it comes.
TEST_F(CrumbRowTest, TheCopyPillLiesAfterTheLastCrumbNeverOverIt)
{
    BrowserState pane(platform::fileUrl(folder(QStringLiteral("home-trash/.local/share/Trash/files/a folder with a long name"))));
    const auto bar = showBar(pane, 900);
    CrumbRow *row = bar->crumbRow();
    ASSERT_TRUE(row->showsCrumbs());
    auto *pill = bar->findChild<CopyPill *>();
    ASSERT_TRUE(pill);
    const auto laidOut = [] {
        for (int pass = 0; pass < 4; ++pass)
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    };
    const auto lastCrumb = [&] {
        RowChip *last = row->lastChip();
        return last ? QRect(last->mapTo(bar.get(), QPoint()), last->size()) : QRect();
    };
    for (int width = 900; width >= 300; width -= 20) {
        SCOPED_TRACE(width);
        bar->model()->barHoverChanged(false);
        bar->resize(width, bar->height());
        laidOut();
        const QRect resting = lastCrumb();
        ASSERT_TRUE(resting.isValid());
        bar->model()->barHoverChanged(true);
        laidOut();
        ASSERT_TRUE(pill->isOffered());
        EXPECT_EQ(lastCrumb(), resting) << "the crumbs moved as the pill came";
        EXPECT_FALSE(lastCrumb().intersects(pill->geometry()))
            << "the last crumb " << lastCrumb().left() << "…" << lastCrumb().right() << " under the pill from " << pill->x();
    }
    shoot(bar.get(), QStringLiteral("copy-pill-beside-last-crumb"));
}

// The Trash is a place of its own: its trail starts at one crumb named "Trash", never at the
// folders that hold it on disk (".local › share › Trash › files").
TEST_F(CrumbRowTest, TheTrashIsOneCrumbNamedTrash)
{
    const QString trash = platform::localPathOrEmpty(homeTrashURL());
    QDir().mkpath(trash + QStringLiteral("/old photos"));
    const std::pair<QUrl, QStringList> cases[] = {
        {homeTrashURL(), {QStringLiteral("Trash")}},
        {platform::fileUrl(trash + QStringLiteral("/old photos")), {QStringLiteral("Trash"), QStringLiteral("old photos")}},
    };
    for (const auto &[url, crumbs] : cases) {
        SCOPED_TRACE(url.toString().toStdString());
        BrowserState pane(url);
        const auto bar = showBar(pane);
        CrumbRow *row = bar->crumbRow();
        ASSERT_TRUE(row->showsCrumbs());
        QStringList texts;
        for (RowChip *chip : row->chips())
            texts << chip->text();
        EXPECT_EQ(texts, crumbs);
        EXPECT_EQ(row->chips().front()->findChild<BreadcrumbGlyphView *>()->symbol(), QStringLiteral("trash"));
        ASSERT_TRUE(waitUntil([&] { return !pane.isLoading(); }));
    }
}

TEST_F(CrumbRowTest, HoverRepaintsAChipWithoutMakingTheRowAgain)
{
    BrowserState pane(platform::fileUrl(folder(QStringLiteral("a/b/c"))));
    const auto bar = showBar(pane);
    CrumbRow *row = bar->crumbRow();
    const int builds = row->buildCount();
    RowChip *b = chip(*bar, QStringLiteral("b"));
    ASSERT_NE(b, nullptr);

    QEnterEvent enter(QPointF(3, 3), QPointF(3, 3), b->mapToGlobal(QPointF(3, 3)));
    QCoreApplication::sendEvent(b, &enter);
    EXPECT_EQ(bar->model()->hoveredSegment(), b->piece().url);
    EXPECT_TRUE(b->isTinted());
    EXPECT_FALSE(chip(*bar, QStringLiteral("c"))->isTinted());
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(b, &leave);
    EXPECT_EQ(bar->model()->hoveredSegment(), std::nullopt);
    EXPECT_FALSE(b->isTinted());
    EXPECT_EQ(row->buildCount(), builds);
    EXPECT_EQ(chip(*bar, QStringLiteral("b")), b) << "the same widgets";
}

// Pixels of the row under the system look and a theme of its own: only a hovered clickable
// chip shows its capsule, a page chip never does, and the reload circle shows only while the
// pointer is over the bar or the button.
TEST_F(CrumbRowTest, LooksUnderTheSystemLookAndATheme)
{
    const std::pair<std::optional<const char *>, ColorScheme> looks[] = {
        {std::nullopt, ColorScheme::light}, {"nightshade", ColorScheme::dark}};
    for (const auto &[theme, side] : looks) {
        use(theme, side);
        const QString look = theme ? QString::fromLatin1(*theme) : QStringLiteral("system");
        SCOPED_TRACE(look.toStdString());

        // A deep folder: hovering one crumb tints that one only.
        BrowserState deep(platform::fileUrl(folder(QStringLiteral("a/b/c/d/e"))));
        const auto bar = showBar(deep, 1400);
        CrumbRow *row = bar->crumbRow();
        RowChip *b = chip(*bar, QStringLiteral("b"));
        RowChip *c = chip(*bar, QStringLiteral("c"));
        ASSERT_TRUE(b && c);
        const auto spotOf = [&](RowChip *chip) { return chip->mapTo(row, QPoint(4, chip->height() / 2)); };
        const QImage plain = row->grab().toImage();
        bar->model()->setHoveredSegment(b->piece().url);
        const QImage hovered = row->grab().toImage();
        shoot(row, look + QStringLiteral("-folder-hovered"));
        EXPECT_NE(hovered.pixel(spotOf(b)), plain.pixel(spotOf(b))) << "the hovered chip is tinted";
        EXPECT_EQ(hovered.pixel(spotOf(c)), plain.pixel(spotOf(c))) << "its neighbour is not";
        bar->model()->setHoveredSegment(std::nullopt);

        // The reload circle: neither hovered, the bar hovered, the button hovered. It fades in
        // and out; each look is read once the fade has settled.
        ReloadButton *reload = row->reloadButton();
        const QPoint inCircle(reload->width() / 2 + 8, reload->height() / 2);
        const auto settled = [&](qreal opacity) { return waitUntil([&] { return reload->circleOpacity() == opacity; }); };
        // The bar follows the pointer itself now; the offscreen pointer may rest where it shows.
        bar->model()->setBarHovered(false);
        ASSERT_TRUE(settled(0));
        const QRgb without = reload->grab().toImage().pixel(inCircle);
        EXPECT_FALSE(reload->showsCircle());
        bar->model()->setBarHovered(true);
        EXPECT_EQ(reload->grab().toImage().pixel(inCircle), without) << "the circle fades in, it does not jump";
        ASSERT_TRUE(settled(1));
        EXPECT_NE(reload->grab().toImage().pixel(inCircle), without) << "the bar is hovered";
        bar->model()->setBarHovered(false);
        QEnterEvent enter(QPointF(3, 3), QPointF(3, 3), reload->mapToGlobal(QPointF(3, 3)));
        QCoreApplication::sendEvent(reload, &enter);
        EXPECT_TRUE(bar->model()->reloadHovered());
        ASSERT_TRUE(settled(1));
        EXPECT_NE(reload->grab().toImage().pixel(inCircle), without) << "the button is hovered";
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(reload, &leave);
        ASSERT_TRUE(settled(0));
        EXPECT_EQ(reload->grab().toImage().pixel(inCircle), without);

        // The Activity chip only labels its page: the pointer changes nothing.
        BrowserState activity(QUrl::fromLocalFile(QStringLiteral("/__wrenfold__/Activity")));
        const auto activityBar = showBar(activity);
        RowChip *page = activityBar->crumbRow()->lastChip();
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->text(), QStringLiteral("Activity"));
        const QImage before = page->grab().toImage();
        QEnterEvent onPage(QPointF(3, 3), QPointF(3, 3), page->mapToGlobal(QPointF(3, 3)));
        QCoreApplication::sendEvent(page, &onPage);
        EXPECT_EQ(activityBar->model()->hoveredSegment(), std::nullopt);
        activityBar->model()->setHoveredSegment(activity.currentURL());
        EXPECT_FALSE(page->isTinted());
        EXPECT_EQ(page->grab().toImage(), before);

        // Pictures of the other kinds, to look at.
        for (const auto &[name, url] : {std::pair{QStringLiteral("recents"), QUrl::fromLocalFile(QStringLiteral("/__wrenfold__/Recents"))},
                                        std::pair{QStringLiteral("tag"), QUrl::fromLocalFile(QStringLiteral("/__wrenfold__/Tags/Red"))},
                                        std::pair{QStringLiteral("server"), QUrl(QStringLiteral("sftp://ann@h:2222/home/ann/docs"))}}) {
            BrowserState other(url);
            const auto otherBar = showBar(other);
            ASSERT_NE(otherBar->crumbRow()->lastChip(), nullptr) << name.toStdString();
            shoot(otherBar.get(), look + QLatin1Char('-') + name);
        }
    }
}

} // namespace
} // namespace wf::test
