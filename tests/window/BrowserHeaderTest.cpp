// The pane header as a widget: which form it takes, its narrow rule, its buttons and side
// marks, the Trash measurements it starts and Extract All.

#include "archives/ArchiveBrowser.h"
#include "archives/ArchiveService.h"
#include "archives/ArchiveTrail.h"
#include "browser/LocationTrail.h"
#include "HeaderTestSupport.h"
#include "browser/PaneTestSupport.h"
#include "devices/widgets/DeviceHeader.h"
#include "diskspace/DiskSpaceService.h"
#include "model/MobileDeviceService.h"
#include "model/MountTable.h"
#include "model/locations/ServerStore.h"
#include "model/locations/TrashLocations.h"
#include "offload/CameraCard.h"
#include "offload/widgets/CardHeader.h"
#include "platform/Beep.h"
#include "operations/TrashFolders.h"
#include "operations/widgets/TrashSpaceStrip.h"
#include "sidebar/RecentsCache.h"
#include "sidebar/StartPage.h"
#include "window/widgets/BrowserHeader.h"
#include "window/widgets/EmptyTrashButton.h"
#include "window/widgets/EnvironmentValues.h"
#include "window/widgets/ExtractArchiveButton.h"

#include "support/QtPrinters.h"
#include "support/TestSupport.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QScopeGuard>
#include <QtGui/QPalette>
#include <QtGui/QScreen>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

#include <sys/stat.h>

namespace wf::test {
namespace {

const char *formName(BrowserHeader::Form form)
{
    switch (form) {
    case BrowserHeader::Form::inlineRow:
        return "inline";
    case BrowserHeader::Form::device:
        return "device";
    case BrowserHeader::Form::card:
        return "card";
    case BrowserHeader::Form::none:
        return "none";
    case BrowserHeader::Form::standard:
        return "standard";
    }
    return "?";
}

/// A header in a host that carries the pane's chrome.
struct Hosted {
    QWidget host;
    BrowserHeader *header = nullptr;

