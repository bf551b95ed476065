/*
 * Decides from a MIME type which renderer draws a preview, works out how large a picture should be
 * decoded, and words the lines shown with it. The type tests build on one another: rendererFor()
 * asks them in a fixed order, and they fall back on the MIME database's parents and aliases when a
 * name does not match directly. The size functions work on numbers alone, so a caller can decide
 * before it allocates any pixels.
 */
#include "inspect/PreviewContent.h"

#include "platform/ByteCountFormatter.h"
#include "platform/ContentTypes.h"

#include <QtCore/QLocale>
#include <QtCore/QMimeDatabase>
#include <QtCore/QSet>
#include <QtGui/QImageReader>

#include <algorithm>
#include <cmath>

namespace wf {

namespace ContentTypes = platform::ContentTypes;

namespace {

// C++ runs the initializer of a local static once even when threads race for it, so callers need
// no lock.
const QSet<QString> &readerTypes()
{
    // Asked once: the plugins a run loads do not change.
    static const QSet<QString> types = [] {
        QSet<QString> found;
        for (const QByteArray &name : QImageReader::supportedMimeTypes())
            found.insert(QString::fromLatin1(name));
        return found;
    }();
    return types;
}

// The plain name comparison comes first so that a type the MIME database does not know can still
// match; inheritance needs a valid database entry.
bool inheritsAny(const QString &type, std::initializer_list<const char *> parents)
{
    const QMimeType mime = QMimeDatabase().mimeTypeForName(type);
    for (const char *parent : parents) {
        if (type == QLatin1StringView(parent) || (mime.isValid() && mime.inherits(QString::fromLatin1(parent))))
            return true;
    }
    return false;
}

} // namespace

bool PreviewContent::isHeifType(const QString &type)
{
    return inheritsAny(type, {"image/heif", "image/heic", "image/avif", "image/heif-sequence", "image/heic-sequence"});
}

bool PreviewContent::isDecodableImage(const QString &type)
{
    if (!ContentTypes::isImage(type))
        return false;
    if (isHeifType(type) || readerTypes().contains(type))
        return true;
    // A reader may list a format under another name than the database's main one, so the aliases
    // are tried before the type is refused.
    const QMimeType mime = QMimeDatabase().mimeTypeForName(type);
    if (!mime.isValid())
        return false;
    for (const QString &alias : mime.aliases()) {
        if (readerTypes().contains(alias))
            return true;
    }
    return false;
}

bool PreviewContent::isTextual(const QString &type)
{
    return ContentTypes::isText(type) || ContentTypes::isSourceCode(type)
           || inheritsAny(type, {"text/plain", "application/json", "application/xml", "application/x-shellscript",
                                 "application/javascript", "application/x-yaml", "application/toml"});
}

// The order matters because types overlap. SVG derives from XML in the MIME database, so with the
// text test first it would show as source instead of a picture. For the same reason `playable`
// counts only once the text test has failed.
PreviewRenderer PreviewContent::rendererFor(const QString &type, bool playable, bool isDirectory)
{
    if (isDirectory || ContentTypes::isFolder(type))
        return PreviewRenderer::fallback;
    if (isDecodableImage(type))
        return PreviewRenderer::image;
    if (ContentTypes::isPDF(type))
        return PreviewRenderer::pdf;
    if (isTextual(type))
        return PreviewRenderer::text;
    if (playable)
        return PreviewRenderer::media;
    return PreviewRenderer::fallback;
}

bool PreviewContent::fitsDecodeLimit(QSize declared)
{
    if (!declared.isValid() || declared.isEmpty())
        return false;
    // Widening before the multiplication keeps large headers from overflowing int: 30000 × 30000 ×
    // 4 is 3,600,000,000. The limit itself is allowed, so 8192 × 8192 (268,435,456 bytes) fits and
    // 8193 × 8192 does not.
    return qint64(declared.width()) * qint64(declared.height()) * 4 <= kDecodeLimitBytes;
}

QSize PreviewContent::fittedDecodeSize(QSize declared, QSize view, double devicePixelRatio)
{
    if (!declared.isValid() || declared.isEmpty())
        return {};
    // A zero, negative, infinite or NaN ratio counts as 1, since it would make the box below
    // meaningless.
    const double ratio = devicePixelRatio > 0 && std::isfinite(devicePixelRatio) ? devicePixelRatio : 1.0;
    const QSize box(std::max(1, int(std::ceil(view.width() * ratio))), std::max(1, int(std::ceil(view.height() * ratio))));
    if (view.isEmpty() || (declared.width() <= box.width() && declared.height() <= box.height()))
        return declared;
    // A 4000 × 3000 picture in a 400 × 400 view at ratio 2 gets the box 800 × 800 and becomes 800
    // × 600. Integer scaling can round a thin side to zero: 10000 × 1 in a box of 100 × 100 gives
    // 100 × 0, which is raised to 100 × 1.
    QSize fitted = declared.scaled(box, Qt::KeepAspectRatio);
    return fitted.expandedTo(QSize(1, 1)).boundedTo(declared);
}

bool PreviewContent::needsLargerDecode(QSize decoded, QSize wanted, QSize declared)
{
    if (!decoded.isValid() || decoded.isEmpty())
        return true;
    if (decoded.width() >= declared.width() && decoded.height() >= declared.height())
        return false;
    // Growth in one dimension is enough. With 800 × 600 decoded from 4000 × 3000, a wanted 1200 ×
    // 900 decodes again, while 400 × 300 reuses what is there.
    return wanted.width() > decoded.width() || wanted.height() > decoded.height();
}

QString PreviewContent::reasonText(PreviewFailure failure, QSize declared)
{
    const QLocale locale;
    switch (failure) {
    case PreviewFailure::noPreview:
        //: Preview card: a file nothing here can draw
        return tr("No preview available");
    // This reason needs `declared`: the default QSize is invalid and would print -1 for both
    // sides.
    case PreviewFailure::tooLarge:
        //: Preview card: %1 × %2 are the picture's width and height in pixels
        return tr("Too large to preview (%1 × %2 pixels)").arg(locale.toString(declared.width()), locale.toString(declared.height()));
    case PreviewFailure::locked:
        return tr("This PDF is locked with a password.");
    case PreviewFailure::unreadable:
        return tr("The file couldn’t be read.");
    case PreviewFailure::gone:
        return tr("This item is no longer available.");
    case PreviewFailure::unplayable:
        return tr("This file can’t be played.");
    case PreviewFailure::notText:
        return {};
    }
    return {};
}

QString PreviewContent::truncatedTextNote(qint64 shownBytes, qint64 totalBytes)
{
    //: Under a text preview: %1 is how much is shown, %2 the file's size
    return tr("Showing the first %1 of %2.").arg(platform::formattedByteCount(shownBytes), platform::formattedByteCount(totalBytes));
}

// The number is printed as given, so `page` counts from 1, unlike the index of
// PdfDocument::render(), which counts from 0.
QString PreviewContent::pageLine(int page, int pageCount)
{
    const QLocale locale;
    //: PDF preview: the page at the top of the view, of the document's pages
    return tr("Page %1 of %2").arg(locale.toString(page), locale.toString(pageCount));
}

} // namespace wf
