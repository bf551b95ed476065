#include "DialogAlertPresenter.h"

#include "platform/AlertService.h"
#include "platform/Beep.h"

#include <QtGui/QWindow>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QInputDialog>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>

namespace wf {

namespace {

QMessageBox::Icon iconFor(platform::Alert::Style style)
{
    switch (style) {
    case platform::Alert::Style::Informational: return QMessageBox::Information;
    case platform::Alert::Style::Warning: return QMessageBox::Warning;
    case platform::Alert::Style::Critical: return QMessageBox::Critical;
    }
    return QMessageBox::NoIcon;
}

/// Whether `widget` is a window an alert may stand on: shown, and no menu or tip, which
/// closes (and may go) once the alert takes the focus.
bool canHoldAnAlert(const QWidget *widget)
{
    if (!widget || !widget->isVisible())
        return false;
    const Qt::WindowType type = widget->window()->windowType();
    return type != Qt::Popup && type != Qt::ToolTip && type != Qt::SplashScreen;
}

/// The widget an alert is modal to: the widget named, or the top-level widget of the window
/// named. An alert that names none (a pane's question, a job's) stands on the window in front:
/// a dialog already waiting there, else the active window, else the one with the focus. So
/// the alert is transient for a window of ours, stays above it, and holds its input.
QWidget *parentOf(const platform::Alert &alert)
{
    if (auto *widget = qobject_cast<QWidget *>(alert.window.data()))
        return widget;
    if (auto *window = qobject_cast<QWindow *>(alert.window.data())) {
        const QWidgetList topLevels = QApplication::topLevelWidgets();
        for (QWidget *widget : topLevels) {
            if (widget->windowHandle() == window)
                return widget;
        }
    }
    if (QWidget *modal = QApplication::activeModalWidget(); canHoldAnAlert(modal))
        return modal;
    if (QWidget *active = QApplication::activeWindow(); canHoldAnAlert(active))
        return active;
    if (const QWindow *focus = QGuiApplication::focusWindow()) {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (widget->windowHandle() == focus && canHoldAnAlert(widget))
                return widget;
        }
    }
    return nullptr;
}

/// Puts `accessory` under the box's texts, in their column, and moves the buttons below it.
void addAccessory(QMessageBox *box, QWidget *accessory, int width)
{
    if (width > 0)
        accessory->setFixedWidth(width);
    auto *grid = qobject_cast<QGridLayout *>(box->layout());
    auto *buttons = box->findChild<QDialogButtonBox *>();
    if (!grid || !buttons || grid->indexOf(buttons) < 0) {
        accessory->setParent(box);
        return;
    }
    int row = 0, column = 0, rows = 0, columns = 0;
    grid->getItemPosition(grid->indexOf(buttons), &row, &column, &rows, &columns);
    grid->removeWidget(buttons);
    grid->addWidget(accessory, row, 1, 1, std::max(1, grid->columnCount() - 1));
    grid->addWidget(buttons, row + 1, column, rows, columns);
}

void present(const platform::Alert &alert, platform::AlertService::AnswerReply reply)
{
    QWidget *parent = parentOf(alert);
    // The title is the alert's bold first line, as people read alerts; the window title stays
    // the application's name.
    auto *box = new QMessageBox(iconFor(alert.style), QApplication::applicationDisplayName(), alert.title,
                                QMessageBox::NoButton, parent);
    box->setInformativeText(alert.message);
    if (auto *accessory = qobject_cast<QWidget *>(alert.accessory.data()))
        addAccessory(box, accessory, alert.accessoryWidth);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    const QStringList titles = alert.buttons.isEmpty() ? QStringList{QObject::tr("OK")} : alert.buttons;
    QList<QAbstractButton *> buttons;
    for (qsizetype i = 0; i < titles.size(); ++i) {
        QPushButton *button = box->addButton(titles[i], i == alert.cancelButton ? QMessageBox::RejectRole
                                                                                : QMessageBox::AcceptRole);
        buttons.append(button);
        if (i == 0)
            box->setDefaultButton(button);
        if (i == alert.cancelButton)
            box->setEscapeButton(button);
    }
    QObject::connect(box, &QMessageBox::finished, box, [box, buttons, cancel = alert.cancelButton, reply](int) {
        const qsizetype index = buttons.indexOf(box->clickedButton());
        reply({index >= 0 ? int(index) : (cancel >= 0 ? cancel : 0), {}});
    });
    // Ended from code: the service has answered already and drops what the box reports.
    QObject::connect(&platform::AlertService::shared(), &platform::AlertService::aborted, box, [box, id = alert.id](quint64 aborted) {
        if (aborted == id)
            box->done(QMessageBox::Cancel);
    });
    box->open();
}

/// An alert that asks for a name: its title and message over the field, the first button
/// accepting and the cancel button (else the second) rejecting.
void presentAsking(const platform::Alert &alert, platform::AlertService::AnswerReply reply)
{
    QWidget *parent = parentOf(alert);
    auto *dialog = new QInputDialog(parent);
    dialog->setWindowTitle(QApplication::applicationDisplayName());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    dialog->setInputMode(QInputDialog::TextInput);
    dialog->setLabelText(alert.title + QStringLiteral("\n\n") + alert.message);
    if (auto *label = dialog->findChild<QLabel *>())
        label->setTextFormat(Qt::PlainText);
    dialog->setTextValue(alert.textField->initialText);
    const int accept = 0;
    const int cancel = alert.cancelButton >= 0 ? alert.cancelButton : (alert.buttons.size() > 1 ? 1 : -1);
    if (!alert.buttons.isEmpty())
        dialog->setOkButtonText(alert.buttons.first());
    if (cancel >= 0 && cancel < alert.buttons.size())
        dialog->setCancelButtonText(alert.buttons.at(cancel));
    if (alert.textField->masked)
        dialog->setTextEchoMode(QLineEdit::Password);
    if (auto *field = dialog->findChild<QLineEdit *>()) {
        if (alert.textField->masked) {
            // The size a password field has wherever the app asks for one.
            field->setFixedSize(alert.textField->width, 24);
        } else {
            field->setFixedWidth(alert.textField->width);
        }
        if (!alert.textField->objectName.isEmpty())
            field->setObjectName(alert.textField->objectName);
        field->setAccessibleName(alert.title);
        field->selectAll();
    }
    QObject::connect(dialog, &QDialog::finished, dialog, [dialog, reply, accept, cancel](int result) {
        const int button = result == QDialog::Accepted ? accept : (cancel >= 0 ? cancel : accept);
        reply({button, result == QDialog::Accepted ? dialog->textValue() : QString()});
    });
    QObject::connect(&platform::AlertService::shared(), &platform::AlertService::aborted, dialog, [dialog, id = alert.id](quint64 aborted) {
        if (aborted == id)
            dialog->done(QDialog::Rejected);
    });
    dialog->open();
    if (auto *field = dialog->findChild<QLineEdit *>())
        field->setFocus(Qt::OtherFocusReason);
}

void presentAny(const platform::Alert &alert, platform::AlertService::AnswerReply reply)
{
    if (alert.textField)
        presentAsking(alert, std::move(reply));
    else
        present(alert, std::move(reply));
}

} // namespace

void installDialogAlertPresenter()
{
    platform::AlertService::shared().setAnsweringPresenter(&presentAny);
    platform::setBeepHandler([] { QApplication::beep(); });
}

} // namespace wf
