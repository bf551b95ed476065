#pragma once

#include <QtCore/QDateTime>
#include <QtCore/QUrl>

#include <functional>
#include <optional>

namespace wf {

/// Total sizes of packages (application bundles), for sorting by size. There are no packages
/// on Linux, so nothing asks it for a real directory.
// TODO(stand-in): no measuring: lookups answer nothing unless a test scripted an answer.
class PackageSizeCache
{
public:
    using Responder = std::function<std::optional<qint64>(const QUrl &package, const std::optional<QDateTime> &modified)>;

    static PackageSizeCache &shared();

    /// The package's size when one is known for this modification date, else nothing. Never
    /// waits. GUI thread.
    std::optional<qint64> size(const QUrl &package, const std::optional<QDateTime> &modified);

    /// Scripts the answers of size(); an empty responder answers nothing again.
    void setResponderForTesting(Responder responder) { m_responder = std::move(responder); }

private:
    Responder m_responder;
};

} // namespace wf
