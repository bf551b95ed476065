#pragma once

#include "model/locations/RemoteConnection.h"
#include "window/ColumnListing.h"
#include "window/PaneMetrics.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDate>
#include <QtCore/QDateTime>
#include <QtCore/QString>
#include <QtCore/QUrl>

#include <optional>

namespace wf {

class BrowserState;

/// What the pane header says and which form it takes: pure functions of the pane, the column
/// listing its host hands it and today's date, so that tests ask them without a widget. The
/// widget is BrowserHeader (window/widgets). GUI thread (they read the pane).
class BrowserHeaderTexts
{
    Q_DECLARE_TR_FUNCTIONS(BrowserHeader)
public:
    /// The shape the header takes, first rule that applies: the inline row; a known
    /// device's header; a camera card's header; nothing in compact chrome, or in full chrome
    /// with "Wrenfold.settings.compactHeader" on; else the standard header.
    enum class Form { inlineRow, device, card, none, standard };
    static Form form(const QUrl &url, bool isInline, PaneChrome chrome, bool compactHeader);
    /// Whether `url` shows a phone or tablet the device list knows, connected or not: an
    /// unplugged device keeps its own header ("Disconnected a moment ago", no button) rather
    /// than the ordinary one.
    static bool isOnConnectedDevice(const QUrl &url);
    /// The setting that hides the standard header in full chrome.
    static bool compactHeaderSetting();

    /// Narrow below 540 px: the summary, the archive line and the button texts go.
    static constexpr bool isNarrow(double width) { return width < 540; }

    /// While searching without a scope folder the search's own label ("This Computer"); else
    /// the location's title (headerTitle()).
    static QString title(const BrowserState &pane);
    /// How many items the header counts: the column listing's when there is one, else the
    /// pane's shown items (after its search text and kind filters).
    static int count(BrowserState &pane, const std::optional<ColumnListing> &listing);
    /// "Empty", "1 item" or "N items", N in the person's locale.
    static QString countText(int count);
    /// The date the header names: the column listing's (even when it has none) when there is
    /// one, else the pane's newest modification date.
    static std::optional<QDateTime> lastDate(const BrowserState &pane, const std::optional<ColumnListing> &listing);
    /// "—" for none, "today" and "yesterday" by the local calendar day, else the medium date of
    /// the locale (tomorrow included).
    static QString lastDateText(const std::optional<QDateTime> &date, const QDate &today);
    /// While the pane shows search results (not the Large files listing): how many the search
    /// found, in the status bar's words (StatusBarText::searchCountText()); none otherwise.
    static std::optional<QString> searchCountText(BrowserState &pane);
    /// searchCountText() while the pane shows search results; else "Empty" alone for no items,
    /// "<count> · last modified <date>", or on the Mail Attachments page "<count> · last
    /// received <date>".
    static QString summaryText(BrowserState &pane, const std::optional<ColumnListing> &listing, const QDate &today);

    /// The archive file the pane browses, as the pane's load found it (ArchiveTrails), so that
    /// no status read happens here; none outside archives and until the load has found it.
    static std::optional<QUrl> browsedArchive(const BrowserState &pane);
    /// The browsed archive's file name; for an archive opened from inside another one, the name
    /// of the entry it came from. None outside archives.
    static std::optional<QString> archiveName(const BrowserState &pane);
    /// "Inside photos.zip · Read only · 12 items".
    static QString archiveSummaryText(const QString &archiveName, const QString &countText);

    /// Whether the pane shows the home Trash (only that folder, no volume's).
    static bool isTrash(const QUrl &url);
    /// Whether the pane browses inside an archive that was not itself opened from inside
    /// another: where Extract All is offered.
    static bool isInsideArchive(const BrowserState &pane);

    /// The server a location is on: none unless it is served in-app and no phone; the first
    /// saved server whose session key is the location's, else one made from the URL (scheme,
    /// host, port, user).
    static std::optional<RemoteConnection> serverConnection(const QUrl &url);
    /// Whether the pane is the local side of a server pane (its owner lives) and shows neither
    /// Home nor Recents.
    static bool showsLocalMark(const BrowserState &pane);
};

} // namespace wf
