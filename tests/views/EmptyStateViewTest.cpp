// The empty-folder view: its shortcut rows and their chips, the paste row against the
// clipboard, drops (always copies) and right clicks.

#include "support/ChildTest.h"
#include "support/TestSupport.h"

#include "browser/BrowserState.h"
#include "operations/FileClipboard.h"
#include "operations/FileOperations.h"
#include "operations/FileTransferKind.h"
#include "platform/Paths.h"
#include "settings/KeyboardShortcutBinding.h"
#include "settings/ShortcutSettings.h"
#include "views/widgets/EmptyStateView.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QMimeData>
#include <QtGui/QClipboard>
#include <QtGui/QContextMenuEvent>
#include <QtGui/QDragEnterEvent>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QLabel>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace wf;
using namespace wf::test;

namespace {

struct EmptyView {
    explicit EmptyView(const QString &folder)
        : view(platform::fileUrl(folder), [this] { ++newFolders; }, nullptr, &FileClipboard::shared(), [this] { ++menus; })
    {
        view.resize(520, 460);
        view.show();
        QCoreApplication::processEvents();
    }
    QAbstractButton *row(int index) const { return view.rows().at(index); }

    int newFolders = 0;
    int menus = 0;
    EmptyStateView view;
};

} // namespace

TEST(EmptyStateViewTest, ChipsShowTheBindingInForce)
{
    TempTree tree;
    ShortcutSettings::shared().setBinding(*defaultShortcut(CommandID::newFolder), CommandID::newFolder);
    EmptyView empty(tree.path());
    const QStringList before = EmptyStateView::chipTexts(CommandID::newFolder);
    EXPECT_FALSE(before.isEmpty()) << "New Folder has a default key";
    EXPECT_EQ(before, defaultShortcut(CommandID::newFolder)->displayParts());
    EXPECT_EQ(EmptyStateView::chipTexts(CommandID::paste), defaultShortcut(CommandID::paste)->displayParts());
    // A command with no key bound shows no chips rather than a key that does nothing.
    EXPECT_EQ(EmptyStateView::chipTexts(CommandID::newFile),
              defaultShortcut(CommandID::newFile) ? defaultShortcut(CommandID::newFile)->displayParts() : QStringList());
    const QImage plain = empty.view.grab().toImage();
    plain.save(QStringLiteral("/tmp/wf-empty-view.png"));

    KeyboardShortcutBinding chord;
    chord.key = QStringLiteral("j");
    chord.modifiers = KeyboardShortcutBinding::control | KeyboardShortcutBinding::alt;
    ShortcutSettings::shared().setBinding(chord, CommandID::newFolder);
    EXPECT_EQ(EmptyStateView::chipTexts(CommandID::newFolder), (QStringList{"Ctrl", "Alt", "J"}));
    QCoreApplication::processEvents();
    EXPECT_NE(empty.view.grab().toImage(), plain) << "the first row drew its new chips";
    ShortcutSettings::shared().setBinding(*defaultShortcut(CommandID::newFolder), CommandID::newFolder);
    EXPECT_EQ(EmptyStateView::chipTexts(CommandID::newFolder), before);
}

