// Saved shares mounted when the app starts and when a pane finds one missing, against a
// scripted mount that counts its calls; the folder names GVfs gives its shares, read as
// untrusted input.
#include "model/MountTable.h"
#include "model/locations/ServerStore.h"
#include "network/GvfsShareFolder.h"
#include "network/InFlightMounts.h"
#include "network/ServerAutoMount.h"
#include "network/ShareReconnect.h"
#include "model/locations/VolumeRoot.h"
#include "platform/DefaultsStore.h"
#include "platform/Paths.h"
#include "remote/ServerDefaults.h"

#include "support/QtPrinters.h"
#include "support/ScriptedShareMounts.h"
#include "support/TestSupport.h"

#include <QtCore/QPromise>
#include <QtCore/QTimer>

#include <gtest/gtest.h>

#include <memory>

using namespace wf;
using namespace wf::test;

namespace {

RemoteConnection server(RemoteScheme scheme, const QString &host, const QString &path, bool onLaunch = false)
{
    RemoteConnection connection;
    connection.scheme = scheme;
    connection.host = host;
    connection.path = path;
    connection.mountOnLaunch = onLaunch;
    return connection;
}

class ServerAutoMountTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        platform::DefaultsStore::setShared(&m_defaults);
        media = m_tree.dir(QStringLiteral("mnt"));
        gvfsRoot = m_tree.dir(QStringLiteral("gvfs"));
        home = m_tree.dir(QStringLiteral("home/me"));
        setMediaRoots(QStringList{media});
        m_mountInfo = m_tree.file(QStringLiteral("mountinfo"), "28 1 254:0 / / rw - ext4 /dev/vda rw\n46 28 0:46 / " + gvfsRoot.toUtf8()
                                                                 + " rw,nosuid,nodev - fuse.gvfsd-fuse gvfsd-fuse rw\n");
        m_table = std::make_unique<MountTable>(m_mountInfo);
        MountTable::setShared(m_table.get());
        ServerAutoMount &mounts = ServerAutoMount::shared();
        mounts.clearRequests();
        mounts.forgetRequestedRemounts();
        mounts.setPasswordSourceForTesting([this](const QString &id) {
            return QtFuture::makeReadyFuture(passwords.contains(id) ? std::optional<QString>(passwords.value(id)) : std::nullopt);
        });
        ShareReconnect::shared().setPaneHooks({.movePanes = [this](const QString &from, const QString &to) { moves.append({from, to}); }});
    }

    void TearDown() override
    {
        ASSERT_TRUE(waitUntil([] { return !InFlightMounts::shared().isMounting(QStringLiteral("smb://nas/photos")); }));
        ServerAutoMount &mounts = ServerAutoMount::shared();
        mounts.setPasswordSourceForTesting({});
        mounts.clearRequests();
        mounts.forgetRequestedRemounts();
        ShareReconnect::shared().setPaneHooks({});
        ServerStore::shared().setConnections({});
        ServerDefaults::shared().setReconnectOnLaunch(true);
        MountTable::setShared(nullptr);
        setMediaRoots(std::nullopt);
        platform::DefaultsStore::setShared(nullptr);
    }

    QUrl at(const QString &relative) const { return platform::fileUrl(relative.startsWith(u'/') ? relative : media + u'/' + relative); }

    TempTree m_tree;
    QString media;
    QString gvfsRoot;
    QString home;
    QHash<QString, QString> passwords;
    QList<std::pair<QString, QString>> moves;

private:
    platform::MemoryDefaultsStore m_defaults;
    QString m_mountInfo;
    std::unique_ptr<MountTable> m_table;
};

} // namespace

TEST_F(ServerAutoMountTest, LaunchMountsEachMarkedShareOnceAndNeverAnInAppServer)
{
    test::ScriptedShareMounts gvfs;
    gvfs.hold = true; // the first mount still runs when the second record of its share asks
    RemoteConnection photos = server(RemoteScheme::smb, QStringLiteral("nas"), QStringLiteral("/photos"), true);
    photos.user = QStringLiteral("anna");
    passwords.insert(photos.id(), QStringLiteral("secret"));
    RemoteConnection samePhotos = server(RemoteScheme::smb, QStringLiteral("NAS"), QStringLiteral("/Photos/2024"), true);
    samePhotos.name = QStringLiteral("This year");
    ServerStore::shared().setConnections({
        photos,
        server(RemoteScheme::sftp, QStringLiteral("shell.example"), QStringLiteral("/home"), true),
        server(RemoteScheme::webdav, QStringLiteral("unmarked.example"), QStringLiteral("/dav")),
        samePhotos,
        server(RemoteScheme::davs, QStringLiteral("cloud.example"), QStringLiteral("/remote.php/dav"), true),
    });

    ServerDefaults::shared().setReconnectOnLaunch(false);
    ServerAutoMount::shared().mountSavedServersAtLaunch();
    EXPECT_TRUE(gvfs.calls.isEmpty()) << "the setting is off";

    ServerDefaults::shared().setReconnectOnLaunch(true);
    ServerAutoMount::shared().mountSavedServersAtLaunch();
    ASSERT_TRUE(waitUntil([&] { return gvfs.calls.size() == 2; }));
    gvfs.release();
    ASSERT_TRUE(waitUntil([] { return !InFlightMounts::shared().isMounting(QStringLiteral("davs://cloud.example/remote.php/dav")); }));
    EXPECT_EQ(gvfs.urls(), (QStringList{"smb://nas/photos", "https://cloud.example/remote.php/dav"}))
        << "in store order, the second record of the photos share joining the first";
    EXPECT_EQ(gvfs.calls.at(0).user, QStringLiteral("anna"));
    EXPECT_EQ(gvfs.calls.at(0).password, QStringLiteral("secret"));
    EXPECT_EQ(gvfs.calls.at(1).password, std::nullopt) << "no saved password is no error";
}

