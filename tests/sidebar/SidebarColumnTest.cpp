// The sidebar column and its companions: the rules it draws by, the column in a window, the
// overlay scroll bar, the dock button, the icon rail and the resize handle.

#include "sidebar/SidebarColumnRules.h"

#include "app/AppState.h"
#include "browser/BrowserState.h"
#include "browser/PaneTestSupport.h"
#include "model/MountTable.h"
#include "model/icons/FileIcons.h"
#include "platform/Paths.h"
#include "platform/TimeSource.h"
#include "platform/UserFolders.h"
#include "sidebar/FileIconLookup.h"
#include "sidebar/FolderTreeModel.h"
#include "sidebar/SidebarOrderStore.h"
#include "sidebar/SidebarSectionsCache.h"
#include "sidebar/SidebarVisibilityStore.h"
#include "sidebar/TreeStore.h"
#include "sidebar/widgets/OverlayScrollers.h"
#include "sidebar/widgets/SidebarDockButton.h"
#include "sidebar/widgets/SidebarEditButton.h"
#include "sidebar/widgets/SidebarRailView.h"
#include "sidebar/widgets/SidebarResizeHandle.h"
#include "sidebar/widgets/SidebarRow.h"
#include "sidebar/widgets/SidebarSectionView.h"
#include "sidebar/widgets/SidebarTree.h"
#include "sidebar/widgets/SidebarView.h"
#include "ui/ControlColors.h"

#include "support/VolumesCacheSupport.h"
#include "support/SidebarRecords.h"
#include "support/MouseDrags.h"

#include <QtCore/QDir>
#include <QtCore/QMutex>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>

#include <algorithm>
#include <array>
#include <QtCore/QTimer>

