#pragma once

#include <QtGui/QColor>
#include <QtWidgets/QWidget>

#include <functional>

namespace wf {

/// A symbol drawn `points` square, centred in a box `width` wide and as high as its row needs,
/// in a colour asked for while painting (so a theme change shows at the next repaint). It is
/// part of the row it sits in and hidden from assistive tools. GUI thread.
class WorkspaceSymbolView : public QWidget
{
    Q_OBJECT
public:
    WorkspaceSymbolView(const QString &symbol, int points, int width, std::function<QColor()> color,
                        QWidget *parent = nullptr);

    QString symbol() const { return m_symbol; }
    QColor color() const { return m_color(); }
    void setSymbol(const QString &symbol);
    void setColor(std::function<QColor()> color);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_symbol;
    int m_points;
    std::function<QColor()> m_color;
};

} // namespace wf
