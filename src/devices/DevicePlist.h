#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QVariant>

#include <expected>

namespace wf {

/// Property lists as the phone's daemon and its lockdown service speak them, through libplist.
/// Values map to QVariant as: dictionary QVariantMap, array QVariantList, text QString, integer
/// qlonglong, real double, Boolean bool, data QByteArray, date QDateTime (UTC). Pure, any thread.
namespace DevicePlist {

/// Reads an XML or binary property list; an error text when the bytes are neither or libplist
/// cannot be loaded.
std::expected<QVariant, QString> parse(const QByteArray &bytes);

/// An XML property list (version 1.0) of `root`. Values of other QVariant types are left out.
/// Empty when libplist cannot be loaded.
QByteArray toXml(const QVariantMap &root);

} // namespace DevicePlist

} // namespace wf
