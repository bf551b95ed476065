#include "window/widgets/StatusBar.h"

namespace wf {

StatusBar::StatusBar(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("statusBar"));
    setFixedHeight(rowHeight);
}

} // namespace wf
