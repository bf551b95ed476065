#pragma once

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QUrl>

namespace wf {

/// Mounts again the saved network share that a missing volume stands for, so that a pane left
/// on a share's folder lists it once the share is back.
///
/// GUI thread.
// TODO(stand-in): finding a saved SMB or WebDAV server whose share has the volume's name and
// mounting it in the background; until then each request is only recorded.
class ServerAutoMount
{
public:
    /// One request: the folder that could not be shown and the name of its volume folder
    /// under the media root (empty when the folder lies on no volume).
    struct Request {
        QUrl url;
        QString volumeName;
        friend bool operator==(const Request &, const Request &) = default;
    };

    static ServerAutoMount &shared();

    /// Asks for the share named like the volume `url` lies on to be mounted; returns at once.
    void remountSavedShare(const QUrl &url);

    /// Starts mounting the saved servers that ask to be mounted at launch, when the servers'
    /// reconnect-on-launch setting is on; returns at once.
    // TODO(stand-in): saved servers and their mounting; until then the call is only recorded.
    void mountSavedServersAtLaunch();

    /// The requests so far, oldest first (tests).
    const QList<Request> &requests() const { return m_requests; }
    void clearRequests() { m_requests.clear(); }

private:
    ServerAutoMount() = default;

    QList<Request> m_requests;
};

} // namespace wf
