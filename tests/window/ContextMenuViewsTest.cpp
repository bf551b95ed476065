// The drawn menus: the file and folder menus' pieces and sizes, the tag dots, the quick-action
// buttons, and the shared flyout's placement, hover protocol, forwarding and scrolling.

#include "window/widgets/ContextMenuPanel.h"
#include "window/widgets/ContextMenuRows.h"
#include "window/widgets/FileContextMenuView.h"
#include "window/widgets/MenuPopupWindow.h"
#include "window/widgets/QuickActionBar.h"
#include "window/widgets/SubmenuPanel.h"

#include "model/icons/FileIcons.h"
#include "platform/Paths.h"
#include "platform/TimeSource.h"
#include "ui/AppTheme.h"
#include "ui/ControlColors.h"
#include "window/FolderContextMenuModel.h"

#include "support/TestSupport.h"
#include "ui/PixelTestSupport.h"
#include "ui/ThemeTestSupport.h"

#include <QtCore/QDir>
#include <QtCore/QPointer>
#include <QtGui/QEnterEvent>
#include <QtGui/QPainter>
#include <QtGui/QScreen>
#include <QtTest/QTest>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>

#include <gtest/gtest.h>

#include <chrono>

namespace wf::test {
namespace {

using Row = FileContextMenuRow;
using Model = FileContextMenuModel;
using QuickAction = Model::QuickAction;
using namespace std::chrono_literals;

Row::Action action(const char *id, std::function<void()> handler = [] {})
{
    return Row::Action::make(QString::fromLatin1(id), QString::fromLatin1(id), QStringLiteral("doc.on.doc"), std::move(handler));
}

Row::Submenu submenu(const char *id, std::function<QList<Row::SubmenuItem>()> build)
{
    Row::Submenu menu;
    menu.id = QString::fromLatin1(id);
    menu.title = menu.id;
    menu.symbol = QStringLiteral("square.grid.2x2");
    menu.buildItems = std::move(build);
    return menu;
}

QList<Row::SubmenuItem> items(int count, const QString &prefix = QStringLiteral("item"))
{
    QList<Row::SubmenuItem> list;
    for (int i = 0; i < count; ++i)
        list << Row::Action::make(prefix + QString::number(i), prefix + QString::number(i), {}, [] {});
    return list;
}

/// Saves a picture where a person can look at it: <build>/renders/<name>.png.
void keep(const QImage &image, const QString &name)
{
    const QString dir = QStringLiteral(WF_BINARY_DIR "/renders");
    QDir().mkpath(dir);
    image.save(dir + u'/' + name + QStringLiteral(".png"));
}

bool isInk(const QColor &pixel, const QColor &fill)
{
    return std::abs(pixel.red() - fill.red()) + std::abs(pixel.green() - fill.green()) + std::abs(pixel.blue() - fill.blue()) > 24;
}

/// The rightmost column inside `band` of `image` holding something other than `fill`.
int rightmostInk(const QImage &image, const QRect &band, const QColor &fill)
{
    for (int x = band.right(); x >= band.left(); --x) {
        for (int y = band.top(); y <= band.bottom(); ++y) {
            if (isInk(image.pixelColor(x, y), fill))
                return x;
        }
    }
    return -1;
}

QRect frameIn(const QWidget *child, const QWidget *top)
{
    return QRect(child->mapTo(top, QPoint(0, 0)), child->size());
}

void enter(QWidget *widget)
{
    const QPointF local(widget->width() / 2.0, widget->height() / 2.0);
    QEnterEvent event(local, local, widget->mapToGlobal(local));
    QCoreApplication::sendEvent(widget, &event);
}

void leave(QWidget *widget)
{
    QEvent event(QEvent::Leave);
    QCoreApplication::sendEvent(widget, &event);
}

class ContextMenuLook : public ThemeServiceTest
{
protected:
    TempTree tree;

