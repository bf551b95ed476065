#pragma once

#include <QtGui/QColor>
#include <QtGui/QFont>
#include <QtWidgets/QAbstractButton>

class QPainter;

namespace wf {

/// The background of every chip of the chips bar (and of the Activity page's chips): flat, a
/// capsule of the text colour at 0.08 while hovered and nothing otherwise; glass, a GlassChip
/// of tint 0.14 while hovered and 0.1 otherwise. Reads the theme. GUI thread.
void chipBackground(QPainter &painter, const QRectF &rect, bool flat, bool hovered);

/// One piece of a chip's face: a symbol `size` px square, or a text in `font`.
struct ChipPiece {
    QString symbol;
    QString text;
    int size = 0;
    QFont font;
    QColor color;

    static ChipPiece ofSymbol(const QString &symbol, int size, const QColor &color) { return {symbol, {}, size, {}, color}; }
    static ChipPiece ofText(const QString &text, const QFont &font, const QColor &color) { return {{}, text, 0, font, color}; }
    double width() const;
};

/// A capsule button of the chips bar: 26 px high and padded 9 at the sides when `flat` (the
/// inline-header layout), 30 and 12 on glass (the regular one). It knows whether the pointer
/// is over it and takes clicks inside its capsule only. Subclasses give the face and paint
/// what lies behind it. GUI thread.
class ChipButton : public QAbstractButton
{
    Q_OBJECT
public:
    ChipButton(bool flat, QWidget *parent);

    bool isFlat() const { return m_flat; }
    bool isHovered() const { return m_hovered; }
    int chipHeight() const { return m_flat ? 26 : 30; }
    int sidePadding() const { return m_flat ? 9 : 12; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    /// The face, left to right, 6 px apart.
    virtual QList<ChipPiece> face() const = 0;
    /// What lies behind the face; by default chipBackground().
    virtual void paintBackground(QPainter &painter, const QRectF &capsule) const;

    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    bool hitButton(const QPoint &pos) const override;
    /// The capsule the chip draws, centred in the widget.
    QRectF capsule() const;

    // A round chip (one symbol in a circle chipHeight() across) paints and takes clicks
    // through these instead.
    /// The circle, centred in the widget.
    QRectF circle() const;
    /// paintBackground() in the circle, then the face's first piece, a symbol, centred in it.
    void paintRound();
    /// Whether `pos` lies inside the circle.
    bool hitsCircle(const QPoint &pos) const;

private:
    bool m_flat;
    bool m_hovered = false;
};

} // namespace wf
