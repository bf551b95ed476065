#include "DialogAlertPresenter.h"

#include "platform/AlertService.h"
#include "platform/Beep.h"

#include <QtWidgets/QApplication>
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

void present(const platform::Alert &alert, platform::AlertService::Reply reply)
{
    auto *parent = qobject_cast<QWidget *>(alert.window.data());
    // The title is the alert's bold first line, as people read alerts; the window title stays
    // the application's name.
    auto *box = new QMessageBox(iconFor(alert.style), QApplication::applicationDisplayName(), alert.title,
                                QMessageBox::NoButton, parent);
    box->setInformativeText(alert.message);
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
        reply(index >= 0 ? int(index) : (cancel >= 0 ? cancel : 0));
    });
    box->open();
}

} // namespace

void installDialogAlertPresenter()
{
    platform::AlertService::shared().setPresenter(&present);
    platform::setBeepHandler([] { QApplication::beep(); });
}

} // namespace wf
