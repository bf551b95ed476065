// Sidebar sections: folding, the section drop rules, the one drop line of the app and how it is
// cleared, the edges rows forward, the row menus, and how sections look.

#include "sidebar/widgets/SidebarSectionView.h"

#include "app/AppState.h"
#include "browser/BrowserState.h"
#include "browser/PaneTestSupport.h"
#include "model/locations/ServerStore.h"
#include "platform/Paths.h"
#include "platform/TimeSource.h"
#include "remote/RemoteSessionRegistry.h"
#include "sidebar/PinnedItemsService.h"
#include "sidebar/SidebarSectionDrop.h"
#include "sidebar/SmartFoldersService.h"
#include "sidebar/widgets/SidebarRow.h"
#include "sidebar/widgets/SidebarRowMenus.h"
#include "ui/ControlColors.h"

#include "support/SidebarRecords.h"

#include <QtCore/QDir>
#include <QtCore/QMimeData>
#include <QtGui/QClipboard>
#include <QtGui/QDragEnterEvent>
#include <QtGui/QGuiApplication>
#include <QtTest/QTest>
#include <QtWidgets/QLayout>
#include <QtWidgets/QMenu>
#include <QtTest/QSignalSpy>

namespace wf::test {
namespace {

using namespace std::chrono_literals;
using Edge = SidebarRowDrop::Edge;

std::unique_ptr<QMimeData> textDrag(const QString &text)
{
    auto data = std::make_unique<QMimeData>();
    data->setText(text);
    return data;
}

std::unique_ptr<QMimeData> urlDrag(const QList<QUrl> &urls)
{
    auto data = std::make_unique<QMimeData>();
    data->setUrls(urls);
    return data;
}

TEST(SectionReorderDrop, WhatASectionTakesAndWhereItGoes)
{
    struct Case {
        const char *name;
        std::unique_ptr<QMimeData> data;
        bool favorites;
        double y;
        bool valid;
        std::optional<Edge> edgeShown;
        bool ringShown;
        std::optional<std::pair<QString, bool>> reorder;
    };
    const QUrl file = QUrl::fromLocalFile(QStringLiteral("/tmp/some-folder"));
    Case cases[] = {
        {"files over Favorites", urlDrag({file}), true, 10, true, std::nullopt, true, std::nullopt},
        {"files over Places", urlDrag({file}), false, 10, false, std::nullopt, false, std::nullopt},
        {"a web URL", urlDrag({QUrl(QStringLiteral("https://example.com/"))}), false, 10, false, std::nullopt, false, std::nullopt},
        {"tags, upper half", textDrag(QStringLiteral("tags")), false, 49, true, Edge::top, false, std::pair(QStringLiteral("tags"), false)},
        {"tags, lower half", textDrag(QStringLiteral("tags")), false, 80, true, Edge::bottom, false, std::pair(QStringLiteral("tags"), true)},
        {"tags, exactly the middle", textDrag(QStringLiteral("tags")), false, 50, true, Edge::bottom, false,
         std::pair(QStringLiteral("tags"), true)},
        {"the section's own id", textDrag(QStringLiteral("places")), false, 80, true, Edge::bottom, false, std::nullopt},
        {"hello", textDrag(QStringLiteral("hello")), false, 10, true, Edge::top, false, std::nullopt},
    };
    for (Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<Edge> shown;
        bool ring = false;
        std::optional<std::pair<QString, bool>> reordered;
        SectionReorderDrop drop;
        drop.sectionID = c.favorites ? QStringLiteral("favorites") : QStringLiteral("places");
        drop.height = 100;
        drop.setEdge = [&shown](std::optional<Edge> edge) { shown = edge; };
        drop.perform = [&reordered](const QString &id, bool after) { reordered = std::pair(id, after); };
        drop.pinsFiles = c.favorites;
        drop.pinTargeted = &ring;
        EXPECT_EQ(drop.validate(*c.data), c.valid);
        if (!c.valid)
            continue;
        drop.entered(*c.data, c.y);
        EXPECT_EQ(shown, c.edgeShown);
        EXPECT_EQ(ring, c.ringShown);
        if (SectionReorderDrop::carriesFiles(*c.data))
            continue; // the pins themselves are FavoritesDropTest's
        EXPECT_TRUE(drop.performDrop(*c.data, c.y));
        EXPECT_EQ(shown, std::nullopt) << "the line goes at the drop";
        EXPECT_EQ(reordered, c.reorder);
    }
    // Without a reorder action a section takes no section drag.
    SectionReorderDrop plain;
    plain.sectionID = QStringLiteral("tags");
    EXPECT_FALSE(plain.validate(*textDrag(QStringLiteral("places"))));
}

TEST(SidebarSectionDragState, OneLineThatOnlyItsSectionOrTheReleaseClears)
{
    auto clock = std::make_shared<platform::ManualTimeSource>();
    SidebarSectionDragState state;
    state.setTimeSourceForTesting(clock);
    Qt::MouseButtons buttons = Qt::LeftButton;
    state.setButtonReaderForTesting([&buttons] { return buttons; });
    QSignalSpy changed(&state, &SidebarSectionDragState::targetChanged);

    state.setTarget(QStringLiteral("places"), Edge::top);
    state.setTarget(QStringLiteral("places"), Edge::top);
    EXPECT_EQ(changed.count(), 1) << "only real changes are told";
    state.setTarget(QStringLiteral("tags"), Edge::bottom);
    EXPECT_EQ(state.edge(QStringLiteral("tags")), Edge::bottom);
    EXPECT_EQ(state.edge(QStringLiteral("places")), std::nullopt) << "one line for the app";
    state.setTarget(QStringLiteral("places"), std::nullopt);
    EXPECT_EQ(state.edge(QStringLiteral("tags")), Edge::bottom) << "another section's none leaves the line";

    clock->advanceBy(500ms);
    EXPECT_EQ(state.edge(QStringLiteral("tags")), Edge::bottom) << "the button is still down";
    buttons = Qt::NoButton;
    clock->advanceBy(SidebarSectionDragState::kReleasePoll);
    EXPECT_EQ(state.target(), std::nullopt) << "cleared within one poll of the release";
    EXPECT_EQ(clock->activeTimerCount(), 0) << "the watch ends itself";
}

class SidebarSectionViewTest : public PaneTest
{
protected:
    void SetUp() override
    {
        PaneTest::SetUp();
        defaults.setBool(QStringLiteral("Wrenfold.settings.restoreSession"), false);
        app = std::make_unique<AppState>(platform::fileUrl(tree.dir(QStringLiteral("start"))));
    }
    void TearDown() override
    {
        SidebarSectionDragState::shared().clear();
        app.reset();
        PinnedItemsService::shared().setItems({});
        SmartFoldersService::shared().setFolders({});
        ServerStore::shared().setConnections({});
        RemoteSessionRegistry::shared().closeSessionsForTesting();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        PaneTest::TearDown();
    }
    SidebarSection section(const QString &id, const QString &title, int rows)
    {
        SidebarSection s{id, title, {}};
        for (int i = 0; i < rows; ++i) {
            SidebarItem item = sidebarItem(id + QString::number(i), QStringLiteral("Row %1").arg(i),
                                           platform::fileUrl(tree.dir(QStringLiteral("%1/%2").arg(id).arg(i))));
            item.icon = SidebarItem::Symbol{QStringLiteral("folder"), {}};
            s.items << item;
        }
        return s;
    }
    std::unique_ptr<SidebarSectionView> view(const SidebarSection &s, AppState &window)
    {
        auto v = std::make_unique<SidebarSectionView>(window, s, [](const SidebarItem &) { return false; },
                                                      [this](const SidebarItem &item) { selected << item.id; },
                                                      [this](const QString &id, bool after) { reorders << std::pair(id, after); });
        v->resize(240, v->sizeHint().height());
        return v;
    }

