#pragma once

#include "offload/MHL.h"
#include "offload/OffloadChecksum.h"

#include <QtCore/QDateTime>
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace wf {

/// Copies a camera card to several destination folders at once: every card byte is read once,
/// hashed, and written to every destination; each copy is read back from its drive and only
/// takes its final name once its digest matches. Whatever a destination already holds by its
/// earlier media hash lists is skipped. No state between runs; nothing shown.
namespace CardOffloadEngine {

/// One file of the card.
struct File {
    QString source;     ///< absolute path of the file on the card
    QString path;       ///< relative to the card root, components joined by "/"
    qint64 size = 0;    ///< 0 when not reported
    QDateTime modified; ///< MHL::distantPast() when not reported

    friend bool operator==(const File &, const File &) = default;
};

/// Why a file did not reach a destination.
enum class Failure { cardUnreadable, destinationUnwritable, mismatch, cancelled };

/// A copy written, flushed and closed under its hidden temporary name, waiting to be verified.
struct Written {
    int index = 0;       ///< the file's position in the run's list
    int destination = 0; ///< the destination's position in the run's list
    QString temp;
    QString final;
    QString hash;        ///< digest text of the card bytes written
};

/// What one destination got out of a run.
struct DestinationResult {
    QString folder;
    QList<MHL::Entry> verified; ///< in verification order
    QList<MHL::Entry> skipped;  ///< the earlier lists' entries of the files already there
    QList<std::pair<QString, Failure>> failed; ///< (path, reason) in the order they failed
    bool lost = false;          ///< takes no more copies in this run
    bool full = false;          ///< lost because its drive had no room left for a copy
};

struct Result {
    QList<DestinationResult> destinations; ///< in the order given
    bool cardLost = false;
    bool cancelled = false;

    /// Neither flag set, no destination lost, no failure anywhere (true for no destinations).
    bool allVerified() const;
};

/// Progress of a run.
struct Event {
    enum class Kind { started, bytes, verifying, finished };
    Kind kind = Kind::started;
    int index = 0;     ///< started, verifying, finished
    qint64 bytes = 0;  ///< bytes
    bool ok = false;   ///< finished

    static Event started(int index) { return {Kind::started, index, 0, false}; }
    static Event byteCount(qint64 bytes) { return {Kind::bytes, 0, bytes, false}; }
    static Event verifying(int index) { return {Kind::verifying, index, 0, false}; }
    static Event finished(int index, bool ok) { return {Kind::finished, index, 0, ok}; }
    friend bool operator==(const Event &, const Event &) = default;
};

/// Asked before every file and before every chunk read from the card. May block while the
/// run is paused; false stops the run.
class Control
{
public:
    virtual ~Control();
    virtual bool shouldContinue() = 0;
};

using Progress = std::function<void(const Event &event)>;

/// The size of the one buffer a run reads the card and the copies through.
inline constexpr std::size_t kBufferSize = 4 * 1024 * 1024;
/// A verification batch starts once this many copies, or this many bytes of copies, wait.
inline constexpr int kBatchCopies = 256;
inline constexpr qint64 kBatchBytes = 268'435'456;
/// While one copy is read back, at most this many copies after it, of at most this many bytes
/// together, are asked for from their drive.
inline constexpr int kReadAheadCopies = 32;
inline constexpr qint64 kReadAheadBytes = 32 * 1024 * 1024;

/// The regular files below a card's root, never through a link, leaving out the cameras' and
/// desktops' housekeeping entries with everything below them; unreadable folders are passed
/// over. Sorted by path in the natural order (IMG_2.JPG before IMG_10.JPG). Never fails; blocks.
QList<File> files(const QString &root);

/// Copies `files` to every destination folder (each receives the card's tree) and verifies
/// every copy. Blocking: the caller gives it a thread of its own; `progress` is called on that
/// thread and must not block. Never fails: every failure ends up in the result.
Result run(const QList<File> &files, const QStringList &destinations, OffloadChecksum checksum,
           const Progress &progress, Control &control);

/// Whether files on a file system of this type (mountinfo's spelling) have permission bits of
/// their own; FAT, exFAT and NTFS, natively or through FUSE, have none. Pure.
bool keepsModes(const QString &fileSystemType);

/// Whether `folder` already holds `file` by its earlier lists' `entries`: an entry of the same
/// size whose date is within 2 s of the file's either way, and the file there with that size.
bool alreadyHeld(const QHash<QString, MHL::Entry> &entries, const File &file, const QString &folder);

/// Writes `size` bytes to `fd`, again after EINTR and for what is not written yet.
bool writeAll(int fd, const char *bytes, std::size_t size);

/// The digest text of a file as its drive holds it (its cached pages dropped before the read
/// and behind it), read through `buffer`; none when it cannot be opened or read. Blocks.
std::optional<QString> digest(const QString &path, OffloadChecksum checksum, std::vector<char> &buffer);

/// Writes one media hash list into each destination folder that verified a copy, named after
/// `card` (the card's name) and `start`; a list that cannot be written is left out. Answers the
/// lists written, in destination order. Blocks.
QStringList writeHashLists(const QList<DestinationResult> &results, const QString &card, const QDateTime &start,
                           const QDateTime &finish);

} // namespace CardOffloadEngine
} // namespace wf
