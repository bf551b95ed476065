// The chips bar above a listing: which layout and which chips show where, the kind choice kept
// offered, the narrow inline row, the Trash measurements of the inline row, and the Large files
// chip and tree toggle acting on real panes.

#include "HeaderTestSupport.h"

#include "archives/ArchiveBrowser.h"
#include "archives/ArchiveTrail.h"
#include "browser/LoadTestSupport.h"
#include "browser/LocationTrail.h"
#include "browser/SearchTestSupport.h"
#include "diskspace/DiskSpaceService.h"
#include "model/MobileDeviceService.h"
#include "model/MountTable.h"
#include "model/locations/TrashLocations.h"
#include "operations/widgets/TrashSpaceStrip.h"
#include "platform/Paths.h"
#include "platform/UserFolders.h"
#include "ui/AppTheme.h"
#include "ui/ThemeService.h"
#include "ui/widgets/CapsuleSegments.h"
#include "window/FilterChipsContent.h"
#include "window/widgets/BrowserHeader.h"
#include "window/widgets/EmptyTrashButton.h"
#include "window/widgets/EnvironmentValues.h"
#include "window/widgets/ExtractArchiveButton.h"
#include "window/widgets/FilterChipsBar.h"
#include "window/widgets/LargeFilesChip.h"
#include "window/widgets/SortMenu.h"
#include "window/widgets/TreeToggle.h"

#include "support/IndexRows.h"
#include "support/TestSupport.h"

#include <QtCore/QDir>
#include <QtCore/QScopeGuard>
#include <QtGui/QAccessible>
#include <QtTest/QTest>
#include <QtWidgets/QVBoxLayout>

namespace wf::test {
namespace {

using Layout = FilterChipsContent::Layout;
using Chip = FilterChipsContent::Chip;
using EndButton = FilterChipsContent::EndButton;

constexpr qint64 kMiB = 1'048'576;
const QString kCompactHeader = QStringLiteral("Wrenfold.settings.compactHeader");

/// A bar in a host that carries the pane's chrome.
struct HostedBar {
    QWidget host;
    FilterChipsBar *bar = nullptr;

