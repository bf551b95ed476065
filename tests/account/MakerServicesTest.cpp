#include "account/MakerServices.h"

#include "platform/DefaultsStore.h"

#include "support/LogCapture.h"

#include <gtest/gtest.h>

namespace wf {
namespace {

using Role = MakerServices::Role;

// The process's settings are a memory store while it lives.
struct MemorySettings {
    MemorySettings() { platform::DefaultsStore::setShared(&store); }
    ~MemorySettings() { platform::DefaultsStore::setShared(nullptr); }
    platform::MemoryDefaultsStore store;
};

TEST(MakerServicesTest, EachAddressIsASettingThatMustBeSecure)
{
    struct Case {
        const char *name;
        std::optional<QVariant> stored; // none: the key is unset
        std::optional<QString> used;     // none: the role's default; empty: no address
    };
    const Case cases[] = {
        {"unset", std::nullopt, std::nullopt},
        {"https elsewhere", QStringLiteral("https://example.org"), QStringLiteral("https://example.org")},
        {"http to this machine's test server", QStringLiteral("http://127.0.0.1:8765"), QStringLiteral("http://127.0.0.1:8765")},
        {"http to localhost", QStringLiteral("http://localhost:8765"), QString()},
        {"http elsewhere", QStringLiteral("http://example.org"), QString()},
        {"ftp", QStringLiteral("ftp://x"), QString()},
        {"not a url", QStringLiteral("not a url"), QString()},
        {"no string", QVariant::fromValue<qlonglong>(443), QString()},
    };
    const Role roles[] = {Role::api, Role::account, Role::share, Role::website};

    MemorySettings settings;
    test::LogCapture logs("com.fenwickery.wrenfold.services");
    for (const Role role : roles) {
        const QString key = MakerServices::settingsKey(role);
        for (const Case &c : cases) {
            SCOPED_TRACE(key.toStdString() + ": " + c.name);
            const int linesBefore = logs.count(key.toUtf8().constData());
            if (c.stored)
                ASSERT_TRUE(settings.store.set(key, *c.stored));
            else
                settings.store.remove(key);
            const QUrl expected = c.used ? QUrl(*c.used) : MakerServices::defaultURL(role);
            EXPECT_EQ(MakerServices::baseURL(role), expected);
            EXPECT_EQ(MakerServices::baseURL(role), expected) << "read again";
            const bool refused = expected.isEmpty();
            EXPECT_EQ(MakerServices::url(role, QStringLiteral("/auth/login")).isEmpty(), refused);
            EXPECT_EQ(logs.count(key.toUtf8().constData()) - linesBefore, refused ? 1 : 0)
                << "a refused address is logged once, by its key";
        }
    }
    for (const QString &line : logs.lines())
        EXPECT_FALSE(line.contains(QLatin1String("example.org"))) << "the log names the key, never the value";
}

TEST(MakerServicesTest, TheDefaultsAreTheMakersHosts)
{
    MemorySettings settings;
    EXPECT_EQ(MakerServices::baseURL(Role::api), QUrl(QStringLiteral("https://api.fenwickery.com")));
    EXPECT_EQ(MakerServices::baseURL(Role::account), QUrl(QStringLiteral("https://account.fenwickery.com")));
    EXPECT_EQ(MakerServices::baseURL(Role::share), QUrl(QStringLiteral("https://share.fenwickery.com")));
    EXPECT_EQ(MakerServices::baseURL(Role::website), QUrl(QStringLiteral("https://fenwickery.com")));
    EXPECT_EQ(MakerServices::shareHost(), QStringLiteral("share.fenwickery.com"));
    EXPECT_EQ(MakerServices::url(Role::api, QStringLiteral("/auth/refresh")), QUrl(QStringLiteral("https://api.fenwickery.com/auth/refresh")));
}

TEST(MakerServicesTest, PathsJoinABaseWithOrWithoutItsOwnPath)
{
    MemorySettings settings;
    settings.store.setString(MakerServices::kAPIURLKey, QStringLiteral("http://127.0.0.1:8765/"));
    EXPECT_EQ(MakerServices::url(Role::api, QStringLiteral("/me")), QUrl(QStringLiteral("http://127.0.0.1:8765/me")));
    settings.store.setString(MakerServices::kAPIURLKey, QStringLiteral("https://example.org/v2"));
    EXPECT_EQ(MakerServices::url(Role::api, QStringLiteral("/me")), QUrl(QStringLiteral("https://example.org/v2/me")));
    settings.store.setString(MakerServices::kShareURLKey, QStringLiteral("https://links.example.org:8443"));
    EXPECT_EQ(MakerServices::shareHost(), QStringLiteral("links.example.org"));
    settings.store.setString(MakerServices::kShareURLKey, QStringLiteral("http://example.org"));
    EXPECT_EQ(MakerServices::shareHost(), QString()) << "a refused share address has no host to show";
}

} // namespace
} // namespace wf
