/*
 * Tests how the service tells whether a location or file belongs to the cloud, and how scans and
 * the app's own confirmations together make up evictedPaths(). The first two tests call static
 * functions, which answer from the probe, the provider roots and the home folders set up
 * beforehand. The others use a service object, whose scans run off the test's thread, so a scan
 * must have finished before its results are read. Confirmations made by markLocal() and
 * removeDownload() outweigh what a scan finds until they expire.
 */
#include "CloudStateSupport.h"

#include <QtCore/QDir>
#include <QtCore/QSemaphore>
#include <QtTest/QSignalSpy>

#include <atomic>

using namespace wf;
using namespace wf::test;
using namespace std::chrono_literals;
using platform::CloudDownloadingStatus;
using platform::CloudValues;

namespace {

class CloudDownloadState : public CloudStateTest
{
};

} // namespace

TEST_F(CloudDownloadState, ScopesOfALocation)
{
    const QString home = platform::canonicalPath(QDir::homePath());
    tree.dir(QStringLiteral("Mobile Documents/com~apple~CloudDocs"));
    // This folder lies outside CloudStorage, so nothing in its path marks it as a provider's; it
    // counts as a cloud location only through this list.
    CloudProvidersService::replaceProviderRoots({home + QStringLiteral("/Dropbox")});
    // Documents syncs with the drive, Desktop does not.
    QDir().mkpath(home + QStringLiteral("/Documents"));
    // Desktop exists but gets no values from the probe, so a home folder's name and presence alone
    // must not bring it into the iCloud scope.
    QDir().mkpath(home + QStringLiteral("/Desktop"));
    probe.setValues(home + QStringLiteral("/Documents"), ubiquitous(CloudDownloadingStatus::current));

    struct Case {
        const char *name;
        QUrl url;
        bool cloudLocation;
        bool iCloudScope;
    };
    // The two answers are independent: Dropbox is a cloud location outside the iCloud scope, and a
    // synced Documents is the reverse. Prefixes must end at a path separator, otherwise "Mobile
    // Documents Old" would pass for the container and Documents2 for Documents. The container
    // itself counts as inside, while the CloudStorage root does not, only the provider folders
    // below it.
    const Case cases[] = {
        {"the container itself", url(container()), true, true},
        {"a file in the drive", url(drive() + QStringLiteral("/a.txt")), true, true},
        {"a sibling whose name begins the same", url(container() + QStringLiteral(" Old/a.txt")), false, false},
        {"the CloudStorage root itself", url(cloudStorage()), false, false},
        {"a provider folder in CloudStorage", url(cloudStorage() + QStringLiteral("/GoogleDrive-me/x")), true, true},
        {"a provider folder outside CloudStorage", url(home + QStringLiteral("/Dropbox/x")), true, false},
        {"a synced Documents", url(home + QStringLiteral("/Documents/report.pdf")), false, true},
        {"the synced Documents itself", url(home + QStringLiteral("/Documents")), false, true},
        {"a Documents look-alike", url(home + QStringLiteral("/Documents2/x")), false, false},
        {"Desktop that does not sync", url(home + QStringLiteral("/Desktop/x")), false, false},
        {"an ordinary folder", url(home + QStringLiteral("/Music")), false, false},
        {"a server path", QUrl(QStringLiteral("sftp://host") + drive()), false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ICloudStatusService::isCloudLocation(c.url), c.cloudLocation);
        EXPECT_EQ(ICloudStatusService::isInICloudScope(c.url), c.iCloudScope);
    }
    EXPECT_EQ(ICloudStatusService::ubiquitousHomeFolderPaths(), QStringList{home + QStringLiteral("/Documents")});
    EXPECT_TRUE(ICloudStatusService::isAppContainerDocuments(url(container() + QStringLiteral("/iCloud~com~example~Notes/Documents"))));
    EXPECT_FALSE(ICloudStatusService::isAppContainerDocuments(url(drive() + QStringLiteral("/Documents"))));
    // rmdir() removes only an empty folder, so a home folder that already held something is left
    // alone.
    QDir(home).rmdir(QStringLiteral("Documents"));
    QDir(home).rmdir(QStringLiteral("Desktop"));
}

