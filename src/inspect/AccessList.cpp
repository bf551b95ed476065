#include "inspect/AccessList.h"

#include "inspect/AccountNames.h"
#include "platform/Paths.h"

#include <QtCore/QCoreApplication>

#include <cerrno>
#include <mutex>
#include <optional>
#include <vector>

#include <acl/libacl.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/acl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace wf {

namespace {

std::mutex g_hookMutex;
std::function<void(const QByteArray &)> g_afterStatusRead;
std::function<int()> g_beforeWrite;

platform::PosixError failure(int code)
{
    if (code == 0)
        return {0, QCoreApplication::translate("AccessList", "Couldn’t change permissions.")};
    return platform::PosixError::fromErrno(code);
}

void runAfterStatusRead(const QByteArray &path)
{
    std::function<void(const QByteArray &)> hook;
    {
        const std::lock_guard lock(g_hookMutex);
        hook = g_afterStatusRead;
    }
    if (hook)
        hook(path);
}

int runBeforeWrite()
{
    std::function<int()> hook;
    {
        const std::lock_guard lock(g_hookMutex);
        hook = g_beforeWrite;
    }
    return hook ? hook() : 0;
}

/// An item opened without following a link, that is still the item its status read found.
class OpenItem
{
public:
    OpenItem() = default;
    OpenItem(const OpenItem &) = delete;
    OpenItem &operator=(const OpenItem &) = delete;
    OpenItem(OpenItem &&other) noexcept : m_fd(std::exchange(other.m_fd, -1)), m_status(other.m_status) {}
    ~OpenItem()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }

