// The file menus of a server's, a phone's, Mail's and an archive's items: what they act on,
// their bar and rows, and the Show Email link.

#include "window/FileContextMenuModel.h"

#include "browser/InspectorBridge.h"
#include "operations/DevicePhotos.h"
#include "devices/DevicePhotosSession.h"
#include "model/MailAttachmentInfo.h"
#include "model/mail/MailMessageLink.h"
#include "model/MobileDeviceService.h"
#include "model/locations/ArchiveEntryScheme.h"
#include "operations/FileClipboard.h"
#include "platform/Beep.h"
#include "platform/Paths.h"
#include "operations/RemoteOperations.h"

#include "browser/PaneTestSupport.h"
#include "support/ScriptedCameraDevice.h"
#include "support/BareItems.h"
#include "support/TestSupport.h"

#include <QtCore/QFile>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace wf::test {
namespace {

using Model = FileContextMenuModel;
using Row = FileContextMenuRow;

/// A phone's photo session over a camera that says whether its storage lets photos be deleted.
std::shared_ptr<DevicePhotosSession> phoneSession(bool canDelete)
{
    // The flag is set before openSession because the storages are read at that moment; the two
    // phone cases below differ only in this value, which decides whether delete appears in the
    // bar.
    auto camera = std::make_shared<ScriptedCameraDevice>();
    camera->deletable = canDelete;
    auto session = std::make_shared<DevicePhotosSession>(QStringLiteral("phone"));
    session->attach(camera);
    camera->openSession(); // the storages are read when the camera opens
    return session;
}

// Flattens a model into one line, so that a whole menu can be compared with a single string and a
// failure shows both in full. A star marks a highlighted primary row, and the secondary section is
// given only as a count. With no quick actions the text reads "bar:  |" with two spaces, and an
// empty utility section leaves a space at the end, so the expected strings keep both.
QString describe(const Model &model)
{
    QStringList bar, primary, utility;
    for (const Model::QuickAction &quick : model.quickActions)
        bar << rawValue(quick.id);
    for (const Row &row : model.primarySection) {
        // Each primary row must hold an Action; std::get throws for a row of another kind, which
        // fails the test.
        const auto &action = std::get<Row::Action>(row.content);
        primary << (action.highlight ? action.id + u'*' : action.id);
    }
    for (const Row &row : model.utilitySection)
        utility << row.id();
    // The four texts go to one arg call, which fills the places in a single pass, so a percent
    // sign inside an id could not be taken for a place. That overload takes strings only, hence
    // QString::number for the count.
    return QStringLiteral("bar: %1 | primary: %2 | secondary: %3 | utility: %4")
        .arg(bar.join(u' '), primary.join(u' '), QString::number(model.secondarySection.size()), utility.join(u' '));
}

// Builds an item from its URL alone, with no file behind it. QUrl::path() decodes, so an address
// ending in my%20file.txt gives the name "my file.txt".
FileItem itemAt(const QUrl &url, bool isDirectory = false)
{
    FileItem item;
    item.url = url;
    item.name = platform::lastPathComponent(url.path());
    item.isDirectory = isDirectory;
    return item;
}

// An attachment's item, told apart from a plain file by its mail field. The sender is the same for
// each one, and is the subtitle expected when a single attachment is clicked.
FileItem attachment(const char *name, bool downloaded, std::optional<QString> messageID = std::nullopt)
{
    FileItem item = itemAt(platform::fileUrl(QStringLiteral("/__wrenfold__/MailAttachments/") + QLatin1String(name)));
    MailAttachmentInfo info;
    info.senderName = QStringLiteral("Ann Example");
    info.isDownloaded = downloaded;
    info.messageID = std::move(messageID);
    item.mail = info;
    return item;
}

class OtherMenus : public PaneTest
{
protected:
    // Counts the calls of the closing callback that menu() hands to each model.
    int dismissals = 0;

    void SetUp() override
    {
        PaneTest::SetUp();
        FileContextMenuModel::setRecordingForTesting(false);
        // The beep count outlives a single test, so it starts from zero here; the tests below
        // compare it with exact numbers.
        platform::resetBeepCount();
    }
    void TearDown() override
    {
        // Both hooks are shared by the whole process and would reach the next test. The operations
        // script also captures a local of the test body by reference, so it must not be called
        // once that body has ended.
        MobileDeviceService::shared().setPhotosSessionsForTesting({});
        RemoteOperations::setScriptForTesting({});
        PaneTest::TearDown();
    }

