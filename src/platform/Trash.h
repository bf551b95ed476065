#pragma once

#include "platform/PosixError.h"

#include <QtCore/QByteArray>
#include <QtCore/QDateTime>
#include <QtCore/QString>

#include <expected>
#include <functional>
#include <optional>
#include <utility>

#include <sys/types.h>

namespace wf::platform {

/// One freedesktop Trash folder: "files/" holds the trashed items, "info/<name>.trashinfo"
/// says where each came from and when. Either the home Trash ("$XDG_DATA_HOME/Trash", whose
/// paths are absolute) or the Trash at the top of a volume ("$topdir/.Trash/$uid" or
/// "$topdir/.Trash-$uid", whose paths are relative to $topdir).
///
/// Which Trash an item goes to is the caller's choice (it needs the mount table); this class
/// checks and makes the folders, writes the info file and moves the item, never across file
/// systems. Paths are canonical (platform::canonicalPath). Any thread; blocks on the disk.
class Trash
{
public:
    /// The home Trash at `root`.
    static Trash home(const QString &root);
    /// The Trash of this user at the top of the volume mounted at `topdir`:
    /// "$topdir/.Trash/$uid" when "$topdir/.Trash" is a real folder (not a link) with the
    /// sticky bit ("$uid" made with mode 0700 when missing; it must then be a real folder owned
    /// by `uid`), else "$topdir/.Trash-$uid" (made with mode 0700 when missing; a real folder
    /// owned by `uid`). ENOTSUP when neither can be made or trusted. Does not make "files/" and
    /// "info/" (prepare() does).
    static std::expected<Trash, PosixError> topDirectory(const QString &topdir, uid_t uid);
    /// The Trash that holds `filesFolder` as its "files/" folder, with the top directory its
    /// relative paths start from (none for a folder of neither top-directory form, which is
    /// taken as a home Trash). Pure.
    static Trash holdingFilesFolder(const QString &filesFolder, uid_t uid);

    QString root() const { return m_root; }
    QString filesFolder() const;
    QString infoFolder() const;
    /// The volume's top directory for a top-directory Trash; nothing for the home Trash.
    std::optional<QString> topdir() const { return m_topdir; }

    /// Makes the root (home Trash only, mode 0700) and "files/" and "info/" (mode 0700) when
    /// missing; each must then be a real folder.
    std::expected<void, PosixError> prepare() const;

    /// Splits a name into stem and extension for the numbered names "stem 2.ext".
    using NameSplit = std::function<std::pair<QString, QString>(const QString &name)>;

    /// Moves the item at `path` (a link is moved as the link) into "files/" under its own name,
    /// else "stem 2.ext", "stem 3.ext", …, and answers its path there. The info file is made
    /// first with O_EXCL, which claims the name; the item is then renamed without replacing
    /// anything. When the rename fails the info file is removed again: EEXIST under "files/"
    /// tries the next name, any other error is answered (EXDEV as ENOTSUP: this Trash cannot
    /// take the item). A name that is not UTF-8 is trashed like any other: its info file's
    /// `Path=` is percent-encoded byte for byte, as the Trash's rules write it. `deleted` is the time written to the info file (local time).
    /// `attempts`, when given, hears of each name tried just before its info file claims it,
    /// and again once it is known whether the item moved there.
    struct Attempts {
        std::function<void(const QString &from, const QString &to)> before;
        std::function<void(const QString &from, const QString &to, bool moved)> after;
    };
    std::expected<QString, PosixError> moveIn(const QString &path, const NameSplit &split,
                                              const QDateTime &deleted = QDateTime::currentDateTime(),
                                              const Attempts &attempts = {}) const;

    /// The info file of the item named `name` in "files/".
    QString infoPath(const QString &name) const;
    /// Where the item named `name` in "files/" came from, read from its info file; nothing when
    /// there is none or it cannot be trusted.
    std::optional<QString> originalPath(const QString &name) const;
    /// Removes the info file of the item named `name`; true when it is gone.
    bool removeInfo(const QString &name) const;

    /// The text of an info file: "[Trash Info]", "Path=" (percent-encoded, "/" kept) and
    /// "DeletionDate=YYYY-MM-DDThh:mm:ss". `pathField` is the path as written there.
    static QByteArray infoText(const QString &pathField, const QDateTime &deleted);
    /// The original path an info file's text names: an absolute "Path=" as it is, a relative
    /// one joined to `topdir`, where it must stay beneath; nothing for a text without a
    /// "[Trash Info]" group and a usable "Path=", for a relative path without `topdir`, and for
    /// a path that would leave it. Pure.
    static std::optional<QString> parseOriginalPath(const QByteArray &text, const std::optional<QString> &topdir);

    /// Whether a real folder is at `path` (a link to one is not); with `sticky` it must also
    /// have the sticky bit.
    static bool isRealFolder(const QString &path, bool sticky = false);
    /// Whether a real folder owned by `uid` is at `path`.
    static bool isOwnedFolder(const QString &path, uid_t uid);

    /// Runs after the info file is written and before the item is renamed (tests).
    static void setBeforeMoveForTesting(std::function<void(const QString &from, const QString &to)> hook);

private:
    Trash(QString root, std::optional<QString> topdir) : m_root(std::move(root)), m_topdir(std::move(topdir)) { }

    QString m_root;
    std::optional<QString> m_topdir;
};

/// Whether a failure to trash means that the item's volume has no usable Trash: ENOTSUP
/// (EOPNOTSUPP has the same value on Linux).
bool isTrashUnsupported(const PosixError &error);
/// Whether a failure is a refusal for lack of permission: EPERM or EACCES.
bool isPermissionDenied(const PosixError &error);

} // namespace wf::platform
