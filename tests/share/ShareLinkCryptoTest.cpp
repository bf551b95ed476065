/*
 * Pins down the bytes that ShareLinkCrypto writes, has an independent Python reader open them or
 * refuse altered ones, and then provokes failures. Tests take paths from a temporary tree in the
 * fixture, seal into a path where nothing exists yet, and read the result back as raw bytes. Two
 * small guard objects swap process-wide hooks, one for the random generator and one called after a
 * chunk is written, and put them back when they go out of scope. A payload is an 8-byte header
 * followed by sealed chunks; a blob is a 12-byte nonce followed by one sealed piece.
 */
#include "share/ShareLinkCrypto.h"

#include "platform/CancelToken.h"
#include "platform/Paths.h"
#include "platform/PosixError.h"
#include "platform/ThreadPools.h"
#include "share/PythonShareReader.h"
#include "support/TestSupport.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonDocument>
#include <QtCore/QRandomGenerator>
#include <QtCore/QSet>

#include <gtest/gtest.h>

#include <atomic>
#include <sys/stat.h>

namespace wf {
namespace {

namespace Crypto = ShareLinkCrypto;
using test::hasPythonCryptography;
using test::openInPython;
using test::PythonAnswer;
using Kind = ShareCryptoError::Kind;

// The chunk size the expectations are built on: a source of kMiB bytes fills one chunk, and one
// byte more starts a second.
constexpr qint64 kMiB = 1 << 20;

// The bytes 0 to 31 as a key, so that expected output can be written down as constants. The
// dereference relies on fromBytes accepting exactly 32 bytes; 31 or 33 give nullopt.
ShareLinkKey countingKey()
{
    QByteArray bytes;
    for (int i = 0; i < 32; ++i)
        bytes.append(char(i));
    return *ShareLinkKey::fromBytes(bytes);
}

// A failed generate is recorded with EXPECT, because ASSERT cannot be used in a function that
// returns a value. The fallback key then keeps the caller from dereferencing an error.
ShareLinkKey freshKey()
{
    std::expected<ShareLinkKey, ShareCryptoError> key = ShareLinkKey::generate();
    EXPECT_TRUE(key.has_value());
    return key ? *key : countingKey();
}

// The generator fills whole 32-bit words, and the loop adds the 0 to 3 bytes left over. For kMiB +
// 5 bytes that is 262145 words, which cover 1048580 bytes, and one byte from the loop. The buffer
// starts uninitialized, so without the loop the tail would hold garbage.
QByteArray randomBytes(qint64 size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator::global()->fillRange(reinterpret_cast<quint32 *>(bytes.data()), size / 4);
    for (qint64 i = size / 4 * 4; i < size; ++i)
        bytes[i] = char(QRandomGenerator::global()->bounded(256));
    return bytes;
}

// A file that cannot be opened reads as empty, so a missing output shows up as a mismatch in the
// comparison that follows.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

/// The generator replaced by fixed bytes (handed out in turn) or by one that fails, while it
/// lives.
class ScriptedRandom
{
public:
    // The lambda owns its copy of the bytes and its position, so the script stays valid however
    // long the hook is installed. The hook is process-wide: two of these alive at once would
    // replace each other, and the first to be destroyed would remove the other's script.
    explicit ScriptedRandom(QByteArray bytes)
    {
        Crypto::setRandomForTesting([bytes, at = qsizetype(0)](unsigned char *into, std::size_t count) mutable {
            // A request larger than what is left fails as a whole and uses nothing up; no partial
            // bytes are handed out.
            if (at + qsizetype(count) > bytes.size())
                return false;
            std::copy_n(bytes.constData() + at, count, into);
            at += qsizetype(count);
            return true;
        });
    }
    // With no bytes to hand out, a request for one byte or more already fails. The returned object
    // is built directly in the caller's variable, so the destructor does not remove the hook
    // before the caller's scope ends.
    static ScriptedRandom failing() { return ScriptedRandom(QByteArray()); }
    ~ScriptedRandom() { Crypto::setRandomForTesting(nullptr); }
    ScriptedRandom(ScriptedRandom &&) = default;
    ScriptedRandom(const ScriptedRandom &) = delete;
};

// Runs a callback with the index of the chunk just written, counting from 0, while encryptFile is
// still working. The callbacks here capture locals by reference, so declare the hook after the
// variables it uses; it is then removed before they are destroyed.
class ChunkHook
{
public:
    explicit ChunkHook(std::function<void(quint64)> hook) { Crypto::setChunkWrittenForTesting(std::move(hook)); }
    ~ChunkHook() { Crypto::setChunkWrittenForTesting(nullptr); }
};

class ShareLinkCryptoTest : public ::testing::Test
{
protected:
    void requirePython()
    {
        if (!hasPythonCryptography())
            GTEST_SKIP() << "needs python3-cryptography, the independent AES-GCM the payload is checked against";
    }
    // Sources and destinations share one counter, so no name is handed out twice within a test:
    // the first source is source-1 and a destination taken after it is sealed-2.wfe.
    QString sourceOf(const QByteArray &contents) { return m_tree.file(QStringLiteral("source-%1").arg(++m_files), contents); }
    QString destination() { return m_tree(QStringLiteral("sealed-%1.wfe").arg(++m_files)); }

