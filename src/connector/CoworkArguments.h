#pragma once

#include "connector/CoworkTools.h"

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <QCoro/QCoroTask>

#include <optional>

namespace wf {

struct CoworkPath;

/// A place a change will write that no argument names as an existing item: a destination
/// folder's entry, a new name in a folder.
struct CoworkTarget {
    QString folder;     ///< the folder as the tool found it (canonical)
    QString realFolder; ///< the same with every link resolved: where the change writes
    QString name;
    std::optional<CoworkPlaceKind> sensitive; ///< of the real location

    QString path() const;         ///< folder/name
    QString realLocation() const; ///< realFolder/name

    friend bool operator==(const CoworkTarget &, const CoworkTarget &) = default;
};

/// The argument readers the changing tools share beyond CoworkPaths: list arguments, the
/// places a change writes into, and the change the person is asked about. Failures are the
/// sentences the assistant reads.
class CoworkArgumentRules
{
public:
    /// Whether `key` is among the arguments, whatever its value (a present null counts).
    static bool has(const CoworkArguments &arguments, const QString &key);
    /// A list argument: the string elements of an array in order, a string as a list of one,
    /// nothing for any other value or none.
    static QStringList listArgument(const CoworkArguments &arguments, const QString &key);

    /// Where a change writes `names` inside `folder`, a folder path the tool took from an
    /// argument or the front pane. The folder must be one (links followed: "<name> is not a
    /// folder."), must not lie in a Trash, and each real location must lie inside the allowed
    /// roots (the outside text, naming the folder). Reads the disk on the user-initiated pool.
    /// GUI thread.
    static QCoro::Task<CoworkExpected<QList<CoworkTarget>>> targetsIn(QString folder, QStringList names);
    /// The same on the calling thread; blocks on the disk.
    static CoworkExpected<QList<CoworkTarget>> targetsInNow(const QString &folder, const QStringList &names);

    /// The real folder of `folder` itself as a place a change writes into unnamed entries of
    /// (an archive extracting beside itself): the same checks as targetsIn(), the folder itself
    /// counting as sensitive when it is the home folder or "$ZDOTDIR", where an unnamed entry
    /// could be a shell's start file. Blocks on the disk.
    static CoworkExpected<CoworkTarget> folderTargetNow(const QString &folder);

    /// A change to ask about: `writes` are real locations, each with the sensitive place it
    /// is (if any); the sensitive list holds each place once, in order.
    static CoworkChange change(QString sentence, QStringList items, const QList<std::pair<QString, std::optional<CoworkPlaceKind>>> &writes);
    /// The writes of resolved paths: their real locations.
    static QList<std::pair<QString, std::optional<CoworkPlaceKind>>> writesOf(const QList<CoworkPath> &paths);
    /// The writes of targets: their real locations.
    static QList<std::pair<QString, std::optional<CoworkPlaceKind>>> writesOf(const QList<CoworkTarget> &targets);
    /// The paths as the assistant named them.
    static QStringList namedPaths(const QList<CoworkPath> &paths);
    /// The paths where the change acts: their real locations.
    static QStringList realLocations(const QList<CoworkPath> &paths);

    /// Whether the folders of `realLocations` (and `folders` themselves) still hold no link, as
    /// when the person was asked: a folder swapped for a link meanwhile would take the change
    /// elsewhere. The failure names the first that changed. Reads the disk on the
    /// user-initiated pool. GUI thread.
    static QCoro::Task<CoworkExpected<void>> stillAsApproved(QStringList realLocations, QStringList folders = {});

    /// The name of `path` as text (its last component).
    static QString nameOf(const QString &path);
};

} // namespace wf
