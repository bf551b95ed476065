// The disk-space service against a fixture mount table whose volumes are folders of the
// test's own: the volume list and selection, real checks measured against du, the capacity
// segments, the summary's folders, the suggestion context, the cache file and its writer, and
// the Trash measurement.

#include "diskspace/DiskSpaceService.h"

#include "diskspace/DiskNode.h"

#include "diskspace/LowSpaceMonitor.h"
#include "model/MountTable.h"
#include "network/MountWatcher.h"
#include "model/locations/VolumeRoot.h"
#include "platform/NotificationCenter.h"
#include "platform/Paths.h"
#include "ui/FullDiskAccessState.h"

#include "support/TestSupport.h"

#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QThread>
#include <QtTest/QSignalSpy>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <mutex>

namespace wf::test {
namespace {

using Service = DiskSpaceService;

/// Holds the scanner's workers until opened. Shared with them, so that a worker still in the
/// hook after its test ended finds it alive.
struct Gate {
    std::atomic<bool> open = false;
    std::atomic<int> passed = 0;
    void pass()
    {
        ++passed;
        while (!open.load())
            QThread::msleep(2);
    }
};
using Kind = Service::Segment::Kind;

/// A home on a volume of its own ("media/Vol"), a second volume, a read-only one, and the XDG
/// folders inside the sandbox.
class DiskSpaceServiceTest : public ::testing::Test
{
protected:
    TempTree tree;
    ScopedEnvironment env;
    std::unique_ptr<MountTable> mounts;
    Service &service = Service::shared();

    void SetUp() override
    {
        tree.dir(QStringLiteral("media/Vol/home"));
        tree.dir(QStringLiteral("media/Stick"));
        tree.dir(QStringLiteral("media/RO"));
        env.set("HOME", home());
        env.set("XDG_DATA_HOME", home() + QStringLiteral("/.local/share"));
        // Outside the checked volume: the cache written after a check must not change its size.
        env.set("XDG_CACHE_HOME", tree.dir(QStringLiteral("cache")));
        env.set("XDG_CONFIG_HOME", home() + QStringLiteral("/.config"));
        setMediaRoots(QStringList{tree(QStringLiteral("media"))});
        mountTable({QStringLiteral("Vol"), QStringLiteral("Stick")}, {QStringLiteral("RO")});
        service.resetForTesting();
    }
    void TearDown() override
    {
        service.resetForTesting();
        DiskScanner::setBeforeFolderHookForTesting({});
        Service::setAppsFoldersForTesting(std::nullopt);
        Service::setCacheWriteHookForTesting({});
        Service::setSuggestionsHookForTesting({});
        FullDiskAccessState::setProbeForTesting({});
        MountTable::setShared(nullptr);
        setMediaRoots(std::nullopt);
        drainPools();
    }

    QString home() const { return tree(QStringLiteral("media/Vol/home")); }
    QUrl volume(const QString &name) const { return platform::fileUrl(tree(QStringLiteral("media/") + name)); }