    /// A file menu with every kind of row: a destructive one, a highlighted one with a
    /// shortcut, an application with an image of its own, a submenu, the tags, and an empty
    /// secondary section.
    Model everyKind()
    {
        FileItem item;
        item.url = platform::fileUrl(tree.file(QStringLiteral("notes.txt"), "hello"));
        item.name = QStringLiteral("notes.txt");
        item.utType = QStringLiteral("text/plain");
        item.size = 5;
        Model model;
        model.headerTitle = item.name;
        model.headerSubtitle = Model::subtitle(item);
        model.headerIcon = FileIcons::icon(item.utType, false);
        for (const auto &[kind, title, symbol] : {std::tuple{QuickAction::Kind::cut, "Cut", "scissors"},
                                                  std::tuple{QuickAction::Kind::delete_, "Delete", "trash"}}) {
            QuickAction quick;
            quick.id = kind;
            quick.title = QString::fromLatin1(title);
            quick.symbol = QString::fromLatin1(symbol);
            quick.role = kind == QuickAction::Kind::delete_ ? QuickAction::Role::destructive : QuickAction::Role::standard;
            model.quickActions << quick;
        }
        Row::Action open = action("open");
        open.title = QStringLiteral("Open");
        open.highlight = true;
        open.shortcut = QStringLiteral("Ctrl+O");
        Row::Action plain = action("duplicate");
        plain.title = QStringLiteral("Duplicate");
        model.primarySection << Row{open} << Row{plain} << Row{submenu("open-with", [] { return items(3); })};
        Row::Action remove = action("trash.delete");
        remove.title = QStringLiteral("Delete Immediately");
        remove.symbol = QStringLiteral("trash.slash");
        remove.role = Row::Action::Role::destructive;
        Row::Action app = action("open-editor");
        app.title = QStringLiteral("Open in Editor");
        QImage image(36, 36, QImage::Format_ARGB32_Premultiplied);
        image.fill(QColor(0, 160, 0));
        app.customIcon.image = image;
        Row::TagsRow tags;
        tags.colors = {TagColor::red, TagColor::orange, TagColor::yellow, TagColor::green, TagColor::blue,
                       TagColor::purple, TagColor::gray};
        tags.active = {TagColor::blue};
        tags.toggle = [](TagColor) {};
        model.utilitySection << Row{remove} << Row{app} << Row{tags};
        return model;
    }
};

TEST_F(ContextMenuLook, TheFileMenuKeepsItsSizesColoursAndWeightsUnderEveryLook)
{
    for (const std::optional<const char *> theme : {std::optional<const char *>(), std::optional<const char *>("orchid")}) {
        SCOPED_TRACE(theme ? *theme : "system look");
        use(theme);
        FileContextMenuView view(everyKind());
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        const QImage image = view.grab().toImage();
        keep(image, QStringLiteral("file-menu-") + QLatin1String(theme ? *theme : "system"));
        ASSERT_EQ(image.devicePixelRatio(), 1.0);
        EXPECT_EQ(image.width(), 300);

        // The empty secondary section: two hairlines with 8 px of nothing between them.
        const QWidget *first = view.findChild<QWidget *>(QStringLiteral("separator.primary"));
        const QWidget *second = view.findChild<QWidget *>(QStringLiteral("separator.secondary"));
        ASSERT_TRUE(first && second);
        EXPECT_EQ(second->y() - first->y(), 9);
        const QColor between = image.pixelColor(150, first->y() + 4);
        EXPECT_TRUE(isInk(image.pixelColor(150, first->y()), between)) << "the first hairline";
        EXPECT_TRUE(isInk(image.pixelColor(150, second->y()), between)) << "the second hairline";
        for (int y = first->y() + 1; y < second->y(); ++y)
            EXPECT_FALSE(isInk(image.pixelColor(150, y), between)) << "nothing between, at " << y;
        EXPECT_FALSE(isInk(image.pixelColor(4, first->y()), between)) << "inset 8";

        // The destructive row's title is red.
        auto *remove = view.findChild<ContextMenuRow *>(QStringLiteral("trash.delete"));
        ASSERT_TRUE(remove);
        const QRect title = frameIn(remove, &view).adjusted(44, 0, -100, 0);
        bool red = false;
        for (int x = title.left(); x < title.right() && !red; ++x) {
            for (int y = title.top(); y < title.bottom() && !red; ++y)
                red = near(image.pixelColor(x, y), ControlColors::systemRed(), 40);
        }
        EXPECT_TRUE(red);

        // The highlighted title is semibold, the others regular.
        auto *open = view.findChild<ContextMenuRow *>(QStringLiteral("open"));
        auto *duplicate = view.findChild<ContextMenuRow *>(QStringLiteral("duplicate"));
        ASSERT_TRUE(open && duplicate);
        EXPECT_EQ(open->titleFont().weight(), QFont::DemiBold);
        EXPECT_EQ(duplicate->titleFont().weight(), QFont::Normal);
        EXPECT_EQ(open->titleFont().pixelSize(), 13) << "12.5, rounded half up";

        // The shortcut ends 14 px from the right edge.
        const QRect openFrame = frameIn(open, &view);
        const int ink = rightmostInk(image, openFrame.adjusted(200, 2, -1, -2), image.pixelColor(openFrame.right() - 2, openFrame.top() + 2));
        EXPECT_GE(ink, 300 - 14 - 3);
        EXPECT_LE(ink, 300 - 14 - 1);

        // The application's own image in its 18 px column, not recoloured.
        auto *app = view.findChild<ContextMenuRow *>(QStringLiteral("open-editor"));
        ASSERT_TRUE(app);
        const QRect appFrame = frameIn(app, &view);
        EXPECT_TRUE(near(image.pixelColor(14 + 9, appFrame.center().y()), QColor(0, 160, 0), 8));

        // Rows are 1 px apart; the tag row shows its header.
        const QRect removeFrame = frameIn(remove, &view);
        EXPECT_EQ(appFrame.top() - removeFrame.bottom(), 2);
        EXPECT_TRUE(view.findChild<ContextMenuTagsRow *>(QStringLiteral("tags"))->height() > TagDot::kFrame + 16);
    }
}

TEST_F(ContextMenuLook, RowSymbolsStandNearlyAsTallAsTheirTitlesAndAreReadOnEitherSide)
{
    for (const ColorScheme side : {ColorScheme::light, ColorScheme::dark}) {
        SCOPED_TRACE(side == ColorScheme::dark ? "dark" : "light");
        use(std::nullopt, side);
        FileContextMenuView view(everyKind());
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        const QImage image = view.grab().toImage();
        keep(image, side == ColorScheme::dark ? QStringLiteral("file-menu-dark") : QStringLiteral("file-menu-light"));
        auto *row = view.findChild<ContextMenuRow *>(QStringLiteral("duplicate"));
        ASSERT_TRUE(row);
        const QRect frame = frameIn(row, &view);
        const QRect column(frame.left() + MenuMetrics::kHorizontalPadding - 2, frame.top(), MenuMetrics::kIconColumn + 4, frame.height());
        const QColor fill = image.pixelColor(frame.left() + 8, frame.center().y());
        const auto luminance = [](QColor c) { return AppTheme::relativeLuminance(c.redF(), c.greenF(), c.blueF()); };
        int top = frame.bottom(), bottom = frame.top();
        double contrast = 1;
        for (int y = column.top(); y <= column.bottom(); ++y) {
            for (int x = column.left(); x <= column.right(); ++x) {
                if (!isInk(image.pixelColor(x, y), fill))
                    continue;
                top = std::min(top, y);
                bottom = std::max(bottom, y);
                contrast = std::max(contrast, AppTheme::contrastRatio(luminance(image.pixelColor(x, y)), luminance(fill)));
            }
        }
        EXPECT_GE(bottom - top + 1, 12) << "the symbol's ink";
        EXPECT_GE(contrast, 3.0) << "its strongest ink on the menu";
    }
}

TEST_F(ContextMenuLook, TheFolderMenuIs280WideAndEndsWithItsEmptySectionsDividers)
{
    FolderContextMenuModel model;
    for (const QuickAction::Kind kind : {QuickAction::Kind::refresh, QuickAction::Kind::search}) {
        QuickAction quick;
        quick.id = kind;
        quick.title = rawValue(kind);
        quick.symbol = QStringLiteral("arrow.clockwise");
        model.quickActions << quick;
    }
    model.viewSection << Row{action("keep-folders-on-top")};
    FolderContextMenuView view(model);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    const QImage image = view.grab().toImage();
    keep(image, QStringLiteral("folder-menu-virtual"));
    EXPECT_EQ(image.width(), 280);
    const QWidget *create = view.findChild<QWidget *>(QStringLiteral("separator.create"));
    const QWidget *utility = view.findChild<QWidget *>(QStringLiteral("separator.utility"));
    ASSERT_TRUE(create && utility);
    EXPECT_EQ(utility->y() - create->y(), 9) << "an empty section between: 8 px";
    EXPECT_EQ(view.height() - (utility->y() + 1), 8 + 4) << "the last empty section, then the margin";
    const QColor between = image.pixelColor(140, create->y() + 4);
    EXPECT_TRUE(isInk(image.pixelColor(140, create->y()), between));
    EXPECT_TRUE(isInk(image.pixelColor(140, utility->y()), between));
    EXPECT_EQ(view.findChild<QuickActionBar *>()->y(), 6);
}

TEST_F(ContextMenuLook, TheFolderMenuWidensSoThatNoRowIsCut)
{
    FolderContextMenuModel model;
    model.viewSection << Row{action("keep-folders-on-top")};
    Row::Action terminal = action("toggle-embedded-terminal");
    terminal.title = QStringLiteral("Show Terminal Panel and a longer title still");
    terminal.shortcut = QStringLiteral("Ctrl+Alt+Shift+T");
    model.utilitySection << Row{terminal};
    FolderContextMenuView view(model);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    auto *row = view.findChild<ContextMenuRow *>(QStringLiteral("toggle-embedded-terminal"));
    ASSERT_TRUE(row);
    EXPECT_GT(row->sizeHint().width(), 280) << "the fixture's row should not fit the usual width";
    EXPECT_GE(row->width(), row->sizeHint().width()) << "the title or its shortcut is cut";
    EXPECT_EQ(view.width(), row->sizeHint().width());
}

// Run at 1× and 1.5× (ContextMenuHeaderAtScale below).
TEST_F(ContextMenuLook, DISABLED_TheHeadersSubtitleShowsWhole)
{
    const QString subtitles[] = {
        QStringLiteral("5 bytes"),
        QStringLiteral("OpenDocument Text Document · Modified 4 minutes ago"),
        QStringLiteral("Microsoft Excel 2007–365 Spreadsheet · 12.4 MB · Modified 4 minutes ago"),
    };
    for (const QString &subtitle : subtitles) {
        SCOPED_TRACE(subtitle.toStdString());
        Model model = everyKind();
        model.headerSubtitle = subtitle;
        FileContextMenuView view(model);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        auto *header = view.findChild<ContextMenuHeader *>();
        ASSERT_TRUE(header);
        EXPECT_EQ(header->shownSubtitle(), subtitle);
        EXPECT_GE(view.width(), 280) << "never narrower than the usual width";
    }
}

TEST(ContextMenuHeaderAtScale, TheSubtitleShowsWhole)
{
    for (const char *scale : {"1", "1.5"}) {
        SCOPED_TRACE(scale);
        const ProcessResult result = run(QStringLiteral("env"), {QStringLiteral("QT_SCALE_FACTOR=") + QLatin1StringView(scale),
                                                                 QCoreApplication::applicationFilePath(),
                                                                 QStringLiteral("--gtest_filter=ContextMenuLook.DISABLED_TheHeadersSubtitle*"),
                                                                 QStringLiteral("--gtest_also_run_disabled_tests")},
                                         120000);
        EXPECT_EQ(result.exitCode, 0) << result.out.constData() << result.err.constData();
        EXPECT_TRUE(result.out.contains("[  PASSED  ] 1 test")) << result.out.constData();
    }
}

// ---- Tag dots ---------------------------------------------------------------------------------

TEST(ContextMenuTagDots, ATapFlipsTheDotAtOnceAndTogglesOnceAndTheDotsSpreadEvenly)
{
    QList<TagColor> toggled;
    Row::TagsRow tags;
    tags.colors = {TagColor::red, TagColor::orange, TagColor::yellow, TagColor::green, TagColor::blue,
                   TagColor::purple, TagColor::gray};
    tags.active = {TagColor::red};
    tags.toggle = [&toggled](TagColor color) { toggled << color; };
    ContextMenuTagsRow row(tags, true);
    row.resize(300, row.height());
    row.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&row));

