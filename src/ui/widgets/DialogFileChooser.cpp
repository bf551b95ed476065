#include "ui/widgets/DialogFileChooser.h"

#include <QtCore/QDir>

#include "platform/FileChooser.h"
#include "platform/Paths.h"

#include <QtWidgets/QAbstractItemView>
#include <QtWidgets/QApplication>
#include <QtWidgets/QFileDialog>

#include <memory>

namespace wf {

namespace {

void present(const platform::FileChooserOptions &options, platform::FileChooser::Reply reply)
{
    QWidget *parent = qobject_cast<QWidget *>(options.window.data());
    if (!parent)
        parent = QApplication::activeWindow();
    auto *dialog = new QFileDialog(parent, options.title.isEmpty() ? options.message : options.title);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Qt's own dialog: the same on every desktop and under the offscreen platform, and the one
    // that can take several folders at once.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    if (options.directory)
        dialog->setDirectoryUrl(*options.directory);
    if (options.showsHiddenFiles)
        dialog->setFilter(dialog->filter() | QDir::Hidden);
    if (options.mode == platform::FileChooserOptions::Mode::folder) {
        dialog->setFileMode(QFileDialog::Directory);
        dialog->setOption(QFileDialog::ShowDirsOnly);
        dialog->setOption(QFileDialog::ReadOnly, !options.canCreateFolders);
        if (options.multiple) {
            for (QAbstractItemView *view : dialog->findChildren<QAbstractItemView *>())
                view->setSelectionMode(QAbstractItemView::ExtendedSelection);
        }
    } else if (options.mode == platform::FileChooserOptions::Mode::file) {
        dialog->setFileMode(QFileDialog::ExistingFile);
        if (!options.nameFilter.isEmpty())
            dialog->setNameFilter(options.nameFilter);
    } else {
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        dialog->setFileMode(QFileDialog::AnyFile);
        if (!options.nameFilter.isEmpty())
            dialog->setNameFilter(options.nameFilter);
        dialog->selectFile(options.suggestedName);
    }
    if (!options.acceptLabel.isEmpty())
        dialog->setLabelText(QFileDialog::Accept, options.acceptLabel);
    auto answered = std::make_shared<bool>(false);
    QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, reply, answered, multiple = options.multiple](int result) {
        if (std::exchange(*answered, true))
            return;
        QList<QUrl> chosen;
        if (result == QDialog::Accepted) {
            for (const QUrl &url : dialog->selectedUrls()) {
                // The canonical form every key and comparison of ours uses.
                if (!url.isLocalFile())
                    chosen << url;
                else if (const std::optional<QString> path = platform::localPath(url))
                    chosen << platform::fileUrl(*path);
            }
        }
        if (!multiple && chosen.size() > 1)
            chosen = chosen.mid(0, 1);
        reply(chosen);
    });
    dialog->open();
}

} // namespace

void installDialogFileChooser()
{
    platform::FileChooser::shared().setPresenter(&present);
}

} // namespace wf
