#pragma once

#include "operations/ChunkedCopier.h"
#include "operations/TransferBookkeeping.h"
#include "platform/CancelToken.h"

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QUrl>

#include <QCoro/QCoroTask>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace wf {

namespace platform {
class TimeSource;
class UndoManager;
} // namespace platform

/// The pieces of a paste of files that another application hands over late (a Flatpak
/// application's folder, the document portal, a remote-desktop or virtual-machine client's
/// FUSE mount that fills its files on first read). The paste copies each such file into a
/// hidden staging folder inside the destination, then lands what arrived under free names.
namespace crossapp {

/// The text of an item the source application never delivered.
QString notHandedOverText();

/// The display name of the application whose folder the first of `urls` under
/// "~/.var/app/<id>/" lies in: the "Name=" of its installed desktop entry "<id>.desktop".
/// Nothing for the document portal, FUSE mounts, an unsafe id or an uninstalled application.
std::optional<QString> sourceAppName(const QList<QUrl> &urls);

/// A hidden folder (mode 0700) made inside `folder`, so on its file system; nothing when it
/// cannot be made (a read-only folder).
std::optional<QString> makeStagingFolder(const QString &folder);

/// The stop of one paste, shared by the GUI thread (which cancels) and the copy thread.
struct PasteCancel {
    TransferCancelFlag flag;
    /// Stops the copier between chunks.
    platform::CancelToken token;

    /// The island's cancel action: the flag first, then the copier.
    void cancel()
    {
        flag.cancel();
        token.cancel();
    }
    bool isCancelled() const { return flag.isCancelled(); }
};

/// Growth of the copies not yet handed to the transfer queue, with the moment of the last
/// growth. The copy thread adds; the GUI thread takes the sum on its own timer.
struct PendingGrowth {
    std::atomic<qint64> bytes{0};
    TransferTimestamp lastGrowth;

    qint64 take() { return bytes.exchange(0); }
};

/// What a test replaces in a materialisation.
struct MaterializeHooks {
    /// One try's copy of `source` onto `destination` with the copier's hooks; answers whether
    /// the source could be opened. Empty: a ChunkedCopier copy without verification.
    std::function<bool(const QString &source, const QString &destination, bool isFolder,
                       const ChunkedCopier::Hooks &hooks)>
        copy;
    /// The pause before a retry; answers early when the paste is cancelled. Empty: a real wait.
    std::function<void(std::chrono::milliseconds pause, PasteCancel &cancel)> pause;
};

/// Tries up to kMaxTries times, kRetryPause apart, to copy `source` onto `destination`,
/// stopping as soon as the destination exists or the paste is cancelled. Answers the number of
/// tries made. Blocks: the paste's own copy thread.
int materialize(const QString &source, const QString &destination, PasteCancel &cancel, PendingGrowth &growth,
                const MaterializeHooks &hooks = {});
inline constexpr int kMaxTries = 4;
inline constexpr std::chrono::milliseconds kRetryPause{3000};

/// A status change of one placeholder's transfer item, reported from the copy thread.
struct ItemReport {
    int index = 0;
    enum class Kind { copying, completed, failed } kind = Kind::copying;
    std::optional<qint64> bytes;
    QString error;
};

/// Copies the placeholders one after another into `staging` under their own names (one an
/// earlier placeholder took gets the next free " copy" name), reporting
/// each item's `copying` and then `completed` (its expected size as the count when above 0) or
/// `failed` with notHandedOverText(). A cancel stops before the next item and leaves the item
/// in progress at `copying`. Blocks: the paste's own copy thread.
void copyPlaceholders(const QList<QString> &placeholders, const QList<qint64> &sizes, const QString &staging,
                      PasteCancel &cancel, PendingGrowth &growth, const std::function<void(const ItemReport &)> &report,
                      const MaterializeHooks &hooks = {});

/// Moves every entry of `staging` into `folder` under its name, or the next free " copy" name
/// when that is taken (now or by the time of the move); never replaces anything. An entry that
/// cannot move stays behind. Answers where the entries landed, in listing order. Blocks.
QList<QString> land(const QString &staging, const QString &folder);

/// The paste of files another application put on the clipboard into `folder`: nothing when
/// none of them is another application's item that exists or appears within 4 s (the caller
/// reads the clipboard itself), else the items that landed (none after a cancel). Lists the
/// work in the transfer island as an external copy and registers one undo step with
/// `undoManager`. GUI thread.
QCoro::Task<std::optional<QList<QUrl>>> pasteFromAnotherApp(QUrl folder, platform::UndoManager *undoManager);
/// The clock of the paste's waits (tests); nullptr goes back to the system's.
void setTimeSourceForTesting(std::shared_ptr<platform::TimeSource> time);
/// What the paste's tries use instead of the copier and the real pause (tests); empty hooks go
/// back to them.
void setMaterializeHooksForTesting(MaterializeHooks hooks);

} // namespace crossapp
} // namespace wf
