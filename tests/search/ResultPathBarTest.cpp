// The path of a selected search result: where its crumbs stop (home as written or through a
// link, a volume's mount folder, "/", a server's root), how many there are at most, which of
// the three lines a narrow bar shows, and where a click on a crumb takes the pane.

#include "browser/BrowserState.h"
#include "model/locations/LocationNames.h"
#include "model/locations/VolumeRoot.h"
#include "platform/Paths.h"
#include "search/SearchRunUpdate.h"
#include "search/widgets/ResultPathBar.h"
#include "support/TestSupport.h"
#include "ui/AppTheme.h"
#include "ui/ThemeService.h"

#include <QtCore/QDir>
#include <QtTest/QTest>

#include <gtest/gtest.h>

using namespace wf;
using namespace wf::test;

namespace {

// Reads the names from the crumb list itself, with no widget involved, so the rules for the top
// can be tested apart from the layout.
QStringList names(const QList<ResultPathBar::Crumb> &crumbs)
{
    QStringList list;
    for (const ResultPathBar::Crumb &crumb : crumbs)
        list << crumb.name;
    return list;
}

// Reads the buttons the bar shows at its present width, which may be fewer than its crumbs.
QStringList shownNames(const ResultPathBar &bar)
{
    QStringList list;
    for (const CrumbButton *button : bar.shownButtons())
        list << button->text();
    return list;
}

// Fixes the media roots, so that /media/me/Backup counts as a volume on whatever machine the test
// runs. The setting outlives a single test, so it is put back after each one.
class ResultPathBarTest : public testing::Test
{
protected:
    void SetUp() override { setMediaRoots(QStringList{QStringLiteral("/media/me"), QStringLiteral("/mnt")}); }
    void TearDown() override { setMediaRoots(std::nullopt); }
    TempTree tree;
};

} // namespace

