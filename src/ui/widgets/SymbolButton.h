#pragma once

#include <QtGui/QColor>
#include <QtWidgets/QAbstractButton>

#include <functional>

namespace wf {

/// A plain button drawn as one symbol alone, centred in a square frame, in a colour asked for
/// while painting (secondary text unless given), faded while disabled; the whole frame takes
/// the click. GUI thread.
class SymbolButton : public QAbstractButton
{
    Q_OBJECT
public:
    SymbolButton(const QString &symbol, int glyph, int frame, QWidget *parent = nullptr,
                 std::function<QColor()> color = {});

    QString symbol() const { return m_symbol; }
    /// Draws another symbol in the same frame (a play button that turns into pause).
    void setSymbol(const QString &symbol)
    {
        m_symbol = symbol;
        update();
    }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_symbol;
    int m_glyph;
    std::function<QColor()> m_color;
};

} // namespace wf
