#pragma once

#include "inspect/AccessList.h"
#include "inspect/PermissionFlag.h"
#include "inspect/SharingAccess.h"
#include "model/FileItem.h"

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace wf {

/// The state and steps of the Sharing tab of a Get Info window, without widgets: who may read
/// and write the item, its access entries, and the writes that change them. GUI thread only;
/// every read and write of the disk runs on the user-initiated pool, one at a time in the order
/// asked, so two quick changes never undo each other.
class PropertiesSharingModel : public QObject
{
    Q_OBJECT
public:
    /// What the tab shows for the item.
    enum class Content {
        local,       ///< rows, entries, warnings, banner and the action bar
        server,      ///< a server item whose listing carries a mode: rows, warnings, banner
        serverNote,  ///< another server item or a phone item: a note, no load
        linkNote,    ///< a symbolic link: its permissions are its target's; no controls
        archiveNote, ///< an entry inside an archive: no permissions; a note
    };

    /// Owner, group and the bits a reading gave (a local read, or a server listing).
    struct Info {
        QString ownerName; ///< the account name, or the uid in decimal; "—" from a listing without one
        QString groupName;
        bool isDirectory = false;
        quint32 specialBits = 0;
        friend bool operator==(const Info &, const Info &) = default;
    };

    explicit PropertiesSharingModel(const FileItem &item, QObject *parent = nullptr);
    ~PropertiesSharingModel() override;

    const FileItem &item() const { return m_item; }
    Content content() const { return m_content; }
    /// The nine bits as the rows show them; nothing until a local read has arrived, or after one
    /// failed: the rows show "—" and offer no change.
    std::optional<quint32> mode() const { return m_mode; }
    const std::optional<Info> &info() const { return m_info; }
    const std::optional<QString> &writeError() const { return m_writeError; }
    /// More about the error, for the banner's tooltip: for Apply to enclosed, up to ten of the
    /// items that could not be changed as "path: reason", one a line. Empty otherwise.
    const QString &writeErrorDetail() const { return m_writeErrorDetail; }
    const QList<ACLEntry> &aclEntries() const { return m_aclEntries; }
    /// The item's file system keeps no access lists: nobody can be added.
    bool listsUnsupported() const { return m_listsUnsupported; }
    /// The mode last known to be on a server item; a failed server write falls back to it.
    quint32 appliedMode() const { return m_appliedMode; }

    /// A read or write is under way or waiting its turn.
    bool isWorking() const { return m_draining; }

    /// Reads a local item's attributes and access list (again); nothing for other content.
    void load();

    /// The level of one class (shift 6 owner, 3 group, 0 others); nothing before the read.
    std::optional<SharingAccess> access(int shift) const;
    /// Sets one class's triple to the level's rights and applies the mode. Nothing happens
    /// before the read has arrived. The item's special bits are kept.
    void setAccess(SharingAccess level, int shift);
    /// Flips one bit (4, 2 or 1 at the shift) and applies the mode; nothing before the read.
    void toggleBit(quint32 bit, int shift);
    /// Writes the nine bits with the item's special bits, locally or through the server.
    void applyMode();

    QString ownerTitle() const;
    QString groupTitle() const;
    QList<PermissionFlag> flags() const;
    /// The names Add person leaves out: the owner and everyone already listed.
    QStringList excludedNames() const;

    /// Whether Apply to enclosed is offered: a local folder whose attributes have been read.
    bool canApplyToEnclosed() const;
    /// Apply to enclosed is under way.
    bool isApplyingToEnclosed() const { return m_applying; }
    /// Gives everything inside the folder the folder's nine bits and entries (see
    /// EnclosedPermissions), with the mode and entries shown now. Nothing is read again and
    /// nothing is posted; the banner tells how it went. A second call while one runs does
    /// nothing.
    void applyToEnclosed();

    void addPerson(const QString &name);
    void changeEntry(const ACLEntry &entry, SharingAccess level);
    void removeEntry(const ACLEntry &entry);

    /// Runs on the pool before each local read, for tests that hold a read back.
    static void setReadHookForTesting(std::function<void()> hook);

Q_SIGNALS:
    void contentChanged();
    void modeChanged();
    void infoChanged();
    void writeErrorChanged();
    void aclEntriesChanged();
    void appliedModeChanged();
    void applyingToEnclosedChanged();
    /// isWorking() turned false: everything asked has been done.
    void idle();

private:
    struct Reading;
    using Step = std::function<QCoro::Task<>()>;

    void enqueue(Step step);
    QCoro::Task<> drain();
    QCoro::Task<> readStep();
    QCoro::Task<> writeModeStep(quint32 value);
    QCoro::Task<> serverModeStep(quint32 value, quint32 nineBits);
    QCoro::Task<> listStep(std::function<AccessList::Result()> change);
    QCoro::Task<> enclosedStep(quint32 folderMode, QList<ACLEntry> entries);

    void setMode(std::optional<quint32> mode);
    void setWriteError(std::optional<QString> error, QString detail = {});

    FileItem m_item;
    Content m_content = Content::local;
    std::optional<quint32> m_mode;
    std::optional<Info> m_info;
    std::optional<QString> m_writeError;
    QString m_writeErrorDetail;
    bool m_applying = false;
    QList<ACLEntry> m_aclEntries;
    bool m_listsUnsupported = false;
    quint32 m_appliedMode = 0;
    QList<Step> m_queue;
    bool m_draining = false;
};

} // namespace wf
