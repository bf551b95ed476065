/*
 * Checks three questions asked about a URL: is it a protected standard folder, does it lie on a
 * remote or network mount, and can it be played as media. Table cases pair a URL with the expected
 * answer, and the case's name or URL is printed on failure. The first two answers depend on
 * process-wide state, namely HOME, XDG_CONFIG_HOME and the shared MountTable, so a test has to set
 * that state before it asks and put it back before it ends.
 */
#include "model/locations/LocationPredicates.h"

#include "model/MountTable.h"
#include "platform/Paths.h"
#include "platform/UserFolders.h"
#include "support/TestSupport.h"

#include <QtCore/QDir>
#include <QtCore/QMimeDatabase>

#include <gtest/gtest.h>

using namespace wf;

namespace {

// Points HOME and XDG_CONFIG_HOME at a fresh folder for one test, and back afterwards.
class TempHome
{
public:
    // A null userDirs writes no user-dirs.dirs, while an empty but non-null array writes an empty
    // file, hence isNull() and not isEmpty(). The old values are saved in the initialiser list,
    // before qputenv() replaces them.
    explicit TempHome(const QByteArray &userDirs = {})
        : m_oldHome(qgetenv("HOME")), m_oldConfig(qgetenv("XDG_CONFIG_HOME"))
    {
        // The canonical form matters because path() builds the expected paths from it as plain
        // text; if the temporary folder were reached through a link, two spellings of one folder
        // could compare unequal.
        m_home = platform::canonicalPath(m_tree.dir(QStringLiteral("home/me")));
        if (!userDirs.isNull())
            m_tree.file(QStringLiteral("home/me/.config/user-dirs.dirs"), userDirs);
        qputenv("HOME", m_home.toUtf8());
        qputenv("XDG_CONFIG_HOME", (m_home + QStringLiteral("/.config")).toUtf8());
    }
    ~TempHome()
    {
        // This body runs before the members are destroyed, so HOME stops naming the tree before
        // m_tree goes away.
        qputenv("HOME", m_oldHome);
        qputenv("XDG_CONFIG_HOME", m_oldConfig);
    }
    // Joins without normalising, so "Desktop/Work/../.." reaches the predicate with its dots
    // intact. An empty argument gives the home folder with no slash at the end.
    QString path(const QString &relative = {}) const { return relative.isEmpty() ? m_home : m_home + u'/' + relative; }

private:
    wf::test::TempTree m_tree;
    QByteArray m_oldHome;
    QByteArray m_oldConfig;
    QString m_home;
};

// Of the eight entries, five name a usable folder: Desktop, Downloads, Dokumente, /srv/music and
// My "Pics". Templates and Public both come out as the home folder, one with a slash at the end
// and one without, and the Videos entry is neither absolute nor below $HOME. The quotes around
// Pics are still escaped in the file's text, so the parser has to undo the backslashes.
const QByteArray kUserDirs =
    "# written by xdg-user-dirs-update\n"
    "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
    "XDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n"
    "XDG_TEMPLATES_DIR=\"$HOME/\"\n"
    "XDG_PUBLICSHARE_DIR=\"$HOME\"\n"
    "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n"
    "XDG_MUSIC_DIR=\"/srv/music\"\n"
    "XDG_PICTURES_DIR=\"$HOME/My \\\"Pics\\\"\"\n"
    "XDG_VIDEOS_DIR=relative/path\n";

} // namespace

