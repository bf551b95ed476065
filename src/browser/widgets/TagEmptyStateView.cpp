#include "browser/widgets/TagEmptyStateView.h"

#include "browser/widgets/PaneStateStyle.h"
#include "browser/widgets/TagMark.h"

#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

namespace wf {

TagEmptyStateView::TagEmptyStateView(const TagsService::Tag &tag, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("tagEmptyState"));
    QVBoxLayout *stack = paneState::centredStack(this, 10);
    m_mark = new TagMark(tag, 36, this);
    stack->addWidget(m_mark, 0, Qt::AlignHCenter);
    //: Empty tag page headline; the tag's name
    stack->addWidget(paneState::title(tr("No files tagged %1").arg(tag.name), 14, this), 0, Qt::AlignHCenter);
    //: Empty tag page explanation; the tag's name
    const QString how = tr("Tag any file with %1 (right-click the file → tag color) and it’ll appear here.").arg(tag.name);
    stack->addWidget(paneState::detail(how, 11, QStringLiteral("subtitle"), this), 0, Qt::AlignHCenter);
}

} // namespace wf
