/*
 * Builds plain-text labels in the control font and recolours them through their palette.
 */
#include "remote/widgets/ServerSheetLabels.h"

#include "ui/widgets/ControlFont.h"

#include <QtWidgets/QLabel>

namespace wf {

QLabel *serverSheetLabel(qreal pixels, QFont::Weight weight, bool wraps, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setFont(controlFont(pixels, weight));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(wraps);
    return label;
}

void setLabelColor(QLabel *label, const QColor &color)
{
    // Changing a copy of the label's own palette keeps its other colour roles.
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

} // namespace wf
