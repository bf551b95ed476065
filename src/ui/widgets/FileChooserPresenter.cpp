#include "ui/widgets/FileChooserPresenter.h"

#include "platform/FileChooser.h"
#include "platform/Paths.h"

#include <QtWidgets/QAbstractItemView>
#include <QtWidgets/QApplication>
#include <QtWidgets/QFileDialog>

namespace wf {

namespace {

void present(const platform::FileChooser::Options &options, platform::FileChooser::Reply reply)
{
    QWidget *parent = qobject_cast<QWidget *>(options.window.data());
    if (!parent)
        parent = QApplication::activeWindow();
    auto *dialog = new QFileDialog(parent, options.title.isEmpty() ? options.message : options.title);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly, true);
    dialog->setOption(QFileDialog::ReadOnly, !options.canCreateFolders);
    if (!options.acceptText.isEmpty())
        dialog->setLabelText(QFileDialog::Accept, options.acceptText);
    if (options.startFolder)
        dialog->setDirectoryUrl(*options.startFolder);
    if (options.multiple) {
        // The desktop's dialog picks a single folder in this mode; Qt's own can take several.
        dialog->setOption(QFileDialog::DontUseNativeDialog, true);
        for (QAbstractItemView *view : dialog->findChildren<QAbstractItemView *>())
            view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    }
    auto answered = std::make_shared<bool>(false);
    QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, reply, answered](int result) {
        if (std::exchange(*answered, true))
            return;
        QList<QUrl> chosen;
        if (result == QDialog::Accepted) {
            for (const QUrl &url : dialog->selectedUrls()) {
                if (!url.isLocalFile())
                    chosen << url;
                else if (const std::optional<QString> path = platform::localPath(url))
                    chosen << platform::fileUrl(*path);
            }
        }
        reply(chosen);
    });
    dialog->open();
}

} // namespace

void installFileChooserPresenter()
{
    platform::FileChooser::shared().setPresenter(present);
}

} // namespace wf
