#pragma once

#include "network/InFlightMounts.h"
#include "platform/Paths.h"

#include <QtCore/QPromise>
#include <QtCore/QStringList>

#include <functional>
#include <memory>
#include <utility>

namespace wf::test {

/// Stands in for GVfs: records each mount asked of it and answers it at once with a folder
/// named after the URL, or, while `hold` is set, when the test releases it.
class ScriptedShareMounts
{
public:
    struct Call {
        QString url;
        std::optional<QString> user;
        std::optional<QString> password;
    };
    QList<Call> calls;
    bool hold = false;
    /// The mount point answered for a URL; the default names a folder below `root`.
    std::function<InFlightMounts::Mounted(const QUrl &)> answer;
    QString root = QStringLiteral("/run/user/1000/gvfs");

    ScriptedShareMounts()
    {
        answer = [this](const QUrl &url) {
            return InFlightMounts::Mounted(platform::fileUrl(root + QStringLiteral("/smb-share:server=") + url.host()));
        };
        setMountNetworkShareScriptForTesting([this](const QUrl &url, const std::optional<QString> &user, const std::optional<QString> &password) {
            calls.append({url.toString(), user, password});
            auto promise = std::make_shared<QPromise<InFlightMounts::Mounted>>();
            promise->start();
            QFuture<InFlightMounts::Mounted> future = promise->future();
            if (hold) {
                m_held.append({promise, url});
            } else {
                promise->addResult(answer(url));
                promise->finish();
            }
            return future;
        });
    }
    ~ScriptedShareMounts()
    {
        release();
        setMountNetworkShareScriptForTesting({});
    }

    void release()
    {
        for (const auto &[promise, url] : std::exchange(m_held, {})) {
            promise->addResult(answer(url));
            promise->finish();
        }
    }

    QStringList urls() const
    {
        QStringList list;
        for (const Call &call : calls)
            list << call.url;
        return list;
    }

private:
    QList<std::pair<std::shared_ptr<QPromise<InFlightMounts::Mounted>>, QUrl>> m_held;
};

} // namespace wf::test
