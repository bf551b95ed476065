// What floats over the list and where the keyboard goes: the outline path capsule's placement
// (pure) and its widget over a real unfolded tree, the focus after a rename and a reveal, and
// the selection pill driven by real clicks and keys.

#include "ListTableSupport.h"
#include "support/AccessibleTree.h"

#include "inspect/DoubleClickTime.h"
#include "settings/ActionPillSetting.h"
#include "views/PathCapsulePlacement.h"
#include "views/widgets/OutlinePathCapsule.h"
#include "window/FolderContextMenuModel.h"
#include "window/SelectionActionPill.h"
#include "window/widgets/ContextMenuPanel.h"
#include "window/widgets/SelectionActionPillView.h"
#include "window/widgets/SelectionPillButton.h"

#include <QtGui/QImage>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QVBoxLayout>

#include <thread>

using namespace wf;
using namespace wf::test;
using Coordinator = FileTableView::Coordinator;

// ---- Placement -------------------------------------------------------------------------------------

TEST(PathCapsulePlacement, ShowsTheNestedReferenceRowsFoldersBelowTheHeader)
{
    // top > mid > low > seven children, then a top-level file.
    const QList<int> depths{0, 1, 2, 3, 3, 3, 3, 3, 3, 3, 0};
    const QStringList names{"top", "mid", "low", "c1", "c2", "c3", "c4", "c5", "c6", "c7", "file"};
    const OutlineIndex index = buildOutlineIndex(depths);
    const QRectF header(0, 0, 600, 24);
    const QRectF visible(0, 24, 600, 400);
    const QSizeF fitting(200, 28);
    const auto input = [&](std::optional<int> first, std::optional<int> selected, bool afterScroll) {
        return PathCapsulePlacement::Input{
            .hasTree = true,
            .rowCount = int(depths.size()),
            .index = &index,
            .depths = &depths,
            .nameOf = [&](int row) { return names[row]; },
            .firstVisibleRow = first,
            .selectedRow = selected,
            .afterScroll = afterScroll,
            .header = header,
            .visible = visible,
            .nameColumnX = 0,
            .fittingSize = [&](const QStringList &, int, int) { return fitting; },
        };
    };
    const QStringList path{"top", "mid", "low"};
    struct Case {
        const char *name;
        PathCapsulePlacement::Input input;
        bool shown;
        QStringList path = {};
        int position = 0;
        int total = 0;
        int up = -1;
        QRect frame = {};
    };
    auto noTree = input(4, 5, false);
    noTree.hasTree = false;
    auto narrow = input(4, 5, false);
    narrow.visible = QRectF(0, 24, 200, 400);
    narrow.nameColumnX = 150;
    narrow.fittingSize = [](const QStringList &, int, int) { return QSizeF(300, 28); };
    auto headerless = input(4, 5, false);
    headerless.header.reset();
    headerless.visible = QRectF(0, 0, 600, 400);
    auto lowerHeader = input(4, 5, false);
    lowerHeader.header = QRectF(0, 10, 600, 30);
    lowerHeader.visible = QRectF(0, 40, 600, 400);
    const Case cases[] = {
        {"no tree", noTree, false},
        {"a top-level row selected", input(4, 0, true), false},
        {"a top-level file selected", input(4, 10, true), false},
        {"three deep, its top-level folder scrolled away: 3 of 7", input(4, 5, false), true, path, 3, 7, 2, QRect(48, 30, 200, 28)},
        {"no selection: the first visible row", input(3, std::nullopt, false), true, path, 1, 7, 2, QRect(48, 30, 200, 28)},
        {"an update with the top-level folder in sight", input(0, 5, false), false},
        {"a scroll with the top-level folder in sight", input(0, 5, true), true, path, 3, 7, 0, QRect(48, 30, 200, 28)},
        {"the nearest ancestor above the visible rows", input(2, 5, true), true, path, 3, 7, 1, QRect(48, 30, 200, 28)},
        {"200 wide: the width clamps and the right bound wins", narrow, true, path, 3, 7, 2, QRect(8, 30, 184, 28)},
        {"without a header: below the visible top", headerless, true, path, 3, 7, 2, QRect(48, 6, 200, 28)},
        {"a header lower down", lowerHeader, true, path, 3, 7, 2, QRect(48, 46, 200, 28)},
    };
    for (const Case &each : cases) {
        const std::optional<PathCapsulePlacement> placed = PathCapsulePlacement::compute(each.input);
        ASSERT_EQ(placed.has_value(), each.shown) << each.name;
        if (!placed)
            continue;
        EXPECT_EQ(placed->path, each.path) << each.name;
        EXPECT_EQ(placed->position, each.position) << each.name;
        EXPECT_EQ(placed->total, each.total) << each.name;
        EXPECT_EQ(placed->upTarget, each.up) << each.name;
        EXPECT_EQ(placed->frame, each.frame) << each.name;
        EXPECT_EQ(placed->folderRow, 2) << each.name;
    }
}