    TagDot *green = row.dots().at(3);
    ASSERT_FALSE(green->isActive());
    QTest::mouseClick(green, Qt::LeftButton, {}, QPoint(14, 14));
    EXPECT_TRUE(green->isActive()) << "the ring shows at once";
    EXPECT_EQ(toggled, QList<TagColor>{TagColor::green});
    EXPECT_EQ(row.active(), (QList<TagColor>{TagColor::red, TagColor::green}));
    QTest::mouseClick(green, Qt::LeftButton, {}, QPoint(14, 14));
    EXPECT_FALSE(green->isActive());
    EXPECT_EQ(toggled, (QList<TagColor>{TagColor::green, TagColor::green}));
    // A corner of the frame is outside the circle that takes the clicks.
    QTest::mouseClick(green, Qt::LeftButton, {}, QPoint(1, 1));
    EXPECT_EQ(toggled.size(), 2);

    // Equal gaps, the first at the padding, the last flush with the right padding.
    QList<int> lefts;
    for (const TagDot *dot : row.dots())
        lefts << dot->x();
    EXPECT_EQ(lefts.first(), 14);
    EXPECT_EQ(row.dots().last()->geometry().right() + 1, 300 - 14);
    for (int i = 1; i < lefts.size(); ++i)
        EXPECT_NEAR(lefts[i] - lefts[i - 1], (300 - 28 - TagDot::kFrame) / 6.0, 1) << i;
    EXPECT_EQ(row.dots().at(4)->toolTip(), QStringLiteral("Blue"));
}

