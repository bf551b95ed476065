#pragma once

#include <QtCore/QString>
#include <QtCore/QUrl>

#include <QCoro/QCoroTask>

#include <functional>

namespace wf {

namespace platform {
class UndoManager;
}

/// Turning a picture a quarter turn, in place, with undo.
class ImageRotation
{
public:
    /// The most memory a picture may take decoded (4 bytes a pixel): a person's own photos are
    /// larger than what outside images are allowed.
    static constexpr qint64 kDecodeLimitBytes = 512ll * 1024 * 1024;

    /// Whether `url` is a local file whose extension names an image type. Pure; any thread.
    static bool canRotate(const QUrl &url);
    /// Turns the picture at `url` a quarter turn (`clockwise` or not), as it is shown. A JPEG
    /// is turned by its orientation tag where the tag can say it, its picture data untouched
    /// (a tag it already has is written in the file itself, which keeps its inode and birth
    /// time; anything else replaces the file with the turned one);
    /// a HEIF photo likewise by its rotation property, else encoded again through libheif;
    /// other pictures are turned pixel by pixel with the orientation tag applied first, and
    /// keep every metadata block (Exif, XMP, IPTC, the ICC profile, PNG text) with orientation
    /// 1 and the new pixel size. The file keeps its format, mode, owner and extended
    /// attributes; a link is followed. A file that cannot
    /// be turned stays byte for byte as it was, with a beep, or with an alert for a file of
    /// several pictures. Registers the undo step "Rotate" (none without `undoManager`), which
    /// writes the original bytes back. The work runs on the user-initiated pool; the task ends
    /// when it is done. GUI thread.
    static QCoro::Task<> rotate(QUrl url, bool clockwise, platform::UndoManager *undoManager);

    /// Runs on the working thread just before the turned picture is written (tests);
    /// an empty function removes it.
    static void setBeforeReplaceForTesting(std::function<void(const QString &path)> hook);
};

} // namespace wf
