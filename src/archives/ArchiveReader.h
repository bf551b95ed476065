#pragma once

#include <QtCore/QDateTime>
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QUrl>

#include "platform/CancelToken.h"

#include <expected>
#include <functional>
#include <optional>

struct archive;

namespace wf {

/// One entry of an archive as the index keeps it.
struct ArchiveEntry {
    /// The normalised path inside the archive (ArchiveReader::normalizedPath()): components
    /// joined by "/", none empty, "." or "..". A name's bytes that are not UTF-8 are kept as
    /// platform::pathFromNative() keeps them. Also the entry's key in the index.
    QString path;
    bool isDirectory = false;
    bool isSymlink = false;
    std::optional<qint64> size;         ///< none for folders and when the archive records none; a link's target length
    std::optional<QDateTime> modified; ///< whole seconds, UTC; a folder's may come from its contents
    bool isEncrypted = false;

    friend bool operator==(const ArchiveEntry &, const ArchiveEntry &) = default;
};

/// The index of one archive: every entry by its path, folders the archive never lists
/// included, and each folder's children in the order they were first met. A plain value;
/// immutable once read, so one copy is shared between threads.
struct ArchiveContents {
    QHash<QString, ArchiveEntry> entries;
    /// Folder path ("" for the top level) to the full paths of its direct children.
    QHash<QString, QStringList> children;

    /// The records of the direct children of `folder` ("" for the top level), in the order of
    /// its children list; empty for a path without one. Whether `folder` is a folder at all is
    /// the caller's check.
    QList<ArchiveEntry> entriesIn(const QString &folder) const;

    friend bool operator==(const ArchiveContents &, const ArchiveContents &) = default;
};

/// Why an archive could not be read.
struct ArchiveReaderError {
    enum class Case {
        unreadable,    ///< the library failed for a reason other than a password; `message` is its text
        unavailable,   ///< the library could not be loaded or could not make a read handle
        needsPassword, ///< a password is needed and none was given
        wrongPassword, ///< a password is needed and the one given did not work
        notFound,      ///< extraction of chosen paths found at least one of them in no entry
        cancelled,     ///< the extraction's caller cancelled it
        createFailed,  ///< a file or folder could not be made at `path`; `errorCode` says why
        writeFailed,   ///< the data of `path` could not be written; `errorCode` says why
        notEnoughSpace, ///< too little free space: before writing (`needed`, `available`) or while writing
        entryTooLarge, ///< the entry `path` holds more data than the archive declares for it
    };
    Case kind = Case::unreadable;
    /// For unreadable: the library's text exactly as given, or empty, or a sentence of ours
    /// about the entry.
    QString message;
    QString path{};       ///< createFailed, writeFailed, entryTooLarge: the entry's name as written
    int errorCode = 0;  ///< createFailed, writeFailed: the errno value
    /// notEnoughSpace before anything was written: the bytes needed and free; absent when the
    /// space ran out while writing.
    std::optional<qint64> needed{};
    qint64 available = 0;

    /// The text a person reads for the extraction failures (unreadable gives its message).
    QString localizedDescription() const;

    static ArchiveReaderError of(Case kind, QString message = {}) { return {kind, std::move(message), {}, 0, std::nullopt, 0}; }

    friend bool operator==(const ArchiveReaderError &, const ArchiveReaderError &) = default;
};

/// What an extraction reports and asks while it runs. Every member may be left empty.
struct ExtractHooks {
    /// After every chunk written: the bytes written so far, and the bytes the library has
    /// read of the archive file (compressed bytes).
    std::function<void(qint64 bytesWritten, qint64 archiveBytesRead)> progress;
    /// Before each entry and after each chunk; blocks while the job is paused.
    std::function<void()> pausePoint;
    /// Checked before each entry, before a file's first read and after each chunk.
    platform::CancelToken cancel;
    /// The bytes the caller expects to write (the declared total of what it extracts): with
    /// the free-space floor, more than is free refuses the extraction before anything is written.
    std::optional<qint64> expectedBytes;
    /// Reads the archive as one compressed stream (a lone "notes.txt.gz") and writes it under
    /// this name. A file without any compression is unreadable.
    std::optional<QString> singleFileName;
    /// An entry that cannot be made because of its name (too long, or refused by the file
    /// system): with this hook the extraction leaves it out, names it here (its path as written,
    /// with the reason) and goes on; without it the entry fails the extraction. Nothing below a
    /// skipped folder is named again. On the extraction's thread.
    std::function<void(const QString &path, const ArchiveReaderError &why)> skipped;
};

/// Reads archives of every format and compression libarchive knows into an index, without
/// unpacking them. Holds no state; each call owns its library handle from start to end.
class ArchiveReader
{
public:
    using Result = std::expected<ArchiveContents, ArchiveReaderError>;