TEST(ContextMenuRows, AFaintRowIsNeverChosenAndAFaintSubmenuNeverOpens)
{
    int ran = 0;
    Row::Action action = Row::Action::make(QStringLiteral("compress"), QStringLiteral("Compress"), QStringLiteral("doc.zipper"),
                                           [&ran] { ++ran; });
    action.enabled = false;
    ContextMenuRow faint(action);
    action.enabled = true;
    ContextMenuRow plain(action);
    for (ContextMenuRow *row : {&faint, &plain}) {
        row->resize(300, row->height());
        row->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(row));
    }
    QTest::mouseClick(&faint, Qt::LeftButton, {}, faint.rect().center());
    faint.trigger();
    EXPECT_EQ(ran, 0);
    QTest::mouseClick(&plain, Qt::LeftButton, {}, plain.rect().center());
    EXPECT_EQ(ran, 1);
    // Faint: the title's ink is lighter than the plain row's.
    const QImage faintPicture = faint.grab().toImage();
    const QImage plainPicture = plain.grab().toImage();
    const auto darkest = [](const QImage &image) {
        int least = 255;
        for (int y = 0; y < image.height(); ++y)
            for (int x = image.width() / 4; x < image.width(); ++x)
                least = std::min(least, qGray(image.pixel(x, y)));
        return least;
    };
    EXPECT_GT(darkest(faintPicture), darkest(plainPicture) + 40);

    int built = 0;
    Row::Submenu submenu;
    submenu.id = QStringLiteral("compress-to");
    submenu.title = QStringLiteral("Other Formats");
    submenu.symbol = QStringLiteral("doc.zipper");
    submenu.buildItems = [&built] {
        ++built;
        return QList<Row::SubmenuItem>{};
    };
    submenu.enabled = false;
    ContextMenuSubmenuRow closed(submenu);
    closed.show();
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(&closed, &enter);
    EXPECT_EQ(built, 0);
}

