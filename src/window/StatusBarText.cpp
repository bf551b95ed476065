#include "window/StatusBarText.h"

#include "activity/ActivityLog.h"
#include "browser/BrowserState.h"
#include "browser/PaneContent.h"
#include "model/MountTable.h"
#include "model/locations/LocationNames.h"
#include "network/NetworkPageStatus.h"
#include "platform/ByteCountFormatter.h"
#include "platform/Paths.h"
#include "platform/ThreadPools.h"
#include "share/ShareLinkService.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QLocale>
#include <QtCore/QMutex>

namespace wf {

namespace {

const QString kSeparator = QStringLiteral(" \u00B7 ");

bool isPage(const QUrl &url, const QUrl &page)
{
    return url.isLocalFile() && QDir::cleanPath(url.toLocalFile()) == QDir::cleanPath(page.toLocalFile());
}

/// Without a catalogue Qt repeats the key for one: English still says "1 item".
QString counted(const QString &text, qsizetype count, const char *plural, const char *singular)
{
    if (count == 1 && text == QStringLiteral("1 ") + QLatin1String(plural))
        return QStringLiteral("1 ") + QLatin1String(singular);
    return text;
}

QMutex readerLock;
StatusBarText::SpaceReader &testReader()
{
    static StatusBarText::SpaceReader reader;
    return reader;
}

} // namespace

StatusBarInputs StatusBarInputs::of(const BrowserState &pane)
{
    StatusBarInputs in = ofPane(pane);
    in.volume = DiskSpaceService::shared().currentState();
    in.networkConnected = NetworkPageStatus::shared().connected();
    in.activeLinks = ShareLinkService::shared().activeLinks().size();
    return in;
}

StatusBarInputs StatusBarInputs::ofPane(const BrowserState &pane)
{
    StatusBarInputs in;
    in.currentURL = pane.currentURL();
    in.visibleItemCount = pane.visibleItemCount();
    in.itemCount = pane.items().size();
    in.selection = pane.selection();
    in.isSearching = pane.isSearching();
    in.isLargeFiles = pane.isLargeFiles();
    in.searchIsWorking = pane.searchIsWorking();
    in.searchIsPartial = pane.searchIsPartial();
    in.searchTotal = pane.searchTotal();
    in.searchRoute = pane.searchRoute();
    in.matchContents = pane.searchOptions().matchContents;
    return in;
}

QString StatusBarText::statusText(const StatusBarInputs &in)
{
    if (isPage(in.currentURL, DiskSpaceService::pageURL())) {
        if (in.volume.isScanning) {
            //: Status bar while Free Up Space walks the disk
            return tr("Checking\u2026");
        }
        return in.volume.usage ? in.volume.usage->name : QString();
    }
    if (isNetworkPageLocation(in.currentURL)) {
        if (!in.networkConnected)
            return {};
        //: Network page footer: how many shared folders are connected
        return tr("%Ln connected", nullptr, *in.networkConnected);
    }
    // The start page shows places, not items of a folder.
    if (ActivityLog::isActivityURL(in.currentURL) || (PaneContentChoice::isHomePage(in.currentURL) && !in.isSearching))
        return {};
    if (isPage(in.currentURL, ShareLinkService::pageURL())) {
        //: Status bar count on the Shared links page; plural-aware
        return counted(tr("%Ln active links", nullptr, int(in.activeLinks)), in.activeLinks, "active links", "active link");
    }
    if (in.isSearching && !in.isLargeFiles)
        return searchStatusText(in);
    //: Status bar item count; plural-aware
    QString text = counted(tr("%Ln items", nullptr, in.visibleItemCount), in.visibleItemCount, "items", "item");
    if (!in.selection.isEmpty()) {
        //: Status bar selected-item count; plural-aware
        text += kSeparator + tr("%Ln selected", nullptr, int(in.selection.size()));
    }
    return text;
}

QString StatusBarText::searchCountText(const StatusBarInputs &in)
{
    if (in.searchIsWorking) {
        if (in.visibleItemCount > 0) {
            //: Status bar while a search is still looking; how many results so far
            return tr("Searching\u2026 %Ln found", nullptr, in.visibleItemCount);
        }
        //: Status bar while a search is still looking and has found nothing yet
        return tr("Searching\u2026");
    }
    if (in.itemCount < in.searchTotal) {
        //: Status bar: the best results shown out of all that matched
        return tr("%1 of %2 results").arg(QLocale().toString(in.itemCount), QLocale().toString(in.searchTotal));
    }
    //: Status bar result count; plural-aware
    return counted(tr("%Ln results", nullptr, in.visibleItemCount), in.visibleItemCount, "results", "result");
}

QString StatusBarText::searchStatusText(const StatusBarInputs &in)
{
    if (in.searchIsWorking)
        return searchCountText(in);
    QStringList parts{searchCountText(in)};
    if (in.selection.size() >= 2)
        parts.append(tr("%Ln selected", nullptr, int(in.selection.size())));
    if (in.searchIsPartial) {
        //: Status bar: the search stopped before reading every folder
        parts.append(tr("Too many items to search them all"));
    } else if (in.searchRoute == SearchRoute::serverWalk && in.matchContents) {
        //: Status bar: searching inside files is not available on a server
        parts.append(tr("Servers are searched by name"));
    }
    return parts.join(kSeparator);
}

std::optional<QUrl> StatusBarText::selectedResultURL(const StatusBarInputs &in)
{
    if (in.isSearching && in.selection.size() == 1)
        return *in.selection.cbegin();
    return std::nullopt;
}

QString StatusBarText::readAvailableSpace(const QUrl &location)
{
    const std::optional<QString> path = platform::localPath(location);
    if (!path || !QFileInfo::exists(*path))
        return {};
    const std::optional<DiskSpaceService::Capacity> capacity = DiskSpaceService::capacityOf(*path);
    return capacity ? platform::formattedByteCount(capacity->available) : QString();
}

QFuture<QString> StatusBarText::availableSpaceText(const QUrl &location)
{
    // The app's own pages and servers have no volume to read.
    if (!location.isLocalFile() || location.toLocalFile().startsWith(QLatin1String(kVirtualPagePrefix)))
        return QtFuture::makeReadyFuture(QString());
    SpaceReader reader;
    {
        QMutexLocker locked(&readerLock);
        reader = testReader();
    }
    return platform::ThreadPools::run(platform::ThreadPools::utility(), [location, reader = std::move(reader)] {
        return reader ? reader(location) : readAvailableSpace(location);
    });
}

void StatusBarText::setSpaceReaderForTesting(SpaceReader reader)
{
    QMutexLocker locked(&readerLock);
    testReader() = std::move(reader);
}

} // namespace wf