TEST_F(ServerAutoMountTest, TheSettingNeverWrittenReadsAsOn)
{
    platform::MemoryDefaultsStore empty;
    platform::DefaultsStore::setShared(&empty);
    EXPECT_TRUE(ServerDefaults().reconnectOnLaunch());
}

TEST_F(ServerAutoMountTest, AMissingShareIsMountedOnceFromTheFirstSavedServerOfItsName)
{
    test::ScriptedShareMounts gvfs;
    gvfs.root = m_tree.dir(QStringLiteral("gvfs-elsewhere"));
    RemoteConnection team = server(RemoteScheme::smb, QStringLiteral("nas"), QStringLiteral("/Team Files"));
    team.port = 4450;
    ServerStore::shared().setConnections({
        server(RemoteScheme::sftp, QStringLiteral("shell.example"), QStringLiteral("/photos")),
        server(RemoteScheme::smb, QStringLiteral("nas"), QStringLiteral("/photos")),
        server(RemoteScheme::smb, QStringLiteral("backup"), QStringLiteral("/Photos")),
        team,
    });
    const QString share = gvfsRoot + QStringLiteral("/smb-share:port=4450,server=nas,share=team%20files");
    // GVfs names a share's folder the same way each time it mounts it.
    gvfs.answer = [&, elsewhere = gvfs.answer](const QUrl &url) {
        return url.port() == 4450 ? InFlightMounts::Mounted(platform::fileUrl(share)) : elsewhere(url);
    };

    struct Case {
        const char *name;
        QString location;
        QStringList mounted; // the mount calls the request adds
    };
    const Case cases[] = {
        {"a volume folder of a saved share", at(QStringLiteral("Photos/2024")).toLocalFile(), {"smb://nas/photos"}},
        {"the same share again, spelt otherwise", at(QStringLiteral("photos")).toLocalFile(), {}},
        {"the media root alone", media, {}},
        {"a folder under home", home + QStringLiteral("/Photos"), {}},
        {"a name no saved share has", at(QStringLiteral("Music/a")).toLocalFile(), {}},
        {"a GVfs share folder that is not mounted", share + QStringLiteral("/docs"), {"smb://nas:4450/Team Files"}},
        {"the same GVfs share again", share, {}},
        {"a host that is a path", gvfsRoot + QStringLiteral("/smb-share:server=../x,share=a"), {}},
        {"a share holding a slash", gvfsRoot + QStringLiteral("/smb-share:server=nas,share=a%2Fb"), {}},
        {"a key given twice", gvfsRoot + QStringLiteral("/smb-share:server=nas,server=evil,share=photos"), {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const qsizetype before = gvfs.calls.size();
        ServerAutoMount::shared().remountSavedShare(platform::fileUrl(c.location));
        if (!c.mounted.isEmpty()) {
            ASSERT_TRUE(waitUntil([&] { return gvfs.calls.size() == before + c.mounted.size(); }));
        }
        EXPECT_EQ(gvfs.urls().mid(before), c.mounted);
    }
    EXPECT_EQ(ServerAutoMount::shared().requestedRemounts(),
              (QSet<QString>{"photos", "smb-share:port=4450,server=nas,share=team%20files"}))
        << "a location no saved server matches records nothing";
    EXPECT_EQ(moves, (QList<std::pair<QString, QString>>{{media + QStringLiteral("/Photos"), gvfs.root + QStringLiteral("/smb-share:server=nas")}}))
        << "the volume's panes follow the share to GVfs's folder; the GVfs share came back where it was";

    // A share that is saved later is tried at the next failure.
    ServerStore::shared().setConnections(ServerStore::shared().connections() << server(RemoteScheme::webdav, QStringLiteral("music.example"), QStringLiteral("/music")));
    ServerAutoMount::shared().remountSavedShare(at(QStringLiteral("Music/a")));
    ASSERT_TRUE(waitUntil([&] { return gvfs.calls.size() == 3; }));
    EXPECT_EQ(gvfs.calls.last().url, QStringLiteral("http://music.example/music"));
}

TEST_F(ServerAutoMountTest, GvfsFolderNamesAreReadAsUntrustedInput)
{
    struct Case {
        const char *name;
        QString folder;
        std::optional<GvfsShareFolder> read;
    };
    GvfsShareFolder team{RemoteScheme::smb, QStringLiteral("nas"), QStringLiteral("team files"), {}, 4450, std::nullopt};
    GvfsShareFolder dav{RemoteScheme::davs, QStringLiteral("cloud.example"), {}, QStringLiteral("/remote.php/dav"), std::nullopt,
                        QStringLiteral("anna")};
    const Case cases[] = {
        {"smb with a port", QStringLiteral("smb-share:port=4450,server=nas,share=team%20files"), team},
        {"dav over TLS with a user", QStringLiteral("dav:host=cloud.example,ssl=true,user=anna,prefix=%2Fremote.php%2Fdav"), dav},
        {"a host that is a path", QStringLiteral("smb-share:server=../x,share=a"), std::nullopt},
        {"a share holding a slash", QStringLiteral("smb-share:server=nas,share=a%2Fb"), std::nullopt},
        {"a name of 2,000 bytes", QStringLiteral("smb-share:server=nas,share=") + QString(1974, u'a'), std::nullopt},
        {"a key given twice", QStringLiteral("smb-share:server=nas,server=evil,share=a"), std::nullopt},
        {"host and server both", QStringLiteral("smb-share:server=nas,host=evil,share=a"), std::nullopt},
        {"a prefix climbing out", QStringLiteral("dav:host=h,prefix=%2Fa%2F..%2Fb"), std::nullopt},
        {"a prefix not from the top", QStringLiteral("dav:host=h,prefix=a"), std::nullopt},
        {"a NUL", QStringLiteral("smb-share:server=nas,share=a%00b"), std::nullopt},
        {"a line break", QStringLiteral("smb-share:server=nas,share=a%0Ab"), std::nullopt},
        {"port zero", QStringLiteral("smb-share:server=nas,share=a,port=0"), std::nullopt},
        {"port too high", QStringLiteral("smb-share:server=nas,share=a,port=65536"), std::nullopt},
        {"port with a sign", QStringLiteral("smb-share:server=nas,share=a,port=+445"), std::nullopt},
        {"no share", QStringLiteral("smb-share:server=nas"), std::nullopt},
        {"a pair without a value sign", QStringLiteral("smb-share:server=nas,share"), std::nullopt},
        {"not UTF-8", QStringLiteral("smb-share:server=nas,share=%FF"), std::nullopt},
        {"another backend", QStringLiteral("sftp:host=nas"), std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(parseGvfsShareFolder(c.folder), c.read);
    }
    EXPECT_EQ(team.displayName(), QStringLiteral("team files"));
    EXPECT_EQ(dav.displayName(), QStringLiteral("dav"));
}

TEST_F(ServerAutoMountTest, AShareFolderTheTableListsIsNotMissing)
{
    const QString folder = gvfsRoot + QStringLiteral("/smb-share:server=nas,share=photos");
    EXPECT_TRUE(missingGvfsShare(folder + QStringLiteral("/a")).has_value());
    EXPECT_FALSE(missingGvfsShare(gvfsRoot).has_value()) << "the root itself";
    // GVfs serves the share: a row at its folder.
    MountTable table(m_tree.file(QStringLiteral("mountinfo2"), "28 1 254:0 / / rw - ext4 /dev/vda rw\n"
                                 "46 28 0:46 / " + gvfsRoot.toUtf8() + " rw - fuse.gvfsd-fuse gvfsd-fuse rw\n"
                                 "47 46 0:47 / " + folder.toUtf8() + " rw - cifs //nas/photos rw\n"));
    MountTable::setShared(&table);
    EXPECT_FALSE(missingGvfsShare(folder + QStringLiteral("/a")).has_value());
    MountTable::setShared(nullptr);
}

TEST_F(ServerAutoMountTest, AMountWaitsForAPasswordReadWhileTheWindowsGoOn)
{
    test::ScriptedShareMounts gvfs;
    RemoteConnection photos = server(RemoteScheme::smb, QStringLiteral("nas"), QStringLiteral("/photos"));
    ServerStore::shared().setConnections({photos});
    QPromise<std::optional<QString>> unlocking;
    unlocking.start();
    ServerAutoMount::shared().setPasswordSourceForTesting([&](const QString &) { return unlocking.future(); });

    ServerAutoMount::shared().remountSavedShare(at(QStringLiteral("photos/x")));
    int turns = 0;
    QTimer ticking;
    QObject::connect(&ticking, &QTimer::timeout, [&] { ++turns; });
    ticking.start(1);
    EXPECT_TRUE(waitUntil([&] { return turns >= 5; })) << "the GUI thread turns while the keyring waits";
    EXPECT_TRUE(gvfs.calls.isEmpty());

    unlocking.addResult(std::optional<QString>(QStringLiteral("secret")));
    unlocking.finish();
    ASSERT_TRUE(waitUntil([&] { return gvfs.calls.size() == 1; }));
    EXPECT_EQ(gvfs.calls.first().password, QStringLiteral("secret"));
}
