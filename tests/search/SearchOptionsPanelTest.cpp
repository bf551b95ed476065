// The Filters panel over a real pane: the scopes offered by location, formats typed in and
// removed, the date chips and the range a custom period starts with, the size slider's stops,
// Reset, the count badge, saving the search under a name, and pictures of the panel.

#include "browser/BrowserState.h"
#include "platform/AlertService.h"
#include "platform/DefaultsStore.h"
#include "platform/Paths.h"
#include "search/widgets/FilterChip.h"
#include "search/widgets/KindTile.h"
#include "search/widgets/SearchOptionsPanel.h"
#include "search/widgets/TagDotButton.h"
#include "settings/widgets/SettingsToggle.h"
#include "sidebar/SmartFoldersService.h"
#include "sidebar/StartPage.h"
#include "support/TestSupport.h"
#include "ui/AppTheme.h"
#include "ui/ThemeService.h"
#include "ui/widgets/CapsuleSegments.h"
#include "ui/widgets/TickSlider.h"
#include "window/widgets/EnvironmentValues.h"

#include <QtCore/QDir>
#include <QtTest/QTest>
#include <QtWidgets/QDateEdit>
#include <QtWidgets/QLayout>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QSlider>

#include <gtest/gtest.h>

using namespace wf;
using namespace wf::test;

namespace {

using DateFilter = SearchOptions::DateFilter;
using SizeFilter = SearchOptions::SizeFilter;
using Kind = SearchOptions::Kind;

// Keeps the order of the chips, so a comparison checks their sorting as well as their texts.
QStringList chipTitles(const QList<FilterChip *> &chips)
{
    QStringList titles;
    for (const FilterChip *chip : chips)
        titles << chip->text();
    return titles;
}

// Gives each test an in-memory defaults store, an empty list of saved searches and a temporary
// folder. The store and the services are shared by the whole process, so whatever a test puts
// there has to be undone in TearDown.
class SearchOptionsPanelTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Installed before the folder list is emptied, so anything the service stores while doing
        // so goes to memory.
        platform::DefaultsStore::setShared(&defaults);
        SmartFoldersService::shared().setFolders({});
    }
    // The order matters. The answerer goes first because it refers to local variables of a
    // finished save() call. Pending events then run while the store is still installed, and the
    // store is withdrawn last, before the fixture destroys it.
    void TearDown() override
    {
        SmartFoldersService::shared().setFolders({});
        platform::AlertService::shared().setTestAnswerer({});
        QCoreApplication::processEvents();
        platform::DefaultsStore::setShared(nullptr);
    }

    /// A panel in a window, as the pane shows it.
    struct Shown {
        QWidget top;
        // Owned by the window as its Qt child, so it is not deleted here. A Shown must be declared
        // after its pane, so that the panel is destroyed before the pane it points to.
        SearchOptionsPanel *panel;
        explicit Shown(BrowserState &pane)
        {
            top.resize(SearchOptionsPanel::panelWidth, 900);
            panel = new SearchOptionsPanel(&pane, &top);
            // The window has no layout, so the panel is given its size by hand.
            panel->setGeometry(0, 0, SearchOptionsPanel::panelWidth, 900);
            top.show();
            // The tests check isVisible(), which is true only once the parent window is shown too.
            // EXPECT is used because ASSERT returns from its function with a value, which a
            // constructor does not allow.
            EXPECT_TRUE(QTest::qWaitForWindowExposed(&top));
        }
    };

    // Opens the format field, types the text and ends with `key`: Return stores the formats,
    // Escape drops them. A failed ASSERT leaves just this helper, and the calling test goes on.
    void typeFormats(SearchOptionsPanel *panel, const QString &text, Qt::Key key = Qt::Key_Return)
    {
        QTest::mouseClick(panel->formatButton(), Qt::LeftButton);
        ASSERT_TRUE(panel->formatField()->isVisible());
        QTest::keyClicks(panel->formatField(), text);
        QTest::keyClick(panel->formatField(), key);
    }

    /// Saves with the name `name` (or Cancel), and returns the name proposed.
    QString save(SearchOptionsPanel *panel, std::optional<QString> name)
    {
        // Stays empty if no alert appears, which the callers' comparison with a proposed name then
        // reports.
        QString proposed;
        // Captures locals by reference, so it is valid only during this call. It stays installed
        // until the next save() or TearDown replaces it.
        platform::AlertService::shared().setTestTextAnswerer([&](const platform::Alert &alert) {
            proposed = alert.textField ? alert.textField->initialText : QStringLiteral("(no field)");
            EXPECT_EQ(alert.title, QStringLiteral("Save Smart Folder"));
            // Button 0 confirms with the typed name and button 1 cancels.
            return name ? platform::AlertAnswer{0, *name} : platform::AlertAnswer{1, QString()};
        });
        EXPECT_TRUE(panel->saveButton()->isEnabled());
        QTest::mouseClick(panel->saveButton(), Qt::LeftButton);
        // Lets an answer that is delivered through the event loop arrive while the captured locals
        // still exist.
        QCoreApplication::processEvents();
        return proposed;
    }

    // A member, so it outlives TearDown, where the shared pointer to it is cleared.
    platform::MemoryDefaultsStore defaults;
    TempTree tree;
};

} // namespace

