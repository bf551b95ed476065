#pragma once

#include <QtCore/QObject>
#include <QtCore/QStringList>
#include <QtCore/QVariantMap>
#include <QtDBus/QDBusContext>

namespace wf {

/// org.freedesktop.Application of the running app on the session bus: what a later start, or
/// the desktop, asks of it. Each request goes to the delegate, once a window has been shown.
class ApplicationBusObject : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Application")
public:
    using QObject::QObject;

public Q_SLOTS:
    Q_SCRIPTABLE void Activate(const QVariantMap &platformData);
    Q_SCRIPTABLE void Open(const QStringList &uris, const QVariantMap &platformData);
    Q_SCRIPTABLE void ActivateAction(const QString &actionName, const QVariantList &parameter, const QVariantMap &platformData);
};

/// org.freedesktop.FileManager1: the desktop's "show this file in the file manager".
/// ShowItemProperties is not offered.
class FileManagerBusObject : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    using QObject::QObject;

public Q_SLOTS:
    /// The reveal: an error org.freedesktop.DBus.Error.FileNotFound when no item exists.
    Q_SCRIPTABLE void ShowItems(const QStringList &uris, const QString &startupId);
    /// The folder of each item, once.
    Q_SCRIPTABLE void ShowFolders(const QStringList &uris, const QString &startupId);
};

} // namespace wf
