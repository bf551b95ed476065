#pragma once

#include <QtGui/QColor>
#include <QtWidgets/QWidget>

#include <functional>

namespace wf {

/// A symbol drawn alone, `points` square, in a colour asked for while painting (so that it
/// follows the theme): the leading marks of fields, bubbles and notices. Takes no clicks of
/// its own. GUI thread.
class SymbolGlyph : public QWidget
{
    Q_OBJECT
public:
    SymbolGlyph(QString symbol, int points, std::function<QColor()> color, QWidget *parent = nullptr);

    QString symbol() const { return m_symbol; }
    void setSymbol(const QString &symbol)
    {
        m_symbol = symbol;
        update();
    }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_symbol;
    int m_points;
    std::function<QColor()> m_color;
};

} // namespace wf