// Walks one panel through its controls and compares the pane's options after each step. The steps
// build on each other: a chip or tile index, or a second click that turns something off, depends
// on the state left by the step before.
TEST_F(SearchOptionsPanelTest, EachControlStoresTheWholeRecord)
{
    {
        SCOPED_TRACE("scopes by location");
        BrowserState home(StartPage::pageURL());
        SearchOptionsPanel onHome(&home);
        // The start page is no folder, so there is no scope to choose and the control does not
        // exist.
        EXPECT_EQ(onHome.scopeSegments(), nullptr);
        BrowserState server(QUrl(QStringLiteral("sftp://me@host/srv")));
        SearchOptionsPanel onServer(&server);
        ASSERT_NE(onServer.scopeSegments(), nullptr);
        // A server offers one scope fewer than the local folder below, which has three.
        EXPECT_EQ(onServer.scopeSegments()->segments().size(), 2);
    }

    BrowserState pane(platform::fileUrl(tree.path()));
    Shown shown(pane);
    SearchOptionsPanel *panel = shown.panel;
    ASSERT_EQ(panel->scopeSegments()->segments().size(), 3);
    EXPECT_FALSE(panel->resetButton()->isEnabled()) << "nothing to reset on the defaults";
    EXPECT_FALSE(panel->countBadge()->isVisible());

    // Scope: "This folder" alone enables Reset.
    QTest::mouseClick(panel->scopeSegments()->segments()[1], Qt::LeftButton);
    // Polled for up to two seconds, as the segment need not report its choice at once. The other
    // controls are read straight after the click.
    ASSERT_TRUE(QTest::qWaitFor([&] { return pane.searchOptions().currentFolderOnly; }, 2000));
    EXPECT_FALSE(pane.searchOptions().searchesWholeMac);
    EXPECT_TRUE(panel->resetButton()->isEnabled());
    QTest::mouseClick(panel->resetButton(), Qt::LeftButton);
    // Comparing with a default record shows that Reset also clears the scope, which is not counted
    // as a filter in the badge.
    EXPECT_EQ(pane.searchOptions(), SearchOptions());

    // Kinds and formats.
    QTest::mouseClick(panel->kindTiles()[1], Qt::LeftButton);
    EXPECT_EQ(pane.searchOptions().kinds, QSet<Kind>{Kind::images});
    EXPECT_TRUE(panel->kindTiles()[1]->isSelected());
    // Semicolon, comma and space separate, and empty pieces are dropped. Each piece is lower-cased
    // and loses one leading dot, giving "pdf", "sql" and "tar.gz". The chips put the dot back and
    // are sorted.
    typeFormats(panel, QStringLiteral(".PDF; Sql,, .tar.gz"));
    EXPECT_EQ(chipTitles(panel->formatChips()), (QStringList{".pdf", ".sql", ".tar.gz"}));
    EXPECT_FALSE(panel->formatField()->isVisible()) << "Return closes the field";
    // Just one dot is removed, so ".md" is stored and its chip reads "..md". It sorts first
    // because a dot comes before the letters.
    typeFormats(panel, QStringLiteral("..md"));
    EXPECT_EQ(chipTitles(panel->formatChips()), (QStringList{"..md", ".pdf", ".sql", ".tar.gz"}));
    // Taken once and compared after both of the next inputs, neither of which may change the
    // record.
    const SearchOptions before = pane.searchOptions();
    typeFormats(panel, QStringLiteral(" ,; "));
    EXPECT_EQ(pane.searchOptions(), before) << "only separators store nothing";
    EXPECT_FALSE(panel->formatField()->isVisible());
    typeFormats(panel, QStringLiteral("zip"), Qt::Key_Escape);
    EXPECT_EQ(pane.searchOptions(), before) << "Escape keeps nothing";
    EXPECT_FALSE(panel->formatField()->isVisible());
    // The first chip is "..md", so this click removes the extension stored as ".md".
    QTest::mouseClick(panel->formatChips()[0], Qt::LeftButton);
    EXPECT_FALSE(pane.searchOptions().extensions.contains(QStringLiteral(".md")));
    EXPECT_EQ(panel->formatChips()[0]->toolTip(), QStringLiteral("Remove"));

    // Dates: a chip twice goes back to any; Custom fills a missing range and keeps it after.
    QTest::mouseClick(panel->dateChips()[1], Qt::LeftButton);
    // The chips follow the order of the filters: index 1 is the week and index 4 the custom
    // period.
    EXPECT_EQ(pane.searchOptions().date, DateFilter::week);
    QTest::mouseClick(panel->dateChips()[1], Qt::LeftButton);
    EXPECT_EQ(pane.searchOptions().date, DateFilter::any);
    // Read before the click, while the panel reads the clock during it. The checks below therefore
    // allow 60 seconds of difference for a start 30 days back and an end at the present.
    const QDateTime start = QDateTime::currentDateTime();
    QTest::mouseClick(panel->dateChips()[4], Qt::LeftButton);
    EXPECT_EQ(pane.searchOptions().date, DateFilter::custom);
    ASSERT_TRUE(pane.searchOptions().dateFrom && pane.searchOptions().dateTo);
    EXPECT_LE(qAbs(pane.searchOptions().dateFrom->secsTo(start.addDays(-30))), 60);
    EXPECT_LE(qAbs(pane.searchOptions().dateTo->secsTo(start)), 60);
    EXPECT_TRUE(panel->fromPicker()->isVisible());
    EXPECT_EQ(panel->toPicker()->date(), QDate::currentDate());
    const SearchOptions custom = pane.searchOptions();
    QTest::mouseClick(panel->dateChips()[4], Qt::LeftButton);
    EXPECT_EQ(pane.searchOptions().date, DateFilter::any);
    EXPECT_EQ(pane.searchOptions().dateFrom, custom.dateFrom) << "the range stays for next time";
    EXPECT_FALSE(panel->fromPicker()->isVisible());
    // The previous click switched the filter back to any, so the next click on Custom switches it
    // on and has to complete this half-set range.
    SearchOptions onlyTo = pane.searchOptions();
    onlyTo.dateFrom.reset();
    onlyTo.dateTo = QDateTime(QDate(2024, 5, 1), QTime(12, 0));
    pane.setSearchOptions(onlyTo);
    QTest::mouseClick(panel->dateChips()[4], Qt::LeftButton);
    EXPECT_EQ(pane.searchOptions().dateTo, onlyTo.dateTo) << "only the missing end is filled";
    ASSERT_TRUE(pane.searchOptions().dateFrom.has_value());

    // Tags by their English names.
    QTest::mouseClick(panel->tagDots()[3], Qt::LeftButton);
    // The stored tag is the English name, whatever the dot itself shows.
    EXPECT_EQ(pane.searchOptions().tags, QSet<QString>{QStringLiteral("Green")});

    // The switches, the badge and "Save Search…".
    QTest::mouseClick(panel->resetButton(), Qt::LeftButton);
    // Reset comes first, so the two switches account for the whole count in the badge.
    panel->contentsSwitch()->click();
    panel->hiddenSwitch()->click();
    EXPECT_TRUE(pane.searchOptions().matchContents && pane.searchOptions().includeHidden);
    EXPECT_TRUE(panel->countBadge()->isVisible());
    EXPECT_EQ(panel->countBadge()->accessibleName(), QStringLiteral("2 filters on"));
    EXPECT_FALSE(panel->saveButton()->isEnabled()) << "switches alone are no search to keep";
    // A query of blanks counts as empty. With no filter that is a criterion of its own, the search
    // still cannot be saved.
    pane.setSearchQuery(QStringLiteral(" \t"));
    EXPECT_FALSE(panel->saveButton()->isEnabled());
}

