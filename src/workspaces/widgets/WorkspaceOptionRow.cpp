#include "workspaces/widgets/WorkspaceOptionRow.h"

#include "ui/ControlColors.h"
#include "workspaces/widgets/WorkspaceSymbolView.h"
#include "workspaces/widgets/WorkspaceText.h"

#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QVBoxLayout>

namespace wf {

WorkspaceOptionRow::WorkspaceOptionRow(const QString &symbol, const QString &title, const QString &detail,
                                       QWidget *control, QWidget *parent)
    : WorkspaceWell(11, parent, Qt::Horizontal)
    , m_title(new WorkspaceText(title, 13, QFont::Medium, [] { return ControlColors::primary(); }, this))
    , m_detail(new WorkspaceText(detail, 12, QFont::Normal, &ControlColors::secondary, this))
{
    QBoxLayout *row = contentLayout();
    row->setSpacing(12);
    row->addWidget(new WorkspaceSymbolView(symbol, 14, 18, &ControlColors::secondary, this), 0, Qt::AlignVCenter);
    m_detail->setWordWrap(true);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(m_title);
    texts->addWidget(m_detail);
    row->addLayout(texts, 1);
    if (control)
        row->addWidget(control, 0, Qt::AlignVCenter);
}

void WorkspaceOptionRow::setDetail(const QString &detail)
{
    m_detail->setText(detail);
}

} // namespace wf
