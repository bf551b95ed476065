#pragma once

#include <QtGui/QColor>
#include <QtGui/QFont>
#include <QtWidgets/QLabel>

#include <functional>

namespace wf {

/// A plain-text label of the workspace views: the application font at a pixel size and weight,
/// in a colour asked for again whenever the theme or the side changes. One line cut at the head
/// or the tail when given an elide mode (its minimum width then is a few characters, so that it
/// gives way first), else as QLabel lays it out (wrapping when asked). GUI thread.
class WorkspaceText : public QLabel
{
    Q_OBJECT
public:
    WorkspaceText(const QString &text, double pixels, QFont::Weight weight, std::function<QColor()> color,
                  QWidget *parent = nullptr);

    /// Cuts a text that does not fit with an ellipsis at that end; Qt::ElideNone (the default)
    /// leaves it to QLabel.
    void setElideMode(Qt::TextElideMode mode);
    void setColor(std::function<QColor()> color);
    QColor color() const { return m_color(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void restyle();

    std::function<QColor()> m_color;
    Qt::TextElideMode m_elide = Qt::ElideNone;
};

} // namespace wf