// The slider shows only the upper size limit. Position 12 is its end and means no upper limit. The
// table checks the two static conversions without a panel, then a real panel shows that the slider
// uses them and leaves the lower limit alone.
TEST_F(SearchOptionsPanelTest, TheSizeSliderReadsAndWritesTheUpperEnd)
{
    const auto with = [](SizeFilter size, std::optional<double> min = {}, std::optional<double> max = {}) {
        SearchOptions options;
        options.size = size;
        options.sizeMinMB = min;
        options.sizeMaxMB = max;
        return options;
    };
    struct Case {
        const char *name;
        SearchOptions options;
        int position;
        // The record expected after a move to position 12. When empty, that check is skipped.
        std::optional<SearchOptions> movedToEnd;
    };
    // Medium is 1 to 100 MB: moved to the end it loses the 100 but keeps the 1, so it becomes a
    // custom size. Small has no lower limit, so nothing remains and it becomes any. A limit of 3
    // MB is 2 away from both 1 and 5, and the lower stop, position 4, wins.
    const Case cases[] = {
        {"medium", with(SizeFilter::medium), 8, with(SizeFilter::custom, 1.0)},
        {"small", with(SizeFilter::small), 4, with(SizeFilter::any)},
        {"large", with(SizeFilter::large), 12, std::nullopt},
        {"3 MB ties 1 MB and 5 MB", with(SizeFilter::custom, {}, 3.0), 4, std::nullopt},
        {"2 GB", with(SizeFilter::custom, {}, 2048.0), 11, std::nullopt},
        {"nothing", with(SizeFilter::any), 12, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SearchOptionsPanel::sizePosition(c.options), c.position);
        if (c.movedToEnd) {
            EXPECT_EQ(SearchOptionsPanel::withSizePosition(c.options, 12), *c.movedToEnd);
        }
    }

    // Through the slider of a panel.
    BrowserState pane(platform::fileUrl(tree.path()));
    // Set before the panel is built, so the value checked next comes from the panel's first
    // reading of the pane.
    pane.setSearchOptions(with(SizeFilter::medium));
    SearchOptionsPanel panel(&pane);
    EXPECT_EQ(panel.sizeSlider()->value(), 8);
    EXPECT_EQ(panel.sizeSlider()->label(), QStringLiteral("Largest size"));
    panel.sizeSlider()->setValue(12);
    EXPECT_EQ(pane.searchOptions(), with(SizeFilter::custom, 1.0));
    // Position 6 is 10 MB. The lower limit of 1 MB, carried over from medium by the move before,
    // must still be there.
    panel.sizeSlider()->setValue(6);
    EXPECT_EQ(pane.searchOptions(), with(SizeFilter::custom, 1.0, 10.0));
}