TEST(LocationPredicates, ProtectedStandardLocations)
{
    // The configured folders are not created on disk here: an entry in user-dirs.dirs counts
    // without its folder, unlike the defaults in the next test.
    TempHome home(kUserDirs);
    struct Case {
        const char *name;
        QUrl url;
        bool expected;
    };
    const Case cases[] = {
        {"root", QUrl::fromLocalFile(QStringLiteral("/")), true},
        {"/usr", QUrl::fromLocalFile(QStringLiteral("/usr")), true},
        {"/home", QUrl::fromLocalFile(QStringLiteral("/home")), true},
        {"/etc with a slash", QUrl::fromLocalFile(QStringLiteral("/etc/")), true},
        {"/usr/local", QUrl::fromLocalFile(QStringLiteral("/usr/local")), false},
        {"/tmp/x", QUrl::fromLocalFile(QStringLiteral("/tmp/x")), false},
        {"another user's home", QUrl::fromLocalFile(QStringLiteral("/home/other")), false},
        {"other case", QUrl::fromLocalFile(QStringLiteral("/USR")), false},
        {"macOS-only folder", QUrl::fromLocalFile(QStringLiteral("/Applications")), false},
        {"the home folder", QUrl::fromLocalFile(home.path()), true},
        {"Desktop", QUrl::fromLocalFile(home.path(QStringLiteral("Desktop"))), true},
        {"a folder inside Desktop", QUrl::fromLocalFile(home.path(QStringLiteral("Desktop/Work"))), false},
        {"configured Documents", QUrl::fromLocalFile(home.path(QStringLiteral("Dokumente"))), true},
        {"unconfigured Documents", QUrl::fromLocalFile(home.path(QStringLiteral("Documents"))), false},
        {"absolute entry", QUrl::fromLocalFile(QStringLiteral("/srv/music")), true},
        {"escaped quotes", QUrl::fromLocalFile(home.path(QStringLiteral("My \"Pics\""))), true},
        {"relative entry is ignored", QUrl::fromLocalFile(home.path(QStringLiteral("relative/path"))), false},
        {"~/.config", QUrl::fromLocalFile(home.path(QStringLiteral(".config"))), true},
        {"~/.local", QUrl::fromLocalFile(home.path(QStringLiteral(".local"))), true},
        {"~/.cache", QUrl::fromLocalFile(home.path(QStringLiteral(".cache"))), true},
        {"~/.local/share", QUrl::fromLocalFile(home.path(QStringLiteral(".local/share"))), false},
        {"parent components", QUrl::fromLocalFile(home.path(QStringLiteral("Desktop/Work/../.."))), true},
        {"a server's root", QUrl(QStringLiteral("sftp://host/")), true},
        {"a server without a path", QUrl(QStringLiteral("sftp://host")), false},
        {"a file URL without a path", QUrl(QStringLiteral("file:")), false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(isProtectedStandardLocation(c.url), c.expected) << c.name;
    // An entry equal to the home folder adds nothing beyond the home folder itself.
    EXPECT_EQ(protectedHomeFolderPaths().size(), 8);
}

TEST(LocationPredicates, StandardFoldersAreTheDefaultsWhereUserDirsSaysNothing)
{
    // Pictures is missing here to show that a default needs its folder on disk. Docs is the
    // reverse: it exists in each case but is no default name, so it counts just where
    // user-dirs.dirs names it.
    const QStringList made = {QStringLiteral("Desktop"), QStringLiteral("Documents"), QStringLiteral("Downloads"), QStringLiteral("Music"),
                              QStringLiteral("Public"), QStringLiteral("Templates"), QStringLiteral("Videos"), QStringLiteral("Docs")};
    struct Case {
        const char *name;
        QByteArray userDirs; ///< null: no file at all
        QStringList list;    ///< key=folder, in order
        QStringList unprotected;
    };
    // The file's own order comes first, then the keys it leaves out in their default order. In the
    // second case DOCUMENTS and MUSIC lead because the file names them, and DESKTOP, DOWNLOAD and
    // the others follow. In the third, DESKTOP and TEMPLATES point at the home folder, which
    // switches the key off, while the relative VIDEOS entry is treated as unset and falls back to
    // its default.
    const Case cases[] = {
        {"no file: every default that is there (Pictures is not)",
         QByteArray(),
         {QStringLiteral("DESKTOP=Desktop"), QStringLiteral("DOWNLOAD=Downloads"), QStringLiteral("TEMPLATES=Templates"),
          QStringLiteral("PUBLICSHARE=Public"), QStringLiteral("DOCUMENTS=Documents"), QStringLiteral("MUSIC=Music"),
          QStringLiteral("VIDEOS=Videos")},
         {QStringLiteral("Pictures"), QStringLiteral("Docs")}},
        {"a file naming some: its folders, then the defaults of the keys it leaves out",
         "XDG_DOCUMENTS_DIR=\"$HOME/Docs\"\nXDG_MUSIC_DIR=\"$HOME/Music\"\n",
         {QStringLiteral("DOCUMENTS=Docs"), QStringLiteral("MUSIC=Music"), QStringLiteral("DESKTOP=Desktop"), QStringLiteral("DOWNLOAD=Downloads"),
          QStringLiteral("TEMPLATES=Templates"), QStringLiteral("PUBLICSHARE=Public"), QStringLiteral("VIDEOS=Videos")},
         {QStringLiteral("Documents"), QStringLiteral("Pictures")}},
        {"an entry set to the home folder means none, and takes no default",
         "XDG_DESKTOP_DIR=\"$HOME/\"\nXDG_TEMPLATES_DIR=\"$HOME\"\nXDG_VIDEOS_DIR=relative\n",
         {QStringLiteral("DOWNLOAD=Downloads"), QStringLiteral("PUBLICSHARE=Public"), QStringLiteral("DOCUMENTS=Documents"),
          QStringLiteral("MUSIC=Music"), QStringLiteral("VIDEOS=Videos")},
         {QStringLiteral("Desktop"), QStringLiteral("Templates"), QStringLiteral("Docs")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new home per case keeps the folders made for one case from serving as defaults in the
        // next.
        TempHome home(c.userDirs);
        for (const QString &folder : made)
            ASSERT_TRUE(QDir().mkpath(home.path(folder)));
        QStringList list;
        for (const platform::UserFolder &folder : platform::userFolders()) {
            // The list keeps just the last component, so the parent is checked here; a folder of
            // the right name elsewhere would otherwise pass.
            EXPECT_EQ(platform::deletingLastPathComponent(folder.path), home.path());
            list << folder.key + u'=' + platform::lastPathComponent(folder.path);
        }
        EXPECT_EQ(list, c.list);
        for (const QString &entry : c.list) {
            // Cuts the key off: in "DOCUMENTS=Docs" the sign is at index 9, so mid(10) gives
            // "Docs".
            const QString folder = entry.mid(entry.indexOf(u'=') + 1);
            EXPECT_TRUE(isProtectedStandardLocation(QUrl::fromLocalFile(home.path(folder)))) << qPrintable(folder);
        }
        for (const QString &folder : c.unprotected)
            EXPECT_FALSE(isProtectedStandardLocation(QUrl::fromLocalFile(home.path(folder)))) << qPrintable(folder);
        EXPECT_TRUE(isProtectedStandardLocation(QUrl::fromLocalFile(home.path(QStringLiteral(".cache")))));
        EXPECT_TRUE(isProtectedStandardLocation(QUrl::fromLocalFile(home.path())));
    }

    // A default folder made later counts from then on, within the same clock tick too.
    TempHome later;
    // The answers follow back to back, false, true, false, so one remembered from the call before
    // would fail, both when the folder appears and when it is removed.
    EXPECT_FALSE(isProtectedStandardLocation(QUrl::fromLocalFile(later.path(QStringLiteral("Pictures")))));
    ASSERT_TRUE(QDir().mkpath(later.path(QStringLiteral("Pictures"))));
    EXPECT_TRUE(isProtectedStandardLocation(QUrl::fromLocalFile(later.path(QStringLiteral("Pictures")))));
    ASSERT_TRUE(QDir().rmdir(later.path(QStringLiteral("Pictures"))));
    EXPECT_FALSE(isProtectedStandardLocation(QUrl::fromLocalFile(later.path(QStringLiteral("Pictures")))));
}

TEST(LocationPredicates, RemoteOrNetworkMount)
{
    wf::test::TempTree tree;
    // In these lines the fifth field is the mount point and the word after the dash is the file
    // system type: ext4 on / is local, while cifs and fuse.gvfsd-fuse count as network mounts.
    MountTable table(tree.file(QStringLiteral("mountinfo"),
                               "28 1 254:0 / / rw - ext4 /dev/vda rw\n"
                               "40 28 0:40 / /mnt/nas rw - cifs //nas/share rw\n"
                               "41 28 0:41 / /run/user/1000/gvfs rw - fuse.gvfsd-fuse gvfsd-fuse rw\n"));
    // The shared pointer refers to a table on this stack, so it is reset at the end of the test.
    // The checks in between are EXPECT, which do not return early and so cannot skip the reset.
    MountTable::setShared(&table);
    struct Case {
        const char *url;
        bool expected;
    };
    // Some schemes are remote by themselves, while smb, davs and https give false; a file URL is
    // judged by its mount. /mnt/nas/photos/a.jpg lies below /mnt/nas, whereas /mnt/nasty merely
    // shares its first letters and falls to the ext4 root. FTPS matches because QUrl lowercases
    // the scheme.
    const Case cases[] = {
        {"wrenfold-device://00008110/DCIM", true},
        {"sftp://me@host/home/me", true},
        {"ftp://host/", true},
        {"FTPS://host/pub", true},
        {"smb://nas/share", false},
        {"davs://dav.example/files", false},
        {"https://example.com/", false},
        {"file:///mnt/nas", true},
        {"file:///mnt/nas/photos/a.jpg", true},
        {"file:///run/user/1000/gvfs/smb-share:server=nas,share=x/f", true},
        {"file:///mnt/nasty", false},
        {"file:///home/me", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(isRemoteOrNetworkMount(QUrl(QString::fromUtf8(c.url))), c.expected) << c.url;
    MountTable::setShared(nullptr);
}

TEST(LocationPredicates, PlayableMedia)
{
    struct Case {
        const char *url;
        bool expected;
    };
    // The test creates none of these files, so the name has to decide, with the extension's case
    // ignored. ".mp4" is a name that starts with a dot, not an extension. A playable name on sftp
    // or inside an archive is still refused, because the URL is not a local file.
    const Case cases[] = {
        {"file:///m/clip.mp4", true},     {"file:///m/clip.MOV", true},   {"file:///m/clip.m4v", true},
        {"file:///m/clip.webm", true},    {"file:///m/clip.mkv", true},   {"file:///m/clip.ogv", true},
        {"file:///m/song.mp3", true},     {"file:///m/song.aac", true},   {"file:///m/song.m4a", true},
        {"file:///m/song.flac", true},    {"file:///m/song.opus", true},  {"file:///m/song.wav", true},
        {"file:///m/song.aiff", true},    {"file:///m/song.ogg", true},
        {"file:///m/clip.ts", false},     {"file:///m/clip.TS", false},   {"file:///m/clip.cts", false},
        {"file:///m/clip.avi", false},    {"file:///m/song.mid", false},  {"file:///m/photo.jpg", false},
        {"file:///m/noext", false},       {"file:///m/x.unknownext", false}, {"file:///m/.mp4", false},
        {"sftp://host/m/clip.mp4", false}, {"wrenfold-archive:///a.zip/clip.mp4", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(isPlayableMedia(QUrl(QString::fromUtf8(c.url))), c.expected) << c.url;
    // Every listed type is one the MIME database knows, so none is dead weight.
    QMimeDatabase db;
    // mimeTypeForName() returns an invalid type for a name it does not know, so a misspelt entry
    // fails here.
    for (const QString &type : playableAudiovisualTypes())
        EXPECT_TRUE(db.mimeTypeForName(type).isValid()) << type.toStdString();
}
