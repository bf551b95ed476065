#pragma once

#include "support/TestSupport.h"

#include <QtCore/QFileInfo>

namespace wf::test {

/// A FAT image mounted through FUSE for the life of the object.
class FatVolume
{
public:
    FatVolume()
    {
        if (!QFileInfo::exists(QStringLiteral("/dev/fuse")) || !hasProgram(QStringLiteral("mkfs.vfat"))
            || !hasProgram(QStringLiteral("fusefat"))) {
            m_skipReason = QStringLiteral("needs /dev/fuse, mkfs.vfat and fusefat");
            return;
        }
        const QString image = m_tree(QStringLiteral("volume.img"));
        m_mountPoint = m_tree.dir(QStringLiteral("mnt"));
        if (run(QStringLiteral("mkfs.vfat"), {QStringLiteral("-C"), image, QStringLiteral("65536")}).exitCode != 0
            || run(QStringLiteral("fusefat"), {QStringLiteral("-o"), QStringLiteral("rw+"), image, m_mountPoint}).exitCode != 0) {
            m_skipReason = QStringLiteral("cannot make or mount a FAT image");
            m_mountPoint.clear();
            return;
        }
        m_mounted = true;
    }
    ~FatVolume()
    {
        if (m_mounted)
            run(QStringLiteral("fusermount"), {QStringLiteral("-u"), m_mountPoint});
    }
    QString skipReason() const { return m_skipReason; }
    QString path(const QString &relative) const { return m_mountPoint + u'/' + relative; }

private:
    TempTree m_tree;
    QString m_mountPoint;
    QString m_skipReason;
    bool m_mounted = false;
};

} // namespace wf::test
