#include "ui/widgets/ClearButton.h"

#include <QtGui/QAction>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QToolButton>

namespace wf {

void enableNamedClearButton(QLineEdit *field)
{
    field->setClearButtonEnabled(true);
    const QString name = QLineEdit::tr("Clear");
    // The button shows the action; both carry the name, so either is what a reader finds.
    for (QAction *action : field->actions()) {
        if (action->objectName() == QLatin1String("_q_qlineeditclearaction"))
            action->setText(name);
    }
    for (QToolButton *button : field->findChildren<QToolButton *>(Qt::FindDirectChildrenOnly))
        button->setAccessibleName(name);
}

} // namespace wf