TEST(DoubleClickTime, APointerActionCountsForLessThanAThirdOfASecond)
{
    EXPECT_TRUE(isWithinDoubleClickTime(10.0, 10.0));
    EXPECT_TRUE(isWithinDoubleClickTime(10.0, 10.29));
    EXPECT_FALSE(isWithinDoubleClickTime(10.0, 10.3));
    EXPECT_FALSE(isWithinDoubleClickTime(0.0, 50.0)) << "no pointer action yet";
}

namespace {

class ListFloating : public ListTest
{
protected:
    void TearDown() override
    {
        SelectionActionPill::setActionsSourceForTesting({});
        ListTest::TearDown();
    }

    TempTree tree;
};

/// Unfolds the row named `name` and waits for its children and the update showing them.
void unfoldRow(ListPane &list, const QString &name)
{
    Coordinator *c = list.coordinator();
    for (int row = 0; row < c->rowCount(); ++row) {
        if (const FileItem *item = c->itemAt(row); item && item->name == name) {
            const FileItem unfolded = *item;
            list.pane->unfold(unfolded, false);
            break;
        }
    }
    ASSERT_TRUE(waitUntil([&] { return list.pane->outlineLoads().isEmpty(); }, 20000));
    list.settle();
}

int rowNamed(const Coordinator &c, const QString &name)
{
    for (int row = 0; row < c.rowCount(); ++row) {
        if (const FileItem *item = c.itemAt(row); item && item->name == name)
            return row;
    }
    return -1;
}

/// Whether an image holds more than a few colours: something is drawn on it.
int colourCount(const QImage &image)
{
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            colours.insert(image.pixel(x, y));
    return int(colours.size());
}

} // namespace

// ---- The capsule over a real tree -------------------------------------------------------------------