TEST_F(ResultPathBarTest, CrumbsRunFromANaturalTopToTheItem)
{
    const QString real = tree.dir(QStringLiteral("real"));
    const QString link = tree.symlink(QStringLiteral("link"), real);
    // Builds a path of seventy components: "deep" and then d1 to d69.
    QString deep = QStringLiteral("/deep");
    for (int i = 1; i < 70; ++i)
        deep += QStringLiteral("/d%1").arg(i);
    struct Case {
        const char *name;
        // The expected crumbs depend on three inputs: the item's URL, home as it is written and
        // home with its links resolved. Nothing here has to exist on disk except the linked home,
        // whose link really gets resolved.
        QUrl url;
        QString home;
        QString resolvedHome;
        QStringList crumbs;
    };
    // The title of "/" is asked for instead of written out, so the cases hold whatever its wording
    // is.
    const QString root = rootVolumeTitle();
    const Case cases[] = {
        {"inside home", platform::fileUrl(QStringLiteral("/home/me/Documents/Report.pdf")), QStringLiteral("/home/me"),
         QStringLiteral("/home/me"), {"me", "Documents", "Report.pdf"}},
        {"outside home", platform::fileUrl(QStringLiteral("/usr/share/fonts/X.ttf")), QStringLiteral("/home/me"),
         QStringLiteral("/home/me"), {root, "usr", "share", "fonts", "X.ttf"}},
        {"on a volume", platform::fileUrl(QStringLiteral("/media/me/Backup/a/b")), QStringLiteral("/home/me"), QStringLiteral("/home/me"),
         {"Backup", "a", "b"}},
        {"a folder inside a volume is no top", platform::fileUrl(QStringLiteral("/media/me/Backup/inner/x")), QStringLiteral("/home/me"),
         QStringLiteral("/home/me"), {"Backup", "inner", "x"}},
        {"home through a link", platform::fileUrl(real + QStringLiteral("/Docs/a.txt")), link, platform::resolvingSymlinks(link),
         {"real", "Docs", "a.txt"}},
        {"the root itself", platform::fileUrl(QStringLiteral("/")), QStringLiteral("/home/me"), QStringLiteral("/home/me"), {root}},
        {"a server", QUrl(QStringLiteral("sftp://me@[::1]:2222/srv/data/x.txt")), QStringLiteral("/home/me"), QStringLiteral("/home/me"),
         {"[::1]", "srv", "data", "x.txt"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // In the case of the linked home the URL runs through the real folder while home is
        // written as the link. Only the resolved home matches, and the top crumb takes the real
        // folder's name. In the server case the user and the port stay out of the crumb, and the
        // IPv6 host keeps its brackets.
        EXPECT_EQ(names(ResultPathBar::crumbs(c.url, c.home, c.resolvedHome)), c.crumbs);
    }

    const QList<ResultPathBar::Crumb> crumbs = ResultPathBar::crumbs(platform::fileUrl(deep), QStringLiteral("/home/me"), QStringLiteral("/home/me"));
    // Sixty-one crumbs counted back from d69 reach d9, so it is the upper levels that are dropped
    // and the item itself stays.
    ASSERT_EQ(crumbs.size(), 61) << "seventy levels give sixty-one crumbs";
    EXPECT_EQ(crumbs.first().name, QStringLiteral("d9")) << "the top is named by its own component";
    EXPECT_EQ(crumbs.first().id, 0);
    EXPECT_EQ(crumbs.last().url, platform::fileUrl(deep));
}

TEST_F(ResultPathBarTest, ANarrowBarShowsTheLastThreeThenTheLastOne)
{
    BrowserState pane(platform::fileUrl(tree.path()));
    ResultPathBar bar(platform::fileUrl(QStringLiteral("/media/me/Backup/photos/2024/beach.jpg")), &pane);
    ASSERT_EQ(bar.crumbs().size(), 4);
    // The width at which all crumbs fit depends on the font, so the wide cases are measured from
    // the size hint and not given as fixed numbers.
    const int all = bar.sizeHint().width();
    struct Case {
        int width;
        ResultPathBar::Row row;
        QStringList shown;
    };
    // Ten pixels less than the full width is enough to switch to the last three. The width of 5
    // shows that the last crumb alone is the final step: it stays even where it cannot fit.
    const Case cases[] = {
        {all, ResultPathBar::Row::all, {"Backup", "photos", "2024", "beach.jpg"}},
        {all - 10, ResultPathBar::Row::lastThree, {"photos", "2024", "beach.jpg"}},
        {60, ResultPathBar::Row::lastOne, {"beach.jpg"}},
        {5, ResultPathBar::Row::lastOne, {"beach.jpg"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.width);
        bar.resize(c.width, 16);
        EXPECT_EQ(bar.row(), c.row);
        EXPECT_EQ(shownNames(bar), c.shown);
    }
    EXPECT_EQ(bar.accessibleName(), QStringLiteral("Location"));

    ResultPathBar single(platform::fileUrl(QStringLiteral("/")), &pane);
    single.resize(4, 16);
    EXPECT_EQ(single.shownButtons().size(), 1) << "one crumb has no ellipsis to show";
}

TEST_F(ResultPathBarTest, ACrumbOpensItsFolderAndTheItemsCrumbSelectsIt)
{
    // Creating the file also creates Documents, so the tree's top folder lists one item. Documents
    // then lists two, the report and Sub, which is what the waits below count.
    const QString report = tree.file(QStringLiteral("Documents/Report.pdf"), "x");
    tree.dir(QStringLiteral("Documents/Sub"));
    BrowserState pane(platform::fileUrl(tree.path()));
    pane.load();
    ASSERT_TRUE(waitUntil([&] { return pane.items().size() == 1; }));
    pane.navigate(platform::fileUrl(tree(QStringLiteral("Documents"))));
    ASSERT_TRUE(waitUntil([&] { return pane.items().size() == 2; }));
    // Taken after the step into Documents, so that the count at the end covers the crumb clicks
    // alone.
    const qsizetype back = pane.backStack().size();

    // Each click gets a bar of its own, built for the given URL. At 2000 pixels the crumbs are not
    // cut down to the last three, so an upper folder such as Documents can be clicked too.
    const auto click = [&](const QUrl &url, const QString &crumb) {
        ResultPathBar bar(url, &pane);
        bar.resize(2000, 16);
        for (CrumbButton *button : bar.shownButtons()) {
            if (button->text() == crumb)
                QTest::mouseClick(button, Qt::LeftButton);
        }
        // Lets work queued by the click run while the bar still exists.
        QCoreApplication::processEvents();
    };
    // A result of a search in its own folder: the search ends and the folder shows it selected.
    FileItem found;
    found.url = platform::fileUrl(report);
    found.name = QStringLiteral("Report.pdf");
    pane.setSearchQuery(QStringLiteral("rep"));
    // The result is handed to the pane directly as a finished run with one item, for the folder
    // the pane is in.
    pane.applySearchUpdate(SearchRunUpdate{.items = {found}, .total = 1, .isFinished = true}, pane.currentURL());
    ASSERT_TRUE(pane.isSearching());
    click(platform::fileUrl(report), QStringLiteral("Report.pdf"));
    EXPECT_FALSE(pane.isSearching()) << "the search gives way to the folder";
    EXPECT_EQ(pane.currentURL(), platform::fileUrl(tree(QStringLiteral("Documents"))));
    EXPECT_EQ(pane.selectAfterLoad(), platform::fileUrl(report)) << "the item's own crumb selects it in its folder";
    // Lets the folder's listing come back before the next click moves the pane on.
    ASSERT_TRUE(waitUntil([&] { return pane.items().size() == 2; }));

    click(platform::fileUrl(tree(QStringLiteral("Documents/Sub"))), QStringLiteral("Sub"));
    EXPECT_EQ(pane.currentURL(), platform::fileUrl(tree(QStringLiteral("Documents/Sub")))) << "a folder opens itself";

    click(platform::fileUrl(report), QStringLiteral("Documents"));
    EXPECT_EQ(pane.currentURL(), platform::fileUrl(tree(QStringLiteral("Documents"))));
    // The first click stayed in Documents and adds nothing. Opening Sub adds one entry and going
    // from Sub back to Documents adds the second.
    EXPECT_EQ(pane.backStack().size(), back + 2) << "each crumb that leaves the folder goes into the history";
}

TEST_F(ResultPathBarTest, Pictures)
{
    BrowserState pane(platform::fileUrl(tree.path()));
    // The system look comes first because the theme, once applied, stays on the shared service
    // until the end of the test.
    for (const bool themed : {false, true}) {
        if (themed)
            ThemeService::shared().apply(AppTheme::named(QStringLiteral("orchid")));
        ResultPathBar bar(platform::fileUrl(QStringLiteral("/media/me/Backup/photos/2024/beach.jpg")), &pane);
        const int all = bar.sizeHint().width();
        int row = 0;
        // One width for each line the bar can show: room for all crumbs, a little too little for
        // them, and room for hardly more than the item.
        for (const int width : {all + 20, all - 10, 70}) {
            bar.resize(width, 18);
            bar.setAutoFillBackground(true);
            const QImage image = bar.grab().toImage();
            EXPECT_FALSE(image.isNull());
            // The bar is rendered and checked on every run, but files are written only when
            // WF_SHOTS names a folder, for instance pathbar-1-theme.png for the middle width under
            // the theme.
            const QString folder = qEnvironmentVariable("WF_SHOTS");
            if (!folder.isEmpty())
                image.save(QDir(folder).filePath(QStringLiteral("pathbar-%1%2.png").arg(row).arg(themed ? "-theme" : "-system")));
            ++row;
        }
    }
    // The service is shared by the whole process, so the theme is taken off again for the tests
    // that follow.
    ThemeService::shared().apply(std::nullopt);
}
