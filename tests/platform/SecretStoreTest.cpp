#include "platform/SecretStore.h"

#include "support/DesktopKeyring.h"

#include <QtCore/QDir>

#include <gtest/gtest.h>

namespace wf::platform {
namespace {

const QString kService = QStringLiteral("app.wrenfold.test");

class KeyringFixture : public test::DesktopKeyring
{
protected:
    static int itemCount(const QString &account) { return DesktopKeyring::itemCount(kService, account); }
    SecretStore &m_store = SecretStore::shared();
};

TEST_F(KeyringFixture, SecretsGoThroughTheDesktopsKeyring)
{
    ASSERT_TRUE(m_store.available().result());
    const QByteArray secret = QStringLiteral("pässwörd ✓ 秘密").toUtf8();
    ASSERT_TRUE(m_store.write(kService, QStringLiteral("first"), QStringLiteral("A label"), secret).result());
    const auto looked = secretTool({QStringLiteral("lookup"), QStringLiteral("service"), kService, QStringLiteral("account"), QStringLiteral("first")});
    EXPECT_EQ(looked.out, secret) << looked.err.constData();

    ASSERT_TRUE(m_store.write(kService, QStringLiteral("first"), QStringLiteral("A label"), "second").result());
    EXPECT_EQ(itemCount(QStringLiteral("first")), 1) << "a second write replaces the item";
    EXPECT_EQ(m_store.read(kService, QStringLiteral("first")).result(), QByteArray("second"));

    // Fed on standard input, never on the command line.
    const auto stored = secretTool({QStringLiteral("store"), QStringLiteral("--label=Theirs"), QStringLiteral("service"), kService,
                                    QStringLiteral("account"), QStringLiteral("other")},
                                   "from outside");
    ASSERT_EQ(stored.exitCode, 0) << stored.err.constData();
    EXPECT_EQ(m_store.read(kService, QStringLiteral("other")).result(), QByteArray("from outside"));

    m_store.remove(kService, QStringLiteral("first")).waitForFinished();
    EXPECT_EQ(itemCount(QStringLiteral("first")), 0);
    EXPECT_EQ(m_store.read(kService, QStringLiteral("first")).result(), std::nullopt);
    EXPECT_EQ(m_store.read(kService, QStringLiteral("never")).result(), std::nullopt);
}

TEST_F(KeyringFixture, OneSearchReadsEveryItemOfAService)
{
    ASSERT_TRUE(m_store.write(kService, QStringLiteral("first"), QStringLiteral("A label"), "one").result());
    ASSERT_TRUE(m_store.write(kService, QStringLiteral("second"), QStringLiteral("A label"), QByteArray("two\0bytes", 9)).result());
    ASSERT_TRUE(m_store.write(QStringLiteral("app.wrenfold.other"), QStringLiteral("first"), QStringLiteral("A label"), "not ours").result());
    const auto stored = secretTool({QStringLiteral("store"), QStringLiteral("--label=Theirs"), QStringLiteral("service"), kService,
                                    QStringLiteral("account"), QStringLiteral("third")},
                                   "from outside");
    ASSERT_EQ(stored.exitCode, 0) << stored.err.constData();

    const std::optional<QHash<QString, QByteArray>> all = m_store.readAll(kService).result();
    ASSERT_TRUE(all);
    EXPECT_EQ(*all, (QHash<QString, QByteArray>{{QStringLiteral("first"), "one"},
                                                {QStringLiteral("second"), QByteArray("two\0bytes", 9)},
                                                {QStringLiteral("third"), "from outside"}}));
    EXPECT_EQ(m_store.readAll(QStringLiteral("app.wrenfold.none")).result(), (QHash<QString, QByteArray>{}));
}

TEST(SecretStoreWithoutKeyring, NothingIsStoredAnywhere)
{
    test::PrivateBus bus;
    if (bus.address().isEmpty())
        GTEST_SKIP() << "no private message bus could be started";
    test::ScopedEnvironment environment;
    environment.set("DBUS_SESSION_BUS_ADDRESS", bus.address());
    SecretStore &store = SecretStore::shared();
    EXPECT_FALSE(store.available().result());
    EXPECT_FALSE(store.write(kService, QStringLiteral("first"), QStringLiteral("A label"), "unguessable-7d1f").result());
    EXPECT_EQ(store.read(kService, QStringLiteral("first")).result(), std::nullopt);
    EXPECT_EQ(store.readAll(kService).result(), std::nullopt);
    const auto found = test::run(QStringLiteral("grep"), {QStringLiteral("-r"), QStringLiteral("-l"), QStringLiteral("unguessable-7d1f"), QDir::homePath()});
    EXPECT_EQ(found.exitCode, 1) << found.out.constData();
}

} // namespace
} // namespace wf::platform
