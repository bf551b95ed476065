// Which selections a link may carry, the options a link starts with, and packing the items
// into the one file a link sends.

#include "share/ShareLinkService.h"

#include "account/AccountFixture.h"
#include "model/locations/TrashLocations.h"
#include "platform/Paths.h"
#include "share/ShareLinkClient.h"
#include "share/ShareLinkUploader.h"
#include "support/TaskSupport.h"
#include "views/ThumbnailCache.h"

#include <QtCore/QBuffer>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QRandomGenerator>
#include <QtGui/QImage>
#include <QtGui/QImageReader>
#include <QtGui/QImageWriter>
#include <QtNetwork/QLocalServer>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace wf {
namespace {

using test::TempTree;

QCoro::Task<bool> signedOut()
{
    co_return false;
}

QUrl url(const QString &path)
{
    return QUrl::fromLocalFile(path);
}

/// An image of coloured noise, which JPEG cannot squeeze.
QImage noise(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    QRandomGenerator random(7);
    for (int y = 0; y < height; ++y) {
        auto *line = reinterpret_cast<quint32 *>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            line[x] = 0xff000000u | (random.generate() & 0xffffffu);
    }
    return image;
}

QByteArray jpeg(const QImage &image, int quality)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(quality);
    writer.write(image);
    return bytes;
}

class SharePreparingTest : public test::AccountFixture
{
protected:
    QString homeTrash() const { return *platform::localPath(homeTrashURL()); }
    QString cacheShare() const { return platform::cacheDir() + QStringLiteral("/share"); }
    QStringList scratchFolders() const { return QDir(cacheShare()).entryList(QDir::Dirs | QDir::NoDotAndDotDot); }
    std::expected<SharePayload, SharePayloadError> pack(const QList<QUrl> &urls, std::optional<QString> sender = std::nullopt)
    {
        return test::finish(links.makePayload(urls, std::move(sender)));
    }
    /// The names `bsdtar -tf` lists in the zip.
    static QStringList zipEntries(const QUrl &zip)
    {
        const test::ProcessResult listed = test::run(QStringLiteral("bsdtar"), {QStringLiteral("-tf"), zip.toLocalFile()});
        EXPECT_EQ(listed.exitCode, 0) << listed.err.constData();
        QStringList names = QString::fromUtf8(listed.out).split(u'\n', Qt::SkipEmptyParts);
        names.sort();
        return names;
    }
    static qint64 findCount(const QString &dir)
    {
        const test::ProcessResult found =
            test::run(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("find \"$1\" -type f -not -path '*/.*' | wc -l"), QStringLiteral("sh"), dir});
        return found.out.trimmed().toLongLong();
    }

    TempTree tree;
    ShareLinkClient shares{client, bridge};
    ShareLinkService links{shares, &signedOut};
};

// ---- the refusal check --------------------------------------------------------------------

