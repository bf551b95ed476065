/*
 * Turns permission bits into the flags a person should be warned about, and each flag into a
 * translated sentence. The flags are found first, and each is then passed to permissionWarning()
 * with the same isDirectory, because the wording depends on it.
 */
#include "inspect/PermissionFlag.h"

#include <QtCore/QCoreApplication>

namespace wf {

QList<PermissionFlag> permissionFlags(quint32 mode, quint32 special, bool isDirectory)
{
    QList<PermissionFlag> flags;
    // With mode 0777 and special 01000, a folder yields no flag here, while a file with the same
    // bits yields worldWritable.
    if ((mode & 02) && !(isDirectory && (special & 01000)))
        flags.append(PermissionFlag::worldWritable);
    if (special & 04000)
        flags.append(PermissionFlag::setuid);
    if (special & 02000)
        flags.append(PermissionFlag::setgid);
    return flags;
}

QString permissionWarning(PermissionFlag flag, bool isDirectory)
{
    switch (flag) {
    case PermissionFlag::worldWritable:
        return isDirectory
            ? QCoreApplication::translate("PermissionFlag", "Anyone with an account on this computer can add, rename and delete items in this folder.")
            : QCoreApplication::translate("PermissionFlag", "Anyone with an account on this computer can change this file.");
    case PermissionFlag::setuid:
        return QCoreApplication::translate("PermissionFlag", "Runs with its owner's privileges, whoever opens it.");
    case PermissionFlag::setgid:
        return isDirectory ? QCoreApplication::translate("PermissionFlag", "New items inside inherit this folder's group instead of yours.")
                           : QCoreApplication::translate("PermissionFlag", "Runs with its group's privileges, whoever opens it.");
    }
    // Each case above returns, so control gets here only with a value outside the enum, which
    // Q_UNREACHABLE() makes undefined behaviour. A new flag needs its own case.
    Q_UNREACHABLE();
    return QString();
}

} // namespace wf
