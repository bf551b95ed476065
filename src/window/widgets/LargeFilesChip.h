#pragma once

#include "window/widgets/ChipButton.h"

#include <QtCore/QPointer>

namespace wf {

class BrowserState;

/// The Large files chip: "chart.bar.fill" and, unless `iconOnly`, "Large files". While the
/// pane shows its Large files listing, the on-accent colour on a capsule of the selection
/// colour; otherwise the text colour on chipBackground(). A click ends the listing (the sort
/// before it comes back) or starts it (a beep where it cannot). GUI thread.
class LargeFilesChip : public ChipButton
{
    Q_OBJECT
public:
    LargeFilesChip(BrowserState *state, bool flat, bool iconOnly, QWidget *parent = nullptr);

    bool iconOnly() const { return m_iconOnly; }
    void setIconOnly(bool iconOnly);
    /// The pane shows the listing.
    bool isActive() const;

protected:
    QList<ChipPiece> face() const override;
    void paintBackground(QPainter &painter, const QRectF &capsule) const override;

private:
    QPointer<BrowserState> m_state;
    bool m_iconOnly;
};

} // namespace wf
