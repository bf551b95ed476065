/*
 * Turns a location, with the pane's search state and cached trail, into the ordered list of chips
 * and separators that the address bar's segment row draws. pieces() is the entry point: it first
 * asks showsCrumbs() whether the folder trail applies, and otherwise lets locationContent() sort
 * the URL into one case and builds the chips for that case. The two decisions are separate lists
 * of tests over the same virtual pages, so they have to agree. Nothing is stored between calls;
 * the device lookup goes to a shared service, and the remaining helpers derive text, symbols and
 * URLs from their arguments.
 */
#include "window/SegmentRow.h"

#include "activity/ActivityLog.h"
#include "diskspace/DiskSpaceService.h"
#include "model/MobileDeviceService.h"
#include "model/MountTable.h"
#include "model/TagsService.h"
#include "model/locations/RemoteScheme.h"
#include "model/locations/RemoteUrl.h"
#include "model/mail/MailAttachmentsService.h"
#include "platform/Paths.h"
#include "share/ShareLinkService.h"
#include "sidebar/PinnedItemsService.h"
#include "sidebar/RecentsCache.h"
#include "sidebar/StartPage.h"

#include <QtCore/QCoreApplication>

namespace wf {

namespace {

// Supplies tr() to the free functions here. Translations are looked up under the context name
// "Breadcrumb", so changing that name detaches these texts from the existing ones.
class SegmentText
{
    Q_DECLARE_TR_FUNCTIONS(Breadcrumb)
};

const QString kTagsPage = QStringLiteral("/__wrenfold__/Tags");
// Compared with QUrl::scheme(), which is in lower case, so this must stay lower case too.
const QString kArchiveScheme = QStringLiteral("wrenfold-archive");

// The standardized path of a location, empty for one off the file system.
QString pagePath(const QUrl &url)
{
    return platform::localPathOrEmpty(url);
}

// The empty check matters: a location off the file system has an empty path, and without the check
// it would match any page whose own path also came out empty.
bool isPage(const QString &path, const QUrl &page)
{
    return !path.isEmpty() && path == platform::localPathOrEmpty(page);
}

// The character after the prefix must be a slash, so a sibling with a longer name does not count.
// The prefix has 18 characters: "/__wrenfold__/Tags/Red" has "/" at index 18 and matches,
// "/__wrenfold__/TagsOld" has "O" there and does not.
bool isTagsPageOrBelow(const QString &path)
{
    return path == kTagsPage || (path.startsWith(kTagsPage) && path.size() > kTagsPage.size()
                                 && path.at(kTagsPage.size()) == QLatin1Char('/'));
}

// The phone or tablet a location is on, connected or not: an unplugged device keeps its
// name, never its identifier, while its pane waits for it to come back.
std::optional<MobileDevice> knownDevice(const QUrl &url)
{
    // The host part of a device URL carries the identifier, so without a host there is nothing to
    // look up.
    if (!isDeviceLocation(url) || url.host().isEmpty())
        return std::nullopt;
    return MobileDeviceService::shared().device(url.host());
}

// Leaves the URL empty and isLast false, since a page chip is a label that leads nowhere.
RowPiece page(const char *symbol, const QString &label)
{
    RowPiece piece;
    piece.kind = RowPiece::Kind::pageChip;
    piece.symbol = QString::fromLatin1(symbol);
    piece.text = label;
    return piece;
}

RowPiece separator(const char *symbol)
{
    RowPiece piece;
    piece.kind = RowPiece::Kind::separator;
    piece.symbol = QString::fromLatin1(symbol);
    return piece;
}

// Shared by the chips that carry a target. Symbol and badge stay empty; callers that need them set
// them on the returned piece.
RowPiece clickable(RowPiece::Kind kind, const QString &text, const QUrl &url, bool isLast)
{
    RowPiece piece;
    piece.kind = kind;
    piece.text = text;
    piece.url = url;
    piece.isLast = isLast;
    return piece;
}

// The chip of each labelling page, by its content case.
RowPiece pageChip(LocationContent content)
{
    switch (content) {
    case LocationContent::activity:
        //: Sidebar row and page: the history of what Wrenfold did to files
        return page("clock.arrow.circlepath", SegmentText::tr("Activity"));
    case LocationContent::shared:
        //: Breadcrumb chip for the Shared links page
        return page("link", SegmentText::tr("Links You Sent"));
    case LocationContent::freeUpSpace:
        //: Breadcrumb chip for the Free Up Space page
        return page("internaldrive", SegmentText::tr("Free Up Space"));
    case LocationContent::pinned:
        //: Breadcrumb chip for the page listing every favorite
        return page("pin.fill", SegmentText::tr("All Favorites"));
    case LocationContent::mailAttachments:
        //: Page title: files received by e-mail
        return page("paperclip", SegmentText::tr("Mail Attachments"));
    case LocationContent::recents:
        return page("clock.fill", SegmentText::tr("Recents"));
    case LocationContent::tags:
        return page("circlebadge.2", SegmentText::tr("Tags"));
    case LocationContent::network:
        return page("network", SegmentText::tr("Network"));
    case LocationContent::home:
        return page("house.fill", SegmentText::tr("Home"));
    // pieces() sends only the page cases above here. A new LocationContent value without a case in
    // either switch would end up as a blank chip.
    default:
        return {};
    }
}

// Host chip first, then a separator and a name chip per folder. For a path "/srv/www" that gives
// five pieces: the host leading to "/", a separator, "srv" leading to "/srv", a separator, and
// "www" leading to "/srv/www", which is marked last.
QList<RowPiece> serverPieces(const QUrl &url)
{
    const QStringList folders = SegmentRow::serverFolderNames(url);
    // With no folders the host is the only chip, so it takes the last-chip emphasis itself.
    RowPiece host = clickable(RowPiece::Kind::hostChip, SegmentRow::hostLabel(url), SegmentRow::serverChipURL(url, 0),
                              folders.isEmpty());
    host.symbol = QStringLiteral("network");
    host.badge = SegmentRow::schemeBadge(url);
    QList<RowPiece> pieces{host};
    for (qsizetype i = 0; i < folders.size(); ++i) {
        pieces << separator("chevron.compact.right");
        // Depth 0 is the host, so folder i sits at depth i + 1. This relies on serverFolderNames()
        // and serverChipURL() splitting the path in the same way.
        pieces << clickable(RowPiece::Kind::nameChip, folders[i], SegmentRow::serverChipURL(url, int(i + 1)),
                            i == folders.size() - 1);
    }
    return pieces;
}

QList<RowPiece> crumbPieces(const QList<QUrl> &segments, const QStringList &labels)
{
    QList<RowPiece> pieces;
    for (qsizetype i = 0; i < segments.size(); ++i) {
        // The labels may be fewer than the segments. With three segments and two labels, the third
        // chip falls back to the last component of its own path.
        const QString label = i < labels.size()
            ? labels[i]
            : platform::displayText(platform::lastPathComponent(platform::urlPath(segments[i])));
        pieces << clickable(RowPiece::Kind::pathChip, label, segments[i], i == segments.size() - 1);
    }
    return pieces;
}

} // namespace

bool SegmentRow::usesTrailingCrumbs(const QUrl &url, bool isSearching)
{
    if (isSearching)
        return false;
    // Must come before the local file test, which would turn archive locations away because their
    // scheme is not "file".
    if (url.scheme() == kArchiveScheme)
        return true;
    if (!url.isLocalFile())
        return false;
    const QString path = pagePath(url);
    // Each virtual page has a local path, so it would pass for an ordinary folder if not listed
    // here. pieces() tests the crumbs first, so a page added to locationContent() alone would show
    // a folder trail once its segments are read.
    const bool isVirtualPage = isPage(path, StartPage::pageURL()) || isPage(path, networkPageURL())
        || isInsideNetworkPage(url) || isPage(path, RecentsCache::pageURL()) || isPage(path, ShareLinkService::pageURL())
        || isPage(path, DiskSpaceService::pageURL()) || isPage(path, PinnedItemsService::pageURL())
        || ActivityLog::isActivityURL(url) || isTagsPageOrBelow(path) || isPage(path, MailAttachmentsService::pageURL());
    return !isVirtualPage;
}

bool SegmentRow::showsCrumbs(const Input &input)
{
    // While the trail is still empty, pieces() goes on to locationContent(), which yields nothing
    // for an ordinary folder, so the row stays blank until segments arrive.
    return usesTrailingCrumbs(input.url, input.isSearching) && !input.segments.isEmpty();
}

LocationContent SegmentRow::locationContent(const QUrl &url, bool isSearching)
{
    if (isSearching)
        return LocationContent::search;
    // Comes before the server test, as a device location that the service does not know may still
    // be shown as a server.
    if (knownDevice(url))
        return LocationContent::phone;
    if (isInAppRemote(url))
        return LocationContent::server;
    const QString path = pagePath(url);
    // The tests below concern pages with a local path. Archive locations end here as well, since
    // their chips come from the crumbs alone.
    if (path.isEmpty())
        return LocationContent::nothing;
    if (isPage(path, StartPage::pageURL()))
        return LocationContent::home;
    if (isPage(path, networkPageURL()))
        return LocationContent::network;
    if (isInsideNetworkPage(url))
        return LocationContent::networkComputer;
    if (isPage(path, RecentsCache::pageURL()))
        return LocationContent::recents;
    if (ActivityLog::isActivityURL(url))
        return LocationContent::activity;
    if (isPage(path, ShareLinkService::pageURL()))
        return LocationContent::shared;
    if (isPage(path, DiskSpaceService::pageURL()))
        return LocationContent::freeUpSpace;
    if (isPage(path, PinnedItemsService::pageURL()))
        return LocationContent::pinned;
    if (TagsService::tagName(url))
        return LocationContent::tag;
    if (path == kTagsPage)
        return LocationContent::tags;
    if (isPage(path, MailAttachmentsService::pageURL()))
        return LocationContent::mailAttachments;
    // Also reached by a location below the Tags page for which tagName() gives no name. Crumbs are
    // off there too, so the row is empty.
    return LocationContent::nothing;
}

QList<RowPiece> SegmentRow::pieces(const Input &input)
{
    if (showsCrumbs(input))
        return crumbPieces(input.segments, input.labels);
    const LocationContent content = locationContent(input.url, input.isSearching);
    switch (content) {
    case LocationContent::search: {
        RowPiece title;
        title.kind = RowPiece::Kind::searchTitle;
        title.symbol = input.isLargeFiles ? QStringLiteral("chart.bar.fill") : QStringLiteral("magnifyingglass");
        title.text = searchTitle(input.isLargeFiles, input.scopeLabel);
        return {title};
    }
    case LocationContent::phone: {
        // locationContent() returned phone because this same lookup had a value. The dereference
        // depends on the second lookup giving the same answer, so keep the two conditions
        // identical.
        const MobileDevice device = *knownDevice(input.url);
        const QUrl photos = photosURL(device.id);
        // Both chips lead to the photos location, however deep the current URL is.
        RowPiece chip = clickable(RowPiece::Kind::deviceChip, device.name, photos, false);
        chip.symbol = deviceSymbol(device.deviceClass);
        //: Breadcrumb segment for a device's camera roll
        return {chip, separator("chevron.compact.right"),
                clickable(RowPiece::Kind::nameChip, SegmentText::tr("Photos"), photos, true)};
    }
    case LocationContent::server:
        return serverPieces(input.url);
    case LocationContent::networkComputer: {
        // Borrows symbol and label from the plain Network chip, then changes the kind and adds the
        // target that page() leaves empty.
        RowPiece button = pageChip(LocationContent::network);
        button.kind = RowPiece::Kind::networkButton;
        button.url = networkPageURL();
        RowPiece name;
        name.kind = RowPiece::Kind::plainName;
        name.text = platform::displayText(platform::lastPathComponent(pagePath(input.url)));
        name.isLast = true;
        return {button, separator("chevron.right"), name};
    }
    case LocationContent::tag: {
        // The tag case is chosen only when tagName() has a value for this URL, which is what
        // permits the dereference.
        const TagsService::Tag tag(*TagsService::tagName(input.url));
        RowPiece chip;
        chip.kind = RowPiece::Kind::tagChip;
        chip.text = tag.name;
        chip.tagName = tag.name;
        return {chip};
    }
    case LocationContent::nothing:
        return {};
    default:
        return {pageChip(content)};
    }
}

QStringList SegmentRow::serverFolderNames(const QUrl &url)
{
    QStringList names;
    for (const QString &part : platform::urlPath(url).split(QLatin1Char('/'), Qt::SkipEmptyParts))
        names << platform::displayText(part);
    return names;
}

QUrl SegmentRow::serverChipURL(const QUrl &url, int depth)
{
    // Uses the raw path parts, not the texts from serverFolderNames(), because those went through
    // displayText() and are meant for showing. Empty parts are dropped, so "/srv//www/" at depth 2
    // becomes "/srv/www".
    const QStringList parts = platform::urlPath(url).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // Starting from a copy keeps scheme, user, host and port. Query and fragment belong to the
    // full location, so they are cleared for its parent folders.
    QUrl chip(url);
    chip.setPassword(QString());
    chip.setQuery(QString());
    chip.setFragment(QString());
    // first() requires a count between 0 and the list size, hence the clamp: with two folders,
    // depth 5 gives both and depth -1 gives just "/".
    platform::setUrlPath(chip, QLatin1Char('/') + parts.first(std::clamp<qsizetype>(depth, 0, parts.size())).join(QLatin1Char('/')));
    return chip.isValid() && !chip.host().isEmpty() ? chip : url;
}

QString SegmentRow::hostLabel(const QUrl &url)
{
    // Without a host the label is empty even if the URL names a user, so a lone "user@" never
    // appears.
    if (url.host().isEmpty())
        return {};
    const QString user = url.userName();
    return user.isEmpty() ? bracketedHost(url) : user + QLatin1Char('@') + bracketedHost(url);
}

QString SegmentRow::schemeBadge(const QUrl &url)
{
    const std::optional<RemoteScheme> scheme = remoteSchemeFromTyped(url.scheme());
    if (!scheme)
        return {};
    switch (*scheme) {
    case RemoteScheme::smb: return QStringLiteral("SMB");
    case RemoteScheme::webdav: return QStringLiteral("WEBDAV");
    case RemoteScheme::davs: return QStringLiteral("WEBDAV (HTTPS)");
    case RemoteScheme::sftp: return QStringLiteral("SFTP");
    case RemoteScheme::ftp: return QStringLiteral("FTP");
    case RemoteScheme::ftps: return QStringLiteral("FTPS");
    }
    return {};
}

// The scope is appended to the translated text, so the trailing space in each text is what
// separates them, and the scope comes last in every language.
QString SegmentRow::searchTitle(bool isLargeFiles, const QString &scope)
{
    if (isLargeFiles) {
        //: Search bar title while showing the Large files listing; the folder name
        return SegmentText::tr("Large files in ") + scope;
    }
    //: Search bar title while showing search results; the folder name
    return SegmentText::tr("Search results in ") + scope;
}

QUrl SegmentRow::photosURL(const QString &deviceId)
{
    return QUrl(QLatin1String(kDeviceScheme) + QStringLiteral("://") + deviceId + QStringLiteral("/photos"));
}

QString SegmentRow::deviceSymbol(MobileDevice::Class deviceClass)
{
    switch (deviceClass) {
    case MobileDevice::Class::iPhone: return QStringLiteral("iphone");
    case MobileDevice::Class::iPad: return QStringLiteral("ipad");
    case MobileDevice::Class::iPod: return QStringLiteral("ipodtouch");
    }
    // Reached only by a value outside the listed classes; the result is then the phone symbol
    // rather than an empty name.
    return QStringLiteral("iphone");
}

} // namespace wf