TEST_F(ListFloating, TheCapsuleNamesTheFoldersOfADeepRowAndGoesUp)
{
    ASSERT_EQ(run("mkdir", {"-p", tree("r/top/mid/low")}).exitCode, 0);
    for (int at = 1; at <= 7; ++at)
        ASSERT_EQ(run("mkdir", {"-p", tree(QStringLiteral("r/top/mid/low/s%1").arg(at))}).exitCode, 0);
    for (int at = 0; at < 60; ++at)
        tree.file(QStringLiteral("r/z%1.txt").arg(at, 2, 10, QLatin1Char('0')));
    ListPane list(tree("r"));
    Coordinator *c = list.coordinator();
    c->capsuleFadeDelay = std::chrono::milliseconds(50);
    for (const char *name : {"top", "mid", "low"})
        unfoldRow(list, QString::fromLatin1(name));
    ASSERT_EQ(rowNamed(*c, "s3"), 5);
    QTableView *table = list.view->table();

    // A deep row selected, the list scrolled so that its top-level folder is out of sight.
    list.pane->setSelection({c->itemAt(5)->url});
    list.settle();
    QScrollBar *bar = table->verticalScrollBar();
    bar->setValue(table->rowViewportPosition(4) - table->rowViewportPosition(0));
    list.settle();
    ASSERT_EQ(c->visibleRows()->first, 4);
    OutlinePathCapsule *capsule = c->pathCapsule();
    ASSERT_TRUE(capsule);
    EXPECT_EQ(capsule->objectName(), QStringLiteral("outline.pathCapsule"));
    EXPECT_EQ(capsule->parentWidget(), table);
    EXPECT_TRUE(capsule->isVisible());
    EXPECT_EQ(capsule->path(), (QStringList{"top", "mid", "low"}));
    EXPECT_EQ(capsule->y(), table->horizontalHeader()->geometry().bottom() + 1 + 6);
    QTest::qWait(Coordinator::kCapsuleFadeMs + 100);
    EXPECT_TRUE(capsule->isVisible()) << "it stays while the context is out of sight";
    // Read from the window's own drawing: a widget with an opacity effect grabbed alone is drawn
    // at its offset in the window, off its own picture once a header pushes the table down.
    QWidget *top = capsule->window();
    const QImage picture = top->grab(QRect(capsule->mapTo(top, QPoint()), capsule->size())).toImage();
    EXPECT_GT(colourCount(picture), 20) << "the names are drawn";
    if (const QString out = qEnvironmentVariable("WF_LOOK_DIR"); !out.isEmpty())
        list.view->grab().save(out + QStringLiteral("/path-capsule.png"));

    // The up control: the nearest folder above the visible rows, selected and revealed.
    QTest::mouseClick(capsule->upButton(), Qt::LeftButton);
    EXPECT_EQ(list.pane->selection(), (QSet<QUrl>{c->itemAt(2)->url}));
    EXPECT_EQ(list.pane->revealTarget(), std::optional(c->itemAt(2)->url));
    list.settle();

    // Back at the top with the folder in sight: it fades soon after the last scroll.
    list.pane->setSelection({c->itemAt(5)->url});
    list.settle();
    bar->setValue(bar->value() + 3);
    list.settle();
    bar->setValue(0);
    list.settle();
    EXPECT_TRUE(waitUntil([&] { return !capsule->isVisible(); }, 3000));

    // Without the tree it goes.
    bar->setValue(table->rowViewportPosition(4) - table->rowViewportPosition(0));
    list.settle();
    ASSERT_TRUE(capsule->isVisible());
    list.pane->setGroupByKind(true);
    list.settle();
    EXPECT_FALSE(c->hasTree());
    EXPECT_TRUE(waitUntil([&] { return !capsule->isVisible(); }, 3000));
}

// ---- Focus -------------------------------------------------------------------------------------------

TEST_F(ListFloating, ARevealTakesTheKeyboardUnlessThePersonTypesInATextField)
{
    tree.file("f/a.txt");
    tree.file("f/b.txt");
    ListPane list(tree("f"));
    QTableView *table = list.view->table();
    auto *field = new QLineEdit(&list.host);
    field->show();

    // A reveal while the person types in a text field leaves the keyboard there.
    field->setFocus();
    list.pane->setSelection({list.pane->items().constLast().url});
    list.pane->setRevealTarget(list.pane->items().constLast().url);
    list.settle();
    EXPECT_EQ(list.host.focusWidget(), field);
    // Anywhere else, the list takes it.
    auto *button = new QWidget(&list.host);
    button->setFocusPolicy(Qt::StrongFocus);
    button->show();
    button->setFocus();
    list.pane->setSelection({list.pane->items().constFirst().url});
    list.pane->setRevealTarget(list.pane->items().constFirst().url);
    list.settle();
    EXPECT_EQ(list.host.focusWidget(), table);
}

// ---- The selection pill ----------------------------------------------------------------------------