// Saves through the panel's button and the name prompt, then inspects the shared service. The two
// successful saves differ in query and scope, which decide the proposed name and whether a folder
// is kept.
TEST_F(SearchOptionsPanelTest, SavingKeepsTheSearchInTheSidebar)
{
    BrowserState pane(platform::fileUrl(tree.path()));
    Shown shown(pane);
    SearchOptions imagesPdf;
    imagesPdf.kinds = {Kind::images};
    imagesPdf.extensions = {QStringLiteral("pdf")};
    pane.setSearchOptions(imagesPdf);
    // With no query the proposed name is built from the filters. The blanks around the typed name
    // are trimmed before it is stored.
    EXPECT_EQ(save(shown.panel, QStringLiteral("  My images ")), QStringLiteral("Images, .pdf"));
    ASSERT_EQ(SmartFoldersService::shared().folders().size(), 1);
    // A copy, because the next save changes the service's list and the ids are compared
    // afterwards.
    const SmartFolder first = SmartFoldersService::shared().folders().first();
    EXPECT_EQ(first.name, QStringLiteral("My images"));
    EXPECT_EQ(first.scopePath, tree.path()) << "a folder search keeps its folder";
    EXPECT_EQ(first.options, imagesPdf);
    EXPECT_EQ(first.id, first.id.toUpper());
    // The length of a UUID written without braces: 32 hex digits and 4 hyphens.
    EXPECT_EQ(first.id.size(), 36);

    pane.setSearchQuery(QStringLiteral(" report "));
    SearchOptions whole = imagesPdf;
    whole.searchesWholeMac = true;
    pane.setSearchOptions(whole);
    // Now that there is a query, it is proposed in place of the filters, without its outer blanks.
    // The stored query keeps them, as checked below.
    EXPECT_EQ(save(shown.panel, QStringLiteral("My images")), QStringLiteral("report"));
    ASSERT_EQ(SmartFoldersService::shared().folders().size(), 2);
    const SmartFolder second = SmartFoldersService::shared().folders().last();
    EXPECT_NE(second.id, first.id) << "the same name twice is two saved searches";
    EXPECT_FALSE(second.scopePath.has_value()) << "a whole-computer search keeps no folder";
    EXPECT_EQ(second.query, QStringLiteral(" report ")) << "the query as typed";

    // Confirms with a blank name, then cancels. The proposed names are not looked at, only that
    // the list does not grow.
    save(shown.panel, QStringLiteral(" \t "));
    save(shown.panel, std::nullopt);
    EXPECT_EQ(SmartFoldersService::shared().folders().size(), 2) << "a blank name or Cancel keeps nothing";
    EXPECT_TRUE(shown.panel->isVisible()) << "the panel stays open";
}