    static std::expected<OpenItem, int> open(const QUrl &url)
    {
        const std::optional<QString> path = url.isLocalFile() ? platform::localPath(url) : std::nullopt;
        const std::optional<QByteArray> native = path ? platform::nativePath(*path) : std::nullopt;
        if (!native)
            return std::unexpected(EINVAL);
        struct stat before {};
        if (::lstat(native->constData(), &before) != 0)
            return std::unexpected(errno);
        if (S_ISLNK(before.st_mode))
            return std::unexpected(ELOOP);
        runAfterStatusRead(*native);
        OpenItem item;
        // O_PATH with O_NOFOLLOW opens a link itself rather than failing: the status read of the
        // descriptor tells.
        item.m_fd = ::open(native->constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
        if (item.m_fd < 0)
            return std::unexpected(errno);
        if (::fstat(item.m_fd, &item.m_status) != 0)
            return std::unexpected(errno);
        if (S_ISLNK(item.m_status.st_mode))
            return std::unexpected(ELOOP);
        if (item.m_status.st_dev != before.st_dev || item.m_status.st_ino != before.st_ino)
            return std::unexpected(ESTALE);
        return item;
    }

    /// The descriptor's own path: calls through it reach the opened inode, never a link.
    QByteArray procPath() const { return "/proc/self/fd/" + QByteArray::number(m_fd); }
    const struct stat &status() const { return m_status; }
    bool isDirectory() const { return S_ISDIR(m_status.st_mode); }
    int refreshStatus() { return ::fstat(m_fd, &m_status) == 0 ? 0 : errno; }
    int fileSystemStatus(struct statfs &volume) const { return ::fstatfs(m_fd, &volume) == 0 ? 0 : errno; }

private:
    int m_fd = -1;
    struct stat m_status {};
};

struct AclHandle {
    acl_t acl = nullptr;
    AclHandle() = default;
    AclHandle(const AclHandle &) = delete;
    AclHandle &operator=(const AclHandle &) = delete;
    AclHandle(AclHandle &&other) noexcept : acl(std::exchange(other.acl, nullptr)) {}
    ~AclHandle()
    {
        if (acl)
            ::acl_free(acl);
    }
};

quint32 permBits(acl_entry_t entry)
{
    acl_permset_t permset = nullptr;
    if (::acl_get_permset(entry, &permset) != 0)
        return 0;
    return (::acl_get_perm(permset, ACL_READ) == 1 ? 04 : 0) | (::acl_get_perm(permset, ACL_WRITE) == 1 ? 02 : 0)
        | (::acl_get_perm(permset, ACL_EXECUTE) == 1 ? 01 : 0);
}

int setPermBits(acl_entry_t entry, quint32 bits)
{
    acl_permset_t permset = nullptr;
    if (::acl_get_permset(entry, &permset) != 0 || ::acl_clear_perms(permset) != 0)
        return errno;
    if (((bits & 04) && ::acl_add_perm(permset, ACL_READ) != 0) || ((bits & 02) && ::acl_add_perm(permset, ACL_WRITE) != 0)
        || ((bits & 01) && ::acl_add_perm(permset, ACL_EXECUTE) != 0))
        return errno;
    return ::acl_set_permset(entry, permset) == 0 ? 0 : errno;
}

acl_tag_t tagOf(acl_entry_t entry)
{
    acl_tag_t tag = ACL_UNDEFINED_TAG;
    ::acl_get_tag_type(entry, &tag);
    return tag;
}

std::optional<quint32> qualifierOf(acl_entry_t entry)
{
    void *qualifier = ::acl_get_qualifier(entry);
    if (!qualifier)
        return std::nullopt;
    // uid_t and gid_t are both 32-bit unsigned on Linux.
    const quint32 id = *static_cast<uid_t *>(qualifier);
    ::acl_free(qualifier);
    return id;
}

template<typename Visit>
void forEachEntry(acl_t acl, Visit visit)
{
    acl_entry_t entry = nullptr;
    for (int found = ::acl_get_entry(acl, ACL_FIRST_ENTRY, &entry); found == 1; found = ::acl_get_entry(acl, ACL_NEXT_ENTRY, &entry))
        visit(entry);
}

std::optional<acl_entry_t> findEntry(acl_t acl, acl_tag_t tag, std::optional<quint32> qualifier = std::nullopt)
{
    std::optional<acl_entry_t> match;
    forEachEntry(acl, [&](acl_entry_t entry) {
        if (!match && tagOf(entry) == tag && (!qualifier || qualifierOf(entry) == qualifier))
            match = entry;
    });
    return match;
}

acl_tag_t tagOf(ACLEntry::Kind kind)
{
    return kind == ACLEntry::Kind::user ? ACL_USER : ACL_GROUP;
}

bool hasNamedEntries(acl_t acl)
{
    return findEntry(acl, ACL_USER) || findEntry(acl, ACL_GROUP);
}

/// Before the mask is recalculated, every entry it limits is cut down to what the mask lets
/// it have, so that the new mask, the union of those entries, grants nobody more than they
/// really had (a chmod g-w leaves the owning group's own entry at rw- under a mask of r--).
int limitByMask(acl_t acl)
{
    const std::optional<acl_entry_t> mask = findEntry(acl, ACL_MASK);
    if (!mask)
        return 0;
    const quint32 limit = permBits(*mask);
    int error = 0;
    forEachEntry(acl, [&](acl_entry_t entry) {
        const acl_tag_t tag = tagOf(entry);
        if (!error && (tag == ACL_USER || tag == ACL_GROUP || tag == ACL_GROUP_OBJ))
            error = setPermBits(entry, permBits(entry) & limit);
    });
    return error;
}

/// A mask only named entries need: with none left it goes, and the owning group's entry is
/// again the mode's group bits.
int settleMask(acl_t &acl)
{
    if (hasNamedEntries(acl))
        return ::acl_calc_mask(&acl) == 0 ? 0 : errno;
    if (const std::optional<acl_entry_t> mask = findEntry(acl, ACL_MASK))
        return ::acl_delete_entry(acl, *mask) == 0 ? 0 : errno;
    return 0;
}

/// The owner, owning group and others entries take the mode's three triples, each entry the
/// mask limits cut down to what it really grants first.
int setClasses(acl_t &acl, quint32 mode)
{
    int error = limitByMask(acl);
    const std::pair<acl_tag_t, quint32> classes[] = {
        {ACL_USER_OBJ, (mode >> 6) & 07}, {ACL_GROUP_OBJ, (mode >> 3) & 07}, {ACL_OTHER, mode & 07}};
    for (const auto &[tag, bits] : classes) {
        const std::optional<acl_entry_t> entry = findEntry(acl, tag);
        if (!error)
            error = entry ? setPermBits(*entry, bits) : EINVAL;
    }
    return error;
}

/// Settles the mask of an edited list (unless editing failed with `error`), checks it and
/// writes it in one call.
AccessList::Result settleAndWrite(const QByteArray &path, acl_t &acl, int error)
{
    if (!error)
        error = settleMask(acl);
    if (error != 0)
        return std::unexpected(failure(error));
    if (::acl_valid(acl) != 0)
        return std::unexpected(failure(0));
    if (const int refused = runBeforeWrite(); refused != 0)
        return std::unexpected(failure(refused));
    if (::acl_set_file(path.constData(), ACL_TYPE_ACCESS, acl) != 0)
        return std::unexpected(failure(errno));
    return {};
}

std::expected<AclHandle, int> readList(const OpenItem &item)
{
    AclHandle handle;
    handle.acl = ::acl_get_file(item.procPath().constData(), ACL_TYPE_ACCESS);
    if (!handle.acl)
        return std::unexpected(errno);
    return handle;
}

/// Reads the item's list afresh, makes one change, settles the mask, checks the list and
/// writes it back in one call.
AccessList::Result changeList(const QUrl &url, const std::function<int(acl_t &, const OpenItem &)> &edit)
{
    std::expected<OpenItem, int> item = OpenItem::open(url);
    if (!item)
        return std::unexpected(failure(item.error()));
    std::expected<AclHandle, int> list = readList(*item);
    if (!list)
        return std::unexpected(failure(list.error()));
    // Creating an entry or a mask may move the list: everything works on the handle's own pointer.
    acl_t &acl = list->acl;
    int error = limitByMask(acl);
    if (!error)
        error = edit(acl, *item);
    return settleAndWrite(item->procPath(), acl, error);
}

int setNamedEntry(acl_t &acl, ACLEntry::Kind kind, quint32 qualifier, quint32 bits)
{
    std::optional<acl_entry_t> entry = findEntry(acl, tagOf(kind), qualifier);
    if (!entry) {
        acl_entry_t created = nullptr;
        if (::acl_create_entry(&acl, &created) != 0 || ::acl_set_tag_type(created, tagOf(kind)) != 0)
            return errno;
        const uid_t id = qualifier;
        if (::acl_set_qualifier(created, &id) != 0)
            return errno;
        entry = created;
    }
    return setPermBits(*entry, bits);
}

std::optional<quint32> idOfName(ACLEntry::Kind kind, const QString &name)
{
    const QByteArray raw = name.toLocal8Bit();
    std::vector<char> buffer(4096);
    for (;;) {
        int error = 0;
        std::optional<quint32> id;
        if (kind == ACLEntry::Kind::user) {
            passwd record{};
            passwd *found = nullptr;
            error = ::getpwnam_r(raw.constData(), &record, buffer.data(), buffer.size(), &found);
            if (error == 0 && found)
                id = found->pw_uid;
        } else {
            group record{};
            group *found = nullptr;
            error = ::getgrnam_r(raw.constData(), &record, buffer.data(), buffer.size(), &found);
            if (error == 0 && found)
                id = found->gr_gid;
        }
        if (error == ERANGE && buffer.size() < (1u << 20)) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        return id;
    }
}

/// Whether the item's file system refuses access lists. A kernel file system says so on a read;
/// a FUSE one answers a read as if the item had none, and hands list writes to its daemon as
/// extended attributes. A read must never change an item, so the check asks the daemon to remove
/// an attribute of a name nobody uses: one that keeps attributes answers that there is none, one
/// that keeps none refuses. Someone else's item answers EPERM or EACCES: taken as keeping lists,
/// and a change then reports the refusal.
bool refusesLists(const OpenItem &item)
{
    const QByteArray path = item.procPath();
    char probe = 0;
    if (::getxattr(path.constData(), "system.posix_acl_access", &probe, 0) >= 0)
        return false;
    if (errno == ENOTSUP)
        return true;
    constexpr decltype(statfs::f_type) kFuseMagic = 0x65735546;
    struct statfs volume {};
    if (item.fileSystemStatus(volume) != 0 || volume.f_type != kFuseMagic)
        return false;
    return ::removexattr(path.constData(), "user.com.fenwickery.wrenfold.no-such-attribute") != 0 && errno == ENOTSUP;
}

QString nameOf(ACLEntry::Kind kind, quint32 id)
{
    const std::optional<QString> name = kind == ACLEntry::Kind::user ? accountName(id) : groupName(id);
    return name.value_or(QString::number(id));
}

} // namespace

