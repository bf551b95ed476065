/*
 * Reads files for the preview through descriptors and turns them into a MIME type, a text head or
 * a decoded picture, with each failure mapped to a PreviewFailure. The three readers share
 * openFile(), which accepts regular files only. sniffType() and readTextHead() fill their buffers
 * through readFully(), while decodeImage() hands the descriptor to the HEIF decoder or to Qt's
 * image reader, depending on the type it is given. The test hooks are the only state shared
 * between calls.
 */
#include "inspect/PreviewReader.h"

#include "inspect/HeifFile.h"
#include "platform/ContentTypes.h"
#include "platform/FileSystemCalls.h"
#include "platform/Paths.h"

#include <QtCore/QFile>
#include <QtCore/QMimeDatabase>
#include <QtCore/QStringDecoder>
#include <QtGui/QImageReader>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>

namespace wf::PreviewReader {

namespace {

// Guards both hooks below. Readers copy a hook under the lock and call the copy after releasing
// it, so a slow hook blocks nobody and a hook may install another without deadlock.
std::mutex g_hookMutex;
std::function<void(qint64)> g_textReadHook;
std::function<void(const QString &)> g_beforeReadHook;

// ENOTDIR means that a folder on the way to the file is now something else, so the file is gone
// just as with ENOENT.
PreviewFailure failureOf(int error)
{
    return error == ENOENT || error == ENOTDIR ? PreviewFailure::gone : PreviewFailure::unreadable;
}

/// Opens a regular file of the app's path for reading.
std::expected<int, PreviewFailure> openFile(const QString &path)
{
    const std::optional<QByteArray> native = platform::nativePath(path);
    if (!native)
        return std::unexpected(PreviewFailure::unreadable);
    const std::expected<int, int> fd = platform::openRegularFile(*native);
    if (!fd)
        return std::unexpected(failureOf(fd.error()));
    // The descriptor passes to the caller; sniffType() and readTextHead() close it before they
    // return, also when reading fails.
    return *fd;
}

/// read() until `size` bytes or the end; -1 on an error.
qint64 readFully(int fd, char *buffer, qint64 size, const std::function<void(qint64)> &hook)
{
    // One read() may return less than asked, so the loop goes on until the buffer is full or a
    // read gives 0. A signal that interrupts a read only repeats it.
    qint64 done = 0;
    while (done < size) {
        const ssize_t got = ::read(fd, buffer + done, size_t(size - done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return -1;
        // Called before the test for the end, so the hook also sees the final 0: asking for 500
        // bytes of a file that ends after 100 can report 100 and then 0.
        if (hook)
            hook(got);
        if (got == 0)
            break;
        done += got;
    }
    return done;
}

} // namespace

void setTextReadHookForTesting(std::function<void(qint64)> hook)
{
    std::lock_guard lock(g_hookMutex);
    g_textReadHook = std::move(hook);
}

void setBeforeReadHookForTesting(std::function<void(const QString &)> hook)
{
    std::lock_guard lock(g_hookMutex);
    g_beforeReadHook = std::move(hook);
}

void runBeforeReadHook(const QString &path)
{
    std::function<void(const QString &)> hook;
    {
        std::lock_guard lock(g_hookMutex);
        hook = g_beforeReadHook;
    }
    if (hook)
        hook(path);
}

int visibleChildCount(const QString &path)
{
    const std::optional<QByteArray> native = platform::nativePath(path);
    DIR *dir = native ? ::opendir(native->constData()) : nullptr;
    if (!dir)
        return 0;
    int count = 0;
    while (const dirent *entry = ::readdir(dir)) {
        // The test on the first character also drops the "." and ".." entries that readdir()
        // returns.
        if (entry->d_name[0] != '.')
            ++count;
    }
    ::closedir(dir);
    return count;
}

std::expected<QString, PreviewFailure> sniffType(const QString &path)
{
    runBeforeReadHook(path);
    const std::optional<QByteArray> native = platform::nativePath(path);
    if (!native)
        return std::unexpected(PreviewFailure::unreadable);
    // Folders must be answered before openFile(), which takes only regular files. stat() follows
    // links, so a link to a folder gives the folder type.
    struct stat status {};
    if (::stat(native->constData(), &status) != 0)
        return std::unexpected(failureOf(errno));
    if (S_ISDIR(status.st_mode))
        return QString(platform::ContentTypes::folder);
    const std::expected<int, PreviewFailure> fd = openFile(path);
    if (!fd)
        return std::unexpected(fd.error());
    QByteArray head(kSniffBytes, Qt::Uninitialized);
    const qint64 got = readFully(*fd, head.data(), head.size(), {});
    ::close(*fd);
    if (got < 0)
        return std::unexpected(PreviewFailure::unreadable);
    // The buffer starts uninitialized, so the part that read() did not fill must be cut off before
    // the type is guessed from it.
    head.truncate(got);
    return typeOf(platform::lastPathComponent(path), head);
}

QString typeOf(const QString &name, const QByteArray &head)
{
    // Cutting to kSniffBytes gives a caller with a longer head the same answer as sniffType(),
    // which reads no more than that.
    return QMimeDatabase().mimeTypeForFileNameAndData(name, head.left(kSniffBytes)).name();
}

std::expected<TextHead, PreviewFailure> readTextHead(const QString &path, qint64 limit)
{
    std::function<void(qint64)> hook;
    {
        std::lock_guard lock(g_hookMutex);
        hook = g_textReadHook;
    }
    const std::expected<int, PreviewFailure> fd = openFile(path);
    if (!fd)
        return std::unexpected(fd.error());
    // Asking the open descriptor rather than the path gives the size of the very file being read,
    // even if another has since taken its name.
    struct stat status {};
    if (::fstat(*fd, &status) != 0) {
        ::close(*fd);
        return std::unexpected(PreviewFailure::unreadable);
    }
    // With the default limit of 262,144 bytes, a file of 300,000 is read up to the limit and
    // counts as truncated, while one of 1,000 is read whole.
    const qint64 want = std::min<qint64>(limit, std::max<qint64>(status.st_size, 0));
    QByteArray bytes(qsizetype(want), Qt::Uninitialized);
    const qint64 got = readFully(*fd, bytes.data(), want, hook);
    ::close(*fd);
    if (got < 0)
        return std::unexpected(PreviewFailure::unreadable);
    bytes.truncate(qsizetype(got));
    // Only the first 8,192 bytes decide: a NUL at offset 9,000 stays in the text.
    if (bytes.left(qsizetype(PreviewContent::kTextSniffBytes)).contains('\0'))
        return std::unexpected(PreviewFailure::notText);
    TextHead head;
    head.fileSize = std::max<qint64>(status.st_size, got);
    head.shownBytes = got;
    // A character cut by the limit is left out rather than shown as U+FFFD: the decoder keeps
    // an incomplete sequence at the end as state, which is dropped here.
    QStringDecoder decoder(QStringDecoder::Utf8);
    head.text = decoder.decode(bytes);
    return head;
}

namespace {

std::expected<DecodedImage, ImageFailure> decodeHeif(int fd, QSize view, double ratio)
{
    const std::unique_ptr<HeifFile> file = HeifFile::open(fd);
    if (!file)
        return std::unexpected(ImageFailure{});
    DecodedImage result;
    result.declared = file->size();
    // The check comes before decode() because HEIF pictures are decoded whole here and scaled
    // afterwards. An empty size also fails it, but is reported as unreadable, since there are no
    // dimensions to show.
    if (!PreviewContent::fitsDecodeLimit(result.declared)) {
        if (!result.declared.isValid() || result.declared.isEmpty())
            return std::unexpected(ImageFailure{});
        return std::unexpected(ImageFailure{PreviewFailure::tooLarge, result.declared});
    }
    QImage whole = file->decode();
    if (whole.isNull())
        return std::unexpected(ImageFailure{});
    // Fitted from the decoded size rather than the declared one, so the aspect ratio is that of
    // the actual pixels.
    const QSize target = PreviewContent::fittedDecodeSize(whole.size(), view, ratio);
    result.image = target == whole.size() ? whole : whole.scaled(target, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return result;
}

} // namespace

std::expected<DecodedImage, ImageFailure> decodeImage(const QString &path, const QString &type, QSize view,
                                                      double devicePixelRatio)
{
    runBeforeReadHook(path);
    const std::expected<int, PreviewFailure> fd = openFile(path);
    if (!fd)
        return std::unexpected(ImageFailure{fd.error(), {}});
    if (PreviewContent::isHeifType(type))
        return decodeHeif(*fd, view, devicePixelRatio);

    // Declared before the reader, which keeps a pointer to it, so that it is destroyed after the
    // reader. Once open, it closes the descriptor on every return; if opening fails, the
    // descriptor is closed by hand.
    QFile file;
    if (!file.open(*fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(*fd);
        return std::unexpected(ImageFailure{});
    }
    QImageReader reader(&file);
    reader.setAutoTransform(true);
    // Qt takes this limit in megabytes: 268,435,456 bytes become 256.
    reader.setAllocationLimit(int(PreviewContent::kDecodeLimitBytes / (1024 * 1024)));
    const QSize raw = reader.size();
    if (!raw.isValid() || raw.isEmpty())
        return std::unexpected(ImageFailure{});
    // The reader's size and scaled size are those before orientation, while the view needs them
    // after it. The 270 degree turn contains this flag too. A picture stored as 4000 × 3000 with a
    // quarter turn is declared as 3000 × 4000; for a target of 600 × 800 the reader is asked for
    // 800 × 600, which read() then turns.
    const bool turns = reader.transformation().testFlag(QImageIOHandler::TransformationRotate90);
    DecodedImage result;
    result.declared = turns ? raw.transposed() : raw;
    // Only a reader that scales while it decodes (JPEG's DCT scaling, SVG) is trusted with a
    // picture above the limit; every other one would allocate the whole picture first.
    const bool decodesScaled = reader.supportsOption(QImageIOHandler::ScaledSize)
                               && (reader.format() == "jpeg" || reader.format() == "jpg" || reader.format() == "svg");
    // A 10000 × 10000 PNG would take 400,000,000 bytes and stops here, while a JPEG of that size
    // goes on to be scaled as it decodes.
    if (!decodesScaled && !PreviewContent::fitsDecodeLimit(raw))
        return std::unexpected(ImageFailure{PreviewFailure::tooLarge, result.declared});
    const QSize target = PreviewContent::fittedDecodeSize(result.declared, view, devicePixelRatio);

    // A count of 0 means the format cannot tell how many frames it has, so only exactly 1 rules
    // animation out. A frame of 2048 × 2048 just meets the 16 MiB limit. The file size is capped
    // at 1 GiB because the bytes are later loaded whole.
    const bool animated = reader.supportsAnimation() && reader.imageCount() != 1
                          && qint64(raw.width()) * raw.height() * 4 <= PreviewContent::kAnimationFrameLimitBytes
                          && file.size() <= 4 * PreviewContent::kDecodeLimitBytes;
    if (decodesScaled && target != result.declared)
        reader.setScaledSize(turns ? target.transposed() : target);
    QImage image;
    if (!reader.read(&image) || image.isNull()) {
        // A truncated file may still have given its top rows.
        if (image.isNull())
            return std::unexpected(ImageFailure{});
    }
    // Brings down pictures whose reader did not scale, and corrects one that came out at a
    // slightly different size than asked.
    if (image.size() != target && !target.isEmpty())
        image = image.scaled(target, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    result.image = image;
    // Decoding has moved the file position, so readAll() would miss the beginning without the
    // seek. If the seek fails, the still frame is returned without an animation.
    if (animated && file.seek(0))
        result.animation = file.readAll();
    return result;
}

} // namespace wf::PreviewReader
