#include "ui/widgets/ThemedRoot.h"

#include <QtWidgets/QVBoxLayout>

namespace wf {

ThemedRoot::ThemedRoot(QWidget *content, bool rebuildsOnChange, QWidget *parent)
    : QWidget(parent)
    , m_content(content)
    , m_rebuildsOnChange(rebuildsOnChange)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
}

} // namespace wf