namespace wf::test {
namespace {

using namespace std::chrono_literals;

SidebarItem item(const char *id, const QUrl &url)
{
    SidebarItem row = sidebarItem(QLatin1String(id), QLatin1String(id), url);
    row.icon = SidebarItem::Symbol{QStringLiteral("folder"), {}};
    return row;
}

QUrl page(const char *path)
{
    return QUrl::fromLocalFile(QLatin1String(path));
}

TEST(SidebarColumnRules, SectionsDrawnInTheStoredOrder)
{
    const QList<SidebarSection> sections{
        {QStringLiteral("favorites"), QStringLiteral("Favorites"), {item("recents", page("/r"))}},
        {QStringLiteral("places"), QStringLiteral("Places"), {item("home", page("/h"))}},
        {QStringLiteral("projects"), QStringLiteral("Projects"), {}},
        {QStringLiteral("tags"), QStringLiteral("Tags"), {item("tag:red", page("/t"))}},
    };
    struct Case {
        const char *name;
        bool browse;
        QStringList stored;
        QStringList drawn;
    };
    const Case cases[] = {
        {"browse hidden", false, SidebarOrderStore::knownSections(), {"favorites", "places", "tags"}},
        {"browse visible, where the order puts it", true, SidebarOrderStore::knownSections(), {"favorites", "places", "browse", "tags"}},
        {"browse first by the stored order", true, {"browse", "tags", "favorites", "places"}, {"browse", "tags", "favorites", "places"}},
        {"an empty section and an unknown stored id draw nothing", false, {"nothing", "projects", "tags", "places", "favorites"},
         {"tags", "places", "favorites"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(sidebarSectionIDs(sections, c.browse, c.stored), c.drawn) << c.name;
}

TEST(SidebarColumnRules, TheActiveRowAndAStaleSelection)
{
    const QUrl docs = page("/home/me/Documents");
    const SidebarItem pinned = item("pin:/home/me/Documents", docs);
    const SidebarItem place = item("documents", docs);
    const SidebarItem network = item("network", networkPageURL());
    struct Case {
        const char *name;
        std::optional<QString> selected;
        QUrl location;
        QList<bool> active; ///< pinned, place, network
    };
    const Case cases[] = {
        {"a selected id: only that row", QStringLiteral("documents"), docs, {false, true, false}},
        {"no selection: both rows on the URL", std::nullopt, docs, {true, true, false}},
        {"the Network page", std::nullopt, networkPageURL(), {false, false, true}},
        {"inside the Network page", std::nullopt, page("/__wrenfold__/Network/nas"), {false, false, true}},
        {"a path that only starts alike", std::nullopt, page("/__wrenfold__/Networking"), {false, false, false}},
        {"a selection wins over the Network page", QStringLiteral("pin:/home/me/Documents"), networkPageURL(),
         {true, false, false}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QList<bool> active;
        for (const SidebarItem &row : {pinned, place, network})
            active << isActiveSidebarItem(row, c.selected, c.location);
        EXPECT_EQ(active, c.active);
    }
    const QList<SidebarItem> shown{pinned, place};
    EXPECT_TRUE(isStaleSidebarSelection(QStringLiteral("documents"), shown, page("/elsewhere"))) << "navigating away";
    EXPECT_FALSE(isStaleSidebarSelection(QStringLiteral("documents"), shown, docs));
    EXPECT_FALSE(isStaleSidebarSelection(QStringLiteral("trash"), shown, page("/elsewhere"))) << "its section is hidden";
    EXPECT_FALSE(isStaleSidebarSelection(std::nullopt, shown, page("/elsewhere")));
}

TEST(SidebarColumnRules, FadeBands)
{
    EXPECT_EQ(sidebarFadeBands(53, 38), (SidebarFadeBands{25, 34, 34, 10}));
    EXPECT_EQ(sidebarFadeBands(0, 38), (SidebarFadeBands{0, 0, 34, 10}));
    EXPECT_EQ(sidebarFadeBands(20, 0), (SidebarFadeBands{0, 34, 0, 0}));
    // A control 32 px high at the foot, the content's margin 50 px.
    EXPECT_EQ(clearedUnderFootControl(sidebarFadeBands(53, 38), 32, 50), (SidebarFadeBands{25, 34, 18, 32}));
    EXPECT_EQ(clearedUnderFootControl(sidebarFadeBands(53, 38), 4, 50), (SidebarFadeBands{25, 34, 34, 10})) << "a low control changes nothing";
    EXPECT_EQ(clearedUnderFootControl(sidebarFadeBands(53, 38), 60, 50), (SidebarFadeBands{25, 34, 0, 60})) << "no fade left";
}

class SidebarColumnTest : public PaneTest
{
protected:
    void SetUp() override
    {
        PaneTest::SetUp();
        defaults.setBool(QStringLiteral("Wrenfold.settings.restoreSession"), false);
        home = platform::homeFolderPath();
        for (const char *name : {"Desktop", "Documents", "Downloads"})
            QDir().mkpath(home + u'/' + QLatin1String(name));
        // The volumes' first reading is back before the fixture's sections are set: its rebuild
        // would replace them.
        SidebarSectionsCache::shared();
        ASSERT_TRUE(wf::test::refreshVolumesCache());
        SidebarSectionsCache::shared().setSections(buildSidebarSections());
        app = std::make_unique<AppState>(platform::fileUrl(home));
        OverlayScrollers::setTimeSourceForTesting(clock);
    }
    void TearDown() override
    {
        OverlayScrollers::setTimeSourceForTesting(nullptr);
        app.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        PaneTest::TearDown();
    }
    SidebarRow *rowWithID(SidebarView &view, const QString &id)
    {
        for (SidebarSectionView *section : view.sectionViews()) {
            for (SidebarRow *row : section->rows()) {
                if (row->item().id == id)
                    return row;
            }
        }
        return nullptr;
    }

    QString home;
    std::shared_ptr<platform::ManualTimeSource> clock = std::make_shared<platform::ManualTimeSource>();
    std::unique_ptr<AppState> app;
};

TEST_F(SidebarColumnTest, ARowClickNavigatesAndTheGearOpensTheEditor)
{
    SidebarView view(*app, SidebarView::Dock::none);
    view.setTopBar(53);
    view.resize(240, 800);
    view.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(view.sectionIDs().first(), QStringLiteral("favorites"));
    EXPECT_TRUE(view.sectionIDs().contains(QStringLiteral("browse")));
    ASSERT_NE(view.tree(), nullptr) << "Folders";
    EXPECT_EQ(view.editButton()->objectName(), QStringLiteral("sidebar.edit"));
    EXPECT_EQ(view.editButton()->toolTip(), QStringLiteral("Choose what the sidebar shows"));
    EXPECT_EQ(view.editButton()->accessibleName(), QStringLiteral("Edit Sidebar"));
    EXPECT_EQ(view.hideButton(), nullptr) << "only when floating";

    SidebarRow *documents = rowWithID(view, QStringLiteral("documents"));
    ASSERT_NE(documents, nullptr);
    EXPECT_FALSE(documents->isActive());
    EXPECT_TRUE(rowWithID(view, QStringLiteral("home"))->isActive()) << "the location's row";
    QTest::mouseClick(documents, Qt::LeftButton, {}, QPoint(30, documents->height() / 2));
    EXPECT_EQ(app->activeBrowser()->currentURL(), documents->item().url);
    EXPECT_TRUE(documents->isActive());
    EXPECT_FALSE(rowWithID(view, QStringLiteral("home"))->isActive());
    EXPECT_EQ(app->selectedSidebarItemID(), QStringLiteral("documents"));

    // Moving away drops the selection; the row at the new location is active.
    app->activeBrowser()->navigate(platform::fileUrl(home), true, false);
    EXPECT_EQ(app->selectedSidebarItemID(), std::nullopt);
    EXPECT_TRUE(rowWithID(view, QStringLiteral("home"))->isActive());

    if (const QString out = qEnvironmentVariable("WF_LOOK_DIR"); !out.isEmpty())
        view.grab().save(out + QStringLiteral("/column.png"));
    const double width = app->sidebarWidth();
    ASSERT_LT(width, 260);
    QTest::mouseClick(view.editButton(), Qt::LeftButton);
    ASSERT_NE(view.editor(), nullptr);
    EXPECT_EQ(view.editor()->objectName(), QStringLiteral("sidebarEditor"));
    EXPECT_EQ(app->sidebarWidth(), 260);
    auto *cancel = view.editor()->findChild<QAbstractButton *>(QStringLiteral("sidebarEditor.cancel"));
    ASSERT_NE(cancel, nullptr);
    QTest::mouseClick(cancel, Qt::LeftButton);
    EXPECT_EQ(app->sidebarDraft(), nullptr);
    EXPECT_EQ(view.editor(), nullptr);
    EXPECT_EQ(app->sidebarWidth(), width);
}

TEST_F(SidebarColumnTest, NoRowIsReadThroughTheEditButton)
{
    SidebarView view(*app, SidebarView::Dock::none);
    view.setTopBar(53);
    view.resize(240, 320);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view, 30000));
    ASSERT_TRUE(wf::test::waitUntil([&] { return view.scrollArea()->verticalScrollBar()->maximum() > 0; }, 30000)) << "rows run past the foot";
    const QImage drawn = view.grab().toImage();
    if (const QString out = qEnvironmentVariable("WF_LOOK_DIR"); !out.isEmpty())
        drawn.save(out + QStringLiteral("/column-foot.png"));
    const QRect button(view.editButton()->mapTo(&view, QPoint(0, 0)), view.editButton()->size());
    // Beside the button, across its height: the surface alone, as at the column's far edge.
    for (int y = button.top(); y <= button.bottom(); ++y) {
        const int ground = qGray(drawn.pixel(view.width() - 3, y));
        int worst = 0;
        for (int x = button.left(); x < view.width() - 3; ++x) {
            if (button.contains(x, y))
                continue;
            worst = std::max(worst, std::abs(qGray(drawn.pixel(x, y)) - ground));
        }
        EXPECT_LE(worst, 8) << "row ink at y " << y;
    }
}

// At the width a new window takes, the places' rows and the standard folders' lines in the
// tree show their names whole in the person's language, on the active row and the current
// line (semibold) too; a line cut short loses its end, never its middle.
TEST_F(SidebarColumnTest, TheDefaultWidthShowsTheStandardNamesWholeInThePersonsLanguage)
{
    struct Language {
        const char *name;
        std::array<const char *, 8> folders; ///< desktop, documents, downloads, music, pictures, public, templates, videos
    };
    const Language languages[] = {
        {"English", {"Desktop", "Documents", "Downloads", "Music", "Pictures", "Public", "Templates", "Videos"}},
        {"French", {"Bureau", "Documents", "Téléchargements", "Musique", "Images", "Public", "Modèles", "Vidéos"}},
        {"German", {"Schreibtisch", "Dokumente", "Downloads", "Musik", "Bilder", "Öffentlich", "Vorlagen", "Videos"}},
        {"Portuguese", {"Área de Trabalho", "Documentos", "Transferências", "Música", "Imagens", "Público", "Modelos", "Vídeos"}},
    };
    const char *keys[] = {"DESKTOP", "DOCUMENTS", "DOWNLOAD", "MUSIC", "PICTURES", "PUBLICSHARE", "TEMPLATES", "VIDEOS"};
    for (const Language &language : languages) {
        SCOPED_TRACE(language.name);
        TempTree tree;
        QByteArray dirs;
        for (int i = 0; i < 8; ++i) {
            dirs += QByteArray("XDG_") + keys[i] + "_DIR=\"$HOME/" + language.folders[i] + "\"\n";
            QDir().mkpath(home + u'/' + QString::fromUtf8(language.folders[i]));
        }
        tree.file(QStringLiteral("config/user-dirs.dirs"), dirs);
        // The environment changes only while no pool work runs: a read of it on another thread
        // meanwhile (the volumes list reads its media roots there) may meet a freed block.
        drainPools();
        ScopedEnvironment env;
        env.set("XDG_CONFIG_HOME", tree(QStringLiteral("config")));
        const auto settled = qScopeGuard([] { drainPools(); });
        SidebarSectionsCache::shared().setSections(buildSidebarSections());

        AppState state(platform::fileUrl(home));
        const double width = state.sidebarWidth();
        EXPECT_EQ(width, AppState::defaultSidebarWidth());
        EXPECT_GE(width, state.minimumSidebarWidth);
        SidebarView view(state, SidebarView::Dock::none);
        view.setTopBar(53);
        view.resize(int(width), 1400);
        view.show();
        const QUrl homeURL = TreeStore::canonicalURL(platform::fileUrl(home));
        state.treeStore()->setExpanded({homeURL});
        // The sidebar makes its sections again whenever the places it lists change (a drive's
        // free space read anew while other processes write, a mount anywhere): the tree and its
        // lines are asked for afresh at every turn, never kept across one.
        const auto folders = [&] { return view.tree(); };
        ASSERT_TRUE(folders());
        const auto line = [&](const char *name) -> QModelIndex {
            const SidebarTree *now = folders();
            return now ? now->folderModel().indexOf(TreeStore::canonicalURL(platform::fileUrl(home + u'/' + QString::fromUtf8(name))))
                       : QModelIndex();
        };
        const auto shown = [&](const char *name) {
            const SidebarTree *now = folders();
            return now ? now->shownName(line(name)) : QString();
        };
        ASSERT_TRUE(waitUntil([&] { return std::ranges::all_of(language.folders, [&](const char *name) { return line(name).isValid(); }); }));

        for (const char *name : language.folders) {
            SCOPED_TRACE(name);
            const QString whole = QString::fromUtf8(name);
            EXPECT_EQ(shown(name), whole);
            state.activeBrowser()->navigate(platform::fileUrl(home + u'/' + whole), true, false);
            ASSERT_TRUE(waitUntil([&] { return folders() && folders()->folderModel().isCurrent(line(name)); }));
            EXPECT_EQ(shown(name), whole) << "on the current line";
        }
        const auto places = [&]() -> SidebarSectionView * {
            for (SidebarSectionView *section : view.sectionViews()) {
                if (section->section().id == u"places")
                    return section;
            }
            return nullptr;
        };
        ASSERT_TRUE(places());
        // The section, and the section its rows, may be made again while its places load: each
        // row is looked up afresh by its id, and its name read once it is laid out.
        QStringList ids;
        for (const SidebarRow *row : places()->rows()) {
            if (row->item().id != u"home") // the login name, which the sandbox makes up
                ids << row->item().id;
        }
        const auto rowWith = [&](const QString &id) -> SidebarRow * {
            const SidebarSectionView *section = places();
            for (SidebarRow *row : section ? section->rows() : QList<SidebarRow *>()) {
                if (row->item().id == id)
                    return row;
            }
            return nullptr;
        };
        for (const QString &id : ids) {
            SCOPED_TRACE(id.toStdString());
            const auto whole = [&] {
                const SidebarRow *row = rowWith(id);
                return row && row->shownName() == row->item().name;
            };
            EXPECT_TRUE(waitUntil(whole)) << (rowWith(id) ? rowWith(id)->shownName().toStdString() : "gone");
            ASSERT_TRUE(rowWith(id));
            state.activeBrowser()->navigate(rowWith(id)->item().url, true, false);
            ASSERT_TRUE(waitUntil([&] { return rowWith(id) && rowWith(id)->isActive(); }));
            EXPECT_TRUE(waitUntil(whole)) << "on the active row";
        }

        // Narrower than the names, a line keeps how its name begins.
        view.resize(130, 1400);
        const auto longest = [&] { return shown(language.folders[2]); };
        ASSERT_TRUE(waitUntil([&] { return !longest().isEmpty() && longest() != QString::fromUtf8(language.folders[2]); }));
        EXPECT_TRUE(longest().endsWith(QChar(0x2026))) << longest().toStdString();
        if (const QString out = qEnvironmentVariable("WF_LOOK_DIR"); !out.isEmpty())
            view.grab().save(out + QStringLiteral("/default-width-") + QLatin1String(language.name) + QStringLiteral(".png"));
        SidebarSectionsCache::shared().setSections(buildSidebarSections());
    }
}

// Run at 1× and 1.5× (SidebarColumnAtScale below).
TEST_F(SidebarColumnTest, DISABLED_EveryBuiltInRowShowsItsNameWholeAtTheDefaultWidth)
{
    const double width = app->sidebarWidth();
    EXPECT_EQ(width, AppState::defaultSidebarWidth());
    SidebarView view(*app, SidebarView::Dock::none);
    view.setTopBar(53);
    view.resize(int(width), 2400);
    view.show();
    QStringList ids;
    for (SidebarSectionView *section : view.sectionViews()) {
        for (const SidebarRow *row : section->rows()) {
            const QString &id = row->item().id;
            // Home is the login name; pins, servers and drives are named by the person.
            if (id != u"home" && !id.startsWith(u"pin:") && !id.startsWith(u"server:") && !id.startsWith(u"vol:"))
                ids << id;
        }
    }
    for (const char *id : {"recents", "activity", "pinned", "tag:purple", "tag:all"})
        EXPECT_TRUE(ids.contains(QLatin1String(id))) << id;
    for (const QString &id : std::as_const(ids)) {
        SCOPED_TRACE(id.toStdString());
        const auto whole = [&] {
            const SidebarRow *row = rowWithID(view, id);
            return row && row->width() > 0 && row->shownName() == row->item().name;
        };
        EXPECT_TRUE(waitUntil(whole)) << (rowWithID(view, id) ? rowWithID(view, id)->shownName().toStdString() : "gone");
        SidebarRow *row = rowWithID(view, id);
        ASSERT_TRUE(row);
        row->setActive(true);
        EXPECT_EQ(row->shownName(), row->item().name) << "selected, in semibold";
        row->setActive(false);
    }
}

// Run at 1× and 1.5× (SidebarColumnAtScale below). A drive keeps its Eject button beside its
// name and its caption: its free space, or a share's server.
TEST_F(SidebarColumnTest, DISABLED_ADrivesNameAndCaptionShowWholeAtTheDefaultWidth)
{
    TempTree tree;
    QList<SidebarSection> sections = buildSidebarSections();
    SidebarItem drive = sidebarItem(QStringLiteral("vol:") + tree.dir(QStringLiteral("mnt")), QStringLiteral("mnt"),
                                    platform::fileUrl(tree(QStringLiteral("mnt"))));
    drive.canEject = true;
    SidebarItem share = sidebarItem(QStringLiteral("netmount:/run/share"), QStringLiteral("media"), platform::fileUrl(tree.path()));
    share.canEject = true;
    share.subtitle = QStringLiteral("fileserver-basement.local");
    sections.append({QStringLiteral("external"), QStringLiteral("Drives & Devices"), {drive, share}});
    SidebarSectionsCache::shared().setSections(sections);
    AppState state(platform::fileUrl(home));
    const double width = state.sidebarWidth();
    EXPECT_EQ(width, AppState::defaultSidebarWidth());
    SidebarView view(state, SidebarView::Dock::none);
    view.setTopBar(53);
    view.resize(int(width), 2400);
    view.show();
    for (const SidebarItem &item : {drive, share}) {
        SCOPED_TRACE(item.name.toStdString());
        SidebarRow *row = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            row = rowWithID(view, item.id);
            return row && row->width() > 0 && row->caption() && row->accessoryButton();
        }, 20000)) << "no caption or no Eject button";
        EXPECT_EQ(row->shownName(), item.name);
        EXPECT_EQ(row->shownCaption(), row->caption()) << row->caption()->toStdString();
        row->setActive(true);
        EXPECT_EQ(row->shownName(), item.name) << "selected, in semibold";
        EXPECT_EQ(row->shownCaption(), row->caption());
        row->setActive(false);
    }
    // Narrower than its caption, a row cuts the caption at its end.
    SidebarRow *row = rowWithID(view, share.id);
    view.resize(160, 2400);
    ASSERT_TRUE(waitUntil([&] { return row->shownCaption() != row->caption(); }));
    EXPECT_TRUE(row->shownCaption()->endsWith(QChar(0x2026))) << row->shownCaption()->toStdString();
}

TEST(SidebarColumnAtScale, EveryBuiltInRowAndEachDriveShowWhole)
{
    for (const char *scale : {"1", "1.5"}) {
        SCOPED_TRACE(scale);
        const ProcessResult result = run(QStringLiteral("env"), {QStringLiteral("QT_SCALE_FACTOR=") + QLatin1StringView(scale),
                                                                 QCoreApplication::applicationFilePath(),
                                                                 QStringLiteral("--gtest_filter=SidebarColumnTest.DISABLED_EveryBuiltInRow*:"
                                                                                "SidebarColumnTest.DISABLED_ADrivesName*"),
                                                                 QStringLiteral("--gtest_also_run_disabled_tests")},
                                         120000);
        EXPECT_EQ(result.exitCode, 0) << result.out.constData() << result.err.constData();
        EXPECT_TRUE(result.out.contains("[  PASSED  ] 2 tests")) << result.out.constData();
    }
}

TEST_F(SidebarColumnTest, TheFloatingColumnsHideButton)
{
    SidebarView view(*app, SidebarView::Dock::floating);
    view.setTopBar(0);
    view.resize(240, 600);
    view.show();
    ASSERT_NE(view.hideButton(), nullptr);
    EXPECT_EQ(view.hideButton()->geometry().topLeft(), QPoint(240 - 8 - SidebarDockButton::kSize, 0 + 4));
    app->setCompactSidebarRevealed(true);
    ASSERT_TRUE(waitUntil([&] { return app->compactSidebarRevealed(); }));
    app->setCompactSidebarRevealed(true);
    QTest::mouseClick(view.hideButton(), Qt::LeftButton, {}, QPoint(13, 13));
    EXPECT_FALSE(app->compactSidebarRevealed());
    EXPECT_TRUE(app->compactSidebarChangeAnimated());
    if (const QString out = qEnvironmentVariable("WF_LOOK_DIR"); !out.isEmpty())
        view.grab().save(out + QStringLiteral("/floating.png"));
}

TEST_F(SidebarColumnTest, TheOverlayBarShowsOnHoverAndAfterAScroll)
{
    QScrollArea area;
    auto *content = new QWidget;
    content->setMinimumSize(100, 2000);
    area.setWidget(content);
    area.resize(200, 300);
    OverlayScrollers scrollers(&area);
    area.show();
    QCoreApplication::processEvents();
    const int viewportWidth = area.viewport()->width();
    QEvent rest(QEvent::Leave); // wherever the display's pointer happens to be
    QCoreApplication::sendEvent(area.viewport(), &rest);
    EXPECT_FALSE(scrollers.isShown()) << "at rest";
    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(area.viewport(), &enter);
    EXPECT_TRUE(scrollers.isShown()) << "hovered";
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(area.viewport(), &leave);
    EXPECT_FALSE(scrollers.isShown());
    area.verticalScrollBar()->setValue(100);
    EXPECT_TRUE(scrollers.isShown()) << "after a scroll";
    EXPECT_EQ(scrollers.bar()->value(), 100);
    clock->advanceBy(OverlayScrollers::kAfterScroll - 1ms);
    EXPECT_TRUE(scrollers.isShown());
    clock->advanceBy(1ms);
    EXPECT_FALSE(scrollers.isShown());
    EXPECT_EQ(area.viewport()->width(), viewportWidth) << "the bar takes no width";
    EXPECT_EQ(scrollers.bar()->width(), OverlayScrollers::kWidth);
}

TEST(SidebarDockButton, RolesAndOpacity)
{
    struct Case {
        SidebarDockButton::Role role;
        const char *symbol, *text, *name;
    };
    const Case cases[] = {
        {SidebarDockButton::Role::expand, "chevron.right", "Expand sidebar", "sidebar.dock.expand"},
        {SidebarDockButton::Role::hide, "chevron.left", "Hide sidebar", "sidebar.dock.hide"},
        {SidebarDockButton::Role::collapse, "chevron.left", "Collapse sidebar", "sidebar.dock.collapse"},
        {SidebarDockButton::Role::show, "chevron.right", "Show sidebar", "sidebar.dock.show"},
    };
    for (const Case &c : cases) {
        SidebarDockButton button(c.role, {});
        EXPECT_EQ(button.symbol(), QLatin1String(c.symbol));
        EXPECT_EQ(button.toolTip(), QLatin1String(c.text));
        EXPECT_EQ(button.accessibleName(), QLatin1String(c.text));
        EXPECT_EQ(button.objectName(), QLatin1String(c.name));
        EXPECT_DOUBLE_EQ(button.opacity(), 0.55);
        QEnterEvent enter(QPointF(13, 13), QPointF(13, 13), QPointF(13, 13));
        QCoreApplication::sendEvent(&button, &enter);
        EXPECT_TRUE(waitUntil([&] { return button.opacity() >= 1.0; })) << c.name;
    }
}

TEST_F(SidebarColumnTest, TheRailsTilesHighlightAndHover)
{
    const QUrl docs = platform::fileUrl(home + QStringLiteral("/Documents"));
    SidebarItem file = item("pin:" "docs", docs);
    file.icon = SidebarItem::System{};
    SidebarItem again = item("documents", docs);
    again.icon = SidebarItem::System{};
    const QList<SidebarSection> sections{
        {QStringLiteral("favorites"), QStringLiteral("Favorites"), {file, item("recents", page("/__wrenfold__/Recents"))}},
        {QStringLiteral("places"), QStringLiteral("Places"), {again, item("network", networkPageURL())}},
        {QStringLiteral("smart"), QStringLiteral("Saved Searches"), {item("smart:x", QUrl(QStringLiteral("wrenfold-smart://x")))}},
        {QStringLiteral("tags"), QStringLiteral("Tags"), {item("tag:red", page("/__wrenfold__/Tags/Red"))}},
    };
    FileIcons::clearAll();
    QMutex mutex;
    int made = 0;
    setFileIconMakerForTesting([&](const QUrl &url, bool resolve, std::optional<bool> isDirectory) {
        {
            const QMutexLocker lock(&mutex);
            ++made;
        }
        return FileIcons::makeIcon(url, resolve, isDirectory);
    });
    SidebarVisibilityStore::shared().setHiddenItems({QStringLiteral("smart:x")});
    SidebarSectionsCache::shared().setSections(sections);
    SidebarRailView rail(*app);
    // Before the event loop turns nothing can have arrived: the folder symbol shows first.
    ASSERT_GE(rail.tiles().size(), 3);
    EXPECT_FALSE(rail.tiles().at(0)->hasFileIcon() || rail.tiles().at(2)->hasFileIcon()) << "the folder symbol first";
    rail.resize(SidebarRailView::railWidth, 600);
    rail.show();
    QCoreApplication::processEvents();
    QStringList ids;
    for (const RailButton *tile : rail.tiles())
        ids << tile->item().id;
    EXPECT_EQ(ids, (QStringList{"pin:docs", "recents", "documents", "network", "tag:red"}));
    EXPECT_EQ(rail.sectionDividerCount(), 2) << "a section with every row hidden adds none; none above the first";

    // A file tile shows the folder symbol first, then its icon, made once for both tiles.
    EXPECT_TRUE(waitUntil([&] { return rail.tiles().at(0)->hasFileIcon() && rail.tiles().at(2)->hasFileIcon(); }));
    // The two tiles asked at once and may both have made it; a tile made later finds it cached.
    const int madeByFirst = made;
    EXPECT_GE(madeByFirst, 1);
    {
        SidebarRailView second(*app);
        QCoreApplication::processEvents();
        EXPECT_TRUE(waitUntil([&] { return second.tiles().at(0)->hasFileIcon(); }));
    }
    setFileIconMakerForTesting({});
    EXPECT_EQ(made, madeByFirst) << "a later tile for the same URL finds the icon in the cache";

    const auto highlighted = [&] {
        QStringList on;
        for (const RailButton *tile : rail.tiles()) {
            if (tile->isHighlighted())
                on << tile->item().id;
        }
        return on;
    };
    app->activeBrowser()->navigate(docs, true, false);
    EXPECT_EQ(highlighted(), (QStringList{"pin:docs", "documents"}));
    app->setSelectedSidebarItemID(QStringLiteral("documents"));
    EXPECT_EQ(highlighted(), QStringList{"documents"});
    app->setSelectedSidebarItemID(std::nullopt);
    app->activeBrowser()->navigate(page("/__wrenfold__/Network/nas"), true, false);
    EXPECT_EQ(highlighted(), QStringList{"network"});
    if (const QString out = qEnvironmentVariable("WF_LOOK_DIR"); !out.isEmpty())
        rail.grab().save(out + QStringLiteral("/rail.png"));

    // Hover over the tiles asks for the reveal; over the top button it does not.
    QEvent enterButton(QEvent::Enter);
    QCoreApplication::sendEvent(rail.expandButton(), &enterButton);
    EXPECT_FALSE(app->revealTask && app->revealTask->isActive());
    QEvent enterTiles(QEvent::Enter);
    QCoreApplication::sendEvent(rail.tilesArea()->viewport(), &enterTiles);
    ASSERT_TRUE(app->revealTask && app->revealTask->isActive()) << "a reveal is pending";
    rail.expandButton()->click();
    EXPECT_FALSE(app->revealTask && app->revealTask->isActive()) << "cancelled";
    EXPECT_FALSE(app->compactSidebarRevealed());
    EXPECT_TRUE(app->compactSidebarDocked());
    SidebarVisibilityStore::shared().setHiddenItems({});
}

TEST_F(SidebarColumnTest, TheResizeHandlesDragTable)
{
    SidebarResizeHandle handle(app.get());
    EXPECT_EQ(handle.objectName(), QStringLiteral("sidebar.resize"));
    EXPECT_EQ(handle.accessibleName(), QStringLiteral("Resize sidebar"));
    EXPECT_EQ(SidebarResizeHandle::handleWidth, 8);
    QList<double> ended;
    int collapsed = 0;
    handle.onEnded = [&ended](double width) { ended << width; };
    handle.onCollapse = [&collapsed] { ++collapsed; };
    struct Case {
        const char *name;
        double minimum;
        QList<double> moves;
        double width;
        bool collapses;
    };
    const Case cases[] = {
        {"−40.4", 180, {-40.4}, 210, false},       {"+200", 180, {200}, 400, false},
        {"−100", 180, {-100}, 180, false},         {"−130: no collapse", 180, {-130}, 180, false},
        {"−131 collapses, the start width back", 180, {-131}, 250, true},
        {"back to −50", 180, {-131, -50}, 200, false},
        {"bounds rounded inwards", 180.2, {-100}, 181, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        app->setSidebarWidth(250);
        app->minimumSidebarWidth = c.minimum;
        ended.clear();
        collapsed = 0;
        dragHorizontally(&handle, c.moves);
        EXPECT_EQ(app->sidebarWidth(), c.width);
        EXPECT_EQ(collapsed, c.collapses ? 1 : 0);
        EXPECT_EQ(ended, c.collapses ? QList<double>() : QList<double>{c.width});
    }
    // The upper bound rounded down: 399.8 allows 399 (the range's upper bound is fixed at 400,
    // so this goes through the clamp itself).
    EXPECT_EQ(SidebarResizeHandle::clampedWidth(200.5, 180, 400), 201) << "half a px rounds away from zero";
    EXPECT_EQ(SidebarResizeHandle::clampedWidth(500, 180.2, 399.8), 399);
    EXPECT_EQ(SidebarResizeHandle::clampedWidth(0, 180.2, 399.8), 181);
    EXPECT_EQ(SidebarResizeHandle::clampedWidth(300, 390.5, 390.2), 391) << "an empty interval gives the lower bound";
}

} // namespace
} // namespace wf::test
