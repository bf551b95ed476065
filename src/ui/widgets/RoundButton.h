#pragma once

#include <QtWidgets/QAbstractButton>

namespace wf {

/// A button drawn as a circle: it knows whether the pointer is over it and takes clicks only
/// inside the circle around its centre, as wide as its smaller side. Subclasses paint. GUI
/// thread.
class RoundButton : public QAbstractButton
{
    Q_OBJECT
public:
    explicit RoundButton(QWidget *parent = nullptr);

    bool isHovered() const { return m_hovered; }

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    /// Paints the button's face: a disc of `circle` filling it (none when fully transparent)
    /// and the symbol `symbol` at `points` in `glyph`, centred.
    void paintSymbolOnCircle(const QString &symbol, int points, const QColor &glyph, const QColor &circle);
    bool hitButton(const QPoint &pos) const override;

private:
    bool m_hovered = false;
};

} // namespace wf
