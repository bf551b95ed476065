// The offload's checksums, held against the system's own tools: xxhsum, md5sum and sha1sum.
#include "offload/OffloadChecksum.h"

#include "platform/DefaultsStore.h"

#include "support/QtPrinters.h"
#include "support/TestSupport.h"

#include <QtCore/QRandomGenerator>

#include <gtest/gtest.h>

namespace wf {
namespace {

/// The first word a checksum tool prints for a file.
QString toolDigest(const QString &tool, const QStringList &arguments)
{
    const test::ProcessResult result = test::run(tool, arguments, 120000);
    EXPECT_EQ(result.exitCode, 0) << tool.toStdString() << ": " << result.err.toStdString();
    return QString::fromLatin1(result.out.left(result.out.indexOf(' ')));
}

QByteArray randomBytes(qsizetype size, quint32 seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(seed);
    for (char &byte : bytes)
        byte = char(generator.generate() & 0xff);
    return bytes;
}

QString digestInPieces(OffloadChecksum algorithm, const QByteArray &bytes, qsizetype piece)
{
    OffloadChecksumHasher hasher(algorithm);
    for (qsizetype at = 0; at < bytes.size(); at += piece)
        hasher.update(QByteArrayView(bytes).sliced(at, std::min(piece, bytes.size() - at)));
    return hasher.finalize();
}

class OffloadChecksumTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (const char *tool : {"xxhsum", "md5sum", "sha1sum"}) {
            if (!test::hasProgram(QLatin1String(tool)))
                GTEST_SKIP() << tool << " is not installed (Debian packages xxhash and coreutils)";
        }
    }
    /// What the tools say of a file holding `bytes`.
    QHash<OffloadChecksum, QString> peers(const QByteArray &bytes)
    {
        const QString file = tree.file(QStringLiteral("data.bin"), bytes);
        return {{OffloadChecksum::xxHash64, toolDigest(QStringLiteral("xxhsum"), {QStringLiteral("-H1"), file})},
                {OffloadChecksum::md5, toolDigest(QStringLiteral("md5sum"), {file})},
                {OffloadChecksum::sha1, toolDigest(QStringLiteral("sha1sum"), {file})}};
    }

    test::TempTree tree;
};

TEST_F(OffloadChecksumTest, DigestsEqualTheToolsWhateverThePieces)
{
    const qsizetype fourMiB = 4 * 1024 * 1024;
    const qsizetype sizes[] = {0, 1, 31, 32, 33, 63, 64, 65, fourMiB + 7};
    for (const qsizetype size : sizes) {
        const QByteArray bytes = randomBytes(size, quint32(size) + 1);
        const QHash<OffloadChecksum, QString> expected = peers(bytes);
        for (const OffloadChecksum algorithm : allCases<OffloadChecksum>()) {
            SCOPED_TRACE(displayName(algorithm).toStdString() + " of " + std::to_string(size) + " bytes");
            ASSERT_EQ(expected.value(algorithm).size(), algorithm == OffloadChecksum::xxHash64 ? 16 : algorithm == OffloadChecksum::md5 ? 32 : 40);
            EXPECT_EQ(digestInPieces(algorithm, bytes, std::max<qsizetype>(bytes.size(), 1)), expected.value(algorithm)) << "at once";
            for (const qsizetype piece : {qsizetype(1), qsizetype(31), qsizetype(32), qsizetype(33), fourMiB})
                EXPECT_EQ(digestInPieces(algorithm, bytes, piece), expected.value(algorithm)) << "in pieces of " << piece;
        }
    }
}

TEST_F(OffloadChecksumTest, TheEmptyFileHasTheToolsDigest)
{
    const QString empty = tree.file(QStringLiteral("null-copy"), QByteArray());
    EXPECT_EQ(OffloadChecksumHasher(OffloadChecksum::xxHash64).finalize(), toolDigest(QStringLiteral("xxhsum"), {QStringLiteral("-H1"), empty}));
    EXPECT_EQ(OffloadChecksumHasher(OffloadChecksum::xxHash64).finalize(), QStringLiteral("ef46db3751d8e999"));
}

TEST_F(OffloadChecksumTest, ALeadingZeroIsKept)
{
    // Contents are tried until one's digest begins with a zero digit: one in sixteen does.
    for (quint32 n = 0; n < 10000; ++n) {
        const QByteArray bytes = QByteArray("card file ") + QByteArray::number(n);
        OffloadChecksumHasher hasher(OffloadChecksum::xxHash64);
        hasher.update(bytes);
        const QString digest = hasher.finalize();
        if (!digest.startsWith(u'0'))
            continue;
        EXPECT_EQ(digest.size(), 16);
        EXPECT_EQ(digest, peers(bytes).value(OffloadChecksum::xxHash64));
        return;
    }
    FAIL() << "no content with a leading zero";
}

TEST_F(OffloadChecksumTest, FinalizingLeavesTheHasherGoingOn)
{
    const QByteArray first = randomBytes(45, 7);
    const QByteArray second = randomBytes(1000, 8);
    const QHash<OffloadChecksum, QString> ofFirst = peers(first);
    const QHash<OffloadChecksum, QString> ofBoth = peers(first + second);
    for (const OffloadChecksum algorithm : allCases<OffloadChecksum>()) {
        SCOPED_TRACE(displayName(algorithm).toStdString());
        OffloadChecksumHasher hasher(algorithm);
        hasher.update(first);
        EXPECT_EQ(hasher.finalize(), ofFirst.value(algorithm));
        EXPECT_EQ(hasher.finalize(), ofFirst.value(algorithm)) << "twice";
        const OffloadChecksumHasher fork = hasher;
        hasher.update({});
        hasher.update(second);
        EXPECT_EQ(hasher.finalize(), ofBoth.value(algorithm)) << "after more bytes";
        EXPECT_EQ(fork.finalize(), ofFirst.value(algorithm)) << "a copy goes on on its own";
        EXPECT_EQ(hasher.algorithm(), algorithm);
    }
}

TEST(OffloadChecksumSetting, SelectsOnlyAnExactRawValue)
{
    struct Case {
        const char *name;
        std::optional<QVariant> stored;
        OffloadChecksum expected;
    };
    const Case cases[] = {
        {"absent", std::nullopt, OffloadChecksum::xxHash64},
        {"md5", QVariant(QStringLiteral("md5")), OffloadChecksum::md5},
        {"sha1", QVariant(QStringLiteral("sha1")), OffloadChecksum::sha1},
        {"xxhash64", QVariant(QStringLiteral("xxhash64")), OffloadChecksum::xxHash64},
        {"another letter case", QVariant(QStringLiteral("MD5")), OffloadChecksum::xxHash64},
        {"a hyphen", QVariant(QStringLiteral("xx-hash64")), OffloadChecksum::xxHash64},
        {"empty", QVariant(QString()), OffloadChecksum::xxHash64},
        {"a number", QVariant(5), OffloadChecksum::xxHash64},
    };
    for (const Case &c : cases) {
        platform::MemoryDefaultsStore defaults;
        if (c.stored)
            defaults.set(QLatin1String(kOffloadChecksumKey), *c.stored);
        EXPECT_EQ(selectedOffloadChecksum(defaults), c.expected) << c.name;
    }
    EXPECT_EQ(rawValue(OffloadChecksum::xxHash64), QStringLiteral("xxhash64"));
    EXPECT_EQ(displayName(OffloadChecksum::sha1), QStringLiteral("SHA-1"));
    EXPECT_EQ(hashListElement(OffloadChecksum::xxHash64), QStringLiteral("xxhash64be"));
}

} // namespace
} // namespace wf
