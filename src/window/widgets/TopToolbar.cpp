#include "window/widgets/TopToolbar.h"

#include "window/widgets/CompareToolbarButton.h"

#include <QtWidgets/QHBoxLayout>

namespace wf {

TopToolbar::TopToolbar(AppState *app, bool titleAccessories, QWidget *parent)
    : QWidget(parent)
    , m_titleAccessories(titleAccessories)
    , m_compare(new CompareToolbarButton(app, this))
{
    setObjectName(QStringLiteral("topToolbar"));
    setMinimumHeight(minimumRowHeight);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(8, 0, 12, 0);
    row->setSpacing(4);
    row->addStretch(1);
    row->addWidget(m_compare, 0, Qt::AlignVCenter);
}

} // namespace wf
