/*
 * Offers a toggle that keeps no on/off flag of its own. A click reads the browser state and asks
 * it to start or end the listing; the state's change signal then repaints the chip. The text
 * colour and the capsule both go by isActive(), so they switch together.
 */
#include "window/widgets/LargeFilesChip.h"

#include "browser/BrowserState.h"
#include "ui/ControlColors.h"
#include "ui/widgets/ControlFont.h"
#include "ui/widgets/ThemeRedisplay.h"

#include <QtGui/QPainter>

namespace wf {

LargeFilesChip::LargeFilesChip(BrowserState *state, bool flat, bool iconOnly, QWidget *parent)
    : ChipButton(flat, parent)
    , m_state(state)
    , m_iconOnly(iconOnly)
{
    setObjectName(QStringLiteral("largeFilesChip"));
    //: Tooltip of the Large files chip above a listing
    setToolTip(tr("Show the largest files in this folder"));
    setAccessibleName(tr("Large files"));
    connect(this, &QAbstractButton::clicked, this, [this] {
        // The state may be destroyed before the chip. The guarded pointer is then empty, clicks do
        // nothing and the chip paints as inactive.
        if (!m_state)
            return;
        if (m_state->isLargeFiles())
            m_state->endSearch(false);
        else
            m_state->showLargeFiles();
    });
    // A repaint is enough here: being active changes the colours but not the pieces, so the width
    // stays.
    if (state)
        connect(state, &BrowserState::isLargeFilesChanged, this, qOverload<>(&QWidget::update));
    followTheme(this);
}

void LargeFilesChip::setIconOnly(bool iconOnly)
{
    if (m_iconOnly == iconOnly)
        return;
    m_iconOnly = iconOnly;
    // With or without its text the chip needs a different width, so the layout has to ask for the
    // size again; a repaint alone would keep the old one.
    updateGeometry();
    update();
}

bool LargeFilesChip::isActive() const
{
    return m_state && m_state->isLargeFiles();
}

QList<ChipPiece> LargeFilesChip::face() const
{
    const QColor color = isActive() ? ControlColors::onAccent() : ControlColors::primary();
    QList<ChipPiece> pieces{ChipPiece::ofSymbol(QStringLiteral("chart.bar.fill"), 11, color)};
    if (!m_iconOnly)
        pieces << ChipPiece::ofText(tr("Large files"), controlFont(isFlat() ? 12 : 12.5, QFont::DemiBold), color);
    return pieces;
}

void LargeFilesChip::paintBackground(QPainter &painter, const QRectF &shape) const
{
    // The base class paints the inactive look; the active capsule replaces that background instead
    // of lying over it.
    if (!isActive()) {
        ChipButton::paintBackground(painter, shape);
        return;
    }
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(ControlColors::selection());
    // Half the height as radius makes the ends semicircles: 12 for a capsule 24 high.
    painter.drawRoundedRect(shape, shape.height() / 2, shape.height() / 2);
    painter.restore();
}

} // namespace wf
