#pragma once

#include "window/widgets/ChipButton.h"

#include <QtCore/QPointer>

namespace wf {

class BrowserState;
class MailPeoplePopover;

/// The Mail Attachments page's filter chip: its text (MailPeople::chipText()) and
/// "chevron.down". While an account or a sender is picked it is active: accent text and
/// chevron on an accent capsule at 0.14, and no hover tint. Tooltip "Show attachments from one
/// account or person"; accessible name its text. A click opens the people popover under it
/// with an empty search, or closes it. Follows the pane's listing and filter. GUI thread.
class MailFilterMenu : public ChipButton
{
    Q_OBJECT
public:
    MailFilterMenu(BrowserState *state, bool flat, QWidget *parent = nullptr);

    QString title() const;
    bool isActive() const;
    /// The popover while it is open; none otherwise.
    MailPeoplePopover *popover() const;
    /// Opens the popover when closed, closes it when open.
    void toggle();

protected:
    QList<ChipPiece> face() const override;
    void paintBackground(QPainter &painter, const QRectF &capsule) const override;

private:
    void follow();

    QPointer<BrowserState> m_state;
    QPointer<MailPeoplePopover> m_popover;
};

} // namespace wf