    TempTree tree;
    std::unique_ptr<AppState> app;
    QStringList selected;
    QList<std::pair<QString, bool>> reorders;
};

TEST_F(SidebarSectionViewTest, RowsForwardSectionDragsToTheEdgeOfTheirHalf)
{
    for (const auto &[count, edges] : {std::pair{4, QList<Edge>{Edge::top, Edge::top, Edge::bottom, Edge::bottom}},
                                       std::pair{5, QList<Edge>{Edge::top, Edge::top, Edge::bottom, Edge::bottom, Edge::bottom}}}) {
        const std::unique_ptr<SidebarSectionView> v = view(section(QStringLiteral("places"), QStringLiteral("Places"), count), *app);
        ASSERT_EQ(v->rows().size(), count);
        for (int i = 0; i < count; ++i) {
            SCOPED_TRACE(testing::Message() << count << " rows, row " << i);
            EXPECT_EQ(SidebarSectionView::rowSectionEdge(i, count), edges.at(i));
            const auto drag = textDrag(QStringLiteral("tags"));
            QDragEnterEvent enter(QPoint(10, 5), Qt::MoveAction, drag.get(), Qt::LeftButton, {});
            QCoreApplication::sendEvent(v->rows().at(i), &enter);
            EXPECT_TRUE(enter.isAccepted());
            EXPECT_EQ(SidebarSectionDragState::shared().edge(QStringLiteral("places")), edges.at(i));
        }
        // Dropped on a lower row: "tags" goes after this section.
        const auto drag = textDrag(QStringLiteral("tags"));
        QDropEvent dropped(QPointF(10, 5), Qt::MoveAction, drag.get(), Qt::LeftButton, {});
        QCoreApplication::sendEvent(v->rows().last(), &dropped);
        EXPECT_EQ(reorders.last(), std::pair(QStringLiteral("tags"), true));
        EXPECT_EQ(SidebarSectionDragState::shared().target(), std::nullopt);
    }
}

TEST_F(SidebarSectionViewTest, AHeaderClickFoldsTheSectionInThisWindowOnly)
{
    AppState other(platform::fileUrl(tree.dir(QStringLiteral("other"))));
    const std::unique_ptr<SidebarSectionView> here = view(section(QStringLiteral("places"), QStringLiteral("Places"), 2), *app);
    const std::unique_ptr<SidebarSectionView> there = view(section(QStringLiteral("places"), QStringLiteral("Places"), 2), other);
    ASSERT_NE(here->frame()->header(), nullptr);
    EXPECT_EQ(here->frame()->header()->accessibleName(), QStringLiteral("Places, expanded"));

    QTest::mouseClick(here->frame()->header(), Qt::LeftButton);
    EXPECT_TRUE(app->collapsedSidebarSections().contains(QStringLiteral("places")));
    EXPECT_EQ(defaults.arrayValue(QStringLiteral("Wrenfold.Sidebar.collapsedSections")), std::optional<QVariantList>(QVariantList{QStringLiteral("places")}));
    EXPECT_FALSE(other.collapsedSidebarSections().contains(QStringLiteral("places"))) << "the other window keeps its own";
    EXPECT_EQ(here->frame()->header()->accessibleName(), QStringLiteral("Places, collapsed"));
    EXPECT_TRUE(waitUntil([&] { return !here->frame()->showsContent(); })) << "the rows fade away";
    EXPECT_TRUE(there->frame()->showsContent());

    // A section without a title has no header and ignores the set.
    app->setSidebarSection(QStringLiteral("untitled"), true);
    const std::unique_ptr<SidebarSectionView> untitled = view(section(QStringLiteral("untitled"), QString(), 2), *app);
    EXPECT_EQ(untitled->frame()->header(), nullptr);
    EXPECT_TRUE(untitled->frame()->showsContent());
}

TEST_F(SidebarSectionViewTest, AClickOnARowSelectsIt)
{
    const std::unique_ptr<SidebarSectionView> v = view(section(QStringLiteral("places"), QStringLiteral("Places"), 3), *app);
    v->show();
    QTest::mouseClick(v->rows().at(1), Qt::LeftButton, {}, QPoint(20, 5));
    EXPECT_EQ(selected, QStringList{QStringLiteral("places1")});
}

TEST_F(SidebarSectionViewTest, RowMenus)
{
    const QString folder = tree.dir(QStringLiteral("pinned-folder"));
    const QString file = tree.file(QStringLiteral("pinned.txt"));
    const QString gone = tree.dir(QStringLiteral("gone"));
    const QString linkToFolder = tree.symlink(QStringLiteral("link-folder"), folder);
    const QString linkToFile = tree.symlink(QStringLiteral("link-file"), file);
    const auto pin = [](const QString &path) {
        return sidebarItem(QStringLiteral("pin:") + path, platform::lastPathComponent(path), QUrl::fromLocalFile(path));
    };
    SmartFolder search;
    search.id = QStringLiteral("8F0C0000-0000-0000-0000-000000000001");
    search.name = QStringLiteral("Reports");
    SmartFoldersService::shared().setFolders({search});
    const SidebarItem smart = sidebarItem(QStringLiteral("smart:") + search.id, search.name,
                                          QUrl(QStringLiteral("wrenfold-smart://") + search.id));
    const RemoteConnection sftp = remoteConnection(RemoteScheme::sftp, QStringLiteral("host"));
    ServerStore::shared().setConnections({sftp});
    const SidebarItem server = sidebarItem(QStringLiteral("server:") + sftp.id(), QStringLiteral("host"), QUrl(QStringLiteral("sftp://host")));
    SidebarItem volume = sidebarItem(QStringLiteral("vol:") + folder, QStringLiteral("Card"), QUrl::fromLocalFile(folder));
    volume.canEject = true;
    struct Case {
        const char *name;
        SidebarItem item;
        std::function<void()> before;
        QStringList titles;
        std::optional<QString> opens;
    };
    const Case cases[] = {
        {"a pinned folder", pin(folder), [] {}, {"Open in New Tab", "Remove from Favorites"}, folder},
        {"a pinned file", pin(file), [] {}, {"Remove from Favorites"}, std::nullopt},
        {"a deleted folder", pin(gone), [&] { QDir(gone).removeRecursively(); }, {"Remove from Favorites"}, std::nullopt},
        {"a link to a folder opens the folder", pin(linkToFolder), [] {}, {"Open in New Tab", "Remove from Favorites"}, folder},
        {"a link to a file", pin(linkToFile), [] {}, {"Remove from Favorites"}, std::nullopt},
        {"a saved search", smart, [] {}, {"Delete Saved Search"}, std::nullopt},
        {"a saved server, not connected", server, [] {}, {"Connect", "", "Edit…", "Rename", "", "Delete Server…"}, std::nullopt},
        {"a saved server, connected", server, [&] { RemoteSessionRegistry::shared().openSessionForTesting(sftp); },
         {"Disconnect", "", "Edit…", "Rename", "", "Delete Server…"}, std::nullopt},
        {"a place", sidebarItem(QStringLiteral("desktop"), QStringLiteral("Desktop"), QUrl::fromLocalFile(folder)), [] {},
         {"Open", "Open in New Tab", "Copy Path", "Get Info"}, std::nullopt},
        {"a volume can be ejected", volume, [] {}, {"Open", "Open in New Tab", "Copy Path", "Get Info", "", "Eject"}, std::nullopt},
        {"a page of the app has no path", sidebarItem(QStringLiteral("network"), QStringLiteral("Network"),
                                                      QUrl::fromLocalFile(QStringLiteral("/__wrenfold__/Network"))),
         [] {}, {"Open", "Open in New Tab"}, std::nullopt},
        {"a place that is gone", sidebarItem(QStringLiteral("desktop"), QStringLiteral("Desktop"), QUrl::fromLocalFile(gone)),
         [] {}, {}, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.before();
        const std::unique_ptr<QMenu> menu = sidebarRowMenu(c.item, *app);
        QStringList titles;
        if (menu) {
            for (const QAction *action : menu->actions())
                titles << action->text();
        }
        EXPECT_EQ(titles, c.titles);
        if (c.opens) {
            const qsizetype tabs = app->tabs().size();
            menu->actions().first()->trigger();
            ASSERT_EQ(app->tabs().size(), tabs + 1);
            EXPECT_EQ(app->tabs().last()->currentURL(), platform::fileUrl(*c.opens));
        }
    }
    // A place's items act on it: a new tab there, its path on the clipboard, its folder on click.
    const SidebarItem place = sidebarItem(QStringLiteral("desktop"), QStringLiteral("Desktop"), QUrl::fromLocalFile(folder));
    const qsizetype tabs = app->tabs().size();
    sidebarRowMenu(place, *app)->actions().at(1)->trigger();
    ASSERT_EQ(app->tabs().size(), tabs + 1);
    EXPECT_EQ(app->tabs().last()->currentURL(), platform::fileUrl(folder));
    sidebarRowMenu(place, *app)->actions().at(2)->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), folder);
    EXPECT_EQ(sidebarRowNewTabLocation(place), QUrl::fromLocalFile(folder)) << "where a middle click goes";
    EXPECT_EQ(sidebarRowNewTabLocation(pin(file)), std::nullopt);
    // The destructive items act.
    PinnedItemsService::shared().setItems({QUrl::fromLocalFile(folder)});
    sidebarRowMenu(pin(folder), *app)->actions().last()->trigger();
    EXPECT_TRUE(PinnedItemsService::shared().items().isEmpty());
    sidebarRowMenu(smart, *app)->actions().first()->trigger();
    EXPECT_TRUE(SmartFoldersService::shared().folders().isEmpty());
}

TEST_F(SidebarSectionViewTest, TwoWindowsShowTheSameLineAndSectionsDrawTheirStates)
{
    AppState other(platform::fileUrl(tree.dir(QStringLiteral("other"))));
    SidebarSection favorites = section(QStringLiteral("favorites"), QStringLiteral("Favorites"), 3);
    const std::unique_ptr<SidebarSectionView> here = view(favorites, *app);
    const std::unique_ptr<SidebarSectionView> there = view(favorites, other);
    const std::unique_ptr<SidebarSectionView> places = view(section(QStringLiteral("places"), QStringLiteral("Places"), 3), *app);
    const QString out = qEnvironmentVariable("WF_LOOK_DIR");
    const auto shot = [&](SidebarSectionView &v, const QString &name) {
        QCoreApplication::processEvents();
        const QImage image = v.grab().toImage().convertToFormat(QImage::Format_ARGB32);
        if (!out.isEmpty())
            image.save(QStringLiteral("%1/section-%2.png").arg(out, name));
        return image;
    };
    const QRgb accent = ControlColors::accent().rgb();
    // The line sits 8 px in from the sides: its middle is the section's middle.
    const auto lineAt = [&](const QImage &image, int y) { return image.pixel(image.width() / 2, y) == accent; };

    shot(*places, QStringLiteral("places-open"));
    SidebarSectionDragState::shared().setTarget(QStringLiteral("favorites"), Edge::top);
    const QImage hereTop = shot(*here, QStringLiteral("favorites-line-top"));
    const QImage thereTop = shot(*there, QStringLiteral("favorites-line-top-other-window"));
    EXPECT_TRUE(lineAt(hereTop, 0));
    EXPECT_TRUE(lineAt(thereTop, 0)) << "the same line in the other window";
    SidebarSectionDragState::shared().setTarget(QStringLiteral("favorites"), Edge::bottom);
    const QImage bottom = shot(*here, QStringLiteral("favorites-line-bottom"));
    EXPECT_TRUE(lineAt(bottom, bottom.height() - CollapsibleSidebarSection::kGap - 1)) << "above the gap";
    EXPECT_FALSE(lineAt(bottom, 0));
    SidebarSectionDragState::shared().clear();

    // Files over Favorites: the ring, and no line.
    const auto files = urlDrag({platform::fileUrl(tree.dir(QStringLiteral("new")))});
    QDragEnterEvent enter(QPoint(100, 2), Qt::CopyAction, files.get(), Qt::LeftButton, {});
    QCoreApplication::sendEvent(here->frame(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    EXPECT_TRUE(here->frame()->isPinTargeted());
    const QImage ring = shot(*here, QStringLiteral("favorites-ring"));
    EXPECT_EQ(ring.pixel(1, ring.height() / 2), accent) << "the ring's left side";
    QDragLeaveEvent leave;
    QCoreApplication::sendEvent(here->frame(), &leave);
    EXPECT_FALSE(here->frame()->isPinTargeted());

    // Collapsed and hovered.
    QEnterEvent hoverIn(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(places->frame()->header(), &hoverIn);
    EXPECT_TRUE(waitUntil([&] { return places->frame()->header()->chevronOpacity() >= 1.0; })) << "the chevron fades in";
    shot(*places, QStringLiteral("places-hovered"));
    places->frame()->toggle();
    EXPECT_TRUE(waitUntil([&] { return !places->frame()->showsContent(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(places->sizeHint().height(), places->frame()->header()->sizeHint().height() + CollapsibleSidebarSection::kGap)
        << "the header and the gap stay";
    places->setFixedSize(240, places->sizeHint().height());
    shot(*places, QStringLiteral("places-collapsed"));
}

} // namespace
} // namespace wf::test