    /// A table with "/" read-only, and the named volumes under the media root.
    void mountTable(const QStringList &writable, const QStringList &readOnly, bool rootReadOnly = true)
    {
        QByteArray text = "1 0 254:0 / / " + QByteArray(rootReadOnly ? "ro" : "rw") + " - ext4 /dev/vda rw\n";
        int id = 40;
        for (const QString &name : writable + readOnly) {
            const bool ro = readOnly.contains(name);
            text += QByteArray::number(id) + " 1 8:" + QByteArray::number(id) + " / " + tree(QStringLiteral("media/") + name).toUtf8()
                + (ro ? " ro" : " rw") + " - ext4 /dev/sd" + QByteArray::number(id) + " rw\n";
            ++id;
        }
        mounts = std::make_unique<MountTable>(tree.file(QStringLiteral("mountinfo-%1").arg(m_tables++), text));
        MountTable::setShared(mounts.get());
    }
    void select(const QUrl &url)
    {
        service.refreshVolumes();
        service.setSelectedVolume(url);
    }
    /// Checks the selected volume and waits for its end.
    void check()
    {
        service.scanSelectedVolume();
        ASSERT_TRUE(waitUntil([&] { return !service.isChecking(service.selectedVolume()); }, 120000));
    }
    static qint64 du(const QStringList &paths)
    {
        qint64 total = 0;
        for (const QString &path : paths) {
            if (!QFileInfo::exists(path))
                continue;
            const ProcessResult result = run(QStringLiteral("du"), {QStringLiteral("-sxB1"), path});
            total += result.out.split('\t').first().toLongLong();
        }
        return total;
    }

private:
    int m_tables = 0;
};

} // namespace

TEST_F(DiskSpaceServiceTest, TheVolumesAreTheWritableLocalOnesAndTheSelectionFollowsThem)
{
    QSignalSpy listChanges(&service, &Service::volumesChanged);
    service.refreshVolumes();
    EXPECT_EQ(service.volumes(), (QList<QUrl>{volume(QStringLiteral("Vol")), volume(QStringLiteral("Stick"))}))
        << "the read-only ones are left out";
    EXPECT_EQ(service.selectedVolume(), Service::startupVolume());
    EXPECT_EQ(Service::startupVolume(), volume(QStringLiteral("Vol")));
    listChanges.clear();
    service.refreshVolumes();
    EXPECT_EQ(listChanges.count(), 0) << "the same list: no signal";

    // The selected volume goes while it is checked: the selection moves, the check ends, the
    // state goes.
    select(volume(QStringLiteral("Stick")));
    tree.file(QStringLiteral("media/Stick/a.bin"), QByteArray(4096, 'a'));
    const auto gate = std::make_shared<Gate>();
    DiskScanner::setBeforeFolderHookForTesting([gate](const QString &) { gate->pass(); });
    service.scanSelectedVolume();
    ASSERT_TRUE(waitUntil([&] { return service.state(volume(QStringLiteral("Stick"))).usage.has_value(); }, 30000));
    mountTable({QStringLiteral("Vol")}, {});
    platform::NotificationCenter::shared().post(QString::fromLatin1(MountWatcher::kDidUnmount));
    gate->open = true;
    EXPECT_EQ(service.volumes(), QList<QUrl>{volume(QStringLiteral("Vol"))});
    EXPECT_EQ(service.selectedVolume(), volume(QStringLiteral("Vol")));
    EXPECT_FALSE(service.isChecking(volume(QStringLiteral("Stick"))));
    EXPECT_EQ(service.state(volume(QStringLiteral("Stick"))), Service::VolumeState::blank());
    DiskScanner::setBeforeFolderHookForTesting({});
    drainPools();
    QCoreApplication::processEvents();
    EXPECT_EQ(service.state(volume(QStringLiteral("Stick"))), Service::VolumeState::blank()) << "the cancelled check wrote nothing";

    // A mount notice adds a volume.
    mountTable({QStringLiteral("Vol"), QStringLiteral("Stick")}, {});
    platform::NotificationCenter::shared().post(QString::fromLatin1(MountWatcher::kDidMount));
    EXPECT_EQ(service.volumes().size(), 2);

    // Only read-only volumes: the startup volume alone.
    mountTable({}, {QStringLiteral("Vol"), QStringLiteral("Stick")});
    service.refreshVolumes();
    EXPECT_EQ(service.volumes(), QList<QUrl>{Service::startupVolume()});
}

TEST_F(DiskSpaceServiceTest, TheVolumeThatHoldsTheHomeIsListedFirstWhereverItIsMounted)
{
    tree.dir(QStringLiteral("root/home/me"));
    tree.dir(QStringLiteral("ownhome/me"));
    tree.dir(QStringLiteral("srv/people/me"));
    const QUrl root = platform::fileUrl(QStringLiteral("/"));
    const auto mount = [&](const QString &relative, int id) {
        return QByteArray::number(id) + " 1 8:" + QByteArray::number(id) + " / " + tree(relative).toUtf8() + " rw - ext4 /dev/sd"
            + QByteArray::number(id) + " rw\n";
    };
    struct Row {
        const char *name;
        QString home;
        QByteArray mounts;
        QList<QUrl> volumes;
    };
    const Row rows[] = {
        {"one volume", tree(QStringLiteral("root/home/me")), {}, {root}},
        {"a /home of its own", tree(QStringLiteral("ownhome/me")), mount(QStringLiteral("ownhome"), 50),
         {platform::fileUrl(tree(QStringLiteral("ownhome"))), root}},
        {"the home under /srv on another disk, a stick beside it", tree(QStringLiteral("srv/people/me")),
         mount(QStringLiteral("srv"), 51) + mount(QStringLiteral("media/Stick"), 52),
         {platform::fileUrl(tree(QStringLiteral("srv"))), root, volume(QStringLiteral("Stick"))}},
    };
    int index = 0;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        env.set("HOME", row.home);
        const QByteArray text = "1 0 254:0 / / rw - ext4 /dev/vda rw\n" + row.mounts;
        mounts = std::make_unique<MountTable>(tree.file(QStringLiteral("layout-%1").arg(index++), text));
        MountTable::setShared(mounts.get());
        service.resetForTesting();
        service.refreshVolumes();
        EXPECT_EQ(service.volumes(), row.volumes);
        EXPECT_EQ(service.selectedVolume(), row.volumes.first());
        EXPECT_EQ(Service::startupVolume(), row.volumes.first());

        // The low-space notice is about the home's disk: its Free Up Space opens that one.
        QList<QUrl> opened;
        LowSpaceMonitor::setWindowOpener([&](const QUrl &url, const QString &) { opened << url; });
        service.setSelectedVolume(row.volumes.last());
        LowSpaceMonitor::shared().openFreeUpSpace(QString());
        LowSpaceMonitor::setWindowOpener({});
        EXPECT_EQ(opened, QList<QUrl>{Service::pageURL()});
        EXPECT_EQ(service.selectedVolume(), row.volumes.first());
    }
}

