#pragma once

#include "diskspace/DiskSpaceService.h"
#include "search/SearchRoute.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFuture>
#include <QtCore/QSet>
#include <QtCore/QUrl>

#include <functional>
#include <optional>

namespace wf {

class BrowserState;

/// What the status bar reads of the active pane and of the pages' services.
struct StatusBarInputs {
    QUrl currentURL;
    int visibleItemCount = 0;
    qsizetype itemCount = 0;
    QSet<QUrl> selection;
    bool isSearching = false;
    bool isLargeFiles = false;
    bool searchIsWorking = false;
    bool searchIsPartial = false;
    int searchTotal = 0;
    std::optional<SearchRoute> searchRoute;
    bool matchContents = false;
    DiskSpaceService::VolumeState volume;
    std::optional<int> networkConnected;
    qsizetype activeLinks = 0;

    /// The pane's fields and the services' present values. GUI thread.
    static StatusBarInputs of(const BrowserState &pane);
    /// The pane's fields alone; the services' values stay at their defaults. GUI thread.
    static StatusBarInputs ofPane(const BrowserState &pane);
};

/// The status bar's texts, apart from any widget. Pure, but for availableSpaceText().
class StatusBarText
{
    Q_DECLARE_TR_FUNCTIONS(StatusBar)
public:
    /// The left text: the page's own count on Free Up Space, the Network page, Activity and
    /// Links You Sent, the search's progress while searching (not the Large files listing),
    /// else "3 items", followed by " · 2 selected" with a selection.
    static QString statusText(const StatusBarInputs &in);
    /// The left text while searching: searchCountText(), then once done the selected count
    /// (two or more) and at most one note, joined by " · ".
    static QString searchStatusText(const StatusBarInputs &in);
    /// How many a search found: "Searching…" or "Searching… 5 found" while it works; once
    /// done "12 results", or "500 of 1,234 results" while more matched than are shown.
    static QString searchCountText(const StatusBarInputs &in);
    /// The one selected result while searching; none otherwise.
    static std::optional<QUrl> selectedResultURL(const StatusBarInputs &in);

    /// The free space of the volume holding `location`, formatted ("12 GB"), read on the
    /// utility pool; empty for anything but an existing local file or folder, and when the
    /// volume cannot be read. A location that is no local file is answered without a read.
    static QFuture<QString> availableSpaceText(const QUrl &location);
    /// The pool's work of availableSpaceText().
    static QString readAvailableSpace(const QUrl &location);
    using SpaceReader = std::function<QString(const QUrl &location)>;
    /// Replaces what the pool runs; an empty function restores readAvailableSpace().
    static void setSpaceReaderForTesting(SpaceReader reader);
};

} // namespace wf