    // The selection is built as a set of URLs, so the order of the selected list is lost. The
    // caller owns the pane and has to keep it alive while a model made from it is in use, since
    // menu() passes on a bare pointer.
    std::unique_ptr<RecordingPane> paneWith(const QUrl &at, const QList<FileItem> &items, const QList<FileItem> &selected = {})
    {
        auto pane = std::make_unique<RecordingPane>(at);
        pane->setItems(items);
        pane->bumpItemsRevision();
        QSet<QUrl> urls;
        for (const FileItem &item : selected)
            urls.insert(item.url);
        pane->setSelection(urls);
        return pane;
    }
    Model menu(const FileItem &item, BrowserState *pane) { return Model(item, pane, nullptr, {}, [this] { ++dismissals; }); }
};

TEST_F(OtherMenus, EachKindOfItemGetsItsOwnMenu)
{
    const QUrl server(QStringLiteral("sftp://me@host/srv"));
    const FileItem serverFolder = itemAt(QUrl(QStringLiteral("sftp://me@host/srv/photos")), true);
    const FileItem serverFile = itemAt(QUrl(QStringLiteral("sftp://me@host/srv/a.txt")));
    const FileItem serverOther = itemAt(QUrl(QStringLiteral("sftp://me@host/srv/b.txt")));
    const QUrl phone(QStringLiteral("wrenfold-device://phone1/DCIM"));
    const FileItem photo = itemAt(QUrl(QStringLiteral("wrenfold-device://phone1/DCIM/1.jpg")));
    const FileItem notDownloaded = attachment("offer.pdf", false, QStringLiteral("<m1@example.com>"));
    const FileItem downloaded = attachment("notes.txt", true, QStringLiteral("<m2@example.com>"));
    const QString entries = QString::fromLatin1(kArchiveEntryScheme) + QStringLiteral(":///x.zip/");
    const FileItem entryA = itemAt(QUrl(entries + QStringLiteral("a.txt")));
    const FileItem entryB = itemAt(QUrl(entries + QStringLiteral("b.txt")));
    const FileItem entryC = itemAt(QUrl(entries + QStringLiteral("c.txt")));
    // One row of the table. An empty at stands for the Mail attachments folder, an empty arrange
    // does nothing, and an empty title or subtitle is not checked. The targets are compared in
    // order.
    struct Case {
        const char *name;
        QUrl at;
        QList<FileItem> listed;
        QList<FileItem> selected;
        FileItem clicked;
        std::function<void()> arrange;
        QString expected;
        QList<QUrl> targets;
        QString title = {};
        QString subtitle = {};
    };
    // The several-item cases give the selection in another order than the one expected: b.txt,
    // a.txt on the server yields a.txt, b.txt, and the archive's c, a, b listing yields b, c. An
    // attachment that is not downloaded is never a target: alone it leaves none and just Show
    // Email, while beside a downloaded one the menu acts on that one, even though the other was
    // clicked.
    const QList<Case> cases = {
        {"a server folder alone", server, {serverFolder, serverFile}, {}, serverFolder, {},
         QStringLiteral("bar: rename delete | primary: remote.open* remote.newFolder | secondary: 0 | utility: remote.copyURL remote.copyPath"),
         {serverFolder.url}, QStringLiteral("photos")},
        {"a server file alone", server, {serverFolder, serverFile}, {}, serverFile, {},
         QStringLiteral("bar: copy rename delete | primary: remote.open* remote.newFolder | secondary: 0 | utility: remote.copyURL remote.copyPath"),
         {serverFile.url}},
        {"several server items", server, {serverFolder, serverFile, serverOther}, {serverOther, serverFile}, serverFile, {},
         QStringLiteral("bar: delete | primary: remote.open* remote.newFolder | secondary: 0 | utility: remote.copyURL remote.copyPath"),
         {serverFile.url, serverOther.url}, QStringLiteral("2 items"), QStringLiteral("Selected")},
        {"a phone that cannot delete", phone, {photo}, {}, photo,
         [] { MobileDeviceService::shared().setPhotosSessionsForTesting([](const QString &) { return phoneSession(false); }); },
         QStringLiteral("bar: copy share | primary: device.open* device.copy device.shelf | secondary: 0 | utility: "), {photo.url}},
        {"a phone that can", phone, {photo}, {}, photo,
         [] { MobileDeviceService::shared().setPhotosSessionsForTesting([](const QString &) { return phoneSession(true); }); },
         QStringLiteral("bar: copy share delete | primary: device.open* device.copy device.shelf | secondary: 0 | utility: "), {photo.url}},
        {"a Mail attachment not downloaded, alone", {}, {notDownloaded}, {}, notDownloaded, {},
         QStringLiteral("bar:  | primary: mail.showEmail* | secondary: 0 | utility: "), {}, QStringLiteral("offer.pdf"),
         QStringLiteral("Ann Example")},
        {"two Mail attachments, one downloaded", {}, {notDownloaded, downloaded}, {notDownloaded, downloaded}, notDownloaded, {},
         QStringLiteral("bar: copy share | primary: mail.open* mail.copy | secondary: 0 | utility: "), {downloaded.url}},
        {"archive entries selected with others", {}, {entryC, entryA, entryB}, {entryB, entryC}, entryB, {},
         // Listed c, a, b; shown by name: b before c.
         QStringLiteral("bar: copy share | primary: archive.open* archive.copy | secondary: 0 | utility: "), {entryB.url, entryC.url}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Drops the phone session of the case before, so that no case depends on its place in the
        // table.
        MobileDeviceService::shared().setPhotosSessionsForTesting({});
        if (c.arrange)
            c.arrange();
        // The archive entries are shown in the Mail folder's pane too, so their archive rows come
        // from the items and not from where the pane is.
        auto pane = paneWith(c.at.isEmpty() ? platform::fileUrl(QStringLiteral("/__wrenfold__/MailAttachments")) : c.at, c.listed,
                             c.selected);
        const Model model = menu(c.clicked, pane.get());
        EXPECT_EQ(describe(model), c.expected);
        EXPECT_EQ(model.targets, c.targets);
        if (!c.title.isEmpty()) {
            EXPECT_EQ(model.headerTitle, c.title);
        }
        if (!c.subtitle.isEmpty()) {
            EXPECT_EQ(model.headerSubtitle, c.subtitle);
        }
    }
}

TEST_F(OtherMenus, TheirRowsOpenCopyDownloadAndDelete)
{
    QStringList calls;
    RemoteOperations::setScriptForTesting([&](const RemoteOperations::Call &call) -> std::optional<bool> {
        // Notes the operation and how many URLs it got, such as "deleteItems(1)", and answers true
        // to each call.
        calls << call.operation + QStringLiteral("(") + QString::number(call.urls.size()) + QStringLiteral(")");
        return true;
    });
    const QUrl server(QStringLiteral("sftp://me@host/srv"));
    // The escaped space is there for the two copy rows below: the address keeps %20, the path has
    // a real space.
    const FileItem file = itemAt(QUrl(QStringLiteral("sftp://me@host/srv/my%20file.txt")));
    auto pane = paneWith(server, {file});
    const Model model = menu(file, pane.get());
    // Rename is left out of this loop and run by itself further down. The handlers run in bar
    // order, so the download is expected before the deletion.
    for (const Model::QuickAction &quick : model.quickActions) {
        if (quick.id == Model::QuickAction::Kind::copy || quick.id == Model::QuickAction::Kind::delete_)
            quick.handler();
    }
    drainPools();
    runQueuedCalls();
    EXPECT_EQ(calls, (QStringList{QStringLiteral("downloadToDownloads(1)"), QStringLiteral("deleteItems(1)")}));

    // Rename starts the inline rename, then closes the menu.
    dismissals = 0;
    // Index 1 is rename, as the bar for a single server file is copy, rename, delete. The counter
    // was set back to zero first so that only this handler is counted.
    model.quickActions[1].handler();
    EXPECT_EQ(pane->renamingURL(), std::optional<QUrl>(file.url));
    EXPECT_EQ(dismissals, 1);

    // Copy Address and Copy Path: the URL's text, and its path.
    std::get<Row::Action>(model.utilitySection[0].content).handler();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("sftp://me@host/srv/my%20file.txt"));
    std::get<Row::Action>(model.utilitySection[1].content).handler();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("/srv/my file.txt"));

