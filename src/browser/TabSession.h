#pragma once

#include "model/JsonCodec.h"
#include "browser/PaneLayout.h"

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

namespace wf {

namespace platform {
class DefaultsStore;
}

/// The saved tabs and panes of the window that owns the session: its unpinned tabs with their
/// views, the active one, the pane layout and the extra panes with their views. Kept as one
/// JSON object, a data value, under "Wrenfold.tabSession.v1"; absent optionals are left out.
/// Pinned tabs are no part of it. Locations are savedLocationString() texts, compared exactly.
/// A plain value.
struct TabSession {
    /// The view of one tab or pane as the window's session saved it. The texts are raw values
    /// of ViewMode and SortKey as they were written; a reader checks them, since a session may
    /// come from another version of the app.
    struct Shown {
        QString view;                ///< a ViewMode raw value
        QString sort;                ///< a SortKey raw value
        bool ascending = true;
        std::optional<QString> then; ///< a SortKey raw value; absent when there is no then-sort
        bool thenAscending = true;

        friend bool operator==(const Shown &, const Shown &) = default;

        /// Keys are the field names; "then" only when present.
        QJsonObject toJson() const;
        /// Every key but "then" is required.
        static Decoded<Shown> fromJson(const QJsonValue &json, const JsonContext &context = {});
    };

    static constexpr char kKey[] = "Wrenfold.tabSession.v1";

    QStringList urls;      ///< the unpinned tabs' locations, in tab order
    qint64 activeIndex = 0; ///< into `urls`; 0 when the active tab is pinned or not found
    /// The first extra pane's location: with splitHorizontal, the two-pane description that a
    /// reader falls back on when paneLayout is absent or unknown.
    std::optional<QString> secondaryURL;
    /// Two panes one above the other ("stack.2"). Only true is ever written.
    bool splitHorizontal = false;
    std::optional<QString> paneLayout; ///< a PaneLayout raw value
    std::optional<QStringList> paneURLs; ///< the extra panes' locations; pane 0 shows the active tab
    std::optional<QList<Shown>> views;     ///< one per entry of `urls`
    std::optional<QList<Shown>> paneViews; ///< one per entry of `paneURLs`

    friend bool operator==(const TabSession &, const TabSession &) = default;

    /// Records the layout and the extra panes, and the two-pane description derived from them:
    /// secondaryURL is the first extra pane (none without one), splitHorizontal holds for
    /// "stack.2" alone.
    void setPanes(PaneLayout layout, const QStringList &urls, const QList<Shown> &views);

    QJsonObject toJson() const;
    /// "urls" and "activeIndex" are required, the rest optional; any key present must have
    /// its type ("activeIndex" a whole number), and every view record must read.
    static Decoded<TabSession> fromJson(const QJsonValue &json, const JsonContext &context = {});

    /// The session stored in `defaults`; none when the key holds no data or the data does not
    /// read as a whole.
    static std::optional<TabSession> load(const platform::DefaultsStore &defaults);
    /// Replaces the stored session. A stored value that does not read is first kept under
    /// "Wrenfold.tabSession.v1.unreadable". (The encoder writes every string, a lone surrogate
    /// included, and every whole number exactly, so encoding a session cannot fail.)
    void save(platform::DefaultsStore &defaults) const;
};

} // namespace wf
