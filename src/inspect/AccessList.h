#pragma once

#include "inspect/SharingAccess.h"
#include "platform/PosixError.h"

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QUrl>

#include <expected>
#include <functional>

namespace wf {

/// One named entry of an item's access list: a person or a group other than the owner and the
/// owning group, and what it may do.
struct ACLEntry {
    enum class Kind { user, group };

    int index = 0;            ///< its position in the list as read
    Kind kind = Kind::user;
    QString name;             ///< the account or group name, else the id in decimal
    quint32 qualifier = 0;    ///< the uid or gid
    SharingAccess access = SharingAccess::noAccess;

    /// "user" or "group".
    QString kindText() const;
    /// "index:kind:name", unique within one reading.
    QString id() const;

    friend bool operator==(const ACLEntry &, const ACLEntry &) = default;
};

/// An item's POSIX access list, read and changed through libacl. Every call may block on disk
/// or a network file system: never on the GUI thread. Any thread.
///
/// No call follows a link: each opens the item with O_PATH | O_NOFOLLOW, refuses a link (ELOOP)
/// or an item that is no longer the one its status read found (ESTALE), and acts on the
/// descriptor, so a link swapped in at any moment is never followed to its target.
struct AccessList {
    /// The named user entries, then the named group entries, in libacl's order. Each level is
    /// what the entry really grants: its rights limited by the mask.
    QList<ACLEntry> entries;
    /// The file system keeps no access lists (ENOTSUP): nothing can be added.
    bool unsupported = false;
    /// With named entries, the mode's group bits are the mask; these are the owning group's own
    /// rights, what the Group row shows and changes. Nothing for a list without a mask.
    std::optional<quint32> owningGroupRights{};

    /// Fails with the errno and its text (ENOENT, EACCES, ELOOP for a link …).
    static std::expected<AccessList, platform::PosixError> read(const QUrl &url);

    /// The outcome of a change: nothing, else the text to show in `description` (the system's
    /// text for the errno, or one of ours with code 0).
    using Result = std::expected<void, platform::PosixError>;

    /// Gives `name` (an account, or a group for Kind::group) the level's rights; a person who
    /// already has an entry has it changed instead.
    static Result add(const QUrl &url, ACLEntry::Kind kind, const QString &name, SharingAccess level);
    /// Sets the entry of that kind and qualifier (never its printed index) to the level.
    static Result change(const QUrl &url, const ACLEntry &entry, SharingAccess level);
    /// Takes out the entry of that kind and qualifier; one already gone is success.
    static Result remove(const QUrl &url, const ACLEntry &entry);
    /// Writes the twelve mode bits. With an extended list, the owner, owning group and others
    /// entries take the new bits and the mask is recalculated, so named entries keep their
    /// rights; otherwise one chmod.
    static Result writeMode(const QUrl &url, quint32 mode);

    /// Rights for one person or group, as a folder's entries are handed down.
    struct Grant {
        ACLEntry::Kind kind = ACLEntry::Kind::user;
        quint32 qualifier = 0;
        quint32 rights = 0; ///< read 4, write 2, execute 1
        friend bool operator==(const Grant &, const Grant &) = default;
    };
    /// Gives the item open at `fd` (an O_PATH descriptor of anything but a link) the twelve
    /// mode bits and the grants: one list write holding the nine bits and the entries (an entry
    /// of the same person is replaced, others stay), then a chmod only where special bits must
    /// change. Without grants, one chmod. A file system without lists gets the mode, and the
    /// call fails with ENOTSUP when there were grants to give.
    static Result writeModeAndGrants(int fd, quint32 mode, const QList<Grant> &grants);

    /// Hooks for tests, process-wide (nullptr restores the default). `afterStatusRead` runs
    /// between a change's status read and its open, with the item's path (to swap the item);
    /// `beforeWrite` runs just before the list or the mode is written and may refuse the write
    /// with an errno.
    static void setAfterStatusReadHook(std::function<void(const QByteArray &path)> hook);
    static void setBeforeWriteHook(std::function<int()> hook);
};

} // namespace wf
