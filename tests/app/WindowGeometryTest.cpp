// The window's layout geometry: modes and caps for its width, the sidebar's layout width and its
// minimum, the compact sidebar's delays, sidebar editing, the stored collapsed sections and the
// preview setting for every pane.

#include "app/AppState.h"
#include "browser/PaneTestSupport.h"
#include "platform/DefaultsStore.h"
#include "platform/Paths.h"
#include "platform/UserFolders.h"
#include "sidebar/SidebarMetrics.h"
#include "sidebar/SidebarVisibilityStore.h"
#include "window/PaneSlot.h"

#include <QtCore/QDir>
#include <QtCore/QStandardPaths>
#include <QtCore/QTranslator>
#include <QtGui/QFontMetricsF>
#include <QtGui/QGuiApplication>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <gtest/gtest.h>

namespace wf::test {
namespace {

// Each test runs against its own in-memory settings store, installed as the shared DefaultsStore
// for as long as the test lasts. The tests build AppState objects on the stack, drive them through
// their setters and read back the resulting mode, widths, signals or stored values. Expected
// results mostly sit in tables, with a fresh AppState for each row so that no row inherits state
// from the one before. SidebarMetrics and SidebarVisibilityStore are shared beyond a single test,
// so tests that change them check the starting value first and put it back at the end.
class WindowGeometryTest : public ::testing::Test
{
protected:
    platform::MemoryDefaultsStore defaults;

