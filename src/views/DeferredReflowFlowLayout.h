#pragma once

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QRectF>
#include <QtCore/QSizeF>

#include <optional>

namespace wf {

/// Where the icon grid's headers and tiles go: sections of a header (30 high with a kind
/// group, 0 without) and rows of tiles of one size, packed from the left at a fixed pitch
/// (column j at x = 24 + j × (tile width + spacing), whatever slack the row has). Each section
/// is its header, then 16, then its rows at a pitch of tile height + spacing, then 24.
/// The columns are as many as fit in the width less 48, at least one.
///
/// While the window is in a live resize (platform::LiveResizeTracker), a new width keeps the
/// columns, so no tile moves; the tiles re-flow once when that window's resize ends. Any other
/// width change re-flows at once. Queries cost O(sections) plus the tiles answered. GUI thread.
class DeferredReflowFlowLayout : public QObject
{
    Q_OBJECT
public:
    static constexpr double kTopInset = 16;
    static constexpr double kLeftInset = 24;
    static constexpr double kBottomInset = 24;
    static constexpr double kRightInset = 24;
    static constexpr double kHeaderHeight = 30;

    struct Section {
        double headerHeight = 0;
        int tileCount = 0; ///< 0 when collapsed
        friend bool operator==(const Section &, const Section &) = default;
    };
    /// A tile (section, item) or a header (section, item -1).
    struct Hit {
        int section = 0;
        int item = -1;
        bool isHeader() const { return item < 0; }
        friend bool operator==(const Hit &, const Hit &) = default;
    };

    /// `window` is the top-level whose live resizes hold the columns (none: never held).
    explicit DeferredReflowFlowLayout(QObject *window = nullptr, QObject *parent = nullptr);

    /// The columns that fit `width` for tiles of `tileWidth` at `spacing`. Pure.
    static int columnsFor(double width, double tileWidth, double spacing);

    /// The top-level window (a QWindow) whose live resizes hold the columns.
    void setWindow(QObject *window) { m_window = window; }
    void setTileSize(const QSizeF &size);
    /// Sets the tile size and the spacing with one re-flow.
    void setMetrics(const QSizeF &size, double spacing);
    void setSpacing(double spacing);
    void setSections(const QList<Section> &sections);
    /// The view's width; re-flows now unless the window is in a live resize.
    void setWidth(double width);

    QSizeF tileSize() const { return m_tile; }
    double spacing() const { return m_spacing; }
    double width() const { return m_width; }
    int columns() const { return m_columns; }
    /// How many times the columns were worked out (tests).
    int reflowCount() const { return m_reflows; }

    QRectF tileFrame(int section, int item) const;
    /// The full width × the header's height.
    QRectF headerFrame(int section) const;
    /// The tile or header at `point`; none in the gaps and insets.
    std::optional<Hit> hitAt(const QPointF &point) const;
    /// The tiles meeting `rect`, in order.
    QList<Hit> tilesIn(const QRectF &rect) const;
    double contentHeight() const;

Q_SIGNALS:
    /// The columns changed: the tiles moved.
    void reflowed();

private:
    void reflow();
    double sectionTop(int section) const;
    double sectionHeight(int section) const;
    int rowsOf(int section) const;

    QPointer<QObject> m_window;
    QSizeF m_tile{116, 140};
    double m_spacing = 18;
    double m_width = 0;
    int m_columns = 1;
    int m_reflows = 0;
    QList<Section> m_sections;
    QList<double> m_tops; ///< each section's top, filled by reflow and setSections
};

} // namespace wf