    test::TempTree m_tree;
    int m_files = 0;
    // gtest builds a new fixture for each test, so the test that cancels this token does not
    // affect the others.
    platform::CancelToken m_token;
};

// ---- known answers ----------------------------------------------------------------------

TEST_F(ShareLinkCryptoTest, TheCipherMatchesThePublishedGcmTestCase)
{
    // A 32-byte key selects AES-256. The 60-byte plaintext is no multiple of the 16-byte block, so
    // a partial last block is covered too, along with 20 bytes of associated data. The result is
    // ciphertext followed by the tag, 60 + 16 = 76 bytes, without the nonce in front.
    const auto key = ShareLinkKey::fromBytes(QByteArray::fromHex("feffe9928665731c6d6a8f9467308308feffe9928665731c6d6a8f9467308308"));
    ASSERT_TRUE(key);
    const auto sealed = Crypto::sealWithNonce(
        QByteArray::fromHex("d9313225f88406e5a55909c5aff5269a86a7a9531534f7da2e4c303d8a318a721c3c0c95956809532fcf0e2449a6b525b16aedf5aa0de657ba637b39"),
        *key, QByteArray::fromHex("cafebabefacedbaddecaf888"), QByteArray::fromHex("feedfacedeadbeeffeedfacedeadbeefabaddad2"));
    ASSERT_TRUE(sealed);
    EXPECT_EQ(sealed->toHex(), QByteArray("522dc1f099567d07f47f37a32a84427d643a8cdcbfe5c0c97598a2bd2555d1aa8cb08e48590dbb3da7b08b1056828838c5f61e6393"
                                          "ba7a0abcc9f662"
                                          "76fc6ece0f4e1768cddf8853bb2d551b"));
}

TEST_F(ShareLinkCryptoTest, PayloadFilesHaveTheirExactBytes)
{
    struct Case {
        const char *name;
        QByteArray source;
        QByteArray sealedHex;
    };
    // Both outputs begin with four constant bytes and the four scripted ones. An empty source
    // still gets a chunk that holds nothing but a tag, 8 + 16 = 24 bytes; eight bytes of source
    // give 8 + 8 + 16 = 32.
    const Case cases[] = {
        {"empty", {}, "57464531a0a1a2a361dbe70e46e8d1759c4fe1bdc4a5becf"},
        {"eight bytes", "Wrenfold", "57464531a0a1a2a34bcb3958450bd9d8c546d255f22054ab340f080c355a4ae0"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The script holds just four bytes, so encryptFile would fail here if it drew more than
        // the nonce prefix. A new script is installed in each round because the previous one is
        // used up.
        ScriptedRandom random(QByteArray::fromHex("a0a1a2a3"));
        const QString out = destination();
        ASSERT_TRUE(Crypto::encryptFile(sourceOf(c.source), out, countingKey(), m_token));
        EXPECT_EQ(readAll(out).toHex(), c.sealedHex);
    }
}

TEST_F(ShareLinkCryptoTest, BlobsHaveTheirExactBytesAndTheirContext)
{
    struct Case {
        const char *context;
        QByteArray sealedHex;
    };
    // Key, nonce and plaintext are the same in both cases, so the three ciphertext bytes after the
    // nonce agree (2660b5). The 16 tag bytes differ, because the context is authenticated but not
    // encrypted.
    const Case cases[] = {
        {Crypto::kPreviewContext, "000102030405060708090a0b2660b5691e1d92201019578c4959c19ad30be4"},
        {Crypto::kMetaContext, "000102030405060708090a0b2660b5d5d10af70bc9af05e3b439f3698ee673"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.context);
        ScriptedRandom random(QByteArray::fromHex("000102030405060708090a0b"));
        const auto sealed = Crypto::seal("abc", countingKey(), QString::fromLatin1(c.context));
        ASSERT_TRUE(sealed);
        EXPECT_EQ(sealed->toHex(), c.sealedHex);
    }
}

TEST_F(ShareLinkCryptoTest, TheKeyReadsAsFortyThreeCharacters)
{
    EXPECT_EQ(countingKey().text(), QStringLiteral("AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8"));
    const ShareLinkKey key = freshKey();
    // 32 bytes need 43 base64 characters; the padding character that would make it 44 is left out.
    EXPECT_EQ(key.text().size(), 43);
    EXPECT_NE(key, freshKey());
    EXPECT_EQ(ShareLinkKey::fromBytes(QByteArray(31, 'x')), std::nullopt);
    EXPECT_EQ(ShareLinkKey::fromBytes(QByteArray(33, 'x')), std::nullopt);
    EXPECT_EQ(ShareLinkKey::fromBytes(key.toByteArray()), key);
}

TEST_F(ShareLinkCryptoTest, Base64URLAgreesWithTheCoreutils)
{
    // The lengths cover each remainder modulo 3, which decides how much padding has to be dropped,
    // and some values produce the two characters in which the URL alphabet differs from the
    // standard one.
    const QByteArray cases[] = {
        QByteArray::fromHex("fbff"),         // "+/8=" in the standard alphabet
        QByteArray::fromHex("fbefbefbffbf"), // "++++/7+/"
        QByteArray::fromHex("f8"),           // one byte
        QByteArray::fromHex("fffe"),         // two bytes
        countingKey().toByteArray(),
        freshKey().toByteArray(),
    };
    EXPECT_EQ(Crypto::base64URL(QByteArray::fromHex("fbff")), QStringLiteral("-_8"));
    for (const QByteArray &bytes : cases) {
        SCOPED_TRACE(bytes.toHex().constData());
        // The same encoding built from command-line tools: -w0 stops base64 from wrapping lines,
        // the first tr swaps the two special characters and the second removes the padding. The
        // raw bytes go in through standard input.
        const test::ProcessResult oracle =
            test::run(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("base64 -w0 | tr '+/' '-_' | tr -d =")}, 30000, bytes);
        ASSERT_EQ(oracle.exitCode, 0) << oracle.err.constData();
        EXPECT_EQ(Crypto::base64URL(bytes), QString::fromLatin1(oracle.out.trimmed()));
        // The unpadded length is 4n/3 rounded up: 1 byte gives 6/3 = 2 characters, 2 bytes give
        // 10/3 = 3, and 32 bytes give 130/3 = 43.
        EXPECT_EQ(Crypto::base64URL(bytes).size(), (bytes.size() * 4 + 2) / 3);
    }
}

TEST_F(ShareLinkCryptoTest, MetaLeavesOutAnAbsentNoteAndNeedsItsSize)
{
    const Crypto::Meta plain{QStringLiteral("Holiday.zip"), QStringLiteral("application/zip"), std::nullopt, 4096};
    // The text is compared literally, so the order of the fields and the absence of spaces count.
    // A note that is nullopt leaves no field behind, not even a null.
    EXPECT_EQ(plain.jsonText(), R"({"name":"Holiday.zip","contentType":"application/zip","sizeBytes":4096})");
    EXPECT_EQ(JsonDecoder::standard().decode<Crypto::Meta>(plain.jsonText()), plain);

    Crypto::Meta noted = plain;
    noted.note = QStringLiteral("for you");
    EXPECT_EQ(noted.jsonText(), R"({"name":"Holiday.zip","contentType":"application/zip","note":"for you","sizeBytes":4096})");
    EXPECT_EQ(JsonDecoder::standard().decode<Crypto::Meta>(noted.jsonText()), noted);
    EXPECT_NE(noted, plain);

    // A missing size or name makes decoding fail; neither is filled in with a default.
    EXPECT_FALSE(JsonDecoder::standard().decode<Crypto::Meta>(R"({"name":"a","contentType":"text/plain"})"));
    EXPECT_FALSE(JsonDecoder::standard().decode<Crypto::Meta>(R"({"contentType":"text/plain","sizeBytes":1})"));
}

// ---- against Python ---------------------------------------------------------------------

TEST_F(ShareLinkCryptoTest, PythonOpensEveryPayloadSize)
{
    requirePython();
    struct Case {
        const char *name;
        qint64 size;
        int chunks;
    };
    // The chunk count is the size divided by kMiB and rounded up, but at least 1. A source of
    // exactly kMiB bytes therefore ends with its full chunk, with no empty one after it, while the
    // empty source still has one chunk.
    const Case cases[] = {
        {"empty", 0, 1},
        {"one byte", 1, 1},
        {"a byte short of a chunk", kMiB - 1, 1},
        {"exactly one chunk", kMiB, 1},
        {"a byte past one chunk", kMiB + 1, 2},
        {"three chunks and seven bytes", 3 * kMiB + 7, 4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString source = sourceOf(randomBytes(c.size));
        const QString out = destination();
        const ShareLinkKey key = freshKey();
        // Where the share pipeline runs it: a pool thread.
        const auto sealed =
            platform::ThreadPools::run(platform::ThreadPools::userInitiated(), [&] { return Crypto::encryptFile(source, out, key, m_token); })
                .result();
        ASSERT_TRUE(sealed) << sealed.error().description.toStdString();

        const QFileInfo info(out);
        // The header takes 8 bytes and each chunk adds a 16-byte tag. For kMiB + 1 bytes in two
        // chunks that makes 8 + 1048577 + 32 = 1048617.
        EXPECT_EQ(info.size(), 8 + c.size + 16 * c.chunks);
        struct stat status {};
        ASSERT_EQ(::stat(QFile::encodeName(out).constData(), &status), 0);
        // The mask drops the file type and keeps the permission and special bits, so the check
        // demands read and write for the owner and nothing else.
        EXPECT_EQ(status.st_mode & 07777, 0600u);

        const PythonAnswer opened = openInPython(readAll(out), key);
        ASSERT_TRUE(opened.opened) << opened.text.constData();
        const test::ProcessResult sum = test::run(QStringLiteral("sha256sum"), {source});
        // sha256sum prints 64 hex digits and then the file name, so the name is cut off before
        // comparing.
        EXPECT_EQ(opened.report.value(QStringLiteral("sha256")).toString().toLatin1(), sum.out.left(64));
        EXPECT_EQ(opened.report.value(QStringLiteral("chunks")).toInt(), c.chunks);
        // A chunk's index and its last-chunk flag are part of its associated data, so the tag must
        // not verify when either one is changed.
        EXPECT_FALSE(opened.report.value(QStringLiteral("wrongIndexOpens")).toBool());
        EXPECT_FALSE(opened.report.value(QStringLiteral("flippedFlagOpens")).toBool());
    }
}

TEST_F(ShareLinkCryptoTest, PythonRefusesAlteredPayloadsAndOtherKeys)
{
    requirePython();
    const ShareLinkKey key = freshKey();
    const QString out = destination();
    ASSERT_TRUE(Crypto::encryptFile(sourceOf(randomBytes(kMiB + 100)), out, key, m_token));
    const QByteArray sealed = readAll(out);
    // The unaltered payload has to open first; otherwise the refusals below would prove nothing
    // about the alterations.
    ASSERT_TRUE(openInPython(sealed, key).opened);

    struct Case {
        const char *name;
        QByteArray bytes;
    };
    QByteArray flipped = sealed;
    // Skips the header and the whole first sealed chunk, kMiB + 16 bytes, and lands 40 bytes into
    // the second chunk's 100 bytes of ciphertext, well before its tag.
    flipped[8 + kMiB + 16 + 40] = char(flipped[8 + kMiB + 16 + 40] ^ 0x01);
    QByteArray otherPrefix = sealed;
    // Bytes 4 to 7 are the nonce prefix, from which the nonce of each chunk is built.
    otherPrefix[5] = char(otherPrefix[5] ^ 0x80);
    QByteArray swapped = sealed.left(8) + sealed.mid(8 + kMiB + 16) + sealed.mid(8, kMiB + 16);
    // Cutting off the last chunk leaves a file that ends neatly on a chunk boundary. It is refused
    // because the remaining chunk was sealed with the flag saying that more follows.
    const Case cases[] = {
        {"a flipped bit in the second chunk", flipped},
        {"another nonce prefix", otherPrefix},
        {"the last byte cut off", sealed.chopped(1)},
        {"the last chunk cut off", sealed.left(8 + kMiB + 16)},
        {"the chunks swapped", swapped},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(openInPython(c.bytes, key).opened);
    }
    EXPECT_FALSE(openInPython(sealed, freshKey()).opened) << "another key";
}

TEST_F(ShareLinkCryptoTest, PythonOpensBlobsOnlyInTheirOwnContext)
{
    requirePython();
    const ShareLinkKey key = freshKey();
    const QByteArray meta = Crypto::Meta{QStringLiteral("a.txt"), QStringLiteral("text/plain"), std::nullopt, 3}.jsonText();
    const auto sealed = Crypto::seal(meta, key, QString::fromLatin1(Crypto::kMetaContext));
    ASSERT_TRUE(sealed);
    EXPECT_EQ(sealed->size(), 12 + meta.size() + 16);
    const PythonAnswer asMeta = openInPython(*sealed, key, QStringLiteral("meta"));
    ASSERT_TRUE(asMeta.opened) << asMeta.text.constData();
    EXPECT_EQ(asMeta.report.value(QStringLiteral("sha256")).toString().toLatin1(),
              QCryptographicHash::hash(meta, QCryptographicHash::Sha256).toHex());
    // Same bytes and same key: the context alone decides that this one does not open.
    EXPECT_FALSE(openInPython(*sealed, key, QStringLiteral("preview")).opened);
    EXPECT_FALSE(openInPython(*sealed, freshKey(), QStringLiteral("meta")).opened);
}

// ---- nonces -----------------------------------------------------------------------------

TEST_F(ShareLinkCryptoTest, BlobNoncesNeverRepeat)
{
    const ShareLinkKey key = freshKey();
    QSet<QByteArray> nonces;
    // AES-GCM must not use a nonce twice under one key, so the key stays fixed here. The first 12
    // bytes of a blob are its nonce, and the set drops duplicates, so 10000 entries mean that no
    // two were equal.
    for (int i = 0; i < 10000; ++i) {
        const auto sealed = Crypto::seal("x", key, QStringLiteral("meta"));
        ASSERT_TRUE(sealed);
        nonces.insert(sealed->left(12));
    }
    EXPECT_EQ(nonces.size(), 10000);
}

TEST_F(ShareLinkCryptoTest, EachFileDrawsItsOwnPrefix)
{
    // Key and source stay the same throughout, so a difference between the prefixes can only come
    // from the generator.
    const ShareLinkKey key = freshKey();
    const QString source = sourceOf("the same source every time");
    QSet<QByteArray> prefixes;
    for (int i = 0; i < 1000; ++i) {
        const QString out = destination();
        ASSERT_TRUE(Crypto::encryptFile(source, out, key, m_token));
        prefixes.insert(readAll(out).mid(4, 4));
        QFile::remove(out);
    }
    // Four random bytes: two of a thousand files share one about once in ten thousand runs, and
    // two such pairs in one run far less often than once in a million.
    EXPECT_GE(prefixes.size(), 999);
}

TEST_F(ShareLinkCryptoTest, ChunksCountTheirNoncesFromTheFilesPrefix)
{
    const ShareLinkKey key = freshKey();
    const QByteArray plain = randomBytes(kMiB + 5);
    const QString out = destination();
    ASSERT_TRUE(Crypto::encryptFile(sourceOf(plain), out, key, m_token));
    const QByteArray sealed = readAll(out);
    const QByteArray prefix = sealed.mid(4, 4);
    struct Case {
        qint64 offset;
        QByteArray plain;
        QByteArray nonceTail;
        QByteArray associated;
    };
    // A nonce is the file's 4-byte prefix followed by the chunk index as 8 big-endian bytes. The
    // associated data is the same 8-byte index and one more byte, 1 for the last chunk and 0
    // before it. The second chunk here thus has index 1 and flag 1, which gives ...01 01.
    const Case chunks[] = {
        {8, plain.left(kMiB), QByteArray::fromHex("0000000000000000"), QByteArray::fromHex("000000000000000000")},
        {8 + kMiB + 16, plain.mid(kMiB), QByteArray::fromHex("0000000000000001"), QByteArray::fromHex("000000000000000101")},
    };
    for (const Case &c : chunks) {
        const auto expected = Crypto::sealWithNonce(c.plain, key, prefix + c.nonceTail, c.associated);
        ASSERT_TRUE(expected);
        EXPECT_EQ(sealed.mid(c.offset, expected->size()), *expected) << "chunk at " << c.offset;
    }
}

// ---- failures ---------------------------------------------------------------------------

TEST_F(ShareLinkCryptoTest, AFailingGeneratorMakesNothing)
{
    // Stays installed for the whole test, which is why the later calls use countingKey: freshKey
    // would record a failure of its own.
    const ScriptedRandom random = ScriptedRandom::failing();
    const auto key = ShareLinkKey::generate();
    ASSERT_FALSE(key);
    EXPECT_EQ(key.error().kind, Kind::random);
    const auto sealed = Crypto::seal("abc", countingKey(), QStringLiteral("meta"));
    ASSERT_FALSE(sealed);
    EXPECT_EQ(sealed.error().kind, Kind::random);
    const QString out = destination();
    const auto file = Crypto::encryptFile(sourceOf("abc"), out, countingKey(), m_token);
    ASSERT_FALSE(file);
    EXPECT_EQ(file.error().kind, Kind::random);
    EXPECT_FALSE(platform::existsWithoutFollowingLinks(out));
}

TEST_F(ShareLinkCryptoTest, ASourceThatChangesWhileReadIsRefused)
{
    struct Case {
        const char *name;
        qint64 size;
        std::function<void(QFile &)> change;
    };
    // The change comes after chunk 0 has been written. With kMiB + 10 bytes, chunk 1 should hold
    // 10, and then finds 14 or 3. In the third case chunk 1 should be full and finds 3 bytes. In
    // the last the source ends exactly on a chunk boundary, which could pass for a regular end if
    // the length were not checked.
    const Case cases[] = {
        {"grows in its last chunk", kMiB + 10, [](QFile &file) { file.write("more"); }},
        {"shrinks in its last chunk", kMiB + 10, [](QFile &file) { file.resize(kMiB + 3); }},
        {"shrinks before its last chunk", 3 * kMiB, [](QFile &file) { file.resize(kMiB + 3); }},
        {"loses its last chunk", 2 * kMiB, [](QFile &file) { file.resize(kMiB); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString source = sourceOf(randomBytes(c.size));
        const ChunkHook hook([&](quint64 index) {
            // The source is changed once, after the first chunk; later calls leave it alone.
            if (index != 0)
                return;
            // The QFile is closed when the callback returns, which flushes the added bytes before
            // encryptFile reads on. Append mode keeps the existing contents and writes at the end.
            QFile file(source);
            ASSERT_TRUE(file.open(QIODevice::ReadWrite | QIODevice::Append));
            c.change(file);
        });
        const QString out = destination();
        const auto sealed = Crypto::encryptFile(source, out, countingKey(), m_token);
        ASSERT_FALSE(sealed);
        EXPECT_EQ(sealed.error().kind, Kind::sourceChanged);
        EXPECT_FALSE(sealed.error().description.isEmpty());
        EXPECT_FALSE(platform::existsWithoutFollowingLinks(out)) << "no half-sealed file stays";
    }
}

TEST_F(ShareLinkCryptoTest, NothingAlreadyThereIsWrittenOver)
{
    const QString elsewhere = m_tree.file(QStringLiteral("elsewhere/target"), "theirs");
    struct Case {
        const char *name;
        QString destination;
    };
    // Opening through the second entry would overwrite a file elsewhere, and through the third
    // would create one there. A check that follows links would also report nothing at the dangling
    // link, so the destination has to be created without following links.
    const Case cases[] = {
        {"a file", m_tree.file(QStringLiteral("taken"), "theirs")},
        {"a link to a file elsewhere", m_tree.symlink(QStringLiteral("planted"), elsewhere)},
        {"a dangling link", m_tree.symlink(QStringLiteral("dangling"), m_tree(QStringLiteral("elsewhere/absent")))},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto sealed = Crypto::encryptFile(sourceOf("secret"), c.destination, countingKey(), m_token);
        ASSERT_FALSE(sealed);
        EXPECT_EQ(sealed.error().kind, Kind::creating);
        EXPECT_FALSE(sealed.error().description.isEmpty());
    }
    EXPECT_EQ(readAll(elsewhere), QByteArray("theirs"));
    EXPECT_EQ(readAll(cases[0].destination), QByteArray("theirs"));
    EXPECT_TRUE(QFileInfo(cases[1].destination).isSymLink());
    EXPECT_FALSE(QFileInfo::exists(m_tree(QStringLiteral("elsewhere/absent"))));
}

TEST_F(ShareLinkCryptoTest, AMissingSourceFailsWithTheSystemsText)
{
    const QString out = destination();
    const auto sealed = Crypto::encryptFile(m_tree(QStringLiteral("absent")), out, countingKey(), m_token);
    ASSERT_FALSE(sealed);
    EXPECT_EQ(sealed.error().kind, Kind::opening);
    // The description must be the system's own message for ENOENT, not a wording made up by the
    // share code.
    EXPECT_EQ(sealed.error().description, platform::PosixError::fromErrno(ENOENT).description);
    EXPECT_FALSE(platform::existsWithoutFollowingLinks(out));
}

TEST_F(ShareLinkCryptoTest, CancellingStopsBeforeTheNextRead)
{
    const QString source = sourceOf(randomBytes(3 * kMiB));
    std::atomic<int> written = 0;
    // Cancels from inside the run, after the first of three chunks. A count of 1 at the end shows
    // that no second chunk was written.
    const ChunkHook hook([&](quint64) {
        ++written;
        m_token.cancel();
        // Read once more, the emptied source would fail as changed, not as cancelled.
        QFile::resize(source, 0);
    });
    const QString out = destination();
    const auto sealed = Crypto::encryptFile(source, out, countingKey(), m_token);
    ASSERT_FALSE(sealed);
    EXPECT_TRUE(sealed.error().isCancelled());
    EXPECT_EQ(written.load(), 1);
    EXPECT_FALSE(platform::existsWithoutFollowingLinks(out));
}

} // namespace
} // namespace wf