TEST_F(DiskSpaceServiceTest, ACheckMeasuresAsDuDoesReportsProgressAndWritesTheCache)
{
    for (int i = 0; i < 30; ++i)
        tree.file(QStringLiteral("media/Vol/data/d%1/f%2.bin").arg(i % 10).arg(i), QByteArray(20000 + i, 'x'));
    tree.file(QStringLiteral("media/Vol/home/notes.txt"), "notes");
    select(volume(QStringLiteral("Vol")));
    // Slowed, so that the check lasts longer than a progress interval; the hook also says
    // which threads read.
    std::mutex threadsLock;
    QSet<QThread *> readers;
    DiskScanner::setBeforeFolderHookForTesting([&](const QString &) {
        {
            std::lock_guard locker(threadsLock);
            readers.insert(QThread::currentThread());
        }
        QThread::msleep(40);
    });
    std::atomic<QThread *> suggesting = nullptr;
    Service::setSuggestionsHookForTesting([&] { suggesting = QThread::currentThread(); });
    std::atomic<QThread *> writing = nullptr;
    Service::setCacheWriteHookForTesting([&](const QByteArray &) { writing = QThread::currentThread(); });
    QSignalSpy progressed(&service, &Service::currentStateChanged);
    const qint64 measured = du({tree(QStringLiteral("media/Vol"))});
    check();

    const Service::VolumeState &state = service.currentState();
    ASSERT_TRUE(state.summary);
    EXPECT_EQ(state.summary->scanned, measured);
    EXPECT_FALSE(state.isScanning);
    EXPECT_TRUE(state.checkedAt);
    EXPECT_FALSE(state.partial);
    EXPECT_TRUE(state.result);
    EXPECT_GT(progressed.count(), 3);
    EXPECT_GT(state.progress.items, 0) << "progress while it ran";

    ASSERT_TRUE(waitUntil([&] { return QFile::exists(Service::cacheFilePath()) && writing.load(); }, 30000));
    QFile file(Service::cacheFilePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonObject cached = QJsonDocument::fromJson(file.readAll()).object();
    EXPECT_TRUE(cached.value(QStringLiteral("usage")).isObject());
    EXPECT_TRUE(cached.value(QStringLiteral("summary")).isObject());
    EXPECT_EQ(cached.value(QStringLiteral("summary")).toObject().value(QStringLiteral("scanned")).toInteger(), state.summary->scanned);
    EXPECT_TRUE(cached.value(QStringLiteral("suggestions")).isArray());
    EXPECT_TRUE(cached.value(QStringLiteral("checkedAt")).isDouble());
    EXPECT_TRUE(cached.value(QStringLiteral("partial")).isBool());

    // Nothing of it on the GUI thread.
    EXPECT_FALSE(readers.contains(QThread::currentThread()));
    EXPECT_NE(suggesting.load(), nullptr);
    EXPECT_NE(suggesting.load(), QThread::currentThread());
    EXPECT_NE(writing.load(), QThread::currentThread());
}

TEST_F(DiskSpaceServiceTest, ASecondCheckReplacesTheFirstWhichAppliesNothing)
{
    tree.file(QStringLiteral("media/Stick/first.bin"), QByteArray(8192, 'a'));
    select(volume(QStringLiteral("Stick")));
    // The first check's first folder waits; every later one passes.
    const auto gate = std::make_shared<Gate>();
    DiskScanner::setBeforeFolderHookForTesting([gate](const QString &) {
        if (gate->passed.load() == 0)
            gate->pass();
    });
    service.scanSelectedVolume();
    ASSERT_TRUE(waitUntil([&] { return gate->passed.load() > 0; }, 30000));
    tree.file(QStringLiteral("media/Stick/second.bin"), QByteArray(65536, 'b'));
    service.scanSelectedVolume();
    QSignalSpy changes(&service, &Service::stateChanged);
    ASSERT_TRUE(waitUntil([&] { return !service.isChecking(volume(QStringLiteral("Stick"))); }, 60000));
    const qint64 second = service.currentState().summary->scanned;
    EXPECT_EQ(second, du({tree(QStringLiteral("media/Stick"))}));
    changes.clear();
    gate->open = true;
    drainPools();
    QCoreApplication::processEvents();
    EXPECT_EQ(changes.count(), 0) << "the first check, let go, wrote nothing";
    EXPECT_EQ(service.currentState().summary->scanned, second);
}

TEST_F(DiskSpaceServiceTest, SegmentsFollowTheSummaryOrTheRunningCheck)
{
    Service::setAppsFoldersForTesting(QStringList{tree(QStringLiteral("media/Vol/usr")), tree(QStringLiteral("media/Vol/opt"))});
    select(volume(QStringLiteral("Vol")));
    const VolumeUsage usage{.total = 10000, .available = 3000, .userData = 7000};
    struct Row {
        const char *name;
        Service::VolumeState state;
        QList<Service::Segment> expected;
    };
    Service::VolumeState running{usage, true};
    running.progress.bytes = 2000;
    running.progress.byTopLevel = {{QStringLiteral("usr"), 500}, {QStringLiteral("opt"), 100}, {QStringLiteral("home"), 900}};
    Service::VolumeState over{usage, false};
    over.summary = Service::Summary{1000, 600, 300, 400};
    Service::VolumeState done{usage, false};
    done.summary = Service::Summary{5000, 1000, 500, 250};
    const Row rows[] = {
        {"no summary yet: apps from the running check's top folders, the rest pending", running,
         {{Kind::apps, 600}, {Kind::documents, 1400}, {Kind::pending, 5000}, {Kind::available, 3000}}},
        {"apps, photos and trash above what was scanned: no documents", over,
         {{Kind::apps, 600}, {Kind::photos, 300}, {Kind::trash, 400}, {Kind::other, 6000}, {Kind::available, 3000}}},
        {"a finished check", done,
         {{Kind::apps, 1000}, {Kind::documents, 3250}, {Kind::photos, 500}, {Kind::trash, 250}, {Kind::other, 2000},
          {Kind::available, 3000}}},
    };
    for (const Row &row : rows) {
        service.setCurrentState(row.state);
        EXPECT_EQ(service.segments(), row.expected) << row.name;
    }
    Service::VolumeState full{VolumeUsage{.total = 100, .available = 0, .userData = 100}, false};
    full.summary = Service::Summary{100, 0, 0, 0};
    service.setCurrentState(full);
    EXPECT_EQ(service.segments(), (QList<Service::Segment>{{Kind::documents, 100}, {Kind::available, 0}}))
        << "available is there at 0";
    EXPECT_TRUE(service.segments(volume(QStringLiteral("Stick"))).isEmpty()) << "no usage, no segments";
}

TEST_F(DiskSpaceServiceTest, TheSummaryCountsTheHomesFoldersAndThisUsersTrashes)
{
    const QString vol = tree(QStringLiteral("media/Vol"));
    tree.file(QStringLiteral("media/Vol/usr/lib/big.so"), QByteArray(300000, 'u'));
    tree.file(QStringLiteral("media/Vol/opt/tool/bin"), QByteArray(120000, 'o'));
    tree.file(QStringLiteral("media/Vol/home/Bilder/cat.jpg"), QByteArray(250000, 'p'));
    tree.file(QStringLiteral("media/Vol/home/Pictures/not-these.jpg"), QByteArray(90000, 'n'));
    tree.file(QStringLiteral("media/Vol/home/.local/share/Trash/files/old.txt"), QByteArray(70000, 't'));
    tree.file(QStringLiteral("media/Vol/home/.local/share/Trash/info/old.txt.trashinfo"), "[Trash Info]\n");
    const QString uid = QString::number(::getuid());
    tree.file(QStringLiteral("media/Vol/.Trash-%1/files/x.bin").arg(uid), QByteArray(40000, 'x'));
    tree.file(QStringLiteral("media/Vol/.Trash-99999/files/other.bin"), QByteArray(40000, 'y'));
    tree.file(QStringLiteral("media/Vol/home/.config/user-dirs.dirs"), "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n");
    Service::setAppsFoldersForTesting(QStringList{vol + QStringLiteral("/usr"), vol + QStringLiteral("/opt")});
    select(volume(QStringLiteral("Vol")));
    const qint64 measured = du({vol});
    check();
    const std::optional<Service::Summary> summary = service.currentState().summary;
    ASSERT_TRUE(summary);
    EXPECT_EQ(summary->scanned, measured);
    EXPECT_EQ(summary->apps, du({vol + QStringLiteral("/usr"), vol + QStringLiteral("/opt")}));
    EXPECT_EQ(summary->photos, du({home() + QStringLiteral("/Bilder")}));
    EXPECT_EQ(summary->trash, du({home() + QStringLiteral("/.local/share/Trash"), vol + QStringLiteral("/.Trash-") + uid}));

    // Another volume counts its own folders only.
    tree.file(QStringLiteral("media/Stick/usr/x"), QByteArray(5000, 's'));
    select(volume(QStringLiteral("Stick")));
    check();
    EXPECT_EQ(service.currentState().summary->photos, 0);
    EXPECT_EQ(service.currentState().summary->apps, 0);
    EXPECT_TRUE(service.currentState().suggestions.isEmpty());
}

TEST_F(DiskSpaceServiceTest, AMoveTakesBytesFromTheirKindToTheTrashAndADeletionToAvailable)
{
    constexpr qint64 MB = 1'000'000;
    const QString vol = tree(QStringLiteral("media/Vol"));
    Service::setAppsFoldersForTesting(QStringList{vol + QStringLiteral("/usr")});
    select(volume(QStringLiteral("Vol")));
    DiskTreeBuilder builder(vol);
    DiskNode *pictures = builder.folder(builder.folder(builder.root(), QStringLiteral("home")), QStringLiteral("Pictures"));
    const QUrl photo = builder.file(pictures, QStringLiteral("cat.jpg"), 5 * MB)->url();
    DiskNode *documents = builder.folder(pictures->parent, QStringLiteral("Documents"));
    const QUrl doc = builder.file(documents, QStringLiteral("report.pdf"), 3 * MB)->url();
    const QUrl app = builder.file(builder.folder(builder.root(), QStringLiteral("usr")), QStringLiteral("tool"), 2 * MB)->url();
    const QUrl pdf = builder.file(documents, QStringLiteral("draft.pdf"), 4 * MB)->url();

    Service::VolumeState state;
    state.result = builder.finish();
    state.summary = Service::summary(state.result->root, volume(QStringLiteral("Vol")));
    state.usage = VolumeUsage{.volume = volume(QStringLiteral("Vol")), .name = QStringLiteral("Vol"), .total = 100 * MB,
                              .available = 60 * MB, .userData = 40 * MB};
    ASSERT_EQ(state.summary->photos, 5 * MB);
    ASSERT_EQ(state.summary->apps, 2 * MB);
    const auto figures = [&](const Service::VolumeState &now) {
        service.setCurrentState(now);
        QHash<Kind, qint64> byKind;
        qint64 sum = 0;
        for (const Service::Segment &segment : service.segments()) {
            byKind.insert(segment.kind, segment.bytes);
            sum += segment.bytes;
        }
        EXPECT_EQ(sum, 100 * MB) << "the kinds add up to the capacity";
        return byKind;
    };
    const QHash<Kind, qint64> before = figures(state);
    ASSERT_EQ(before.value(Kind::documents), 7 * MB);

    struct Row {
        const char *name;
        QUrl url;
        bool toTrash;
        Kind from;
        Kind to;
        qint64 bytes;
    };
    const Row rows[] = {
        {"a photo to the Trash", photo, true, Kind::photos, Kind::trash, 5 * MB},
        {"a document to the Trash", doc, true, Kind::documents, Kind::trash, 3 * MB},
        {"an application to the Trash", app, true, Kind::apps, Kind::trash, 2 * MB},
        {"a document deleted", pdf, false, Kind::documents, Kind::available, 4 * MB},
        {"a photo deleted", photo, false, Kind::photos, Kind::available, 5 * MB},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        Service::VolumeState changed = state;
        changed.result = nullptr; // the shared tree stays whole for the next row; sizes come from the suggestions
        changed.suggestions = {{SpaceSuggestion::Kind::largeUnopened, {{row.url, row.bytes}}}};
        changed.remove({row.url}, row.toTrash);
        const QHash<Kind, qint64> after = figures(changed);
        for (const Kind kind : {Kind::apps, Kind::documents, Kind::photos, Kind::trash, Kind::available}) {
            const qint64 expected = before.value(kind) - (kind == row.from ? row.bytes : 0) + (kind == row.to ? row.bytes : 0);
            EXPECT_EQ(after.value(kind), expected) << "kind " << int(kind);
        }
        EXPECT_EQ(after.value(Kind::other), before.value(Kind::other)) << "nothing becomes system data";
        if (row.toTrash) {
            changed.putBack({{row.url, row.bytes}});
            EXPECT_EQ(figures(changed), before) << "and back from the Trash";
        }
    }
}

TEST_F(DiskSpaceServiceTest, TheSuggestionContextNamesTheHomesOwnFolders)
{
    {
        env.unset("XDG_CACHE_HOME");
        const SpaceSuggestions::Context context = Service::suggestionContext();
        EXPECT_EQ(context.downloads, platform::fileUrl(home() + QStringLiteral("/Downloads")));
        EXPECT_EQ(context.desktop, platform::fileUrl(home() + QStringLiteral("/Desktop")));
        EXPECT_EQ(context.cacheHome, platform::fileUrl(home() + QStringLiteral("/.cache")));
        EXPECT_EQ(context.largeFileMinimum, 250000000);
        EXPECT_EQ(context.cardMinimum, 50000000);
    }
    tree.dir(QStringLiteral("media/Vol/home/Téléchargements"));
    tree.dir(QStringLiteral("media/Vol/home/Bureau"));
    tree.file(QStringLiteral("media/Vol/config2/user-dirs.dirs"),
              "XDG_DOWNLOAD_DIR=\"$HOME/Téléchargements\"\nXDG_DESKTOP_DIR=\"$HOME/Bureau\"\n");
    env.set("XDG_CONFIG_HOME", tree(QStringLiteral("media/Vol/config2")));
    env.set("XDG_CACHE_HOME", tree.dir(QStringLiteral("elsewhere-cache")));
    const SpaceSuggestions::Context context = Service::suggestionContext();
    EXPECT_EQ(context.downloads, platform::fileUrl(home() + QStringLiteral("/Téléchargements")));
    EXPECT_EQ(context.desktop, platform::fileUrl(home() + QStringLiteral("/Bureau")));
    EXPECT_EQ(context.cacheHome, platform::fileUrl(tree(QStringLiteral("elsewhere-cache"))));
}

TEST_F(DiskSpaceServiceTest, WithoutAccessTheContainersAreLeftOutAndTheCheckIsPartial)
{
    tree.file(QStringLiteral("media/Vol/home/Library/Containers/app/data.bin"), QByteArray(50000, 'c'));
    tree.file(QStringLiteral("media/Vol/home/Library/Group Containers/g/data.bin"), QByteArray(50000, 'g'));
    select(volume(QStringLiteral("Vol")));
    for (const bool granted : {false, true}) {
        SCOPED_TRACE(granted ? "granted" : "not granted");
        FullDiskAccessState::setProbeForTesting([granted](const QStringList &) { return granted; });
        check();
        const Service::VolumeState &state = service.currentState();
        EXPECT_EQ(state.partial, !granted);
        ASSERT_TRUE(state.result);
        EXPECT_EQ(state.result->skippedCount, granted ? 0 : 2);
    }
}

// Run as another user by the test below: checks the volume WF_VOLUME, listed in a table of its
// own, and prints whether the check was partial and what it skipped.
TEST_F(DiskSpaceServiceTest, DISABLED_CheckAndPrint)
{
    const QString root = qEnvironmentVariable("WF_VOLUME");
    const QByteArray text = "1 0 254:0 / / ro - ext4 /dev/vda rw\n40 1 8:40 / " + root.toUtf8() + " rw - ext4 /dev/sd40 rw\n";
    mounts = std::make_unique<MountTable>(tree.file(QStringLiteral("nobody-mountinfo"), text));
    MountTable::setShared(mounts.get());
    setMediaRoots(QStringList{QFileInfo(root).absolutePath()});
    select(platform::fileUrl(root));
    ASSERT_EQ(service.selectedVolume(), platform::fileUrl(root));
    check();
    const Service::VolumeState &state = service.currentState();
    ASSERT_TRUE(state.result);
    QJsonArray skipped;
    for (const QUrl &url : state.result->skipped)
        skipped.append(url.toLocalFile());
    const QJsonObject result{{QStringLiteral("partial"), state.partial}, {QStringLiteral("skipped"), skipped}};
    std::printf("WFRESULT %s\n", QJsonDocument(result).toJson(QJsonDocument::Compact).constData());
}

TEST(DiskSpaceServiceAsAnotherUser, AFolderItCannotReadMakesTheCheckPartialAndIsNamed)
{
    const NobodyRunner nobody;
    if (!nobody.skipReason().isEmpty())
        GTEST_SKIP() << qPrintable(nobody.skipReason());
    const QString volume = nobody.folder() + QStringLiteral("/Vol");
    QDir().mkpath(volume + QStringLiteral("/open"));
    QDir().mkpath(volume + QStringLiteral("/closed/inside"));
    for (const QString &name : {QStringLiteral("/open/a.bin"), QStringLiteral("/closed/inside/b.bin")}) {
        QFile file(volume + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(3000, 'x'));
    }
    ::chmod(volume.toUtf8().constData(), 0755);
    ::chmod((volume + QStringLiteral("/open")).toUtf8().constData(), 0755);
    ::chmod((volume + QStringLiteral("/closed")).toUtf8().constData(), 0700);

    const ProcessResult child = nobody.runSelf({QStringLiteral("--gtest_also_run_disabled_tests"),
                                                QStringLiteral("--gtest_filter=DiskSpaceServiceTest.DISABLED_CheckAndPrint")},
                                               {{QStringLiteral("WF_VOLUME"), volume}}, 120000);
    QJsonObject result;
    for (const QByteArray &line : child.out.split('\n')) {
        if (line.startsWith("WFRESULT "))
            result = QJsonDocument::fromJson(line.mid(9)).object();
    }
    ASSERT_FALSE(result.isEmpty()) << child.out.constData() << child.err.constData();
    EXPECT_TRUE(result.value(QStringLiteral("partial")).toBool());
    EXPECT_EQ(result.value(QStringLiteral("skipped")).toArray(), (QJsonArray{volume + QStringLiteral("/closed")}));
}

TEST_F(DiskSpaceServiceTest, TheCacheIsReadOnceAndOnlyWhatStillExistsComesBack)
{
    const QString kept = tree.file(QStringLiteral("media/Vol/home/kept.zip"), "k");
    const QString cachePath = Service::cacheFilePath();
    const auto writeCache = [&](const QList<SpaceSuggestion> &cards) {
        Service::Cached cached{VolumeUsage{.volume = Service::startupVolume(), .name = QStringLiteral("Vol"), .total = 9000}, Service::Summary{2500, 0, 0, 0}, cards,
                               QDateTime::currentDateTimeUtc(), true};
        QFile file(cachePath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QJsonDocument(cached.toJson()).toJson());
    };
    const SpaceSuggestion gone{SpaceSuggestion::Kind::zipCopies,
                               {{platform::fileUrl(home() + QStringLiteral("/a.zip")), 1000}, {platform::fileUrl(home() + QStringLiteral("/b.zip")), 2000}}};
    const SpaceSuggestion there{SpaceSuggestion::Kind::oldDownloads, {{platform::fileUrl(kept), 10}}};

    // A damaged file changes nothing, and counts as the one read of the run.
    QFile damaged(cachePath);
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write("{\"usage\": 3");
    damaged.close();
    service.restoreCache();
    drainPools();
    QCoreApplication::processEvents();
    EXPECT_EQ(service.state(Service::startupVolume()), Service::VolumeState::blank());
    writeCache({gone, there});
    service.restoreCache();
    drainPools();
    QCoreApplication::processEvents();
    EXPECT_EQ(service.state(Service::startupVolume()), Service::VolumeState::blank()) << "read once per run";

    service.resetForTesting();
    service.restoreCache();
    ASSERT_TRUE(waitUntil([&] { return service.state(Service::startupVolume()).checkedAt.has_value(); }));
    const Service::VolumeState &restored = service.state(Service::startupVolume());
    EXPECT_EQ(restored.suggestions, QList<SpaceSuggestion>{there}) << "the card whose files are all gone does not come back";
    EXPECT_TRUE(restored.partial);
    EXPECT_EQ(restored.usage->name, QStringLiteral("Vol"));
    EXPECT_FALSE(restored.result) << "no tree until a check";

    // The prune: a restored state whose missing items take 3,000 of 2,500 scanned bytes.
    Service::VolumeState pruned = restored;
    pruned.suggestions = {gone, there};
    service.setCurrentState(pruned);
    service.pruneMissingItems();
    ASSERT_TRUE(waitUntil([&] { return service.currentState().suggestions.size() == 1; }));
    EXPECT_EQ(service.currentState().summary->scanned, 0);
    EXPECT_EQ(service.currentState().suggestions, QList<SpaceSuggestion>{there});
}

TEST_F(DiskSpaceServiceTest, CacheWritesEndInTheOrderTheyWereAskedFor)
{
    select(volume(QStringLiteral("Vol")));
    std::binary_semaphore hold(0);
    std::atomic<int> writes = 0;
    Service::setCacheWriteHookForTesting([&](const QByteArray &) {
        if (writes++ == 0)
            hold.acquire(); // the first write takes its time
    });
    const auto stateWith = [](qint64 scanned) {
        Service::VolumeState state{VolumeUsage{.name = QStringLiteral("Vol")}, false};
        state.summary = Service::Summary{scanned, 0, 0, 0};
        state.checkedAt = QDateTime::currentDateTimeUtc();
        return state;
    };
    service.setCurrentState(stateWith(111));
    service.saveCache();
    ASSERT_TRUE(waitUntil([&] { return writes.load() == 1; }));
    service.setCurrentState(stateWith(222));
    service.saveCache();
    service.setCurrentState(stateWith(333));
    service.saveCache();
    hold.release();
    ASSERT_TRUE(waitUntil([&] { return writes.load() == 2; }, 30000)) << "the waiting write was replaced, not added";
    drainPools();
    QCoreApplication::processEvents();
    QFile file(Service::cacheFilePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonObject cached = QJsonDocument::fromJson(file.readAll()).object();
    EXPECT_EQ(cached.value(QStringLiteral("summary")).toObject().value(QStringLiteral("scanned")).toInteger(), 333);
    EXPECT_EQ(writes.load(), 2);
}

TEST_F(DiskSpaceServiceTest, TheTrashIsMeasuredByTheSpaceEmptyingItFrees)
{
    QSignalSpy measured(&service, &Service::trashBytesChanged);
    service.refreshTrashSize({});
    ASSERT_TRUE(waitUntil([&] { return service.trashBytes().has_value(); }));
    EXPECT_EQ(*service.trashBytes(), 0);

    const QString files = tree.dir(QStringLiteral("media/Vol/home/.local/share/Trash/files"));
    QFile sparse(files + QStringLiteral("/sparse.img"));
    ASSERT_TRUE(sparse.open(QIODevice::WriteOnly));
    ASSERT_TRUE(sparse.resize(50 * 1024 * 1024));
    sparse.close();
    tree.file(QStringLiteral("media/Vol/home/.local/share/Trash/files/folder/a.txt"), QByteArray(1008, 'a'));
    tree.symlink(QStringLiteral("media/Vol/home/.local/share/Trash/files/folder/link"), QStringLiteral("/nowhere"));
    service.refreshTrashSize({platform::fileUrl(files)});
    ASSERT_TRUE(waitUntil([&] { return !service.isRefreshing(); }));
    // The blocks each item takes, as du counts them: a sparse file of 50 MB takes next to none.
    qint64 allocated = 0;
    for (const char *item : {"sparse.img", "folder/a.txt", "folder/link"}) {
        struct stat status {};
        ASSERT_EQ(::lstat(QFile::encodeName(files + u'/' + QLatin1String(item)).constData(), &status), 0) << item;
        allocated += qint64(status.st_blocks) * 512;
    }
    EXPECT_LT(allocated, 1024 * 1024) << "the file system keeps the hole";
    EXPECT_EQ(*service.trashBytes(), allocated);
    ASSERT_TRUE(service.bootCapacity());
    EXPECT_EQ(service.bootCapacity()->total, Service::capacityOf(tree(QStringLiteral("media/Vol")))->total);
    EXPECT_GT(service.bootCapacity()->available, 0);
}

TEST(DiskSpaceServiceTexts, ItemCounts)
{
    EXPECT_EQ(DiskSpaceService::itemCountText(0), QStringLiteral("0 items"));
    EXPECT_EQ(DiskSpaceService::itemCountText(1), QStringLiteral("1 item"));
    EXPECT_EQ(DiskSpaceService::itemCountText(2), QStringLiteral("2 items"));
}

} // namespace wf::test
