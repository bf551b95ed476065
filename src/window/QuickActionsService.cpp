/*
 * Names, makes and lands the results of image and PDF jobs. The URL functions pick a name that is
 * free on disk, and the job functions decode, encode or combine with blocking calls and hand
 * errors back as values. run() ties a job to a pane: it marks the output as busy, makes a hidden
 * folder beside it, runs the job there on a thread pool and then moves the file to its final name.
 * The mark must be ended on each way out, so success and failure share one closure. Undo is
 * registered only once the file has its name.
 */
#include "window/QuickActionsService.h"

#include "activity/ActivityLog.h"
#include "archives/ArchiveJobTracker.h"
#include "browser/BrowserState.h"
#include "inspect/LibHeif.h"
#include "operations/FileOperations.h"
#include "operations/UndoSentinel.h"
#include "platform/Beep.h"
#include "platform/FileSystemCalls.h"
#include "platform/ImageFile.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/QpdfModule.h"
#include "platform/RenameNoReplace.h"
#include "platform/ThreadPools.h"
#include "platform/UndoManager.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QMimeDatabase>
#include <QtCore/QPointer>
#include <QtCore/QScopeGuard>
#include <QtGui/QColorSpace>
#include <QtGui/QImageWriter>

#include <QCoro/QCoroFuture>

#include <vector>

#include <cerrno>
#include <cstring>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace wf {