    Hosted(BrowserState *pane, PaneChrome chrome, bool isInline = false, int width = 800)
    {
        EnvironmentValues::setPaneChrome(&host, chrome);
        auto *column = new QVBoxLayout(&host);
        column->setContentsMargins(0, 0, 0, 0);
        header = new BrowserHeader(pane, isInline, std::nullopt, &host);
        column->addWidget(header);
        column->addStretch(1);
        host.resize(width, 200);
        host.show();
        QCoreApplication::processEvents();
    }
    template<typename T = QWidget>
    T *find(const char *name) const
    {
        return header->findChild<T *>(QLatin1String(name));
    }
    bool shows(const char *name) const
    {
        QWidget *widget = find(name);
        return widget && widget->isVisibleTo(&host);
    }
    QString text(const char *name) const
    {
        auto *label = find<QLabel>(name);
        return label ? label->text() : QString();
    }
};

using BrowserHeaderTest = HeaderTest;

TEST_F(BrowserHeaderTest, TheFormFollowsTheLocationTheChromeAndTheSetting)
{
    MobileDevice unplugged{QStringLiteral("phone2"), QStringLiteral("Ann's phone")};
    unplugged.isConnected = false;
    MobileDeviceService::shared().setDevices({MobileDevice{QStringLiteral("phone1"), QStringLiteral("Ann's phone")}, unplugged});
    const QString card = tree.dir(QStringLiteral("EOS_DIGITAL"));
    CameraCard::addCardForTesting({local(card), QStringLiteral("EOS_DIGITAL")});
    const QString folder = tree.dir(QStringLiteral("plain"));
    struct Place {
        const char *name;
        QUrl url;
        bool device;
        bool card;
    };
    const Place places[] = {
        {"connected device", QUrl(QStringLiteral("wrenfold-device://phone1/DCIM")), true, false},
        {"known device, unplugged", QUrl(QStringLiteral("wrenfold-device://phone2/DCIM")), true, false},
        {"unknown device", QUrl(QStringLiteral("wrenfold-device://gone/DCIM")), false, false},
        {"card root", local(card), false, true},
        {"plain folder", local(folder), false, false},
    };
    using Form = BrowserHeader::Form;
    for (const Place &place : places) {
        for (const PaneChrome chrome : {PaneChrome::full, PaneChrome::medium, PaneChrome::compact}) {
            for (const bool compactSetting : {false, true}) {
                for (const bool isInline : {false, true}) {
                    SCOPED_TRACE(testing::Message() << place.name << " chrome " << int(chrome) << " setting "
                                                    << compactSetting << " inline " << isInline);
                    defaults.set(QStringLiteral("Wrenfold.settings.compactHeader"), compactSetting);
                    RecordingPane pane(place.url);
                    Hosted hosted(&pane, chrome, isInline);
                    const Form expected = isInline          ? Form::inlineRow
                                          : place.device   ? Form::device
                                          : place.card     ? Form::card
                                          : chrome == PaneChrome::compact || (chrome == PaneChrome::full && compactSetting)
                                              ? Form::none
                                              : Form::standard;
                    EXPECT_STREQ(formName(hosted.header->form()), formName(expected));
                    QWidget *body = hosted.header->body();
                    switch (expected) {
                    case Form::inlineRow:
                        ASSERT_TRUE(body);
                        EXPECT_EQ(body->objectName(), QStringLiteral("inlineHeader"));
                        break;
                    case Form::device:
                        ASSERT_TRUE(qobject_cast<DeviceHeader *>(body));
                        EXPECT_EQ(hosted.text("browserHeaderTitle"), QStringLiteral("Ann's phone"));
                        break;
                    case Form::card:
                        ASSERT_TRUE(qobject_cast<CardHeader *>(body));
                        EXPECT_EQ(hosted.text("browserHeaderTitle"), QStringLiteral("EOS_DIGITAL"));
                        break;
                    case Form::none:
                        EXPECT_FALSE(body);
                        EXPECT_EQ(hosted.header->sizeHint().height(), 0) << "no header takes no room";
                        break;
                    case Form::standard:
                        ASSERT_TRUE(body);
                        EXPECT_EQ(body->objectName(), QStringLiteral("standardHeader"));
                        break;
                    }
                }
            }
        }
    }
    // The setting and the chrome are followed while the header stands.
    defaults.set(QStringLiteral("Wrenfold.settings.compactHeader"), false);
    RecordingPane pane(local(folder));
    Hosted hosted(&pane, PaneChrome::full);
    EXPECT_EQ(hosted.header->form(), Form::standard);
    defaults.set(QStringLiteral("Wrenfold.settings.compactHeader"), true);
    EXPECT_EQ(hosted.header->form(), Form::none);
    EnvironmentValues::setPaneChrome(&hosted.host, PaneChrome::medium);
    EXPECT_EQ(hosted.header->form(), Form::standard);
}

// What the screen holds after the summary changes is what a fresh paint of the header draws:
// no ink of a longer summary (the descender of its "y") stays beside the new one.
TEST_F(BrowserHeaderTest, AChangedSummaryLeavesNoInkOfTheOldOne)
{
    const QString folder = tree.dir(QStringLiteral("counted"));
    const auto items = [&](int count) {
        QList<FileItem> listed;
        for (int i = 0; i < count; ++i) {
            FileItem item;
            item.url = local(folder + QStringLiteral("/file %1.txt").arg(i));
            item.name = item.url.fileName();
            item.size = 10;
            item.modifiedDate = QDateTime::currentDateTime();
            listed << item;
        }
        return listed;
    };
    RecordingPane pane(local(folder));
    pane.setItems(items(7));
    Hosted hosted(&pane, PaneChrome::full);
    QScreen *screen = hosted.host.screen();
    ASSERT_TRUE(screen);
    const auto onScreen = [&] {
        return screen->grabWindow(hosted.host.winId()).toImage().convertToFormat(QImage::Format_RGB32);
    };
    const auto fresh = [&] { return hosted.host.grab().toImage().convertToFormat(QImage::Format_RGB32); };
    ASSERT_TRUE(waitUntil([&] { return !onScreen().isNull() && onScreen() == fresh(); })) << "the first paint";
    const QString longest = hosted.text("browserHeaderCount");
    ASSERT_TRUE(longest.startsWith(QStringLiteral("7 items"))) << longest.toStdString();
    for (const int count : {1, 12, 0, 3}) {
        SCOPED_TRACE(count);
        pane.setItems(items(count));
        ASSERT_TRUE(waitUntil([&] { return hosted.text("browserHeaderCount") != longest; }));
        EXPECT_TRUE(waitUntil([&] { return onScreen() == fresh(); }, 3000))
            << "the screen keeps pixels a fresh paint does not draw";
        pane.setItems(items(7));
        ASSERT_TRUE(waitUntil([&] { return hosted.text("browserHeaderCount") == longest; }));
    }
}

TEST_F(BrowserHeaderTest, NarrowBelow540)
{
    const QString folder = tree.dir(QStringLiteral("f"));
    RecordingPane pane(local(folder));
    pane.setItems({FileItem::placeholderFor(local(folder + QStringLiteral("/a")))});
    pane.setLatestModifiedDate(QDateTime::currentDateTime());
    BrowserHeader header(&pane, false, std::nullopt);
    header.resize(700, 80);
    header.show();
    QCoreApplication::processEvents();
    QSignalSpy changes(&header, &BrowserHeader::narrowChanged);
    QLabel *summary = header.findChild<QLabel *>(QStringLiteral("browserHeaderCount"));
    ASSERT_TRUE(summary);
    EXPECT_EQ(summary->text(), QStringLiteral("1 item · last modified today"));
    for (const auto &[width, narrow] : {std::pair{541, false}, std::pair{540, false}, std::pair{539, true}, std::pair{540, false}}) {
        SCOPED_TRACE(width);
        header.resize(width, 80);
        QCoreApplication::processEvents();
        ASSERT_EQ(header.width(), width);
        EXPECT_EQ(header.narrow(), narrow);
        EXPECT_EQ(summary->isVisibleTo(&header), !narrow);
    }
    EXPECT_EQ(changes.size(), 2) << "written only when it changes";
}

TEST_F(BrowserHeaderTest, ButtonsAndMarks)
{
    if (!hasProgram(QStringLiteral("zip")))
        GTEST_SKIP() << "zip is not installed";
    ServerStore &store = ServerStore::shared();
    const QList<RemoteConnection> saved = store.connections();
    const auto restore = qScopeGuard([&] { store.setConnections(saved); });
    RemoteConnection named;
    named.name = QStringLiteral("Build box");
    named.host = QStringLiteral("build.example");
    store.setConnections({named});

    const QString zip = tree(QStringLiteral("nested.zip"));
    ASSERT_EQ(run(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("cd \"$1\" && echo x > a.txt && zip -q nested.zip a.txt"),
                                         QStringLiteral("sh"), tree.path()})
                  .exitCode,
              0);
    const QUrl zipRoot = ArchiveBrowser::entryURL(local(zip), QString());
    ArchiveBrowser::shared().addNestedArchive(local(zip),
                                              ArchiveBrowser::entryURL(local(tree(QStringLiteral("outer.zip"))), QStringLiteral("nested.zip")));
    RecordingPane serverPane(QUrl(QStringLiteral("sftp://build.example/srv")));