QString ACLEntry::kindText() const
{
    return kind == Kind::user ? QStringLiteral("user") : QStringLiteral("group");
}

QString ACLEntry::id() const
{
    return QString::number(index) + u':' + kindText() + u':' + name;
}

std::expected<AccessList, platform::PosixError> AccessList::read(const QUrl &url)
{
    std::expected<OpenItem, int> item = OpenItem::open(url);
    if (!item)
        return std::unexpected(platform::PosixError::fromErrno(item.error()));
    std::expected<AclHandle, int> list = readList(*item);
    if (!list) {
        if (list.error() == ENOTSUP)
            return AccessList{.entries = {}, .unsupported = true};
        return std::unexpected(platform::PosixError::fromErrno(list.error()));
    }
    if (::acl_equiv_mode(list->acl, nullptr) == 0 && refusesLists(*item))
        return AccessList{.entries = {}, .unsupported = true};
    AccessList result;
    const std::optional<acl_entry_t> mask = findEntry(list->acl, ACL_MASK);
    const quint32 limit = mask ? permBits(*mask) : 07;
    if (const std::optional<acl_entry_t> owningGroup = findEntry(list->acl, ACL_GROUP_OBJ); mask && owningGroup)
        result.owningGroupRights = permBits(*owningGroup);
    QList<ACLEntry> users;
    QList<ACLEntry> groups;
    forEachEntry(list->acl, [&](acl_entry_t entry) {
        const acl_tag_t tag = tagOf(entry);
        if (tag != ACL_USER && tag != ACL_GROUP)
            return;
        const std::optional<quint32> qualifier = qualifierOf(entry);
        if (!qualifier)
            return;
        ACLEntry named;
        named.kind = tag == ACL_USER ? ACLEntry::Kind::user : ACLEntry::Kind::group;
        named.qualifier = *qualifier;
        named.name = nameOf(named.kind, *qualifier);
        named.access = sharingAccessOf(permBits(entry) & limit);
        (tag == ACL_USER ? users : groups).append(named);
    });
    result.entries = users + groups;
    for (int i = 0; i < result.entries.size(); ++i)
        result.entries[i].index = i;
    return result;
}

