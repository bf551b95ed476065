#include "ui/widgets/DialogFileChooser.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>

#include "platform/FileChooser.h"
#include "platform/Paths.h"

#include <QtWidgets/QAbstractItemView>
#include <QtWidgets/QApplication>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLabel>

#include <algorithm>
#include <memory>
#include <vector>

namespace wf {

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("DialogFileChooser", text);
}

/// A short title for a dialog whose asker gave only an explanation: a window title has no room
/// for one, which is cut there.
QString titleFor(const platform::FileChooserOptions &options)
{
    if (!options.title.isEmpty())
        return options.title;
    switch (options.mode) {
    case platform::FileChooserOptions::Mode::folder:
        //: Title of the folder chooser when the asker gave none
        return options.multiple ? tr("Choose Folders") : tr("Choose a Folder");
    case platform::FileChooserOptions::Mode::file:
        //: Title of the file chooser when the asker gave none
        return options.multiple ? tr("Choose Files") : tr("Choose a File");
    default:
        //: Title of the save chooser when the asker gave none
        return tr("Save");
    }
}

/// Shows the asker's explanation above the dialog's own rows, wrapped to their width.
void addExplanation(QFileDialog *dialog, const QString &message)
{
    auto *grid = qobject_cast<QGridLayout *>(dialog->layout());
    if (!grid || message.isEmpty())
        return;
    struct Placed {
        QLayoutItem *item;
        int row, column, rowSpan, columnSpan;
    };
    std::vector<Placed> placed;
    while (grid->count() > 0) {
        int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
        grid->getItemPosition(0, &row, &column, &rowSpan, &columnSpan);
        placed.push_back({grid->takeAt(0), row, column, rowSpan, columnSpan});
    }
    int columns = 1;
    for (const Placed &item : placed) {
        grid->addItem(item.item, item.row + 1, item.column, item.rowSpan, item.columnSpan);
        columns = std::max(columns, item.column + item.columnSpan);
    }
    auto *label = new QLabel(message, dialog);
    label->setObjectName(QStringLiteral("fileChooser.message"));
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    grid->addWidget(label, 0, 0, 1, columns);
}

void present(const platform::FileChooserOptions &options, platform::FileChooser::Reply reply)
{
    QWidget *parent = qobject_cast<QWidget *>(options.window.data());
    if (!parent)
        parent = QApplication::activeWindow();
    auto *dialog = new QFileDialog(parent, titleFor(options));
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
        dialog->setFileMode(options.multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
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
    addExplanation(dialog, options.message);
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
