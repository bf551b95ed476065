#pragma once

#include "support/TestSupport.h"

namespace wf::test {

/// A sysfs tree as the kernel lays it out: /sys/dev/block/M:m links into /sys/devices, a
/// partition's "removable" flag lives on its disk, and /sys/class/block/<name>/dev holds the
/// device number.
struct FakeSysfs {
    TempTree tree;
    QString root = tree.dir(QStringLiteral("sys"));

    void disk(const QString &devicePath, const char *removable, const QString &partitionNumber, const QString &partitionPath)
    {
        tree.file(QStringLiteral("sys/devices/") + devicePath + QStringLiteral("/removable"), removable);
        tree.dir(QStringLiteral("sys/devices/") + devicePath + u'/' + partitionPath);
        tree.symlink(QStringLiteral("sys/dev/block/") + partitionNumber,
                     QStringLiteral("../../devices/") + devicePath + u'/' + partitionPath);
        const QString name = partitionPath.isEmpty() ? devicePath.section(u'/', -1) : partitionPath;
        tree.file(QStringLiteral("sys/class/block/") + name + QStringLiteral("/dev"), partitionNumber.toUtf8() + '\n');
    }
};

} // namespace wf::test
