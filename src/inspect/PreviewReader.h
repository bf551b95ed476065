#pragma once

#include "inspect/PreviewContent.h"

#include <QtCore/QByteArray>
#include <QtCore/QSize>
#include <QtCore/QString>
#include <QtGui/QImage>

#include <expected>
#include <functional>

namespace wf {

/// What a preview reads from the disk, with read(), never mapped: a file truncated by another
/// program while mapped would end the process. Paths are the app's paths (platform::nativePath).
/// Any thread; every call blocks on disk, so call them on the pools.
namespace PreviewReader {

/// The file's MIME type from its name and its first bytes. Fails with gone when it no longer
/// exists, unreadable when it cannot be opened, and gives the folder type for a folder.
std::expected<QString, PreviewFailure> sniffType(const QString &path);
/// The content type sniffType() gives a file named `name` whose data begins with `head` (only
/// its first kSniffBytes count). Pure; any thread.
inline constexpr qsizetype kSniffBytes = 4096;
QString typeOf(const QString &name, const QByteArray &head);

struct TextHead {
    QString text;       ///< the head as UTF-8, undecodable bytes as U+FFFD
    qint64 shownBytes = 0;
    qint64 fileSize = 0;
    bool truncated() const { return fileSize > shownBytes; }
};
/// The first `limit` bytes as text. A NUL byte in the first kTextSniffBytes fails with notText;
/// a multi-byte character cut by the limit is left out whole.
std::expected<TextHead, PreviewFailure> readTextHead(const QString &path,
                                                     qint64 limit = PreviewContent::kTextHeadBytes);

struct DecodedImage {
    QImage image;       ///< the first frame, orientation applied, at most the size asked for
    QSize declared;     ///< the size the header declares, orientation applied
    /// The file's bytes when it is an animation whose frames fit the animation limit; the
    /// view plays them. Empty otherwise.
    QByteArray animation;
};
/// Why a picture was not decoded, with the size its header declared when it declared one.
struct ImageFailure {
    PreviewFailure reason = PreviewFailure::unreadable;
    QSize declared;
};
/// Decodes a picture for a view of `view` device-independent pixels at `devicePixelRatio`. The
/// header is read first: a format that decodes scaled is decoded at the view's size; any other
/// only when it fits the decode limit (else tooLarge). A truncated file gives what decodes;
/// nothing decoded gives unreadable.
std::expected<DecodedImage, ImageFailure> decodeImage(const QString &path, const QString &type, QSize view,
                                                      double devicePixelRatio);

/// The entries of a folder that a person sees: one level, names only, dot-entries skipped; 0
/// when it cannot be listed.
int visibleChildCount(const QString &path);

/// Tests: called with the byte count of every read() a text head makes.
void setTextReadHookForTesting(std::function<void(qint64 bytes)> hook);
/// Tests: called with the path before a preview's first read, on the reading thread.
void setBeforeReadHookForTesting(std::function<void(const QString &path)> hook);
/// Runs the hook installed above (the readers call it; so does the PDF worker).
void runBeforeReadHook(const QString &path);

} // namespace PreviewReader
} // namespace wf
