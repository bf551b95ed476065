/*
 * Turns a device error into text for the person, one message per kind, with the stored detail
 * filled in where the message has a marker. Each call translates afresh, so nothing is cached
 * here.
 */
#include "model/DeviceError.h"

#include <QtCore/QCoreApplication>

namespace wf {

QString DeviceError::description() const
{
    switch (kind) {
    case Kind::sessionFailed:
        //: Device error; the system's reason
        return QCoreApplication::translate("DeviceError", "The device did not open its photos: %1").arg(detail);
    // One arg() call fills both %1 markers, as it replaces every occurrence of the lowest number:
    // "iPhone" appears twice in the result.
    case Kind::deleteNotAllowed:
        //: Device error; the device kind twice
        return QCoreApplication::translate("DeviceError",
                                           "iCloud Photos is on, so this %1 only lets you delete photos on the %1 itself. "
                                           "Copying still works.")
            .arg(detail);
    case Kind::locked:
        //: Device error
        return QCoreApplication::translate("DeviceError", "Unlock the device to see its photos.");
    case Kind::disconnected:
        //: Device error
        return QCoreApplication::translate("DeviceError", "The device is not connected.");
    case Kind::readOnly:
        //: Device error
        return QCoreApplication::translate("DeviceError", "Photos on the device can only be copied, not changed.");
    case Kind::notFound:
        //: Device error
        return QCoreApplication::translate("DeviceError", "That item is no longer on the device.");
    case Kind::catalogTimeout:
        //: Device error
        return QCoreApplication::translate("DeviceError", "The device took too long to list its photos. Try again.");
    }
    // Reached only when kind holds a value outside the enumerators, such as one made by a cast.
    return {};
}

} // namespace wf
