#pragma once

#include "window/widgets/ChipButton.h"

#include <QtCore/QPointer>

class QMenu;

namespace wf {

class BrowserState;

/// The sort chip of the chips bar: "arrow.up.arrow.down", the order it sorts by
/// (SortMenuTexts::chipTitle()) and "chevron.down", on chipBackground(). Tooltip "Sort by". A
/// click opens its menu under it: with `grouping`, "Group by Kind" and "Show Counts"
/// (disabled while grouping is off); then the section "Sort By" with SortMenuItems for the
/// location's keys. The menu is made again each time it opens. GUI thread.
class SortMenu : public ChipButton
{
    Q_OBJECT
public:
    SortMenu(BrowserState *state, bool flat, bool grouping, QWidget *parent = nullptr);

    bool grouping() const { return m_grouping; }
    QString title() const;
    QMenu *menu() const { return m_menu; }
    /// Makes the menu's content for the pane now (what opening it does).
    void fillMenu();

protected:
    QList<ChipPiece> face() const override;

private:
    void titleChanged();

    QPointer<BrowserState> m_state;
    bool m_grouping;
    QMenu *m_menu = nullptr;
};

} // namespace wf
