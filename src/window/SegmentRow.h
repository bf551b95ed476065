#pragma once

#include "model/MobileDevice.h"

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QUrl>

#include <optional>

namespace wf {

/// What the scroller of the address bar's segment row shows for a location: the first case
/// that applies, in this order.
enum class LocationContent {
    search,          ///< the pane searches: the search title
    phone,           ///< a connected phone or tablet: device chip, chevron, "Photos"
    server,          ///< an in-app server (or a phone that is not connected): host and folders
    home,
    network,
    networkComputer, ///< a computer on the Network page: the Network button and its name
    recents,
    activity,        ///< the Activity page or below it
    shared,
    freeUpSpace,
    pinned,
    tag,             ///< one tag's page
    tags,
    mailAttachments,
    nothing,         ///< anything else, a folder whose trail is not read yet among them
};

/// One piece of the segment row, as the row's widgets draw it. Hover state is no part of it,
/// so that a row rebuilds only when what it shows changes.
struct RowPiece {
    enum class Kind {
        pathChip,      ///< a crumb: glyph and label, clickable
        searchTitle,   ///< symbol and "Search results in …"; its close button ends the search
        pageChip,      ///< a virtual page's symbol and name, a label only
        tagChip,       ///< a tag's mark and name, a label only
        networkButton, ///< the Network chip as a button that goes to the Network page
        separator,     ///< a chevron symbol between two chips
        plainName,     ///< a name that is not clickable (the computer on the Network page)
        deviceChip,    ///< a phone's symbol and name, clickable
        hostChip,      ///< a server's host with the badge of its kind, clickable
        nameChip,      ///< a server folder or "Photos", clickable
    };

    Kind kind = Kind::pageChip;
    QString symbol;
    QString text;
    QString badge;           ///< hostChip: the kind's name in capitals, empty for none
    QUrl url;                ///< where a clickable chip or the Network button goes
    bool isLast = false;     ///< the last chip: drawn emphasised
    QString tagName;         ///< tagChip: the tag's name as the page names it

    bool isClickable() const
    {
        return kind == Kind::pathChip || kind == Kind::deviceChip || kind == Kind::hostChip || kind == Kind::nameChip;
    }
    friend bool operator==(const RowPiece &, const RowPiece &) = default;
};

/// The rules of the address bar's segment row: crumbs or scroller, what the scroller shows and
/// the chips of each kind of location. Pure but for locationContent() and pieces(), which read
/// the connected devices (MobileDeviceService); GUI thread for those, any thread for the rest.
class SegmentRow
{
public:
    /// What the row reads of its pane and its bar.
    struct Input {
        QUrl url;
        bool isSearching = false;
        bool isLargeFiles = false;
        QString scopeLabel;       ///< the search scope's name
        QList<QUrl> segments;     ///< the bar's cachedSegments
        QStringList labels;       ///< the bar's cachedLabels
    };

    /// Whether a location shows collapsing crumbs rather than the scroller: while searching
    /// never; inside an archive always; off the file system (phones, servers) never; on the
    /// virtual pages (Home, Network and inside it, Recents, Shared, Free Up Space, Pinned,
    /// Activity and below, Tags and every tag page, Mail Attachments) never; otherwise yes.
    static bool usesTrailingCrumbs(const QUrl &url, bool isSearching);
    /// Whether the crumbs show: they do, and the trail is read.
    static bool showsCrumbs(const Input &input);
    static LocationContent locationContent(const QUrl &url, bool isSearching);

    /// What the row shows, left to right: the path chips when the crumbs show (the chevrons
    /// and the ellipsis between them are the layout's), else the scroller's content. The
    /// fillers are not listed.
    static QList<RowPiece> pieces(const Input &input);

    /// Where a server chip at `depth` goes: the scheme, user, host and port of `url` (never
    /// its password) with "/" and the first `depth` folders of its path; `url` itself when no
    /// valid URL comes out.
    static QUrl serverChipURL(const QUrl &url, int depth);
    /// The folders of a server location's path, as the chips show them.
    static QStringList serverFolderNames(const QUrl &url);
    /// The user and "@" when there is one, then the host (an IPv6 address in brackets).
    static QString hostLabel(const QUrl &url);
    /// The badge of a server's kind: "SMB", "WEBDAV", "WEBDAV (HTTPS)", "SFTP", "FTP", "FTPS";
    /// empty for a scheme that is none of these.
    static QString schemeBadge(const QUrl &url);
    /// "Large files in <scope>" or "Search results in <scope>".
    static QString searchTitle(bool isLargeFiles, const QString &scope);
    /// The camera roll of a phone: "wrenfold-device://<id>/photos".
    static QUrl photosURL(const QString &deviceId);
    static QString deviceSymbol(MobileDevice::Class deviceClass);
};

} // namespace wf