// ---- The flyout, through a shown menu ---------------------------------------------------------

class Flyouts : public ::testing::Test
{
protected:
    std::shared_ptr<platform::ManualTimeSource> clock = std::make_shared<platform::ManualTimeSource>();

    void SetUp() override
    {
        ContextMenuPanel::shared().dismiss();
        SubmenuPanel::shared().setTimeSourceForTesting(clock);
    }
    void TearDown() override
    {
        ContextMenuPanel::shared().dismiss();
        SubmenuPanel::shared().setTimeSourceForTesting(nullptr);
        ContextMenuPanel::shared().clearCallsForTesting();
    }

    QWidget *menu() const { return ContextMenuPanel::shared().panel(); }
    template<typename T>
    T *find(const char *name) const
    {
        return menu() ? menu()->findChild<T *>(QString::fromLatin1(name)) : nullptr;
    }
    QWidget *flyout() const { return SubmenuPanel::shared().panel(); }
};

TEST_F(Flyouts, AQuickActionRunsItsHandlerOrOpensItsFlyoutWhichAClickKeeps)
{
    int handled = 0;
    int built = 0;
    FolderContextMenuModel model;
    QuickAction refresh;
    refresh.id = QuickAction::Kind::refresh;
    refresh.title = QStringLiteral("Reload");
    refresh.symbol = QStringLiteral("arrow.clockwise");
    refresh.handler = [&handled] { ++handled; };
    QuickAction create;
    create.id = QuickAction::Kind::new_;
    create.title = QStringLiteral("New");
    create.symbol = QStringLiteral("plus");
    create.handler = [&handled] { ++handled; };
    create.submenuItems = [&built] {
        ++built;
        return items(2);
    };
    model.quickActions << create << refresh;
    ContextMenuPanel::shared().show(model, QPoint(300, 200));

    auto *plain = find<QuickActionButton>("quick-refresh");
    auto *withItems = find<QuickActionButton>("quick-new");
    ASSERT_TRUE(plain && withItems);
    EXPECT_FALSE(plain->hasFlyout()) << "no chevron";
    EXPECT_TRUE(withItems->hasFlyout());
    QTest::mouseClick(plain, Qt::LeftButton, {}, plain->rect().center());
    EXPECT_EQ(handled, 1);
    EXPECT_FALSE(flyout());

    QTest::mouseClick(withItems, Qt::LeftButton, {}, withItems->rect().center());
    EXPECT_EQ(handled, 1) << "a flyout instead of the handler";
    EXPECT_EQ(SubmenuPanel::shared().currentID(), QStringLiteral("quick-new"));
    QPointer<QWidget> first = flyout();
    ASSERT_TRUE(first && first->isVisible());
    // Opened on the left, where there is room: 1 px from the menu.
    auto *menuWindow = static_cast<MenuPopupWindow *>(menu());
    const QRect flyoutFrame = static_cast<MenuPopupWindow *>(first.data())->contentFrame();
    EXPECT_EQ(flyoutFrame.right() + 1, menuWindow->contentFrame().left() - 1);
    EXPECT_EQ(flyoutFrame.top(), withItems->mapToGlobal(QPoint(0, 0)).y());

    leave(withItems);
    EXPECT_FALSE(SubmenuPanel::shared().isHidePending()) << "a button's flyout stays when the pointer leaves it";
    // Clicked again as the window system delivers it: to the flyout, the active popup.
    QWidget *window = menu();
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, withItems->mapTo(window, withItems->rect().center()));
    QCoreApplication::processEvents();
    EXPECT_EQ(flyout(), first.data()) << "the same flyout, in place";
    EXPECT_EQ(built, 1);
}

