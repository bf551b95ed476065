#pragma once

#include "window/widgets/ChipButton.h"

#include <QtCore/QPointer>

namespace wf {

class BrowserState;

/// The Activity page's filter button: "Filter", or "Filter · n" while n filters are on (then
/// in the accent colour on an accent capsule). A click opens the filter menu where the pointer
/// was, one turn of the event loop later, without taking the keyboard. GUI thread.
class ActivityFilterMenu : public ChipButton
{
    Q_OBJECT
public:
    ActivityFilterMenu(BrowserState *pane, bool flat, QWidget *parent = nullptr);

    /// The button's title as it reads now.
    QString title() const;
    bool isAccented() const;
    /// Opens the menu at `globalPoint` on the next turn of the event loop.
    void openAt(const QPoint &globalPoint);

protected:
    QList<ChipPiece> face() const override;
    void paintBackground(QPainter &painter, const QRectF &capsule) const override;

private:
    void present(const QPoint &globalPoint);

    QPointer<BrowserState> m_pane;
};

/// The accent capsule behind a menu button whose choice narrows the page. GUI thread.
void paintNarrowingCapsule(QPainter &painter, const QRectF &capsule);

} // namespace wf