TEST_F(CloudDownloadState, EvictedAndDownloadedByWhatTheProbeReports)
{
    // Files made here lie under CloudStorage, where the dataless flag counts. The cases that need
    // a file outside it call tree.file() themselves.
    const auto file = [&](const char *name) { return tree.file(QStringLiteral("CloudStorage/Box-me/") + QLatin1String(name)); };
    struct Case {
        const char *name;
        QString path;
        std::optional<CloudValues> values;
        std::optional<bool> dataless;
        bool evicted;
        bool downloaded;
    };
    // Marked as synced but with no download status. The case using it also sets the dataless flag
    // and still expects neither answer to be true, so for a synced item the flag does not fill in
    // for a missing status.
    CloudValues synced;
    synced.isUbiquitous = true;
    // Evicted and downloaded are not opposites: a synced item without a status, a missing path and
    // a stub outside CloudStorage are neither. Code that needs one answer must ask for it and not
    // negate the other.
    const Case cases[] = {
        {"synced, not downloaded", file("a"), ubiquitous(CloudDownloadingStatus::notDownloaded), {}, true, false},
        {"synced, current", file("b"), ubiquitous(CloudDownloadingStatus::current), {}, false, true},
        {"synced, downloaded", file("c"), ubiquitous(CloudDownloadingStatus::downloaded), {}, false, true},
        {"synced without a status", file("d"), synced, true, false, false},
        {"a stub in CloudStorage", file("e"), {}, true, true, false},
        {"a local file in CloudStorage", file("f"), {}, false, false, true},
        {"nothing at the path in CloudStorage", cloudStorage() + QStringLiteral("/Box-me/gone"), {}, {}, false, false},
        {"a stub outside CloudStorage is not evicted", tree.file(QStringLiteral("elsewhere")), {}, true, false, false},
        {"an ordinary file", tree.file(QStringLiteral("plain")), {}, {}, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A value that is not set leaves the probe with no answer for the path, which the service
        // has to tell apart from an answer of false.
        if (c.values)
            probe.setValues(c.path, *c.values);
        if (c.dataless)
            probe.setDataless(c.path, *c.dataless);
        EXPECT_EQ(ICloudStatusService::isEvicted(url(c.path)), c.evicted);
        EXPECT_EQ(ICloudStatusService::isDownloaded(url(c.path)), c.downloaded);
    }
}

TEST_F(CloudDownloadState, TheSettingGatesEveryScan)
{
    struct Case {
        const char *name;
        std::optional<bool> setting;
        bool scans;
    };
    const Case cases[] = {{"absent", std::nullopt, true}, {"true", true, true}, {"false", false, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // hasScanned and version would carry over from the case before, so each case starts with
        // its own service.
        ICloudStatusService fresh(clock);
        defaults.remove(kShowICloudDrive);
        if (c.setting)
            defaults.setBool(kShowICloudDrive, *c.setting);
        EXPECT_EQ(ICloudStatusService::showsICloudDrive(), c.scans);
        // The refresh is forced, so when no scan happens the setting is the reason and not the
        // throttle.
        fresh.refresh(true);
        ASSERT_TRUE(waitUntil([&] { return !fresh.isScanning(); }));
        EXPECT_EQ(fresh.hasScanned(), c.scans);
        EXPECT_EQ(fresh.version(), c.scans ? 1 : 0);
    }
}

TEST_F(CloudDownloadState, ScansAreThrottledAndNeverOverlap)
{
    const QString file = evictedFile(QStringLiteral("a.txt"));
    QSignalSpy scanned(&service, &ICloudStatusService::hasScannedChanged);
    QSignalSpy versions(&service, &ICloudStatusService::versionChanged);
    // Waits for the scan and then delivers queued events, so that signals sent across threads are
    // counted. The number returned is the total since the test began, not that of the last step.
    const auto settled = [&] {
        EXPECT_TRUE(waitUntil([&] { return !service.isScanning(); }));
        QCoreApplication::processEvents();
        return versions.count();
    };

    // The first scan is held at its first read until a forced refresh has been refused.
    QSemaphore proceed;
    std::atomic_bool held = false;
    // exchange() returns false only the first time, so just the first read blocks and later reads
    // and scans run through. The flag is atomic because this runs on the scan's thread while the
    // test reads it.
    probe.onValuesRead = [&] {
        if (!held.exchange(true))
            proceed.acquire();
    };
    service.refresh(false);
    // Without this wait the forced refresh might come before the scan has reached its first read,
    // and the overlap would not be certain.
    ASSERT_TRUE(waitUntil([&] { return held.load(); }));
    EXPECT_TRUE(service.isScanning());
    // Forcing gets past the throttle but not past a running scan. The request is dropped and not
    // queued, as a queued one would bring the count below to 2.
    service.refresh(true);
    proceed.release();
    EXPECT_EQ(settled(), 1) << "one scan applied";
    EXPECT_EQ(scanned.count(), 1);
    EXPECT_EQ(service.evictedPaths(), QSet<QString>{file});

    clock->advanceBy(10s);
    service.refresh(false);
    EXPECT_EQ(settled(), 1) << "10 s after the last scan";
    clock->advanceBy(20s);
    service.refresh(false);
    EXPECT_EQ(settled(), 1) << "30 s after the last scan is still too soon";
    // The limit is strict: 10 s and 20 s make exactly 30 s, which is refused, and one more
    // millisecond lets the scan start.
    clock->advanceBy(1ms);
    service.refresh(false);
    EXPECT_EQ(settled(), 2);
    EXPECT_EQ(scanned.count(), 1) << "hasScanned announces only its change";
}

TEST_F(CloudDownloadState, ConfirmationsOutweighScansForFiveMinutes)
{
    const QString local = evictedFile(QStringLiteral("local.txt"));
    // The probe still reports this file as evicted, so every scan that follows disagrees with the
    // confirmation.
    service.markLocal(url(local));
    clock->advanceBy(10s);
    scan();
    EXPECT_FALSE(service.evictedPaths().contains(local)) << "confirmed local 10 s before the scan";
    EXPECT_TRUE(service.isConfirmedLocal(url(local)));

    // A removal counts as evicted although the scan finds the file local.
    const QString removed = tree.file(QStringLiteral("Mobile Documents/com~apple~CloudDocs/removed.txt"));
    // The file has no probe values, so a scan by itself would call it local; only the confirmation
    // made here keeps it in evictedPaths().
    service.removeDownload(url(removed), false);
    scan();
    EXPECT_TRUE(service.evictedPaths().contains(removed));

    // 310 s have now passed since markLocal(), so that confirmation has run out, and the probe's
    // unchanged answer puts the file back among the evicted ones.
    clock->advanceBy(300s);
    scan();
    EXPECT_TRUE(service.evictedPaths().contains(local)) << "the first scan after 300 s decides again";
    EXPECT_FALSE(service.isConfirmedLocal(url(local)));
}

TEST_F(CloudDownloadState, EvictedDescendantsNeedTheSeparator)
{
    // Removals mark paths as evicted without looking at the disk.
    for (const char *path : {"/a/b", "/a/bc/x", "/c/d/e"})
        service.removeDownload(url(QString::fromLatin1(path)), false);

    struct Case {
        const char *folder;
        bool expected;
    };
    // The text searched for is the folder with a slash after it: /a/bc/x begins with /a/b but not
    // with /a/b/, so /a/b has no evicted descendant. For /a/b/c the evicted path is a parent,
    // which does not count. The root already ends in a slash, and adding a second would match
    // nothing.
    const Case cases[] = {
        {"/a/b", false},   // only its own path is evicted
        {"/a", true},
        {"/c", true},
        {"/c/d/", true},   // a trailing slash is not part of the key
        {"/a/bc", true},
        {"/a/b/c", false},
        {"/", true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(service.hasEvictedDescendant(url(QString::fromLatin1(c.folder))), c.expected) << c.folder;
}

TEST_F(CloudDownloadState, MarkingLocalEndsAConfirmedEviction)
{
    const QString path = drive() + QStringLiteral("/a.txt");
    service.removeDownload(url(path), false);
    ASSERT_TRUE(service.evictedPaths().contains(path));
    // Read after the removal, which may move the version as well, so the difference below belongs
    // to markLocal() alone.
    const qint64 before = service.version();
    service.markLocal(url(path));
    EXPECT_FALSE(service.evictedPaths().contains(path));
    EXPECT_TRUE(service.isConfirmedLocal(url(path)));
    // Two things change, the eviction ends and the file is confirmed local, but listeners get a
    // single new version.
    EXPECT_EQ(service.version(), before + 1);
    // An eviction confirmation that was still held would outweigh the scan and put the path back,
    // so the scan shows that it is really gone and not merely hidden.
    scan();
    EXPECT_FALSE(service.evictedPaths().contains(path)) << "no longer confirmed evicted";
}