// Draws the panel in three states under two looks. The pictures are written only when WF_SHOTS
// names a folder. Otherwise each one is still drawn and checked to be non-null.
TEST_F(SearchOptionsPanelTest, Pictures)
{
    const QString folder = qEnvironmentVariable("WF_SHOTS");
    const auto shoot = [&](QWidget &widget, const QString &name) {
        const QImage image = widget.grab().toImage();
        EXPECT_FALSE(image.isNull());
        if (!folder.isEmpty())
            image.save(QDir(folder).filePath(name + QStringLiteral(".png")));
    };
    // The system look has to come first: the theme is applied to the shared service and is removed
    // only after the loop.
    for (const bool themed : {false, true}) {
        if (themed)
            ThemeService::shared().apply(AppTheme::named(QStringLiteral("orchid")));
        const QString look = themed ? QStringLiteral("-theme") : QStringLiteral("-system");
        BrowserState pane(platform::fileUrl(tree.path()));
        Shown plain(pane);
        shoot(*plain.panel, QStringLiteral("filters-defaults") + look);

        BrowserState busy(platform::fileUrl(tree.path()));
        busy.setSearchQuery(QStringLiteral("report"));
        // Sets something in each group, so the picture shows the panel with its chips, date
        // pickers and badge in use.
        SearchOptions all;
        all.kinds = {Kind::images, Kind::code};
        all.extensions = {QStringLiteral("pdf"), QStringLiteral("sql")};
        all.tags = {QStringLiteral("Blue")};
        all.date = DateFilter::custom;
        all.dateFrom = QDateTime(QDate(2025, 1, 1), QTime(0, 0));
        all.dateTo = QDateTime(QDate(2025, 3, 1), QTime(0, 0));
        all.size = SizeFilter::medium;
        all.matchContents = true;
        all.currentFolderOnly = true;
        busy.setSearchOptions(all);
        Shown full(busy);
        // Opens the format field so that it is in the picture too.
        QTest::mouseClick(full.panel->formatButton(), Qt::LeftButton);
        EXPECT_EQ(full.panel->footer()->height() > 0, true);
        shoot(*full.panel, QStringLiteral("filters-full") + look);

        BrowserState mini(platform::fileUrl(tree.path()));
        Shown small(mini);
        const int footerBefore = small.panel->footer()->height();
        // Set on the window, not the panel, which has to take it over from its parent. The events
        // and the forced layout pass below are needed before the footer is measured, or its old
        // height could be read.
        EnvironmentValues::setMiniLayout(&small.top, true);
        QCoreApplication::processEvents();
        small.panel->layout()->activate();
        EXPECT_EQ(small.panel->footer()->height(), footerBefore + 46) << "the mini layout lifts the footer";
        shoot(*small.panel, QStringLiteral("filters-mini") + look);
    }
    // Removes the theme from the shared service, so later tests in this process start with the
    // system look.
    ThemeService::shared().apply(std::nullopt);
}
