#pragma once

#include "connector/CoworkTools.h"

#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtCore/QString>

#include <QCoro/QCoroTask>

#include <optional>

namespace wf {

struct FileItem;

/// One path argument after its checks.
struct CoworkPath {
    /// Canonical, as the assistant gave it ("~" expanded): results name it.
    QString path;
    /// Where a change acts: the folder above it with every link resolved, plus the item's own
    /// name, so that acting on a link acts on the link. Only for paths read for a change.
    QString realLocation;
    /// The kind of sensitive place its real location is, if any. Only for a change.
    std::optional<CoworkPlaceKind> sensitive;

    friend bool operator==(const CoworkPath &, const CoworkPath &) = default;
};

/// The rules by which every tool reads its arguments and describes files: what keeps the
/// assistant inside the person's own files. Failures are the sentences the assistant reads.
class CoworkPaths
{
public:
    /// The paths under `key`, in argument order with duplicates. Refuses a missing list, a
    /// relative path, a name holding U+FFFD and what is not on disk; for a change also the
    /// system's folders, anything in a Trash and anything whose real location lies outside the
    /// home folder and the drives. Every check is done before anything changes. The disk is
    /// read on the user-initiated pool (a path may lie on a dead share). GUI thread.
    static QCoro::Task<CoworkExpected<QList<CoworkPath>>> resolvePaths(CoworkArguments arguments, QString key, bool forChange);
    /// The first path under `key`, which must be a folder (links followed); a missing one is
    /// "Say which folder, in " + key + ".". GUI thread.
    static QCoro::Task<CoworkExpected<QString>> folderArgument(CoworkArguments arguments, QString key);
    /// The same checks on the calling thread; blocks on disk (never on the GUI thread).
    static CoworkExpected<QList<CoworkPath>> resolvePathsNow(const CoworkArguments &arguments, const QString &key, bool forChange);

    /// "~" and "~user" at the start expanded as a shell expands them; anything else as it
    /// stands. Reads the user database for "~user".
    static QString expandingTilde(const QString &text);

    /// The name trimmed of white space; refused with `refusal` (by default "That is not a name
    /// an item can have.") when it cannot name a new item: empty, ".", "..", holding "/" or a
    /// control character, or longer than 255 bytes in UTF-8. The one check of every tool that
    /// takes a name, made before the person is asked anything. Pure.
    static CoworkExpected<QString> validName(const QString &text, const QString &refusal = {});

    /// The kind of sensitive place `path` (canonical) is, lies inside, or holds; nothing for
    /// any other path and for the home folder itself. Pure apart from the environment (home,
    /// XDG folders, ZDOTDIR); any thread.
    static std::optional<CoworkPlaceKind> sensitivePlace(const QString &path);

    /// Where a change may act: inside the home folder (not the folder itself), /media,
    /// /run/media, /mnt and the GVfs mounts of this session. Canonical. Any thread.
    static QStringList allowedRoots();
    /// Whether the real location `path` lies strictly inside one of allowedRoots(), a root
    /// reached through a link counting as its target too. Reads the disk (the roots' links).
    static bool isInsideAllowedRoots(const QString &path);
    /// The failure of a change whose real location lies outside them, naming `name`.
    static CoworkError outsideFailure(const QString &name);
    /// Whether `path`, or a folder above it, is a Trash folder. Pure.
    static bool isInTrash(const QString &path);

    // ---- scalars: a value of another JSON type counts as absent ----------------------------
    static std::optional<QString> stringArgument(const CoworkArguments &arguments, const QString &key);
    static std::optional<bool> boolArgument(const CoworkArguments &arguments, const QString &key);
    static std::optional<double> numberArgument(const CoworkArguments &arguments, const QString &key);
    /// A number truncated toward zero; absent when it does not fit 64 bits.
    static std::optional<qint64> integerArgument(const CoworkArguments &arguments, const QString &key);
    /// `limit`: 500 when absent, at least 1 and at most 2000.
    static qint64 limitArgument(const CoworkArguments &arguments);

    // ---- results ---------------------------------------------------------------------------
    /// UTC with whole seconds and "Z": 2025-03-04T09:15:00Z.
    static QString dateText(const QDateTime &date);
    /// The object that describes one file: path, name, is_directory, kind, and size (files
    /// only), modified, created, tags and hidden where they apply. Names that are not UTF-8
    /// are shown with U+FFFD.
    static CoworkValue itemRecord(const FileItem &item);
};

} // namespace wf
