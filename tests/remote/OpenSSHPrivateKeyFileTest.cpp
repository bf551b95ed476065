// Private-key files made by ssh-keygen and openssl, read into libssh keys: every key type and
// cipher, right and wrong passphrases, what header() tells at once, and damaged files.

#include "remote/ssh/OpenSSHPrivateKeyFile.h"

#include "support/LogCapture.h"
#include "support/TestSupport.h"

#include <QtCore/QFile>
#include <QtCore/QRandomGenerator>
#include <QtCore/QRegularExpression>
#include <QtCore/QtEndian>

#include <gtest/gtest.h>

#include <memory>

namespace wf {

void PrintTo(const OpenSSHPrivateKeyFile::Failure &failure, std::ostream *out)
{
    using Kind = OpenSSHPrivateKeyFile::Failure::Kind;
    switch (failure.kind) {
    case Kind::unsupportedCipher: *out << "unsupportedCipher(" << failure.name.toStdString() << ")"; return;
    case Kind::otherKind: *out << "otherKind"; return;
    case Kind::wrongPassphrase: *out << "wrongPassphrase"; return;
    case Kind::malformed: *out << "malformed"; return;
    }
}

void PrintTo(const OpenSSHPrivateKeyFile::Header &header, std::ostream *out)
{
    *out << "{" << header.cipher.toStdString() << ", " << header.kdf.toStdString() << ", " << header.rounds << ", "
         << (header.isEncrypted ? "encrypted" : "plain") << "}";
}

namespace {

using Failure = OpenSSHPrivateKeyFile::Failure;
using Header = OpenSSHPrivateKeyFile::Header;

const QString kPassphrase = QStringLiteral("wren Pässphrase 7");

std::string describe(const std::expected<OpenSSHPrivateKeyFile::Key, Failure> &read)
{
    if (read)
        return "a key of type " + read->typeName().toStdString();
    return ::testing::PrintToString(read.error());
}

// --- Key files, made once for the whole suite -----------------------------------------------

struct KeyType {
    const char *name;    // file name part
    QStringList keygen;  // ssh-keygen's -t and -b
    const char *sshType; // what libssh calls it
};

const KeyType kTypes[] = {
    {"ed25519", {"-t", "ed25519"}, "ssh-ed25519"},
    {"p256", {"-t", "ecdsa", "-b", "256"}, "ecdsa-sha2-nistp256"},
    {"p384", {"-t", "ecdsa", "-b", "384"}, "ecdsa-sha2-nistp384"},
    {"p521", {"-t", "ecdsa", "-b", "521"}, "ecdsa-sha2-nistp521"},
    {"rsa", {"-t", "rsa", "-b", "2048"}, "ssh-rsa"},
};

const char *const kSafeCiphers[] = {"aes128-ctr", "aes192-ctr", "aes128-cbc", "aes192-cbc", "aes256-cbc", "3des-cbc"};
const char *const kAeadCiphers[] = {"aes128-gcm@openssh.com", "aes256-gcm@openssh.com", "chacha20-poly1305@openssh.com"};

/// The suite's key files, each made by ssh-keygen or openssl the first time a test asks for it.
/// A file that cannot be made fails the test that asked.
class KeyFiles
{
public:
    static KeyFiles &shared()
    {
        static const std::unique_ptr<KeyFiles> files(new KeyFiles);
        return *files;
    }

