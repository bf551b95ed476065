/*
 * Draws a chip naming the current sort order and builds the menu that changes it. Signals from the
 * pane lead to titleChanged(), which renews the accessible name and asks for layout and paint,
 * while face() reads the title when it is called. A click pops up the menu, whose aboutToShow runs
 * fillMenu(), so the checks and keys come from the pane's state at that moment. The pane is held
 * weakly, and without one the title and the menu are empty.
 */
#include "window/widgets/SortMenu.h"

#include "browser/BrowserState.h"
#include "ui/ControlColors.h"
#include "ui/widgets/ControlFont.h"
#include "ui/widgets/ThemeRedisplay.h"
#include "window/SortMenuTexts.h"
#include "window/widgets/SortMenuItems.h"

#include <QtWidgets/QMenu>

namespace wf {

SortMenu::SortMenu(BrowserState *state, bool flat, bool grouping, QWidget *parent)
    : ChipButton(flat, parent)
    , m_state(state)
    , m_grouping(grouping)
{
    setObjectName(QStringLiteral("sortChip"));
    //: Tooltip of the sort chip above a listing
    setToolTip(tr("Sort by"));
    m_menu = new QMenu(this);
    m_menu->setObjectName(QStringLiteral("sortChipMenu"));
    connect(m_menu, &QMenu::aboutToShow, this, &SortMenu::fillMenu);
    // The point (0, height()) is the chip's lower left corner. popup() returns at once, so the
    // click handler does not wait for a choice.
    connect(this, &QAbstractButton::clicked, this, [this] { m_menu->popup(mapToGlobal(QPoint(0, height()))); });
    if (state) {
        // The braced list needs one common pointer type, so a signal with other parameters has to
        // be connected separately.
        for (const auto signal : {&BrowserState::sortKeyChanged, &BrowserState::secondarySortKeyChanged,
                                  &BrowserState::searchIsRankedChanged, &BrowserState::currentURLChanged})
            connect(state, signal, this, &SortMenu::titleChanged);
    }
    followTheme(this);
    titleChanged();
}

QString SortMenu::title() const
{
    return m_state ? SortMenuTexts::chipTitle(*m_state) : QString();
}

void SortMenu::titleChanged()
{
    //: The sort chip as assistive tools read it; %1 is what the listing is sorted by, as the chip shows it
    setAccessibleName(tr("Sort by %1").arg(title()));
    // A new title can need another width, so the layout is told as well as the paint; update()
    // alone would keep the old geometry.
    updateGeometry();
    update();
}

QList<ChipPiece> SortMenu::face() const
{
    // Colours are fetched on each call and not stored, so a repaint after a theme change picks up
    // the new ones.
    const QColor primary = ControlColors::primary();
    return {ChipPiece::ofSymbol(QStringLiteral("arrow.up.arrow.down"), 11, primary),
            ChipPiece::ofText(title(), controlFont(isFlat() ? 12 : 12.5, QFont::DemiBold), primary),
            ChipPiece::ofSymbol(QStringLiteral("chevron.down"), 8, ControlColors::secondary())};
}

void SortMenu::fillMenu()
{
    m_menu->clear();
    BrowserState *state = m_state.data();
    if (!state)
        return;
    // The handlers' context is the menu, which can outlive the pane, so they capture a weak
    // pointer and test it when triggered.
    QPointer<BrowserState> pane(state);
    if (m_grouping) {
        QAction *group = m_menu->addAction(tr("Group by Kind"));
        group->setObjectName(QStringLiteral("sort.groupByKind"));
        group->setCheckable(true);
        group->setChecked(state->groupByKind());
        connect(group, &QAction::triggered, m_menu, [pane] {
            if (pane)
                pane->toggleGroupByKind();
        });
        QAction *counts = m_menu->addAction(tr("Show Counts"));
        counts->setObjectName(QStringLiteral("sort.showCounts"));
        counts->setCheckable(true);
        counts->setChecked(state->showGroupCounts());
        counts->setEnabled(state->groupByKind());
        connect(counts, &QAction::triggered, m_menu, [pane] {
            if (pane)
                pane->toggleShowGroupCounts();
        });
        m_menu->addSeparator();
    }
    // Fusion draws no section text: the header is a disabled item in bold.
    QAction *header = m_menu->addAction(tr("Sort By"));
    header->setObjectName(QStringLiteral("sort.header"));
    header->setEnabled(false);
    QFont bold = header->font();
    bold.setBold(true);
    header->setFont(bold);
    SortMenuItems::fill(m_menu, state, SortMenuTexts::keys(state->currentURL()));
}

} // namespace wf