TEST_F(Flyouts, TheHoverProtocolOpensKeepsReplacesAndHides)
{
    int builtA = 0, builtB = 0;
    Model model;
    model.primarySection << Row{action("open")} << Row{submenu("a", [&builtA] { ++builtA; return items(3, QStringLiteral("a")); })}
                         << Row{submenu("b", [&builtB] { ++builtB; return items(2, QStringLiteral("b")); })};
    ContextMenuPanel::shared().show(model, QPoint(100, 100));
    auto *a = find<ContextMenuSubmenuRow>("a");
    auto *b = find<ContextMenuSubmenuRow>("b");
    ASSERT_TRUE(a && b);

    enter(a);
    QPointer<QWidget> flyoutA = flyout();
    ASSERT_TRUE(flyoutA && flyoutA->isVisible());
    EXPECT_EQ(SubmenuPanel::shared().currentID(), QStringLiteral("a"));
    EXPECT_EQ(builtA, 1);
    EXPECT_EQ(static_cast<MenuPopupWindow *>(flyoutA.data())->contentFrame().top(), a->mapToGlobal(QPoint(0, 0)).y())
        << "level with the row";

    // Leaving the row and reaching the flyout within 0.22 s keeps it.
    leave(a);
    clock->advanceBy(150ms);
    auto *view = flyoutA->findChild<SubmenuFlyoutView *>();
    ASSERT_TRUE(view);
    enter(view);
    clock->advanceBy(500ms);
    EXPECT_TRUE(flyoutA && flyoutA->isVisible());

    // Leaving the flyout for 0.22 s closes it.
    leave(view);
    clock->advanceBy(219ms);
    EXPECT_TRUE(flyoutA && flyoutA->isVisible());
    clock->advanceBy(1ms);
    EXPECT_EQ(flyout(), nullptr);
    EXPECT_EQ(SubmenuPanel::shared().currentID(), QString());

    // Entering the row again while it is open keeps the same window, not rebuilt.
    enter(a);
    flyoutA = flyout();
    ASSERT_TRUE(flyoutA);
    EXPECT_EQ(builtA, 2);
    enter(a);
    EXPECT_EQ(flyout(), flyoutA.data());
    EXPECT_EQ(builtA, 2);

    // Another submenu row replaces it at once.
    enter(b);
    EXPECT_EQ(SubmenuPanel::shared().currentID(), QStringLiteral("b"));
    EXPECT_NE(flyout(), flyoutA.data());
    EXPECT_EQ(builtB, 1);
    EXPECT_TRUE(!flyoutA || !flyoutA->isVisible());

    // Closing the menu closes it at once.
    ContextMenuPanel::shared().dismiss();
    EXPECT_EQ(flyout(), nullptr);
    EXPECT_EQ(SubmenuPanel::shared().currentID(), QString());

    // Nothing opens while no menu shows.
    SubmenuPanel::shared().show(items(1), QRect(10, 10, 100, 20), QStringLiteral("late"), false, QRect(0, 0, 50, 50));
    EXPECT_EQ(flyout(), nullptr);
}