    struct Case {
        const char *name;
        QUrl url;
        PaneChrome chrome = PaneChrome::full;
        bool localSide = false;
        bool emptyTrash = false;
        bool strip = false;
        bool archiveLine = false;
        bool extract = false;
        QString serverMark = {};
        bool localMark = false;
    };
    const QString folder = tree.dir(QStringLiteral("folder"));
    const Case cases[] = {
        {"the home Trash in full chrome", homeTrashURL(), PaneChrome::full, false, true, true},
        {"the home Trash in medium chrome: no strip", homeTrashURL(), PaneChrome::medium, false, true, false},
        {"a nested archive: its line, no Extract All", zipRoot, PaneChrome::full, false, false, false, true, false},
        {"an unsaved server", QUrl(QStringLiteral("sftp://ann@h/home")), PaneChrome::full, false, false, false, false, false,
         QStringLiteral("ann@h")},
        {"a saved server", QUrl(QStringLiteral("sftp://build.example/srv")), PaneChrome::full, false, false, false, false, false,
         QStringLiteral("Build box")},
        {"the local side at Home", StartPage::pageURL(), PaneChrome::full, true},
        {"the local side at Recents", RecentsCache::pageURL(), PaneChrome::full, true},
        {"the local side at a folder", local(folder), PaneChrome::full, true, false, false, false, false, {}, true},
        {"a plain folder", local(folder)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RecordingPane pane(c.url);
        if (c.localSide)
            pane.setServerOwner(&serverPane);
        if (ArchiveBrowser::isEntryURL(c.url))
            ArchiveTrails::shared().setTrail(&pane, c.url, archiveTrail(*ArchiveBrowser::split(c.url)));
        Hosted hosted(&pane, c.chrome);
        EXPECT_EQ(hosted.shows("emptyTrashButton"), c.emptyTrash);
        EXPECT_EQ(hosted.shows("trashSpaceStrip"), c.strip);
        EXPECT_EQ(hosted.shows("archive.summary"), c.archiveLine);
        EXPECT_EQ(hosted.shows("archive.extractAll"), c.extract);
        QWidget *server = hosted.find("serverMark");
        EXPECT_EQ(server != nullptr, !c.serverMark.isEmpty());
        if (server && !c.serverMark.isEmpty()) {
            EXPECT_EQ(server->accessibleName(), QStringLiteral("Server ") + c.serverMark);
        }
        EXPECT_EQ(hosted.find("localMark") != nullptr, c.localMark);
        if (c.archiveLine) {
            EXPECT_EQ(hosted.text("archiveSummaryText"), QStringLiteral("Inside nested.zip · Read only · Empty"));
        }
    }
    // A server pane has no owner: never the local mark.
    Hosted serverHeader(&serverPane, PaneChrome::full);
    EXPECT_TRUE(serverHeader.find("serverMark"));
    EXPECT_FALSE(serverHeader.find("localMark"));
}

TEST_F(BrowserHeaderTest, TheTrashIsMeasuredWhenItsCountChangesAndNowhereElse)
{
    if (!hasProgram(QStringLiteral("trash-put")))
        GTEST_SKIP() << "trash-put (trash-cli) is not installed";
    TrashMeasurementCount measurements(tree);
    const int &started = measurements.started;
    const auto settled = &TrashMeasurementCount::settled;
    DiskSpaceService &disk = DiskSpaceService::shared();

    BrowserState pane(homeTrashURL());
    Hosted hosted(&pane, PaneChrome::full);
    pane.reload();
    ASSERT_TRUE(waitUntil([&] { return !pane.isLoading() && pane.listedURL() == pane.currentURL(); }));
    ASSERT_TRUE(settled());
    EXPECT_EQ(started, 1) << "arriving measures once";

    const ProcessResult put = run(QStringLiteral("trash-put"), {tree.file(QStringLiteral("doomed.txt"), "d")});
    ASSERT_EQ(put.exitCode, 0) << put.err.constData();
    ASSERT_TRUE(waitUntil([&] { return pane.items().size() == 1; })) << "the Trash is watched";
    ASSERT_TRUE(settled());
    EXPECT_EQ(started, 2) << "a new count measures again";
    struct stat trashed {};
    ASSERT_EQ(::lstat(QFile::encodeName(platform::localPathOrEmpty(homeTrashURL()) + QStringLiteral("/doomed.txt")).constData(), &trashed), 0);
    EXPECT_EQ(disk.trashBytes(), qint64(trashed.st_blocks) * 512) << "the space the item takes on the disk";

    // A count change elsewhere measures nothing.
    const QString folder = tree.dir(QStringLiteral("elsewhere"));
    BrowserState other(local(folder));
    Hosted otherHeader(&other, PaneChrome::full);
    other.reload();
    ASSERT_TRUE(waitUntil([&] { return !other.isLoading(); }));
    tree.file(QStringLiteral("elsewhere/new.txt"), "n");
    other.reload();
    ASSERT_TRUE(waitUntil([&] { return other.items().size() == 1; }));
    ASSERT_TRUE(settled());
    EXPECT_EQ(started, 2);
}

TEST_F(BrowserHeaderTest, ExtractAllHandsTheZipToTheExtraction)
{
    if (!hasProgram(QStringLiteral("zip")))
        GTEST_SKIP() << "zip is not installed";
    ASSERT_EQ(run(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("cd \"$1\" && echo x > a.txt && zip -q photos.zip a.txt"),
                                         QStringLiteral("sh"), tree.path()})
                  .exitCode,
              0);
    const QUrl zip = local(tree(QStringLiteral("photos.zip")));
    ArchiveBrowser::shared().setItemsSourceForTesting([&](const QUrl &entry, bool) {
        return QtFuture::makeReadyFuture(ArchiveBrowser::Listing(
            QList<FileItem>{FileItem::placeholderFor(ArchiveBrowser::entryURL(zip, QStringLiteral("a.txt")))}));
        Q_UNUSED(entry);
    });
    QList<std::pair<QUrl, BrowserState *>> extracted;
    ArchiveService::setStartExtractingForTesting([&](const QUrl &archive, BrowserState *pane) { extracted.append({archive, pane}); });

