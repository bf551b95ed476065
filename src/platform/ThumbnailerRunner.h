#pragma once

#include "platform/CancelToken.h"

#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtGui/QImage>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <optional>

namespace wf::platform {

/// The thumbnail programs installed on the desktop ("*.thumbnailer" files) and a careful way
/// to run them: the files they read come from anywhere, so each runs as an argument list (no
/// shell), in its own process group at nice 10 with 1 GiB of address space and 20 s of CPU,
/// killed with its whole group after 10 s, on a link to the file inside a private folder.
class ThumbnailerRunner
{
public:
    struct Thumbnailer {
        QString file;         ///< the ".thumbnailer" file it came from
        QString exec;         ///< the "Exec" line, unsplit
        QStringList mimeTypes;
    };

    /// The "[Thumbnailer Entry]" files of `$XDG_DATA_HOME/thumbnailers`, then of each
    /// `$XDG_DATA_DIRS` entry's, in that order (sorted by name within a folder; a name seen
    /// earlier hides the same name later). Entries whose program (TryExec, else the first
    /// word of Exec) is missing are left out. Reads the disk.
    static QList<Thumbnailer> installed();
    /// The first entry naming `mimeType`, else the first naming the nearest of `ancestors`.
    /// Pure.
    static std::optional<Thumbnailer> choose(const QList<Thumbnailer> &installed, const QString &mimeType,
                                             const QStringList &ancestors);
    /// The words of `exec` with "%s" (pixels), "%u" (URI), "%i" (input path), "%o" (output
    /// path) and "%%" replaced inside each word; none when the line does not split. Pure.
    static std::optional<QStringList> substitute(const QString &exec, int pixels, const QByteArray &uri,
                                                 const QString &input, const QString &output);

    using CommandBuilder = std::function<QStringList(const QString &input, const QString &output)>;
    /// Runs the command `build` gives for a link to `path` and an output PNG in a private folder
    /// under the run-time folder, then reads that PNG (under the same memory limit as any
    /// image) fitted to `pixels`. None on a non-zero exit, a timeout, a cancellation or no
    /// readable PNG. The folder is removed afterwards. GUI thread (the process is awaited
    /// there); the private folder's files are read on the user-initiated pool.
    static QCoro::Task<std::optional<QImage>> run(CommandBuilder build, QString path, int pixels, CancelToken token);

    /// How long a program may run before its group is killed (10 s; tests shorten it).
    static std::chrono::milliseconds killTimeout();
    static void setKillTimeoutForTesting(std::chrono::milliseconds timeout);
};

} // namespace wf::platform
