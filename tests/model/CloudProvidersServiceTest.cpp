/*
 * Checks the static path helpers of the provider service, which decide whether a URL lies in the
 * CloudStorage root or in another provider's folder, and the equality and hash of its Domain type.
 * The folders named here are never created, so the answers have to come from the paths alone. The
 * root override and the list of provider roots are shared by the whole process, so tests that set
 * them use a fixture that resets both.
 */
#include "model/cloud/CloudProvidersService.h"

#include "platform/Paths.h"

#include <QtCore/QDir>

#include <gtest/gtest.h>

#include <thread>

using namespace wf;

namespace {

// Clears the provider roots and the root override after each test, even one that stopped at a
// failed assertion, so that the next starts from the defaults whatever the order.
class CloudRoots : public ::testing::Test
{
protected:
    void TearDown() override
    {
        CloudProvidersService::replaceProviderRoots({});
        CloudProvidersService::setCloudStorageRootForTesting({});
    }
};

QUrl file(const QString &path)
{
    return QUrl::fromLocalFile(path);
}

} // namespace

// The first check needs the default root, before any override; the second shows that an override
// loses its trailing slash.
TEST_F(CloudRoots, CloudStorageRootIsUnderTheHomeFolder)
{
    EXPECT_EQ(CloudProvidersService::cloudStorageRoot(), platform::canonicalPath(QDir::homePath()) + QStringLiteral("/CloudStorage"));
    CloudProvidersService::setCloudStorageRootForTesting(QStringLiteral("/srv/cs/"));
    EXPECT_EQ(CloudProvidersService::cloudStorageRoot(), QStringLiteral("/srv/cs"));
}

// The domain root is the first folder below the CloudStorage root:
// "/h/CloudStorage/Dropbox-me/a/b/c.txt" gives "/h/CloudStorage/Dropbox-me". The root itself has
// none. isDomainRoot() holds only for that first folder, with or without a slash, and ".." is
// resolved before the folder is picked.
TEST_F(CloudRoots, DomainRootOfAUrl)
{
    CloudProvidersService::setCloudStorageRootForTesting(QStringLiteral("/h/CloudStorage"));
    const QUrl domain = file(QStringLiteral("/h/CloudStorage/Dropbox-me"));
    struct Case {
        const char *name;
        QUrl url;
        std::optional<QUrl> root;
        bool isRoot;
    };
    const Case cases[] = {
        {"the root itself", file(QStringLiteral("/h/CloudStorage")), std::nullopt, false},
        {"the root with a slash", file(QStringLiteral("/h/CloudStorage/")), std::nullopt, false},
        {"the domain folder", domain, domain, true},
        {"the domain folder with a slash", file(QStringLiteral("/h/CloudStorage/Dropbox-me/")), domain, true},
        {"three levels below", file(QStringLiteral("/h/CloudStorage/Dropbox-me/a/b/c.txt")), domain, false},
        {"parent components", file(QStringLiteral("/h/CloudStorage/x/../Dropbox-me/a")), domain, false},
        {"a sibling of the root", file(QStringLiteral("/h/CloudStorageX/Dropbox-me")), std::nullopt, false},
        {"outside", file(QStringLiteral("/h/Documents")), std::nullopt, false},
        {"a server path that looks the same", QUrl(QStringLiteral("sftp://host/h/CloudStorage/Dropbox-me")), std::nullopt, false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(CloudProvidersService::domainRoot(c.url), c.root) << c.name;
        EXPECT_EQ(CloudProvidersService::isDomainRoot(c.url), c.isRoot) << c.name;
    }
}

TEST_F(CloudRoots, InsideProviderFolder)
{
    const QUrl inside = file(QStringLiteral("/data/Dropbox/Work/a.txt"));
    EXPECT_FALSE(CloudProvidersService::isInsideProviderFolder(inside)) << "empty before the first refresh";

    // The first root is given with a trailing slash, yet "/data/Dropbox" without one must still
    // match, while "/data/DropboxOld/x" must not.
    CloudProvidersService::replaceProviderRoots({QStringLiteral("/data/Dropbox/"), QStringLiteral("/data/Google Drive")});
    struct Case {
        const char *name;
        QUrl url;
        bool expected;
    };
    const Case cases[] = {
        {"the root", file(QStringLiteral("/data/Dropbox")), true},
        {"below the root", inside, true},
        {"the second root", file(QStringLiteral("/data/Google Drive/x")), true},
        {"a sibling sharing the prefix", file(QStringLiteral("/data/Dropbox (Old)")), false},
        {"a sibling glued to the name", file(QStringLiteral("/data/DropboxOld/x")), false},
        {"the parent", file(QStringLiteral("/data")), false},
        {"a server URL", QUrl(QStringLiteral("sftp://h/data/Dropbox")), false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CloudProvidersService::isInsideProviderFolder(c.url), c.expected) << c.name;

    CloudProvidersService::replaceProviderRoots({QStringLiteral("/data/Google Drive")});
    EXPECT_FALSE(CloudProvidersService::isInsideProviderFolder(inside)) << "a refresh replaces the list whole";
}

TEST_F(CloudRoots, RootsAreReplacedWhileOtherThreadsRead)
{
    std::atomic_bool stop = false;
    std::thread reader([&] {
        // The answer is ignored because it depends on which list is in place at that moment; the
        // loop only has to overlap the replacements below without a crash or a data race.
        while (!stop)
            CloudProvidersService::isInsideProviderFolder(file(QStringLiteral("/r/1/x")));
    });
    for (int i = 0; i < 2000; ++i)
        CloudProvidersService::replaceProviderRoots({QStringLiteral("/r/%1").arg(i % 3)});
    // Has to come before join(), as the reader loops until it sees the flag.
    stop = true;
    reader.join();
    CloudProvidersService::replaceProviderRoots({QStringLiteral("/r/1")});
    EXPECT_TRUE(CloudProvidersService::isInsideProviderFolder(file(QStringLiteral("/r/1/x"))));
}

TEST(CloudDomain, EqualityAndHashUseEveryField)
{
    using Domain = CloudProvidersService::Domain;
    const Domain a{QStringLiteral("Dropbox-me"), QUrl::fromLocalFile(QStringLiteral("/d")), QStringLiteral("Dropbox")};
    Domain b = a;
    EXPECT_EQ(a, b);
    EXPECT_EQ(qHash(a), qHash(b));
    // Id and URL stay the same, so the display name alone must make the two differ.
    b.displayName = QStringLiteral("Dropbox — Me");
    EXPECT_NE(a, b);
    // Different values may share a hash in general; for this pair the difference shows that the
    // display name goes into it.
    EXPECT_NE(qHash(a), qHash(b));
}
