#pragma once

// A camera card for real: an exFAT image with a label, on a loop device, mounted through FUSE
// (mount.exfat-fuse) like a card a desktop mounts. Only inside a private mount namespace
// (runWithPrivateMounts() in support/ChildTest.h): it mounts, and its loop device is the
// machine's.

#include "support/TestSupport.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>

#include <sys/stat.h>

namespace wf::test {

class CardVolume
{
public:
    /// Why a card cannot be made here; empty when it can. Asks nothing of the machine but
    /// whether the tools and devices are there and a loop device is free.
    static QString unavailableReason()
    {
        for (const char *tool : {"mkfs.exfat", "mount.exfat-fuse", "losetup", "blkid", "fusermount"}) {
            if (!hasProgram(QLatin1String(tool)))
                return QStringLiteral("needs %1 (Debian packages exfatprogs, exfat-fuse, util-linux, fuse3)").arg(QLatin1String(tool));
        }
        if (!QFileInfo::exists(QStringLiteral("/dev/fuse")) || !QFileInfo::exists(QStringLiteral("/dev/loop-control")))
            return QStringLiteral("needs /dev/fuse and /dev/loop-control");
        if (run(QStringLiteral("losetup"), {QStringLiteral("-f")}).exitCode != 0)
            return QStringLiteral("no free loop device");
        return {};
    }

    /// A card labelled `label` holding a copy of `fixture` (a folder; nothing when empty),
    /// mounted on `mountPoint` (made when missing).
    CardVolume(const QString &mountPoint, const QString &label, const QString &fixture = {}) : m_mountPoint(mountPoint)
    {
        if (m_error = unavailableReason(); !m_error.isEmpty())
            return;
        const QString image = m_tree(QStringLiteral("card.img"));
        QFile file(image);
        if (!file.open(QIODevice::WriteOnly) || !file.resize(qint64(64) * 1024 * 1024)) {
            m_error = QStringLiteral("cannot make the card's image");
            return;
        }
        file.close();
        if (run(QStringLiteral("mkfs.exfat"), {QStringLiteral("-L"), label, image}).exitCode != 0) {
            m_error = QStringLiteral("mkfs.exfat failed");
            return;
        }
        const ProcessResult loop = run(QStringLiteral("losetup"), {QStringLiteral("-f"), QStringLiteral("--show"), image});
        m_device = QString::fromUtf8(loop.out.trimmed());
        if (loop.exitCode != 0 || m_device.isEmpty()) {
            m_error = QStringLiteral("losetup failed: ") + QString::fromUtf8(loop.err);
            m_device.clear();
            return;
        }
        QDir().mkpath(m_mountPoint);
        if (run(QStringLiteral("mount.exfat-fuse"), {m_device, m_mountPoint}).exitCode != 0) {
            m_error = QStringLiteral("mount.exfat-fuse failed");
            return;
        }
        m_mounted = true;
        m_uuid = QString::fromUtf8(run(QStringLiteral("blkid"), {QStringLiteral("-s"), QStringLiteral("UUID"), QStringLiteral("-o"), QStringLiteral("value"), m_device}).out.trimmed());
        // The daemon serving this device: the one process whose command line names it.
        for (const QString &pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
            QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
            if (cmdline.open(QIODevice::ReadOnly)) {
                const QList<QByteArray> words = cmdline.readAll().split('\0');
                if (words.size() > 1 && words.first().endsWith("mount.exfat-fuse") && words.contains(m_device.toUtf8()))
                    m_fusePid = pid.toLongLong();
            }
        }
        if (!fixture.isEmpty() && run(QStringLiteral("cp"), {QStringLiteral("-r"), fixture + QStringLiteral("/."), m_mountPoint}).exitCode != 0)
            m_error = QStringLiteral("cannot copy the fixture onto the card");
    }
    ~CardVolume()
    {
        if (m_mounted)
            run(QStringLiteral("fusermount"), {QStringLiteral("-u"), m_mountPoint});
        if (!m_device.isEmpty())
            run(QStringLiteral("losetup"), {QStringLiteral("-d"), m_device});
    }
    CardVolume(const CardVolume &) = delete;
    CardVolume &operator=(const CardVolume &) = delete;

    /// Why the card is not there; empty when it is mounted.
    QString error() const { return m_error; }
    QString mountPoint() const { return m_mountPoint; }
    /// The loop device ("/dev/loop3").
    QString device() const { return m_device; }
    /// The number its files carry (major and minor of the loop device).
    quint64 deviceNumber() const
    {
        struct stat status {};
        return ::stat(QFile::encodeName(m_mountPoint).constData(), &status) == 0 ? quint64(status.st_dev) : 0;
    }
    /// `blkid -s UUID -o value` of the device.
    QString uuid() const { return m_uuid; }
    /// The FUSE daemon's process id (0 when not found): killing it pulls the card.
    qint64 fusePid() const { return m_fusePid; }

private:
    TempTree m_tree;
    QString m_mountPoint;
    QString m_device;
    QString m_uuid;
    QString m_error;
    qint64 m_fusePid = 0;
    bool m_mounted = false;
};

} // namespace wf::test