AccessList::Result AccessList::add(const QUrl &url, ACLEntry::Kind kind, const QString &name, SharingAccess level)
{
    const std::optional<quint32> id = idOfName(kind, name);
    if (!id) {
        const QString text = kind == ACLEntry::Kind::user ? QCoreApplication::translate("AccessList", "No user named “%1”.")
                                                          : QCoreApplication::translate("AccessList", "No group named “%1”.");
        return std::unexpected(platform::PosixError{0, text.arg(name)});
    }
    return changeList(url, [&](acl_t &acl, const OpenItem &item) {
        return setNamedEntry(acl, kind, *id, rights(level, item.isDirectory()));
    });
}

AccessList::Result AccessList::change(const QUrl &url, const ACLEntry &entry, SharingAccess level)
{
    return changeList(url, [&](acl_t &acl, const OpenItem &item) {
        return setNamedEntry(acl, entry.kind, entry.qualifier, rights(level, item.isDirectory()));
    });
}

AccessList::Result AccessList::remove(const QUrl &url, const ACLEntry &entry)
{
    return changeList(url, [&](acl_t &acl, const OpenItem &) {
        if (const std::optional<acl_entry_t> found = findEntry(acl, tagOf(entry.kind), entry.qualifier))
            return ::acl_delete_entry(acl, *found) == 0 ? 0 : errno;
        return 0;
    });
}

