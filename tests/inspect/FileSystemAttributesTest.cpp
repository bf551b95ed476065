#include "inspect/FileSystemAttributes.h"

#include "inspect/AccountNames.h"

#include "model/ListingSupport.h"
#include "platform/Paths.h"
#include "PermissionFixtures.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QFile>

#include <cerrno>
#include <cstdio>

#include <unistd.h>

using namespace wf;

namespace {

// Makes every statx call fail with the given error. It installs itself for the whole process on
// construction and withdraws on destruction, so its scope must cover just the reads meant to fail.
class RefusingStatusReads : public platform::FileSystemCalls
{
public:
    explicit RefusingStatusReads(int error) : m_error(error) { platform::FileSystemCalls::setShared(this); }
    ~RefusingStatusReads() override { platform::FileSystemCalls::setShared(nullptr); }
    std::expected<struct statx, int> statx(const QByteArray &, int, unsigned) override { return std::unexpected(m_error); }

private:
    int m_error;
};

} // namespace

TEST(PermissionsString, TenCharactersFromTheLowNineBits)
{
    struct Case {
        quint32 mode;
        bool isDirectory;
        const char *expected;
    };
    // Each digit gives three letters: 0421 is read for the owner, write for the group and execute
    // for others, hence r-- -w- --x.
    const Case cases[] = {
        {0755, true, "drwxr-xr-x"}, {0644, false, "-rw-r--r--"}, {0, false, "----------"},
        {0777, false, "-rwxrwxrwx"}, {0421, false, "-r---w---x"}, {0751, true, "drwxr-x--x"},
        // Type and special bits are not permission letters.
        {0104755, false, "-rwxr-xr-x"}, {041777, true, "drwxrwxrwx"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(permissionsString(c.mode, c.isDirectory), QString::fromLatin1(c.expected)) << std::oct << c.mode;
}

// `stat -c %a` (octal mode with the special bits) is the oracle.
TEST(FileSystemAttributes, ReadsTypeAndModeBitsAsStatDoes)
{
    test::TempTree tree;
    struct Case {
        const char *name;
        bool isDirectory;
        const char *mode;
    };
    const Case cases[] = {
        {"tool", false, "4755"}, {"shared", true, "1777"}, {"group-dir", true, "2750"}, {"closed", false, "0"}, {"plain", false, "644"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = c.isDirectory ? tree.dir(QString::fromUtf8(c.name)) : tree.file(QString::fromUtf8(c.name), "x");
        ASSERT_EQ(test::run(QStringLiteral("chmod"), {QString::fromUtf8(c.mode), path}).exitCode, 0);
        const test::ProcessResult stat = test::run(QStringLiteral("stat"), {QStringLiteral("-c"), QStringLiteral("%a"), path});
        // stat prints the mode in octal without a prefix, so it is parsed in base 8. The special
        // bits are its leading digit: 4755 splits into 0755 and 04000 below.
        const quint32 expected = stat.out.trimmed().toUInt(nullptr, 8);

        const auto attributes = fileSystemAttributes(platform::fileUrl(path));
        ASSERT_TRUE(attributes.has_value());
        EXPECT_EQ(attributes->isDirectory, c.isDirectory);
        EXPECT_EQ(attributes->permissionBits, expected & 0777);
        EXPECT_EQ(attributes->specialBits, expected & 07000);
    }
}

TEST(FileSystemAttributes, AFailedReadIsAnErrorNotMadeUpBits)
{
    test::TempTree tree;
    const QUrl url = platform::fileUrl(tree.file(QStringLiteral("notes.txt"), "x"));
    {
        // The inner scope ends the refusal before the next reads, which need the real error from
        // the file system.
        RefusingStatusReads refusing(EACCES);
        const auto attributes = fileSystemAttributes(url);
        ASSERT_FALSE(attributes.has_value());
        EXPECT_EQ(attributes.error(), EACCES);
    }
    EXPECT_EQ(fileSystemAttributes(platform::fileUrl(tree("gone.txt"))).error(), ENOENT);
    // An address that is not a local file is an invalid argument and not a missing file, so
    // callers can tell the two apart.
    EXPECT_EQ(fileSystemAttributes(QUrl(QStringLiteral("sftp://anna@nas.local/home/anna/notes.txt"))).error(), EINVAL);

    // A symbolic link is described itself, not its target, with one status read.
    const QString link = tree.symlink(QStringLiteral("link"), tree.dir(QStringLiteral("folder")));
    // Created after the link and its folder, so that setting them up is not counted. A second call
    // under the tree would mean that the target was looked at as well.
    test::CountingFileSystemCalls calls;
    const auto attributes = fileSystemAttributes(platform::fileUrl(link));
    ASSERT_TRUE(attributes.has_value());
    EXPECT_FALSE(attributes->isDirectory);
    // Linux reports 0777 for a symbolic link itself, so any other value would point to the
    // target's mode.
    EXPECT_EQ(attributes->permissionBits, 0777u);
    EXPECT_EQ(calls.callsUnder(tree.path()).size(), 1);
}

namespace {

QStringList statFields(const QString &path)
{
    // The fields are mode, owner name, group name, kind, user id and group id, in that order, and
    // the test picks them by index. Without -L a link is described itself.
    const test::ProcessResult stat =
        test::run(QStringLiteral("stat"), {QStringLiteral("-c"), QStringLiteral("%a|%U|%G|%F|%u|%g"), path});
    return QString::fromUtf8(stat.out.trimmed()).split(u'|');
}

} // namespace

// `stat` names owner and group and tells the kind; the names come from the passwd and group
// databases, as stat's do.
TEST(FileSystemAttributes, OwnerGroupAndKindAsStatTellsThem)
{
    test::TempTree tree;
    struct Case {
        const char *name;
        enum { file, folder, link } kind;
        const char *mode;
        quint32 special;
        const char *letters;
        int chownTo; // -1: leave the owner
    };
    // The link has no mode because chmod would follow it and change the target. The stranger
    // carries no special bits, as changing the owner of a file can clear them after the chmod.
    const Case cases[] = {
        {"plain", Case::file, "644", 0, "-rw-r--r--", -1},
        {"folder", Case::folder, "755", 0, "drwxr-xr-x", -1},
        {"tool", Case::file, "4755", 04000, "-rwxr-xr-x", -1},
        {"shared", Case::folder, "1777", 01000, "drwxrwxrwx", -1},
        {"link", Case::link, nullptr, 0, "-rwxrwxrwx", -1},
        {"stranger", Case::file, "600", 0, "-rw-------", 4242},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QString::fromUtf8(c.name);
        const QString path = c.kind == Case::folder ? tree.dir(name)
            : c.kind == Case::link                  ? tree.symlink(name, tree.file(QStringLiteral("target"), "x"))
                                                    : tree.file(name, "x");
        if (c.mode) {
            ASSERT_EQ(test::run(QStringLiteral("chmod"), {QString::fromUtf8(c.mode), path}).exitCode, 0);
        }
        if (c.chownTo >= 0) {
            // Only the case with a foreign owner is left out without root; the others still count,
            // so the test is not skipped as a whole.
            if (::geteuid() != 0) {
                std::printf("skipping the unnamed owner: needs root to give a file away\n");
                continue;
            }
            ASSERT_EQ(::lchown(QFile::encodeName(path).constData(), uid_t(c.chownTo), gid_t(c.chownTo)), 0);
        }
        const QStringList fields = statFields(path);
        // Stops here with the raw text if stat failed or printed something else, before the fields
        // are indexed.
        ASSERT_EQ(fields.size(), 6) << fields.join(u'|').toStdString();

        const auto attributes = fileSystemAttributes(platform::fileUrl(path));
        ASSERT_TRUE(attributes.has_value());
        EXPECT_EQ(attributes->isSymlink, fields[3] == QStringLiteral("symbolic link"));
        EXPECT_EQ(attributes->isDirectory, fields[3] == QStringLiteral("directory"));
        // The two parts are kept apart in the result and joined here: 0755 and 04000 must give
        // back the 4755 that stat printed.
        EXPECT_EQ(attributes->permissionBits | attributes->specialBits, fields[0].toUInt(nullptr, 8));
        EXPECT_EQ(attributes->specialBits, c.special);
        EXPECT_EQ(permissionsString(attributes->permissionBits, attributes->isDirectory), QString::fromUtf8(c.letters));
        EXPECT_EQ(attributes->uid, fields[4].toUInt());
        EXPECT_EQ(attributes->gid, fields[5].toUInt());
        // These items were changed by chmod and chown alone, so none should be reported as having
        // an access list.
        EXPECT_FALSE(attributes->hasExtendedACL);
        // stat prints "UNKNOWN" where no account has the id; the caller shows the number.
        const auto orUnknown = [](const std::optional<QString> &name) { return name.value_or(QStringLiteral("UNKNOWN")); };
        EXPECT_EQ(orUnknown(accountName(attributes->uid)), fields[1]);
        EXPECT_EQ(orUnknown(groupName(attributes->gid)), fields[2]);
        if (c.chownTo >= 0) {
            // An id without an account gives no value rather than an empty name or a number, which
            // leaves the wording to the caller.
            EXPECT_EQ(accountName(attributes->uid), std::nullopt);
        }
    }
    EXPECT_EQ(currentAccountName(), QString::fromUtf8(test::run(QStringLiteral("id"), {QStringLiteral("-un")}).out.trimmed()));
}

// The id has no account, so this also proves that a miss is remembered. If only found names were
// kept, the 10000 items would cost 10000 lookups.
TEST(FileSystemAttributes, ItemsOfOneOwnerCostOneNameLookup)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to give files away";
    // An id no other test of this process asks about, so the first lookup is a miss.
    test::TempTree tree;
    const QString folder = tree.dir(QStringLiteral("many"));
    QList<QUrl> urls;
    for (int i = 0; i < 10000; ++i) {
        const QByteArray path = QFile::encodeName(folder + QStringLiteral("/f%1").arg(i));
        QFile file(QFile::decodeName(path));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.close();
        ASSERT_EQ(::chown(path.constData(), 47171, 47171), 0);
        urls.append(platform::fileUrl(QFile::decodeName(path)));
    }
    // The counter runs for the whole process and earlier tests add to it, so only the difference
    // is checked.
    const std::uint64_t before = accountDatabaseLookups();
    for (const QUrl &url : urls) {
        const auto attributes = fileSystemAttributes(url);
        ASSERT_TRUE(attributes.has_value());
        accountName(attributes->uid);
    }
    EXPECT_EQ(accountDatabaseLookups() - before, 1u);
}

// Run by name in a child process as another user. It prints 0 for a successful read and the error
// number otherwise.
TEST(FileSystemAttributesHelper, DISABLED_ReadAndPrint)
{
    const auto attributes = fileSystemAttributes(platform::fileUrl(qEnvironmentVariable("WF_READ_PATH")));
    std::printf("WFRESULT %d\n", attributes ? 0 : attributes.error());
}

TEST(FileSystemAttributes, AnItemInAFolderNobodyMayEnterIsRefused)
{
    const test::NobodyRunner nobody;
    if (!nobody.skipReason().isEmpty())
        GTEST_SKIP() << qPrintable(nobody.skipReason());
    const QString closed = nobody.folder() + QStringLiteral("/closed");
    ASSERT_TRUE(QDir().mkpath(closed));
    ASSERT_TRUE(test::touch(closed + QStringLiteral("/secret.txt")));
    // With 0700 only the owner may enter. The file's own mode does not matter, because looking up
    // a name already needs the execute right on its folder.
    ASSERT_EQ(::chmod(QFile::encodeName(closed).constData(), 0700), 0);

    const test::ProcessResult helper = nobody.runSelf(
        {QStringLiteral("--gtest_also_run_disabled_tests"), QStringLiteral("--gtest_filter=FileSystemAttributesHelper.DISABLED_ReadAndPrint")},
        {{QStringLiteral("WF_READ_PATH"), closed + QStringLiteral("/secret.txt")}});
    // The number is taken from EACCES and not written out, and the child's output is shown on
    // failure so that a helper that never ran can be told from a wrong error.
    EXPECT_TRUE(helper.out.contains("WFRESULT " + QByteArray::number(EACCES))) << helper.out.constData() << helper.err.constData();
}