TEST(EmptyStateViewTest, ThePasteRowFollowsTheClipboard)
{
    TempTree tree;
    const QString file = tree.file(QStringLiteral("elsewhere/a.txt"), "a");
    EmptyView empty(tree.dir(QStringLiteral("empty")));
    QClipboard *clipboard = QGuiApplication::clipboard();
    struct Case {
        const char *name;
        std::function<QMimeData *()> content;
        bool enabled;
    };
    const Case cases[] = {
        {"empty", [] { return new QMimeData; }, false},
        {"text", [] { auto *data = new QMimeData; data->setText(QStringLiteral("some words")); return data; }, true},
        {"an image", [] { auto *data = new QMimeData; data->setImageData(QImage(4, 4, QImage::Format_RGB32)); return data; }, true},
        {"a uri-list", [&] { auto *data = new QMimeData; data->setUrls({platform::fileUrl(file)}); return data; }, true},
        {"rich text alone", [] { auto *data = new QMimeData; data->setHtml(QStringLiteral("<b>x</b>")); return data; }, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        clipboard->setMimeData(c.content());
        QCoreApplication::processEvents();
        EXPECT_EQ(empty.view.canPaste(), c.enabled);
        EXPECT_EQ(empty.row(1)->isEnabled(), c.enabled);
    }

    // The app's own cut, ended: the file URLs it left on the clipboard are pasted by nobody.
    FileClipboard::shared().cut({platform::fileUrl(file)});
    QCoreApplication::processEvents();
    EXPECT_TRUE(empty.view.canPaste());
    FileClipboard::shared().setLocalURLs({});
    QCoreApplication::processEvents();
    EXPECT_FALSE(empty.view.canPaste());
    EXPECT_FALSE(empty.row(1)->isEnabled());
    clipboard->clear();
}

// The paste row writes what the clipboard holds into the real folder, under the first free name.
TEST(EmptyStateViewTest, ThePasteRowMakesAFileInTheFolder)
{
    TempTree tree;
    const QString folder = tree.dir(QStringLiteral("empty"));
    BrowserState pane(platform::fileUrl(folder));
    EmptyStateView view(platform::fileUrl(folder), [] {}, &pane, &FileClipboard::shared(), [] {});
    view.resize(520, 460);
    view.show();
    QCoreApplication::processEvents();
    QAbstractButton *pasteRow = view.rows().at(1);
    QClipboard *clipboard = QGuiApplication::clipboard();
    QImage picture(3, 2, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    struct Case {
        const char *name;
        std::function<void()> copy;
        QString made;
        QByteArray contents; ///< empty: not compared (a picture is encoded)
    };
    const Case cases[] = {
        {"text", [&] { clipboard->setText(QStringLiteral("first words\n")); }, QStringLiteral("Pasted Text.txt"), "first words\n"},
        {"text again", [&] { clipboard->setText(QStringLiteral("Grüße")); }, QStringLiteral("Pasted Text 2.txt"),
         QStringLiteral("Grüße").toUtf8()},
        {"a third text", [&] { clipboard->setText(QStringLiteral("3")); }, QStringLiteral("Pasted Text 3.txt"), "3"},
        {"a picture", [&] { clipboard->setImage(picture); }, QStringLiteral("Pasted Image.png"), {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.copy();
        QCoreApplication::processEvents();
        ASSERT_TRUE(pasteRow->isEnabled());
        QTest::mouseClick(pasteRow, Qt::LeftButton);
        const QString made = folder + QLatin1Char('/') + c.made;
        // The file is there from its exclusive creation on, before its bytes are: the paste
        // has ended when the pane offers the new file for renaming.
        const QUrl madeURL = platform::canonicalUrl(platform::fileUrl(made));
        ASSERT_TRUE(waitUntil([&] { return pane.renamingURL() == madeURL; })) << qPrintable(made);
        if (!c.contents.isEmpty()) {
            QFile file(made);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            EXPECT_EQ(file.readAll(), c.contents);
        } else {
            EXPECT_EQ(QImage(made).pixelColor(0, 0), QColor(Qt::blue));
        }
    }
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name),
              (QStringList{"Pasted Image.png", "Pasted Text 2.txt", "Pasted Text 3.txt", "Pasted Text.txt"}))
        << "each paste made exactly one file";
    clipboard->clear();
}

TEST(EmptyStateViewTest, DragsShowTheBorderAndDropsCopy)
{
    TempTree tree;
    const QString file = tree.file(QStringLiteral("elsewhere/a.txt"), "a");
    const QString folder = tree.dir(QStringLiteral("empty"));
    struct Transfer {
        QList<QUrl> urls;
        QUrl folder;
        FileTransferKind kind;
    };
    QList<Transfer> transfers;
    FileOperations::setTransferForTesting([&](const QList<QUrl> &urls, const QUrl &into, platform::UndoManager *, FileTransferKind kind) {
        transfers.append({urls, into, kind});
    });
    EmptyView empty(folder);
    QWidget *view = &empty.view;
    const QPoint middle = view->rect().center();

    QMimeData nothing;
    nothing.setText(QStringLiteral("no files"));
    QDragEnterEvent refused(middle, Qt::CopyAction, &nothing, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view, &refused);
    EXPECT_FALSE(refused.isAccepted());
    EXPECT_FALSE(empty.view.isDropTargeted());
    QDropEvent noURLs(QPointF(middle), Qt::CopyAction, &nothing, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view, &noURLs);
    EXPECT_FALSE(noURLs.isAccepted());

    QMimeData files;
    files.setUrls({platform::fileUrl(file)});
    QDragEnterEvent enter(middle, Qt::MoveAction | Qt::CopyAction, &files, Qt::LeftButton, Qt::ShiftModifier);
    QCoreApplication::sendEvent(view, &enter);
    EXPECT_TRUE(enter.isAccepted());
    EXPECT_EQ(enter.dropAction(), Qt::CopyAction);
    EXPECT_TRUE(empty.view.isDropTargeted());
    QDragLeaveEvent leave;
    QCoreApplication::sendEvent(view, &leave);
    EXPECT_FALSE(empty.view.isDropTargeted());

    QCoreApplication::sendEvent(view, &enter);
    QDropEvent drop(QPointF(middle), Qt::MoveAction | Qt::CopyAction, &files, Qt::LeftButton, Qt::ShiftModifier);
    QCoreApplication::sendEvent(view, &drop);
    EXPECT_TRUE(drop.isAccepted());
    EXPECT_EQ(drop.dropAction(), Qt::CopyAction) << "a drop here always copies";
    EXPECT_FALSE(empty.view.isDropTargeted());
    ASSERT_TRUE(waitUntil([&] { return !transfers.isEmpty(); }));
    EXPECT_EQ(transfers[0].urls, QList<QUrl>{platform::fileUrl(file)});
    EXPECT_EQ(transfers[0].folder, platform::fileUrl(folder));
    EXPECT_EQ(transfers[0].kind, FileTransferKind::copy);
    FileOperations::setTransferForTesting({});
}

TEST(EmptyStateViewTest, RightClicksOpenTheFolderMenuAndLeftClicksOnTheBackgroundDoNothing)
{
    TempTree tree;
    EmptyView empty(tree.path());
    QAbstractButton *row = empty.row(0);
    QContextMenuEvent onRow(QContextMenuEvent::Mouse, row->rect().center(), row->mapToGlobal(row->rect().center()));
    QCoreApplication::sendEvent(row, &onRow);
    EXPECT_EQ(empty.menus, 1);
    EXPECT_EQ(empty.newFolders, 0) << "a right click does not press the row";
    QContextMenuEvent onBackground(QContextMenuEvent::Mouse, QPoint(5, 5), empty.view.mapToGlobal(QPoint(5, 5)));
    QCoreApplication::sendEvent(&empty.view, &onBackground);
    EXPECT_EQ(empty.menus, 2);
    QTest::mouseClick(&empty.view, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(empty.menus, 2);
    EXPECT_EQ(empty.newFolders, 0);
    QTest::mouseClick(row, Qt::LeftButton);
    EXPECT_EQ(empty.newFolders, 1);
}

namespace {

/// Shows the empty view of `folder` and checks that it offers nothing to add, says `why`, and
/// takes no drop.
void expectNothingOffered(const QString &folder, const QString &why)
{
    EmptyView empty(folder);
    ASSERT_TRUE(waitUntil([&] { return !empty.view.acceptsNewItems(); }, 30000));
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(empty.row(i)->isVisible()) << "row " << i;
    const QList<QLabel *> labels = empty.view.findChildren<QLabel *>();
    EXPECT_TRUE(std::ranges::any_of(labels, [&](const QLabel *label) { return label->text() == why; }));
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(folder)});
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&empty.view, &enter);
    EXPECT_FALSE(enter.isAccepted());
    empty.view.grab().save(QStringLiteral("/tmp/wf-empty-view-refusing.png"));
}

} // namespace

