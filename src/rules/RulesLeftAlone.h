#pragma once

#include "model/JsonCodec.h"

#include <QtCore/QDateTime>
#include <QtCore/QFuture>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <chrono>
#include <optional>

namespace wf {

namespace platform {
class DefaultsStore;
}

/// The items an undone pass put back, which the rules that had acted on them leave where they
/// are: kept in a database of their own, "RulesLeftAlone.sqlite" in the data folder (write-ahead
/// log, mode 0600), so that the agent, every pane and every process honour the same undo, and
/// so that ten thousand of them never weigh on the settings file. Marks an earlier version kept
/// in the settings under "Wrenfold.folderRules.leftAlone.v1" move there once (migrate()). An
/// item is known by its identity: a move or a rename keeps it, any change of its contents or
/// date ends it. A mark goes when its rule is edited or removed, when the person takes the
/// items again from the history, and after kKeptFor.
///
/// Every change runs on one writer thread, in the order asked, each in one transaction; the
/// calls return at once with a future that says whether it is on disk. Reads block on the disk
/// (an indexed query; never held by a writer) and may run on any thread.
namespace rulesLeftAlone {

inline constexpr char kDefaultsKey[] = "Wrenfold.folderRules.leftAlone.v1";
/// How long an undone pass's items stay left alone at most.
inline constexpr std::chrono::days kKeptFor{30};

/// What makes an item itself: where it is stored, and how big and how new it is.
struct Identity {
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
    qint64 modifiedNs = 0; ///< nanoseconds since the epoch
    friend bool operator==(const Identity &, const Identity &) = default;
};

/// The identity of what is at `path` itself (a link is a link); none when nothing is there.
/// Blocks on the disk; any thread.
std::optional<Identity> identityOf(const QString &path);

/// One item left alone.
struct Mark {
    QString record;    ///< the history record of the undone pass
    QStringList rules; ///< the rules that acted on it; none: every rule
    Identity identity;
    QDateTime since;   ///< when the pass was undone
    friend bool operator==(const Mark &, const Mark &) = default;
    QJsonObject toJson() const;
    static Decoded<Mark> fromJson(const QJsonValue &json, const JsonContext &context = {});
};

/// The database's file in the data folder.
QString storeFile();

/// The readable marks stored, those older than kKeptFor at `now` left out. Any thread.
QList<Mark> stored(const QDateTime &now);
/// Whether `marks` keep `rule` from acting on the item of `identity`.
bool leavesAlone(const QList<Mark> &marks, const QString &rule, const Identity &identity);

/// Stores `marks` (the expired ones dropped on the way). The items may go back only once every
/// process can see them: wait for the future (true: on disk) before moving the first. Any thread.
QFuture<bool> add(const QList<Mark> &marks, const QDateTime &now);
/// Forgets the marks of an undone pass. Any thread.
QFuture<bool> forgetRecord(const QString &record);
/// Forgets `rule` in every mark; a mark of no rule left goes. Any thread.
QFuture<bool> forgetRule(const QString &rule);
/// Whether any mark of `record` is stored. Any thread.
bool hasRecord(const QString &record, const QDateTime &now);

/// Moves the marks `defaults` still holds under kDefaultsKey into the database, then removes
/// the key; what cannot be written stays in the settings for the next try. Blocks until the
/// marks are on disk (once per installation). GUI thread.
void migrate(platform::DefaultsStore &defaults);

} // namespace rulesLeftAlone
} // namespace wf
