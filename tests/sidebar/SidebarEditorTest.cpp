// The sidebar editor in a window: drops of sections and rows, bringing a section back, and how
// editing ends.

#include "sidebar/widgets/SidebarEditor.h"

#include "app/AppState.h"
#include "browser/PaneTestSupport.h"
#include "platform/Paths.h"
#include "platform/TimeSource.h"
#include "platform/UserFolders.h"
#include "sidebar/PinnedItemsService.h"
#include "sidebar/SidebarLayoutDraft.h"
#include "sidebar/SidebarOrderStore.h"
#include "sidebar/SidebarSectionsCache.h"
#include "sidebar/SidebarStoredLists.h"
#include "sidebar/SidebarVisibilityStore.h"
#include "sidebar/widgets/SidebarEditorControls.h"
#include "ui/AppTheme.h"
#include "ui/ControlColors.h"
#include "ui/ThemeService.h"

#include "sidebar/LayoutNotices.h"
#include "support/VolumesCacheSupport.h"
#include "support/SidebarRecords.h"

#include <QtCore/QMimeData>
#include <QtGui/QDragEnterEvent>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtGui/QGuiApplication>
#include <QtWidgets/QLineEdit>

namespace wf::test {
namespace {

using namespace std::chrono_literals;

SidebarSection section(const char *id, QStringList rows)
{
    SidebarSection s{QLatin1String(id), QLatin1String(id), {}};
    for (const QString &row : rows)
        s.items << sidebarItem(row, row, QUrl::fromLocalFile(QStringLiteral("/") + row));
    return s;
}

// The fixture runs one AppState in editing mode with one editor on its draft. Tests change the
// layout through widgets or through draft(), let the event loop run so that the editor rebuilds,
// and then look widgets up again by object name.
class SidebarEditorTest : public PaneTest
{
protected:
    void SetUp() override
    {
        PaneTest::SetUp();
        defaults.setBool(QStringLiteral("Wrenfold.settings.restoreSession"), false);
        // Set before the editor exists, so that the highlight of a returning section runs on the
        // test's clock and moves when a test calls advanceBy().
        SidebarEditor::setTimeSourceForTesting(clock);
        a = platform::fileUrl(tree.dir(QStringLiteral("a")));
        b = platform::fileUrl(tree.dir(QStringLiteral("b")));
        PinnedItemsService::shared().setItems({a, b}); // rebuilds the cache: the fixture's sections come after
        SidebarSectionsCache::shared();
        ASSERT_TRUE(wf::test::refreshVolumesCache()); // and so does the volumes' first reading
        // The drives' rows stay as the volumes list has them: the cache builds itself again when
        // they differ from the list, at each reading of a drive's free space (which other
        // processes change as they write), and would put the real tags back mid-test.
        QList<SidebarSection> sections{section("favorites", {"recents", "pinned"}),
                                       section("places", {"home", "desktop", "documents", "trash"}),
                                       section("tags", {"tag:red", "tag:blue", "tag:green"})};
        // Of the live sections just the drives are taken over. If the live build has none, the
        // list stays at the three sections above.
        for (const SidebarSection &live : buildSidebarSections()) {
            if (live.id == u"external")
                sections << live;
        }
        SidebarSectionsCache::shared().setSections(sections);
        app = std::make_unique<AppState>(platform::fileUrl(tree.dir(QStringLiteral("start"))));
        // Editing has to begin before the editor is made: the constructor's argument dereferences
        // sidebarDraft(), which is null while no editing is under way.
        app->beginSidebarEditing();
        editor = std::make_unique<SidebarEditor>(*app, *app->sidebarDraft());
        editor->resize(260, 900);
        editor->show();
        QCoreApplication::processEvents();
    }
    void TearDown() override
    {
        // The editor was built on the app and its draft, so it goes first. The time source is put
        // back after both are gone.
        editor.reset();
        app.reset();
        SidebarEditor::setTimeSourceForTesting(nullptr);
        PinnedItemsService::shared().setItems({});
        // Objects handed to deleteLater() are destroyed here, before the base class takes its own
        // state down. A plain processEvents() outside an event loop leaves such deletions pending.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        PaneTest::TearDown();
    }
    // Valid while editing is on. After Done or Cancel sidebarDraft() is null, so the checks that
    // follow ask the app directly instead of calling this.
    SidebarLayoutDraft &draft() { return *app->sidebarDraft(); }
    /// Drops `payload` on the widget named `name`; whether it was taken. The editor rebuilds after.
    /// `line`: whether a row hovered shows its insertion line (rows only, for their own kind).
    bool drop(const QString &name, const QString &payload, std::optional<bool> line = std::nullopt)
    {
        // Looked up by object name on every call, because the rebuild after an earlier drop may
        // have replaced the widget. A pointer kept from one drop to the next could dangle.
        QWidget *target = editor->findChild<QWidget *>(name);
        EXPECT_NE(target, nullptr) << qPrintable(name);
        if (!target)
            return false;
        // The events carry just a pointer to this object, so it has to outlive both the enter and
        // the drop.
        QMimeData data;
        data.setText(payload);
        // The event is sent straight to the widget, with no drag running, and is handled before
        // sendEvent() returns. The position is in the target's own coordinates.
        QDragEnterEvent enter(QPoint(5, 5), Qt::MoveAction, &data, Qt::LeftButton, {});
        QCoreApplication::sendEvent(target, &enter);
        EXPECT_TRUE(editor->dropTarget().has_value()) << "the hover marks, whatever the payload";
        // Checked between enter and drop, while the hover is still in effect. If the target is not
        // a row, the cast gives null and the expectation fails without dereferencing it.
        if (line) {
            auto *row = qobject_cast<SidebarEditorRow *>(target);
            EXPECT_TRUE(row && row->insertionAbove() == *line) << qPrintable(name + QLatin1String(" ← ") + payload);
        }
        QDropEvent dropped(QPointF(5, 5), Qt::MoveAction, &data, Qt::LeftButton, {});
        QCoreApplication::sendEvent(target, &dropped);
        // A drop event starts out ignored, so this is true when a handler accepted it. True does
        // not mean that the layout changed: a drop of a section on itself is accepted too.
        const bool taken = dropped.isAccepted();
        // Lets the pending rebuild run, so that the next lookup finds the new widgets. The target
        // must not be touched after this line.
        QCoreApplication::processEvents();
        return taken;
    }

