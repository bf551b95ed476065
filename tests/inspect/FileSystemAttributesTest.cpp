#include "inspect/FileSystemAttributes.h"

#include "model/ListingSupport.h"
#include "platform/Paths.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>

using namespace wf;

namespace {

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
        RefusingStatusReads refusing(EACCES);
        const auto attributes = fileSystemAttributes(url);
        ASSERT_FALSE(attributes.has_value());
        EXPECT_EQ(attributes.error(), EACCES);
    }
    EXPECT_EQ(fileSystemAttributes(platform::fileUrl(tree("gone.txt"))).error(), ENOENT);
    EXPECT_EQ(fileSystemAttributes(QUrl(QStringLiteral("sftp://anna@nas.local/home/anna/notes.txt"))).error(), EINVAL);

    // A symbolic link is described itself, not its target, with one status read.
    const QString link = tree.symlink(QStringLiteral("link"), tree.dir(QStringLiteral("folder")));
    test::CountingFileSystemCalls calls;
    const auto attributes = fileSystemAttributes(platform::fileUrl(link));
    ASSERT_TRUE(attributes.has_value());
    EXPECT_FALSE(attributes->isDirectory);
    EXPECT_EQ(attributes->permissionBits, 0777u);
    EXPECT_EQ(calls.callsUnder(tree.path()).size(), 1);
}
