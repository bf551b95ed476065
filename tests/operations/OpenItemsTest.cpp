// Opening an item: the use it adds to the search ranking, and the download first of an item
// whose content is only in the cloud, against the fake cloud probe.

#include "operations/FileOperations.h"

#include "model/CloudStateSupport.h"
#include "platform/Paths.h"
#include "search/SearchUsage.h"

#include <gtest/gtest.h>

namespace wf::test {
namespace {

// Replaces the desktop's opener with one that notes the URL, and starts and ends each test with no
// recorded uses, so that a table of size one means the open under test.
class OpenItemsTest : public CloudStateTest
{
protected:
    QList<QUrl> opened;

    // The uses are held both in the defaults and in a cache, so both are dropped; removing the
    // stored value alone could leave the old counts in view.
    void forgetUses()
    {
        defaults.remove(QString::fromLatin1(SearchUsage::kDefaultsKey));
        SearchUsage::dropCacheForTesting();
    }

    void SetUp() override
    {
        forgetUses();
        // A file opened once its cloud download ends is opened through the file model's hook.
        FileOperations::installFileModelHooks();
        FileOperations::setWorkspaceOpenerForTesting([this](const QUrl &url) { opened.append(url); });
    }
    void TearDown() override
    {
        // Background work ends first, so that a late open still meets the noting opener and not
        // the desktop's own.
        drainPools();
        FileOperations::setWorkspaceOpenerForTesting({});
        forgetUses();
    }
};

// Runs the same open twice, with an opener that notes the URL and with one that merely counts the
// call. The use must be recorded either way.
TEST_F(OpenItemsTest, EveryOpenCountsOneUseEvenWhenTheOpenFails)
{
    const QString file = tree.file(QStringLiteral("Documents/report.txt"), "r");
    for (const bool openerFails : {false, true}) {
        SCOPED_TRACE(openerFails ? "the opener fails" : "the opener works");
        opened.clear();
        forgetUses();
        int attempts = 0;
        FileOperations::setWorkspaceOpenerForTesting([&](const QUrl &url) {
            ++attempts;
            if (!openerFails)
                opened.append(url);
        });
        const QDateTime before = QDateTime::currentDateTime();

        FileOperations::open(url(file));

        // Read straight after open() returns, with no wait, so the use has to be entered before
        // the opening itself is done.
        const SearchUsage::Table uses = SearchUsage::table(defaults);
        EXPECT_EQ(uses.size(), 1) << "counted at once, before the open";
        // EXPECT_EQ does not stop the test, and the first element of an empty table must not be
        // read.
        if (!uses.isEmpty()) {
            // A use is filed under the path with its symbolic links resolved, not under the path
            // as it was given.
            EXPECT_EQ(uses.begin().key(), platform::resolvingSymlinks(file));
            EXPECT_EQ(uses.begin()->count, 1);
            // The second of slack lets a time cut to whole seconds pass: with a start at
            // 12:00:00.7, a stored 12:00:00 is still after the limit of 11:59:59.7.
            EXPECT_GE(uses.begin()->last, before.addSecs(-1));
            EXPECT_LE(uses.begin()->last, QDateTime::currentDateTime());
        }
        EXPECT_TRUE(waitUntil([&] { return attempts > 0; }, 10000));
        // The wait ends at the first attempt. Draining the pools and handling events gives a
        // second, unwanted attempt the chance to show up before the count is checked.
        drainPools();
        QCoreApplication::processEvents();
        EXPECT_EQ(attempts, 1) << "opened once";
        EXPECT_EQ(opened.size(), openerFails ? 0 : 1);
    }
}

TEST_F(OpenItemsTest, AnItemOnlyInTheCloudIsDownloadedFirstWhileICloudDriveIsShown)
{
    const struct {
        const char *name;
        // Without a value the key is removed, and the absent setting must act like one that is on.
        std::optional<bool> shown;
        bool downloadsFirst;
    } cases[] = {
        {"setting absent", std::nullopt, true},
        {"setting on", true, true},
        {"setting off", false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case takes a new file named after it, such as "setting off.pages", because a
        // download in an earlier case would leave its file with its content present.
        const QString file = evictedFile(QString::fromUtf8(c.name) + QStringLiteral(".pages"), 64);
        if (c.shown)
            defaults.setBool(QString::fromLatin1(kShowICloudDrive), *c.shown);
        else
            defaults.remove(QString::fromLatin1(kShowICloudDrive));
        opened.clear();
        int downloadChanges = 0;
        const QMetaObject::Connection watch =
            QObject::connect(&service, &ICloudStatusService::downloadingChanged, [&] { ++downloadChanges; });

        FileOperations::open(url(file));

        EXPECT_TRUE(waitUntil([&] { return !opened.isEmpty(); }, 10000));
        // The connected lambda refers to a counter that lives for this pass only, and the service
        // outlives it.
        QObject::disconnect(watch);
        EXPECT_EQ(opened, QList<QUrl>{url(file)}) << "opened once, when the download ended or at once";
        // Compared as yes or no: how often the signal comes during one download is not part of the
        // rule.
        EXPECT_EQ(downloadChanges > 0, c.downloadsFirst);
        EXPECT_EQ(SearchUsage::table(defaults).size(), 1);
        // Otherwise the next case would find two uses where it expects one.
        forgetUses();
    }
}

} // namespace
} // namespace wf::test
