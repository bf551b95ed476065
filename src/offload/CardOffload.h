#pragma once

#include "offload/CameraCard.h"

#include <QtCore/QDateTime>
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QUrl>

#include <QCoro/QCoroTask>

#include <optional>

namespace wf {

namespace platform {
class DefaultsStore;
}

/// What the card offload remembers across launches: the destination folders offloads go to,
/// and for every card offloaded the card's folder on them and what was last verified there.
/// GUI thread.
namespace CardOffload {

/// What is remembered of one card, keyed by its identity.
struct Record {
    QString folder;                      ///< the card's folder, the same inside every destination
    std::optional<QDateTime> verifiedAt; ///< when every file was last verified on every destination
    qint64 files = 0;                    ///< files on the card then (0 without verifiedAt)
    qint64 bytes = 0;                    ///< their total size (0 without verifiedAt)

    friend bool operator==(const Record &, const Record &) = default;
};

/// What the card header says of a card.
struct Status {
    enum class Kind { verified, newFiles, never };
    Kind kind = Kind::never;
    QDateTime date;  ///< verified
    qint64 count = 0; ///< newFiles: files more than at the last complete verification

    static Status verified(const QDateTime &date) { return {Kind::verified, date, 0}; }
    static Status newFiles(qint64 count) { return {Kind::newFiles, {}, count}; }
    static Status never() { return {}; }
    friend bool operator==(const Status &, const Status &) = default;
};

/// The status of a card holding `count` files of `bytes` in all, by its record: compared by
/// count and total size only.
Status status(const std::optional<Record> &record, qint64 count, qint64 bytes);

inline constexpr char kCardsKey[] = "Wrenfold.cardOffload.cards";
inline constexpr char kDestinationsKey[] = "Wrenfold.settings.cardOffload.destinations";

/// A record as its stored JSON object ("verifiedAt" in seconds since 2001-01-01 00:00:00 UTC,
/// left out when absent) and back; none for an object that is not one.
QByteArray encodeRecords(const QHash<QString, Record> &records);
std::optional<QHash<QString, Record>> decodeRecords(const QByteArray &bytes);

/// Every card's record; empty when nothing is stored or what is stored does not read.
QHash<QString, Record> records(const platform::DefaultsStore &defaults);
std::optional<Record> record(const CameraCard &card, const platform::DefaultsStore &defaults);
/// Puts `record` under the card's identity and writes them all, keeping stored bytes that do
/// not read under "<key>.unreadable" first; then raises the monitor's revision.
void saveRecord(const Record &record, const CameraCard &card, platform::DefaultsStore &defaults);

/// The destination folders in the person's order (the first is the primary one). No check
/// that they exist.
QList<QUrl> destinations(const platform::DefaultsStore &defaults);
/// Stores the folders in canonical form, each once (its first place kept); raises the
/// monitor's revision.
void saveDestinations(const QList<QUrl> &folders, platform::DefaultsStore &defaults);
/// Lets the person choose one more destination (none shown when three are stored) and
/// appends it.
QCoro::Task<> addDestination(std::optional<CameraCard> card, platform::DefaultsStore &defaults);
/// Removes a destination; saves (and raises the revision) even when it was not stored.
void removeDestination(const QUrl &folder, platform::DefaultsStore &defaults);
/// The folder chooser for a destination: none when cancelled, and none after a beep for a
/// folder at or below the card's volume.
QCoro::Task<std::optional<QUrl>> chooseDestination(std::optional<CameraCard> card);
/// Whether `url` is `root` or below it, by exact characters of their canonical paths.
bool isInside(const QUrl &url, const QUrl &root);

} // namespace CardOffload

/// The offloads under way and a count of saved changes, for the card header to follow. Made
/// on first use, kept for the process; GUI thread. Signals come only on a change.
class CardOffloadMonitor : public QObject
{
    Q_OBJECT
public:
    static CardOffloadMonitor &shared();

    /// Identities of the cards being copied (from the person's "Offload" to the run's end).
    const QSet<QString> &running() const { return m_running; }
    void setRunning(const QSet<QString> &running);
    /// Raised by one after every write of destinations or records.
    int revision() const { return m_revision; }
    void setRevision(int revision);

Q_SIGNALS:
    void runningChanged();
    void revisionChanged();

private:
    using QObject::QObject;
    QSet<QString> m_running;
    int m_revision = 0;
};

} // namespace wf
