#pragma once

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QUrl>

#include <QCoro/QCoroTask>

#include <expected>
#include <functional>

namespace wf {

class BrowserState;

/// The file menu's image and PDF quick actions: a free name for the result beside its source,
/// the jobs that write a result (an image converted or resized, PDF documents combined), and
/// running such a job for a pane: off the GUI thread into a private temporary folder beside the
/// output, then moved into place without replacing anything, with a placeholder row meanwhile,
/// one undo step, a reload and the result selected.
class QuickActionsService
{
public:
    enum class ImageFormat { png, jpeg, heic, tiff };

    /// The most memory a picture may take decoded for these jobs: a 100 MP photo fits.
    static constexpr qint64 kDecodeLimitBytes = 1024ll * 1024 * 1024;
    /// JPEG and HEIC are written at this quality.
    static constexpr int kQuality = 90;

    /// Why a job failed.
    struct QuickActionError {
        enum class Kind { badInput, toolFailed, writeFailed };
        Kind kind = Kind::toolFailed;
        QString detail; ///< the input's name (badInput) or the message (toolFailed)
        /// "“name” couldn’t be read.", the message itself, or "The result couldn’t be written."
        QString description() const;
    };
    using Result = std::expected<void, QuickActionError>;
    /// Writes the result into the file it is given. Called off the GUI thread; captures plain
    /// values only.
    using Job = std::function<Result(const QString &destination)>;

    /// The extension of a format's files: "png", "jpg", "heic", "tiff".
    static QString extension(ImageFormat format);
    /// The format's name in identifiers and titles: "png", "jpeg", "heic", "tiff".
    static QString name(ImageFormat format);
    /// Whether a MIME type is that format ("image/heif" and "image/heic" are HEIC).
    static bool isFormat(const QString &mimeType, ImageFormat format);

    /// "base.ext" beside the source, else "base 2.ext", "base 3.ext", …: never the source.
    /// Reads the disk only to test for existing names. GUI thread.
    static QUrl convertedImageURL(const QUrl &source, ImageFormat format);
    /// "base (Npx).ext" (ext the source's, else "png"), else "base (Npx) 2.ext", …
    static QUrl resizedImageURL(const QUrl &source, int maxPixelSize);
    /// "Combined.pdf" in the folder, else "Combined 2.pdf", …
    static QUrl combinedPDFURL(const QUrl &folder);

    /// Writes the picture at `source` (orientation applied, colour space kept) to `destination`
    /// in `format`. Blocks: never on the GUI thread.
    static Result convertImage(const QUrl &source, const QUrl &destination, ImageFormat format);
    /// Writes the picture with its long edge scaled to `maxPixelSize` (never enlarged: a smaller
    /// one is written at its own size) in the source's format, else PNG. Blocks.
    static Result resizeImage(const QUrl &source, const QUrl &destination, int maxPixelSize);
    /// Writes one PDF of every page of `pdfs`, in list order. An input that is not a readable PDF
    /// fails before anything is written; no page at all, or a failed write, is writeFailed. Blocks.
    static Result combinePDFs(const QList<QUrl> &pdfs, const QUrl &destination);

    /// Runs `work` for `output` in `state`'s folder (see the class). Any failure removes the
    /// temporary folder, ends the mark, reloads and beeps; the sources are never touched. The
    /// step "Quick Action" of the key window's undo manager (none without a window) moves the
    /// result to the Trash. Starts at once; the task ends when all is done. GUI thread.
    static QCoro::Task<> run(QUrl output, BrowserState *state, Job work);
};

} // namespace wf
