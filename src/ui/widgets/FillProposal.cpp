#include "ui/widgets/FillProposal.h"

#include <QtCore/QEvent>

namespace wf {

FillProposal::FillProposal(QWidget *content, QWidget *parent)
    : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    if (content)
        content->setParent(this);
    placeChildren();
}

QSize FillProposal::sizeHint() const
{
    return {0, 0};
}

QSize FillProposal::minimumSizeHint() const
{
    return {0, 0};
}

void FillProposal::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeChildren();
}

void FillProposal::childEvent(QChildEvent *event)
{
    QWidget::childEvent(event);
    if (event->added() && event->child()->isWidgetType()) {
        auto *child = static_cast<QWidget *>(event->child());
        if (!child->isWindow())
            child->setGeometry(rect());
    }
}

bool FillProposal::event(QEvent *event)
{
    // A child may change its constraints after it was added; place it again before showing.
    if (event->type() == QEvent::Show || event->type() == QEvent::LayoutRequest)
        placeChildren();
    return QWidget::event(event);
}

void FillProposal::placeChildren()
{
    for (QObject *object : children()) {
        if (!object->isWidgetType())
            continue;
        auto *child = static_cast<QWidget *>(object);
        if (!child->isWindow())
            child->setGeometry(rect());
    }
}

} // namespace wf
