#pragma once

#include <QtWidgets/QWidget>

class QBoxLayout;

namespace wf {

/// A framed group of the workspace sheets: its content padded on every side, on a rounded
/// rectangle (radius 12) of the text colour at 0.045 with an inner border 0.5 wide at 0.07.
/// The content goes into layout(), a vertical box unless made horizontal. GUI thread.
class WorkspaceWell : public QWidget
{
    Q_OBJECT
public:
    explicit WorkspaceWell(double padding, QWidget *parent = nullptr, Qt::Orientation orientation = Qt::Vertical);

    QBoxLayout *contentLayout() const { return m_layout; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QBoxLayout *m_layout;
};

} // namespace wf
