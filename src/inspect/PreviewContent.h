#pragma once

#include <QtCore/QCoreApplication>
#include <QtCore/QSize>
#include <QtCore/QString>

#include <optional>

namespace wf {

/// What draws a file's preview, told from its content type. Pure; any thread.
enum class PreviewRenderer {
    image,    ///< a picture Qt's readers or libheif decode
    pdf,      ///< pages stacked vertically
    text,     ///< the file's head as plain UTF-8
    media,    ///< the audio and video player
    fallback, ///< the card with the item's icon and facts
};

/// Why a preview shows its card instead of the content.
enum class PreviewFailure {
    noPreview,  ///< a type nothing here draws
    tooLarge,   ///< the picture's declared size exceeds the decoding limit
    locked,     ///< a PDF with a password
    unreadable, ///< damaged content or a read error
    gone,       ///< the file no longer exists
    unplayable, ///< the media backend refused the file
    notText,    ///< a text type whose head holds a NUL byte: the card, without a reason line
};

/// The pure decisions of a preview: which renderer, how large to decode, and the texts.
class PreviewContent
{
    Q_DECLARE_TR_FUNCTIONS(PreviewContent)
public:
    /// The most one decoded picture may take (width × height × 4 bytes as the header declares).
    static constexpr qint64 kDecodeLimitBytes = 256ll * 1024 * 1024;
    /// An animation plays only while one of its frames takes at most this much.
    static constexpr qint64 kAnimationFrameLimitBytes = 16ll * 1024 * 1024;
    /// How much of a text file is shown, and how much of its head decides that it is text.
    static constexpr qint64 kTextHeadBytes = 256ll * 1024;
    static constexpr qint64 kTextSniffBytes = 8 * 1024;

    /// The renderer for a file of MIME type `type` (found from name and content), the first that
    /// applies: a decodable image, a PDF, text (text types, source code, JSON, XML, scripts),
    /// playable media (`playable`: the player opens it), else the card. A folder always gets the card.
    static PreviewRenderer rendererFor(const QString &type, bool playable, bool isDirectory);

    /// Whether the image readers decode `type`: Qt's plugins, plus HEIC, HEIF and AVIF.
    static bool isDecodableImage(const QString &type);
    /// HEIC, HEIF and AVIF, which go through libheif rather than Qt's readers.
    static bool isHeifType(const QString &type);
    /// Whether the text view shows `type`.
    static bool isTextual(const QString &type);

    /// Whether a picture of `declared` pixels may be decoded whole: width × height × 4 bytes
    /// within kDecodeLimitBytes. An empty or invalid size (the header declares none) may not.
    static bool fitsDecodeLimit(QSize declared);

    /// The pixel size to decode `declared` at for a view of `view` device-independent pixels at
    /// `devicePixelRatio`: fitted inside, aspect kept, never larger than `declared` (no enlarging
    /// past 1:1). An empty view gives the declared size clamped to 1 × 1 at least.
    static QSize fittedDecodeSize(QSize declared, QSize view, double devicePixelRatio);
    /// Whether a picture decoded at `decoded` must be decoded again for a view that now needs
    /// `wanted` pixels: only when it grew past what was decoded and what was decoded is below the
    /// declared size (a picture already whole never decodes again).
    static bool needsLargerDecode(QSize decoded, QSize wanted, QSize declared);

    /// The card's reason line; empty for none (notText).
    static QString reasonText(PreviewFailure failure, QSize declared = {});
    /// "Showing the first 262 KB of 2.15 GB." for a text shown in part.
    static QString truncatedTextNote(qint64 shownBytes, qint64 totalBytes);
    /// "Page 3 of 10,000", numbers in the locale's grouping.
    static QString pageLine(int page, int pageCount);

};
} // namespace wf
