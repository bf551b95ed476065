#pragma once

#include "model/FileItem.h"

#include <QtCore/QFuture>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QUrl>

#include <expected>
#include <functional>

namespace wf {

/// The open in-app sessions (servers and devices), one per session key.
// TODO(stand-in): sessions, reconnecting and the listing itself come with the remote
// sessions; until then every server folder lists as empty.
class RemoteSessionRegistry
{
public:
    /// Why a server or device folder could not be listed.
    // TODO(stand-in): the typed failures of the sessions, with their support codes.
    struct Failure {
        QString description; ///< the text a person reads

        friend bool operator==(const Failure &, const Failure &) = default;
    };

    using Listing = std::expected<QList<FileItem>, Failure>;

    /// The shared registry, made on first use. GUI thread.
    static RemoteSessionRegistry &shared();

    /// The entries of a server or device folder (isInAppRemote() holds for `url`). The future
    /// finishes on any thread: continue it on a context object.
    QFuture<Listing> list(const QUrl &url);

    /// Answers list() instead of the stand-in's empty listing (tests). An empty function goes
    /// back to it.
    using ListSource = std::function<QFuture<Listing>(const QUrl &url)>;
    void setListSourceForTesting(ListSource source) { m_listSource = std::move(source); }

private:
    RemoteSessionRegistry() = default;

    ListSource m_listSource;
};

} // namespace wf
