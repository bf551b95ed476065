#include "browser/widgets/TrashNoteBar.h"

#include "browser/widgets/PaneStateStyle.h"
#include "ui/ThemeService.h"

#include <QtGui/QPainter>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>

namespace wf {

TrashNoteBar::TrashNoteBar(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("trashNote"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(14, 7, 14, 7);
    row->setSpacing(10);
    // 11.5 points, rounded to whole pixels.
    QLabel *note = paneState::secondary(tr("Items in the Trash are deleted permanently."), 12, QStringLiteral("note"), this);
    row->addWidget(note);
    row->addStretch(1);
    row->addSpacing(8);
}

void TrashNoteBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), paneState::veiled(this, ThemeService::windowStyle()));
    // Half a point high: one device pixel at half strength.
    QColor hairline = ThemeService::separatorColor();
    hairline.setAlphaF(hairline.alphaF() * 0.5f);
    const double pixel = 1.0 / devicePixelRatioF();
    painter.fillRect(QRectF(0, height() - pixel, width(), pixel), hairline);
}

} // namespace wf