    BrowserState pane(ArchiveBrowser::entryURL(zip, QString()));
    Hosted hosted(&pane, PaneChrome::full);
    pane.reload();
    ASSERT_TRUE(waitUntil([&] { return hosted.find<ExtractArchiveButton>("archive.extractAll") != nullptr; }));
    auto *button = hosted.find<ExtractArchiveButton>("archive.extractAll");
    EXPECT_EQ(button->text(), QStringLiteral("Extract All"));
    EXPECT_EQ(button->toolTip(), QStringLiteral("Extract everything next to the archive"));
    // The count comes with the listing, which may land after the button.
    ASSERT_TRUE(waitUntil([&] { return hosted.text("archiveSummaryText") == QStringLiteral("Inside photos.zip · Read only · 1 item"); }))
        << hosted.text("archiveSummaryText").toStdString();
    ASSERT_TRUE(button->isEnabled());

    // Narrow, the pill keeps its symbol only.
    hosted.host.resize(500, 200);
    QCoreApplication::processEvents();
    EXPECT_TRUE(button->text().isEmpty());
    EXPECT_FALSE(hosted.shows("archive.summary"));

    // The pane leaves the archive for its folder, where the extraction starts.
    button->click();
    ASSERT_TRUE(waitUntil([&] { return !extracted.isEmpty(); }));
    drainPools();
    runQueuedCalls();
    ASSERT_EQ(extracted.size(), 1);
    EXPECT_EQ(extracted.first().first, zip);
    EXPECT_EQ(extracted.first().second, &pane);
    EXPECT_EQ(pane.currentURL(), local(tree.path()));