// Run by the test below in a mount namespace of its own.
TEST(EmptyStateViewMounts, DISABLED_aDiskThatCanOnlyBeReadOffersNothingToAdd)
{
    TempTree tree;
    const QString readOnly = tree.dir(QStringLiteral("ro"));
    ASSERT_TRUE(mountTmpfs(readOnly, QStringLiteral("ro,size=1m")));
    expectNothingOffered(readOnly, QStringLiteral("Nothing can be added here: the disk can only be read."));
    run(QStringLiteral("umount"), {readOnly});
}

TEST(EmptyStateViewTest, AFolderNothingCanBeAddedToOffersNothingToAdd)
{
    if (::geteuid() == 0) {
        if (const QString why = runWithPrivateMounts(QStringLiteral("EmptyStateViewMounts.DISABLED_aDiskThatCanOnlyBeReadOffersNothingToAdd"));
            !why.isEmpty())
            GTEST_SKIP() << why.toStdString();
        return;
    }
    // Without root: a folder this user may not write.
    TempTree tree;
    const QString locked = tree.dir(QStringLiteral("locked"));
    ASSERT_EQ(::chmod(locked.toLocal8Bit().constData(), 0555), 0);
    expectNothingOffered(locked, QStringLiteral("Nothing can be added here: you don’t have permission to add items to this folder."));
    ::chmod(locked.toLocal8Bit().constData(), 0755);
}