    HostedBar(BrowserState *pane, PaneChrome chrome, int width = 900, std::optional<QList<KindFilter>> columnFilters = {})
    {
        EnvironmentValues::setPaneChrome(&host, chrome);
        auto *column = new QVBoxLayout(&host);
        column->setContentsMargins(0, 0, 0, 0);
        bar = new FilterChipsBar(pane, std::nullopt, &host);
        if (columnFilters)
            bar->setColumnFilters(*columnFilters, KindFilter::all);
        column->addWidget(bar);
        column->addStretch(1);
        host.resize(width, 200);
        host.show();
        QCoreApplication::processEvents();
    }
};

const char *layoutName(Layout layout)
{
    switch (layout) {
    case Layout::inlineHeader:
        return "inline";
    case Layout::regular:
        return "regular";
    case Layout::none:
        return "none";
    }
    return "?";
}

QStringList chipNames(const QList<Chip> &chips)
{
    QStringList names;
    for (const Chip chip : chips) {
        switch (chip) {
        case Chip::largeFiles: names << QStringLiteral("large"); break;
        case Chip::treeToggle: names << QStringLiteral("tree"); break;
        case Chip::mailFilter: names << QStringLiteral("mail"); break;
        case Chip::sortChip: names << QStringLiteral("sort"); break;
        case Chip::folderGear: names << QStringLiteral("gear"); break;
        }
    }
    return names;
}

using FilterChipsBarTest = HeaderTest;

TEST_F(FilterChipsBarTest, TheLayoutFollowsTheChromeTheSettingAndADevice)
{
    MobileDeviceService::shared().setDevices({MobileDevice{QStringLiteral("phone1"), QStringLiteral("Ann's phone")}});
    const QUrl phone(QStringLiteral("wrenfold-device://phone1/DCIM"));
    const QUrl folder = local(tree.dir(QStringLiteral("folder")));
    struct Case {
        PaneChrome chrome;
        bool setting;
        Layout onPhone;
        Layout onFolder;
    };
    const Case cases[] = {
        {PaneChrome::full, false, Layout::regular, Layout::regular},
        {PaneChrome::full, true, Layout::regular, Layout::inlineHeader},
        {PaneChrome::medium, false, Layout::regular, Layout::regular},
        {PaneChrome::medium, true, Layout::regular, Layout::regular},
        {PaneChrome::compact, false, Layout::none, Layout::none},
        {PaneChrome::compact, true, Layout::none, Layout::none},
    };
    for (const Case &c : cases) {
        defaults.setBool(kCompactHeader, c.setting);
        for (const auto &[url, expected] : {std::pair{phone, c.onPhone}, std::pair{folder, c.onFolder}}) {
            SCOPED_TRACE(qPrintable(QStringLiteral("chrome %1, setting %2, %3").arg(int(c.chrome)).arg(c.setting).arg(url.toString())));
            RecordingPane pane(url);
            HostedBar hosted(&pane, c.chrome);
            EXPECT_STREQ(layoutName(hosted.bar->chipsLayout()), layoutName(expected));
            EXPECT_EQ(hosted.bar->inlineHeader() != nullptr, expected == Layout::inlineHeader);
            EXPECT_EQ(hosted.bar->sortChip() != nullptr, expected != Layout::none && c.chrome == PaneChrome::full);
        }
    }
    // An unplugged phone counts as no phone.
    MobileDeviceService::shared().setDevices({});
    defaults.setBool(kCompactHeader, true);
    RecordingPane gone(phone);
    HostedBar hosted(&gone, PaneChrome::full);
    EXPECT_EQ(hosted.bar->chipsLayout(), Layout::inlineHeader);
}

TEST_F(FilterChipsBarTest, WhatShowsInEachPlace)
{
    if (!hasProgram(QStringLiteral("zip")))
        GTEST_SKIP() << "zip is not installed";
    ASSERT_EQ(run(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("cd \"$1\" && echo x > a.txt && zip -q photos.zip a.txt"),
                                         QStringLiteral("sh"), tree.path()})
                  .exitCode,
              0);
    const QUrl zip = local(tree(QStringLiteral("photos.zip")));
    const QUrl zipRoot = ArchiveBrowser::entryURL(zip, QString());
    const QString nestedZip = tree(QStringLiteral("nested.zip"));
    QFile::copy(tree(QStringLiteral("photos.zip")), nestedZip);
    const QUrl nestedRoot = ArchiveBrowser::entryURL(local(nestedZip), QString());
    ArchiveBrowser::shared().addNestedArchive(local(nestedZip), ArchiveBrowser::entryURL(zip, QStringLiteral("nested.zip")));

    const QString folder = tree.dir(QStringLiteral("folder"));
    const QList<KindFilter> five = {KindFilter::all, KindFilter::folders, KindFilter::images, KindFilter::documents, KindFilter::code};
    const QList<KindFilter> columnKinds = {KindFilter::all, KindFilter::images};
    const QUrl mail = local(QStringLiteral("/__wrenfold__/Mail Attachments"));

