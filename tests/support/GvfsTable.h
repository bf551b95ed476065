#pragma once

// A mount table with GVfs's FUSE root at `root` over a plain root file system, installed as the
// shared one with the GVfs shares a test gives, and both taken away again at the end.

#include "model/MountTable.h"
#include "platform/GvfsMounts.h"
#include "support/TestSupport.h"

namespace wf::test {

class GvfsTable
{
public:
    explicit GvfsTable(const QString &root)
        : m_root(root)
        , m_table(m_tree.file(QStringLiteral("mountinfo"),
                              (QStringLiteral("28 1 254:0 / / rw - ext4 /dev/vda rw\n46 28 0:46 / ") + root
                               + QStringLiteral(" rw - fuse.gvfsd-fuse gvfsd-fuse rw\n")).toUtf8()))
    {
        MountTable::setShared(&m_table);
    }
    ~GvfsTable()
    {
        if (platform::GvfsMounts *gvfs = platform::GvfsMounts::shared())
            gvfs->setMountsForTesting({});
        MountTable::setShared(nullptr);
    }
    GvfsTable(const GvfsTable &) = delete;
    GvfsTable &operator=(const GvfsTable &) = delete;

    /// The shares GVfs serves from now on; false without GVfs's list (no application object).
    bool setShares(const QList<platform::GvfsMounts::Mount> &shares)
    {
        platform::GvfsMounts *gvfs = platform::GvfsMounts::shared();
        if (!gvfs)
            return false;
        gvfs->setMountsForTesting(shares);
        return true;
    }
    MountTable &table() { return m_table; }

    /// An smb share as GVfs lists it, its folder below the root ("smb-share:server=…,share=…").
    platform::GvfsMounts::Mount smbShare(const QString &server, const QString &share) const
    {
        platform::GvfsMounts::Mount mount;
        mount.id = QStringLiteral(":1.2 /org/gtk/vfs/mount/") + server + u'/' + share;
        mount.type = QStringLiteral("smb-share");
        mount.fuseFolder = (m_root + QStringLiteral("/smb-share:server=") + server + QStringLiteral(",share=") + share).toUtf8();
        mount.spec = {{QStringLiteral("server"), server.toUtf8()}, {QStringLiteral("share"), share.toUtf8()}};
        return mount;
    }

private:
    QString m_root;
    TempTree m_tree;
    MountTable m_table;
};

} // namespace wf::test
