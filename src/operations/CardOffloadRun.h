#pragma once

#include "activity/ActivityReceipt.h"
#include "offload/CardOffload.h"
#include "offload/OffloadChecksum.h"
#include "operations/CardOffloadEngine.h"

#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QUrl>

#include <QCoro/QCoroTask>

#include <condition_variable>
#include <functional>
#include <mutex>

namespace wf {

class BrowserState;

/// Offloading a card: from the person's click to verified copies on every connected
/// destination, through the transfer queue, with one question, one notice at the end, a
/// receipt in the activity history and a record of what was verified. GUI thread, except
/// where a function says otherwise.
namespace CardOffload {

/// Starts an offload of `card` for `pane` and returns at once; only a beep when one of the
/// card is under way already (also while its question waits).
void offload(const CameraCard &card, BrowserState *pane);
/// Whether an offload of the card has started and not ended.
bool isOffloading(const CameraCard &card);

/// The folder of a card that has no record yet: its safe name, a space and `date` as
/// "yyyy-MM-dd" (local time), then " 2", " 3"… while any destination holds an item of that
/// name. Reads the destinations: not on the GUI thread.
QString folderName(const CameraCard &card, const QDateTime &date, const QList<QUrl> &destinations);
/// Per destination folder, the bytes of the files it holds no verified copy of (by its media
/// hash lists and the sizes on disk, as the engine decides what to skip). Not on the GUI thread.
QList<qint64> neededBytes(const QList<CardOffloadEngine::File> &files, const QStringList &folders);
/// The bytes an unprivileged user may still write on the folder's volume; 0 when unknown.
/// Not on the GUI thread.
qint64 freeBytes(const QUrl &folder);

/// The engine's continue check for one run: a stop flag and a pause mirrored from the
/// operation, under one lock. A stop takes effect at the engine's next check, a resume at once.
class OffloadControl : public CardOffloadEngine::Control
{
public:
    /// Waits while paused and not stopped; answers "not stopped". The engine's thread.
    bool shouldContinue() override;
    void stop();
    void setPaused(bool paused);
    bool isStopped() const;

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_stopped = false;
    bool m_paused = false;
};

// ---- What the offload says ------------------------------------------------------------------

/// A destination's name in texts: its folder's last component, or, where another folder of
/// `among` has that name too, its drive's name (on the computer's own disk, its parent's)
/// and the folder ("BackupB › Footage").
/// Reads the mount table and /dev only where names are shared, never the drives.
QString destinationName(const QUrl &destination, const QList<QUrl> &among = {});
/// The name of the drive holding a folder: the volume's folder below a media root (also for a
/// drive no longer there), else the label or folder of the mount holding it; none on the
/// computer's own disk.
std::optional<QString> driveName(const QUrl &folder);
/// Names as the locale lists them ("Backup A, Backup B, and Archive").
QString listOfNames(const QStringList &names);

/// The question before copying: an island prompt while a view hosts the transfer island,
/// else an alert. True for "Offload".
QCoro::Task<bool> confirm(qint64 files, qint64 bytes, QList<QUrl> destinations, QList<QUrl> missing);
/// The verified notice, or the one failure notice the result calls for, or nothing (cancelled).
void reportOutcome(const CardOffloadEngine::Result &result, const CameraCard &card, qint64 files,
                   const QList<QUrl> &destinations, const QList<QUrl> &missing, const QString &folder,
                   BrowserState *pane);
/// Shows the verified notice and remembers it as the card's last one.
void showVerified(const CameraCard &card, qint64 files, const QList<QUrl> &destinations, const QString &folder,
                  BrowserState *pane);
/// Takes the card's last verified notice away, while it is still the one shown.
void dismissVerifiedNotice(const CameraCard &card);
/// The receipt of a run, its finish the moment it is made.
ActivityReceipt makeReceipt(const CardOffloadEngine::Result &result, const CameraCard &card,
                            const QList<CardOffloadEngine::File> &files, const QList<QUrl> &missing,
                            OffloadChecksum checksum, const QDateTime &started, bool safeToFormat);

/// Replaces the clock that dates runs and records (tests); empty goes back to the system's.
void setClockForTesting(std::function<QDateTime()> clock);
/// Takes the place of offload() (tests): called with its card and pane instead of a run;
/// empty goes back to the real run.
using OffloadRecorder = std::function<void(const CameraCard &, BrowserState *)>;
void setOffloadForTesting(OffloadRecorder recorder);
/// Replaces freeBytes() for the run (tests); empty goes back to the real one.
void setFreeBytesForTesting(std::function<qint64(const QUrl &)> freeBytes);

} // namespace CardOffload
} // namespace wf
