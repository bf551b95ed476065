#include "window/widgets/SwitcherView.h"

#include <QtWidgets/QVBoxLayout>

namespace wf {

SwitcherView::SwitcherView(WindowRegistry &registry, QWidget *parent)
    : QWidget(parent)
    , m_registry(registry)
{
    // The window is sized by its content.
    auto *layout = new QVBoxLayout(this);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    auto *room = new QWidget(this);
    room->setFixedSize(360, 240);
    layout->addWidget(room);
}

} // namespace wf
