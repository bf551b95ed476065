#include "inspect/widgets/PropertiesGroup.h"

#include "ui/ControlColors.h"
#include "ui/widgets/Divider.h"

#include <QtGui/QPainter>
#include <QtWidgets/QBoxLayout>

namespace wf {

PropertiesGroup::PropertiesGroup(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("propertiesGroup"));
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(12, 0, 12, 0);
    m_layout->setSpacing(0);
}

void PropertiesGroup::addRow(QWidget *row)
{
    if (m_rows > 0) {
        auto *divider = new Divider(Qt::Horizontal, this);
        divider->setOpacity(0.4);
        m_layout->addWidget(divider);
    }
    row->setParent(this);
    m_layout->addWidget(row);
    ++m_rows;
}

void PropertiesGroup::insertRow(int index, QWidget *row)
{
    if (index >= m_rows || m_rows == 0) {
        addRow(row);
        return;
    }
    // Row i sits at layout position 2i (a divider between two rows): a new row at i goes before
    // row i, and its divider after it.
    const int at = std::max(0, index) * 2;
    row->setParent(this);
    auto *divider = new Divider(Qt::Horizontal, this);
    divider->setOpacity(0.4);
    m_layout->insertWidget(at, divider);
    m_layout->insertWidget(at, row);
    ++m_rows;
}

int PropertiesGroup::dividerCount() const
{
    return int(findChildren<Divider *>(QString(), Qt::FindDirectChildrenOnly).size());
}

void PropertiesGroup::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(ControlColors::withOpacity(ControlColors::primary(), 0.05));
    painter.drawRoundedRect(QRectF(rect()), 12, 12);
}

} // namespace wf
