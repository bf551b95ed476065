// Sealing a link's payload into its private scratch folder, removing that folder, and the
// sweep at launch of folders a killed run left behind.

#include "share/SharePayload.h"

#include "platform/Paths.h"
#include "share/PythonShareReader.h"
#include "support/TaskSupport.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonDocument>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <utime.h>

namespace wf {
namespace {

QByteArray sha256Of(const QString &path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&file);
    return hash.result();
}

mode_t modeOf(const QString &path)
{
    struct stat info {};
    ::lstat(QFile::encodeName(path).constData(), &info);
    return info.st_mode & 07777;
}

class SharePayloadSealTest : public ::testing::Test
{
protected:
    void TearDown() override { SharePayload::setScratchNameForTesting(nullptr); }
    QString shareFolder() const { return platform::cacheDir() + QStringLiteral("/share"); }
    SharePayload plainPayload(const QString &path)
    {
        SharePayload payload;
        payload.file = payload.displayFile = QUrl::fromLocalFile(path);
        payload.name = QFileInfo(path).fileName();
        payload.kind = ShareKind::document;
        payload.contentType = QStringLiteral("application/pdf");
        payload.sizeBytes = QFileInfo(path).size();
        return payload;
    }

    test::TempTree tree;
    ShareLinkKey key = *ShareLinkKey::generate();
};

TEST_F(SharePayloadSealTest, SealingMakesAPrivateFolderAndLeavesTheChosenFileAlone)
{
    const QByteArray contents = QByteArray(3 * 1048576 + 17, 'r');
    const QString chosen = tree.file(QStringLiteral("Report.pdf"), contents);
    const QByteArray before = sha256Of(chosen);
    SharePayload payload = plainPayload(chosen);
    payload.preview = QByteArray("preview bytes");

    ASSERT_TRUE(test::finish(payload.seal(key)).has_value());
    ASSERT_TRUE(payload.scratch.has_value());
    const QString folder = payload.scratch->toLocalFile();
    EXPECT_EQ(platform::deletingLastPathComponent(folder), shareFolder());
    EXPECT_TRUE(QFileInfo(folder).fileName().startsWith(QStringLiteral("share-")));
    const QString uuid = QFileInfo(folder).fileName().mid(6);
    EXPECT_EQ(uuid, uuid.toUpper());
    EXPECT_FALSE(QUuid::fromString(uuid).isNull());
    EXPECT_EQ(modeOf(folder), 0700u);
    EXPECT_EQ(modeOf(shareFolder()), 0700u);
    EXPECT_EQ(payload.file, QUrl::fromLocalFile(folder + QStringLiteral("/payload.wrenfold")));
    EXPECT_EQ(payload.displayFile, QUrl::fromLocalFile(chosen));
    // Four chunks: three whole mebibytes and the rest.
    EXPECT_EQ(payload.sizeBytes, 8 + contents.size() + 16 * 4);
    EXPECT_EQ(payload.sizeBytes, QFileInfo(payload.file.toLocalFile()).size());
    EXPECT_EQ(sha256Of(chosen), before);
    ASSERT_TRUE(payload.sealedMeta.has_value());
    EXPECT_FALSE(payload.sealedMeta->contains(u'+') || payload.sealedMeta->contains(u'/') || payload.sealedMeta->contains(u'='));
    ASSERT_TRUE(payload.preview.has_value());
    EXPECT_NE(*payload.preview, QByteArray("preview bytes"));

    if (!test::hasPythonCryptography())
        GTEST_SKIP() << "needs python3-cryptography to open what was sealed";
    QString text = *payload.sealedMeta;
    text.replace(u'-', u'+').replace(u'_', u'/');
    const QByteArray sealedMeta = QByteArray::fromBase64(text.toLatin1() + QByteArray((4 - text.size() % 4) % 4, '='));
    const test::PythonAnswer meta = test::openInPython(sealedMeta, key, QStringLiteral("meta"));
    ASSERT_TRUE(meta.opened) << meta.text.constData();
    const QJsonObject record = QJsonDocument::fromJson(meta.report.value(QStringLiteral("text")).toString().toUtf8()).object();
    EXPECT_EQ(record.value(QStringLiteral("name")).toString(), QStringLiteral("Report.pdf"));
    EXPECT_EQ(record.value(QStringLiteral("contentType")).toString(), QStringLiteral("application/pdf"));
    EXPECT_EQ(record.value(QStringLiteral("sizeBytes")).toInteger(), contents.size()) << "the size before sealing";
    const test::PythonAnswer preview = test::openInPython(*payload.preview, key, QStringLiteral("preview"));
    ASSERT_TRUE(preview.opened);
    EXPECT_EQ(preview.report.value(QStringLiteral("text")).toString(), QStringLiteral("preview bytes"));
    QFile sealed(payload.file.toLocalFile());
    ASSERT_TRUE(sealed.open(QIODevice::ReadOnly)) << qPrintable(sealed.fileName()) << " " << qPrintable(sealed.errorString());
    const test::PythonAnswer opened = test::openInPython(sealed.readAll(), key);
    ASSERT_TRUE(opened.opened) << opened.text.constData();
    EXPECT_EQ(opened.report.value(QStringLiteral("sha256")).toString().toLatin1(), before.toHex());
    payload.removeScratch();
}

TEST_F(SharePayloadSealTest, AnExistingScratchFolderIsReusedAndAnEmptyFileSealsToOneChunk)
{
    SharePayload payload = plainPayload(tree.file(QStringLiteral("empty.pdf")));
    ASSERT_TRUE(payload.makeScratch().has_value());
    const QUrl scratch = *payload.scratch;
    QFile zip(scratch.toLocalFile() + QStringLiteral("/2 files.zip"));
    ASSERT_TRUE(zip.open(QIODevice::WriteOnly));
    zip.close();
    payload.preview.reset();
    ASSERT_TRUE(test::finish(payload.seal(key)).has_value());
    EXPECT_EQ(payload.scratch, scratch);
    EXPECT_TRUE(zip.exists());
    EXPECT_EQ(payload.sizeBytes, 8 + 16);
    EXPECT_EQ(payload.preview, std::nullopt);
    EXPECT_EQ(QDir(shareFolder()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 1);
    payload.removeScratch();
}

TEST_F(SharePayloadSealTest, AScratchFolderThatIsThereAlreadyIsRefused)
{
    SharePayload::setScratchNameForTesting([] { return QStringLiteral("0F3C9F7E-6B8A-4C39-9A57-2D7C1F0E4B11"); });
    const QString taken = SharePayload::scratchParent() + QStringLiteral("/share-0F3C9F7E-6B8A-4C39-9A57-2D7C1F0E4B11");
    ASSERT_TRUE(QDir().mkpath(taken));
    ::chmod(QFile::encodeName(taken).constData(), 0777);
    SharePayload payload = plainPayload(tree.file(QStringLiteral("a.pdf"), "a"));
    const std::expected<void, SharePayloadError> sealed = test::finish(payload.seal(key));
    ASSERT_FALSE(sealed.has_value());
    EXPECT_EQ(std::get<platform::PosixError>(sealed.error()).code, EEXIST);
    EXPECT_EQ(payload.scratch, std::nullopt);
    EXPECT_EQ(payload.sealedMeta, std::nullopt);
    EXPECT_FALSE(QFile::exists(taken + QStringLiteral("/payload.wrenfold")));
    QDir(taken).removeRecursively();
}

TEST_F(SharePayloadSealTest, AFileThatChangedSincePackingIsNotSealedUnderTheOldSize)
{
    const QString chosen = tree.file(QStringLiteral("grows.pdf"), "short");
    SharePayload payload = plainPayload(chosen);
    tree.file(QStringLiteral("grows.pdf"), QByteArray(5000, 'x'));
    const std::expected<void, SharePayloadError> sealed = test::finish(payload.seal(key));
    ASSERT_FALSE(sealed.has_value());
    EXPECT_EQ(std::get<ShareCryptoError>(sealed.error()).kind, ShareCryptoError::Kind::sourceChanged);
    EXPECT_EQ(payload.sealedMeta, std::nullopt);
    payload.removeScratch();
}

TEST_F(SharePayloadSealTest, RemovingAScratchFolderThatIsGoneDoesNothing)
{
    SharePayload payload = plainPayload(tree.file(QStringLiteral("a.pdf"), "a"));
    payload.removeScratch();
    ASSERT_TRUE(payload.makeScratch().has_value());
    const QString folder = payload.scratch->toLocalFile();
    payload.removeScratch();
    EXPECT_FALSE(QFileInfo::exists(folder));
    payload.removeScratch();
    EXPECT_EQ(payload.scratch, QUrl::fromLocalFile(folder));
    EXPECT_TRUE(QFileInfo::exists(payload.displayFile.toLocalFile()));
}

TEST_F(SharePayloadSealTest, TheLaunchSweepRemovesOnlyOldScratchFolders)
{
    const QString parent = SharePayload::scratchParent();
    ASSERT_FALSE(parent.isEmpty());
    const auto age = [](const QString &path, qint64 seconds) {
        const struct timeval times[2] = {{time(nullptr) - seconds, 0}, {time(nullptr) - seconds, 0}};
        ::lutimes(QFile::encodeName(path).constData(), times);
    };
    const QString old = parent + QStringLiteral("/share-OLD");
    ASSERT_TRUE(QDir().mkpath(old + QStringLiteral("/inner")));
    QFile(old + QStringLiteral("/payload.wrenfold")).open(QIODevice::WriteOnly);
    const QString target = tree.file(QStringLiteral("kept/precious.txt"), "keep");
    QFile::link(tree(QStringLiteral("kept")), old + QStringLiteral("/inner/out"));
    age(old, 2 * 86400);
    const QString fresh = parent + QStringLiteral("/share-NEW");
    ASSERT_TRUE(QDir().mkpath(fresh));
    const QString file = parent + QStringLiteral("/share-x");
    QFile(file).open(QIODevice::WriteOnly);
    age(file, 2 * 86400);
    const QString link = parent + QStringLiteral("/share-y");
    ASSERT_TRUE(QFile::link(tree(QStringLiteral("kept")), link));
    age(link, 2 * 86400);
    const QString other = parent + QStringLiteral("/notes");
    ASSERT_TRUE(QDir().mkpath(other));
    age(other, 2 * 86400);

    SharePayload::sweepScratch(QDateTime::currentDateTimeUtc().addDays(-1));
    EXPECT_FALSE(QFileInfo::exists(old));
    EXPECT_TRUE(QFileInfo::exists(fresh));
    EXPECT_TRUE(QFileInfo::exists(file));
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_TRUE(QFileInfo::exists(other));
    EXPECT_TRUE(QFileInfo::exists(target)) << "nothing behind a link is touched";
    QDir(fresh).removeRecursively();
    QDir(other).removeRecursively();
    QFile::remove(file);
    QFile::remove(link);
}

} // namespace
} // namespace wf