    // A phone's Download and Add to Shelf beep with nothing to act on only; with items they go on.
    const FileItem photo = itemAt(QUrl(QStringLiteral("wrenfold-device://phone1/DCIM/1.jpg")));
    auto phonePane = paneWith(QUrl(QStringLiteral("wrenfold-device://phone1/DCIM")), {photo});
    QList<QUrl> downloaded, shelved;
    // These two hooks take the place of the real copy and shelf work and capture locals by
    // reference, so they are cleared before the test ends.
    setCopyDeviceItemsToDownloadsForTesting([&](const QList<FileItem> &items, BrowserState *) { downloaded << FileItem::urls(items); });
    setAddDeviceItemsToShelfForTesting([&](const QList<FileItem> &items) { shelved << FileItem::urls(items); });
    const Model phone = menu(photo, phonePane.get());
    phone.quickActions[0].handler();
    // Row 2 is device.shelf, after device.open and device.copy.
    std::get<Row::Action>(phone.primarySection[2].content).handler();
    EXPECT_EQ(downloaded, QList<QUrl>{photo.url});
    EXPECT_EQ(shelved, QList<QUrl>{photo.url});
    EXPECT_EQ(platform::beepCount(), 0);
    setCopyDeviceItemsToDownloadsForTesting({});
    setAddDeviceItemsToShelfForTesting({});

