/*
 * Checks the stored trust in SSH host keys and in certificates, by calling the static TrustStore
 * functions and then reading the files they leave behind. Keys are real ones from ssh-keygen, and
 * the host key file is also given to OpenSSH's own tools, so both sides must agree on its format.
 * An answer about a host key draws on two files, the store's own and the person's known_hosts,
 * which follow different rules on ports. Those files sit at fixed paths that all the tests share,
 * so the fixture removes them before and after each test.
 */
#include "remote/TrustStore.h"

#include "support/SshfsMount.h"
#include "support/TestSupport.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <thread>

namespace wf {
namespace {

using test::TempTree;

// A file that cannot be opened gives the same empty result as an empty file.
QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Creates the parent folder first, since opening a file for writing does not. A failed ASSERT
// leaves just this helper: the calling test is marked as failed but runs on.
void writeBytes(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// The first "<host> <type> <base64>" line of OpenSSH text.
std::optional<HostKey> keyFromLine(const QByteArray &text)
{
    for (const QByteArray &line : text.split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        // Comment lines are skipped, as ssh-keyscan can mix them with its keys. Lines with fewer
        // than three fields would make the indexing below run out of range.
        if (line.startsWith('#') || fields.size() < 3)
            continue;
        return HostKey{QString::fromLatin1(fields[1]), QByteArray::fromBase64(fields[2])};
    }
    return std::nullopt;
}

// Returns no line end; callers add it. The hosts part may be a single name, a comma-separated list
// or patterns, and a marker such as @revoked goes in front of the result.
QByteArray lineOf(const QByteArray &hosts, const HostKey &key)
{
    return hosts + ' ' + key.type.toLatin1() + ' ' + key.blob.toBase64();
}

class TrustStoreTest : public ::testing::Test
{
protected:
    void SetUp() override { clear(); }
    void TearDown() override { clear(); }

    // Removing a file that is not there just returns false, which is ignored. If known_hosts is a
    // link, the link goes and the file it points to stays.
    static void clear()
    {
        for (const QString &path : {TrustStore::hostKeysPath(), TrustStore::certificatesPath(),
                                    TrustStore::certificatesPath() + QStringLiteral(".unreadable"), personalFile()})
            QFile::remove(path);
    }
    // On Unix QDir::homePath() follows HOME, so the file written and removed here belongs to
    // whichever home the test run was given.
    static QString personalFile() { return QDir::homePath() + QStringLiteral("/.ssh/known_hosts"); }

    // A fresh ed25519 public key made by ssh-keygen.
    HostKey newKey()
    {
        // The counter gives each key its own file name, because ssh-keygen asks before it
        // overwrites an existing key.
        const QString path = m_keys(QStringLiteral("key%1").arg(m_made++));
        const auto made = test::run(QStringLiteral("ssh-keygen"), {QStringLiteral("-q"), QStringLiteral("-t"), QStringLiteral("ed25519"),
                                                                    QStringLiteral("-N"), QString(), QStringLiteral("-f"), path});
        EXPECT_EQ(made.exitCode, 0) << made.err.constData();
        // A .pub file starts with the key type, so a dummy host is put in front to give the three
        // fields keyFromLine() expects. If generation failed, the result is an empty key and the
        // failure is already recorded.
        return keyFromLine("host " + readBytes(path + QStringLiteral(".pub"))).value_or(HostKey{});
    }

    TempTree m_keys;
    int m_made = 0;
};

TEST_F(TrustStoreTest, TheLoopbackServersKeyIsTrustedInAFileOpenSSHReads)
{
    if (!test::hasProgram(QStringLiteral("ssh-keyscan")))
        GTEST_SKIP() << "needs ssh-keyscan";
    test::SshfsMount server;
    if (!server.skipReason.isEmpty())
        GTEST_SKIP() << server.skipReason.toStdString();
    const auto scan = test::run(QStringLiteral("ssh-keyscan"),
                                {QStringLiteral("-p"), QString::number(server.port()), QStringLiteral("-t"), QStringLiteral("ed25519"),
                                 QStringLiteral("127.0.0.1")});
    const std::optional<HostKey> key = keyFromLine(scan.out);
    ASSERT_TRUE(key) << scan.err.constData();

    // Nothing is listed yet, so the state is unknown. The same call after trustHostKey() must say
    // trusted, although trustHostKey() is given no port.
    EXPECT_EQ(TrustStore::hostKeyState(QStringLiteral("127.0.0.1"), server.port(), *key), HostKeyState::unknown);
    ASSERT_TRUE(TrustStore::trustHostKey(QStringLiteral("127.0.0.1"), *key));

    struct stat status {};
    ASSERT_EQ(::stat(QFile::encodeName(TrustStore::hostKeysPath()).constData(), &status), 0);
    // The mask keeps the permission bits with setuid, setgid and sticky, and drops the file type.
    // The file must be readable and writable by its owner alone.
    EXPECT_EQ(status.st_mode & 07777, 0600u);
    const auto listed = test::run(QStringLiteral("ssh-keygen"), {QStringLiteral("-l"), QStringLiteral("-f"), TrustStore::hostKeysPath()});
    EXPECT_TRUE(listed.out.contains(key->fingerprint().toLatin1())) << listed.out.constData();
    const auto found = test::run(QStringLiteral("ssh-keygen"),
                                 {QStringLiteral("-F"), QStringLiteral("127.0.0.1"), QStringLiteral("-f"), TrustStore::hostKeysPath()});
    // ssh-keygen -F exits with 0 when it finds the host, so OpenSSH matches the stored line by the
    // bare address.
    EXPECT_EQ(found.exitCode, 0) << found.out.constData();

    EXPECT_EQ(TrustStore::hostKeyState(QStringLiteral("127.0.0.1"), server.port(), *key), HostKeyState::trusted);
    EXPECT_TRUE(TrustStore::isHostKeyTrusted(QStringLiteral("127.0.0.1"), *key));
    // A second ed25519 key for a listed host is changed, not unknown: the host is known, but with
    // another key of that type.
    EXPECT_EQ(TrustStore::hostKeyState(QStringLiteral("127.0.0.1"), server.port(), newKey()), HostKeyState::changed);
    EXPECT_FALSE(TrustStore::isHostKeyTrusted(QStringLiteral("127.0.0.1"), newKey()));
}

TEST_F(TrustStoreTest, ThePersonsOwnKnownHostsCountByOpenSSHsRules)
{
    const HostKey key = newKey();
    const HostKey other = newKey();

    // Hashed the way OpenSSH hashes them.
    const QString plain = m_keys(QStringLiteral("plain_hosts"));
    writeBytes(plain, lineOf("example.test", key) + '\n');
    // Rewrites the file in place, replacing the host name with a salted hash. The name can no
    // longer be read back, so a lookup has to hash the host it is asked about and compare.
    const auto hashed = test::run(QStringLiteral("ssh-keygen"), {QStringLiteral("-H"), QStringLiteral("-f"), plain});
    ASSERT_EQ(hashed.exitCode, 0) << hashed.err.constData();
    const QByteArray hashedText = readBytes(plain);
    // The prefix marks a hashed host field. Without this check the hashed cases below could pass
    // on a plain entry.
    ASSERT_TRUE(hashedText.startsWith("|1|")) << hashedText.constData();

    struct Case {
        const char *name;
        // Text for the person's known_hosts; the next field is text for the store's own file. An
        // empty one means that file does not exist in the case.
        QByteArray personal;
        QByteArray ours;
        QString host;
        int port;
        HostKey key;
        HostKeyState expected;
    };
    const std::vector<Case> cases = {
        {"hashed entry", hashedText, {}, QStringLiteral("example.test"), 22, key, HostKeyState::trusted},
        {"hashed entry, another key", hashedText, {}, QStringLiteral("example.test"), 22, other, HostKeyState::changed},
        {"hashed entry, another host", hashedText, {}, QStringLiteral("example.tes"), 22, key, HostKeyState::unknown},
        {"hashed entry, name in capitals", hashedText, {}, QStringLiteral("Example.TEST"), 22, key, HostKeyState::trusted},
        {"port entry on its port", lineOf("[127.0.0.1]:2222", key), {}, QStringLiteral("127.0.0.1"), 2222, key, HostKeyState::trusted},
        {"port entry on 22", lineOf("[127.0.0.1]:2222", key), {}, QStringLiteral("127.0.0.1"), 22, key, HostKeyState::unknown},
        {"plain entry on another port", lineOf("127.0.0.1", key), {}, QStringLiteral("127.0.0.1"), 2222, key, HostKeyState::unknown},
        {"pattern", lineOf("*.lan,!secret.lan", key), {}, QStringLiteral("files.lan"), 22, key, HostKeyState::trusted},
        {"pattern, one character", lineOf("files?.lan", key), {}, QStringLiteral("files2.lan"), 22, key, HostKeyState::trusted},
        {"negated pattern", lineOf("*.lan,!secret.lan", key), {}, QStringLiteral("secret.lan"), 22, key, HostKeyState::unknown},
        {"names fold case", lineOf("Files.LAN", key), {}, QStringLiteral("files.lan"), 22, key, HostKeyState::trusted},
        {"certificate authority ignored", "@cert-authority " + lineOf("*.lan", key), {}, QStringLiteral("files.lan"), 22, key,
         HostKeyState::unknown},
        {"revoked, though we trust it", "@revoked " + lineOf("files.lan", key), lineOf("files.lan", key), QStringLiteral("files.lan"), 22,
         key, HostKeyState::changed},
        {"revoked in our own file", {}, "@revoked " + lineOf("files.lan", key) + '\n' + lineOf("files.lan", key),
         QStringLiteral("files.lan"), 22, key, HostKeyState::changed},
        {"IPv6 brackets dropped", {}, lineOf("::1", key), QStringLiteral("[::1]"), 22, key, HostKeyState::trusted},
        {"ours lists another key", {}, lineOf("files.lan", other), QStringLiteral("files.lan"), 22, key, HostKeyState::changed},
        {"our trust is any port's", {}, lineOf("files.lan", key), QStringLiteral("files.lan"), 2200, key, HostKeyState::trusted},
    };
    for (const Case &c : cases) {
        // Without this, a file written for an earlier case would still count in a case that leaves
        // it out.
        clear();
        // The hashed text already ends its line, so the added line end leaves a blank line there,
        // which the lookup has to put up with.
        if (!c.personal.isEmpty())
            writeBytes(personalFile(), c.personal + '\n');
        if (!c.ours.isEmpty())
            writeBytes(TrustStore::hostKeysPath(), c.ours + '\n');
        EXPECT_EQ(TrustStore::hostKeyState(c.host, c.port, c.key), c.expected) << c.name;
    }

    // A known_hosts kept elsewhere and linked in still counts.
    clear();
    const QString kept = m_keys(QStringLiteral("dotfiles/known_hosts"));
    writeBytes(kept, hashedText + '\n');
    // Linking creates no folders and fails if the name is taken. It relies on the .ssh folder made
    // by the cases above and on the clear() just before.
    ASSERT_TRUE(QFile::link(kept, personalFile()));
    EXPECT_EQ(TrustStore::hostKeyState(QStringLiteral("example.test"), 22, key), HostKeyState::trusted);
}

TEST_F(TrustStoreTest, RewritingKeepsLinesWrenfoldDidNotWrite)
{
    const HostKey first = newKey();
    const HostKey second = newKey();
    // Three kinds of line the store must carry over byte for byte: a comment, one that is no entry
    // at all, and one naming two hosts at once, a form trustHostKey() is not asked to write here.
    const QByteArray foreign = "# kept by hand\nthis line does not parse\n" + lineOf("a.lan,b.lan", first) + '\n';
    writeBytes(TrustStore::hostKeysPath(), foreign);

    ASSERT_TRUE(TrustStore::trustHostKey(QStringLiteral("files.lan"), first));
    const QByteArray once = readBytes(TrustStore::hostKeysPath());
    ASSERT_TRUE(TrustStore::trustHostKey(QStringLiteral("files.lan"), first));
    EXPECT_EQ(readBytes(TrustStore::hostKeysPath()), once) << "trusting a listed key again adds nothing";
    // Differs from the host above in one capital, and so gets an entry of its own with the second
    // key.
    ASSERT_TRUE(TrustStore::trustHostKey(QStringLiteral("Files.lan"), second));
    EXPECT_TRUE(TrustStore::isHostKeyTrusted(QStringLiteral("Files.lan"), second));
    EXPECT_FALSE(TrustStore::isHostKeyTrusted(QStringLiteral("files.lan"), second)) << "hosts compare as exact text";

    ASSERT_TRUE(TrustStore::forgetHostKeys(QStringLiteral("files.lan")));
    EXPECT_FALSE(TrustStore::hasTrustedHostKey(QStringLiteral("files.lan")));
    EXPECT_TRUE(TrustStore::hasTrustedHostKey(QStringLiteral("Files.lan")));
    // Forgetting goes by host, not by key: the a.lan,b.lan line holds the same key as the
    // forgotten files.lan line and stays. What remains is the original text followed by the one
    // line added for Files.lan, in the form lineOf() builds.
    EXPECT_EQ(readBytes(TrustStore::hostKeysPath()), foreign + lineOf("Files.lan", second) + '\n');
}

TEST_F(TrustStoreTest, CertificatesKeepTheirOrderPerExactHost)
{
    const QString a = QStringLiteral("aa:bb:cc");
    const QString b = QStringLiteral("dd:ee:ff");
    ASSERT_TRUE(TrustStore::trustCertificate(QStringLiteral("ftp.lan"), a));
    // Repeated on purpose: the list checked below must hold this fingerprint once.
    ASSERT_TRUE(TrustStore::trustCertificate(QStringLiteral("ftp.lan"), a));
    ASSERT_TRUE(TrustStore::trustCertificate(QStringLiteral("ftp.lan"), b));
    ASSERT_TRUE(TrustStore::trustCertificate(QStringLiteral("FTP.lan"), b));

    // The file is a JSON object from host to an array of fingerprints, in the order they were
    // trusted. Here ftp.lan holds a then b, and FTP.lan has its own array with b alone.
    const QJsonObject table = QJsonDocument::fromJson(readBytes(TrustStore::certificatesPath())).object();
    EXPECT_EQ(table.value(QStringLiteral("ftp.lan")).toVariant().toStringList(), (QStringList{a, b}));
    EXPECT_EQ(table.value(QStringLiteral("FTP.lan")).toVariant().toStringList(), QStringList{b});
    EXPECT_FALSE(TrustStore::isCertificateTrusted(QStringLiteral("FTP.lan"), a));
    EXPECT_TRUE(TrustStore::isCertificateTrusted(QStringLiteral("ftp.lan"), a));
    struct stat status {};
    ASSERT_EQ(::stat(QFile::encodeName(TrustStore::certificatesPath()).constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0600u);

    // Forgetting is per store.
    const HostKey key = newKey();
    // The same host name now stands in both stores, so each forget call can be seen to leave the
    // other store's entry in place.
    ASSERT_TRUE(TrustStore::trustHostKey(QStringLiteral("ftp.lan"), key));
    ASSERT_TRUE(TrustStore::forgetCertificates(QStringLiteral("ftp.lan")));
    EXPECT_FALSE(TrustStore::hasTrustedCertificate(QStringLiteral("ftp.lan")));
    EXPECT_TRUE(TrustStore::hasTrustedCertificate(QStringLiteral("FTP.lan")));
    EXPECT_TRUE(TrustStore::isHostKeyTrusted(QStringLiteral("ftp.lan"), key));
    // Trusted again because the certificates of ftp.lan were just forgotten, and the reverse
    // direction needs an entry that could be lost.
    ASSERT_TRUE(TrustStore::trustCertificate(QStringLiteral("ftp.lan"), a));
    ASSERT_TRUE(TrustStore::forgetHostKeys(QStringLiteral("ftp.lan")));
    EXPECT_TRUE(TrustStore::isCertificateTrusted(QStringLiteral("ftp.lan"), a));
}

TEST_F(TrustStoreTest, AnUnreadableCertificateListIsKeptBeforeItIsReplaced)
{
    // JSON cut off before its closing brackets. The host and fingerprint can be seen in the text,
    // yet the answer must be no, because a list that does not parse grants no trust.
    const QByteArray damaged = "{\"ftp.lan\": [\"aa:bb\"";
    writeBytes(TrustStore::certificatesPath(), damaged);
    EXPECT_FALSE(TrustStore::isCertificateTrusted(QStringLiteral("ftp.lan"), QStringLiteral("aa:bb")));
    EXPECT_EQ(readBytes(TrustStore::certificatesPath()), damaged) << "a question writes nothing";

    // Trusting is the first call that has to write. The damaged bytes must end up under the
    // .unreadable name, since the new list takes their place and they would otherwise be lost.
    ASSERT_TRUE(TrustStore::trustCertificate(QStringLiteral("other.lan"), QStringLiteral("cc:dd")));
    EXPECT_EQ(readBytes(TrustStore::certificatesPath() + QStringLiteral(".unreadable")), damaged);
    EXPECT_TRUE(TrustStore::isCertificateTrusted(QStringLiteral("other.lan"), QStringLiteral("cc:dd")));
}

// Both threads add to the same two files. If one read a file, the other saved its entry, and the
// first then wrote back what it had read plus its own, the other's entry would vanish. The calls
// themselves report success, so such a loss would show up in the final check.
TEST_F(TrustStoreTest, TrustsGivenOnTwoThreadsAtOnceAllStay)
{
    const HostKey key = newKey();
    // Runs on both threads at once. It shares just the key, which neither changes, and its hosts
    // differ by prefix, so no thread repeats the other's work.
    auto trustMany = [&](const QString &prefix) {
        for (int i = 0; i < 100; ++i) {
            const QString host = prefix + QString::number(i);
            EXPECT_TRUE(TrustStore::trustHostKey(host, key));
            EXPECT_TRUE(TrustStore::trustCertificate(host, QStringLiteral("aa:%1").arg(i)));
        }
    };
    std::thread first(trustMany, QStringLiteral("one-"));
    std::thread second(trustMany, QStringLiteral("two-"));
    // Both threads must be finished before the check, which then looks for all 200 hosts in both
    // stores.
    first.join();
    second.join();
    for (const QString &prefix : {QStringLiteral("one-"), QStringLiteral("two-")}) {
        for (int i = 0; i < 100; ++i) {
            const QString host = prefix + QString::number(i);
            EXPECT_TRUE(TrustStore::isHostKeyTrusted(host, key)) << host.toStdString();
            // The fingerprint is rebuilt from the index, so one-7 must hold aa:7; an entry saved
            // under the wrong host would fail.
            EXPECT_TRUE(TrustStore::isCertificateTrusted(host, QStringLiteral("aa:%1").arg(i))) << host.toStdString();
        }
    }
}

} // namespace
} // namespace wf
