#include "platform/Paths.h"

#include "support/TestSupport.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QSet>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace wf::platform;

TEST(Paths, CanonicalPathTable)
{
    struct Case {
        const char *in;
        const char *out;
    };
    const Case cases[] = {
        {"/", "/"},
        {"//", "/"},
        {"/a/b/", "/a/b"},
        {"/a//b///c", "/a/b/c"},
        {"/a/./b/.", "/a/b"},
        {"/a/b/../c", "/a/c"},
        {"/a/b/../../..", "/"},
        {"/../x", "/x"},
        {"/a/.../b", "/a/.../b"},
        {"/a/..b/c", "/a/..b/c"},
        {"/a b/ç/", "/a b/ç"},
        {"/a/b", "/a/b"},
        {"/.hidden/x", "/.hidden/x"},
        {"/a/.", "/a"},
        {"/a/..", "/"},
        {"/.", "/"},
        {"/..", "/"},
        {"/a/b//", "/a/b"},
        {"/a/.b", "/a/.b"},
        {"/a/b..", "/a/b.."},
        {"/..a", "/..a"},
        {"/a/..x/..", "/a"},
        {"/.a/./", "/.a"},
        {"/a/...", "/a/..."},
    };
    for (const Case &c : cases)
        EXPECT_EQ(canonicalPath(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

TEST(Paths, RelativePathsAreTakenAgainstTheCurrentFolder)
{
    const QString cwd = QDir::currentPath();
    EXPECT_EQ(canonicalPath(QStringLiteral("x/../y")), canonicalPath(cwd + QStringLiteral("/y")));
    EXPECT_EQ(canonicalPath(QString()), canonicalPath(cwd));
}

TEST(Paths, CanonicalUrlTouchesOnlyFileUrls)
{
    EXPECT_EQ(canonicalUrl(QUrl(QStringLiteral("file:///a/b/../c/"))), QUrl(QStringLiteral("file:///a/c")));
    EXPECT_EQ(canonicalUrl(QUrl(QStringLiteral("file:///"))), QUrl(QStringLiteral("file:///")));
    const QUrl remote(QStringLiteral("sftp://me@host:22/a/../b/"));
    EXPECT_EQ(canonicalUrl(remote), remote);
    EXPECT_EQ(fileUrl(QStringLiteral("/tmp/x/")).toLocalFile(), QStringLiteral("/tmp/x"));
}

// A file URL's host says which computer holds the file: only this one's files have a path
// here, read from the URL's path (GLib reads them the same way).
TEST(Paths, FileUrlsOfAnotherComputerHaveNoLocalPath)
{
    char buffer[256] = {};
    ASSERT_EQ(::gethostname(buffer, sizeof buffer - 1), 0);
    const QByteArray own(buffer);
    ASSERT_FALSE(own.isEmpty());
    struct Case {
        QByteArray url;
        std::optional<QString> path;
        bool otherComputer;
    };
    const Case cases[] = {
        {"file:///tmp/x.txt", QStringLiteral("/tmp/x.txt"), false},
        {"file://localhost/home/ann/a.txt", QStringLiteral("/home/ann/a.txt"), false},
        {"file://LOCALHOST/home/ann/a.txt", QStringLiteral("/home/ann/a.txt"), false},
        {"file://" + own + "/home/ann/a%20b.txt", QStringLiteral("/home/ann/a b.txt"), false},
        {"file://" + own.toUpper() + "/home/ann/a.txt", QStringLiteral("/home/ann/a.txt"), false},
        // Qt reads this as "//tmp/x.txt", which folds to a file the URL never named.
        {"file://tmp/x.txt", std::nullopt, true},
        {"file://fileserver/share/report.pdf", std::nullopt, true},
        {"file://" + own + ".example.org/home/ann/a.txt", std::nullopt, true},
        // No name holds a "/": an escaped one would name another file.
        {"file:///tmp/a%2Fb.txt", std::nullopt, false},
        {"file:///tmp/a%2fb.txt", std::nullopt, false},
        {"file:///tmp/a%25.txt", QStringLiteral("/tmp/a%.txt"), false},
        // A port or a user names a service, not a file; a NUL would end the name early.
        {"file://localhost:80/tmp/x.txt", std::nullopt, false},
        {"file://user@localhost/tmp/x.txt", std::nullopt, false},
        {"file://user:secret@localhost/tmp/x.txt", std::nullopt, false},
        {"file:///tmp/a%00.txt", std::nullopt, false},
        {"sftp://tmp/x.txt", std::nullopt, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.url.toStdString());
        const QUrl url = QUrl::fromEncoded(c.url);
        EXPECT_EQ(localPath(url), c.path);
        EXPECT_EQ(isOtherComputerFileUrl(url), c.otherComputer);
        EXPECT_EQ(isRefusedFileUrl(url), url.isLocalFile() && !c.path) << "a file URL with no path here is refused by name";
        if (!c.path) {
            EXPECT_EQ(canonicalUrl(url), url) << "a URL with no path here stays as it came";
        }
    }
}

TEST(Paths, NamesThatAreNotUtf8KeepTheirBytes)
{
    struct Case {
        const char *name;
        QByteArray bytes;
        const char16_t *shown; // what displayText() shows
    };
    const Case cases[] = {
        {"ASCII", "plain name", u"plain name"},
        {"valid UTF-8", "caf\xc3\xa9", u"café"},
        {"a valid U+FFFD is an ordinary character", "x-\xef\xbf\xbd", u"x-\uFFFD"},
        {"Latin-1 byte", "x-\xe9", u"x-\uFFFD"},
        {"another Latin-1 byte", "x-\xe8", u"x-\uFFFD"},
        {"lone continuation byte", "a\x80z", u"a\uFFFDz"},
        {"truncated sequence at the end", "ab\xe2\x82", u"ab\uFFFD\uFFFD"},
        {"overlong slash", "a\xc0\xafz", u"a\uFFFD\uFFFDz"},
        {"encoded surrogate", "\xed\xa0\x80", u"\uFFFD\uFFFD\uFFFD"},
        {"past U+10FFFF", "\xf4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"four-byte character beside a bad byte", "\xf0\x9f\x99\x82\xff", u"\U0001F642\uFFFD"},
        // The low halves of these pairs fall where kept bytes are kept (U+DC80 to U+DCFF).
        {"folder emoji", "\xf0\x9f\x93\x81 a.txt", u"\U0001F4C1 a.txt"},
        {"CJK Extension B", "\xf0\xa0\x82\x80", u"\U00020080"},
        {"a pair whose low half looks like a byte, then a byte", "\xf0\x9f\x93\xbf\xbf", u"\U0001F4FF\uFFFD"},
        {"a byte, then such a pair", "\xc3\xf0\x9f\x93\x80", u"\uFFFD\U0001F4C0"},
        {"a lone high surrogate's bytes", "\xed\xa0\xbd\xf0\x9f\x93\x81", u"\uFFFD\uFFFD\uFFFD\U0001F4C1"},
    };
    QSet<QString> paths;
    QSet<QUrl> urls;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = pathFromNative(QByteArray("/d/") + c.bytes);
        EXPECT_EQ(nativePath(path), QByteArray("/d/") + c.bytes);
        EXPECT_EQ(displayText(lastPathComponent(path)), QString::fromUtf16(c.shown));
        EXPECT_EQ(decodedName(c.bytes.constData(), c.bytes.size()), QString::fromUtf16(c.shown));
        const QUrl url = fileUrl(path);
        ASSERT_TRUE(url.isValid());
        EXPECT_EQ(localPath(url), path);
        EXPECT_EQ(localPath(QUrl::fromEncoded(url.toEncoded())), path);
        EXPECT_EQ(urlFileName(url), lastPathComponent(path));
        EXPECT_TRUE(isActionablePath(path));
        paths.insert(path);
        urls.insert(url);
    }
    // Every name has its own path and its own URL.
    EXPECT_EQ(paths.size(), qsizetype(std::size(cases)));
    EXPECT_EQ(urls.size(), qsizetype(std::size(cases)));
    // The URL writes the bytes themselves, as another program's URL of the file would.
    EXPECT_EQ(fileUrl(pathFromNative(QByteArray("/d/x-\xe9"))).toEncoded(), QByteArray("file:///d/x-%E9"));
    EXPECT_EQ(localPath(QUrl::fromEncoded("file:///d/x-%E9")), pathFromNative(QByteArray("/d/x-\xe9")));
    EXPECT_EQ(fileUrl(QStringLiteral("/d/x-\uFFFD")).toEncoded(), QByteArray("file:///d/x-%EF%BF%BD"));
    // Characters a URL must escape keep their meaning.
    for (const char *name : {"a%b", "a#b", "a?b", "a b", "a%E9"}) {
        const QString path = pathFromNative(QByteArray("/d/") + name + "\xe9");
        EXPECT_EQ(localPath(fileUrl(path)), path) << name;
    }
}

TEST(Paths, UrlPathsOfAnyKindKeepTheirBytes)
{
    QUrl entry(QStringLiteral("wrenfold-archive:/d/a.zip"));
    const QString inside = pathFromNative(QByteArray("/d/x-\xe9.zip/inner-\xe8"));
    setUrlPath(entry, inside);
    EXPECT_EQ(urlPath(entry), inside);
    EXPECT_EQ(urlFileName(entry), pathFromNative(QByteArray("inner-\xe8")));
    QUrl other = entry;
    setUrlPath(other, pathFromNative(QByteArray("/d/x-\xe9.zip/inner-\xe9")));
    EXPECT_NE(other, entry);
    // Plain text passes as before.
    QUrl plain(QStringLiteral("sftp://host/a"));
    setUrlPath(plain, QStringLiteral("/a b/c%d"));
    EXPECT_EQ(plain.path(), QStringLiteral("/a b/c%d"));
    EXPECT_EQ(urlPath(plain), QStringLiteral("/a b/c%d"));
}

TEST(Paths, PathsThatNameNoFileCannotBeActedOn)
{
    // A NUL, or a surrogate that stands for no byte, cannot be handed to the kernel.
    for (const QString &path : {QStringLiteral("/tmp/a") + QChar(0) + QStringLiteral("b"),
                                QStringLiteral("/tmp/a") + QChar(0xD800), QStringLiteral("/tmp/a") + QChar(0xDC20)}) {
        EXPECT_FALSE(nativePath(path).has_value());
        EXPECT_FALSE(isActionablePath(path));
        if (!path.contains(QChar(0))) {
            EXPECT_FALSE(fileUrl(path).isValid()) << "no URL for a name that no bytes make";
        }
    }
    // A URL with one names no file here at all: refused by name before anything acts on it.
    EXPECT_EQ(localPath(QUrl::fromEncoded("file:///a%00b")), std::nullopt);
    EXPECT_TRUE(isRefusedFileUrl(QUrl::fromEncoded("file:///a%00b")));
}

TEST(Paths, AppFoldersFollowXdg)
{
    EXPECT_EQ(dataDir(), qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/com.fenwickery.wrenfold"));
    EXPECT_EQ(cacheDir(), qEnvironmentVariable("XDG_CACHE_HOME") + QStringLiteral("/com.fenwickery.wrenfold"));
    EXPECT_EQ(configDir(), qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/com.fenwickery.wrenfold"));
    EXPECT_TRUE(QFileInfo(dataDir()).isDir());
}

TEST(Paths, RuntimeAndScratchFoldersArePrivate)
{
    for (const QString &dir : {runtimeDir(), scratchDir()}) {
        ASSERT_FALSE(dir.isEmpty());
        struct stat st {};
        ASSERT_EQ(::lstat(QFile::encodeName(dir).constData(), &st), 0) << qPrintable(dir);
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        EXPECT_EQ(st.st_mode & 07777, 0700u) << qPrintable(dir);
    }
    EXPECT_TRUE(scratchDir().startsWith(qEnvironmentVariable("XDG_RUNTIME_DIR") + QStringLiteral("/wrenfold/")));
}

TEST(Paths, PrivateFolderRefusesALinkAndFixesAWideMode)
{
    wf::test::TempTree tree;
    const QString elsewhere = tree.dir(QStringLiteral("elsewhere"));
    const QString link = tree.symlink(QStringLiteral("link"), elsewhere);
    EXPECT_FALSE(ensurePrivateDir(link));

    const QString wide = tree.dir(QStringLiteral("wide"));
    ::chmod(QFile::encodeName(wide).constData(), 0777);
    EXPECT_TRUE(ensurePrivateDir(wide));
    struct stat st {};
    ::lstat(QFile::encodeName(wide).constData(), &st);
    EXPECT_EQ(st.st_mode & 07777, 0700u);

    const QString file = tree.file(QStringLiteral("plain"));
    EXPECT_FALSE(ensurePrivateDir(file));
}

TEST(Paths, RuntimeFolderFallsBackToTheCacheWithoutXdgRuntimeDir)
{
    const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
    qunsetenv("XDG_RUNTIME_DIR");
    EXPECT_EQ(runtimeDir(), cacheDir() + QStringLiteral("/run"));
    qputenv("XDG_RUNTIME_DIR", saved);
}

TEST(Paths, PathComponentsTable)
{
    struct Case {
        const char *path;
        const char *last;
        const char *parent;
    };
    const Case cases[] = {
        {"/a/b/c.txt", "c.txt", "/a/b"}, {"/a/b/c/", "c", "/a/b"}, {"/a", "a", "/"},
        {"/", "/", "/"},                 {"//", "/", "/"},         {"", "", ""},
        {"c.txt", "c.txt", ""},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(lastPathComponent(QString::fromUtf8(c.path)), QString::fromUtf8(c.last)) << c.path;
        EXPECT_EQ(lastPathComponentSharing(QString::fromUtf8(c.path)), QString::fromUtf8(c.last)) << c.path;
        EXPECT_EQ(deletingLastPathComponent(QString::fromUtf8(c.path)), QString::fromUtf8(c.parent)) << c.path;
    }
}

// A listing keeps each record's name inside its path: the name must behave as a QString of its
// own in everything but where its characters live.
TEST(Paths, TheSharedLastComponentIsTheTailOfThePath)
{
    QString path = appendingPathComponent(QStringLiteral("/folder/inner"), QStringLiteral("name.txt"));
    QString name = lastPathComponentSharing(path);
    EXPECT_EQ(name, u"name.txt");
    EXPECT_EQ(name.constData(), path.constData() + path.size() - name.size()) << "no characters of its own";
    EXPECT_EQ(name.utf16()[name.size()], u'\0') << "terminated, as the path is";
    EXPECT_EQ(name.toUtf8(), "name.txt");

    QString changed = name;
    changed.append(u'~');
    changed[0] = u'N';
    EXPECT_EQ(changed, u"Name.txt~");
    EXPECT_EQ(name, u"name.txt") << "a write copies first";
    EXPECT_EQ(path, u"/folder/inner/name.txt");

    path.clear();
    path.squeeze();
    EXPECT_EQ(name, u"name.txt") << "the name keeps the characters alive on its own";
    name.append(QStringLiteral(" copy"));
    name.prepend(u'_');
    EXPECT_EQ(name, u"_name.txt copy");

    const QString kept = QStringLiteral("/static/literal");
    EXPECT_EQ(lastPathComponentSharing(kept), u"literal");
}

TEST(Paths, SameOrInside)
{
    struct Case {
        const char *path;
        const char *root;
        bool expected;
    };
    const Case cases[] = {
        {"/a/b", "/a/b", true},
        {"/a/b/c", "/a/b", true},
        {"/a/bc", "/a/b", false},
        {"/a", "/a/b", false},
        {"/x", "/", true},
        {"/", "/", true},
        {"/a", "", false},
        {"", "", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(isSameOrInside(QString::fromUtf8(c.path), QString::fromUtf8(c.root)), c.expected) << c.path << " in " << c.root;
}

TEST(Paths, OpeningForWritingNeedsAnExistingFileAndFollowsNoLink)
{
    wf::test::TempTree tree;
    const QString file = tree.file(QStringLiteral("partial"), "0123456789");
    const std::expected<int, PosixError> opened = openExistingForWriting(file);
    ASSERT_TRUE(opened) << opened.error().description.toStdString();
    EXPECT_EQ(::lseek(*opened, 0, SEEK_CUR), 0) << "at position 0";
    EXPECT_EQ(::write(*opened, "ab", 2), 2);
    EXPECT_TRUE(::fcntl(*opened, F_GETFD) & FD_CLOEXEC);
    ::close(*opened);
    QFile written(file);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), QByteArray("ab23456789")) << "nothing truncated";

    const std::expected<int, PosixError> missing = openExistingForWriting(tree(QStringLiteral("missing")));
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().code, ENOENT);
    EXPECT_FALSE(QFileInfo::exists(tree(QStringLiteral("missing")))) << "never created";

    ASSERT_TRUE(QFile::link(file, tree(QStringLiteral("link"))));
    const std::expected<int, PosixError> linked = openExistingForWriting(tree(QStringLiteral("link")));
    ASSERT_FALSE(linked);
    EXPECT_EQ(linked.error().code, ELOOP);
}
