/*
 * Checks how listings, single reads and the batch reader fill in a file's cloud state: whether its
 * contents are evicted from this computer, and its sync state. The first two tests call the pure
 * rules with tables of values. The others list folders in a TempTree while a FakeCloudProbe
 * supplies the dataless flags and cloud values and counts the reads. Which source is used depends
 * on the folder: cloud storage, a provider's folder, a folder that is itself synced, the
 * placeholder container or an ordinary folder.
 */
#include "ListingSupport.h"

#include "model/cloud/CloudProvidersService.h"
#include "model/cloud/ICloudStatusService.h"
#include "platform/ContentTypes.h"
#include "platform/Paths.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace wf;
using namespace wf::test;
using platform::CloudDownloadingStatus;
using platform::CloudValues;

namespace {

// Gives each test its own temporary tree, with <tree>/CloudStorage declared the cloud storage
// root, and a probe that starts out empty. Tests only describe files to the probe; one of them
// takes it out for a while and puts it back itself.
class CloudListing : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Resolves symbolic links in the temporary path, so that the root handed over below is the
        // real location of the tree.
        root = platform::canonicalPath(tree.path());
        CloudProvidersService::setCloudStorageRootForTesting(root + QStringLiteral("/CloudStorage"));
    }
    void TearDown() override
    {
        // Both settings are static and outlive the fixture. Left in place, they would point later
        // tests at a tree that has been removed.
        CloudProvidersService::setCloudStorageRootForTesting({});
        CloudProvidersService::replaceProviderRoots({});
    }

    TempTree tree;
    QString root;
    FakeCloudProbe probe;
};

// Works on a copy, so one base value can serve many rows of a table. `change` is a plain function
// pointer, so the lambdas passed in cannot capture anything.
CloudValues with(CloudValues values, void (*change)(CloudValues &))
{
    change(values);
    return values;
}

} // namespace

