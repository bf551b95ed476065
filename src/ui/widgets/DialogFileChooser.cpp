#include "ui/widgets/DialogFileChooser.h"

#include "platform/FileChooser.h"

#include <QtWidgets/QFileDialog>

namespace wf {

namespace {

void present(const platform::FileChooserOptions &options, platform::FileChooser::Reply reply)
{
    auto *dialog = new QFileDialog(qobject_cast<QWidget *>(options.window.data()), options.title);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Qt's own dialog: the same on every desktop, and under the offscreen platform.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setWindowModality(options.window ? Qt::WindowModal : Qt::ApplicationModal);
    if (options.directory)
        dialog->setDirectoryUrl(*options.directory);
    if (options.mode == platform::FileChooserOptions::Mode::folder) {
        dialog->setFileMode(QFileDialog::Directory);
        dialog->setOption(QFileDialog::ShowDirsOnly);
    } else {
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        dialog->setFileMode(QFileDialog::AnyFile);
        if (!options.nameFilter.isEmpty())
            dialog->setNameFilter(options.nameFilter);
        dialog->selectFile(options.suggestedName);
    }
    if (!options.acceptLabel.isEmpty())
        dialog->setLabelText(QFileDialog::Accept, options.acceptLabel);
    QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, reply](int result) {
        const QList<QUrl> chosen = dialog->selectedUrls();
        reply(result == QDialog::Accepted && !chosen.isEmpty() ? std::optional(chosen.first()) : std::nullopt);
    });
    dialog->open();
}

} // namespace

void installDialogFileChooser()
{
    platform::FileChooser::shared().setPresenter(&present);
}

} // namespace wf
