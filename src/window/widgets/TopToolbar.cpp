#include "window/widgets/TopToolbar.h"

#include "window/widgets/CompareToolbarButton.h"
#include "window/widgets/PaneLayoutPickerButton.h"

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
    row->setContentsMargins(10, 0, 10, 0);
    row->setSpacing(6);
    row->addStretch(1);
    row->addWidget(m_compare, 0, Qt::AlignVCenter);
    if (app) {
        m_picker = new PaneLayoutPickerButton(app, this);
        row->addWidget(m_picker, 0, Qt::AlignVCenter);
    }
}

} // namespace wf