namespace {

WF_DEFINE_LOG(lcQuickActions, "quickactions")

using Result = QuickActionsService::Result;
using Error = QuickActionsService::QuickActionError;

// QuickActionsService is no QObject and has no tr() of its own, so the translation context is
// spelled out here. The member functions below use this function too; another context string would
// miss the catalogue's entries.
QString tr(const char *text, const char *comment = nullptr)
{
    return QCoreApplication::translate("QuickActionsService", text, comment);
}

Result failure(Error::Kind kind, QString detail = {})
{
    return std::unexpected(Error{kind, std::move(detail)});
}

bool exists(const QString &path)
{
    // lstat() does not follow links, so a dangling symlink still counts as a taken name. A path
    // without a native form, or one that cannot be examined, counts as free, which also lets the
    // loop in freeName() end.
    const std::optional<QByteArray> native = platform::nativePath(path);
    struct stat status;
    return native && ::lstat(native->constData(), &status) == 0;
}

/// The first free name of `candidate(i)` for i = 1, 2, 3, … (1 being the plain name).
QUrl freeName(const QUrl &folder, const std::function<QString(int)> &candidate)
{
    const QString base = platform::localPathOrEmpty(folder);
    // There is no upper bound: with "photo.jpg" and "photo 2.jpg" on disk, i = 3 gives "photo
    // 3.jpg". The name is tested, not reserved; if it is taken later, run() refuses to replace it.
    for (int i = 1;; ++i) {
        const QString path = platform::appendingPathComponent(base, candidate(i));
        if (!exists(path))
            return platform::fileUrl(path);
    }
}

QUrl parentOf(const QUrl &url)
{
    return platform::fileUrl(platform::deletingLastPathComponent(platform::localPathOrEmpty(url)));
}

/// The name without its last extension, and that extension ("" when none). A dot-file's name
/// has none.
std::pair<QString, QString> splitName(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    // -1 means no dot and 0 a dot-file, so both keep the whole name. "scan.tar.gz" splits into
    // "scan.tar" and "gz"; ".profile" stays whole.
    if (dot <= 0)
        return {name, QString()};
    return {name.left(dot), name.mid(dot + 1)};
}

// Uses Qt's default matching, which weighs the file's name and its content, so the extension alone
// need not settle the type.
QString sourceType(const QString &path)
{
    return QMimeDatabase().mimeTypeForFile(path).name();
}

// Decodes the container's primary image into a QImage that owns its pixels. A missing library or a
// failed decode gives none, while an unreadable colour profile only leaves the picture without
// one. Each libheif object gets its scope guard as soon as it exists, and the guards run in
// reverse: image, handle, context.
std::optional<QImage> readHeif(const QByteArray &native)
{
    const LibHeif *heif = LibHeif::get();
    if (!heif)
        return std::nullopt;
    heif_context *context = heif->context_alloc();
    const auto freeContext = qScopeGuard([heif, context] { heif->context_free(context); });
    if (heif->context_read_from_file(context, native.constData(), nullptr).code != heif_error_Ok)
        return std::nullopt;
    heif_image_handle *handle = nullptr;
    if (heif->context_get_primary_image_handle(context, &handle).code != heif_error_Ok)
        return std::nullopt;
    const auto freeHandle = qScopeGuard([heif, handle] { heif->image_handle_release(handle); });
    // Checked from the stated size before decoding, in 64 bits so that the product is not cut to
    // an int. 12000 × 9000 pixels need 432,000,000 bytes and pass; 20000 × 15000 need
    // 1,200,000,000, above the limit of 1,073,741,824, and are refused.
    const qint64 bytes = qint64(heif->image_handle_get_width(handle)) * heif->image_handle_get_height(handle) * 4;
    if (bytes <= 0 || bytes > QuickActionsService::kDecodeLimitBytes)
        return std::nullopt;
    heif_image *image = nullptr;
    // The container's rotation and mirroring are applied, as a viewer shows the picture.
    if (heif->decode_image(handle, &image, heif_colorspace_RGB, heif_chroma_interleaved_RGBA, nullptr).code != heif_error_Ok)
        return std::nullopt;
    const auto freeImage = qScopeGuard([heif, image] { heif->image_release(image); });
    int stride = 0;
    const uint8_t *data = heif->image_get_plane_readonly(image, heif_channel_interleaved, &stride);
    const int width = heif->image_get_width(image, heif_channel_interleaved);
    const int height = heif->image_get_height(image, heif_channel_interleaved);
    if (!data || width <= 0 || height <= 0)
        return std::nullopt;
    // This QImage constructor only wraps libheif's buffer, which freeImage releases on return, so
    // copy() is what gives the picture its own pixels. The stride is passed because rows may be
    // padded beyond width * 4.
    QImage picture = QImage(data, width, height, stride, QImage::Format_RGBA8888).copy();
    if (const size_t profileSize = heif->image_handle_get_raw_color_profile_size(handle); profileSize > 0) {
        QByteArray icc(qsizetype(profileSize), Qt::Uninitialized);
        if (heif->image_handle_get_raw_color_profile(handle, icc.data()).code == heif_error_Ok)
            picture.setColorSpace(QColorSpace::fromIccProfile(icc));
    }
    return picture;
}

/// The picture at `path` as a viewer shows it, or why not.
std::expected<QImage, Error> readPicture(const QString &path)
{
    const std::optional<QByteArray> native = platform::nativePath(path);
    const QString name = platform::displayText(platform::lastPathComponent(path));
    if (!native)
        return std::unexpected(Error{Error::Kind::toolFailed, tr("“%1” couldn’t be read.").arg(name)});
    const QString type = sourceType(path);
    std::optional<QImage> image;
    // Both decoders are held to the same memory limit. Neither passes on a reason, so the message
    // below can only name the file.
    if (QuickActionsService::isFormat(type, QuickActionsService::ImageFormat::heic))
        image = readHeif(*native);
    else
        image = platform::readImageFile(path, QuickActionsService::kDecodeLimitBytes, true);
    if (!image || image->isNull())
        return std::unexpected(Error{Error::Kind::toolFailed, tr("“%1” couldn’t be read as a picture.").arg(name)});
    return *image;
}

// Picks an encoder, fills an RGB plane, encodes it into the context and writes the context to
// disk, in that order. Nothing reaches the disk before the last step, so a failed encoding leaves
// no file.
Result writeHeif(const QImage &source, const QByteArray &native)
{
    const LibHeif *heif = LibHeif::get();
    if (!heif)
        return failure(Error::Kind::toolFailed, tr("No HEIC encoder is installed."));
    // Brings any QImage layout to 8 bits a channel in R, G, B, A byte order, as libheif's
    // interleaved planes expect. The alpha byte is there only when the source has alpha, and
    // `alpha` below must agree with this choice.
    const QImage image = source.convertToFormat(source.hasAlphaChannel() ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
    heif_context *context = heif->context_alloc();
    const auto freeContext = qScopeGuard([heif, context] { heif->context_free(context); });
    heif_encoder *encoder = nullptr;
    if (heif->context_get_encoder_for_format(context, heif_compression_HEVC, &encoder).code != heif_error_Ok)
        return failure(Error::Kind::toolFailed, tr("No HEIC encoder is installed."));
    const auto freeEncoder = qScopeGuard([heif, encoder] { heif->encoder_release(encoder); });
    heif->encoder_set_lossy_quality(encoder, QuickActionsService::kQuality);
    const bool alpha = image.hasAlphaChannel();
    heif_image *picture = nullptr;
    if (heif->image_create(image.width(), image.height(), heif_colorspace_RGB,
                          alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB, &picture).code != heif_error_Ok)
        return failure(Error::Kind::toolFailed, tr("The picture couldn’t be encoded."));
    const auto freePicture = qScopeGuard([heif, picture] { heif->image_release(picture); });
    if (heif->image_add_plane(picture, heif_channel_interleaved, image.width(), image.height(), 8).code != heif_error_Ok)
        return failure(Error::Kind::toolFailed, tr("The picture couldn’t be encoded."));
    int stride = 0;
    uint8_t *plane = heif->image_get_plane(picture, heif_channel_interleaved, &stride);
    const int rowBytes = image.width() * (alpha ? 4 : 3);
    // Copied row by row since the two buffers may pad their rows differently. Without alpha, a
    // picture 101 pixels wide has 303 bytes of pixels a row, while QImage aligns the row to 304.
    for (int y = 0; y < image.height(); ++y)
        std::memcpy(plane + qsizetype(y) * stride, image.constScanLine(y), size_t(rowBytes));
    // The pixel values were not converted to another colour space, so the profile has to travel
    // with them to keep their meaning.
    if (image.colorSpace().isValid()) {
        const QByteArray icc = image.colorSpace().iccProfile();
        if (!icc.isEmpty())
            heif->image_set_raw_color_profile(picture, "prof", icc.constData(), size_t(icc.size()));
    }
    if (heif->context_encode_image(context, picture, encoder, nullptr, nullptr).code != heif_error_Ok)
        return failure(Error::Kind::toolFailed, tr("The picture couldn’t be encoded."));
    if (heif->context_write_to_file(context, native.constData()).code != heif_error_Ok)
        return failure(Error::Kind::toolFailed, tr("The picture couldn’t be written."));
    return {};
}

/// Writes `image` to the new file at `path` in `format`; never over an existing file.
Result writePicture(const QImage &image, const QString &path, QuickActionsService::ImageFormat format)
{
    const std::optional<QByteArray> native = platform::nativePath(path);
    if (!native)
        return failure(Error::Kind::toolFailed, tr("The picture couldn’t be written."));
    if (format == QuickActionsService::ImageFormat::heic)
        return writeHeif(image, *native);
    // O_EXCL makes the open fail when anything has the name, even a symlink; a plain write open
    // would truncate an existing file.
    const int fd = ::open(native->constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        return failure(Error::Kind::toolFailed, QString::fromLocal8Bit(std::strerror(errno)));
    QFile file;
    // Once opened, the QFile owns the descriptor and closes it at the end of the scope. When it
    // cannot take it over, closing is still up to this function.
    if (!file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return failure(Error::Kind::toolFailed, file.errorString());
    }
    QImageWriter writer(&file, QuickActionsService::name(format).toLatin1());
    QImage written = image;
    // JPEG has no alpha, so the channel is dropped first. `written` shares its pixels with `image`
    // until then, and `image` itself stays unchanged.
    if (format == QuickActionsService::ImageFormat::jpeg) {
        writer.setQuality(QuickActionsService::kQuality);
        if (written.hasAlphaChannel())
            written = written.convertToFormat(QImage::Format_RGB32);
    }
    // A failed write can leave a partial file; run() deletes it together with the scratch folder.
    if (!writer.write(written))
        return failure(Error::Kind::toolFailed, writer.errorString());
    return {};
}

/// What the job wrote and the private folder it wrote it in; removed without recursion.
void removeScratch(const QString &folder, const QString &file)
{
    // The file goes first because rmdir() removes only an empty folder. After a successful move
    // the file is no longer here and unlink() just fails; a folder that holds anything else is
    // left alone.
    if (const std::optional<QByteArray> native = platform::nativePath(file))
        ::unlink(native->constData());
    if (const std::optional<QByteArray> native = platform::nativePath(folder))
        ::rmdir(native->constData());
}

// Undoes a finished job by moving its output to the Trash within one activity group. The
// parameters are taken by value because they live on in the coroutine's frame after the calling
// lambda has returned.
QCoro::Task<> trashOutput(QUrl output, QPointer<platform::UndoManager> undo)
{
    const QString actionName = tr("Quick Action", "Undo action name for a quick action");
    // Named, not temporaries of the co_await: GCC 12 destroys those twice.
    std::function<QCoro::Task<>()> body = [output, undo, actionName]() -> QCoro::Task<> {
        QCoro::Task<int> trashing = FileOperations::moveToTrash({output}, undo.data(), actionName);
        co_await std::move(trashing);
    };
    QCoro::Task<> grouped = ActivityLog::grouping(std::move(body));
    co_await std::move(grouped);
}

} // namespace

QString QuickActionsService::QuickActionError::description() const
{
    // badInput puts `detail` into its sentence as a file name and writeFailed ignores it.
    // toolFailed already carries a finished message, so it leaves the switch and is returned as it
    // is.
    switch (kind) {
    case Kind::badInput:
        //: Quick action error: an input file couldn't be read
        return tr("\u201C%1\u201D couldn\u2019t be read.", "Quick action error: an input file couldn't be read").arg(detail);
    case Kind::writeFailed:
        return tr("The result couldn\u2019t be written.", "Quick action error: writing the output failed");
    case Kind::toolFailed:
        break;
    }
    return detail;
}

QString QuickActionsService::extension(ImageFormat format)
{
    switch (format) {
    case ImageFormat::png:
        return QStringLiteral("png");
    case ImageFormat::jpeg:
        return QStringLiteral("jpg");
    case ImageFormat::heic:
        return QStringLiteral("heic");
    case ImageFormat::tiff:
        return QStringLiteral("tiff");
    }
    return QString();
}

QString QuickActionsService::name(ImageFormat format)
{
    // Only JPEG has a name that differs from its extension, "jpeg" against "jpg". writePicture()
    // passes this name to QImageWriter as the format.
    return format == ImageFormat::jpeg ? QStringLiteral("jpeg") : extension(format);
}

bool QuickActionsService::isFormat(const QString &mimeType, ImageFormat format)
{
    switch (format) {
    case ImageFormat::png:
        return mimeType == u"image/png";
    case ImageFormat::jpeg:
        return mimeType == u"image/jpeg";
    case ImageFormat::heic:
        return mimeType == u"image/heif" || mimeType == u"image/heic";
    case ImageFormat::tiff:
        return mimeType == u"image/tiff";
    }
    return false;
}

// A source on disk takes up its own name, so converting "photo.png" to PNG gives "photo 2.png".
QUrl QuickActionsService::convertedImageURL(const QUrl &source, ImageFormat format)
{
    const QString base = splitName(platform::lastPathComponent(platform::localPathOrEmpty(source))).first;
    const QString ext = extension(format);
    return freeName(parentOf(source), [&](int i) {
        return i == 1 ? base + u'.' + ext : QStringLiteral("%1 %2.%3").arg(base).arg(i).arg(ext);
    });
}

// The size is part of the stem and the counter follows it: "photo.heic" at 1024 gives "photo
// (1024px).heic", then "photo (1024px) 2.heic".
QUrl QuickActionsService::resizedImageURL(const QUrl &source, int maxPixelSize)
{
    const auto [base, sourceExt] = splitName(platform::lastPathComponent(platform::localPathOrEmpty(source)));
    const QString ext = sourceExt.isEmpty() ? QStringLiteral("png") : sourceExt;
    const QString stem = QStringLiteral("%1 (%2px)").arg(base).arg(maxPixelSize);
    return freeName(parentOf(source), [&](int i) {
        return i == 1 ? stem + u'.' + ext : QStringLiteral("%1 %2.%3").arg(stem).arg(i).arg(ext);
    });
}

QUrl QuickActionsService::combinedPDFURL(const QUrl &folder)
{
    return freeName(folder, [](int i) { return i == 1 ? QStringLiteral("Combined.pdf") : QStringLiteral("Combined %1.pdf").arg(i); });
}

Result QuickActionsService::convertImage(const QUrl &source, const QUrl &destination, ImageFormat format)
{
    const std::expected<QImage, Error> image = readPicture(platform::localPathOrEmpty(source));
    // Returns before the destination is created, so an unreadable source leaves nothing behind.
    if (!image)
        return std::unexpected(image.error());
    return writePicture(*image, platform::localPathOrEmpty(destination), format);
}

Result QuickActionsService::resizeImage(const QUrl &source, const QUrl &destination, int maxPixelSize)
{
    const QString path = platform::localPathOrEmpty(source);
    const std::expected<QImage, Error> image = readPicture(path);
    if (!image)
        return std::unexpected(image.error());
    // Both sides get the same limit and the aspect ratio decides which one reaches it: 4000 × 3000
    // at 1024 becomes 1024 × 768.
    QImage scaled = *image;
    // Never enlarged: a smaller picture is written again at its own size.
    if (std::max(image->width(), image->height()) > maxPixelSize)
        scaled = image->scaled(maxPixelSize, maxPixelSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    // setColorSpace() only tags the picture and changes no pixel value, so the result is read with
    // the original's profile.
    scaled.setColorSpace(image->colorSpace());
    const QString type = sourceType(path);
    ImageFormat format = ImageFormat::png;
    for (const ImageFormat candidate : {ImageFormat::png, ImageFormat::jpeg, ImageFormat::heic, ImageFormat::tiff}) {
        if (isFormat(type, candidate))
            format = candidate;
    }
    return writePicture(scaled, platform::localPathOrEmpty(destination), format);
}

Result QuickActionsService::combinePDFs(const QList<QUrl> &pdfs, const QUrl &destination)
{
    const platform::QpdfModule *qpdf = platform::QpdfModule::get();
    if (!qpdf)
        return failure(Error::Kind::writeFailed);
    // Every input opened first: one that is no readable PDF fails before anything is written.
    std::vector<platform::QpdfModule::Input *> inputs;
    // Covers each return below, so inputs opened before a failing one are closed too. They must
    // stay open until combine() has returned.
    const auto closeInputs = qScopeGuard([&] {
        for (platform::QpdfModule::Input *input : inputs)
            qpdf->close(input);
    });
    for (const QUrl &pdf : pdfs) {
        const QString path = platform::localPathOrEmpty(pdf);
        const QString name = platform::displayText(platform::lastPathComponent(path));
        const std::optional<QByteArray> native = platform::nativePath(path);
        if (!native)
            return failure(Error::Kind::badInput, name);
        QString error;
        platform::QpdfModule::Input *input = qpdf->open(native->constData(), &error);
        if (!input) {
            qCInfo(lcQuickActions) << "not a readable PDF:" << path << error;
            // The user sees the file's name alone; the library's reason goes to the log.
            return failure(Error::Kind::badInput, name);
        }
        inputs.push_back(input);
    }
    const std::optional<QByteArray> output = platform::nativePath(platform::localPathOrEmpty(destination));
    if (!output)
        return failure(Error::Kind::writeFailed);
    QString error;
    // A negative count is an error with a text worth logging, and 0 means that no page was
    // written. Both end as writeFailed.
    const int written = qpdf->combine(inputs.data(), int(inputs.size()), output->constData(), &error);
    if (written < 0)
        qCInfo(lcQuickActions) << "combining failed:" << error;
    if (written <= 0)
        return failure(Error::Kind::writeFailed);
    return {};
}

QCoro::Task<> QuickActionsService::run(QUrl output, BrowserState *state, Job work)
{
    // The pane can be destroyed while the job runs, so the plain pointer is put into a QPointer
    // before the first wait and tested again at each use.
    QPointer<BrowserState> pane = state;
    // The placeholder row marks the job in the tracker too.
    if (pane)
        pane->insertPlaceholder(output);
    else
        ArchiveJobTracker::shared().begin(output);
    // Taken before the wait, since another window may be key by the end and the manager may be in
    // another context. The step is registered in the context that run() was called from.
    const QPointer<platform::UndoManager> undo = pane ? pane->keyWindowUndoManager() : nullptr;
    const platform::UndoManager::Context context = undo ? undo->currentContext() : platform::UndoManager::Context::normal;
    // The mark ends and the pane reloads on both outcomes, and the output is selected only after
    // that. Without a pane a success is silent, but a failure still beeps.
    const auto finish = [output, pane](bool failed) {
        ArchiveJobTracker::shared().end(output);
        if (pane)
            pane->reload();
        if (failed)
            platform::beep();
        else if (pane)
            pane->setSelection({output});
    };

    // Private, hidden and on the output's own file system, so that the result lands by a rename.
    const QString folder = platform::deletingLastPathComponent(platform::localPathOrEmpty(output));
    const QString outputName = platform::lastPathComponent(platform::localPathOrEmpty(output));
    QByteArray scratchTemplate = platform::nativePath(platform::appendingPathComponent(folder, QStringLiteral(".wrenfold-qa-XXXXXX")))
                                     .value_or(QByteArray());
    // mkdtemp() creates the folder for this user alone and puts its real name into the buffer,
    // which is read back below. An output without a native path arrives here as an empty template
    // and fails the same way.
    if (scratchTemplate.isEmpty() || !::mkdtemp(scratchTemplate.data())) {
        qCInfo(lcQuickActions) << "no temporary folder beside" << output;
        finish(true);
        co_return;
    }
    const QString scratch = platform::pathFromNative(scratchTemplate);
    // The new folder is empty, so the output's own name is free in it, as the exclusive open in
    // writePicture() needs.
    const QString written = platform::appendingPathComponent(scratch, outputName);

    QFuture<Result> working = platform::ThreadPools::run(platform::ThreadPools::userInitiated(),
                                                         [work = std::move(work), written] { return work(written); });
    // The GUI thread is given back here. What follows runs later, when the pane, the window or the
    // folder's contents may have changed.
    const Result result = co_await std::move(working);
    if (!result) {
        qCInfo(lcQuickActions) << "the job failed:" << result.error().description();
        removeScratch(scratch, written);
        finish(true);
        co_return;
    }
    // A name taken since it was chosen makes the move fail: nothing is replaced.
    if (const std::expected<void, platform::PosixError> moved = platform::renameNoReplace(written, platform::localPathOrEmpty(output));
        !moved) {
        qCInfo(lcQuickActions) << "the result could not take its name:" << output;
        removeScratch(scratch, written);
        finish(true);
        co_return;
    }
    removeScratch(scratch, written);
    // Registered only after the move, so a failed job leaves no undo step. The closure holds the
    // URL and a guarded pointer, nothing of the pane.
    if (undo) {
        undo->registerUndo(&UndoSentinel::shared(), [output, undo] {
            QCoro::Task<> trashing = trashOutput(output, undo);
            // A QCoro task starts when it is called and runs on without its handle, so the handle
            // can be dropped.
            Q_UNUSED(trashing);
        }, context);
        undo->setActionName(tr("Quick Action", "Undo action name for a quick action"), context);
    }
    finish(false);
}

} // namespace wf
