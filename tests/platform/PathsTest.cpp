#include "platform/Paths.h"

#include "support/TestSupport.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>

#include <gtest/gtest.h>

#include <sys/stat.h>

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

TEST(Paths, NamesThatWereNotUtf8CannotBeActedOn)
{
    const char raw[] = "bad\xff name";
    const QString shown = decodedName(raw, qsizetype(sizeof raw - 1));
    EXPECT_TRUE(shown.contains(QChar::ReplacementCharacter));
    EXPECT_FALSE(nativePath(QStringLiteral("/tmp/") + shown).has_value());
    EXPECT_FALSE(isActionablePath(QStringLiteral("/tmp/") + shown));
    EXPECT_EQ(nativePath(QStringLiteral("/tmp/é")), QByteArray("/tmp/\xc3\xa9"));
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
    };
    for (const Case &c : cases) {
        EXPECT_EQ(lastPathComponent(QString::fromUtf8(c.path)), QString::fromUtf8(c.last)) << c.path;
        EXPECT_EQ(deletingLastPathComponent(QString::fromUtf8(c.path)), QString::fromUtf8(c.parent)) << c.path;
    }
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
