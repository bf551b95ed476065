#include "window/widgets/FilterChipsBar.h"

#include "browser/BrowserState.h"

#include <QtWidgets/QButtonGroup>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QToolButton>

namespace wf {

FilterChipsBar::FilterChipsBar(BrowserState *state, std::optional<ColumnListing> columnListing, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
    , m_columnListing(std::move(columnListing))
{
    setObjectName(QStringLiteral("filterChipsBar"));
    m_layout = new QHBoxLayout(this);
    m_layout->setContentsMargins(10, 0, 10, 6);
    m_layout->setSpacing(6);
    m_layout->addStretch(1);
    m_group = new QButtonGroup(this);
    m_group->setExclusive(true);
    connect(m_group, &QButtonGroup::idClicked, this, [this](int id) {
        const KindFilter filter = KindFilter(id);
        if (filter == m_chosen)
            return;
        m_chosen = filter;
        if (onColumnFilterChosen)
            onColumnFilterChosen(filter);
    });
    setFixedHeight(0); // no chips until kinds are offered
}

void FilterChipsBar::setColumnFilters(const QList<KindFilter> &filters, KindFilter chosen)
{
    if (filters != m_filters) {
        for (QAbstractButton *button : m_group->buttons()) {
            m_group->removeButton(button);
            delete button;
        }
        m_filters = filters;
        for (const KindFilter filter : filters) {
            auto *button = new QToolButton(this);
            button->setText(title(filter));
            button->setCheckable(true);
            button->setAutoRaise(true);
            m_group->addButton(button, int(filter));
            m_layout->insertWidget(m_layout->count() - 1, button);
        }
    }
    m_chosen = chosen;
    if (QAbstractButton *button = chip(chosen))
        button->setChecked(true);
    if (filters.isEmpty()) {
        setFixedHeight(0);
    } else {
        setMinimumHeight(0);
        setMaximumHeight(QWIDGETSIZE_MAX);
    }
}

QAbstractButton *FilterChipsBar::chip(KindFilter filter) const
{
    return m_filters.contains(filter) ? m_group->button(int(filter)) : nullptr;
}

} // namespace wf