TEST_F(Flyouts, MovesOverTheMenuReachItsRowsAndAPressThereRunsTheRow)
{
    int opened = 0;
    Model model;
    model.primarySection << Row{action("open", [&opened] { ++opened; ContextMenuPanel::shared().dismiss(); })}
                         << Row{submenu("a", [] { return items(3, QStringLiteral("a")); })}
                         << Row{submenu("b", [] { return items(2, QStringLiteral("b")); })};
    ContextMenuPanel::shared().show(model, QPoint(100, 100));
    auto *a = find<ContextMenuSubmenuRow>("a");
    auto *b = find<ContextMenuSubmenuRow>("b");
    auto *open = find<ContextMenuRow>("open");
    ASSERT_TRUE(a && b && open);
    enter(a);
    QPointer<QWidget> flyoutA = flyout();
    ASSERT_TRUE(flyoutA && flyoutA->isVisible());

    // The flyout, the active popup, gets the pointer over the menu and passes it on.
    const QPoint overB = b->mapToGlobal(b->rect().center());
    QMouseEvent move(QEvent::MouseMove, QPointF(flyoutA->mapFromGlobal(overB)), QPointF(overB), Qt::NoButton, {}, {});
    QCoreApplication::sendEvent(flyoutA, &move);
    EXPECT_EQ(SubmenuPanel::shared().currentID(), QStringLiteral("b"));
    EXPECT_TRUE(b->isHovered());
    EXPECT_FALSE(a->isHovered());

    // A press on an action row of the menu, as the window system delivers it.
    QWidget *window = menu();
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, open->mapTo(window, open->rect().center()));
    EXPECT_TRUE(waitUntil([&] { return opened == 1; }));
    EXPECT_FALSE(ContextMenuPanel::shared().isShowing());
    EXPECT_EQ(flyout(), nullptr);
}

