#pragma once

#include "model/KindFilter.h"
#include "window/PaneMetrics.h"

#include <QtCore/QList>
#include <QtCore/QUrl>

#include <optional>

namespace wf {

class BrowserState;

/// What the chips bar above a listing shows: which layout, which kind segments, which chips in
/// which order and what ends its row. Pure functions of the facts gathered from the pane
/// (`inputs()`), so that tests ask them without a widget. The widget is FilterChipsBar
/// (window/widgets). GUI thread (`inputs()` reads the pane and the device list).
struct FilterChipsContent {
    /// The inline-header layout opens its row with the pane header itself; the regular one
    /// sits under the stand-alone header; compact chrome shows no bar.
    enum class Layout { inlineHeader, regular, none };
    /// The chips at the trailing end, in the order they show.
    enum class Chip { largeFiles, treeToggle, mailFilter, sortChip, folderGear };
    /// The button that ends the inline row.
    enum class EndButton { none, emptyTrash, extractAll };

    /// Everything the content depends on.
    struct Inputs {
        PaneChrome chrome = PaneChrome::full;
        bool compactHeader = false;  ///< "Wrenfold.settings.compactHeader"
        bool onDevice = false;       ///< the pane shows a connected phone or tablet
        std::optional<QList<KindFilter>> columnFilters; ///< a columns view's own kinds
        QList<KindFilter> availableFilters;             ///< the pane's kinds
        bool largeFilesAllowed = false;
        bool hasLargeFiles = false;
        bool localCompanion = false; ///< the local side of a server pane
        bool serverSplit = false;    ///< the pane or its owner has a local companion
        bool mailAttachments = false;
        bool trash = false;          ///< the home Trash
        bool insideArchive = false;  ///< inside an archive that was not opened from another
        friend bool operator==(const Inputs &, const Inputs &) = default;
    };

    Layout layout = Layout::none;
    /// The kinds the segments offer; the segments show only for two or more.
    QList<KindFilter> offeredFilters;
    QList<Chip> chips;
    /// Whether the sort chip offers "Group by Kind" and "Show Counts" (not in a columns view).
    bool sortGrouping = true;
    EndButton endButton = EndButton::none;
    bool trashStrip = false;

    bool showsSegments() const { return offeredFilters.size() >= 2; }
    friend bool operator==(const FilterChipsContent &, const FilterChipsContent &) = default;

    /// The layout, first rule that applies: inline with the setting on in full chrome off a
    /// device; none in compact chrome; else regular (medium chrome always is).
    static Layout layoutFor(PaneChrome chrome, bool compactHeader, bool onDevice);
    static FilterChipsContent make(const Inputs &inputs);
    /// The facts of `pane` in `chrome`; `columnFilters` as a columns view offers them.
    static Inputs inputs(const BrowserState &pane, PaneChrome chrome, const std::optional<QList<KindFilter>> &columnFilters);

    /// Narrow below 700 px (the inline layout only): the Large files chip shows its symbol
    /// alone and the end buttons and the Trash strip their narrow forms.
    static constexpr bool isNarrow(double width) { return width < 700; }
    /// The Mail Attachments page.
    static bool isMailAttachmentsPage(const QUrl &url);
};

} // namespace wf
