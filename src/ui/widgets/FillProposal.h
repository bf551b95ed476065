#pragma once

#include <QtWidgets/QWidget>

namespace wf {

/// A container that takes exactly the size it is given and gives all of it to its content:
/// every child widget lies over its whole rectangle. It asks for nothing (size hint and
/// minimum size hint 0 × 0, size policy Ignored) and places its children itself, without a
/// layout, so that no child's size hint or layout minimum reaches the window. A minimum size
/// set on a child with setMinimumSize() still binds that child, as it does everywhere in Qt.
/// GUI thread.
class FillProposal : public QWidget
{
    Q_OBJECT
public:
    explicit FillProposal(QWidget *content = nullptr, QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void childEvent(QChildEvent *event) override;
    bool event(QEvent *event) override;

private:
    void placeChildren();
};

} // namespace wf
