#pragma once

#include <QtCore/QStringList>
#include <QtGui/QImage>
#include <QtGui/QPixmap>
#include <QtWidgets/QWidget>

class QPainter;

namespace wf {

/// The folder appearance picker's grid of glyphs: nine 30 px columns 6 px apart, 2 px of room
/// above and below, one cell per entry. A cell shows an emoji as text, or a symbol as a
/// silhouette in the primary colour (a neutral glyph where no installed theme draws it). It
/// lights under the pointer and while pressed; a click on it emits activated(). The cells are
/// painted, not widgets, so a long catalogue costs only what is visible. GUI thread.
class FolderGlyphGrid : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kColumns = 9;
    static constexpr int kCell = 30;
    static constexpr int kSpacing = 6;
    static constexpr int kPadding = 2;
    static constexpr int kSymbolSize = 15;
    static constexpr int kEmojiSize = 20;
    static constexpr int kWidth = kColumns * kCell + (kColumns - 1) * kSpacing;

    /// The columns are centred in `span` pixels from the left edge, whatever the grid's width.
    explicit FolderGlyphGrid(int span, QWidget *parent = nullptr);

    void setItems(const QStringList &items, bool symbols);
    QStringList items() const { return m_items; }
    bool showsSymbols() const { return m_symbols; }

    /// Where a cell lies, in the grid's coordinates; the cell under a point, or -1.
    QRect cellRect(qsizetype index) const;
    qsizetype indexAt(const QPoint &point) const;
    /// The height the entries need.
    int contentHeight() const;

    /// A cell's label drawn into `rect` as the grid draws it, in `color`.
    static void drawLabel(QPainter &painter, const QRectF &rect, const QString &entry, bool symbol, const QColor &color);
    /// A cell's label alone on a transparent cell-sized image, in `color`.
    static QImage labelImage(const QString &entry, bool symbol, const QColor &color, qreal ratio = 1);
    /// Whether a symbol has no icon here, so that its cell shows the neutral glyph.
    static bool drawsNeutralGlyph(const QString &symbol);
    /// The neutral glyph alone, as labelImage() draws it for such a symbol.
    static QImage neutralGlyphImage(const QColor &color, qreal ratio = 1);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void activated(const QString &entry);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void setHovered(qsizetype index);
    void updateCell(qsizetype index);

    int m_left;
    QStringList m_items;
    bool m_symbols = false;
    qsizetype m_hovered = -1;
    qsizetype m_pressed = -1;
};

} // namespace wf
