#include "remote/ServerPasswordStore.h"

#include "platform/DefaultsStore.h"
#include "platform/Paths.h"
#include "remote/ServerDefaults.h"
#include "ui/IslandNoticeService.h"

#include "support/DesktopKeyring.h"
#include "support/LogCapture.h"
#include "support/MemorySecrets.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QLoggingCategory>

#include <gtest/gtest.h>

namespace wf {
namespace {

const QString kService = QString::fromLatin1(ServerPasswordStore::kService);

// The password store answers through the GUI thread's event loop: wait for it there.
template <typename T>
T answer(QFuture<T> future)
{
    EXPECT_TRUE(test::waitUntil([&] { return future.isFinished(); }));
    if constexpr (!std::is_void_v<T>)
        return future.resultCount() > 0 ? future.result() : T();
}

// Whether `text` occurs in any file under the sandbox's home (the keyring's own files hold it
// encrypted, never as it is).
bool foundUnderHome(const QByteArray &text)
{
    const auto found = test::run(QStringLiteral("grep"), {QStringLiteral("-r"), QStringLiteral("-l"), QStringLiteral("-F"),
                                                          QStringLiteral("--"), QString::fromUtf8(text), QDir::homePath()});
    EXPECT_NE(found.exitCode, 2) << found.err.constData();
    return found.exitCode == 0;
}

// Every notice the island is asked to show while it lives.
struct ShownNotices {
    ShownNotices()
    {
        IslandNoticeService::shared().dismissNotice();
        QObject::connect(&IslandNoticeService::shared(), &IslandNoticeService::noticeChanged, &receiver, [this] {
            if (const auto &notice = IslandNoticeService::shared().notice())
                shown.append(*notice);
        });
    }
    QObject receiver;
    QList<IslandNoticeService::Notice> shown;
};

class ServerPasswordKeyring : public test::DesktopKeyring
{
};

TEST_F(ServerPasswordKeyring, PasswordsLiveInTheDesktopsKeyringUnderTheServersID)
{
    // Every category, debug lines included: no secret may reach any of them.
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=true"));
    test::LogCapture logs;
    ServerPasswordStore &store = ServerPasswordStore::shared();
    const QString id = QStringLiteral("sftp://ann@files.lan:22");
    const QString password = QStringLiteral("Pässwort ✓ 秘密-4f2a");

    ServerDefaults::shared().setStorePasswords(true); // the settings file exists and is written
    ASSERT_TRUE(answer(store.save(password, id)));
    const auto looked = secretTool({QStringLiteral("lookup"), QStringLiteral("service"), kService, QStringLiteral("account"), id});
    EXPECT_EQ(QString::fromUtf8(looked.out), password) << looked.err.constData();
    EXPECT_EQ(itemLabel(kService, id), "Wrenfold server password for " + id.toUtf8());
    EXPECT_EQ(answer(store.password(id)), password);

    const QString second = QStringLiteral("second-9c1e");
    ASSERT_TRUE(answer(store.save(second, id)));
    EXPECT_EQ(itemCount(kService, id), 1) << "a second save replaces the item";
    EXPECT_EQ(answer(store.password(id)), second);

    // Stored by another tool, fed on standard input.
    const QString theirs = QStringLiteral("ftp://bob@nas.lan:21");
    const auto stored = secretTool({QStringLiteral("store"), QStringLiteral("--label=By hand"), QStringLiteral("service"), kService,
                                    QStringLiteral("account"), theirs},
                                   "typed-by-hand-77");
    ASSERT_EQ(stored.exitCode, 0) << stored.err.constData();
    EXPECT_EQ(answer(store.password(theirs)), QStringLiteral("typed-by-hand-77"));
    const QString latin1 = QStringLiteral("ftp://old@nas.lan:21");
    ASSERT_EQ(secretTool({QStringLiteral("store"), QStringLiteral("--label=Latin-1"), QStringLiteral("service"), kService,
                          QStringLiteral("account"), latin1},
                         "caf\xe9")
                  .exitCode,
              0);
    EXPECT_EQ(answer(store.password(latin1)), std::nullopt) << "data that is not UTF-8 is no password";

    answer(store.remove(id));
    EXPECT_EQ(itemCount(kService, id), 0);
    EXPECT_EQ(answer(store.password(id)), std::nullopt);
    EXPECT_EQ(answer(store.password(QStringLiteral("sftp://never@saved.lan:22"))), std::nullopt);

    ASSERT_TRUE(platform::DefaultsStore::shared().flush());
    QLoggingCategory::setFilterRules(QString());
    for (const QString &line : logs.lines()) {
        EXPECT_FALSE(line.contains(password)) << line.toStdString();
        EXPECT_FALSE(line.contains(second)) << line.toStdString();
    }
    QFile settings(platform::configDir() + QStringLiteral("/defaults.json"));
    ASSERT_TRUE(settings.open(QIODevice::ReadOnly));
    const QByteArray written = settings.readAll();
    EXPECT_TRUE(written.contains(ServerDefaults::kStorePasswordsKey)) << "the settings were written";
    EXPECT_FALSE(written.contains(password.toUtf8()));
    EXPECT_FALSE(foundUnderHome(password.toUtf8())) << "no settings file or secrets file holds it";
    EXPECT_FALSE(foundUnderHome(second.toUtf8()));
}

TEST(ServerPasswordsWithoutKeyring, NothingIsKeptAndThePersonIsToldOnce)
{
    test::PrivateBus bus; // nobody owns the Secret Service's name on it
    if (bus.address().isEmpty())
        GTEST_SKIP() << "no private message bus could be started";
    test::ScopedEnvironment environment;
    environment.set("DBUS_SESSION_BUS_ADDRESS", bus.address());
    ShownNotices notices;
    ServerPasswordStore &store = ServerPasswordStore::shared();
    store.resetNoticesForTesting();

    EXPECT_FALSE(answer(store.save(QStringLiteral("unguessable-51d0"), QStringLiteral("sftp://ann@a.lan:22"))));
    EXPECT_FALSE(answer(store.save(QStringLiteral("unguessable-51d0"), QStringLiteral("sftp://ann@b.lan:22"))));
    EXPECT_EQ(answer(store.password(QStringLiteral("sftp://ann@a.lan:22"))), std::nullopt);
    ASSERT_EQ(notices.shown.size(), 1) << "once a run";
    const IslandNoticeService::Notice &notice = notices.shown.front();
    EXPECT_EQ(notice.title, QStringLiteral("Server passwords aren’t saved"));
    EXPECT_EQ(notice.subtitle, QStringLiteral("No keyring is running, so Wrenfold uses passwords for this connection only. "
                                              "Start GNOME Keyring or KWallet to save them."));
    EXPECT_EQ(notice.tone, IslandNoticeService::Tone::warning);
    EXPECT_EQ(notice.symbol, QStringLiteral("key.fill"));
    EXPECT_EQ(notice.autoDismiss, 12.0);
    ASSERT_TRUE(platform::DefaultsStore::shared().flush());
    EXPECT_FALSE(foundUnderHome("unguessable-51d0"));
}

TEST(ServerPasswordStoreTest, WhatTheKeyringAnswersIsToldAsTheCaseNeeds)
{
    test::MemorySecrets secrets;
    ServerPasswordStore &store = ServerPasswordStore::shared();
    const QString id = QStringLiteral("sftp://ann@files.lan:22");

    // A keyring that answers but keeps nothing (a dismissed unlock prompt) is told every time:
    // each save the person makes is lost.
    {
        ShownNotices notices;
        secrets.store.setRefusesWrites(true);
        EXPECT_FALSE(answer(store.save(QStringLiteral("pw"), id)));
        EXPECT_FALSE(answer(store.save(QStringLiteral("pw"), id)));
        ASSERT_EQ(notices.shown.size(), 2);
        for (const IslandNoticeService::Notice &notice : notices.shown) {
            EXPECT_EQ(notice.title, QStringLiteral("Couldn’t save the password in your keyring"));
            EXPECT_EQ(notice.subtitle, QStringLiteral("You’ll be asked for it the next time you connect."));
            EXPECT_EQ(notice.symbol, QStringLiteral("key.fill"));
            EXPECT_EQ(notice.tone, IslandNoticeService::Tone::warning);
            EXPECT_EQ(notice.autoDismiss, 12.0);
        }
        secrets.store.setRefusesWrites(false);
    }
    {
        ShownNotices notices;
        ASSERT_TRUE(answer(store.save(QStringLiteral("pw"), id)));
        EXPECT_TRUE(notices.shown.isEmpty());
        EXPECT_EQ(secrets.serverPassword(id), QStringLiteral("pw"));
    }
    {
        ShownNotices notices;
        secrets.store.setAvailable(false);
        for (int i = 0; i < 3; ++i)
            EXPECT_FALSE(answer(store.save(QStringLiteral("new"), id)));
        EXPECT_EQ(notices.shown.size(), 1);
        EXPECT_EQ(answer(store.password(id)), std::nullopt) << "no keyring: nothing to read";
        secrets.store.setAvailable(true);
        EXPECT_EQ(answer(store.password(id)), QStringLiteral("pw")) << "the failed saves left the item alone";
    }
    answer(secrets.store.write(kService, id, ServerPasswordStore::label(id), QByteArray("\xc3\x28", 2)));
    EXPECT_EQ(answer(store.password(id)), std::nullopt) << "not UTF-8";
}

} // namespace
} // namespace wf
