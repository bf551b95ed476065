#include "RenameTextField.h"

#include <QtGui/QKeyEvent>

namespace wf {

RenameTextField::RenameTextField(QWidget *parent) : QLineEdit(parent)
{
    setFrame(true);
    setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

void RenameTextField::applyInitialSelection()
{
    const QString name = text();
    const qsizetype dot = name.lastIndexOf(u'.');
    // A leading dot is part of a hidden file's name, not an extension.
    if (m_initialSelection == InitialSelection::stemOnly && m_splitsExtension && dot > 0)
        setSelection(0, int(dot));
    else
        selectAll();
}

void RenameTextField::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        Q_EMIT committed();
        event->accept();
        return;
    case Qt::Key_Escape:
        Q_EMIT cancelled();
        event->accept();
        return;
    default:
        QLineEdit::keyPressEvent(event);
    }
}

void RenameTextField::showEvent(QShowEvent *event)
{
    QLineEdit::showEvent(event);
    applyInitialSelection();
}

} // namespace wf