    TempTree tree;
    QUrl a, b;
    // Shared with the editor through setTimeSourceForTesting(). Created with the fixture, so it is
    // there before SetUp() hands it over.
    std::shared_ptr<platform::ManualTimeSource> clock = std::make_shared<platform::ManualTimeSource>();
    std::unique_ptr<AppState> app;
    std::unique_ptr<SidebarEditor> editor;
};

TEST_F(SidebarEditorTest, DropsOfSectionsAndRows)
{
    const QStringList known = SidebarOrderStore::knownSections();
    // Tags is last in the default order and Favorites first, so the drop takes it from the end to
    // the front: favorites, places, …, servers, tags becomes tags, favorites, places, …, servers.
    EXPECT_TRUE(drop(QStringLiteral("sidebarEditor.card.favorites"), QStringLiteral("section:tags")));
    EXPECT_EQ(draft().sectionOrder().mid(0, 2), (QStringList{"tags", "favorites"})) << "before the card";
    const QStringList before = draft().sectionOrder();
    EXPECT_TRUE(drop(QStringLiteral("sidebarEditor.card.places"), QStringLiteral("section:places")));
    EXPECT_EQ(draft().sectionOrder(), before) << "on itself: nothing";
    // Cloud has no section among the fixture's rows, yet it can be dragged like the others: the
    // draft's order works on ids, not on what the cache holds.
    EXPECT_TRUE(drop(QStringLiteral("sidebarEditor.card.places"), QStringLiteral("section:cloud")));
    EXPECT_TRUE(drop(QStringLiteral("sidebarEditor.card.places"), QStringLiteral("section:external")));
    // Hiding on the zone needs a zone: hide one section by its switch first.
    draft().setSection(QStringLiteral("servers"), false);
    // The change was made on the draft and not through drop(), so the events have to be run here
    // before the zone can be expected.
    QCoreApplication::processEvents();
    ASSERT_NE(editor->hiddenZone(), nullptr);
    EXPECT_TRUE(drop(QStringLiteral("sidebarEditor.hidden"), QStringLiteral("section:cloud")));
    EXPECT_FALSE(draft().isSectionShown(QStringLiteral("cloud")));
    EXPECT_EQ(editor->card(QStringLiteral("cloud")), nullptr) << "a chip now";

    // Places.
    draft().setPlacesOrder({QStringLiteral("home"), QStringLiteral("desktop"), QStringLiteral("documents")});
    QCoreApplication::processEvents();
    // Documents is taken out of home, desktop, documents and put back before the target, which
    // gives home, documents, desktop. The line shows above the hovered row, where the dragged one
    // will land.
    EXPECT_TRUE(drop(QStringLiteral("sidebarEditor.row.desktop"), QStringLiteral("place:documents"), true));
    EXPECT_EQ(draft().placesOrder(), (QStringList{"home", "documents", "desktop"})) << "onto the place above";
    EXPECT_TRUE(drop(QStringLiteral("sidebarEditor.row.desktop"), QStringLiteral("place:documents")));
    EXPECT_EQ(draft().placesOrder(), (QStringList{"home", "documents", "desktop"})) << "onto the place below: unchanged";
    // Trash has a row but is not among the three ids set above. With no position to insert at,
    // home leaves the front and goes to the end.
    EXPECT_TRUE(drop(QStringLiteral("sidebarEditor.row.trash"), QStringLiteral("place:home")));
    EXPECT_EQ(draft().placesOrder(), (QStringList{"documents", "desktop", "home"})) << "a target missing from the order: appended";

    // Tags: the first move stores the whole order as shown.
    ASSERT_TRUE(draft().tagsOrder().isEmpty());
    // While the stored order is empty the rows stand as the section lists them: red, blue, green.
    // Moving green before red therefore has to write all three ids, not just the one that moved.
    EXPECT_TRUE(drop(QStringLiteral("sidebarEditor.row.tag:red"), QStringLiteral("tagrow:tag:green"), true));
    EXPECT_EQ(draft().tagsOrder(), (QStringList{"tag:green", "tag:red", "tag:blue"}));

    // Pins.
    const QList<QUrl> pins = draft().pins();
    EXPECT_TRUE(drop(QStringLiteral("sidebarEditor.row.pin:") + a.path(), QStringLiteral("pin:") + a.path()));
    EXPECT_EQ(draft().pins(), pins) << "a pin on itself";
    EXPECT_TRUE(drop(QStringLiteral("sidebarEditor.row.pin:") + a.path(), QStringLiteral("pin:") + b.path()));
    EXPECT_EQ(draft().pins(), (QList<QUrl>{b, a}));

    // Refused pairings.
    const SidebarLayoutSnapshot now = draft().snapshot();
    // A row takes its own kind: places go onto places and tag rows onto tag rows. A refused
    // payload still marks the hover, but no insertion line shows and the drop is not accepted.
    EXPECT_FALSE(drop(QStringLiteral("sidebarEditor.row.home"), QStringLiteral("tagrow:tag:red"), false));
    EXPECT_FALSE(drop(QStringLiteral("sidebarEditor.row.tag:red"), QStringLiteral("place:home"), false));
    EXPECT_FALSE(drop(QStringLiteral("sidebarEditor.card.places"), QStringLiteral("place:home")));
    EXPECT_FALSE(drop(QStringLiteral("sidebarEditor.hidden"), QStringLiteral("tagrow:tag:red")));
    // Comparing whole snapshots shows that none of the four refusals left a trace in any part of
    // the draft, pins and orders included.
    EXPECT_EQ(draft().snapshot(), now);
}

TEST_F(SidebarEditorTest, ASectionBroughtBackIsHighlightedForItsOwnTime)
{
    // Both sections are hidden first because the buttons that bring a section back exist for
    // hidden ones.
    draft().setSection(QStringLiteral("cloud"), false);
    draft().setSection(QStringLiteral("external"), false);
    QCoreApplication::processEvents();
    auto *cloud = editor->findChild<QAbstractButton *>(QStringLiteral("sidebarEditor.add.cloud"));
    ASSERT_NE(cloud, nullptr);
    cloud->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(draft().sectionOrder().last(), QStringLiteral("cloud")) << "at the end";
    ASSERT_NE(editor->card(QStringLiteral("cloud")), nullptr);
    EXPECT_TRUE(editor->card(QStringLiteral("cloud"))->isHighlighted());
    clock->advanceBy(500ms);
    // Found after the rebuild that Cloud's return caused, not together with the first button,
    // which belonged to the earlier set of widgets.
    editor->findChild<QAbstractButton *>(QStringLiteral("sidebarEditor.add.external"))->click();
    QCoreApplication::processEvents();
    // Cloud came back at 0 s and External at 0.5 s, so they are now 1.6 s and 1.1 s old. If both
    // shared one start time, they would fade together and the next two checks could not both hold.
    clock->advanceBy(1100ms); // 1.6 s after the first
    EXPECT_TRUE(waitUntil([&] { return editor->arrivalStrength(QStringLiteral("cloud")) < 1; })) << "the first fades";
    EXPECT_DOUBLE_EQ(editor->arrivalStrength(QStringLiteral("external")), 1) << "the second keeps its full hold";
    clock->advanceBy(500ms); // 2.1 s
    // External has now reached the age of 1.6 s that Cloud had above. The wait gives the event
    // loop real time to update the strength while the manual clock stands still.
    EXPECT_TRUE(waitUntil([&] { return editor->arrivalStrength(QStringLiteral("external")) == 0; }));
}

TEST_F(SidebarEditorTest, DoneCancelEscapeAndReturn)
{
    // An empty optional means that the key holds no list, which tells "nothing was written" apart
    // from "an empty list was written".
    const auto stored = [this] { return storedStringList(defaults, QLatin1String(SidebarVisibilityStore::kHiddenItemsKey)); };
    // Cancel after changes: nothing written, the pins stay.
    draft().setItem(QStringLiteral("desktop"), false);
    draft().removePin(a);
    editor->findChild<QAbstractButton *>(QStringLiteral("sidebarEditor.cancel"))->click();
    EXPECT_EQ(app->sidebarDraft(), nullptr);
    EXPECT_EQ(stored(), std::nullopt);
    // removePin() worked on the draft's copy, so dropping the draft is enough: the shared service
    // never saw the change.
    EXPECT_EQ(PinnedItemsService::shared().items(), (QList<QUrl>{a, b}));
    EXPECT_FALSE(SidebarVisibilityStore::shared().hiddenItems().contains(QStringLiteral("desktop")));

    // Done without changes: nothing written.
    app->beginSidebarEditing();
    editor = std::make_unique<SidebarEditor>(*app, *app->sidebarDraft());
    LayoutNotices none;
    editor->findChild<QAbstractButton *>(QStringLiteral("sidebarEditor.done"))->click();
    EXPECT_EQ(none.count, 0);
    EXPECT_EQ(stored(), std::nullopt);

    // Escape with a text field focused does nothing; without, it cancels. Keys go to the window,
    // as the desktop delivers them.
    const auto key = [](QWidget *window, Qt::Key pressed) {
        // windowHandle() is null until the widget has a native window, so the editor must have
        // been shown first. Going through the window lets the focused widget get the key.
        QTest::keyClick(window->windowHandle(), pressed);
        QCoreApplication::processEvents();
    };
    const auto openEditor = [this] {
        app->beginSidebarEditing();
        editor = std::make_unique<SidebarEditor>(*app, *app->sidebarDraft());
        editor->show();
        QApplication::setActiveWindow(editor.get());
        // Keyboard focus takes effect in the active window, so the setFocus() calls and key
        // presses below depend on this wait.
        EXPECT_TRUE(QTest::qWaitForWindowActive(editor.get()));
    };
    openEditor();
    auto *field = new QLineEdit(editor.get());
    // A child added to a parent that is already visible stays hidden until it is shown, and a
    // hidden field would not take the focus.
    field->show();
    field->setFocus();
    key(editor.get(), Qt::Key_Escape);
    EXPECT_NE(app->sidebarDraft(), nullptr) << "the text field keeps its Escape";
    delete field;
    editor->setFocus();
    key(editor.get(), Qt::Key_Escape);
    EXPECT_EQ(app->sidebarDraft(), nullptr);

    // Return is Done: the change is written, with one notice.
    openEditor();
    editor->setFocus();
    app->sidebarDraft()->setItem(QStringLiteral("desktop"), false);
    // Made after the edit and right before the key press, so it counts what the commit announces.
    // Just the visibility part differs, hence one notice.
    LayoutNotices notices;
    key(editor.get(), Qt::Key_Return);
    EXPECT_EQ(app->sidebarDraft(), nullptr);
    EXPECT_EQ(stored(), QStringList{QStringLiteral("desktop")});
    EXPECT_EQ(notices.count, 1);
    // The shared store outlives this test. Without this reset Desktop would stay hidden for
    // whichever test runs next in the process.
    SidebarVisibilityStore::shared().applyLayout({}, {}, SidebarVisibilityStore::defaultPlacesOrder(), QStringList(), {});
}

/// The whole editor under the system look on both sides and under a palette, with a section
/// hidden (so the chips show), a dimmed row and a highlighted card. With WF_LOOK_DIR set the
/// grabs are written there.
TEST_F(SidebarEditorTest, Look)
{
    // Empty when the variable is not set, and then the images are compared but not saved.
    const QString out = qEnvironmentVariable("WF_LOOK_DIR");
    const QPalette palette = QGuiApplication::palette();
    draft().setSection(QStringLiteral("servers"), false);
    draft().setSection(QStringLiteral("cloud"), false);
    draft().setItem(QStringLiteral("desktop"), false);
    QCoreApplication::processEvents();
    // Cloud comes back highlighted (the manual clock holds it); a place hovers over Documents.
    editor->findChild<QAbstractButton *>(QStringLiteral("sidebarEditor.add.cloud"))->click();
    QCoreApplication::processEvents();
    QMimeData data;
    data.setText(QStringLiteral("place:home"));
    auto *documents = editor->findChild<SidebarEditorRow *>(QStringLiteral("sidebarEditor.row.documents"));
    ASSERT_NE(documents, nullptr);
    QDragEnterEvent enter(QPoint(5, 5), Qt::MoveAction, &data, Qt::LeftButton, {});
    // Neither a drop nor a leave follows, so the hover stays on through all the looks below. The
    // mark is named by the row's payload, "place:documents", not by the widget's name.
    QCoreApplication::sendEvent(documents, &enter);
    ASSERT_EQ(editor->dropTarget(), QStringLiteral("place:documents"));
    QList<QImage> grabs;
    // A null theme id stands for the system look. The casts give all three tuples the same type,
    // which the braced list needs: a bare nullptr would make a different one.
    for (const auto &[name, themeID, dark] : {std::tuple{"light", static_cast<const char *>(nullptr), false},
                                              std::tuple{"dark", static_cast<const char *>(nullptr), true},
                                              std::tuple{"palette", "nightshade", true}}) {
        SCOPED_TRACE(name);
        ThemeService::shared().apply(themeID ? AppTheme::named(QLatin1String(themeID)) : std::nullopt);
        // The setting is written first because applyAppearance() takes no argument: 1 asks for
        // light and 2 for dark.
        defaults.setInt(QLatin1String(ThemeService::kAppearanceKey), dark ? 2 : 1);
        ThemeService::shared().applyAppearance();
        QCoreApplication::processEvents();
        EXPECT_EQ(ControlColors::scheme(), dark ? ColorScheme::dark : ColorScheme::light);
        ASSERT_NE(editor->card(QStringLiteral("cloud")), nullptr);
        EXPECT_TRUE(editor->card(QStringLiteral("cloud"))->isHighlighted()) << "a new look keeps the highlight";
        EXPECT_EQ(editor->dropTarget(), QStringLiteral("place:documents")) << "and the hover";
        // Fetched anew for each look instead of reusing the pointer from before the loop, which a
        // rebuild may have left behind.
        auto *row = editor->findChild<SidebarEditorRow *>(QStringLiteral("sidebarEditor.row.documents"));
        ASSERT_NE(row, nullptr);
        EXPECT_TRUE(row->insertionAbove());
        // A new look drops the icon cache: the rows' icons come back from the pool.
        EXPECT_TRUE(waitUntil([&] {
            // The labels are listed again at each poll, so a rebuild during the wait leaves no
            // stale pointers. A label without an icon location counts as ready, or the wait could
            // never end.
            const auto labels = editor->findChildren<SidebarEditorLabel *>();
            return std::ranges::all_of(labels, [](const SidebarEditorLabel *label) {
                return !label->item().iconLocation() || label->hasFileIcon();
            });
        }));
        const QImage shot = editor->grab().toImage();
        grabs << shot;
        if (!out.isEmpty())
            shot.save(QStringLiteral("%1/sidebar-editor-%2.png").arg(out, QLatin1String(name)));
    }
    // Each look draws the editor anew: the card fill and the text differ from look to look.
    const auto card = editor->findChild<QWidget *>(QStringLiteral("sidebarEditor.card.favorites"));
    ASSERT_NE(card, nullptr);
    // A point 6 px in from the card's right edge at half its height, turned into the editor's
    // coordinates because the grabs are of the whole editor.
    const QPoint inside = card->mapTo(editor.get(), QPoint(card->width() - 6, card->height() / 2));
    EXPECT_NE(grabs.at(0).pixelColor(inside), grabs.at(1).pixelColor(inside)) << "light and dark cards";
    // Both of these looks are dark, so the difference has to come from the theme and not from the
    // light or dark setting.
    EXPECT_NE(grabs.at(1), grabs.at(2)) << "the palette's own colours";
    ThemeService::shared().apply(std::nullopt);
    defaults.remove(QLatin1String(ThemeService::kAppearanceKey));
    ThemeService::shared().applyAppearance();
    QGuiApplication::setPalette(palette);
}

} // namespace
} // namespace wf::test
