#pragma once

#include "app/AppDelegate.h"

#include <QtCore/QByteArrayList>
#include <QtCore/QObject>
#include <QtCore/QString>

class QLocalServer;

namespace wf {

/// One running app per user. The first start owns the channel and takes the requests of later
/// starts; a later start hands its request over and ends. The channel is the session-bus name
/// "com.fenwickery.wrenfold" with org.freedesktop.Application; without a session bus it is a
/// socket in the run-time folder that takes only peers of the same user. The background agent
/// never takes part. GUI thread.
class AppInstanceChannel : public QObject
{
    Q_OBJECT
public:
    static AppInstanceChannel &shared();

    enum class Role {
        first,      ///< this start owns the channel and shows its own request
        handedOver, ///< the running app took the request; this start ends with status 0
        failed,     ///< the running app did not answer; this start ends with a failure
    };
    /// Takes the channel, or hands `request` to the app that holds it. A start with
    /// "--background" (wrenfold-mcp's, which only needs the app running) hands nothing over:
    /// when the channel is held it ends as handedOver, and the running app opens no window.
    Role claim(const OpenRequest &request);
    static bool isBackgroundStart(const OpenRequest &request);

    /// Offers org.freedesktop.FileManager1 (ShowItems, ShowFolders) on the session bus when
    /// no other process owns that name; never replaces another file manager. Whether the name
    /// was taken.
    bool offerFileManager();

    /// The request of a start: each argument that is not an option as a URL (one with "://"
    /// or "file:") or as a path taken against `currentFolder`, the start's activation token
    /// and startup id from its environment, and every argument as given.
    static OpenRequest requestFromArguments(const QByteArrayList &arguments, const QString &currentFolder);
    /// The socket of the channel without a session bus.
    static QString socketPath();

    /// The activation token, startup id and arguments of a request, as the platform data of
    /// org.freedesktop.Application carries them.
    static QVariantMap platformData(const OpenRequest &request);
    static OpenRequest fromPlatformData(const QStringList &uris, const QVariantMap &data);

private:
    AppInstanceChannel() = default;
    Role claimOnBus(const OpenRequest &request);
    Role claimOnSocket(const OpenRequest &request);
    void acceptSocketPeers();

    QLocalServer *m_server = nullptr;
};

} // namespace wf