namespace {

/// A pane over a few files whose pill actions are counted as they are built.
struct PillList {
    explicit PillList(const QString &folder)
        : list(folder)
    {
        SelectionActionPill::setActionsSourceForTesting([this](BrowserState *state, WindowActions *) {
            ++built;
            if (empty || !state)
                return std::optional<QList<SelectionPillAction>>(QList<SelectionPillAction>());
            return std::optional(QList<SelectionPillAction>{
                {QStringLiteral("copy"), QStringLiteral("doc.on.clipboard"), QStringLiteral("Copy"), SelectionPillAction::Role::normal, {}},
                {QStringLiteral("trash"), QStringLiteral("trash"), QStringLiteral("Move to Trash"),
                 SelectionPillAction::Role::destructive, {}},
            });
        });
        list.coordinator()->pillRefreshDelay = std::chrono::milliseconds(5);
        list.view->table()->setFocus();
    }
    QTableView *table() const { return list.view->table(); }
    void clickRow(int row)
    {
        const QRect cell = table()->visualRect(list.coordinator()->index(row, 0));
        QTest::mouseClick(table()->viewport(), Qt::LeftButton, {}, cell.center());
        settle();
    }
    /// Lets the refresh run.
    void settle()
    {
        list.settle();
        QTest::qWait(20);
        list.settle();
    }
    bool shows() const { return list.coordinator()->floatingPill && list.coordinator()->floatingPill->isVisible(); }

    ListPane list;
    int built = 0;
    bool empty = false;
};

} // namespace

TEST_F(ListFloating, ThePillsButtonsAreInTheScreenReadersTree)
{
    for (const char *name : {"a.txt", "b.txt"})
        tree.file(QStringLiteral("r/") + QLatin1String(name));
    PillList pill(tree("r"));
    QAccessibleInterface *list = QAccessible::queryAccessibleInterface(pill.list.view);
    ASSERT_TRUE(list);
    const int without = list->childCount();
    pill.clickRow(0);
    ASSERT_TRUE(pill.shows());
    auto *view = qobject_cast<SelectionActionPillView *>(pill.list.coordinator()->floatingPill.data());
    ASSERT_TRUE(view);
    // The table lists only its cells: the list lists the pill after its own widgets.
    ASSERT_EQ(list->childCount(), without + 1);
    QAccessibleInterface *bar = list->child(without);
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->object(), view);
    EXPECT_EQ(describeAccessible(bar), QStringLiteral("ToolBar Selection actions"));
    EXPECT_EQ(bar->parent(), list);
    EXPECT_EQ(list->indexOfChild(bar), without);
    // Each button named by its help, the divider before a destructive one a separator.
    EXPECT_EQ(describeChildren(bar), (QStringList{"Button Copy", "Separator ", "Button Move to Trash"}));
    // Gone from the tree when it hides.
    pill.list.coordinator()->hidePill();
    EXPECT_EQ(list->childCount(), without);
}

