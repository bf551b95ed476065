/*
 * Holds an item's owner, mode and access entries and carries out changes to them one after
 * another. A request the content kind allows becomes a step in m_queue, and drain() finishes each
 * step before taking the next. Local steps do their disk work on a thread pool and update members
 * back on the GUI thread; server steps go through the session registry. A mode change shows in
 * m_mode at once and is written later, so a failed write restores the rows, by a new read locally
 * or from m_appliedMode on a server. Steps recheck a QPointer after waiting, because the model may
 * be deleted meanwhile.
 */
#include "inspect/PropertiesSharingModel.h"

#include "archives/ArchiveBrowser.h"
#include "inspect/AccountNames.h"
#include "inspect/EnclosedPermissions.h"
#include "inspect/FileSystemAttributes.h"
#include "model/locations/RemoteUrl.h"
#include "platform/NotificationCenter.h"
#include "platform/Paths.h"
#include "platform/PosixError.h"
#include "platform/ThreadPools.h"
#include "remote/RemoteFailure.h"
#include "remote/RemoteSessionRegistry.h"

#include <QtCore/QLocale>
#include <QtCore/QMutex>
#include <QtCore/QPointer>

#include <QCoro/QCoroFuture>

namespace wf {

namespace {

// Guards g_readHook, which is set by the test's thread and read on pool threads.
QMutex g_readHookMutex;
std::function<void()> g_readHook;

constexpr QStringView kDash = u"—";

PropertiesSharingModel::Content contentOf(const FileItem &item)
{
    using Content = PropertiesSharingModel::Content;
    // Tested first, so an archive entry never reaches the local or server cases.
    if (ArchiveBrowser::isEntryURL(item.url))
        return Content::archiveNote;
    if (item.url.isLocalFile())
        return item.isSymlink ? Content::linkNote : Content::local;
    // Content::server promises that posixMode has a value; the constructor dereferences it on that
    // promise.
    if (isInAppRemote(item.url) && !isDeviceLocation(item.url) && item.posixMode.has_value())
        return Content::server;
    return Content::serverNote;
}

} // namespace

/// What one local read found, handed from the pool to the GUI thread.
struct PropertiesSharingModel::Reading {
    // The error values here only stand until the read fills them in. A failed attribute read
    // returns with info and list untouched, and a link leaves list untouched, so readStep() must
    // deal with both before it looks at list.
    std::expected<FileSystemAttributes, int> attributes = std::unexpected(EINVAL);
    std::optional<Info> info;
    std::expected<AccessList, platform::PosixError> list = std::unexpected(platform::PosixError{});
};

PropertiesSharingModel::PropertiesSharingModel(const FileItem &item, QObject *parent)
    : QObject(parent)
    , m_item(item)
    , m_content(contentOf(item))
{
    if (m_content != Content::server)
        return;
    // A server item's facts are its listing's: nothing to wait for.
    const quint32 listed = quint32(*m_item.posixMode);
    // The listed mode is split in two: 02755 gives special bits 02000 here and 0755 for the rows.
    // Higher bits, such as a file type, are dropped.
    m_info = Info{m_item.owner.has_value() ? *m_item.owner : kDash.toString(),
                  m_item.group.has_value() ? *m_item.group : kDash.toString(), m_item.isDirectory, listed & 07000};
    m_mode = listed & 0777;
    // Starts equal to m_mode, so that even a first failed write has a mode to return to.
    m_appliedMode = listed & 0777;
}

PropertiesSharingModel::~PropertiesSharingModel() = default;

void PropertiesSharingModel::setReadHookForTesting(std::function<void()> hook)
{
    const QMutexLocker lock(&g_readHookMutex);
    g_readHook = std::move(hook);
}

void PropertiesSharingModel::load()
{
    if (m_content != Content::local)
        return;
    enqueue([this] { return readStep(); });
}

std::optional<SharingAccess> PropertiesSharingModel::access(int shift) const
{
    if (!m_mode)
        return std::nullopt;
    // Shifts the class's three bits down to the bottom: 0640 with shift 3 gives 4.
    return sharingAccessOf((*m_mode >> shift) & 07);
}

void PropertiesSharingModel::setAccess(SharingAccess level, int shift)
{
    if (!m_mode || !m_info || (m_content != Content::local && m_content != Content::server))
        return;
    const quint32 triple = rights(level, m_info->isDirectory);
    // Clears the class's triple, then puts the new one in: 0644 with triple 6 at shift 3 becomes
    // 0604, then 0664. The other two classes keep their bits.
    setMode((*m_mode & ~(07u << shift)) | (triple << shift));
    applyMode();
}

void PropertiesSharingModel::toggleBit(quint32 bit, int shift)
{
    if (!m_mode || !m_info || (m_content != Content::local && m_content != Content::server))
        return;
    // Exclusive-or flips the bit, so the same call twice restores the mode: 0644 with bit 2 at
    // shift 3 gives 0664, then 0644 again.
    setMode(*m_mode ^ ((bit & 07) << shift));
    applyMode();
}

void PropertiesSharingModel::applyMode()
{
    if (!m_mode || !m_info)
        return;
    // The special bits go back as they were read: a row that changes who may read must not
    // drop a folder's sticky or set-group-ID bit.
    const quint32 value = m_info->specialBits | (*m_mode & 0777);
    // The value is captured now, so a later change to m_mode does not alter a write already
    // waiting; it queues its own.
    if (m_content == Content::local)
        enqueue([this, value] { return writeModeStep(value); });
    else if (m_content == Content::server)
        enqueue([this, value, nine = *m_mode & 0777] { return serverModeStep(value, nine); });
}

QString PropertiesSharingModel::ownerTitle() const
{
    if (!m_info)
        return kDash.toString();
    // Only a local owner is compared with the current account: the same name on a server need not
    // be the same person.
    if (m_content == Content::local && m_info->ownerName == currentAccountName())
        //: Sharing tab: the owner row when the owner is the person using Wrenfold; %1 is their name
        return tr("%1 (Me)").arg(m_info->ownerName);
    return m_info->ownerName;
}

QString PropertiesSharingModel::groupTitle() const
{
    return m_info ? m_info->groupName : kDash.toString();
}

QList<PermissionFlag> PropertiesSharingModel::flags() const
{
    // Before a read the flags are worked out for mode 0 without special bits, as for a non-folder.
    return permissionFlags(m_mode.value_or(0), m_info ? m_info->specialBits : 0, m_info && m_info->isDirectory);
}

QStringList PropertiesSharingModel::excludedNames() const
{
    QStringList names;
    for (const ACLEntry &entry : m_aclEntries)
        names.append(entry.name);
    if (m_info)
        names.append(m_info->ownerName);
    return names;
}

void PropertiesSharingModel::addPerson(const QString &name)
{
    if (m_content != Content::local)
        return;
    // The URL is copied because the inner lambda runs on a pool thread, where it must not touch
    // the model's members.
    const QUrl url = m_item.url;
    enqueue([this, url, name] {
        return listStep([url, name] { return AccessList::add(url, ACLEntry::Kind::user, name, SharingAccess::readOnly); });
    });
}

void PropertiesSharingModel::changeEntry(const ACLEntry &entry, SharingAccess level)
{
    if (m_content != Content::local)
        return;
    const QUrl url = m_item.url;
    enqueue([this, url, entry, level] { return listStep([url, entry, level] { return AccessList::change(url, entry, level); }); });
}

void PropertiesSharingModel::removeEntry(const ACLEntry &entry)
{
    if (m_content != Content::local)
        return;
    const QUrl url = m_item.url;
    enqueue([this, url, entry] { return listStep([url, entry] { return AccessList::remove(url, entry); }); });
}

void PropertiesSharingModel::enqueue(Step step)
{
    m_queue.append(std::move(step));
    // A running drain() picks the new step up itself; starting a second one would let two steps
    // overlap. QCoro tasks start at once, so with nothing running the step begins inside this
    // call.
    if (!m_draining)
        drain();
}

QCoro::Task<> PropertiesSharingModel::drain()
{
    m_draining = true;
    QPointer<PropertiesSharingModel> self(this);
    // self must be tested before m_queue: the model may have been deleted during the last step,
    // and its queue with it.
    while (self && !m_queue.isEmpty()) {
        const Step step = m_queue.takeFirst();
        QCoro::Task<> running = step();
        co_await running;
    }
    if (self) {
        // Cleared before the signal, so a slot that asks for more work from idle() starts a new
        // drain.
        m_draining = false;
        Q_EMIT idle();
    }
}

QCoro::Task<> PropertiesSharingModel::readStep()
{
    QPointer<PropertiesSharingModel> self(this);
    // Each read begins by clearing the banner. Steps that read again must therefore set their own
    // error after readStep() returns, or it would be lost.
    setWriteError(std::nullopt);
    const QUrl url = m_item.url;
    // The future is held in a local: GCC 12 mishandles temporaries inside a co_await expression.
    QFuture<Reading> pending = platform::ThreadPools::run(platform::ThreadPools::userInitiated(), [url] {
        {
            std::function<void()> hook;
            {
                // The hook is copied under the lock and called after its release, so a hook that
                // blocks does not also block setReadHookForTesting().
                const QMutexLocker lock(&g_readHookMutex);
                hook = g_readHook;
            }
            if (hook)
                hook();
        }
        Reading reading;
        reading.attributes = fileSystemAttributes(url);
        if (!reading.attributes)
            return reading;
        const FileSystemAttributes &a = *reading.attributes;
        // An id without an account name is shown as its number, such as "1001".
        reading.info = Info{accountName(a.uid).value_or(QString::number(a.uid)), groupName(a.gid).value_or(QString::number(a.gid)),
                            a.isDirectory, a.specialBits};
        if (!a.isSymlink)
            reading.list = AccessList::read(url);
        return reading;
    });
    const Reading reading = co_await pending;
    // The pool work used only the URL and the hook, so it can outlive the model; from here on
    // members are used, so the model must still exist.
    if (!self)
        co_return;
    if (!reading.attributes) {
        // Nothing is known: no made-up owner or bits to write back.
        m_info.reset();
        Q_EMIT infoChanged();
        setMode(std::nullopt);
        setWriteError(platform::PosixError::fromErrno(reading.attributes.error()).description);
        co_return;
    }
    if (reading.attributes->isSymlink) {
        // Swapped for a link since it was listed: its permissions are its target's.
        m_content = Content::linkNote;
        Q_EMIT contentChanged();
        co_return;
    }
    if (m_info != reading.info) {
        m_info = reading.info;
        Q_EMIT infoChanged();
    }
    quint32 bits = reading.attributes->permissionBits;
    // With a POSIX access list that has a mask, the mode's group bits show the mask, not the
    // owning group's own rights. Mode 0664 with owning group rights 4 is therefore shown as 0644.
    if (reading.list && reading.list->owningGroupRights)
        bits = (bits & ~070u) | (*reading.list->owningGroupRights << 3);
    setMode(bits);
    const QList<ACLEntry> entries = reading.list ? reading.list->entries : QList<ACLEntry>();
    const bool unsupported = reading.list && reading.list->unsupported;
    // Entries and the unsupported flag share one signal, so both are stored before it is emitted.
    if (entries != m_aclEntries || unsupported != m_listsUnsupported) {
        m_aclEntries = entries;
        m_listsUnsupported = unsupported;
        Q_EMIT aclEntriesChanged();
    }
    if (!reading.list)
        setWriteError(reading.list.error().description);
}

QCoro::Task<> PropertiesSharingModel::writeModeStep(quint32 value)
{
    QPointer<PropertiesSharingModel> self(this);
    const QUrl url = m_item.url;
    QFuture<AccessList::Result> pending =
        platform::ThreadPools::run(platform::ThreadPools::userInitiated(), [url, value] { return AccessList::writeMode(url, value); });
    const AccessList::Result result = co_await pending;
    if (!self)
        co_return;
    // m_mode already holds the written bits, because setAccess() and toggleBit() set it before
    // queueing, so success needs no new read.
    if (result) {
        setWriteError(std::nullopt);
        co_return;
    }
    // The rows show the item's real state again, under the reason.
    co_await readStep();
    if (self)
        setWriteError(result.error().description);
}

QCoro::Task<> PropertiesSharingModel::serverModeStep(quint32 value, quint32 nineBits)
{
    // Unlike a local write, a failure here is not followed by a read: the rows go back to
    // m_appliedMode, which moves only when the server has accepted a mode.
    QPointer<PropertiesSharingModel> self(this);
    const QUrl url = m_item.url;
    QFuture<std::expected<void, RemoteError>> pending = RemoteSessionRegistry::shared().setPermissions(url, int(value));
    const std::expected<void, RemoteError> result = co_await pending;
    if (!self)
        co_return;
    if (!result) {
        setMode(m_appliedMode);
        setWriteError(RemoteFailure::oneLine(result.error()));
        co_return;
    }
    // nineBits comes separately because value also carries the special bits, which m_appliedMode
    // leaves out.
    if (m_appliedMode != nineBits) {
        m_appliedMode = nineBits;
        Q_EMIT appliedModeChanged();
    }
    setWriteError(std::nullopt);
    // The notification carries the parent folder, not the item: for /docs/a.txt it is /docs.
    platform::NotificationCenter::shared().post(QStringLiteral("Wrenfold.fileAttributesChanged"),
                                                QVariant::fromValue(url.adjusted(QUrl::RemoveFilename | QUrl::StripTrailingSlash)));
}

QCoro::Task<> PropertiesSharingModel::listStep(std::function<AccessList::Result()> change)
{
    QPointer<PropertiesSharingModel> self(this);
    QFuture<AccessList::Result> pending = platform::ThreadPools::run(platform::ThreadPools::userInitiated(), std::move(change));
    const AccessList::Result result = co_await pending;
    if (!self)
        co_return;
    // Reads again after success and failure alike, since the entries shown come only from a
    // reading and are never edited in place.
    co_await readStep();
    if (self)
        setWriteError(result ? std::nullopt : std::optional<QString>(result.error().description));
}

void PropertiesSharingModel::setMode(std::optional<quint32> mode)
{
    // Only the signal is held back for an unchanged mode; setAccess() still goes on to
    // applyMode().
    if (m_mode == mode)
        return;
    m_mode = mode;
    Q_EMIT modeChanged();
}

void PropertiesSharingModel::setWriteError(std::optional<QString> error, QString detail)
{
    // The detail is compared too, so the same message with other failed items still updates.
    // Callers that pass no detail clear the earlier one.
    if (m_writeError == error && m_writeErrorDetail == detail)
        return;
    m_writeError = std::move(error);
    m_writeErrorDetail = std::move(detail);
    Q_EMIT writeErrorChanged();
}

bool PropertiesSharingModel::canApplyToEnclosed() const
{
    // applyToEnclosed() dereferences m_mode relying on this check.
    return m_content == Content::local && m_info && m_info->isDirectory && m_mode;
}

void PropertiesSharingModel::applyToEnclosed()
{
    if (!canApplyToEnclosed() || m_applying)
        return;
    // Set when asked for, not when the step's turn comes, so a second request is refused while the
    // first still waits in the queue.
    m_applying = true;
    Q_EMIT applyingToEnclosedChanged();
    // Mode and entries are captured as shown now; changes made while the step waits do not reach
    // the enclosed items. The folder's special bits are left out.
    enqueue([this, folderMode = *m_mode & 0777, entries = m_aclEntries] { return enclosedStep(folderMode, entries); });
}

QCoro::Task<> PropertiesSharingModel::enclosedStep(quint32 folderMode, QList<ACLEntry> entries)
{
    QPointer<PropertiesSharingModel> self(this);
    const QString folder = platform::localPath(m_item.url).value_or(QString());
    QFuture<EnclosedPermissions::Report> pending = platform::ThreadPools::run(
        platform::ThreadPools::userInitiated(), [folder, folderMode, entries] { return EnclosedPermissions::apply(folder, folderMode, entries); });
    const EnclosedPermissions::Report report = co_await pending;
    if (!self)
        co_return;
    m_applying = false;
    Q_EMIT applyingToEnclosedChanged();
    if (report.folderUnreadable) {
        setWriteError(tr("Couldn’t read the folder’s contents."));
    } else if (!report.failures.isEmpty()) {
        const QLocale locale;
        QStringList lines;
        // The tooltip stops at ten lines while the message counts them all: 25 failures give "25"
        // and ten lines.
        for (qsizetype i = 0; i < report.failures.size() && i < 10; ++i)
            lines.append(report.failures[i].first + QStringLiteral(": ") + report.failures[i].second);
        //: Sharing tab banner after Apply to enclosed: %1 items of those reached (plural-aware) could not be changed
        setWriteError(tr("Couldn’t change %1 of %Ln items.", nullptr, int(report.reached))
                          .arg(locale.toString(qlonglong(report.failures.size()))),
                      lines.join(u'\n'));
    } else {
        setWriteError(std::nullopt);
    }
}

} // namespace wf
