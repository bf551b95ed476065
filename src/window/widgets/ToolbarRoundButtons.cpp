#include "window/widgets/ToolbarRoundButtons.h"

#include "settings/CommandID.h"
#include "browser/BrowserState.h"
#include "model/SortKey.h"
#include "settings/ShortcutSettings.h"
#include "window/SearchPillModel.h"
#include "window/widgets/SortMenuItems.h"

#include <QtGui/QActionGroup>
#include <QtWidgets/QMenu>

namespace wf {

QMenu *attachButtonMenu(CapsuleIconButton *button, std::function<void(QMenu *)> fill)
{
    auto *menu = new QMenu(button);
    QObject::connect(menu, &QMenu::aboutToShow, button, [menu, fill] { fill(menu); });
    QObject::connect(button, &QAbstractButton::clicked, menu,
                     [button, menu] { menu->popup(button->mapToGlobal(QPoint(0, button->height()))); });
    return menu;
}

QAction *kindFilterRow(QMenu *menu, QActionGroup *group, BrowserState *state, KindFilter filter)
{
    QAction *row = menu->addAction(title(filter));
    row->setCheckable(true);
    row->setChecked(state && state->kindFilter() == filter);
    group->addAction(row);
    QObject::connect(row, &QAction::triggered, menu, [pane = QPointer<BrowserState>(state), filter] {
        if (pane)
            pane->setKindFilter(filter);
    });
    return row;
}

void fillKindFilterMenu(QMenu *menu, BrowserState *state)
{
    menu->clear();
    auto *group = new QActionGroup(menu);
    group->setExclusive(true);
    for (const KindFilter filter : allCases<KindFilter>())
        kindFilterRow(menu, group, state, filter);
}

SortIconButton::SortIconButton(BrowserState *state, bool disabled, QWidget *parent)
    : CapsuleIconButton(QStringLiteral("arrow.up.arrow.down"), parent)
    , m_state(state)
{
    setObjectName(QStringLiteral("toolbar.sort"));
    //: Toolbar button
    setToolTip(tr("Sort"));
    setAccessibleName(tr("Sort"));
    setEnabled(!disabled);
    m_menu = attachButtonMenu(this, [this](QMenu *menu) {
        menu->clear();
        SortMenuItems::fill(menu, m_state, SortKeys::folderCases());
    });
}

FilterIconButton::FilterIconButton(BrowserState *state, bool disabled, QWidget *parent)
    : CapsuleIconButton(QStringLiteral("line.3.horizontal.decrease"), parent)
    , m_state(state)
{
    setObjectName(QStringLiteral("toolbar.filter"));
    //: Toolbar button
    setToolTip(tr("Filter"));
    setAccessibleName(tr("Filter"));
    setEnabled(!disabled);
    m_menu = attachButtonMenu(this, [this](QMenu *menu) { fillKindFilterMenu(menu, m_state); });
    if (state)
        connect(state, &BrowserState::kindFilterChanged, this, &FilterIconButton::follow);
    follow();
}

void FilterIconButton::follow()
{
    const bool narrowed = m_state && m_state->kindFilter() != KindFilter::all;
    setTone(narrowed ? Tone::accent : Tone::primary);
}

SearchCollapsedButton::SearchCollapsedButton(bool active, std::function<void()> action, QWidget *parent)
    : CapsuleIconButton(QStringLiteral("magnifyingglass"), parent)
    , m_action(std::move(action))
{
    setObjectName(QStringLiteral("toolbar.search"));
    setAccessibleName(tr("Search"));
    setTone(active ? Tone::accent : Tone::secondary);
    setToolTip(toolTipText());
    connect(&ShortcutSettings::shared(), &ShortcutSettings::versionChanged, this, [this] { setToolTip(toolTipText()); });
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_action)
            m_action();
    });
}

QString SearchCollapsedButton::toolTipText()
{
    const QString keys = SearchPillModel::findHint(ShortcutSettings::shared().binding(CommandID::find));
    //: Tooltip of the collapsed search button; %1 is the shortcut of Find
    return tr("Search (%1)").arg(keys);
}

} // namespace wf
