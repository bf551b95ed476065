#pragma once

#include "platform/CancelToken.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QString>
#include <QtCore/QUrl>

#include <functional>
#include <optional>

namespace wf {

/// The slow values of the Get Info overview and their texts. The readers read with read(),
/// never mapped, and block on the disk: call them on the utility pool.
class OverviewValues
{
    Q_DECLARE_TR_FUNCTIONS(OverviewValues)
public:
    static constexpr qint64 kChunk = 64 * 1024;

    /// The lower-case hex SHA-256 of the file's bytes, over 64 KiB reads through one buffer;
    /// nothing when the file cannot be opened or read, or once `token` is cancelled (checked
    /// before each chunk).
    static std::optional<QString> sha256(const QString &path, const platform::CancelToken &token = {});
    /// The lines a reader sees: LF, CR LF (one end), a lone CR, U+0085, U+2028 and U+2029 each
    /// end a line, and a last line without an end counts too ("" 0, "\n" 1, "a\r\nb" 2). Read
    /// in chunks with a running UTF-8 check: nothing for a file that is not UTF-8 or cannot
    /// be read, or once `token` is cancelled.
    static std::optional<qint64> countLines(const QString &path, const platform::CancelToken &token = {});

    /// The Size row of a file: the byte text of its size, then " (4 KB on disk)" when the
    /// allocated size differs. Pure.
    static QString sizeText(qint64 size, std::optional<qint64> allocated);
    /// "3f2a…9c0d" (four and four); a value shorter than 10 characters whole. Pure.
    static QString digestText(const QString &digest);
    /// The allocated size of a file (statx blocks × 512), not following a link. Blocks on disk.
    static std::optional<qint64> allocatedSize(const QString &path);

    /// Tests: called after each chunk a digest reads, with the chunk's number (from 1).
    static void setChunkHookForTesting(std::function<void(int chunk)> hook);
};

} // namespace wf