    // Open sets the selection to exactly the items, then opens it; Copy copies them.
    std::get<Row::Action>(phone.primarySection[1].content).handler();
    EXPECT_EQ(FileClipboard::shared().urls(), QList<QUrl>{photo.url});
    // The clipboard is shared by the process; emptying it keeps the photo's URL from later tests.
    FileClipboard::shared().setLocalURLs({});
}

TEST_F(OtherMenus, ShowEmailHandsTheLinkTextToXdgOpenUnchanged)
{
    TempTree tree;
    const QString record = tree(QStringLiteral("argv"));
    // A small script named xdg-open that writes the number of its arguments and the first of them
    // to the record. Only %1 is filled in by arg; the %s pairs are left for the shell's printf.
    const QString script = tree.file(QStringLiteral("bin/xdg-open"),
                                     QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > '%1'\n").arg(record).toUtf8());
    ::chmod(QFile::encodeName(script).constData(), 0755);
    ScopedEnvironment env;
    // The script's folder goes first in PATH, so it is found before an installed xdg-open.
    env.set("PATH", tree(QStringLiteral("bin")) + u':' + qEnvironmentVariable("PATH"));
    // The spaces, angle brackets and mixed case are there to show what becomes of each in the
    // link.
    const FileItem mail = attachment("offer.pdf", false, QStringLiteral(" <Ab.C-d_1@Example.COM> "));
    auto pane = paneWith(platform::fileUrl(QStringLiteral("/__wrenfold__/MailAttachments")), {mail});
    const Model model = menu(mail, pane.get());
    ASSERT_EQ(model.primarySection.size(), 1);
    const auto &show = std::get<Row::Action>(model.primarySection[0].content);
    EXPECT_EQ(show.title, QStringLiteral("Show Email"));
    show.handler();
    // The script runs in a process of its own, so its result is polled for up to ten seconds. The
    // shell creates the file before printf fills it, hence the check on size as well as existence.
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(record) && QFile(record).size() > 0; }, 10000));
    QFile file(record);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The leading 1 proves that the link arrived as a single argument. The expected text comes
    // from messageURL, so this line checks the handover and not how the link is spelled.
    EXPECT_EQ(file.readAll(), QByteArray("1\n") + messageURL(*mail.mail)->toUtf8() + '\n');
    EXPECT_TRUE(messageURL(*mail.mail)->contains(QStringLiteral("Example.COM"))) << "the host keeps its letter case";

    // Without xdg-open: one beep.
    env.set("PATH", tree.dir(QStringLiteral("empty")));
    // The same handler is run again with a PATH holding only an empty folder. The count covers the
    // whole test, so a total of one also shows that the first run did not beep.
    show.handler();
    EXPECT_EQ(platform::beepCount(), 1);
}

} // namespace
} // namespace wf::test