AccessList::Result AccessList::writeMode(const QUrl &url, quint32 mode)
{
    std::expected<OpenItem, int> item = OpenItem::open(url);
    if (!item)
        return std::unexpected(failure(item.error()));
    const QByteArray path = item->procPath();
    std::expected<AclHandle, int> list = readList(*item);
    const bool extended = list && ::acl_equiv_mode(list->acl, nullptr) == 1;
    if (!list && list.error() != ENOTSUP)
        return std::unexpected(failure(list.error()));
    if (!extended) {
        if (const int error = runBeforeWrite(); error != 0)
            return std::unexpected(failure(error));
        if (::chmod(path.constData(), mode & 07777) != 0)
            return std::unexpected(failure(errno));
        return {};
    }

    acl_t &acl = list->acl;
    int error = setClasses(acl, mode);
    if (const Result written = settleAndWrite(path, acl, error); !written)
        return written;
    // The list cannot carry special bits. A chmod sets them with the nine bits the list now
    // gives (the group bits being the mask), so the mask stays as written.
    if (const int refreshed = item->refreshStatus(); refreshed != 0)
        return std::unexpected(failure(refreshed));
    if ((item->status().st_mode & 07000) != (mode & 07000)) {
        if (::chmod(path.constData(), (mode & 07000) | (item->status().st_mode & 0777)) != 0)
            return std::unexpected(failure(errno));
    }
    return {};
}

AccessList::Result AccessList::writeModeAndGrants(int fd, quint32 mode, const QList<Grant> &grants)
{
    const QByteArray path = "/proc/self/fd/" + QByteArray::number(fd);
    struct stat status {};
    if (::fstat(fd, &status) != 0)
        return std::unexpected(failure(errno));
    if (S_ISLNK(status.st_mode))
        return std::unexpected(failure(ELOOP));
    const auto chmodOnce = [&](quint32 bits) -> Result {
        if (::chmod(path.constData(), bits & 07777) != 0)
            return std::unexpected(failure(errno));
        return {};
    };
    if (grants.isEmpty())
        return chmodOnce(mode);

    AclHandle list;
    list.acl = ::acl_get_file(path.constData(), ACL_TYPE_ACCESS);
    if (!list.acl) {
        const int error = errno;
        if (error == ENOTSUP) {
            if (const Result bits = chmodOnce(mode); !bits)
                return bits;
        }
        return std::unexpected(failure(error));
    }
    acl_t &acl = list.acl;
    int error = setClasses(acl, mode);
    for (const Grant &grant : grants) {
        if (!error)
            error = setNamedEntry(acl, grant.kind, grant.qualifier, grant.rights);
    }
    if (const Result written = settleAndWrite(path, acl, error); !written) {
        if (written.error().code == ENOTSUP) {
            if (const Result bits = chmodOnce(mode); !bits)
                return bits;
        }
        return written;
    }
    if (::fstat(fd, &status) != 0)
        return std::unexpected(failure(errno));
    if ((status.st_mode & 07000) != (mode & 07000))
        return chmodOnce((mode & 07000) | (status.st_mode & 0777));
    return {};
}

void AccessList::setAfterStatusReadHook(std::function<void(const QByteArray &path)> hook)
{
    const std::lock_guard lock(g_hookMutex);
    g_afterStatusRead = std::move(hook);
}

void AccessList::setBeforeWriteHook(std::function<int()> hook)
{
    const std::lock_guard lock(g_hookMutex);
    g_beforeWrite = std::move(hook);
}

} // namespace wf
