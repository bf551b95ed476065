#pragma once

#include <QtCore/QPointF>
#include <QtCore/QRectF>
#include <QtCore/QUrl>

#include <optional>

namespace wf {

/// The slow second click on a selected name that starts an in-place rename, shared by the list
/// and the column lists: each table keeps one and hands it every plain click it reports.
/// Times are seconds of a monotonic clock (the table's TimeSource), never wall-clock time,
/// which jumps when the clock is set. Pure; GUI thread.
struct SlowClickRename {
    /// A click that may become a slow-click rename: the item clicked and when.
    struct Click {
        QUrl url;
        double time = 0;
        friend bool operator==(const Click &, const Click &) = default;
    };

    /// The shortest and longest pause between the two clicks, both included.
    static constexpr double kMinimumInterval = 0.4;
    static constexpr double kMaximumInterval = 1.5;
    /// What the hit area adds to the drawn name's width.
    static constexpr double kNameSlack = 4;

    /// The latest plain click; none at start and after a double click.
    std::optional<Click> last;

    /// Whether `point` lies on the drawn name: the rectangle at the name field's origin, as
    /// high as the field, as wide as the text's advance rounded up plus kNameSlack but never
    /// wider than the field (left and top edges inside, far edges outside). An empty field is
    /// never hit.
    static bool hitsName(const QRectF &field, double textAdvance, QPointF point);

    /// Records a plain click on `url` at `time` and answers whether it starts a rename: the row
    /// was selected before the press, the name was hit and the last click was on the same item
    /// between kMinimumInterval and kMaximumInterval ago.
    bool noteClick(const QUrl &url, bool wasSelected, bool onName, double time);

    /// Records a click without judging it (a click while the rename field is open).
    void record(const QUrl &url, double time) { last = Click{url, time}; }
};

} // namespace wf
