#include "window/BrowserHeaderTexts.h"

#include "archives/ArchiveBrowser.h"
#include "browser/BrowserState.h"
#include "browser/LocationTrail.h"
#include "model/locations/VirtualLocations.h"
#include "model/MobileDeviceService.h"
#include "model/locations/RemoteUrl.h"
#include "model/locations/ServerStore.h"
#include "model/locations/TrashLocations.h"
#include "model/mail/MailAttachmentsService.h"
#include "offload/CameraCard.h"
#include "platform/DefaultsStore.h"
#include "platform/Paths.h"
#include "platform/SafeNames.h"
#include "sidebar/RecentsCache.h"
#include "sidebar/StartPage.h"
#include "views/ListCellValues.h"
#include "window/HeaderTitle.h"
#include "window/StatusBarText.h"

#include <QtCore/QLocale>

namespace wf {

namespace {

const QString kCompactHeaderKey = QStringLiteral("Wrenfold.settings.compactHeader");

bool isMailAttachmentsPage(const QUrl &url)
{
    return url.isLocalFile() && standardizedPath(url) == QLatin1String(MailAttachmentsService::kPagePath);
}

} // namespace

BrowserHeaderTexts::Form BrowserHeaderTexts::form(const QUrl &url, bool isInline, PaneChrome chrome, bool compactHeader)
{
    if (isInline)
        return Form::inlineRow;
    if (isOnConnectedDevice(url))
        return Form::device;
    if (CameraCard::card(url))
        return Form::card;
    if (chrome == PaneChrome::compact || (chrome == PaneChrome::full && compactHeader))
        return Form::none;
    return Form::standard;
}

bool BrowserHeaderTexts::isOnConnectedDevice(const QUrl &url)
{
    return isDeviceLocation(url) && !url.host().isEmpty()
        && MobileDeviceService::shared().device(url.host(QUrl::FullyDecoded)).has_value();
}

bool BrowserHeaderTexts::compactHeaderSetting()
{
    return platform::DefaultsStore::shared().boolValue(kCompactHeaderKey).value_or(false);
}

QString BrowserHeaderTexts::title(const BrowserState &pane)
{
    if (pane.isSearching() && !pane.searchScopeURL())
        return pane.searchScopeLabel();
    // The header sets the count and the dates beside it: the name may not turn them.
    return platform::sentenceSafeText(headerTitle(pane.currentURL()));
}

int BrowserHeaderTexts::count(BrowserState &pane, const std::optional<ColumnListing> &listing)
{
    if (listing)
        return listing->count;
    return int(pane.filteredItems().size());
}

QString BrowserHeaderTexts::countText(int count)
{
    if (count <= 0)
        return tr("Empty");
    const QString text = tr("%Ln items", "pane header: how many items the folder shows", count);
    // Without a catalogue Qt repeats the key; English still says "1 item".
    if (count == 1 && text == u"1 items")
        return tr("1 item");
    return text;
}

std::optional<QDateTime> BrowserHeaderTexts::lastDate(const BrowserState &pane, const std::optional<ColumnListing> &listing)
{
    if (listing)
        return listing->latest;
    return pane.latestModifiedDate();
}

QString BrowserHeaderTexts::lastDateText(const std::optional<QDateTime> &date, const QDate &today)
{
    if (!date || !date->isValid())
        return QStringLiteral("\u2014");
    const QDate day = date->toLocalTime().date();
    if (day == today)
        return tr("today");
    if (day == today.addDays(-1))
        return tr("yesterday");
    const QLocale locale;
    return locale.toString(day, listDayFormat(locale));
}

std::optional<QString> BrowserHeaderTexts::searchCountText(BrowserState &pane)
{
    if (pane.isLargeFiles())
        return std::nullopt;
    const int shown = count(pane, std::nullopt);
    if (!pane.isSearching()) {
        // Before a search's first answer the text filters the folder's own items: that none
        // matches says nothing of the folder, nor of what the search will find.
        if (pane.awaitsSearchAnswer() && shown == 0 && !pane.searchQuery().trimmed().isEmpty()) {
            StatusBarInputs in = StatusBarInputs::ofPane(pane);
            in.visibleItemCount = 0;
            in.searchIsWorking = true;
            return StatusBarText::searchCountText(in);
        }
        return std::nullopt;
    }
    StatusBarInputs in = StatusBarInputs::ofPane(pane);
    in.visibleItemCount = shown;
    return StatusBarText::searchCountText(in);
}

QString BrowserHeaderTexts::summaryText(BrowserState &pane, const std::optional<ColumnListing> &listing, const QDate &today)
{
    // Results come from all over the scope: the folder's count and date would describe
    // something else.
    if (std::optional<QString> found = searchCountText(pane))
        return *found;
    const int n = count(pane, listing);
    if (n <= 0)
        return countText(n);
    const QString date = lastDateText(lastDate(pane, listing), today);
    if (isMailAttachmentsPage(pane.currentURL()))
        //: Mail Attachments header: '<count> items · last received <date>'
        return tr("%1 · last received %2").arg(countText(n), date);
    //: Header summary: '<count> items · last modified <date>'
    return tr("%1 · last modified %2").arg(countText(n), date);
}

std::optional<QUrl> BrowserHeaderTexts::browsedArchive(const BrowserState &pane)
{
    if (!ArchiveBrowser::isEntryURL(pane.currentURL()))
        return std::nullopt;
    const std::optional<QList<QUrl>> trail = ArchiveTrails::shared().trail(pane);
    if (!trail)
        return std::nullopt;
    // The archive's root is the first entry of the trail; the folders before it are on disk. A
    // nested archive's trail runs through the outer archive's first: its own root comes last.
    std::optional<QUrl> archive;
    for (const QUrl &step : *trail) {
        if (!ArchiveBrowser::isEntryURL(step))
            continue;
        const QUrl path = ArchiveBrowser::pathURL(step);
        if (!archive || ArchiveBrowser::shared().entryURLForNestedArchive(path))
            archive = path;
    }
    return archive;
}

std::optional<QString> BrowserHeaderTexts::archiveName(const BrowserState &pane)
{
    const std::optional<QUrl> archive = browsedArchive(pane);
    if (!archive)
        return std::nullopt;
    const QUrl named = ArchiveBrowser::shared().entryURLForNestedArchive(*archive).value_or(*archive);
    return platform::displayText(platform::lastPathComponent(platform::urlPath(named)));
}

QString BrowserHeaderTexts::archiveSummaryText(const QString &archiveName, const QString &countText)
{
    //: Header summary inside an archive: '<archive name> · Read only · <count> items'
    return tr("Inside %1 · Read only · %2").arg(platform::isolatedName(archiveName), countText);
}

bool BrowserHeaderTexts::isTrash(const QUrl &url)
{
    return url.isLocalFile() && standardizedPath(url) == standardizedPath(homeTrashURL());
}

bool BrowserHeaderTexts::isInsideArchive(const BrowserState &pane)
{
    const std::optional<QUrl> archive = browsedArchive(pane);
    return archive && !ArchiveBrowser::shared().entryURLForNestedArchive(*archive);
}

std::optional<RemoteConnection> BrowserHeaderTexts::serverConnection(const QUrl &url)
{
    if (!isInAppRemote(url) || isDeviceLocation(url))
        return std::nullopt;
    const std::optional<QString> key = remoteServerKey(url);
    if (!key)
        return std::nullopt;
    for (const RemoteConnection &saved : ServerStore::shared().connections()) {
        if (saved.sessionKey() == *key)
            return saved;
    }
    RemoteConnection made;
    if (const std::optional<RemoteScheme> scheme = remoteSchemeFromTyped(url.scheme()))
        made.scheme = *scheme;
    made.host = url.host().isEmpty() ? QString() : bracketedHost(url);
    if (url.port() >= 0)
        made.port = url.port();
    if (!url.userName().isEmpty())
        made.user = url.userName(QUrl::FullyDecoded);
    return made;
}

bool BrowserHeaderTexts::showsLocalMark(const BrowserState &pane)
{
    if (!pane.serverOwner())
        return false;
    const QUrl &url = pane.currentURL();
    return standardizedPath(url) != standardizedPath(RecentsCache::pageURL()) && url != StartPage::pageURL();
}

} // namespace wf