TEST_F(SharePreparingTest, SelectionsAreRefusedForTheFirstReasonInOrder)
{
    const QString a = tree.file(QStringLiteral("one/a.txt"), "a");
    const QString b = tree.file(QStringLiteral("one/b.txt"), "b");
    const QString setup = tree.file(QStringLiteral("one/Setup.EXE"), "MZ");
    const QString plain = tree.file(QStringLiteral("one/README"), "read me");
    const QString dangling = tree.symlink(QStringLiteral("one/gone.txt"), tree(QStringLiteral("nowhere/x.txt")));
    const QString otherFolder = tree.dir(QStringLiteral("two"));
    ASSERT_TRUE(QDir().mkpath(homeTrash() + QStringLiteral("/kept")));
    for (const QString &trashed : {QStringLiteral("/x.pdf"), QStringLiteral("/kept/y.pdf")}) {
        QFile::remove(homeTrash() + trashed);
        ASSERT_TRUE(QFile::copy(a, homeTrash() + trashed));
    }
    // The sandbox's home has no user-dirs file: the Desktop is a standard folder once it exists.
    const QString desktop = QDir::homePath() + QStringLiteral("/Desktop");
    ASSERT_TRUE(QDir().mkpath(desktop));

    struct Case {
        const char *name;
        QList<QUrl> urls;
        std::optional<QString> reason;
    };
    const Case cases[] = {
        {"nothing", {}, QStringLiteral("Select something to send.")},
        {"a server item among local ones", {url(a), QUrl(QStringLiteral("sftp://host/a.txt")), url(b)},
         QStringLiteral("Only files on this computer can be sent as a link.")},
        {"another computer's file", {QUrl(QStringLiteral("file://elsewhere/a.txt"))}, QStringLiteral("Only files on this computer can be sent as a link.")},
        {"two folders, a program among them", {url(setup), url(otherFolder + QStringLiteral("/c.txt"))},
         QStringLiteral("Select items from one folder at a time.")},
        {"a program, in any letter case", {url(a), url(setup)}, QStringLiteral("Setup.EXE is a kind of file that cannot be sent as a link.")},
        {"no extension is never blocked", {url(plain)}, std::nullopt},
        {"a dangling link, under its own name", {url(dangling)}, QStringLiteral("gone.txt cannot be sent.")},
        {"directly in the Trash", {url(homeTrash() + QStringLiteral("/x.pdf"))}, QStringLiteral("x.pdf cannot be sent.")},
        {"in a folder inside the Trash", {url(homeTrash() + QStringLiteral("/kept/y.pdf"))}, std::nullopt},
        {"the Desktop folder itself", {url(desktop)}, QStringLiteral("Desktop cannot be sent.")},
        {"two files of one folder", {url(a), url(b)}, std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(test::finish(ShareLinkService::refusalReason(c.urls)), c.reason) << c.name;
}

/// A named pipe at `path`; when it goes, a reader still held in its open is let go, so that a
/// failing test never leaves a thread blocked for ever.
class Pipe
{
public:
    explicit Pipe(QString path) : m_path(std::move(path)) { m_made = ::mkfifo(QFile::encodeName(m_path).constData(), 0600) == 0; }
    ~Pipe()
    {
        const int writer = ::open(QFile::encodeName(m_path).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (writer >= 0)
            ::close(writer);
    }
    bool made() const { return m_made; }
    const QString &path() const { return m_path; }

private:
    QString m_path;
    bool m_made = false;
};

TEST_F(SharePreparingTest, APipeASocketOrADeviceCannotBeSent)
{
    const Pipe pipe(tree(QStringLiteral("app.log")));
    ASSERT_TRUE(pipe.made());
    QLocalServer socket;
    socket.setSocketOptions(QLocalServer::UserAccessOption);
    ASSERT_TRUE(socket.listen(tree(QStringLiteral("agent.sock"))));
    const QString linkToPipe = tree.symlink(QStringLiteral("latest.log"), pipe.path());
    struct Case {
        const char *name;
        QString path;
        QString reason;
    };
    const Case cases[] = {
        {"a named pipe", pipe.path(), QStringLiteral("app.log cannot be sent.")},
        {"a link to one", linkToPipe, QStringLiteral("latest.log cannot be sent.")},
        {"a socket", tree(QStringLiteral("agent.sock")), QStringLiteral("agent.sock cannot be sent.")},
        {"a device", QStringLiteral("/dev/null"), QStringLiteral("null cannot be sent.")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(test::finish(ShareLinkService::refusalReason({url(c.path)})), std::optional(c.reason)) << c.name;
}

TEST_F(SharePreparingTest, APipeSwappedInAfterTheCheckFailsAtOnceWhereverItIsOpened)
{
    const Pipe pipe(tree(QStringLiteral("report.pdf")));
    ASSERT_TRUE(pipe.made());
    // Packing it as one file.
    const std::expected<SharePayload, SharePayloadError> packed = pack({url(pipe.path())});
    ASSERT_FALSE(packed.has_value());
    EXPECT_EQ(std::get<platform::PosixError>(packed.error()).code, ENXIO);
    // Sealing it.
    SharePayload payload;
    payload.file = payload.displayFile = url(pipe.path());
    payload.name = QStringLiteral("report.pdf");
    const std::expected<void, SharePayloadError> sealed = test::finish(payload.seal(*ShareLinkKey::generate()));
    EXPECT_FALSE(sealed.has_value());
    payload.removeScratch();
    EXPECT_TRUE(scratchFolders().isEmpty());
    // Sending it as it is.
    ShareLinkUploader uploader({});
    const std::expected<void, ShareUploadError> sent = test::finish(
        uploader.put(url(pipe.path()), QUrl(QStringLiteral("https://127.0.0.1:9/store")), QStringLiteral("application/pdf")));
    ASSERT_FALSE(sent.has_value());
    ASSERT_TRUE(std::holds_alternative<platform::PosixError>(sent.error()));
    EXPECT_EQ(std::get<platform::PosixError>(sent.error()).code, ENXIO);
}

// Run as uid 65534 by the test below: prints the check's answer for the file the variable names.
TEST(SharePreparingAsNobody, DISABLED_Child)
{
    const std::optional<QString> reason =
        test::finish(ShareLinkService::refusalReason({QUrl::fromLocalFile(qEnvironmentVariable("WF_SHARE_NOBODY_FILE"))}));
    printf("WFRESULT %s\n", reason ? qPrintable(*reason) : "none");
}

TEST(SharePreparingAsNobody, AFileThatUserCannotReadIsRefused)
{
    const test::NobodyRunner nobody;
    if (!nobody.skipReason().isEmpty())
        GTEST_SKIP() << qPrintable(nobody.skipReason());
    const auto answerFor = [&](const QString &name, mode_t mode) {
        const QString path = nobody.folder() + u'/' + name;
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("secret");
        file.close();
        ::chmod(QFile::encodeName(path).constData(), mode);
        const test::ProcessResult child = nobody.runSelf(
            {QStringLiteral("--gtest_also_run_disabled_tests"), QStringLiteral("--gtest_filter=SharePreparingAsNobody.DISABLED_Child")},
            {{QStringLiteral("WF_SHARE_NOBODY_FILE"), path}});
        for (const QByteArray &line : child.out.split('\n'))
            if (line.startsWith("WFRESULT "))
                return QString::fromUtf8(line.mid(9));
        ADD_FAILURE() << "the child gave no answer: " << child.err.constData();
        return QString();
    };
    EXPECT_EQ(answerFor(QStringLiteral("closed.txt"), 0600), QStringLiteral("closed.txt cannot be sent."));
    EXPECT_EQ(answerFor(QStringLiteral("open.txt"), 0644), QStringLiteral("none"));
}

// ---- default options ----------------------------------------------------------------------

TEST_F(SharePreparingTest, DefaultOptionsFollowTheSettings)
{
    platform::DefaultsStore &settings = platform::DefaultsStore::shared();
    const QString expiry = QLatin1String(ShareLinkService::kExpiryHoursKey);
    const QString showName = QLatin1String(ShareLinkService::kShowNameKey);
    struct Case {
        const char *name;
        std::optional<QVariant> expiryValue;
        std::optional<QVariant> showNameValue;
        ShareExpiry expiry;
        bool showName;
    };
    const Case cases[] = {
        {"24 hours, name hidden", QVariant(qlonglong(24)), QVariant(false), ShareExpiry::day, false},
        {"168 hours", QVariant(qlonglong(168)), std::nullopt, ShareExpiry::week, true},
        {"48 hours", QVariant(qlonglong(48)), QVariant(QStringLiteral("no")), ShareExpiry::week, true},
        {"nothing set", std::nullopt, std::nullopt, ShareExpiry::week, true},
        {"24 as text", QVariant(QStringLiteral("24")), QVariant(true), ShareExpiry::week, true},
    };
    for (const Case &c : cases) {
        settings.remove(expiry);
        settings.remove(showName);
        if (c.expiryValue)
            settings.set(expiry, *c.expiryValue);
        if (c.showNameValue)
            settings.set(showName, *c.showNameValue);
        const ShareLinkService::Options options = ShareLinkService::defaultShareOptions();
        EXPECT_EQ(options.expiry, c.expiry) << c.name;
        EXPECT_EQ(options.showName, c.showName) << c.name;
        EXPECT_EQ(options.password, std::nullopt) << c.name;
        EXPECT_TRUE(options.allowDownload) << c.name;
    }
}

// ---- packing ------------------------------------------------------------------------------

TEST_F(SharePreparingTest, SeveralItemsGoAsOneZipNamedForTheirCountAndSender)
{
    const QString a = tree.file(QStringLiteral("pick/a.txt"), "alpha");
    const QString b = tree.file(QStringLiteral("pick/b.txt"), "beta");
    const QString long300(300, u'n');
    struct Case {
        const char *name;
        std::optional<QString> sender;
        QString zip;
    };
    const Case cases[] = {
        {"a sender", QStringLiteral("Studio"), QStringLiteral("2 files from Studio.zip")},
        {"an empty sender", QString(), QStringLiteral("2 files.zip")},
        {"no sender", std::nullopt, QStringLiteral("2 files.zip")},
        {"a slash and a control character", QStringLiteral("A/B\tC"), QStringLiteral("2 files from A-B-C.zip")},
        {"a long sender is cut, keeping .zip", long300, (QStringLiteral("2 files from ") + long300).left(251) + QStringLiteral(".zip")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::expected<SharePayload, SharePayloadError> payload = pack({url(a), url(b)}, c.sender);
        ASSERT_TRUE(payload.has_value());
        EXPECT_EQ(payload->name, c.zip);
        EXPECT_LE(payload->name.toUtf8().size(), 255);
        EXPECT_EQ(platform::lastPathComponent(payload->file.toLocalFile()), c.zip);
        EXPECT_EQ(payload->displayFile, payload->file);
        EXPECT_EQ(payload->kind, ShareKind::archive);
        EXPECT_EQ(payload->contentType, QStringLiteral("application/zip"));
        EXPECT_EQ(payload->fileCount, 2);
        EXPECT_EQ(payload->sizeBytes, QFileInfo(payload->file.toLocalFile()).size());
        EXPECT_EQ(zipEntries(payload->file), (QStringList{QStringLiteral("a.txt"), QStringLiteral("b.txt")}));
        ASSERT_TRUE(payload->scratch.has_value());
        EXPECT_EQ(platform::deletingLastPathComponent(payload->file.toLocalFile()), payload->scratch->toLocalFile());
        payload->removeScratch();
    }
    EXPECT_TRUE(scratchFolders().isEmpty());
}

TEST_F(SharePreparingTest, ALongNameIsCutAtACharacterBoundary)
{
    // 130 two-byte characters: 260 bytes, cut to the 125 characters (250 bytes) that fit.
    const QString name = ShareLinkService::fittedZipName(QString(130, QChar(0xe9)));
    EXPECT_EQ(name, QString(125, QChar(0xe9)) + QStringLiteral(".zip"));
    const QString emoji = ShareLinkService::fittedZipName(QString::fromUtf8("x") + QString::fromUtf8("\U0001F600").repeated(70));
    EXPECT_LE(emoji.toUtf8().size(), 255);
    EXPECT_TRUE(emoji.endsWith(QStringLiteral(".zip")));
    EXPECT_FALSE(emoji.toUtf8().contains("\xef\xbf\xbd")) << "no half character";
}

TEST_F(SharePreparingTest, OneFolderGoesAsItsZipCountingItsVisibleFiles)
{
    tree.file(QStringLiteral("Photos/one.jpg"), "1");
    tree.file(QStringLiteral("Photos/trip/two.jpg"), "2");
    tree.file(QStringLiteral("Photos/trip/deep/three.jpg"), "3");
    tree.file(QStringLiteral("Photos/.hidden/four.jpg"), "4");
    tree.file(QStringLiteral("Photos/.five.jpg"), "5");
    tree.symlink(QStringLiteral("Photos/link.jpg"), tree(QStringLiteral("Photos/one.jpg")));
    tree.symlink(QStringLiteral("Photos/elsewhere"), tree(QStringLiteral("outside")));
    tree.file(QStringLiteral("outside/six.jpg"), "6");
    const QString photos = tree(QStringLiteral("Photos"));

    std::expected<SharePayload, SharePayloadError> payload = pack({url(photos)}, QStringLiteral("Studio"));
    ASSERT_TRUE(payload.has_value());
    EXPECT_EQ(payload->name, QStringLiteral("Photos.zip"));
    EXPECT_EQ(payload->kind, ShareKind::archive);
    EXPECT_EQ(payload->contentType, QStringLiteral("application/zip"));
    EXPECT_EQ(payload->fileCount, 3);
    EXPECT_EQ(payload->fileCount, findCount(photos));
    EXPECT_TRUE(zipEntries(payload->file).contains(QStringLiteral("Photos/trip/deep/three.jpg")));
    payload->removeScratch();

    // A folder chosen through a link goes as the folder, under the folder's name.
    const QString link = tree.symlink(QStringLiteral("Albums"), photos);
    payload = pack({url(link)});
    ASSERT_TRUE(payload.has_value());
    EXPECT_EQ(payload->name, QStringLiteral("Photos.zip"));
    EXPECT_TRUE(zipEntries(payload->file).contains(QStringLiteral("Photos/one.jpg")));
    payload->removeScratch();
}

TEST_F(SharePreparingTest, FileCountsMatchFindAndAreAtLeastOne)
{
    tree.dir(QStringLiteral("empty"));
    tree.file(QStringLiteral("hidden/.a"), "a");
    tree.file(QStringLiteral("hidden/.b/c"), "c");
    for (int i = 0; i < 40; ++i)
        tree.file(QStringLiteral("many/%1/%2.txt").arg(i % 7).arg(i), "x");
    const QString lone = tree.file(QStringLiteral("lone.txt"), "x");
    EXPECT_EQ(ShareLinkService::countFiles({url(tree(QStringLiteral("empty")))}), 1);
    EXPECT_EQ(ShareLinkService::countFiles({url(tree(QStringLiteral("hidden")))}), 1);
    EXPECT_EQ(ShareLinkService::countFiles({url(tree(QStringLiteral("many")))}), findCount(tree(QStringLiteral("many"))));
    EXPECT_EQ(ShareLinkService::countFiles({url(tree(QStringLiteral("many"))), url(lone), url(tree(QStringLiteral("gone")))}), 42);
}

TEST_F(SharePreparingTest, OneFileGoesAsItIsUnderItsTargetsName)
{
    const QString report = tree.file(QStringLiteral("docs/Report.pdf"), "%PDF-1.4 report");
    const QString link = tree.symlink(QStringLiteral("docs/latest.pdf"), report);
    std::expected<SharePayload, SharePayloadError> payload = pack({url(link)}, QStringLiteral("Studio"));
    ASSERT_TRUE(payload.has_value());
    EXPECT_EQ(payload->file, url(report));
    EXPECT_EQ(payload->displayFile, url(report));
    EXPECT_EQ(payload->name, QStringLiteral("Report.pdf"));
    EXPECT_EQ(payload->kind, ShareKind::document);
    EXPECT_EQ(payload->contentType, QStringLiteral("application/pdf"));
    EXPECT_EQ(payload->fileCount, 1);
    EXPECT_EQ(payload->sizeBytes, 15);
    EXPECT_EQ(payload->scratch, std::nullopt);
    EXPECT_EQ(payload->uploadedParts, std::nullopt);
    EXPECT_EQ(payload->sealedMeta, std::nullopt);
    EXPECT_TRUE(scratchFolders().isEmpty()) << "a single file is never copied";

    const std::expected<SharePayload, SharePayloadError> gone = pack({url(tree(QStringLiteral("docs/gone.pdf")))});
    ASSERT_FALSE(gone.has_value());
    EXPECT_EQ(std::get<platform::PosixError>(gone.error()).code, ENOENT);
}

TEST_F(SharePreparingTest, AFailingCompressLeavesNoScratchFolder)
{
    const QString a = tree.file(QStringLiteral("pick/a.txt"), "alpha");
    const std::expected<SharePayload, SharePayloadError> payload = pack({url(a), url(tree(QStringLiteral("pick/vanished.txt")))});
    ASSERT_FALSE(payload.has_value());
    EXPECT_TRUE(std::holds_alternative<ArchiveError>(payload.error()));
    EXPECT_TRUE(scratchFolders().isEmpty());
}

TEST_F(SharePreparingTest, MimeTypesComeFromTheExtension)
{
    EXPECT_EQ(ShareLinkService::mimeType(url(QStringLiteral("/x/a.png"))), QStringLiteral("image/png"));
    EXPECT_EQ(ShareLinkService::mimeType(url(QStringLiteral("/x/a.PDF"))), QStringLiteral("application/pdf"));
    EXPECT_EQ(ShareLinkService::mimeType(url(QStringLiteral("/x/notes"))), QStringLiteral("application/octet-stream"));
    EXPECT_EQ(ShareLinkService::mimeType(url(QStringLiteral("/x/a.qqqzz"))), QStringLiteral("application/octet-stream"));
}

// ---- the preview --------------------------------------------------------------------------

TEST_F(SharePreparingTest, APreviewTakesTheFirstQualityThatFitsTwoMebibytes)
{
    // Noise this large encodes above 2 MiB at 82 and at 60, and below it at 40.
    const QImage image = noise(2300, 2300);
    ASSERT_GT(jpeg(image, 60).size(), SharePayload::kMaxPreviewBytes);
    ASSERT_LE(jpeg(image, 40).size(), SharePayload::kMaxPreviewBytes);
    const std::optional<QByteArray> preview = ShareLinkService::previewJPEG(image);
    ASSERT_TRUE(preview.has_value());
    EXPECT_EQ(*preview, jpeg(image, 40));

    // A small one takes 82, and what shows through a transparent picture is white.
    QImage clear(64, 64, QImage::Format_ARGB32);
    clear.fill(Qt::transparent);
    const std::optional<QByteArray> white = ShareLinkService::previewJPEG(clear);
    ASSERT_TRUE(white.has_value());
    const QImage decoded = QImage::fromData(*white, "jpeg");
    EXPECT_GE(qGray(decoded.pixel(32, 32)), 250);

    // Nothing fits: no preview.
    EXPECT_EQ(ShareLinkService::previewJPEG(noise(3600, 3600)), std::nullopt);
}

TEST_F(SharePreparingTest, APhotoGetsAPreviewFromTheDesktopsThumbnailsAndAudioNone)
{
    ThumbnailCache cache;
    ShareLinkService::Hooks hooks;
    hooks.thumbnail = [&cache](QUrl file, double size) { return cache.thumbnail(std::move(file), size, 1.0); };
    links.setHooks(hooks);
    const QString photo = tree(QStringLiteral("Holiday.jpg"));
    ASSERT_TRUE(noise(3000, 2000).save(photo, "jpeg", 95));
    const QString song = tree.file(QStringLiteral("Song.mp3"), QByteArray(4096, 'x'));

    const std::expected<SharePayload, SharePayloadError> payload = pack({url(photo)});
    ASSERT_TRUE(payload.has_value());
    ASSERT_TRUE(payload->preview.has_value());
    EXPECT_LE(payload->preview->size(), SharePayload::kMaxPreviewBytes);
    QBuffer buffer(const_cast<QByteArray *>(&*payload->preview));
    QImageReader reader(&buffer);
    EXPECT_EQ(reader.format(), QByteArray("jpeg"));
    const QImage decoded = reader.read();
    ASSERT_FALSE(decoded.isNull());
    EXPECT_EQ(std::max(decoded.width(), decoded.height()), 1024);
    EXPECT_EQ(payload->kind, ShareKind::image);
    EXPECT_EQ(payload->contentType, QStringLiteral("image/jpeg"));

    const std::expected<SharePayload, SharePayloadError> audio = pack({url(song)});
    ASSERT_TRUE(audio.has_value());
    EXPECT_EQ(audio->kind, ShareKind::audio);
    EXPECT_EQ(audio->preview, std::nullopt);
}

} // namespace
} // namespace wf