    // Outside an archive the call only beeps.
    platform::resetBeepCount();
    ArchiveBrowser::extractAll(local(tree.path()), &pane);
    EXPECT_EQ(platform::beepCount(), 1);
    EXPECT_EQ(extracted.size(), 1);

    // Extracting is built: the button is on without a script too.
    ArchiveService::setStartExtractingForTesting({});
    EXPECT_TRUE(ExtractArchiveButton(&pane, false, false).isEnabled());
}

TEST_F(BrowserHeaderTest, PicturesOfEachFormChromeWidthAndLook)
{
    // Pictures to look at: in WF_HEADER_LOOKS when it names a folder, else in the test's own.
    QString out = qEnvironmentVariable("WF_HEADER_LOOKS");
    if (out.isEmpty())
        out = tree.dir(QStringLiteral("looks"));
    QDir().mkpath(out);
    ServerStore &store = ServerStore::shared();
    const QList<RemoteConnection> saved = store.connections();
    const auto restore = qScopeGuard([&] { store.setConnections(saved); });
    const QString folder = tree.dir(QStringLiteral("Holiday photos"));
    QList<FileItem> items;
    for (int i = 0; i < 12; ++i)
        items.append(FileItem::placeholderFor(local(folder + QStringLiteral("/p%1.jpg").arg(i))));
    RecordingPane serverPane(QUrl(QStringLiteral("sftp://ann@files.example/home/ann")));
    const QPalette systemLook = QApplication::palette();
    const auto putBack = qScopeGuard([&] { QApplication::setPalette(systemLook); });
    for (const bool dark : {false, true}) {
        if (dark) {
            QPalette custom(QColor(40, 44, 52));
            custom.setColor(QPalette::WindowText, QColor(220, 223, 228));
            custom.setColor(QPalette::Text, QColor(220, 223, 228));
            QApplication::setPalette(custom);
        }
        for (const char *place : {"folder", "trash", "server", "local"}) {
            for (const PaneChrome chrome : {PaneChrome::full, PaneChrome::medium}) {
                for (const int width : {800, 500}) {
                    for (const bool isInline : {false, true}) {
                        const QString name = QStringLiteral("%1-%2-%3-%4-%5.png")
                                                 .arg(QLatin1String(place), chrome == PaneChrome::full ? u"full" : u"medium")
                                                 .arg(width)
                                                 .arg(isInline ? u"inline" : u"standard", dark ? u"custom" : u"system");
                        const QUrl url = QLatin1String(place) == u"trash"    ? homeTrashURL()
                                         : QLatin1String(place) == u"server" ? serverPane.currentURL()
                                                                             : local(folder);
                        RecordingPane pane(url);
                        pane.setItems(items);
                        pane.setLatestModifiedDate(QDateTime::currentDateTime().addDays(-1));
                        if (QLatin1String(place) == u"local")
                            pane.setServerOwner(&serverPane);
                        Hosted hosted(&pane, chrome, isInline, width);
                        hosted.host.setAutoFillBackground(true);
                        EXPECT_TRUE(hosted.host.grab(QRect(0, 0, width, hosted.header->height() + 4)).save(out + u'/' + name));
                    }
                }
            }
        }
    }
}

} // namespace
} // namespace wf::test