    /// The index of the archive file `archive` (a local file URL), read in one pass over its
    /// headers; `password`, when given (an empty one counts), is offered to the library.
    /// Synchronous: blocks on the disk and on decompression, so call it off the GUI thread.
    /// Any thread; several reads may run at once.
    static Result read(const QUrl &archive, const std::optional<QString> &password);

    /// An entry name as the index keys it: backslashes count as "/", empty and "." components
    /// go, and nothing is left of a name that has a ".." component or no component at all.
    /// "./a//b/" gives "a/b"; "x/../y", "." and "/" give nothing. Pure.
    static std::optional<QString> normalizedPath(const std::optional<QString> &name);

    /// What the handle's last failure means: a password question when the library's text
    /// speaks of a passphrase, password, encryption or decryption (unless it says that kind of
    /// encryption is not supported, which no password mends), `wrongPassword` when the call
    /// had a password and `needsPassword` when it had none; otherwise `unreadable` with the
    /// text exactly as given.
    static ArchiveReaderError error(struct archive *handle, const std::optional<QString> &password);
    /// The same classification of a library text (tests, and callers that kept the text).
    static ArchiveReaderError errorForText(const QString &text, bool hadPassword);

    /// How open() reads the file: as an archive of any format, or as one compressed stream.
    enum class Formats { all, rawStream };
    /// Opens a read handle on the archive file with every filter and format enabled and
    /// `password` offered; hands it to the caller, who frees it with LibArchive::read_free.
    /// Shared with extraction.
    static std::expected<struct archive *, ArchiveReaderError> open(const QUrl &archive, const std::optional<QString> &password,
                                                                    Formats formats = Formats::all);

    using ExtractResult = std::expected<QList<QUrl>, ArchiveReaderError>;
    /// Writes the entries of `archive` into the folder `destination` (made with its parents
    /// when missing), or with `paths` only the entries under those paths, in one pass.
    /// Nothing is ever written outside `destination`: every path is walked from the folder
    /// without following a link, links leading out are not made, devices are never made and
    /// owners never restored. Answers one URL per top-level name (sorted by code point after
    /// canonical composition), or with `paths` one per chosen path in the given order, each
    /// `destination` joined with the path's last component. `readOnly` clears the write bits
    /// of files. On a failure inside a file that file is removed; files finished before stay,
    /// so a caller that wants all or nothing extracts into a folder of its own.
    /// Synchronous: blocks on the disk; call it off the GUI thread. Any thread.
    static ExtractResult extract(const QUrl &archive, const QUrl &destination, const std::optional<QStringList> &paths,
                                 const std::optional<QString> &password, bool readOnly, const ExtractHooks &hooks = {});

    /// Walks extraction paths one component at a time, as on a kernel without openat2(),
    /// instead of in one call (tests of that walk); false goes back.
    static void setComponentWalkForTesting(bool componentWalk);
    /// How extracted files get their names: made nameless and linked by their descriptor, as
    /// where the kernel allows it; nameless and linked through /proc, as on kernels before
    /// 6.10; or written under a temporary name and renamed, as on file systems without nameless
    /// files (tests of each way); `automatic` goes back.
    enum class FileNaming { automatic, throughProc, temporaryName };
    static void setFileNamingForTesting(FileNaming naming);

    /// How many reads have started in this process (tests of the browser's cache).
    static int readCountForTesting();
    /// How many extractions have started in this process (tests of reused copies).
    static int extractCountForTesting();
};

} // namespace wf
