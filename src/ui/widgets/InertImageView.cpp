#include "InertImageView.h"

#include <QtGui/QPixmap>

namespace wf {

InertImageView::InertImageView(QWidget *parent) : QLabel(parent)
{
    setAcceptDrops(false);
    setAlignment(Qt::AlignCenter);
}

void InertImageView::setImage(const QImage &image)
{
    setPixmap(QPixmap::fromImage(image));
}

} // namespace wf