TEST_F(ListFloating, APointerSelectionBringsThePillUpAndKeysOnlyFollowIt)
{
    for (const char *name : {"a.txt", "b.txt", "c.txt", "d.txt"})
        tree.file(QStringLiteral("p/") + QLatin1String(name));
    PillList pill(tree("p"));
    Coordinator *c = pill.list.coordinator();

    // Select All by command with no pill up: none comes.
    QSet<QUrl> all;
    for (const FileItem &item : pill.list.pane->items())
        all.insert(item.url);
    QTest::qWait(350); // no pointer action in the last 0.3 s
    pill.list.pane->setSelection(all);
    pill.settle();
    EXPECT_FALSE(pill.shows());
    EXPECT_EQ(c->pillsBuilt(), 0);

    // A click brings it up; the arrow keys keep it without rebuilding it.
    pill.clickRow(0);
    ASSERT_TRUE(pill.shows());
    EXPECT_EQ(c->pillsBuilt(), 1);
    auto *view = qobject_cast<SelectionActionPillView *>(c->floatingPill.data());
    ASSERT_TRUE(view);
    EXPECT_EQ(view->buttons().size(), 2);
    EXPECT_EQ(view->parentWidget(), pill.table());
    {
        // It floats inside the row it was clicked on, after that row's name, over no other row.
        const QRect row = pill.table()->visualRect(c->index(0, c->sectionOf(FileTableView::Column::name)))
                              .translated(pill.table()->viewport()->pos());
        const QRect frame = view->geometry();
        EXPECT_GE(frame.top(), row.top());
        EXPECT_LE(frame.bottom(), row.bottom());
        EXPECT_GE(frame.left(), row.left() + int(c->nameContentWidth(0)));
        EXPECT_LE(frame.right(), row.right());
        for (QAbstractButton *button : view->buttons())
            EXPECT_TRUE(view->rect().contains(button->geometry())) << button->objectName().toStdString();
    }
    QTest::qWait(350);
    for (int step = 0; step < 3; ++step) {
        QTest::keyClick(pill.table(), Qt::Key_Down);
        pill.settle();
        EXPECT_TRUE(pill.shows()) << step;
    }
    EXPECT_EQ(pill.list.pane->selection().size(), 1);
    EXPECT_EQ(c->pillsBuilt(), 1) << "the content key did not change";
    if (const QString out = qEnvironmentVariable("WF_LOOK_DIR"); !out.isEmpty())
        pill.list.view->grab().save(out + QStringLiteral("/selection-pill.png"));

    // Scrolling hides it; a key then does not bring it back.
    c->tableDidScroll();
    EXPECT_FALSE(pill.shows());
    QTest::keyClick(pill.table(), Qt::Key_Up);
    pill.settle();
    EXPECT_FALSE(pill.shows());

    // An empty selection hides it.
    pill.clickRow(1);
    ASSERT_TRUE(pill.shows());
    pill.list.pane->setSelection({});
    pill.settle();
    EXPECT_FALSE(pill.shows());
    EXPECT_EQ(c->pillsBuilt(), 1) << "a hidden pill is reused";

    // Another folder of the same kind keeps the content key, and so the pill.
    pill.clickRow(2);
    ASSERT_TRUE(pill.shows());
    const QUrl other = platform::fileUrl(tree.file("o/x.txt"));
    pill.list.pane->navigate(other.adjusted(QUrl::RemoveFilename | QUrl::StripTrailingSlash));
    ASSERT_TRUE(waitUntil([&] { return !pill.list.pane->isLoading() && pill.list.pane->listedURL() == pill.list.pane->currentURL(); }, 20000));
    pill.settle();
    EXPECT_FALSE(pill.shows()) << "the folder changed";
    pill.clickRow(0);
    EXPECT_TRUE(pill.shows());
    EXPECT_EQ(c->pillsBuilt(), 1);
}

TEST_F(ListFloating, ThePillFollowsItsSettingTheContextMenuAndTheBuilder)
{
    for (const char *name : {"a.txt", "b.txt"})
        tree.file(QStringLiteral("q/") + QLatin1String(name));
    const QString key = QString::fromLatin1(kShowActionPillKey);
    const struct {
        const char *name;
        std::optional<QVariant> stored;
        bool shown;
    } settings[] = {
        {"absent", std::nullopt, true},
        {"true", true, true},
        {"false", false, false},
        {"the string \"false\"", QStringLiteral("false"), true},
    };
    for (const auto &setting : settings) {
        if (setting.stored)
            defaults.set(key, *setting.stored);
        else
            defaults.remove(key);
        PillList pill(tree("q"));
        pill.clickRow(0);
        EXPECT_EQ(pill.shows(), setting.shown) << setting.name;
    }
    defaults.remove(key);

    // The context menu hides it; closing the menu long after the click leaves it hidden.
    {
        PillList pill(tree("q"));
        pill.clickRow(1);
        ASSERT_TRUE(pill.shows());
        ContextMenuPanel::shared().show(FolderContextMenuModel{}, QPoint(10, 10));
        pill.settle();
        EXPECT_TRUE(ContextMenuPanel::shared().panel()->isVisible());
        EXPECT_FALSE(pill.shows());
        QTest::qWait(350);
        ContextMenuPanel::shared().dismiss();
        pill.settle();
        EXPECT_EQ(ContextMenuPanel::shared().panel(), nullptr);
        EXPECT_FALSE(pill.shows());
    }

    // No actions, no pill.
    {
        PillList pill(tree("q"));
        pill.empty = true;
        pill.clickRow(0);
        EXPECT_GE(pill.built, 1);
        EXPECT_FALSE(pill.shows());
        EXPECT_EQ(pill.list.coordinator()->pillsBuilt(), 0);
    }
}
