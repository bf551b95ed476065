#include "window/widgets/TopToolbar.h"

namespace wf {

TopToolbar::TopToolbar(bool titleAccessories, QWidget *parent)
    : QWidget(parent)
    , m_titleAccessories(titleAccessories)
{
    setObjectName(QStringLiteral("topToolbar"));
    setMinimumHeight(minimumRowHeight);
}

} // namespace wf
