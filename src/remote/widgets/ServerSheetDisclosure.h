#pragma once

#include <QtWidgets/QAbstractButton>

namespace wf {

/// The server sheet's disclosure button: "chevron.right" (9 px bold, turned 90° while open)
/// and its title (12 px) in the secondary colour, 6 px apart. Checkable: checked is open, and
/// a press (Space included) flips it; assistive tools read it as expanded or collapsed. The window's keyboard ring shows its focus. GUI thread.
class ServerSheetDisclosure : public QAbstractButton
{
    Q_OBJECT
public:
    ServerSheetDisclosure(const QString &title, QWidget *parent = nullptr);

    /// The title's size; 12 px unless set.
    void setTitlePixels(qreal pixels);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace wf
