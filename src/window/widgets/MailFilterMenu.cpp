/*
 * Shows which mail filter is set and opens a popover to change it. The popover never reports to
 * the chip: it writes the filter to the browser state they share, and the state's signals run
 * follow(), which renews the chip's name, size and look. The chip keeps only a guarded pointer to
 * the popover, which deletes itself on closing.
 */
#include "window/widgets/MailFilterMenu.h"

#include "browser/BrowserState.h"
#include "ui/ControlColors.h"
#include "ui/widgets/ControlFont.h"
#include "ui/widgets/PopupPlacing.h"
#include "ui/widgets/ThemeRedisplay.h"
#include "window/MailPeople.h"
#include "window/widgets/MailPeoplePopover.h"

#include <QtGui/QPainter>

namespace wf {

namespace {

constexpr double kActiveFill = 0.14;

} // namespace

MailFilterMenu::MailFilterMenu(BrowserState *state, bool flat, QWidget *parent)
    : ChipButton(flat, parent)
    , m_state(state)
{
    setObjectName(QStringLiteral("mailFilterChip"));
    //: Tooltip of the Mail Attachments page's filter chip
    setToolTip(tr("Show attachments from one account or person"));
    connect(this, &QAbstractButton::clicked, this, &MailFilterMenu::toggle);
    if (state) {
        connect(state, &BrowserState::mailFilterChanged, this, &MailFilterMenu::follow);
        // The text is worked out from the listed items as well as the filter, so a new listing can
        // change it while the filter stays.
        connect(state, &BrowserState::itemsRevisionChanged, this, &MailFilterMenu::follow);
    }
    followTheme(this);
    // Sets the accessible name at the start; otherwise it would be missing until the first signal.
    follow();
}

QString MailFilterMenu::title() const
{
    // Without a state, an empty listing and a default filter still give the chip a text.
    return m_state ? MailPeople::chipText(m_state->items(), m_state->mailFilter()) : MailPeople::chipText({}, {});
}

bool MailFilterMenu::isActive() const
{
    return m_state && m_state->mailFilter().isActive();
}

void MailFilterMenu::follow()
{
    setAccessibleName(title());
    updateGeometry();
    update();
}

MailPeoplePopover *MailFilterMenu::popover() const
{
    return m_popover.data();
}

void MailFilterMenu::toggle()
{
    // A popover closed by a pick or a press outside is destroyed, which empties this pointer, so
    // the next click opens a new one. No flag has to be kept in step.
    if (m_popover) {
        m_popover->close();
        return;
    }
    // Made anew at each opening, so the search starts empty.
    m_popover = new MailPeoplePopover(m_state, this);
    // Centring needs the final width, so the popover is sized first, then placed, and shown only
    // when it is in position.
    m_popover->adjustSize();
    placePopupUnder(m_popover, this, 4, PopupAlignment::centred);
    m_popover->show();
}

QList<ChipPiece> MailFilterMenu::face() const
{
    const bool active = isActive();
    const QColor accent = ControlColors::accent();
    return {ChipPiece::ofText(title(), controlFont(isFlat() ? 12 : 12.5, QFont::DemiBold), active ? accent : ControlColors::primary()),
            ChipPiece::ofSymbol(QStringLiteral("chevron.down"), 8, active ? accent : ControlColors::secondary())};
}

void MailFilterMenu::paintBackground(QPainter &painter, const QRectF &capsule) const
{
    const bool active = isActive();
    // The ordinary background is painted in both states. The active tint is translucent and goes
    // on top of it, so hover is left out while active to keep the two tints from adding up.
    chipBackground(painter, capsule, isFlat(), isHovered() && !active);
    if (!active)
        return;
    // The painter belongs to the caller, so its pen, brush and hints are put back afterwards.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(ControlColors::withOpacity(ControlColors::accent(), kActiveFill));
    painter.drawRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);
    painter.restore();
}

} // namespace wf
