// The file chooser through Qt's own dialog: a folder question and a save question, window-modal
// on the window that asks, and what they answer.

#include "platform/FileChooser.h"
#include "ui/widgets/DialogFileChooser.h"

#include "support/TestSupport.h"

#include <QtCore/QDir>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QLabel>

#include <gtest/gtest.h>

using namespace wf;

namespace {

// Polls until the window has a file dialog that is visible, since the dialog need not be open when
// the chooser call returns. On a timeout the result can be null or a hidden dialog, so callers
// check the pointer before they use it.
QFileDialog *openDialog(QWidget &window)
{
    QFileDialog *dialog = nullptr;
    EXPECT_TRUE(test::waitUntil([&] {
        dialog = window.findChild<QFileDialog *>();
        return dialog && dialog->isVisible();
    }));
    return dialog;
}

TEST(DialogFileChooser, AFolderAndASavePlaceAreAskedOnTheirWindow)
{
    // Makes the shared chooser ask through Qt's dialog. The chooser outlives this test, which is
    // why the presenter is cleared at the end.
    installDialogFileChooser();
    test::TempTree tree;
    const QString folder = tree.dir(QStringLiteral("Pick me"));
    QWidget window;
    window.resize(600, 400);
    window.show();

    platform::FileChooserOptions options;
    options.acceptLabel = QStringLiteral("Copy Here");
    options.directory = QUrl::fromLocalFile(tree.path());
    // The dialog is expected as a child of this window, where openDialog looks for it.
    options.window = &window;
    options.message = QStringLiteral("Choose a folder on the drive that keeps your footage. Each card gets its own folder inside.");
    QFuture<std::optional<QUrl>> folderAnswer = platform::FileChooser::shared().chooseFolder(options);
    QFileDialog *dialog = openDialog(window);
    ASSERT_TRUE(dialog);
    // A short title; the explanation whole, inside the dialog where it has room.
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Choose a Folder"));
    QLabel *message = dialog->findChild<QLabel *>(QStringLiteral("fileChooser.message"));
    ASSERT_TRUE(message);
    EXPECT_EQ(message->text(), options.message);
    EXPECT_TRUE(message->isVisible());
    EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
    EXPECT_EQ(dialog->fileMode(), QFileDialog::Directory);
    EXPECT_EQ(dialog->labelText(QFileDialog::Accept), QStringLiteral("Copy Here"));
    dialog->selectUrl(QUrl::fromLocalFile(folder));
    // QFileDialog's accept() is protected, so it is invoked by name through the meta-object. The
    // folder has to be selected first, as it becomes the answer.
    QMetaObject::invokeMethod(dialog, "accept");
    ASSERT_TRUE(test::waitUntil([&] { return folderAnswer.isFinished(); }));
    EXPECT_EQ(folderAnswer.result(), QUrl::fromLocalFile(folder));

    options.suggestedName = QStringLiteral("Receipt.pdf");
    options.nameFilter = QStringLiteral("PDF documents (*.pdf)");
    // Reuses the options of the folder question, so the label, directory, message and window carry
    // over, with a name and a filter added.
    QFuture<std::optional<QUrl>> saveAnswer = platform::FileChooser::shared().chooseSaveLocation(options);
    dialog = openDialog(window);
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
    QMetaObject::invokeMethod(dialog, "reject");
    ASSERT_TRUE(test::waitUntil([&] { return saveAnswer.isFinished(); }));
    // A cancelled question still finishes its future, with an empty optional, so a caller that
    // waits isn't left hanging.
    EXPECT_EQ(saveAnswer.result(), std::nullopt) << "cancelled";
    platform::FileChooser::shared().setPresenter({});
}

} // namespace
