#pragma once

#include <QtCore/QString>
#include <QtCore/QUrl>
#include <QtCore/QUuid>

#include <functional>
#include <optional>

namespace wf {

/// How a link's upload shows in the transfer island. The link service sits below the transfer
/// queue, so the app hands it an implementation at start (ShareLinkService::setTransfers());
/// without one a link is still made, with no row. GUI thread.
class ShareTransfers
{
public:
    /// How an upload row ends.
    enum class Ending { completed, failed, cancelled };

    virtual ~ShareTransfers() = default;

    /// Something is being prepared: the island shows and stays until the matching end, with a
    /// cancel button that calls `cancel`.
    virtual void beginPreparing(std::function<void()> cancel) = 0;
    virtual void endPreparing() = 0;
    /// Lists one running upload of one item, `source` under `label`, going to `destination`,
    /// of `totalBytes`; the island's cancel button calls `cancel`. Answers the row's id.
    virtual QUuid startUpload(const QUrl &label, const QUrl &source, const QUrl &destination, qint64 totalBytes,
                              std::function<void()> cancel) = 0;
    /// Bytes sent since the last report.
    virtual void addBytes(const QUuid &row, qint64 bytes) = 0;
    /// The item takes its last status (with `error` as the person's text when given) and the
    /// row settles.
    virtual void end(const QUuid &row, Ending ending, const std::optional<QString> &error = std::nullopt) = 0;
    /// The island's cancel button no longer reaches the share.
    virtual void removeCancel(const QUuid &row) = 0;
    /// Removes a settled row from the island.
    virtual void dismiss(const QUuid &row) = 0;
};

} // namespace wf
