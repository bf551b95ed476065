#pragma once

#include <QtWidgets/QWidget>

namespace wf {

/// A symbol in the accent colour, centred on a rounded square (radius 0.22 of the side) of the
/// accent at 12 %: the mark of a device or a card in its pane header. GUI thread.
class SymbolTile : public QWidget
{
    Q_OBJECT
public:
    /// `fraction`: the symbol's size over the side.
    SymbolTile(const QString &symbol, double fraction, int side, QWidget *parent = nullptr);

    void setSymbol(const QString &symbol);
    QString symbol() const { return m_symbol; }
    void setSide(int side);
    int side() const { return m_side; }
    void setOpacity(double opacity);
    double opacity() const { return m_opacity; }

    QSize sizeHint() const override { return {m_side, m_side}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_symbol;
    double m_fraction;
    int m_side;
    double m_opacity = 1.0;
};

} // namespace wf