TEST(CloudRules, EvictedState)
{
    struct Case {
        const char *name;
        std::optional<bool> ubiquitous;
        std::optional<CloudDownloadingStatus> status;
        std::optional<bool> fallback;
        std::optional<bool> expected;
    };
    // The status decides only when the item is known to be synced, and then only notDownloaded
    // means evicted; a synced item without a status counts as present even though the fallback
    // says true. In the other rows the fallback is returned as it is, nullopt included.
    const Case cases[] = {
        {"synced, not downloaded", true, CloudDownloadingStatus::notDownloaded, std::nullopt, true},
        {"synced, downloaded", true, CloudDownloadingStatus::downloaded, true, false},
        {"synced, current", true, CloudDownloadingStatus::current, std::nullopt, false},
        {"synced without status", true, std::nullopt, true, false},
        {"not synced takes the fallback", false, CloudDownloadingStatus::notDownloaded, true, true},
        {"unknown takes the fallback", std::nullopt, std::nullopt, false, false},
        {"unknown without fallback", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FileItemReader::evictedState(c.ubiquitous, c.status, c.fallback), c.expected) << c.name;
}

TEST(CloudRules, SyncState)
{
    const CloudValues synced = ubiquitous(CloudDownloadingStatus::current);
    struct Case {
        const char *name;
        CloudValues values;
        std::optional<CloudSyncState> expected;
    };
    // Shows the order of precedence: a conflict beats an error, and an error beats an upload.
    // "conflict first" sets all three and expects the conflict. An item that is not synced reports
    // nothing, even with a conflict set.
    const Case cases[] = {
        {"not synced reports nothing", with(synced, [](CloudValues &v) { v.isUbiquitous = false; v.hasUnresolvedConflicts = true; }), std::nullopt},
        {"nothing to report", synced, std::nullopt},
        {"conflict first", with(synced, [](CloudValues &v) { v.hasUnresolvedConflicts = true; v.uploadingError = QStringLiteral("e"); v.isUploading = true; }), CloudSyncState::conflict},
        {"download error", with(synced, [](CloudValues &v) { v.downloadingError = QStringLiteral("e"); v.isUploading = true; }), CloudSyncState::error},
        {"upload error", with(synced, [](CloudValues &v) { v.uploadingError = QStringLiteral("e"); }), CloudSyncState::error},
        {"uploading", with(synced, [](CloudValues &v) { v.isUploading = true; v.hasUnresolvedConflicts = false; }), CloudSyncState::uploading},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FileItemReader::cloudSyncState(c.values), c.expected) << c.name;
}

TEST_F(CloudListing, ProviderFoldersDefaultToLocal)
{
    const QString provider = tree.dir(QStringLiteral("Dropbox"));
    tree.file(QStringLiteral("Dropbox/a.txt"));
    tree.dir(QStringLiteral("Dropbox/sub"));
    tree.file(QStringLiteral("Elsewhere/a.txt"));

    // Lists the folder afresh on each call, so the same question can be put before and after the
    // provider roots change.
    const auto evicted = [&](const QString &dir) {
        QMap<QString, std::optional<bool>> map;
        const FileItemReader::Listing listing = listNow(dir);
        for (const FileItem &item : listing.value())
            map.insert(item.name, item.isCloudEvicted);
        return map;
    };
    EXPECT_EQ(evicted(provider).value(QStringLiteral("a.txt")), std::nullopt) << "before the provider roots are known";
    // From here on the provider folder is known. The probe reports nothing about its children, and
    // they now count as local (false) instead of unknown (nullopt); the folder outside it stays
    // unknown.
    CloudProvidersService::replaceProviderRoots({provider});
    const auto inside = evicted(provider);
    EXPECT_EQ(inside.value(QStringLiteral("a.txt")), false);
    EXPECT_EQ(inside.value(QStringLiteral("sub")), false);
    EXPECT_EQ(evicted(tree(QStringLiteral("Elsewhere"))).value(QStringLiteral("a.txt")), std::nullopt);
}

TEST_F(CloudListing, CloudStorageWithDeferredCloudKeysTakesTheDatalessFlag)
{
    const QString domain = tree.dir(QStringLiteral("CloudStorage/Drive-me"));
    for (const char *name : {"evicted.pdf", "local.pdf", "unknown.pdf"})
        tree.file(QStringLiteral("CloudStorage/Drive-me/") + QLatin1String(name), "x");
    // unknown.pdf gets no flag on purpose: it must come out as nullopt and not as "not evicted".
    probe.setDataless(domain + QStringLiteral("/evicted.pdf"), true);
    probe.setDataless(domain + QStringLiteral("/local.pdf"), false);
    // Would be a conflict if the cloud values were read; the caller reads them later.
    probe.setValues(domain + QStringLiteral("/evicted.pdf"),
                    with(ubiquitous(CloudDownloadingStatus::notDownloaded), [](CloudValues &v) { v.hasUnresolvedConflicts = true; }));

    // The third argument defers the cloud values. The listing then takes the eviction state from
    // the dataless flag alone and leaves cloudSync empty, for the batch reader to fill in.
    const QMap<QString, FileItem> items = byName(listNow(domain, false, true).value());
    EXPECT_EQ(items[QStringLiteral("evicted.pdf")].isCloudEvicted, true);
    EXPECT_EQ(items[QStringLiteral("evicted.pdf")].cloudSync, std::nullopt);
    EXPECT_EQ(items[QStringLiteral("local.pdf")].isCloudEvicted, false);
    EXPECT_EQ(items[QStringLiteral("unknown.pdf")].isCloudEvicted, std::nullopt);
    EXPECT_EQ(probe.valueReads.load(), 0) << "no cloud values are read in deferred mode";
}

TEST_F(CloudListing, CloudStorageReadsCloudValuesOfEveryChild)
{
    const QString domain = tree.dir(QStringLiteral("CloudStorage/Drive-me"));
    // Passing nullopt creates the file without telling the probe anything about it, which is how
    // stub.pdf gets no cloud values.
    const auto file = [&](const char *name, std::optional<CloudValues> values) {
        tree.file(QStringLiteral("CloudStorage/Drive-me/") + QLatin1String(name), "x");
        if (values)
            probe.setValues(domain + u'/' + QLatin1String(name), *values);
    };
    file("evicted.pdf", ubiquitous(CloudDownloadingStatus::notDownloaded));
    file("conflict.pdf", with(ubiquitous(CloudDownloadingStatus::downloaded), [](CloudValues &v) { v.hasUnresolvedConflicts = true; }));
    file("uploading.pdf", with(ubiquitous(CloudDownloadingStatus::current), [](CloudValues &v) { v.isUploading = true; }));
    file("failed.pdf", with(ubiquitous(CloudDownloadingStatus::notDownloaded), [](CloudValues &v) { v.downloadingError = QStringLiteral("offline"); }));
    file("stub.pdf", std::nullopt);
    // Without cloud values the eviction state falls back to this flag, so stub.pdf is evicted
    // although nothing reports it as synced.
    probe.setDataless(domain + QStringLiteral("/stub.pdf"), true);

    struct Expect {
        std::optional<bool> evicted;
        std::optional<CloudSyncState> sync;
    };
    // Eviction and sync state are independent of each other: failed.pdf is both evicted and in
    // error, while uploading.pdf is present and has an upload going.
    const QMap<QString, Expect> expected = {
        {QStringLiteral("evicted.pdf"), {true, std::nullopt}},
        {QStringLiteral("conflict.pdf"), {false, CloudSyncState::conflict}},
        {QStringLiteral("uploading.pdf"), {false, CloudSyncState::uploading}},
        {QStringLiteral("failed.pdf"), {true, CloudSyncState::error}},
        {QStringLiteral("stub.pdf"), {true, std::nullopt}},
    };
    const QMap<QString, FileItem> items = byName(listNow(domain, false, false).value());
    for (auto it = expected.begin(); it != expected.end(); ++it) {
        EXPECT_EQ(items[it.key()].isCloudEvicted, it->evicted) << it.key().toStdString();
        EXPECT_EQ(items[it.key()].cloudSync, it->sync) << it.key().toStdString();
    }

    // The same values through the batch reader, which the pane runs after a deferred listing.
    QList<QUrl> urls;
    for (const QString &name : expected.keys())
        urls.append(QUrl::fromLocalFile(domain + u'/' + name));
    // No such file exists. Six URLs go in and five states come out, so a caller has to expect gaps
    // in the result.
    urls.append(QUrl::fromLocalFile(domain + QStringLiteral("/missing.pdf")));
    QFuture<QHash<QUrl, CloudState>> future = FileItemReader::cloudStates(urls);
    future.waitForFinished();
    const QHash<QUrl, CloudState> states = future.result();
    EXPECT_EQ(states.size(), expected.size()) << "a URL whose read fails gets no entry";
    for (auto it = expected.begin(); it != expected.end(); ++it)
        EXPECT_EQ(states.value(QUrl::fromLocalFile(domain + u'/' + it.key())), (CloudState{it->evicted, it->sync})) << it.key().toStdString();
}

TEST_F(CloudListing, OrdinaryFoldersReadCloudValuesOfSubfoldersOnly)
{
    const QString dir = tree.dir(QStringLiteral("Projects"));
    tree.dir(QStringLiteral("Projects/synced"));
    tree.file(QStringLiteral("Projects/file.txt"));
    // The subfolder and the file get the same values. What differs below therefore comes from the
    // listing's choice of what to read, not from the data.
    const CloudValues uploading = with(ubiquitous(CloudDownloadingStatus::current), [](CloudValues &v) { v.isUploading = true; });
    probe.setValues(dir + QStringLiteral("/synced"), uploading);
    probe.setValues(dir + QStringLiteral("/file.txt"), uploading);

    const QMap<QString, FileItem> items = byName(listNow(dir).value());
    EXPECT_EQ(items[QStringLiteral("synced")].cloudSync, CloudSyncState::uploading);
    EXPECT_EQ(items[QStringLiteral("synced")].isCloudEvicted, false);
    // The probe holds an uploading state for this file, so nullopt shows that its values were not
    // read.
    EXPECT_EQ(items[QStringLiteral("file.txt")].cloudSync, std::nullopt);
    EXPECT_EQ(items[QStringLiteral("file.txt")].isCloudEvicted, std::nullopt);

    // A folder the system reports as synced is listed with every child's cloud values.
    probe.setValues(dir, ubiquitous(CloudDownloadingStatus::current));
    // Same folder, same file: only the folder's own synced state has changed, and file.txt now
    // reports its upload.
    const QMap<QString, FileItem> synced = byName(listNow(dir).value());
    EXPECT_EQ(synced[QStringLiteral("file.txt")].cloudSync, CloudSyncState::uploading);
}

TEST_F(CloudListing, BatchReaderStopsWhenCancelled)
{
    QList<QUrl> urls;
    for (int i = 0; i < 5; ++i)
        urls.append(QUrl::fromLocalFile(tree.file(QStringLiteral("f%1").arg(i))));

    platform::CancelToken before;
    // Cancelled before the call: the future still finishes, with an empty result, and the probe is
    // not asked once.
    before.cancel();
    QFuture<QHash<QUrl, CloudState>> none = FileItemReader::cloudStates(urls, before);
    none.waitForFinished();
    EXPECT_TRUE(none.result().isEmpty());
    EXPECT_EQ(probe.valueReads.load(), 0);

    platform::CancelToken during;
    // Cancels from inside the second read. That read still yields its entry, and the token is
    // looked at before the next one, so 2 of the 5 files are in the result.
    probe.onValuesRead = [&] {
        if (probe.valueReads.load() == 2)
            during.cancel();
    };
    QFuture<QHash<QUrl, CloudState>> some = FileItemReader::cloudStates(urls, during);
    some.waitForFinished();
    EXPECT_EQ(some.result().size(), 2) << "the entries made before the cancel are kept";
    // The callback refers to `during`, a local of this test, while the probe belongs to the
    // fixture and outlives it.
    probe.onValuesRead = nullptr;
}

TEST_F(CloudListing, SingleItemInTheCloudStorageRoot)
{
    const QString file = tree.file(QStringLiteral("CloudStorage/Drive-me/a.pdf"), "x");
    // The system probe: nothing is synced and no stub can be told.
    platform::CloudProbe::setShared(nullptr);
    std::optional<FileItem> item = FileItemReader::fromUrl(QUrl::fromLocalFile(file));
    ASSERT_TRUE(item.has_value());
    EXPECT_EQ(item->isCloudEvicted, std::nullopt);
    EXPECT_EQ(isDataless(QUrl::fromLocalFile(file)), std::nullopt);
    // The fake has to be back before the second half, which gives it a dataless flag and reads the
    // same file again.
    platform::CloudProbe::setShared(&probe);

    // The file lies in the cloud storage root and has no cloud values, so this flag alone turns
    // the unknown state into evicted.
    probe.setDataless(file, true);
    item = FileItemReader::fromUrl(QUrl::fromLocalFile(file));
    EXPECT_EQ(item->isCloudEvicted, true);
}

TEST_F(CloudListing, ContainerPlaceholdersShowAsTheRealFiles)
{
    // Placeholders are looked for in this container: a file named ".Report.pdf.icloud" stands for
    // Report.pdf, whose contents are not here.
    probe.container = root + QStringLiteral("/Mobile Documents");
    const QString dir = tree.dir(QStringLiteral("Mobile Documents/com~apple~CloudDocs"));
    // A placeholder is a property list with the real name and, in this one, the real size. The
    // second one leaves the size out to test the fallback.
    const QByteArray sized =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
        "<key>NSURLNameKey</key><string>Report.pdf</string><key>NSURLFileSizeKey</key><integer>1234</integer>"
        "</dict></plist>\n";
    const QByteArray unsized = "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>NSURLNameKey</key><string>x</string></dict></plist>";
    tree.file(QStringLiteral("Mobile Documents/com~apple~CloudDocs/.Report.pdf.icloud"), sized);
    tree.file(QStringLiteral("Mobile Documents/com~apple~CloudDocs/.Data.unknownext.icloud"), unsized);
    tree.file(QStringLiteral("Mobile Documents/com~apple~CloudDocs/.DS_Store"), "d");
    tree.file(QStringLiteral("Mobile Documents/com~apple~CloudDocs/visible.txt"), "v");

    const FileItemReader::Listing listing = listNow(dir);
    ASSERT_TRUE(listing.has_value());
    const QMap<QString, FileItem> items = byName(*listing);
    // Both placeholders begin with a dot, yet they appear under their real names in a listing
    // without hidden files, while .DS_Store is left out. The keys come sorted, since QMap orders
    // them.
    EXPECT_EQ(items.keys(), (QStringList{QStringLiteral("Data.unknownext"), QStringLiteral("Report.pdf"), QStringLiteral("visible.txt")}));

    const FileItem &report = items[QStringLiteral("Report.pdf")];
    EXPECT_EQ(report.url, QUrl::fromLocalFile(dir + QStringLiteral("/Report.pdf")));
    // The recorded 1234 and not the length of the placeholder file; the type below likewise
    // follows the real name's .pdf extension.
    EXPECT_EQ(report.size, 1234);
    EXPECT_EQ(report.utType, QStringLiteral("application/pdf"));
    EXPECT_FALSE(report.isHidden);
    EXPECT_EQ(report.isCloudEvicted, std::nullopt);
    // The property list records no dates, so the listed item has to carry those of the placeholder
    // file itself.
    const std::optional<FileItem> placeholder = FileItemReader::fromUrl(QUrl::fromLocalFile(dir + QStringLiteral("/.Report.pdf.icloud")));
    ASSERT_TRUE(placeholder.has_value());
    EXPECT_EQ(report.modifiedDate, placeholder->modifiedDate);
    EXPECT_EQ(report.createdDate, placeholder->createdDate);

    const FileItem &data = items[QStringLiteral("Data.unknownext")];
    EXPECT_EQ(data.size, unsized.size()) << "without a recorded size the placeholder's own";
    // The extension "unknownext" maps to no type, so the item keeps the one that "icloud" gives.
    EXPECT_EQ(data.utType, platform::ContentTypes::typeForFilenameExtension(u"icloud")) << "the placeholder's own type";

    // Asking for hidden files brings .DS_Store back but must not bring back the placeholder's own
    // name: each file is listed once, under its real name.
    const QMap<QString, FileItem> all = byName(listNow(dir, true).value());
    EXPECT_TRUE(all.contains(QStringLiteral(".DS_Store")));
    EXPECT_TRUE(all.contains(QStringLiteral("Report.pdf")));
    EXPECT_FALSE(all.contains(QStringLiteral(".Report.pdf.icloud")));

    // Any other record comes back unchanged.
    const FileItem &visible = items[QStringLiteral("visible.txt")];
    EXPECT_EQ(ICloudStatusService::resolvedPlaceholderItem(visible), visible);
}