    QString path(const QString &name)
    {
        make(name);
        return m_tree(name);
    }
    QByteArray bytes(const QString &name)
    {
        QFile file(path(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    /// Whether ssh-keygen still makes DSA keys (newer OpenSSH does not).
    bool hasDsa()
    {
        if (!m_hasDsa)
            m_hasDsa = test::run("ssh-keygen", {"-q", "-t", "dsa", "-N", "", "-f", m_tree("dsa")}).exitCode == 0
                    && test::run("ssh-keygen", {"-q", "-t", "dsa", "-m", "PEM", "-N", "", "-f", m_tree("dsa.pem")}).exitCode == 0;
        return *m_hasDsa;
    }

private:
    void make(const QString &name)
    {
        if (QFile::exists(m_tree(name)))
            return;
        const QString plainPath = m_tree(name);
        if (name.endsWith(QLatin1String(".pub"))) {
            make(name.chopped(4));
        } else if (name.startsWith(QLatin1String("plain-"))) {
            for (const KeyType &type : kTypes)
                if (name.mid(6) == QLatin1String(type.name))
                    tool("ssh-keygen", QStringList{"-q"} + type.keygen
                                           + QStringList{"-N", "", "-C", "wren " + name.mid(6), "-f", plainPath});
        } else if (QRegularExpression(QStringLiteral("^r[0-9]+-")).match(name).hasMatch()) { // r<rounds>-<type>
            const QString rounds = name.section(u'-', 0, 0).mid(1);
            protect("plain-" + name.section(u'-', 1), name, {"-a", rounds});
        } else if (name.startsWith(QLatin1String("z-"))) { // z-<cipher>, an Ed25519 key
            protect("plain-ed25519", name, {"-a", "2", "-Z", name.mid(2)});
        } else if (name == QLatin1String("ec.pem")) {
            tool("openssl", {"ecparam", "-genkey", "-noout", "-name", "prime256v1", "-out", plainPath});
        } else if (name == QLatin1String("ec521.pem")) {
            tool("openssl", {"ecparam", "-genkey", "-noout", "-name", "secp521r1", "-out", plainPath});
        } else if (name == QLatin1String("ec-enc.pem")) {
            tool("openssl", {"ec", "-aes256", "-in", path("ec.pem"), "-out", plainPath, "-passout", "pass:" + kPassphrase});
        } else if (name == QLatin1String("ed.p8")) {
            tool("openssl", {"genpkey", "-algorithm", "ed25519", "-out", plainPath});
        } else if (name == QLatin1String("ed-enc.p8")) {
            tool("openssl", {"pkcs8", "-topk8", "-v2", "aes-256-cbc", "-in", path("ed.p8"), "-out", plainPath, "-passout",
                             "pass:" + kPassphrase});
        } else if (name == QLatin1String("rsa.pem")) {
            tool("openssl", {"genrsa", "-traditional", "-out", plainPath, "2048"});
        } else {
            ADD_FAILURE() << "no recipe for " << name.toStdString();
        }
        // ssh-keygen reads only private files that others cannot read.
        QFile::setPermissions(plainPath, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }

    void tool(const char *program, const QStringList &arguments)
    {
        const test::ProcessResult made = test::run(QLatin1String(program), arguments, 120000);
        if (made.exitCode != 0)
            ADD_FAILURE() << program << " " << arguments.join(' ').toStdString() << ": " << made.err.toStdString();
    }
    /// A copy of a plain file under the passphrase.
    void protect(const QString &plain, const QString &name, const QStringList &options)
    {
        QFile::copy(path(plain), m_tree(name));
        tool("ssh-keygen", QStringList{"-q", "-p", "-f", m_tree(name), "-P", "", "-N", kPassphrase} + options);
    }

    test::TempTree m_tree;
    std::optional<bool> m_hasDsa;
};

#define REQUIRE_KEY_FILES() KeyFiles &files = KeyFiles::shared()

/// The public-key blob another tool reads from the same file: ssh-keygen, or for a PKCS#8
/// Ed25519 file (which ssh-keygen does not read) openssl's public key.
QByteArray publicBlobByTool(const QString &path, const QString &passphrase)
{
    if (path.endsWith(QLatin1String(".p8"))) {
        const test::ProcessResult der = test::run(
            "openssl", {"pkey", "-in", path, "-passin", "pass:" + passphrase, "-pubout", "-outform", "DER"});
        QByteArray blob;
        for (const QByteArray &part : {QByteArray("ssh-ed25519"), der.out.right(32)}) {
            QByteArray length(4, Qt::Uninitialized);
            qToBigEndian(quint32(part.size()), length.data());
            blob += length + part;
        }
        return blob;
    }
    const test::ProcessResult line = test::run("ssh-keygen", {"-y", "-f", path, "-P", passphrase});
    const QList<QByteArray> fields = line.out.trimmed().split(' ');
    return fields.size() >= 2 ? QByteArray::fromBase64(fields[1]) : QByteArray();
}

struct ReadCase {
    QString file;
    QString passphrase;
    QString type;
};

void expectReads(KeyFiles &files, const ReadCase &c)
{
    const auto key = OpenSSHPrivateKeyFile::read(files.bytes(c.file), c.passphrase);
    ASSERT_TRUE(key.has_value()) << c.file.toStdString() << ": " << describe(key);
    EXPECT_EQ(key->typeName(), c.type) << c.file.toStdString();
    EXPECT_EQ(key->publicBlob(), publicBlobByTool(files.path(c.file), c.passphrase)) << c.file.toStdString();
    EXPECT_NE(key->get(), nullptr);
}

TEST(OpenSSHPrivateKeyFile, ReadsEveryKeyTypePlainAndEncrypted)
{
    REQUIRE_KEY_FILES();
    for (const KeyType &type : kTypes) {
        const QString name = QLatin1String(type.name);
        expectReads(files, {"plain-" + name, QString(), QLatin1String(type.sshType)});
        expectReads(files, {"plain-" + name, kPassphrase, QLatin1String(type.sshType)}); // a plain file needs none
        expectReads(files, {"r16-" + name, kPassphrase, QLatin1String(type.sshType)});
        expectReads(files, {"r64-" + name, kPassphrase, QLatin1String(type.sshType)});
    }
}

TEST(OpenSSHPrivateKeyFile, ReadsEachCipherLibSshDecryptsSafely)
{
    REQUIRE_KEY_FILES();
    for (const char *cipher : kSafeCiphers) {
        const QString name = QStringLiteral("z-%1").arg(QLatin1String(cipher));
        expectReads(files, {name, kPassphrase, "ssh-ed25519"});
        const auto header = OpenSSHPrivateKeyFile::header(files.bytes(name));
        ASSERT_TRUE(header.has_value()) << cipher;
        EXPECT_EQ(*header, (Header{QLatin1String(cipher), "bcrypt", 2, true}));
    }
}

TEST(OpenSSHPrivateKeyFile, RefusesAeadCiphersBeforeLibSshSeesThem)
{
    // libssh crashes reading these; that this test gets to its end is the point.
    REQUIRE_KEY_FILES();
    for (const char *cipher : kAeadCiphers) {
        const QByteArray bytes = files.bytes(QStringLiteral("z-%1").arg(QLatin1String(cipher)));
        const auto key = OpenSSHPrivateKeyFile::read(bytes, kPassphrase);
        ASSERT_FALSE(key.has_value()) << cipher;
        EXPECT_EQ(key.error(), Failure::unsupportedCipher(QLatin1String(cipher)));
        const auto header = OpenSSHPrivateKeyFile::header(bytes);
        ASSERT_FALSE(header.has_value()) << cipher;
        EXPECT_EQ(header.error(), Failure::unsupportedCipher(QLatin1String(cipher)));
    }
}

TEST(OpenSSHPrivateKeyFile, AnEmptyOrWrongPassphraseOnAnEncryptedFile)
{
    REQUIRE_KEY_FILES();
    for (const char *file : {"r16-ed25519", "r16-p384", "r16-rsa", "z-3des-cbc", "z-aes128-cbc", "ec-enc.pem", "ed-enc.p8"}) {
        for (const QString &passphrase : {QString(), QStringLiteral("wren passphrase 7")}) {
            const auto key = OpenSSHPrivateKeyFile::read(files.bytes(QLatin1String(file)), passphrase);
            EXPECT_EQ(key.has_value() ? Failure() : key.error(), Failure::wrongPassphrase())
                << file << " with \"" << passphrase.toStdString() << "\": " << describe(key);
        }
    }
}

TEST(OpenSSHPrivateKeyFile, ReadsPemFiles)
{
    REQUIRE_KEY_FILES();
    const ReadCase cases[] = {
        {"ec.pem", QString(), "ecdsa-sha2-nistp256"},      {"ec521.pem", QString(), "ecdsa-sha2-nistp521"},
        {"ec-enc.pem", kPassphrase, "ecdsa-sha2-nistp256"}, {"ed.p8", QString(), "ssh-ed25519"},
        {"ed-enc.p8", kPassphrase, "ssh-ed25519"},          {"rsa.pem", QString(), "ssh-rsa"},
    };
    for (const ReadCase &c : cases)
        expectReads(files, c);
}

TEST(OpenSSHPrivateKeyFile, TheHeaderTellsHowAFileIsProtected)
{
    REQUIRE_KEY_FILES();
    const std::pair<const char *, Header> cases[] = {
        {"plain-ed25519", {"none", "none", 0, false}},   {"plain-rsa", {"none", "none", 0, false}},
        {"r16-ed25519", {"aes256-ctr", "bcrypt", 16, true}}, {"r64-p521", {"aes256-ctr", "bcrypt", 64, true}},
        {"ec.pem", {{}, {}, 0, false}},                  {"rsa.pem", {{}, {}, 0, false}},
        {"ed.p8", {{}, {}, 0, false}},                   {"ec-enc.pem", {{}, {}, 0, true}},
        {"ed-enc.p8", {{}, {}, 0, true}},
    };
    for (const auto &[file, expected] : cases) {
        const auto header = OpenSSHPrivateKeyFile::header(files.bytes(QLatin1String(file)));
        ASSERT_TRUE(header.has_value()) << file << ": " << ::testing::PrintToString(header.error());
        EXPECT_EQ(*header, expected) << file;
    }
}

// --- The container, taken apart and put together again ---------------------------------------

QByteArray beUInt32(quint32 value)
{
    QByteArray bytes(4, Qt::Uninitialized);
    qToBigEndian(value, bytes.data());
    return bytes;
}
QByteArray sshString(const QByteArray &bytes) { return beUInt32(quint32(bytes.size())) + bytes; }

/// An OpenSSH key file's container, its fields as ssh-keygen wrote them.
struct Container {
    QByteArray magic, cipher, kdf, kdfOptions;
    quint32 keyCount = 0;
    QByteArray publicKey, privateSection, rest;

    static QByteArray decode(const QByteArray &file)
    {
        QByteArray base64;
        for (const QByteArray &line : file.split('\n'))
            if (!line.startsWith("-----"))
                base64 += line.trimmed();
        return QByteArray::fromBase64(base64);
    }
    static QByteArray armour(const QByteArray &container)
    {
        QByteArray text = "-----BEGIN OPENSSH PRIVATE KEY-----\n";
        const QByteArray base64 = container.toBase64();
        for (qsizetype at = 0; at < base64.size(); at += 70)
            text += base64.mid(at, 70) + '\n';
        return text + "-----END OPENSSH PRIVATE KEY-----\n";
    }

    static Container parse(const QByteArray &file)
    {
        const QByteArray bytes = decode(file);
        Container c;
        qsizetype at = 15;
        c.magic = bytes.left(at);
        const auto string = [&] {
            const quint32 length = qFromBigEndian<quint32>(bytes.constData() + at);
            const QByteArray value = bytes.mid(at + 4, length);
            at += 4 + length;
            return value;
        };
        c.cipher = string();
        c.kdf = string();
        c.kdfOptions = string();
        c.keyCount = qFromBigEndian<quint32>(bytes.constData() + at);
        at += 4;
        c.publicKey = string();
        c.privateSection = string();
        c.rest = bytes.mid(at);
        return c;
    }
    QByteArray bytes() const
    {
        return magic + sshString(cipher) + sshString(kdf) + sshString(kdfOptions) + beUInt32(keyCount) + sshString(publicKey)
             + sshString(privateSection) + rest;
    }
    QByteArray file() const { return armour(bytes()); }
};

TEST(OpenSSHPrivateKeyFile, TheHeaderTellsStoredRoundsWithoutDerivingAKey)
{
    // Deriving a key of a million rounds would take hours: each call here answers at once.
    REQUIRE_KEY_FILES();
    Container container = Container::parse(files.bytes("r16-ed25519"));
    const QByteArray salt = container.kdfOptions.mid(4, qFromBigEndian<quint32>(container.kdfOptions.constData()));
    container.kdfOptions = sshString(salt) + beUInt32(1000000);
    const auto header = OpenSSHPrivateKeyFile::header(container.file());
    ASSERT_TRUE(header.has_value()) << ::testing::PrintToString(header.error());
    EXPECT_EQ(*header, (Header{"aes256-ctr", "bcrypt", 1000000, true}));
    const auto key = OpenSSHPrivateKeyFile::read(container.file(), QString());
    EXPECT_EQ(key.has_value() ? Failure() : key.error(), Failure::wrongPassphrase());
}

TEST(OpenSSHPrivateKeyFile, JudgesTheContainerBeforeLibSshReadsIt)
{
    REQUIRE_KEY_FILES();
    const Container encrypted = Container::parse(files.bytes("r16-ed25519"));
    const Container plain = Container::parse(files.bytes("plain-p256"));
    const auto changed = [](Container c, const std::function<void(Container &)> &change) {
        change(c);
        return c.file();
    };
    const QByteArray salt = encrypted.kdfOptions.mid(4, 16);
    const QByteArray plainFile = files.bytes("plain-p256");
    QByteArray crlf = plainFile;
    crlf.replace("\n", "\r\n");
    QByteArray trailingSpace = plainFile;
    trailingSpace.insert(trailingSpace.indexOf('\n', 40), ' ');
    const QByteArray dsaPublic = sshString("ssh-dss") + encrypted.publicKey.mid(15);

    struct Case {
        const char *name;
        QByteArray file;
        QString passphrase;
        std::variant<QString, Failure> expected; // a key type, or the failure
    };
    const Case cases[] = {
        {"CRLF line ends", crlf, QString(), QStringLiteral("ecdsa-sha2-nistp256")},
        {"a space after a line", trailingSpace, QString(), Failure::malformed()},
        {"no END marker", plainFile.left(plainFile.indexOf("-----END")), QString(), Failure::malformed()},
        {"two keys", changed(plain, [](Container &c) { c.keyCount = 2; }), QString(), Failure::malformed()},
        {"another magic", changed(plain, [](Container &c) { c.magic[13] = '2'; }), QString(), Failure::malformed()},
        {"an unknown cipher", changed(encrypted, [](Container &c) { c.cipher = "twofish-cbc"; }), kPassphrase,
         Failure::unsupportedCipher("twofish-cbc")},
        {"another key derivation", changed(encrypted, [](Container &c) { c.kdf = "scrypt"; }), kPassphrase,
         Failure::unsupportedCipher("scrypt")},
        {"a cipher name that is not UTF-8", changed(encrypted, [](Container &c) { c.cipher = "aes\xff"; }), kPassphrase,
         Failure::malformed()},
        {"the cipher judged before the derivation",
         changed(encrypted, [](Container &c) { c.cipher = "rc4"; c.kdf = "scrypt"; }), QString(), Failure::unsupportedCipher("rc4")},
        {"the derivation judged before the passphrase", changed(encrypted, [](Container &c) { c.kdf = "scrypt"; }), QString(),
         Failure::unsupportedCipher("scrypt")},
        {"the passphrase judged before the options", changed(encrypted, [](Container &c) { c.kdfOptions.clear(); }), QString(),
         Failure::wrongPassphrase()},
        {"no options", changed(encrypted, [](Container &c) { c.kdfOptions.clear(); }), kPassphrase, Failure::malformed()},
        {"zero rounds", changed(encrypted, [&](Container &c) { c.kdfOptions = sshString(salt) + beUInt32(0); }), kPassphrase,
         Failure::malformed()},
        {"no salt", changed(encrypted, [](Container &c) { c.kdfOptions = sshString({}) + beUInt32(16); }), kPassphrase,
         Failure::malformed()},
        {"a DSA public key", changed(encrypted, [&](Container &c) { c.publicKey = dsaPublic; }), kPassphrase, Failure::otherKind()},
        {"a security key", changed(plain, [](Container &c) { c.publicKey = sshString("sk-ssh-ed25519@openssh.com") + "x"; }),
         QString(), Failure::otherKind()},
        {"an EC PEM block wins over an OpenSSH one", plainFile + files.bytes("ec.pem") + files.bytes("plain-ed25519"), QString(),
         QStringLiteral("ecdsa-sha2-nistp256")},
        {"not UTF-8, though it holds a key", files.bytes("plain-ed25519") + "\xff\n", QString(), Failure::malformed()},
    };
    for (const Case &c : cases) {
        const auto key = OpenSSHPrivateKeyFile::read(c.file, c.passphrase);
        if (const QString *type = std::get_if<QString>(&c.expected)) {
            ASSERT_TRUE(key.has_value()) << c.name << ": " << describe(key);
            EXPECT_EQ(key->typeName(), *type) << c.name;
        } else {
            EXPECT_EQ(key.has_value() ? Failure() : key.error(), std::get<Failure>(c.expected)) << c.name << ": " << describe(key);
        }
    }
}

TEST(OpenSSHPrivateKeyFile, FilesOfOtherKindsAreNoKeys)
{
    REQUIRE_KEY_FILES();
    QRandomGenerator random(240);
    QByteArray ascii(4096, Qt::Uninitialized);
    for (char &c : ascii)
        c = char(random.bounded(1, 128));
    QByteArray binary(4096, Qt::Uninitialized);
    random.fillRange(reinterpret_cast<quint32 *>(binary.data()), binary.size() / 4);
    binary[0] = char(0xff); // never UTF-8, whatever else was drawn

    std::vector<std::pair<std::string, QByteArray>> cases = {
        {"a public key", files.bytes("plain-ed25519.pub")},
        {"a text file", "Host example\n  User wren\n"},
        {"random text", ascii},
        {"an empty file", QByteArray()},
        {"a certificate-like block", "-----BEGIN CERTIFICATE-----\nAAAA\n-----END CERTIFICATE-----\n"},
    };
    if (files.hasDsa()) {
        cases.emplace_back("a DSA key", files.bytes("dsa"));
        cases.emplace_back("a DSA PEM key", files.bytes("dsa.pem"));
    }
    for (const auto &[name, bytes] : cases) {
        const auto key = OpenSSHPrivateKeyFile::read(bytes, QString());
        EXPECT_EQ(key.has_value() ? Failure() : key.error(), Failure::otherKind()) << name << ": " << describe(key);
    }
    const auto key = OpenSSHPrivateKeyFile::read(binary, QString());
    EXPECT_EQ(key.has_value() ? Failure() : key.error(), Failure::malformed()) << describe(key);
    const auto header = OpenSSHPrivateKeyFile::header(binary);
    EXPECT_EQ(header.has_value() ? Failure() : header.error(), Failure::malformed());
}

TEST(OpenSSHPrivateKeyFile, DamagedFilesNeverCrashTheReader)
{
    REQUIRE_KEY_FILES();
    test::LogCapture quiet("com.fenwickery.wrenfold.ssh"); // libssh says why each variant fails
    quint32 seed = 240;
    for (const auto &[name, passphrase] : {std::pair{"r2-ed25519", kPassphrase}, std::pair{"plain-rsa", QString()}}) {
        const QByteArray container = Container::decode(files.bytes(QLatin1String(name)));
        ASSERT_GT(container.size(), 200) << name;
        // Every cut ends inside the private section, so none is a whole file.
        for (qsizetype length = 0; length < container.size(); length += 7) {
            const auto key = OpenSSHPrivateKeyFile::read(Container::armour(container.left(length)), passphrase);
            EXPECT_EQ(key.has_value() ? Failure() : key.error(), Failure::malformed()) << name << " cut at " << length;
        }
        QRandomGenerator random(seed++);
        int read = 0;
        for (int i = 0; i < 300; ++i) {
            QByteArray damaged = container;
            const qsizetype at = random.bounded(qsizetype(damaged.size()));
            damaged[at] = char(damaged[at] ^ char(random.bounded(1, 256)));
            const QByteArray file = Container::armour(damaged);
            // A change to the stored rounds can ask for hours of derivation: the caller sees that
            // in the header first and runs such a key on a thread of its own, so it is not waited for here.
            const auto header = OpenSSHPrivateKeyFile::header(file);
            if (header && header->rounds > 64)
                continue;
            ++read;
            (void)OpenSSHPrivateKeyFile::read(file, passphrase);
        }
        EXPECT_GT(read, 250) << name;
    }
}

TEST(OpenSSHPrivateKeyFile, NothingOfAKeyOrPassphraseIsLogged)
{
    REQUIRE_KEY_FILES();
    test::LogCapture log("com.fenwickery.wrenfold.ssh");
    for (const char *file : {"r16-ed25519", "ec-enc.pem", "ed-enc.p8", "plain-rsa", "rsa.pem"}) {
        for (const QString &passphrase : {kPassphrase, QStringLiteral("wren wrong 8")})
            (void)OpenSSHPrivateKeyFile::read(files.bytes(QLatin1String(file)), passphrase);
    }
    // libssh's warnings come through (a wrong passphrase on a PEM file makes one); its
    // informational lines ("Trying to decode privkey …") do not.
    const QStringList lines = log.lines();
    EXPECT_GE(log.count("Parsing private key"), 1) << lines.join('\n').toStdString();
    EXPECT_EQ(log.count("Trying to decode"), 0) << lines.join('\n').toStdString();
    for (const QString &line : lines) {
        EXPECT_FALSE(line.contains(QStringLiteral("Pässphrase")) || line.contains(QStringLiteral("wrong 8"))) << line.toStdString();
        for (const char *file : {"r16-ed25519", "ec-enc.pem", "plain-rsa"}) {
            for (const QByteArray &armoured : files.bytes(QLatin1String(file)).split('\n'))
                if (armoured.size() > 16 && !armoured.startsWith("-----")) {
                    EXPECT_FALSE(line.contains(QString::fromLatin1(armoured))) << line.toStdString();
                }
        }
    }
}

} // namespace
} // namespace wf
