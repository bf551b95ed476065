/*
 * Reveals items through the desktop's file manager over D-Bus and tells whether such a call would
 * leave this process. Both take their connection from bus(), so the question and the call use the
 * same one, and a connection set for tests replaces the session bus for both. The reveal does not
 * wait: a watcher receives the reply later and beeps on an error.
 */
#include "window/FileManagerReveal.h"

#include "platform/Beep.h"
#include "platform/DefaultsStore.h"

#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusConnectionInterface>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusPendingCallWatcher>
#include <QtDBus/QDBusPendingReply>
#include <QtDBus/QDBusReply>

#include <optional>

namespace wf::FileManagerReveal {

namespace {

const QString kPath = QStringLiteral("/org/freedesktop/FileManager1");
const QString kInterface = QStringLiteral("org.freedesktop.FileManager1");

// Built on first use. Empty means the session bus.
std::optional<QDBusConnection> &testingConnection()
{
    static std::optional<QDBusConnection> connection;
    return connection;
}

QDBusConnection bus()
{
    return testingConnection() ? *testingConnection() : QDBusConnection::sessionBus();
}

} // namespace

bool reachesAnotherFileManager()
{
    QDBusConnection connection = bus();
    // Without a bus, this process cannot hold the name, so the answer is true.
    if (!connection.isConnected() || !connection.interface())
        return true;
    const QDBusReply<QString> owner = connection.interface()->serviceOwner(QString::fromLatin1(kServiceName));
    // An unowned name comes back as an error reply and counts as true as well.
    return !owner.isValid() || owner.value() != connection.baseService();
}

void showItems(const QList<QUrl> &urls)
{
    QDBusConnection connection = bus();
    if (!connection.isConnected()) {
        platform::beep();
        return;
    }
    QStringList uris;
    // Percent-encoded, so a file named "a b" travels as "a%20b".
    for (const QUrl &url : urls)
        uris << QString::fromUtf8(url.toEncoded());
    QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(kServiceName), kPath, kInterface,
                                                       QStringLiteral("ShowItems"));
    call << uris << QString();
    auto *watcher = new QDBusPendingCallWatcher(connection.asyncCall(call));
    // The watcher is its own context and deletes itself once the reply is handled.
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [](QDBusPendingCallWatcher *finished) {
        if (finished->isError())
            platform::beep();
        finished->deleteLater();
    });
}

void setConnectionForTesting(const QDBusConnection &connection)
{
    if (connection.isConnected())
        testingConnection() = connection;
    else
        testingConnection().reset();
}

} // namespace wf::FileManagerReveal
