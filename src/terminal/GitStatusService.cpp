#include "terminal/GitStatusService.h"

#include "model/SystemColors.h"
#include "platform/Paths.h"
#include "ui/ThemeService.h"

#include <QtGui/QPainter>

#include <algorithm>

namespace wf {

GitStatusService &GitStatusService::shared()
{
    static GitStatusService service;
    return service;
}

QCoro::Task<> GitStatusService::refresh(QUrl folder)
{
    m_refreshCalls.append(folder);
    co_return;
}

std::optional<QUrl> GitStatusService::repositoryRoot(const QUrl &folder)
{
    const std::optional<QString> path = platform::localPath(folder);
    if (!path)
        return std::nullopt;
    QString candidate = platform::canonicalPath(*path);
    for (;;) {
        if (platform::existsWithoutFollowingLinks(platform::appendingPathComponent(candidate, QStringLiteral(".git"))))
            return platform::fileUrl(candidate);
        if (candidate == QLatin1String("/"))
            return std::nullopt;
        candidate = platform::deletingLastPathComponent(candidate);
    }
}

std::optional<GitStatusService::Status> GitStatusService::status(const QUrl &url) const
{
    if (!url.isLocalFile())
        return std::nullopt;
    if (const auto found = m_statuses.constFind(url); found != m_statuses.cend())
        return *found;
    return std::nullopt;
}

QImage GitStatusService::badgedIcon(const QImage &image, Status status)
{
    const double ratio = image.devicePixelRatio() > 0 ? image.devicePixelRatio() : 1.0;
    const double width = image.width() / ratio;
    if (width <= 1)
        return image;
    const ColorScheme scheme = ThemeService::shared().colorScheme();
    const std::optional<ThemeColors> theme = ThemeService::shared().colors();
    const QColor rim = theme ? theme->window : SystemColors::window.in(scheme);
    QColor dot;
    switch (status) {
    case Status::ignored: dot = SystemColors::gray.in(scheme); break;
    case Status::untracked: dot = SystemColors::green.in(scheme); break;
    case Status::modified: dot = SystemColors::orange.in(scheme); break;
    case Status::conflicted: dot = SystemColors::red.in(scheme); break;
    }
    QImage badged = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    badged.setDevicePixelRatio(ratio);
    const double height = image.height() / ratio;
    const double diameter = std::max(0.46 * width, 5.0);
    const QRectF disc(width - diameter, height - diameter, diameter, diameter);
    QPainter painter(&badged);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(rim);
    painter.drawEllipse(disc);
    painter.setBrush(dot);
    painter.drawEllipse(disc.adjusted(1.2, 1.2, -1.2, -1.2));
    painter.end();
    return badged;
}

void GitStatusService::setStatusForTesting(const QUrl &url, std::optional<Status> status)
{
    if (status)
        m_statuses.insert(url, *status);
    else
        m_statuses.remove(url);
    ++m_version;
    Q_EMIT versionChanged();
}

} // namespace wf