TEST_F(Flyouts, ALongFlyoutIsCappedByTheScreenAndScrollsToItsLastItem)
{
    // A screen of 400 px: the flyout of 60 items is 392 px high and scrolls.
    int last = 0;
    QList<Row::SubmenuItem> many = items(59);
    many << Row::Action::make(QStringLiteral("last"), QStringLiteral("last"), {}, [&last] { ++last; });
    MenuPopupWindow window(new SubmenuFlyoutView(many, 400 - 8));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    SubmenuFlyoutView &view = *window.findChild<SubmenuFlyoutView *>();
    EXPECT_EQ(view.height(), 392);
    QScrollArea *scroller = view.scrollArea();
    ASSERT_TRUE(scroller);
    auto *lastRow = view.findChild<ContextMenuRow *>(QStringLiteral("last"));
    ASSERT_TRUE(lastRow);
    const auto lastVisible = [&] {
        return scroller->viewport()->rect().contains(QRect(lastRow->mapTo(scroller->viewport(), QPoint(0, 0)), lastRow->size()));
    };
    EXPECT_FALSE(lastVisible());
    for (int turn = 0; turn < 100 && !lastVisible(); ++turn) {
        const QPointF at(100, 100);
        QWheelEvent wheel(at, scroller->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(scroller->viewport(), &wheel);
    }
    ASSERT_TRUE(lastVisible()) << "the wheel reaches the last item";
    QTest::mouseClick(lastRow, Qt::LeftButton, {}, lastRow->rect().center());
    EXPECT_EQ(last, 1);

    // The keyboard too: Home and End move the highlight, which the scroll follows.
    QTest::keyClick(&view, Qt::Key_Home);
    EXPECT_EQ(scroller->verticalScrollBar()->value(), 0);
    EXPECT_TRUE(view.findChild<ContextMenuRow *>(QStringLiteral("item0"))->isHovered());
    QTest::keyClick(&view, Qt::Key_End);
    EXPECT_TRUE(lastVisible());
    EXPECT_TRUE(lastRow->isHovered());
    QTest::keyClick(&view, Qt::Key_Return);
    EXPECT_EQ(last, 2) << "Return chooses the highlighted row";
    window.hide();

    // A short list does not scroll, and a shown flyout takes the screen's height less 8.
    SubmenuFlyoutView shortView(items(3), 392);
    EXPECT_FALSE(shortView.scrollArea());
    Model model;
    model.primarySection << Row{submenu("many", [] { return items(200); })};
    ContextMenuPanel::shared().show(model, QPoint(100, 100));
    enter(find<ContextMenuSubmenuRow>("many"));
    ASSERT_TRUE(flyout());
    const QScreen *screen = QGuiApplication::screenAt(QPoint(100, 100));
    ASSERT_TRUE(screen);
    EXPECT_EQ(flyout()->findChild<SubmenuFlyoutView *>()->height(), screen->availableGeometry().height() - 8);
    EXPECT_TRUE(screen->availableGeometry().contains(static_cast<MenuPopupWindow *>(flyout())->contentFrame()));
}

// ---- Placement ----------------------------------------------------------------------------------

TEST(FlyoutPlacement, BesideTheMenuOnTheSideWithRoomLevelWithItsRow)
{
    using Screen = SubmenuPanel::ScreenArea;
    const Screen screen{QRectF(0, 0, 1000, 800), QRectF(0, 0, 1000, 800), 1};
    const QSizeF size(260, 200);
    const struct {
        const char *name;
        QRectF menu;
        QRectF anchor;
        bool preferLeft;
        QRectF expected;
    } cases[] = {
        {"room on the right", {100, 100, 300, 400}, {100, 150, 300, 28}, false, {401, 150, 260, 200}},
        {"a menu near the right edge opens on the left, 1 px away", {700, 100, 280, 400}, {700, 150, 280, 28}, false,
         {439, 150, 260, 200}},
        {"preferring the left", {400, 100, 300, 400}, {400, 150, 300, 28}, true, {139, 150, 260, 200}},
        {"preferring the left with no room there", {100, 100, 300, 400}, {100, 150, 300, 28}, true, {401, 150, 260, 200}},
        {"near the bottom: pushed up to 4 px above it", {100, 400, 300, 400}, {100, 700, 300, 28}, false,
         {401, 596, 260, 200}},
        {"no anchor: 4 px above the pointer", {100, 100, 300, 400}, QRectF(SubmenuPanel::pointerAnchor(QPoint(250, 300))),
         false, {401, 296, 260, 200}},
        {"no room on either side", {0, 100, 1000, 400}, {0, 150, 1000, 28}, false, {4, 150, 260, 200}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SubmenuPanel::placement(size, c.anchor, c.menu, c.preferLeft, {screen}, screen), c.expected) << c.name;
    EXPECT_EQ(SubmenuPanel::pointerAnchor(QPoint(250, 300)), QRect(244, 296, 1, 22));
}

} // namespace
} // namespace wf::test