    struct Case {
        const char *name;
        QUrl url;
        bool setting; // the inline layout, in full chrome
        QList<KindFilter> available = {KindFilter::all};
        std::optional<QList<KindFilter>> columnFilters = {};
        bool large = false;
        enum Side { plain, localSide, serverSide } side = plain;
        QList<KindFilter> segments = {};
        QStringList chips = {QStringLiteral("sort"), QStringLiteral("gear")};
        EndButton end = EndButton::none;
        bool strip = false;
        bool grouping = true;
    };
    const QStringList sortAndGear = {QStringLiteral("sort"), QStringLiteral("gear")};
    const Case cases[] = {
        {"one filter", local(folder), false},
        {"five filters", local(folder), false, five, {}, false, Case::plain, five},
        {"five filters inline, with large files", local(folder), true, five, {}, true, Case::plain, five,
         {QStringLiteral("large"), QStringLiteral("sort"), QStringLiteral("gear")}},
        {"the local side: no large files, no gear", local(folder), false, {KindFilter::all}, {}, true, Case::localSide, {},
         {QStringLiteral("tree"), QStringLiteral("sort")}},
        {"the server side", QUrl(QStringLiteral("sftp://ann@h/srv")), false, {KindFilter::all}, {}, false, Case::serverSide, {},
         {QStringLiteral("tree"), QStringLiteral("sort"), QStringLiteral("gear")}},
        {"Mail Attachments", mail, false, {KindFilter::all}, {}, false, Case::plain, {},
         {QStringLiteral("mail"), QStringLiteral("sort"), QStringLiteral("gear")}},
        {"the home Trash, regular", homeTrashURL(), false},
        {"the home Trash, inline", homeTrashURL(), true, {KindFilter::all}, {}, false, Case::plain, {}, sortAndGear,
         EndButton::emptyTrash, true},
        {"a zip, inline", zipRoot, true, {KindFilter::all}, {}, false, Case::plain, {}, sortAndGear, EndButton::extractAll},
        {"a nested zip, inline", nestedRoot, true},
        {"columns, regular", local(folder), false, five, columnKinds, false, Case::plain, columnKinds, sortAndGear,
         EndButton::none, false, false},
        {"columns, inline: no segments", local(folder), true, five, columnKinds, false, Case::plain, {}, sortAndGear,
         EndButton::none, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        defaults.setBool(kCompactHeader, c.setting);
        RecordingPane pane(c.url);
        RecordingPane other(c.side == Case::localSide ? QUrl(QStringLiteral("sftp://ann@h/srv")) : local(folder));
        if (c.side == Case::localSide) {
            pane.setServerOwner(&other);
            other.setServerCompanion(std::shared_ptr<BrowserState>(&pane, [](BrowserState *) {}));
        } else if (c.side == Case::serverSide) {
            pane.setServerCompanion(std::shared_ptr<BrowserState>(&other, [](BrowserState *) {}));
        }
        pane.setAvailableFilters(c.available);
        pane.setHasLargeFiles(c.large);
        if (ArchiveBrowser::isEntryURL(c.url))
            ArchiveTrails::shared().setTrail(&pane, c.url, archiveTrail(*ArchiveBrowser::split(c.url)));
        HostedBar hosted(&pane, PaneChrome::full, 900, c.columnFilters);
        const FilterChipsContent &content = hosted.bar->content();
        EXPECT_STREQ(layoutName(content.layout), layoutName(c.setting ? Layout::inlineHeader : Layout::regular));
        const QList<KindFilter> shownSegments = content.showsSegments() ? content.offeredFilters : QList<KindFilter>{};
        EXPECT_EQ(shownSegments, c.segments);
        EXPECT_EQ(hosted.bar->segments() != nullptr, !c.segments.isEmpty());
        if (hosted.bar->segments()) {
            EXPECT_EQ(hosted.bar->segments()->options().size(), c.segments.size());
        }
        EXPECT_EQ(chipNames(content.chips), c.chips);
        EXPECT_EQ(hosted.bar->largeFilesChip() != nullptr, c.chips.contains(QStringLiteral("large")));
        EXPECT_EQ(hosted.bar->treeToggle() != nullptr, c.chips.contains(QStringLiteral("tree")));
        ASSERT_TRUE(hosted.bar->sortChip());
        EXPECT_EQ(hosted.bar->sortChip()->grouping(), c.grouping);
        EXPECT_EQ(content.endButton, c.end);
        EXPECT_EQ(hosted.bar->emptyTrashButton() != nullptr, c.end == EndButton::emptyTrash);
        EXPECT_EQ(hosted.bar->extractButton() != nullptr, c.end == EndButton::extractAll);
        EXPECT_EQ(hosted.bar->trashStrip() != nullptr, c.strip);
        if (hosted.bar->emptyTrashButton()) {
            EXPECT_EQ(hosted.bar->emptyTrashButton()->height(), 26);
        }
    }
}

TEST_F(FilterChipsBarTest, MediumChromeKeepsTheSegmentsAndTheLargeFilesChipOnly)
{
    defaults.setBool(kCompactHeader, true);
    RecordingPane pane(local(tree.dir(QStringLiteral("folder"))));
    pane.setAvailableFilters({KindFilter::all, KindFilter::images});
    pane.setHasLargeFiles(true);
    HostedBar hosted(&pane, PaneChrome::medium);
    EXPECT_EQ(hosted.bar->chipsLayout(), Layout::regular);
    EXPECT_EQ(chipNames(hosted.bar->content().chips), QStringList{QStringLiteral("large")});
    EXPECT_TRUE(hosted.bar->segments());
    EnvironmentValues::setPaneChrome(&hosted.host, PaneChrome::compact);
    EXPECT_EQ(hosted.bar->chipsLayout(), Layout::none);
    EXPECT_FALSE(hosted.bar->segments());
    EXPECT_LE(hosted.bar->sizeHint().height(), 0);
}

TEST_F(FilterChipsBarTest, AKindNoLongerOfferedFallsBackToAll)
{
    // The pane's own choice, over a real folder whose only image goes.
    tree.file(QStringLiteral("photos/cat.jpg"), "\xff\xd8\xff\xe0 not much of a picture");
    tree.file(QStringLiteral("photos/notes.txt"), "notes");
    BrowserState pane(local(tree(QStringLiteral("photos"))));
    HostedBar hosted(&pane, PaneChrome::full);
    pane.load();
    ASSERT_TRUE(waitUntil([&] { return !pane.isLoading(); }));
    ASSERT_TRUE(pane.availableFilters().contains(KindFilter::images));
    ASSERT_TRUE(hosted.bar->chip(KindFilter::images));
    hosted.bar->chip(KindFilter::images)->click();
    ASSERT_TRUE(waitUntil([&] { return pane.kindFilter() == KindFilter::images; }));
    EXPECT_EQ(hosted.bar->selection(), KindFilter::images);
    ASSERT_TRUE(QFile::remove(tree(QStringLiteral("photos/cat.jpg"))));
    pane.reload();
    ASSERT_TRUE(waitUntil([&] { return !pane.isLoading() && !pane.availableFilters().contains(KindFilter::images); }));
    EXPECT_EQ(pane.kindFilter(), KindFilter::all);
    EXPECT_FALSE(hosted.bar->chip(KindFilter::images));

    // A columns view's own choice: the bar resets it through the view, at a change only.
    RecordingPane columnsPane(local(tree(QStringLiteral("photos"))));
    QList<KindFilter> reset;
    FilterChipsBar bar(&columnsPane, std::nullopt);
    bar.onColumnFilterChosen = [&](KindFilter filter) { reset << filter; };
    bar.setColumnFilters({KindFilter::all, KindFilter::documents}, KindFilter::images);
    EXPECT_TRUE(reset.isEmpty()) << "the first kinds take nothing away";
    bar.setColumnFilters({KindFilter::all, KindFilter::images, KindFilter::documents}, KindFilter::images);
    EXPECT_TRUE(reset.isEmpty()) << "still offered";
    bar.setColumnFilters({KindFilter::all, KindFilter::documents}, KindFilter::images);
    EXPECT_EQ(reset, QList<KindFilter>{KindFilter::all});
    EXPECT_EQ(bar.columnFilter(), KindFilter::all);
}

TEST_F(FilterChipsBarTest, TheInlineRowIsNarrowBelow700)
{
    defaults.setBool(kCompactHeader, true);
    RecordingPane pane(local(tree.dir(QStringLiteral("folder"))));
    pane.setHasLargeFiles(true);
    for (const auto &[width, narrow] : {std::pair{701, false}, std::pair{700, false}, std::pair{699, true}}) {
        SCOPED_TRACE(width);
        HostedBar hosted(&pane, PaneChrome::full, width);
        ASSERT_EQ(hosted.bar->width(), width);
        EXPECT_EQ(hosted.bar->narrow(), narrow);
        ASSERT_TRUE(hosted.bar->largeFilesChip());
        EXPECT_EQ(hosted.bar->largeFilesChip()->iconOnly(), narrow);
    }
    // The regular row never is.
    defaults.setBool(kCompactHeader, false);
    HostedBar regular(&pane, PaneChrome::full, 500);
    EXPECT_FALSE(regular.bar->narrow());
    ASSERT_TRUE(regular.bar->largeFilesChip());
    EXPECT_FALSE(regular.bar->largeFilesChip()->iconOnly());
}

TEST_F(FilterChipsBarTest, TheRegularRowGivesTheKindsTheLargeFilesTitlesRoom)
{
    defaults.setBool(kCompactHeader, false);
    RecordingPane pane(local(tree.dir(QStringLiteral("kinds"))));
    pane.setHasLargeFiles(true);
    pane.setAvailableFilters({KindFilter::all, KindFilter::folders, KindFilter::images, KindFilter::documents, KindFilter::code});
    // A pane of a wide window, one of six panes, one so narrow that even the icon leaves the
    // kinds to scroll.
    for (const auto &[width, iconOnly] : {std::pair{900, false}, std::pair{420, true}, std::pair{200, true}}) {
        SCOPED_TRACE(width);
        HostedBar hosted(&pane, PaneChrome::full, width);
        ASSERT_EQ(hosted.bar->chipsLayout(), Layout::regular);
        ASSERT_TRUE(hosted.bar->largeFilesChip());
        ASSERT_TRUE(hosted.bar->segments());
        EXPECT_EQ(hosted.bar->largeFilesChip()->iconOnly(), iconOnly);
        EXPECT_EQ(hosted.bar->largeFilesChip()->accessibleName(), QStringLiteral("Large files"));
        // Wide again, the title comes back.
        hosted.host.resize(900, 200);
        ASSERT_TRUE(waitUntil([&] { return !hosted.bar->largeFilesChip()->iconOnly(); }));
    }
}

TEST_F(FilterChipsBarTest, TheInlineRowMeasuresTheTrashWhenItsCountChanges)
{
    if (!hasProgram(QStringLiteral("trash-put")))
        GTEST_SKIP() << "trash-put (trash-cli) is not installed";
    defaults.setBool(kCompactHeader, true);
    TrashMeasurementCount measurements(tree);
    const int &started = measurements.started;
    const auto settled = &TrashMeasurementCount::settled;

    // The stand-alone header shows nothing here: only the bar measures.
    BrowserState pane(homeTrashURL());
    QWidget host;
    auto *column = new QVBoxLayout(&host);
    auto *header = new BrowserHeader(&pane, false, std::nullopt, &host);
    auto *bar = new FilterChipsBar(&pane, std::nullopt, &host);
    column->addWidget(header);
    column->addWidget(bar);
    host.resize(900, 300);
    host.show();
    ASSERT_EQ(header->form(), BrowserHeader::Form::none);
    ASSERT_EQ(bar->chipsLayout(), Layout::inlineHeader);
    pane.reload();
    ASSERT_TRUE(waitUntil([&] { return !pane.isLoading() && pane.listedURL() == pane.currentURL(); }));
    ASSERT_TRUE(settled());
    EXPECT_EQ(started, 1) << "arriving measures once";
    ASSERT_TRUE(bar->trashStrip());

    const ProcessResult put = run(QStringLiteral("trash-put"), {tree.file(QStringLiteral("doomed.txt"), "d")});
    ASSERT_EQ(put.exitCode, 0) << put.err.constData();
    ASSERT_TRUE(waitUntil([&] { return pane.items().size() == 1; })) << "the Trash is watched";
    ASSERT_TRUE(settled());
    EXPECT_EQ(started, 2) << "a new count measures again";

    BrowserState other(local(tree.dir(QStringLiteral("elsewhere"))));
    HostedBar elsewhere(&other, PaneChrome::full);
    other.reload();
    ASSERT_TRUE(waitUntil([&] { return !other.isLoading(); }));
    tree.file(QStringLiteral("elsewhere/new.txt"), "n");
    other.reload();
    ASSERT_TRUE(waitUntil([&] { return other.items().size() == 1; }));
    ASSERT_TRUE(settled());
    EXPECT_EQ(started, 2) << "a folder elsewhere measures nothing";
}

class LargeFilesChipTest : public SearchTest
{
};

TEST_F(LargeFilesChipTest, TwoClicksStartAndEndTheListingAndGiveTheSortBack)
{
    const QString videos = tree.dir(QStringLiteral("Videos"));
    // A sparse 120 MiB file, in an index that knows it.
    const QString big = tree.file(QStringLiteral("Videos/big.mkv"), "");
    ASSERT_TRUE(QFile::resize(big, 120 * kMiB));
    SearchIndex::shared().setSnapshotForTesting(std::make_shared<FileIndex>(
        test::buildIndex({platform::canonicalPath(tree.path())}, {{platform::canonicalPath(big), false, 120 * kMiB}})));

    SearchPane pane(local(videos));
    pane.setSortKey(SortKey::modified);
    pane.setSortAscending(true);
    pane.probeLargeFiles();
    ASSERT_TRUE(waitUntil([&] { return pane.hasLargeFiles(); }));
    HostedBar hosted(&pane, PaneChrome::full);
    LargeFilesChip *chip = hosted.bar->largeFilesChip();
    ASSERT_TRUE(chip);
    EXPECT_EQ(chip->toolTip(), QStringLiteral("Show the largest files in this folder"));
    EXPECT_FALSE(chip->isActive());

    QTest::mouseClick(chip, Qt::LeftButton, {}, chip->rect().center());
    ASSERT_EQ(runs.size(), 1) << "the listing started";
    deliver(searchUpdate({foundItem(big, 120 * kMiB)}));
    EXPECT_TRUE(pane.isLargeFiles());
    EXPECT_EQ(pane.sortKey(), SortKey::size);
    ASSERT_EQ(hosted.bar->largeFilesChip(), chip) << "the chip stays while its listing shows";
    EXPECT_TRUE(chip->isActive());

    QTest::mouseClick(chip, Qt::LeftButton, {}, chip->rect().center());
    runQueuedCalls();
    EXPECT_FALSE(pane.isLargeFiles());
    EXPECT_EQ(pane.sortKey(), SortKey::modified);
    EXPECT_TRUE(pane.sortAscending());
}

class TreeToggleTest : public LoadTest
{
};

TEST_F(TreeToggleTest, EachSideTogglesAndStoresOnlyItsOwnTree)
{
    fakes.answerRemote = [](const QUrl &) {
        return QtFuture::makeReadyFuture(RemoteSessionRegistry::Listing(QList<FileItem>{}));
    };
    LoadingPane server(local(platform::homeFolderPath()));
    ASSERT_TRUE(navigateAndWait(server, QUrl(QStringLiteral("sftp://me@host/srv"))));
    ASSERT_TRUE(server.serverCompanion());
    BrowserState &companion = *server.serverCompanion();
    const QString serverKey = QStringLiteral("Wrenfold.settings.serverTree.server");
    const QString localKey = QStringLiteral("Wrenfold.settings.serverTree.local");
    defaults.remove(serverKey);
    defaults.remove(localKey);

    HostedBar serverBar(&server, PaneChrome::full);
    HostedBar localBar(&companion, PaneChrome::full);
    TreeToggle *serverToggle = serverBar.bar->treeToggle();
    TreeToggle *localToggle = localBar.bar->treeToggle();
    ASSERT_TRUE(serverToggle && localToggle);
    EXPECT_EQ(serverToggle->objectName(), QStringLiteral("server.tree"));
    const bool serverBefore = server.showsTree();
    const bool localBefore = companion.showsTree();
    const auto value = [](TreeToggle *toggle) {
        QAccessibleInterface *face = QAccessible::queryAccessibleInterface(toggle);
        return face ? face->text(QAccessible::Value) : QString();
    };
    EXPECT_EQ(value(serverToggle), serverBefore ? u"on" : u"off");

    QTest::mouseClick(serverToggle, Qt::LeftButton, {}, serverToggle->rect().center());
    EXPECT_EQ(server.showsTree(), !serverBefore);
    EXPECT_EQ(companion.showsTree(), localBefore);
    EXPECT_EQ(defaults.boolValue(serverKey), !serverBefore);
    EXPECT_FALSE(defaults.boolValue(localKey).has_value());
    EXPECT_EQ(value(serverToggle), !serverBefore ? u"on" : u"off");
    EXPECT_EQ(serverToggle->toolTip(), !serverBefore ? u"Hide the folder tree" : u"Show the folder tree");

    defaults.remove(serverKey);
    QTest::mouseClick(localToggle, Qt::LeftButton, {}, localToggle->rect().center());
    EXPECT_EQ(companion.showsTree(), !localBefore);
    EXPECT_EQ(server.showsTree(), !serverBefore);
    EXPECT_EQ(defaults.boolValue(localKey), !localBefore);
    EXPECT_FALSE(defaults.boolValue(serverKey).has_value());
    EXPECT_EQ(value(localToggle), !localBefore ? u"on" : u"off");
    // Leave no half-made listing behind.
    ASSERT_TRUE(waitUntil([&] { return !companion.isLoading(); }));
}

TEST_F(FilterChipsBarTest, PicturesOfBothLayouts)
{
    // Pictures to look at: in WF_CHIPS_LOOKS when it names a folder, else in the test's own.
    QString out = qEnvironmentVariable("WF_CHIPS_LOOKS");
    if (out.isEmpty())
        out = tree.dir(QStringLiteral("looks"));
    QDir().mkpath(out);
    const QString folder = tree.dir(QStringLiteral("Holiday photos"));
    const auto putBack = qScopeGuard([] { ThemeService::shared().apply(std::nullopt); });
    for (const bool custom : {false, true}) {
        ThemeService::shared().apply(custom ? AppTheme::named(QStringLiteral("orchid")) : std::nullopt);
        for (const bool isInline : {false, true}) {
            for (const bool active : {false, true}) {
                defaults.setBool(kCompactHeader, isInline);
                RecordingPane server(QUrl(QStringLiteral("sftp://ann@h/srv")));
                RecordingPane pane(local(folder));
                server.setServerCompanion(std::shared_ptr<BrowserState>(&pane, [](BrowserState *) {}));
                pane.setAvailableFilters({KindFilter::all, KindFilter::folders, KindFilter::images, KindFilter::documents});
                server.setSecondarySortKey(SortKey::dateAdded);
                server.setSortKey(SortKey::kind);
                RecordingPane plain(local(folder));
                plain.setHasLargeFiles(true);
                plain.setAvailableFilters(pane.availableFilters());
                plain.setIsLargeFiles(active);
                server.setShowsTree(active);
                for (RecordingPane *shown : {&plain, static_cast<RecordingPane *>(nullptr)}) {
                    BrowserState *target = shown ? static_cast<BrowserState *>(shown) : &server;
                    HostedBar hosted(target, PaneChrome::full, 900);
                    hosted.host.setAutoFillBackground(true);
                    const QString name = QStringLiteral("%1-%2-%3-%4.png")
                                             .arg(shown ? u"large" : u"tree", isInline ? u"inline" : u"regular",
                                                  active ? u"on" : u"off", custom ? u"custom" : u"system");
                    EXPECT_TRUE(hosted.host.grab(QRect(0, 0, 900, hosted.bar->height() + 4)).save(out + u'/' + name));
                }
            }
        }
    }
}

} // namespace
} // namespace wf::test
