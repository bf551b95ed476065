/*
 * Checks how a device identifier is worked out: an HMAC-SHA256 over the application id, keyed with
 * the machine id or, where there is none, with a key kept in the keyring. Expected values come
 * from openssl and systemd-id128 as well as from the code under test. The result is held for the
 * whole process, so a test that needs a fresh one calls resetForTesting first, with a temporary
 * root folder when the real machine id must stay out of it. Calling it again with the same root
 * acts as a relaunch: memory is dropped while the keyring stays.
 */
#include "account/DeviceIdentity.h"

#include "platform/SecretStore.h"

#include "support/DesktopKeyring.h"
#include "support/TaskSupport.h"

#include <QtCore/QFile>
#include <QtCore/QRegularExpression>
#include <QtCore/QUuid>

#include <gtest/gtest.h>

namespace wf {
namespace {

const QString kFallbackService = QString::fromLatin1(DeviceIdentity::kFallbackService);
const QString kFallbackAccount = QString::fromLatin1(DeviceIdentity::kFallbackAccount);
const QByteArray kMachineID = "3f9c0b7e21d84a5c9e6b0d1a72c4e8f5";

// A root folder without any machine id, so that the identifier falls back to the keyring.
struct NoMachineID {
    // The folder has to exist before the reset points at it, and the destructor's reset runs
    // before the member tree is destroyed, so the identity code isn't left with a root that is
    // gone.
    NoMachineID() { DeviceIdentity::resetForTesting(tree.dir(QStringLiteral("root"))); }
    ~NoMachineID() { DeviceIdentity::resetForTesting(); }
    test::TempTree tree;
};

// The identifier as OpenSSL works it out: HMAC-SHA256 keyed with the machine id over the
// application id's 16 bytes.
QString opensslIdentifier(const QByteArray &hexKey)
{
    // The key is passed as hex digits that openssl decodes to 16 bytes, which is why callers give
    // the text form here but the decoded bytes to identifierForKey.
    const auto digest = test::run(QStringLiteral("openssl"),
                                  {QStringLiteral("dgst"), QStringLiteral("-sha256"), QStringLiteral("-mac"), QStringLiteral("HMAC"),
                                   QStringLiteral("-macopt"), QStringLiteral("hexkey:") + QString::fromLatin1(hexKey)},
                                  30000, QByteArray::fromHex(DeviceIdentity::kApplicationID));
    EXPECT_EQ(digest.exitCode, 0) << digest.err.constData();
    // openssl prints a label, a space and then the digest, so the hex is what follows the last
    // space. With no space at all, lastIndexOf gives -1 and the whole output is kept.
    const QByteArray out = digest.out.trimmed();
    return QString::fromLatin1(out.mid(out.lastIndexOf(' ') + 1));
}

bool isIdentifierText(const QString &text)
{
    // A SHA-256 digest is 32 bytes, hence 64 digits.
    static const QRegularExpression form(QStringLiteral("^[0-9a-f]{64}$"));
    return form.match(text).hasMatch();
}

TEST(DeviceIdentityTest, TheMachineIdIsReadOnlyWhenItIsOne)
{
    struct Case {
        const char *name;
        // No value and an empty one differ: std::nullopt creates no file, "" creates an empty one.
        std::optional<QByteArray> etc;  // /etc/machine-id, none: no file
        std::optional<QByteArray> dbus; // /var/lib/dbus/machine-id
        bool found;
    };
    const Case cases[] = {
        {"a valid id", kMachineID + '\n', std::nullopt, true},
        {"the same id in upper case", kMachineID.toUpper() + '\n', std::nullopt, true},
        {"without a final newline", kMachineID, std::nullopt, true},
        {"uninitialized", "uninitialized\n", std::nullopt, false},
        {"an empty file", "", std::nullopt, false},
        {"31 characters", kMachineID.left(31) + '\n', std::nullopt, false},
        {"33 characters", kMachineID + "a\n", std::nullopt, false},
        {"not hexadecimal", kMachineID.left(31) + "g\n", std::nullopt, false},
        {"none at all", std::nullopt, std::nullopt, false},
        {"only D-Bus's copy", std::nullopt, kMachineID + '\n', true},
        {"an unusable one before D-Bus's copy", "uninitialized\n", kMachineID + '\n', true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        test::TempTree tree;
        if (c.etc)
            tree.file(QStringLiteral("etc/machine-id"), *c.etc);
        if (c.dbus)
            tree.file(QStringLiteral("var/lib/dbus/machine-id"), *c.dbus);
        const std::optional<QByteArray> id = DeviceIdentity::machineID(tree(QString()));
        ASSERT_EQ(id.has_value(), c.found);
        if (!id)
            continue;
        EXPECT_EQ(*id, QByteArray::fromHex(kMachineID)) << "16 bytes, whatever the case";
        const QString identifier = DeviceIdentity::identifierForKey(*id);
        EXPECT_EQ(identifier, opensslIdentifier(kMachineID));
        EXPECT_EQ(test::finish(DeviceIdentity::compute(tree(QString()))), identifier);
    }
}

TEST(DeviceIdentityTest, TheIdentifierIsHexAndNeverShowsTheMachineId)
{
    const QString identifier = DeviceIdentity::identifierForKey(QByteArray::fromHex(kMachineID));
    EXPECT_TRUE(isIdentifierText(identifier)) << identifier.toStdString();
    const QString id = QString::fromLatin1(kMachineID);
    const QString uuid = QUuid::fromRfc4122(QByteArray::fromHex(kMachineID)).toString(QUuid::WithoutBraces);
    // Tries each end of the id too, so an identifier that carried only 8 of its 16 bytes through
    // would be caught.
    for (const QString &form : {id, uuid})
        for (const QString &shown : {form, form.toUpper(), form.left(16), form.right(16)})
            EXPECT_FALSE(identifier.contains(shown, Qt::CaseInsensitive)) << shown.toStdString();
}

TEST(DeviceIdentityTest, DigestsAreWrittenAsLowerCaseHexPairs)
{
    // Covers a pair with a leading zero, a zero byte and a byte above 0x7f, which is negative
    // where char is signed.
    EXPECT_EQ(hexDigest(QByteArray::fromHex("0a00ff7f")), QStringLiteral("0a00ff7f"));
    EXPECT_EQ(hexDigest(QByteArray(32, '\x0a')), QString(QStringLiteral("0a")).repeated(32));
    EXPECT_EQ(hexDigest(QByteArray::fromHex("ABCDEF")), QStringLiteral("abcdef"));
    EXPECT_EQ(hexDigest(QByteArray()), QString());
}

TEST(DeviceIdentityTest, ItIsSystemdsApplicationSpecificIdOnThisMachine)
{
    const std::optional<QByteArray> id = DeviceIdentity::machineID();
    if (!id)
        GTEST_SKIP() << "this machine has no valid /etc/machine-id";
    if (!test::hasProgram(QStringLiteral("systemd-id128")))
        GTEST_SKIP() << "needs systemd-id128 (package systemd)";
    const auto printed = test::run(QStringLiteral("systemd-id128"), {QStringLiteral("machine-id"),
                                                                      QStringLiteral("--app-specific=") + QLatin1String(DeviceIdentity::kApplicationID)});
    ASSERT_EQ(printed.exitCode, 0) << printed.err.constData();
    DeviceIdentity::resetForTesting();
    const QString identifier = test::finish(deviceIdentifier());
    ASSERT_TRUE(isIdentifierText(identifier));
    // systemd sets the version 4 and variant bits of its 128-bit ids.
    QByteArray first = QByteArray::fromHex(identifier.left(32).toLatin1());
    // Only the first 16 of the identifier's 32 bytes can be compared, and only after the same bits
    // are forced: a byte 6 of 0xa7 becomes 0x47, and a byte 8 of 0xe5 becomes 0xa5.
    first[6] = char((first[6] & 0x0f) | 0x40);
    first[8] = char((first[8] & 0x3f) | 0x80);
    EXPECT_EQ(QString::fromLatin1(first.toHex()), QString::fromLatin1(printed.out.trimmed()));
    EXPECT_FALSE(identifier.contains(QString::fromLatin1(id->toHex()), Qt::CaseInsensitive));
}

TEST(DeviceIdentityTest, ItIsWorkedOutOncePerProcess)
{
    test::TempTree tree;
    tree.file(QStringLiteral("etc/machine-id"), kMachineID + '\n');
    DeviceIdentity::resetForTesting(tree(QString()));
    const QString identifier = test::finish(deviceIdentifier());
    EXPECT_EQ(identifier, DeviceIdentity::identifierForKey(QByteArray::fromHex(kMachineID)));
    // With the file gone, a second computation could not find the id, so an equal answer must come
    // from memory.
    QFile::remove(tree(QStringLiteral("etc/machine-id")));
    EXPECT_EQ(test::finish(deviceIdentifier()), identifier) << "fixed for the rest of the process";
    EXPECT_EQ(test::finish(deviceIdentifier()), identifier) << "an answer from memory leaves it there";
    DeviceIdentity::resetForTesting();
}

TEST(DeviceIdentityTest, WithoutAKeyringTheFallbackLastsForThisRun)
{
    platform::MemorySecretStore keyring;
    keyring.setAvailable(false);
    platform::SecretStore::setSharedForTesting(&keyring);
    NoMachineID noID;
    // Callers that ask together share one computation, so one key.
    QCoro::Task<QString> first = deviceIdentifier();
    // Requested before the first is finished. Two computations would make two random keys, so
    // equal identifiers show that the work was shared.
    QCoro::Task<QString> second = deviceIdentifier();
    const QString identifier = test::finish(std::move(first));
    EXPECT_EQ(test::finish(std::move(second)), identifier);
    EXPECT_TRUE(isIdentifierText(identifier));
    EXPECT_EQ(keyring.count(), 0);
    EXPECT_EQ(test::finish(deviceIdentifier()), identifier);
    platform::SecretStore::setSharedForTesting(nullptr);
}

class DeviceFallbackKeyring : public test::DesktopKeyring
{
protected:
    // Empty both when there is no item and when the item itself is empty, so tests pair it with
    // items().
    static QByteArray storedKey()
    {
        return secretTool({QStringLiteral("lookup"), QStringLiteral("service"), kFallbackService, QStringLiteral("account"), kFallbackAccount}).out;
    }
    static int items() { return itemCount(kFallbackService, kFallbackAccount); }
    static void plant(const QByteArray &key)
    {
        const auto stored = secretTool({QStringLiteral("store"), QStringLiteral("--label=Planted"), QStringLiteral("service"), kFallbackService,
                                        QStringLiteral("account"), kFallbackAccount},
                                       key);
        ASSERT_EQ(stored.exitCode, 0) << stored.err.constData();
    }
};

TEST_F(DeviceFallbackKeyring, TheFallbackKeyIsStoredOnceAndFoundAtTheNextLaunch)
{
    NoMachineID noID;
    const QString identifier = test::finish(deviceIdentifier());
    ASSERT_EQ(items(), 1);
    const QByteArray key = storedKey();
    EXPECT_FALSE(QUuid::fromString(QString::fromLatin1(key)).isNull()) << key.constData();
    EXPECT_EQ(key, key.toUpper()) << "a canonical upper-case UUID";
    // The key is used as text: the HMAC is keyed with the UUID's ASCII characters, not with the 16
    // bytes they stand for.
    EXPECT_EQ(identifier, DeviceIdentity::identifierForKey(key));

    DeviceIdentity::resetForTesting(noID.tree(QStringLiteral("root")));
    EXPECT_EQ(test::finish(deviceIdentifier()), identifier);
    EXPECT_EQ(items(), 1);
}

// An empty item counts as no key. If it were left in place, each launch would make another key and
// the identifier would keep changing; a second item beside it would make the lookup ambiguous,
// hence the count of 1.
TEST_F(DeviceFallbackKeyring, AnEmptyItemIsReplacedSoTheNextLaunchFindsTheNewKey)
{
    plant("");
    NoMachineID noID;
    const QString identifier = test::finish(deviceIdentifier());
    EXPECT_EQ(items(), 1);
    EXPECT_FALSE(storedKey().isEmpty());

    DeviceIdentity::resetForTesting(noID.tree(QStringLiteral("root")));
    EXPECT_EQ(test::finish(deviceIdentifier()), identifier);
}

TEST_F(DeviceFallbackKeyring, AKeyStoredByAnEarlierVersionIsUsedAsItIs)
{
    // This key isn't in the UUID form that new keys get. It must be neither normalized nor
    // hex-decoded before use, or the identifier of an existing device would change.
    plant("7e0c6f1d5e8b4a3f9d2c1b0a99887766aabbccddeeff00112233445566778899");
    NoMachineID noID;
    EXPECT_EQ(test::finish(deviceIdentifier()),
              DeviceIdentity::identifierForKey("7e0c6f1d5e8b4a3f9d2c1b0a99887766aabbccddeeff00112233445566778899"));
}

} // namespace
} // namespace wf
