#pragma once

#include "window/widgets/ChipButton.h"

#include <QtCore/QPointer>

namespace wf {

class BrowserState;

/// Shows or hides the folder tree beside one side of a server view: "list.bullet.indent" in a
/// circle, 26 px flat and 30 px on glass. While the tree shows, a white symbol on a capsule of
/// the selection colour and no hover tint; otherwise the text colour on chipBackground().
/// Object name "server.tree"; accessible value "on" or "off". A click calls
/// toggleServerTree(), which changes and stores only that side. GUI thread.
class TreeToggle : public ChipButton
{
    Q_OBJECT
public:
    TreeToggle(BrowserState *state, bool flat, QWidget *parent = nullptr);

    bool isOn() const;
    /// "on" or "off".
    QString accessibleValue() const;

    QSize sizeHint() const override { return {chipHeight(), chipHeight()}; }

protected:
    QList<ChipPiece> face() const override;
    void paintBackground(QPainter &painter, const QRectF &capsule) const override;
    void paintEvent(QPaintEvent *event) override;
    bool hitButton(const QPoint &pos) const override;

private:
    void follow();

    QPointer<BrowserState> m_state;
};

} // namespace wf
