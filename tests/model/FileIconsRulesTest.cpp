// The rules that decide which icon stands for an item, on real folders, a desktop session of the
// test's own, a mount table fixture, and layers that count every disk access.

#include "model/icons/FileIcons.h"

#include "ListingSupport.h"
#include "model/FileItem.h"
#include "model/MountTable.h"
#include "platform/IconThemeLookup.h"
#include "platform/MimeApplications.h"
#include "platform/Paths.h"
#include "support/DesktopSandbox.h"
#include "support/TestSupport.h"
#include "ui/ThemeService.h"

#include <QtCore/QBuffer>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace wf;
using test::DesktopSandbox;

namespace {

// Builds the expected icons from the installed theme. A missing name fails the test but does not
// stop it: the caller goes on with a null icon, so a second mismatch may follow from the first.
IconImage themed(const char *name)
{
    const std::optional<IconImage> icon = IconImage::fromTheme(QString::fromUtf8(name));
    EXPECT_TRUE(icon.has_value()) << "the installed themes lack " << name;
    return icon.value_or(IconImage());
}

// Encodes an 8x8 picture of one colour in memory, ready to be written out as an icon file that is
// easy to tell from a theme icon.
QByteArray pngBytes(QRgb colour)
{
    QImage image(8, 8, QImage::Format_ARGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Formats one line as in /proc/self/mountinfo, where a space inside a path is written as \040
// because spaces separate the fields. For example id 101, /x/disk, ext4 and /dev/sdz1 give "101 1
// 0:101 / /x/disk rw - ext4 /dev/sdz1 rw". The last three values go into one arg() call, so a
// percent sign in a path is not taken for a placeholder.
QByteArray mountLine(int id, const QString &point, const char *type, const char *source)
{
    QString escaped = point;
    escaped.replace(u' ', QStringLiteral("\\040"));
    return QStringLiteral("%1 1 0:%1 / %2 rw - %3 %4 rw\n").arg(id).arg(escaped, QLatin1String(type), QLatin1String(source)).toUtf8();
}

// Gives the path for an icon kept as a file and only the size for one kept as pixels, so two
// different pictures of the same size read alike in a failure message.
QString describe(const IconImage &icon)
{
    if (icon.isFile())
        return icon.file;
    return icon.image.isNull() ? QStringLiteral("(null)") : QStringLiteral("(image %1x%2)").arg(icon.image.width()).arg(icon.image.height());
}

} // namespace

namespace wf {
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// IconImage and outside the unnamed one.
void PrintTo(const IconImage &icon, std::ostream *os)
{
    *os << describe(icon).toStdString();
}
} // namespace wf

// Members are initialised in declaration order, and the later ones need the earlier: the tree
// gives the folders, the folders go into the mountinfo file, and the table is built from that
// file. Reordering them would use members that do not exist yet.
class FileIconsRules : public ::testing::Test
{
protected:
    // The theme lookup is process-wide and keeps the folders it found first: make it before the
    // sandbox changes XDG_DATA_DIRS, so that it never holds the sandbox's (temporary) links.
    platform::IconThemeLookup &m_lookup = platform::IconThemeLookup::shared();
    DesktopSandbox m_desktop;
    test::TempTree m_tree;
    // These three are ordinary directories. They count as mount points only through the lines in
    // m_mountInfo, so nothing has to be mounted to run the tests.
    QString m_share = m_tree.dir(QStringLiteral("share"));
    QString m_disk = m_tree.dir(QStringLiteral("disk"));
    QString m_ram = m_tree.dir(QStringLiteral("ram"));
    // One mount for each outcome: cifs is a remote volume, ext4 a local one, and tmpfs is no
    // volume at all.
    QString m_mountInfo = m_tree.file(QStringLiteral("mountinfo"),
                                      mountLine(100, m_share, "cifs", "//nas/share") + mountLine(101, m_disk, "ext4", "/dev/sdz1")
                                          + mountLine(102, m_ram, "tmpfs", "tmpfs"));
    MountTable m_mounts{m_mountInfo};
    QString m_editorIcon = m_tree.file(QStringLiteral("icons/editor.png"), pngBytes(qRgba(200, 20, 20, 255)));

    void SetUp() override
    {
        // The fixture's table is put in place before the cache is emptied, so icons made under
        // another mount table cannot answer for this test's paths.
        MountTable::setShared(&m_mounts);
        FileIcons::clearAll();
        platform::MimeApplications::shared().reload();
    }
    void TearDown() override
    {
        // TearDown() runs before the members are destroyed, so the shared pointer to m_mounts is
        // dropped while the table still exists. The cache is emptied as well, because its icons
        // belong to paths in a temporary tree.
        MountTable::setShared(nullptr);
        FileIcons::clearAll();
        platform::MimeApplications::shared().reload();
    }

    /// Installs a text editor that opens plain text (and, as a parent type, C sources).
    void installEditor(const QString &id = QStringLiteral("wf-editor.desktop"))
    {
        m_desktop.application(m_desktop.userApplications(), id, {QStringLiteral("text/plain")}, m_editorIcon);
        DesktopSandbox::write(m_desktop.configHome() + "/mimeapps.list",
                              QStringLiteral("[Default Applications]\ntext/plain=%1\n").arg(id).toUtf8());
        // Reloading comes last, when both the application and the default entry that names it are
        // on disk.
        platform::MimeApplications::shared().reload();
    }

    // Decodes the same file that the installed application names as its icon, so tests can tell
    // whether that picture was used.
    QImage editorImage() const { return QImage(m_editorIcon); }

    static QUrl url(const QString &path) { return platform::fileUrl(path); }
};

// A document shows its type's theme icon, even where an application with an icon of its own
// opens the type (the desktop's file manager draws text files as text, not as the editor).
TEST_F(FileIconsRules, DocumentsShowTheirTypesIconNotTheirApplications)
{
    // Without an installed editor the check against editorImage() below would prove nothing, since
    // no application would offer that picture.
    installEditor();
    const QString text = m_tree.file(QStringLiteral("docs/notes.txt"), "hello");
    const QString source = m_tree.file(QStringLiteral("docs/main.c"), "int main;");
    for (const QString &path : {text, source}) {
        // With std::nullopt the caller does not say whether the path is a directory, and
        // makeIcon() has to settle it.
        const FileIcons::MadeIcon made = FileIcons::makeIcon(url(path), false, std::nullopt);
        EXPECT_TRUE(made.cacheable) << qPrintable(path);
        EXPECT_NE(made.icon.image, editorImage()) << qPrintable(path);
        EXPECT_EQ(made.icon, FileIcons::icon(FileItemReader::guessedContentType(url(path), false), false))
            << qPrintable(path);
    }
    EXPECT_EQ(FileIcons::resolvedIcon(url(text)), themed("text-plain"));

    // A file of no known type, and a link, are drawn with their type's icon.
    const QString data = m_tree.file(QStringLiteral("docs/blob.nosuchextension"), "x");
    EXPECT_EQ(FileIcons::resolvedIcon(url(data)), themed("application-octet-stream"));
    // The target is a text file, so a link that was followed would show the text icon instead of
    // the one for inode/symlink.
    const QString link = m_tree.symlink(QStringLiteral("docs/link.txt"), text);
    EXPECT_EQ(FileIcons::resolvedIcon(url(link)), FileIcons::icon(QStringLiteral("inode/symlink"), false));
}

TEST_F(FileIconsRules, TypeIcons)
{
    struct Case {
        const char *name;
        std::optional<QString> type;
        bool isDirectory;
        IconImage expected;
    };
    // The last row passes a text type together with isDirectory = true: the flag wins and the type
    // is ignored.
    const Case cases[] = {
        {"a type with its own icon", QStringLiteral("text/x-csrc"), false, themed("text-x-csrc")},
        {"a type drawn with its generic icon", QStringLiteral("text/x-rst"), false, themed("text-x-generic")},
        {"no type", std::nullopt, false, themed("application-octet-stream")},
        {"a type the database does not know", QStringLiteral("application/x-wrenfold-nothing"), false, themed("application-octet-stream")},
        {"a directory, whatever its type", QStringLiteral("text/plain"), true, ThemeService::shared().tintedFolderIcon()},
    };
    for (const Case &c : cases) {
        const IconImage icon = FileIcons::icon(c.type, c.isDirectory);
        EXPECT_EQ(icon, c.expected) << c.name;
    }
    // The directory row above compares against tintedFolderIcon() itself and would hold for any
    // picture. This line ties that picture to the theme's plain folder, which is what the system
    // look gives.
    EXPECT_EQ(ThemeService::shared().tintedFolderIcon(), themed("folder"));
    EXPECT_EQ(ThemeService::tintedFolderLikeIcon(themed("folder")), std::nullopt) << "the system look retints nothing";
}

// Inside a network share only names count, unless a directory may be resolved.
TEST_F(FileIconsRules, NetworkShareChildrenAreJudgedByName)
{
    installEditor();
    const QString notes = m_tree.file(QStringLiteral("share/notes.txt"), "x");
    const QString folder = m_tree.dir(QStringLiteral("share/Projects"));
    const QString dotted = m_tree.dir(QStringLiteral("share/photos.2024"));
    // This file makes a read visible in the result: the same folder is drawn as folder-blue once
    // it is resolved and as the plain folder when only its name is used.
    m_tree.file(QStringLiteral("share/Projects/.directory"), "[Desktop Entry]\nIcon=folder-blue\n");
    const QString plainFolder = m_tree.dir(QStringLiteral("share/Plain"));
    const QString noExtensionFile = m_tree.file(QStringLiteral("share/README"), "x");

    // The counting layers are created after the fixture's files, so building the tree is not
    // counted.
    test::CountingFileSystemCalls calls;
    test::CountingAttributes attributes;
    test::FakeCloudProbe probe;
    const IconImage folderIcon = ThemeService::shared().tintedFolderIcon();

    struct Case {
        const char *name;
        QString path;
        bool resolveDirectory;
        // std::nullopt leaves the decision to the name. photos.2024 contains a dot, so its row
        // passes true instead of relying on the name.
        std::optional<bool> isDirectory;
        IconImage expected;
        bool cacheable;
        bool readsShare;
    };
    // Here cacheable follows how sure the answer is. README is a file, yet unresolved it is drawn
    // as a folder and not kept; resolved, it gets the generic file icon and is kept. An unresolved
    // folder is not kept even when flagged, since its .directory may name another icon.
    const Case cases[] = {
        {"a document", notes, false, std::nullopt, themed("text-plain"), true, false},
        {"a name without extension is a folder", noExtensionFile, false, std::nullopt, folderIcon, false, false},
        {"a folder, not resolved", folder, false, std::nullopt, folderIcon, false, false},
        {"a folder with a dotted name, flagged", dotted, false, true, folderIcon, false, false},
        {"a folder, flagged, its .directory unread", folder, false, true, folderIcon, false, false},
        {"a folder, resolved, with a .directory icon", folder, true, std::nullopt, themed("folder-blue"), true, true},
        {"a folder, resolved, without one", plainFolder, true, std::nullopt, folderIcon, true, true},
        {"a file without extension, resolved", noExtensionFile, true, std::nullopt, themed("application-octet-stream"), true, true},
        {"a URL ending in /", m_share + "/Unlisted/", false, std::nullopt, folderIcon, false, false},
    };
    for (const Case &c : cases) {
        // The call log starts afresh for each row, while the probe's counter keeps running and is
        // therefore compared with its value before the row.
        calls.reset();
        const int valueReadsBefore = probe.valueReads.load();
        QUrl target = url(c.path);
        if (c.path.endsWith(u'/'))
            target = QUrl::fromLocalFile(c.path);
        // The row ending in a slash gets its URL straight from QUrl, which keeps the slash.
        // Unlisted was never created, so only the form of the URL can make it a folder.
        const FileIcons::MadeIcon made = FileIcons::makeIcon(target, c.resolveDirectory, c.isDirectory);
        EXPECT_EQ(made.icon, c.expected) << c.name;
        EXPECT_EQ(made.cacheable, c.cacheable) << c.name;
        if (!c.readsShare) {
            EXPECT_EQ(calls.callsUnder(m_share), QList<QByteArray>()) << c.name;
            EXPECT_EQ(probe.valueReads.load(), valueReadsBefore) << c.name;
        }
    }
    // These logs are not reset between rows, so one check after the loop covers them all,
    // including the rows that may read the share.
    EXPECT_TRUE(attributes.nameCalls().isEmpty());
    EXPECT_TRUE(attributes.valueCalls().isEmpty());

    // A listed item inside the share goes the same way and is kept.
    calls.reset();
    FileItem item = FileItem::placeholderFor(url(notes));
    EXPECT_EQ(FileIcons::icon(item), themed("text-plain"));
    EXPECT_EQ(FileIcons::cachedIcon(url(notes)), themed("text-plain"));
    EXPECT_EQ(calls.callsUnder(m_share), QList<QByteArray>());

    // The share's root takes the local rules: it is read, and drawn as the remote volume.
    const FileIcons::MadeIcon root = FileIcons::makeIcon(url(m_share), false, std::nullopt);
    EXPECT_EQ(root.icon, themed("folder-remote"));
    EXPECT_TRUE(root.cacheable);
    // The log was reset before the listed item, which made no calls, so the first entry belongs to
    // the root. If nothing had been read, value(0) would give an empty array and the check would
    // fail without an out-of-range access.
    EXPECT_EQ(calls.callsUnder(m_share).value(0), m_share.toUtf8());
}

// A file whose content is only in the cloud never keeps its placeholder's icon.
TEST_F(FileIconsRules, CloudOnlyFilesAreNeverKept)
{
    installEditor();
    test::FakeCloudProbe probe;
    const QString cloud = m_tree.file(QStringLiteral("cloud.txt"), "");
    const QString local = m_tree.file(QStringLiteral("local.txt"), "");
    // Both files are empty and named alike, so the probe's status is the only difference between
    // them.
    probe.setValues(cloud, test::ubiquitous(platform::CloudDownloadingStatus::notDownloaded));
    probe.setValues(local, test::ubiquitous(platform::CloudDownloadingStatus::current));

    // The type's icon is right even for the cloud-only file; what differs is that it must not be
    // cached.
    const FileIcons::MadeIcon evicted = FileIcons::makeIcon(url(cloud), false, std::nullopt);
    EXPECT_EQ(evicted.icon, themed("text-plain"));
    EXPECT_FALSE(evicted.cacheable);
    EXPECT_TRUE(FileIcons::makeIcon(url(local), false, std::nullopt).cacheable);

    // Through icon(for:), a cloud-only item costs no disk access and nothing is made or kept.
    test::CountingFileSystemCalls calls;
    FileItem item = FileItem::placeholderFor(url(cloud));
    // The flag on the item is what lets icon() answer from the name alone, without asking the
    // disk.
    item.isCloudEvicted = true;
    EXPECT_EQ(FileIcons::icon(item), themed("text-plain"));
    EXPECT_EQ(FileIcons::cachedIcon(url(cloud)), std::nullopt);
    EXPECT_TRUE(calls.callsUnder(m_tree.path()).isEmpty());
    // A small blue picture cannot be mistaken for a theme icon. Getting it back shows that the
    // cache is looked at before the rule for cloud-only items applies.
    QImage kept(2, 2, QImage::Format_ARGB32);
    kept.fill(Qt::blue);
    FileIcons::storeIcon(kept, url(cloud));
    EXPECT_EQ(FileIcons::icon(item).image, kept) << "a kept icon is still shown";

    // Once downloaded, the next request makes and keeps the real icon.
    FileIcons::invalidate(url(cloud));
    probe.setValues(cloud, test::ubiquitous(platform::CloudDownloadingStatus::current));
    // Both sources have to change: the probe answers for the path, but an item still flagged as
    // evicted would not lead to a kept icon. The blue picture was invalidated first, or it would
    // be returned again.
    item.isCloudEvicted = false;
    EXPECT_EQ(FileIcons::icon(item), themed("text-plain"));
    EXPECT_TRUE(FileIcons::cachedIcon(url(cloud)).has_value());
}

TEST_F(FileIconsRules, FailedReadsGiveTheGenericIconUncached)
{
    // Only composes a path inside the tree; nothing is created there, so reading it fails.
    const QString missing = m_tree(QStringLiteral("gone"));
    const FileIcons::MadeIcon asFile = FileIcons::makeIcon(url(missing), false, std::nullopt);
    EXPECT_EQ(asFile.icon, themed("application-octet-stream"));
    EXPECT_FALSE(asFile.cacheable);
    // The caller's hint still picks the picture when the read fails: a folder instead of a generic
    // file. Neither result may be kept, so a path that appears later is looked at again.
    const FileIcons::MadeIcon asFolder = FileIcons::makeIcon(url(missing), false, true);
    EXPECT_EQ(asFolder.icon, ThemeService::shared().tintedFolderIcon());
    EXPECT_FALSE(asFolder.cacheable);
    FileItem item = FileItem::placeholderFor(url(missing));
    (void)FileIcons::icon(item);
    // The same holds on the way through a listed item: an icon is returned, but none is stored
    // under the URL.
    EXPECT_EQ(FileIcons::cachedIcon(url(missing)), std::nullopt);
}

// Folders: the home and the XDG user folders, volumes, a .directory icon, plain folders.
TEST_F(FileIconsRules, FolderIcons)
{
    const QString home = m_tree.dir(QStringLiteral("home"));
    const QString config = m_tree.dir(QStringLiteral("home/.config"));
    // The user folders are looked up through these two variables: the configuration folder holds
    // user-dirs.dirs, and the entries in it start with $HOME.
    m_desktop.environment().set("HOME", home);
    m_desktop.environment().set("XDG_CONFIG_HOME", config);
    // The folder names differ from their keys, so an icon such as folder-videos for Films can come
    // only from the configuration and not from the name.
    const char *const folders[][2] = {
        {"DESKTOP", "Desk"},        {"DOCUMENTS", "Docs"},   {"DOWNLOAD", "Down"}, {"MUSIC", "Tunes"},
        {"PICTURES", "Pics"},       {"VIDEOS", "Films"},     {"TEMPLATES", "Tpl"}, {"PUBLICSHARE", "Pub"},
    };
    QByteArray userDirs = "# written by a test\n";
    for (const auto &[key, name] : folders) {
        m_tree.dir(QStringLiteral("home/%1").arg(QLatin1String(name)));
        // $HOME is written out literally, as in a real file: the pair VIDEOS and Films becomes
        // XDG_VIDEOS_DIR="$HOME/Films".
        userDirs += QStringLiteral("XDG_%1_DIR=\"$HOME/%2\"\n").arg(QLatin1String(key), QLatin1String(name)).toUtf8();
    }
    DesktopSandbox::write(config + "/user-dirs.dirs", userDirs);
    const QString custom = m_tree.dir(QStringLiteral("home/Custom"));
    // Here Icon= holds the absolute path of a picture, while the next two folders give a theme
    // name, one that exists and one that does not.
    m_tree.file(QStringLiteral("home/Custom/.directory"), "[Desktop Entry]\nIcon=" + m_editorIcon.toUtf8() + "\n");
    const QString customDocs = m_tree.file(QStringLiteral("home/Docs/.directory"), "[Desktop Entry]\nIcon=folder-blue\n");
    (void)customDocs;
    const QString unknownTheme = m_tree.dir(QStringLiteral("home/Odd"));
    m_tree.file(QStringLiteral("home/Odd/.directory"), "[Desktop Entry]\nIcon=no-such-icon-anywhere\n");

    const IconImage plain = themed("folder");
    struct Case {
        QString path;
        IconImage expected;
    };
    // The rows cover the order of the rules: a folder's own .directory beats its role as a user
    // folder, and an icon name that cannot be found falls back to the plain folder.
    const Case cases[] = {
        {home, themed("user-home")},
        {home + "/Desk", themed("user-desktop")},
        {home + "/Docs", themed("folder-blue")}, // its own .directory comes first
        {home + "/Down", themed("folder-download")},
        {home + "/Tunes", themed("folder-music")},
        {home + "/Pics", themed("folder-pictures")},
        {home + "/Films", themed("folder-videos")},
        {home + "/Tpl", themed("folder-templates")},
        {home + "/Pub", themed("folder-publicshare")},
        {custom, IconImage(editorImage())},
        {unknownTheme, plain},
        {m_disk, themed("drive-harddisk")},
        {m_share, themed("folder-remote")},
        {m_ram, plain}, // a memory file system is no volume
        {m_tree.dir(QStringLiteral("home/Plain")), plain},
    };
    for (const Case &c : cases) {
        const FileIcons::MadeIcon made = FileIcons::makeIcon(url(c.path), false, std::nullopt);
        EXPECT_EQ(made.icon, c.expected) << qPrintable(c.path);
        // The plain fallback is cacheable too, even for the unknown icon name: the folder was read
        // successfully, unlike a missing path.
        EXPECT_TRUE(made.cacheable) << qPrintable(c.path);
    }
}

// Items that are not local files never touch the disk.
TEST_F(FileIconsRules, ItemsThatAreNotLocalFilesTouchNothing)
{
    test::CountingFileSystemCalls calls;
    test::CountingAttributes attributes;
    test::FakeCloudProbe probe;
    // With no disk to ask, the name decides: report.pdf by its extension, Projects as a folder for
    // lack of one, and IMG_0001.JPG as a JPEG despite the capitals.
    FileItem file = FileItem::placeholderFor(QUrl(QStringLiteral("sftp://me@host/home/me/report.pdf")));
    FileItem folder = FileItem::placeholderFor(QUrl(QStringLiteral("sftp://me@host/home/me/Projects")));
    FileItem phone = FileItem::placeholderFor(QUrl(QStringLiteral("wrenfold-device://phone/DCIM/IMG_0001.JPG")));
    EXPECT_EQ(FileIcons::icon(file), FileIcons::icon(QStringLiteral("application/pdf"), false));
    EXPECT_EQ(FileIcons::icon(folder), ThemeService::shared().tintedFolderIcon());
    EXPECT_EQ(FileIcons::icon(phone), themed("image-jpeg"));
    // Asking for calls under "/" takes in the whole file system, not just the test's tree.
    EXPECT_TRUE(calls.callsUnder(QStringLiteral("/")).isEmpty());
    EXPECT_TRUE(attributes.nameCalls().isEmpty());
    EXPECT_TRUE(attributes.valueCalls().isEmpty());
    EXPECT_EQ(probe.valueReads.load(), 0);
    // SetUp() emptied the cache, so an empty order here means that none of the three icons was
    // kept by path.
    EXPECT_TRUE(FileIcons::pathIconOrder().isEmpty());
}
