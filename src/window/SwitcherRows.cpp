#include "window/SwitcherRows.h"

#include "model/locations/LocationNames.h"
#include "platform/Paths.h"

#include <QtCore/QCoreApplication>

namespace wf::SwitcherRows {

namespace {

/// The full path the filter and the path line start from.
QString fullPath(const QUrl &url)
{
    if (const std::optional<QString> local = platform::localPath(url))
        return *local;
    return platform::urlPath(url);
}

QString tr(const char *text, const char *comment = nullptr, int n = -1)
{
    return QCoreApplication::translate("SwitcherView", text, comment, n);
}

} // namespace

QList<TabBeacon> filtered(const QList<TabBeacon> &beacons, const QString &query)
{
    const QString needle = query.trimmed().toLower();
    if (needle.isEmpty())
        return beacons;
    QList<TabBeacon> kept;
    for (const TabBeacon &beacon : beacons) {
        const QString path = platform::displayText(fullPath(beacon.url));
        if (platform::lastPathComponent(path).toLower().contains(needle) || path.toLower().contains(needle))
            kept.append(beacon);
    }
    return kept;
}

QString folderName(const QUrl &url)
{
    return platform::displayText(platform::lastPathComponent(fullPath(url)));
}

QString pathText(const QUrl &url)
{
    if (const std::optional<QString> local = platform::localPath(url))
        return platform::displayText(abbreviatingWithTilde(*local));
    return platform::displayText(platform::urlPath(url));
}

Labels labels(const TabBeacon &beacon)
{
    //: Switcher row: the window a tab belongs to, numbered in registration order
    const QString window = tr("Window %1").arg(beacon.windowOrdinal);
    //: Switcher row: marks the current tab of its window
    const QString active = beacon.isActiveInWindow ? tr("ACTIVE TAB") : QString();
    return {folderName(beacon.url), pathText(beacon.url), window, beacon.windowIsKey, active};
}

QString countText(qsizetype count)
{
    const QString text = tr("%Ln items", "item count", int(count));
    // Without a catalogue Qt repeats the key; English still says "1 item".
    if (count == 1 && text == u"1 items")
        return QStringLiteral("1 item");
    return text;
}

QString emptyText(const QString &query)
{
    if (query.isEmpty())
        return tr("No windows open");
    return tr("No matches for “%1”").arg(query);
}

QPoint placement(const QRect &available, const QSize &size)
{
    // QRect::center() is one pixel short on even sizes; take the middle from the width.
    const int middleX = available.x() + available.width() / 2;
    const int middleY = available.y() + available.height() / 2;
    return {middleX - size.width() / 2, middleY - size.height() / 2 - 80};
}

} // namespace wf::SwitcherRows
