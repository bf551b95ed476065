/*
 * Paints a capsule behind a symbol and a line edit stripped of its own frame and background, so
 * that they look like one control.
 */
#include "workspaces/widgets/WorkspaceSearchField.h"

#include "ui/ControlColors.h"
#include "ui/widgets/ControlFont.h"
#include "ui/widgets/ThemeRedisplay.h"
#include "workspaces/widgets/WorkspaceSymbolView.h"

#include <QtGui/QPainter>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLineEdit>

namespace wf {

WorkspaceSearchField::WorkspaceSearchField(double pixels, QWidget *parent)
    : QWidget(parent)
    , m_field(new QLineEdit)
{
    setFixedHeight(28);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(10, 0, 10, 0);
    row->setSpacing(6);
    row->addWidget(new WorkspaceSymbolView(QStringLiteral("magnifyingglass"), 12, 14, &ControlColors::secondary, this));
    m_field->setFrame(false);
    m_field->setFont(controlFont(pixels));
    QPalette clear = m_field->palette();
    // The line edit fills itself with the Base colour, which would cover the capsule painted by
    // the parent.
    clear.setColor(QPalette::Base, Qt::transparent);
    m_field->setPalette(clear);
    row->addWidget(m_field, 1);
    followTheme(this);
}

void WorkspaceSearchField::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(ControlColors::withOpacity(ControlColors::primary(), 0.06));
    // The radius is half the fixed height of 28, which makes each end a half circle; change the
    // two together.
    painter.drawRoundedRect(QRectF(rect()), 14, 14);
}

} // namespace wf
