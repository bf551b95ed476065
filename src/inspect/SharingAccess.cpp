/*
 * Converts between the three access levels, their rights bits and their titles; sharingAccessOf()
 * gives back the level that rights() was handed, for files and folders alike.
 */
#include "inspect/SharingAccess.h"

#include <QtCore/QCoreApplication>

namespace wf {

QString sharingAccessTitle(SharingAccess level)
{
    switch (level) {
    case SharingAccess::readWrite:
        return QCoreApplication::translate("SharingAccess", "Read & Write");
    case SharingAccess::readOnly:
        return QCoreApplication::translate("SharingAccess", "Read only");
    case SharingAccess::noAccess:
        return QCoreApplication::translate("SharingAccess", "No Access");
    }
    Q_UNREACHABLE();
    return QString();
}

quint32 rights(SharingAccess level, bool isDirectory)
{
    switch (level) {
    case SharingAccess::readWrite:
        return isDirectory ? 07 : 06;
    case SharingAccess::readOnly:
        return isDirectory ? 05 : 04;
    case SharingAccess::noAccess:
        return 0;
    }
    Q_UNREACHABLE();
    return 0;
}

SharingAccess sharingAccessOf(quint32 rightsBits)
{
    // Write is tested before read, so it decides even without read: 03 gives readWrite, 05 gives
    // readOnly and 01 gives noAccess.
    if (rightsBits & 02)
        return SharingAccess::readWrite;
    if (rightsBits & 04)
        return SharingAccess::readOnly;
    return SharingAccess::noAccess;
}

} // namespace wf