    // The shared store is a plain pointer to the fixture's member, so it has to be installed
    // before a test body builds its first AppState.
    void SetUp() override { platform::DefaultsStore::setShared(&defaults); }
    void TearDown() override
    {
        // Objects released with deleteLater are destroyed here, while the store they might still
        // reach is installed. Only then is the pointer cleared, before the member it points to
        // goes away.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        platform::DefaultsStore::setShared(nullptr);
    }
};

TEST_F(WindowGeometryTest, ModeAndPreviewCapFollowTheContentWidth)
{
    struct Row {
        double width;
        LayoutMode mode;
        double previewCap;
    };
    // The widths sit on both sides of the mode limits 560, 720 and 1000. The cap is the content
    // width less 360, but not below 240: 719 gives 359, while 560 would give 200 and so gives 240.
    // At 2000 the cap would be 1640, so the 1200 asked for stays as it is.
    const Row rows[] = {
        {500, LayoutMode::mini, 240},       {559, LayoutMode::mini, 240},        {560, LayoutMode::rail, 240},
        {719, LayoutMode::rail, 359},       {720, LayoutMode::floating, 360},        {900, LayoutMode::floating, 540},
        {999, LayoutMode::floating, 639},   {1000, LayoutMode::regular, 640},    {2000, LayoutMode::regular, 1200},
    };
    for (const Row &row : rows) {
        AppState state;
        // 1200 reaches or exceeds the expected value in every row, and it is set before the width
        // update, so the update itself has to bring it down.
        state.setPreviewWidth(1200);
        state.updateWindowContentWidth(row.width);
        EXPECT_EQ(state.layoutMode(), row.mode) << row.width;
        EXPECT_EQ(state.previewWidth(), row.previewCap) << row.width;
        EXPECT_EQ(state.windowContentWidth, row.width);
        // A narrower preview is left alone.
        state.setPreviewWidth(240);
        // 240 is the lowest cap in the table, so this second update has no reason to change it at
        // any width.
        state.updateWindowContentWidth(row.width);
        EXPECT_EQ(state.previewWidth(), 240);
    }
}

TEST_F(WindowGeometryTest, SidebarLayoutWidth)
{
    struct Row {
        const char *name;
        bool visible;
        double width;
        double contentWidth;
        bool docked;
        bool forced;
        double expected;
    };
    // The rail's 90 is both the floor for a visible sidebar (60 becomes 90) and the width when the
    // sidebar takes no room of its own. Docking counts at 800 but neither at 500 nor when the
    // sidebar is hidden. Forcing the compact layout makes a 1200 wide window follow the docked
    // flag just as the 800 wide one does.
    const Row rows[] = {
        {"regular", true, 250, 1200, false, false, 250},
        {"regular, narrower than the rail", true, 60, 1200, false, false, 90},
        {"hidden", false, 250, 1200, true, false, 90},
        {"mini, docked", true, 250, 500, true, false, 90},
        {"floating, docked", true, 250, 800, true, false, 250},
        {"floating, undocked", true, 250, 800, false, false, 90},
        {"forced compact, undocked", true, 250, 1200, false, true, 90},
        {"forced compact, docked", true, 250, 1200, true, true, 250},
    };
    for (const Row &row : rows) {
        AppState state;
        state.setSidebarVisible(row.visible);
        state.setSidebarWidth(row.width);
        state.updateWindowContentWidth(row.contentWidth);
        state.setCompactSidebarDocked(row.docked);
        state.setForceCompactLayout(row.forced);
        EXPECT_EQ(state.sidebarLayoutWidth(), row.expected) << row.name;
    }
}

TEST_F(WindowGeometryTest, CompactSidebarWaitsAndAReversedRevealNeverShows)
{
    AppState state;
    // 800 lies in the floating range, where the sidebar is compact and reveals are delayed.
    state.updateWindowContentWidth(800);
    QSignalSpy spy(&state, &AppState::compactSidebarRevealedChanged);

    state.setCompactSidebarRevealed(true);
    // 100 ms is well inside the reveal delay, so the reversal arrives while the change is still
    // pending. The 500 ms that follow outlast both delays: a reveal that had not been cancelled
    // would show up in the spy even if it were hidden again.
    QTest::qWait(100);
    state.setCompactSidebarRevealed(false);
    QTest::qWait(500);
    EXPECT_EQ(spy.count(), 0);
    EXPECT_FALSE(state.compactSidebarRevealed());

    // Revealing waits 0.35 s, hiding 0.25 s; both animate.
    state.setCompactSidebarRevealed(true);
    QTest::qWait(250);
    EXPECT_FALSE(state.compactSidebarRevealed());
    ASSERT_TRUE(waitUntil([&] { return state.compactSidebarRevealed(); }, 1000));
    EXPECT_TRUE(state.compactSidebarChangeAnimated());
    state.setCompactSidebarRevealed(false);
    // Shorter than the 0.25 s hiding delay, so the sidebar must still be shown at the next check.
    QTest::qWait(150);
    EXPECT_TRUE(state.compactSidebarRevealed());
    ASSERT_TRUE(waitUntil([&] { return !state.compactSidebarRevealed(); }, 1000));

    // Back to the regular width: hidden at once, without animation.
    state.setCompactSidebarRevealed(true);
    ASSERT_TRUE(waitUntil([&] { return state.compactSidebarRevealed(); }, 1000));
    // The checks follow without any event processing in between, so the hiding has to happen
    // inside this call and not through a timer.
    state.updateWindowContentWidth(1200);
    EXPECT_FALSE(state.compactSidebarRevealed());
    EXPECT_FALSE(state.compactSidebarChangeAnimated());
}

TEST_F(WindowGeometryTest, EditingWidensANarrowSidebarForItsDuration)
{
    // 200 is raised to 260 while editing and 300 is already wide enough. Both must come back to
    // their starting width whether the edit is kept or cancelled.
    for (const auto &[width, whileEditing] : {std::pair{200.0, 260.0}, std::pair{300.0, 300.0}}) {
        for (const bool commit : {true, false}) {
            AppState state;
            state.setSidebarWidth(width);
            state.beginSidebarEditing();
            EXPECT_NE(state.sidebarDraft(), nullptr);
            EXPECT_EQ(state.sidebarWidth(), whileEditing);
            state.endSidebarEditing(commit);
            EXPECT_EQ(state.sidebarDraft(), nullptr);
            EXPECT_EQ(state.sidebarWidth(), width);
            // The remembered width must be cleared by both endings, not only used.
            EXPECT_FALSE(state.widthBeforeEditing.has_value());
        }
    }
}

TEST_F(WindowGeometryTest, CollapsedSectionsAreStoredSorted)
{
    AppState state;
    // Passing true adds the section to the collapsed ones and false takes it out. The two are
    // added in reverse alphabetical order, so the stored list matches only if it is sorted on
    // writing.
    state.setSidebarSection(QStringLiteral("tags"), true);
    state.setSidebarSection(QStringLiteral("favorites"), true);
    EXPECT_EQ(defaults.arrayValue(QStringLiteral("Wrenfold.Sidebar.collapsedSections")),
              (QVariantList{QStringLiteral("favorites"), QStringLiteral("tags")}));
    EXPECT_EQ(AppState::storedCollapsedSidebarSections(), (QSet<QString>{QStringLiteral("favorites"), QStringLiteral("tags")}));
    state.setSidebarSection(QStringLiteral("tags"), false);
    EXPECT_EQ(defaults.arrayValue(QStringLiteral("Wrenfold.Sidebar.collapsedSections")), (QVariantList{QStringLiteral("favorites")}));
}

/// Gives one place of the sidebar another name, the way a translation would.
class RenamingTranslator : public QTranslator
{
public:
    // The source text is kept as a pointer and not copied, so it must outlive the translator; the
    // caller passes a string literal.
    RenamingTranslator(const char *source, QString text) : m_source(source), m_text(std::move(text)) { }
    QString translate(const char *context, const char *sourceText, const char *, int) const override
    {
        if (qstrcmp(context, "Sidebar") == 0 && qstrcmp(sourceText, m_source) == 0)
            return m_text;
        // A null string tells Qt that this translator has no entry, so the lookup goes on and ends
        // at the source text.
        return {};
    }
    // A QTranslator with no file loaded counts as empty, and installTranslator returns false for
    // an empty one without announcing a language change.
    bool isEmpty() const override { return false; }

private:
    const char *m_source;
    QString m_text;
};

TEST_F(WindowGeometryTest, MinimumSidebarWidthFitsTheWidestPlaceNameAtTheIconSize)
{
    struct Size {
        SidebarIconSize size;
        int pixelSize, icon, gap;
    };
    const Size sizes[] = {{SidebarIconSize::small, 11, 26, 7}, {SidebarIconSize::medium, 13, 28, 9},
                          {SidebarIconSize::large, 15, 34, 11}};
    const auto expected = [](const Size &size) {
        QFont font = QGuiApplication::font();
        font.setPixelSize(size.pixelSize);
        const QFontMetricsF metrics(font);
        // Desktop, Documents and Downloads always; Music, Pictures and Videos while their folders
        // exist (the sandbox's home has Music only); then Network and Trash.
        double widest = 0;
        for (const char *name : {"Desktop", "Documents", "Downloads", "Music", "Network", "Trash"})
            widest = std::max(widest, metrics.horizontalAdvance(QCoreApplication::translate("Sidebar", name)));
        // At the small size the fixed parts are 26 + 7 + 10 + 7 + 22 = 72, so a widest name of
        // 80.3 gives 152.3, rounded up to 153. The result never passes 400.
        return std::min(std::ceil(size.icon + size.gap + widest + 10 + size.gap + 22), 400.0);
    };
    struct Naming {
        const char *name;
        QString music; ///< what the Music folder is called; empty: its own name
    };
    const Naming namings[] = {
        {"the system's names", {}},
        {"one long translated name", QStringLiteral("Musique et enregistrements")},
        {"a name too long for any sidebar", QString(300, QLatin1Char('W'))},
    };
    ASSERT_EQ(SidebarMetrics::shared().size(), SidebarIconSize::medium) << "medium until a setting says otherwise";
    const QString home = platform::homeFolderPath();
    // Music has to exist for its renamed label to be measured. Pictures and Videos must not exist,
    // since the expected width leaves their names out.
    ASSERT_TRUE(QDir(home).mkpath(QStringLiteral("Music")));
    for (const char *absent : {"Pictures", "Videos"})
        ASSERT_FALSE(QDir(home).exists(QLatin1String(absent))) << absent;
    for (const Naming &naming : namings) {
        RenamingTranslator translator("Music", naming.music);
        if (!naming.music.isEmpty())
            QCoreApplication::installTranslator(&translator);
        // Starts again for each naming, because sizes are only compared under the same names.
        double previous = 0;
        for (const Size &size : sizes) {
            SCOPED_TRACE(testing::Message() << naming.name << ", pixel size " << size.pixelSize);
            SidebarMetrics::shared().setSize(size.size);
            const double minimum = AppState::measuredMinimumSidebarWidth();
            EXPECT_EQ(minimum, expected(size));
            // Only the name of 300 letters gets here. It hits the limit at every size, so the
            // minimum cannot grow from one size to the next.
            if (naming.music.size() > 100) {
                EXPECT_EQ(minimum, 400);
            } else {
                EXPECT_GT(minimum, previous) << "a larger size needs a wider sidebar";
                EXPECT_LT(minimum, 400);
            }
            previous = minimum;
            // Built after the size and translator are in place, so its minimum must agree with the
            // one just measured.
            AppState state;
            EXPECT_EQ(state.minimumSidebarWidth, minimum);
        }
        QCoreApplication::removeTranslator(&translator);
    }
    // The metrics outlive this test, and its opening check expects medium.
    SidebarMetrics::shared().setSize(SidebarIconSize::medium);
}

TEST_F(WindowGeometryTest, EditingCommitsTheDraftToTheSharedStoresOnlyWhenKept)
{
    SidebarVisibilityStore &visibility = SidebarVisibilityStore::shared();
    ASSERT_TRUE(visibility.hiddenItems().isEmpty());
    // Cancel has to come first: once the draft is committed, music stays hidden in the shared
    // store and the cancelled round would find it there.
    for (const bool commit : {false, true}) {
        SCOPED_TRACE(commit ? "done" : "cancel");
        AppState state;
        state.beginSidebarEditing();
        SidebarLayoutDraft *draft = state.sidebarDraft();
        ASSERT_NE(draft, nullptr);
        EXPECT_EQ(draft->placesOrder(), visibility.placesOrder());
        // False hides the item, in the draft alone until the edit is ended with commit.
        draft->setItem(QStringLiteral("music"), false);
        // A second begin keeps the draft being edited.
        state.beginSidebarEditing();
        EXPECT_EQ(state.sidebarDraft(), draft);
        EXPECT_TRUE(state.sidebarDraft()->hiddenItems().contains(QStringLiteral("music")));
        state.endSidebarEditing(commit);
        EXPECT_EQ(visibility.hiddenItems().contains(QStringLiteral("music")), commit);
    }
    // The committed round left music hidden; this restores the default layout for whatever uses
    // the shared store next.
    visibility.applyLayout({}, {}, SidebarVisibilityStore::defaultPlacesOrder(), QStringList(), {});
}

TEST_F(WindowGeometryTest, PreviewSettingReachesEveryTabAndPaneByItsRole)
{
    defaults.setBool(QStringLiteral("Wrenfold.settings.restoreSession"), false);
    TempTree tree;
    const QUrl folder = platform::fileUrl(tree.dir(QStringLiteral("f")));
    enum class Role { tab, serverTab, companionTab, orphanedCompanionTab, extraPane, extraServerPane };
    struct Row {
        const char *name;
        Role role;
        bool changes;      ///< showPreview takes the value (else it keeps its own)
        bool afterServer;  ///< showPreviewBeforeServer takes the value (else it keeps its own)
        int sessionWrites; ///< a changed preview records the session through the pane's hook
    };
    const Row rows[] = {
        {"a plain tab", Role::tab, true, false, 1},
        {"a tab on a server keeps it for after the server", Role::serverTab, false, true, 0},
        {"a server's local companion is left alone", Role::companionTab, false, false, 0},
        {"a companion whose server pane is gone is a plain tab", Role::orphanedCompanionTab, true, false, 1},
        {"an extra pane", Role::extraPane, true, false, 1},
        {"an extra pane on a server keeps it for after the server", Role::extraServerPane, false, true, 0},
    };
    for (const bool show : {true, false}) {
        for (const Row &row : rows) {
            SCOPED_TRACE(testing::Message() << row.name << ", show " << show);
            AppState state(folder);
            // The window's first tab already shows what is asked, so that it records nothing.
            state.tabs().constFirst()->setShowPreview(show);
            BrowserState *target = nullptr;
            if (row.role == Role::extraPane || row.role == Role::extraServerPane) {
                // This layout adds a second pane whose browser is not among the tabs, so it is
                // reached only if the setting also walks the panes.
                state.setPaneLayout(PaneLayout::row2);
                ASSERT_EQ(state.panes().size(), 2);
                target = state.panes().at(1)->browser();
                ASSERT_FALSE(state.tabs().contains(target));
            } else {
                state.addTab(folder);
                target = state.tabs().constLast();
            }
            // Made for every row but linked only for the two companion roles, where it stands for
            // the browser on the server.
            auto owner = std::make_unique<BrowserState>(folder);
            std::shared_ptr<BrowserState> companion;
            if (row.role == Role::serverTab || row.role == Role::extraServerPane) {
                // The server roles need both links: the companion names the target as its owner,
                // and the target holds the companion.
                companion = std::make_shared<BrowserState>(folder);
                companion->setServerOwner(target);
                companion->setShowPreview(!show);
                target->setServerCompanion(companion);
            }
            if (row.role == Role::companionTab || row.role == Role::orphanedCompanionTab)
                target->setServerOwner(owner.get());
            // Destroying the owner must leave the target without one, so that it takes the setting
            // like a plain tab.
            if (row.role == Role::orphanedCompanionTab)
                owner.reset();
            // Every browser starts the other way, with a remembered value the other way too.
            target->setShowPreview(!show);
            target->setShowPreviewBeforeServer(!show);
            QSignalSpy changes(target, &BrowserState::showPreviewChanged);
            // The counter keeps running from the set-up above, so only differences are compared.
            // The spy, too, is created after the target's starting values are set.
            const int writesBefore = state.sessionSyncCountForTesting();

            state.setPreviewShownEverywhere(show);

            // With show true, a server tab keeps showPreview false, takes true as its value for
            // after the server, emits nothing and records nothing. A plain tab does the reverse:
            // showPreview becomes true with one signal and one write, and the remembered value
            // stays false.
            EXPECT_EQ(target->showPreview(), row.changes ? show : !show);
            EXPECT_EQ(changes.count(), row.changes ? 1 : 0);
            // Comparing with an optional also fails if the remembered value has been cleared.
            EXPECT_EQ(target->showPreviewBeforeServer(), std::optional<bool>(row.afterServer ? show : !show));
            EXPECT_EQ(state.sessionSyncCountForTesting() - writesBefore, row.sessionWrites);
            EXPECT_EQ(state.tabs().constFirst()->showPreview(), show);
            if (companion) {
                EXPECT_EQ(companion->showPreview(), !show) << "a server pane's companion is no tab and no pane";
            }

            // The same value again changes and records nothing.
            const int writesAfter = state.sessionSyncCountForTesting();
            state.setPreviewShownEverywhere(show);
            EXPECT_EQ(changes.count(), row.changes ? 1 : 0);
            EXPECT_EQ(state.sessionSyncCountForTesting(), writesAfter);
        }
    }
}

} // namespace
} // namespace wf::test
