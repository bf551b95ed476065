// What the cloud state comes to with the system probe, which has nothing to report on Linux.

#include "ListingSupport.h"

#include "model/FileItemReader.h"
#include "model/cloud/CloudProvidersService.h"
#include "model/cloud/ICloudStatusService.h"
#include "model/locations/CloudBadgeState.h"
#include "platform/DefaultsStore.h"
#include "platform/Paths.h"
#include "support/TestSupport.h"

#include <QtCore/QDir>

#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <unistd.h>

using namespace wf;
using namespace wf::test;

namespace {

// Reports every open of the watched folders and of the files directly in them: the kernel's
// own account of what was read.
class OpenRecorder
{
public:
    explicit OpenRecorder(const QStringList &folders) : m_fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        for (const QString &folder : folders)
            m_folders.insert(::inotify_add_watch(m_fd, folder.toUtf8().constData(), IN_OPEN), folder);
    }
    ~OpenRecorder() { ::close(m_fd); }

    /// The folders opened, and the files in them, since the last call.
    QStringList opened()
    {
        QStringList paths;
        alignas(struct inotify_event) char buffer[16384];
        for (;;) {
            const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
            if (n <= 0)
                return paths;
            for (ssize_t offset = 0; offset < n;) {
                const auto *event = reinterpret_cast<const struct inotify_event *>(buffer + offset);
                offset += ssize_t(sizeof(struct inotify_event) + event->len);
                const QString folder = m_folders.value(event->wd);
                paths.append(event->len ? folder + QLatin1Char('/') + QString::fromUtf8(event->name) : folder);
            }
        }
    }

private:
    int m_fd;
    QHash<int, QString> m_folders;
};

class LinuxCloudProbe : public ::testing::Test
{
protected:
    LinuxCloudProbe()
    {
        platform::DefaultsStore::setShared(&defaults);
        ICloudStatusService::setShared(&service);
        for (const QString &folder : {storageFolder, dropbox}) {
            QDir().mkpath(folder + QStringLiteral("/Sub"));
            writeRaw((folder + QStringLiteral("/report.pdf")).toUtf8(), "pdf");
            writeRaw((folder + QStringLiteral("/Sub/notes.txt")).toUtf8(), "notes");
        }
        CloudProvidersService::replaceProviderRoots({dropbox});
    }
    ~LinuxCloudProbe() override
    {
        CloudProvidersService::replaceProviderRoots({});
        CloudProvidersService::shared().setDomains({});
        ICloudStatusService::setShared(nullptr);
        platform::DefaultsStore::setShared(nullptr);
        QDir(home + QStringLiteral("/CloudStorage")).removeRecursively();
        QDir(dropbox).removeRecursively();
    }

    const QString home = platform::canonicalPath(QDir::homePath());
    const QString storageFolder = home + QStringLiteral("/CloudStorage/OneDrive-Personal");
    const QString dropbox = home + QStringLiteral("/Dropbox");
    platform::MemoryDefaultsStore defaults;
    ICloudStatusService service;
};

} // namespace

TEST_F(LinuxCloudProbe, CloudStorageItemsHaveNoCloudStateAndProviderItemsAreSynced)
{
    ASSERT_EQ(CloudProvidersService::cloudStorageRoot(), home + QStringLiteral("/CloudStorage"));
    struct Case {
        const char *name;
        QString folder;
        std::optional<bool> evicted;
        std::optional<CloudBadgeState> badge;
    };
    const Case cases[] = {
        {"a folder of the CloudStorage root", storageFolder, std::nullopt, std::nullopt},
        {"a provider folder outside it", dropbox, false, CloudBadgeState(CloudBadgeState::Kind::synced)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(ICloudStatusService::isCloudLocation(QUrl::fromLocalFile(c.folder + QStringLiteral("/report.pdf"))));
        const FileItemReader::Listing listing = FileItemReader::listFolderNow(QUrl::fromLocalFile(c.folder), false, false);
        ASSERT_TRUE(listing.has_value());
        ASSERT_EQ(listing->size(), 2);
        for (const FileItem &item : *listing) {
            SCOPED_TRACE(qPrintable(item.name));
            EXPECT_EQ(item.isCloudEvicted, c.evicted);
            EXPECT_EQ(CloudBadgeState::forItem(item), c.badge);
        }
    }
    EXPECT_TRUE(service.watched().isEmpty()) << "nothing is cloud-only, so nothing is watched";
}

TEST_F(LinuxCloudProbe, RefreshReadsNoFolder)
{
    CloudProvidersService::shared().setDomains({{QStringLiteral("OneDrive-Personal"), QUrl::fromLocalFile(storageFolder), {}},
                                                {QStringLiteral("Dropbox"), QUrl::fromLocalFile(dropbox), {}}});
    OpenRecorder opens({storageFolder, storageFolder + QStringLiteral("/Sub"), dropbox, dropbox + QStringLiteral("/Sub")});

    service.refresh(true);
    EXPECT_FALSE(service.isScanning()) << "applied at once";
    EXPECT_TRUE(service.hasScanned());
    EXPECT_TRUE(service.evictedPaths().isEmpty());
    QCoreApplication::processEvents();
    EXPECT_EQ(opens.opened(), QStringList()) << "the system probe reports nothing, so nothing is walked";

    // The recorder does see a walk: a probe that tracks cloud items reads the provider folders.
    FakeCloudProbe tracking;
    ICloudStatusService other;
    other.refresh(true);
    ASSERT_TRUE(waitUntil([&] { return !other.isScanning(); }));
    const QStringList walked = opens.opened();
    EXPECT_TRUE(walked.contains(dropbox)) << qPrintable(walked.join(u'\n'));
    EXPECT_TRUE(walked.contains(storageFolder + QStringLiteral("/Sub"))) << qPrintable(walked.join(u'\n'));
}

TEST_F(LinuxCloudProbe, ARemovalFailsAtOnce)
{
    const QUrl file = QUrl::fromLocalFile(dropbox + QStringLiteral("/report.pdf"));
    const qint64 before = service.version();
    service.removeDownload(file, false);
    EXPECT_TRUE(service.evicting().isEmpty());
    EXPECT_TRUE(service.evictedPaths().isEmpty());
    EXPECT_EQ(service.version(), before + 2) << "started and finished";
    service.removeDownload(QUrl::fromLocalFile(dropbox), true);
    EXPECT_TRUE(service.evicting().isEmpty());
    EXPECT_FALSE(service.hasEvictedDescendant(QUrl::fromLocalFile(home)));
}

TEST_F(LinuxCloudProbe, TheDriveRootListingIsEmpty)
{
    QFuture<QList<FileItem>> items = ICloudStatusService::iCloudDriveRootItems(true);
    items.waitForFinished();
    EXPECT_TRUE(items.result().isEmpty());
    EXPECT_TRUE(ICloudStatusService::appContainerItems({}).isEmpty());
}
