#include "PreviewFixtures.h"

#include "inspect/PropertiesFacts.h"
#include "inspect/widgets/PropertiesContent.h"
#include "inspect/widgets/PropertiesGroup.h"
#include "inspect/widgets/PropertiesRow.h"
#include "inspect/widgets/PropertiesToggleRow.h"
#include "inspect/widgets/PropertiesWhereRow.h"
#include "inspect/widgets/PropertiesWindowController.h"
#include "app/WindowFrame.h"
#include "model/MountTable.h"
#include "model/SystemColors.h"
#include "platform/Beep.h"
#include "platform/DefaultsStore.h"
#include "platform/Paths.h"
#include "platform/TimeSource.h"
#include "support/TestSupport.h"
#include "ui/ControlColors.h"
#include "ui/widgets/SymbolButton.h"

#include <QtCore/QLocale>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>

#include <gtest/gtest.h>

using namespace wf;
using namespace std::chrono_literals;

namespace {

class PropertiesWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        platform::DefaultsStore::setShared(&m_defaults);
        PropertiesWindowController::resetLegacyRemovalForTesting();
    }
    void TearDown() override
    {
        for (const QUrl &key : m_opened)
            PropertiesWindowController::shared().close(key);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        PropertiesWhereRow::setTimeSourceForTesting(nullptr);
        test::drainPools();
        platform::DefaultsStore::setShared(nullptr);
    }
    FileItem fileItem(const QString &path)
    {
        FileItem item = FileItem::placeholderFor(platform::fileUrl(path));
        item.isDirectory = QFileInfo(path).isDir();
        m_opened.append(PropertiesWindowController::keyOf(item.url));
        return item;
    }

    platform::MemoryDefaultsStore m_defaults;
    test::TempTree m_tree;
    QList<QUrl> m_opened;
};

PropertiesWindowController &controller()
{
    return PropertiesWindowController::shared();
}

} // namespace

TEST_F(PropertiesWindowTest, OneWindowPerItem)
{
    const QString path = m_tree.file("a/b/notes.txt", "n");
    controller().show(fileItem(path));
    controller().show(fileItem(path));
    EXPECT_EQ(controller().openCount(), 1) << "raised, not opened twice";
    controller().show(fileItem(m_tree("a/./b/notes.txt")));
    EXPECT_EQ(controller().openCount(), 1) << "\"/a/./b\" and \"/a/b\" share one window";
    QWidget *window = controller().window(platform::fileUrl(path));
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("notes.txt"));
    EXPECT_EQ(window->width(), PropertiesWindowController::kWidth);

    // Five items, each at its own stored frame.
    QList<QRect> frames;
    for (int i = 0; i < 5; ++i) {
        const QString file = m_tree.file(QStringLiteral("five/%1.txt").arg(i), "x");
        const QRect frame(40 + 30 * i, 40 + 20 * i, PropertiesWindowController::kWidth, 400);
        m_defaults.setString(PropertiesWindowController::frameKey(PropertiesWindowController::keyOf(platform::fileUrl(file))),
                             windowFrame::toString(frame));
        frames.append(frame);
        controller().show(fileItem(file));
    }
    EXPECT_EQ(controller().openCount(), 6);
    for (int i = 0; i < 5; ++i) {
        QWidget *opened = controller().window(platform::fileUrl(m_tree(QStringLiteral("five/%1.txt").arg(i))));
        ASSERT_NE(opened, nullptr);
        EXPECT_EQ(opened->geometry().topLeft(), frames[i].topLeft()) << i;
    }

    // Moved, closed, opened again: where it was left.
    QWidget *first = controller().window(platform::fileUrl(m_tree("five/0.txt")));
    first->move(120, 90);
    const QRect moved = first->geometry();
    controller().close(platform::fileUrl(m_tree("five/0.txt")));
    EXPECT_EQ(controller().window(platform::fileUrl(m_tree("five/0.txt"))), nullptr);
    controller().show(fileItem(m_tree("five/0.txt")));
    EXPECT_EQ(controller().window(platform::fileUrl(m_tree("five/0.txt")))->geometry().topLeft(), moved.topLeft());

    // Mail storage: one beep, no window.
    platform::resetBeepCount();
    FileItem mail = FileItem::placeholderFor(QUrl::fromLocalFile(QStringLiteral("/__wrenfold__/Mail Attachments/a.pdf")));
    const int before = controller().openCount();
    controller().show(mail);
    EXPECT_EQ(platform::beepCount(), 1);
    EXPECT_EQ(controller().openCount(), before);
}

TEST_F(PropertiesWindowTest, FrameKeysAreTheirPathsDigest)
{
    struct Case {
        const char *name;
        QByteArray native; ///< the bytes of the last component
    };
    const Case cases[] = {{"ascii", "plain.txt"}, {"spaces and é", "with spaces \xc3\xa9.txt"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = platform::canonicalPath(m_tree.path()) + u'/' + platform::pathFromNative(c.native);
        const QByteArray bytes = *platform::nativePath(path);
        const test::ProcessResult peer = test::run(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("printf %s \"$0\" | sha256sum | cut -c1-16"), QString::fromLocal8Bit(bytes)});
        const QString key = PropertiesWindowController::frameKey(platform::fileUrl(path));
        EXPECT_TRUE(key.startsWith(QStringLiteral("Wrenfold.properties.v2.")));
        EXPECT_EQ(key.size(), 23 + 16);
        EXPECT_EQ(key.mid(23), QString::fromLatin1(peer.out.trimmed()));
    }
    // The non-UTF-8 name by octal escapes, as the shell's printf writes them.
    const QString odd = platform::canonicalPath(m_tree.path()) + u'/' + platform::pathFromNative(QByteArray("bad\xff\xfe.txt"));
    QString escaped;
    const QByteArray oddBytes = platform::nativePath(odd).value();
    for (const char byte : oddBytes)
        escaped += QStringLiteral("\\%1").arg(uint(quint8(byte)), 3, 8, QLatin1Char('0'));
    const test::ProcessResult peer = test::run(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("printf '%1' | sha256sum | cut -c1-16").arg(escaped)});
    EXPECT_EQ(PropertiesWindowController::frameKey(platform::fileUrl(odd)).mid(23), QString::fromLatin1(peer.out.trimmed()));
}

TEST_F(PropertiesWindowTest, OldFrameKeysGoOnce)
{
    m_defaults.setString(QStringLiteral("Wrenfold.properties.abc"), QStringLiteral("x"));
    m_defaults.setString(QStringLiteral("Wrenfold.properties.v2.0123456789abcdef"), QStringLiteral("{{0, 0}, {360, 400}}"));
    controller().show(fileItem(m_tree.file("one.txt", "1")));
    EXPECT_FALSE(m_defaults.contains(QStringLiteral("Wrenfold.properties.abc")));
    EXPECT_TRUE(m_defaults.contains(QStringLiteral("Wrenfold.properties.v2.0123456789abcdef")));
    m_defaults.setString(QStringLiteral("Wrenfold.properties.later"), QStringLiteral("y"));
    controller().show(fileItem(m_tree.file("two.txt", "2")));
    EXPECT_TRUE(m_defaults.contains(QStringLiteral("Wrenfold.properties.later"))) << "once per process";
}

TEST_F(PropertiesWindowTest, PlacementAndHeight)
{
    const QRect visible(0, 0, 1280, 800);
    const QRect far(5000, 5000, 360, 500);
    EXPECT_EQ(PropertiesWindowController::placedFrame(far, visible).center(), visible.center()) << "centred, same size";
    EXPECT_EQ(PropertiesWindowController::placedFrame(far, visible).size(), far.size());
    const QRect inside(100, 100, 360, 500);
    EXPECT_EQ(PropertiesWindowController::placedFrame(inside, visible), inside);

    struct Case {
        const char *name;
        double content;
        int height;
    };
    const QRect frame(10, 20, 360, 500);
    const Case cases[] = {{"+3 px", 503, 503}, {"+0.4 px", 500.4, 500}, {"taller than the screen", 5000, 760}, {"50 px", 50, 200}};
    for (const Case &c : cases) {
        const QRect fitted = PropertiesWindowController::fittedFrame(frame, c.content, 800);
        EXPECT_EQ(fitted.height(), c.height) << c.name;
        EXPECT_EQ(fitted.top(), frame.top()) << c.name << ": the top stays";
    }
    EXPECT_EQ(PropertiesWindowController::fittedHeight(300, 150), 110) << "a bound below 200 wins";
    EXPECT_EQ(PropertiesWindowController::fittedHeight(5000, std::nullopt), 900);

    // A stored frame far off the screen comes up centred on it.
    const QString path = m_tree.file("far.txt", "f");
    m_defaults.setString(PropertiesWindowController::frameKey(PropertiesWindowController::keyOf(platform::fileUrl(path))), windowFrame::toString(far));
    controller().show(fileItem(path));
    QWidget *window = controller().window(platform::fileUrl(path));
    ASSERT_NE(window, nullptr);
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_TRUE(screen.intersects(window->geometry()));
}

TEST_F(PropertiesWindowTest, TheWindowKeepsOneHeightAcrossItsTabs)
{
    const QString path = m_tree.file("notes.txt", "some notes");
    controller().show(fileItem(path));
    QWidget *window = controller().window(platform::fileUrl(path));
    ASSERT_NE(window, nullptr);
    auto *content = window->findChild<PropertiesContent *>();
    ASSERT_NE(content, nullptr);
    const auto wanted = [&] { return PropertiesWindowController::fittedFrame(window->geometry(), content->heightForWidth(PropertiesWindowController::kWidth), std::nullopt).height(); };
    // A new tab shows at the next turn of the event loop, and the window fits it when its
    // layout asks: asked here, once the tab shows.
    const auto fitted = [&] {
        const bool shown = test::waitUntil([&] { return content->tabContent()->isVisible(); }, 30000);
        QEvent request(QEvent::LayoutRequest);
        QCoreApplication::sendEvent(content, &request);
        return shown;
    };
    const auto switchTo = [&](PropertiesContent::Tab tab) {
        content->setSelectedTab(tab);
        return fitted();
    };
    ASSERT_TRUE(fitted());
    const int overview = window->height();
    ASSERT_EQ(overview, wanted()) << "the Overview fits its window";

    ASSERT_TRUE(switchTo(PropertiesContent::Tab::activity));
    ASSERT_LT(content->heightForWidth(PropertiesWindowController::kWidth), overview) << "the Activity tab is the shorter";
    EXPECT_EQ(window->height(), overview) << "switching to Activity keeps the height";
    ASSERT_TRUE(switchTo(PropertiesContent::Tab::sharing));
    EXPECT_EQ(window->height(), std::max(overview, wanted())) << "Sharing grows it only where it is taller";
    const int sharing = window->height();
    ASSERT_TRUE(switchTo(PropertiesContent::Tab::overview));
    EXPECT_EQ(window->height(), std::max(sharing, wanted())) << "back on the Overview, no lower";
    const int again = window->height();
    ASSERT_TRUE(switchTo(PropertiesContent::Tab::activity));
    EXPECT_EQ(window->height(), again) << "nor on Activity again";
}

TEST_F(PropertiesWindowTest, EscapeClosesTheFocusedWindowOnly)
{
    const QString a = m_tree.file("a.txt", "a"), b = m_tree.file("b.txt", "b");
    controller().show(fileItem(a));
    controller().show(fileItem(b));
    QWidget *first = controller().window(platform::fileUrl(a));
    QWidget *second = controller().window(platform::fileUrl(b));
    QWidget browser;
    browser.show();
    browser.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&browser));
    QTest::keyClick(&browser, Qt::Key_Escape);
    EXPECT_EQ(controller().openCount(), 2) << "Escape in another window closes none";
    first->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(first));
    QTest::keyClick(first, Qt::Key_Escape);
    EXPECT_EQ(controller().window(platform::fileUrl(a)), nullptr);
    EXPECT_EQ(controller().window(platform::fileUrl(b)), second);
}

TEST_F(PropertiesWindowTest, ContentByKindOfItem)
{
    FileItem file = FileItem::placeholderFor(platform::fileUrl(m_tree.file("notes.txt", "hello")));
    file.utType = Boxed<QString>(QStringLiteral("text/plain"));
    file.size = 5;
    FileItem folder = FileItem::placeholderFor(platform::fileUrl(m_tree.dir("box")));
    folder.isDirectory = true;
    folder.size = 4096;
    FileItem untypedFolder = folder;
    untypedFolder.utType = Boxed<QString>();
    FileItem untypedFile = FileItem::placeholderFor(platform::fileUrl(m_tree.file("README", "r")));
    untypedFile.isDirectory = false;
    untypedFile.utType = Boxed<QString>();
    FileItem server = FileItem::placeholderFor(QUrl(QStringLiteral("sftp://al@example.org/home/al/report.pdf")));
    server.isDirectory = false;
    struct Case {
        const char *name;
        FileItem item;
        const char *kind;
        QStringList capsules;
    };
    const QList<Case> cases = {
        {"a file", file, "Plain text document", {QStringLiteral("Quick Look"), QStringLiteral("Share"), QStringLiteral("Copy Path")}},
        {"a folder", folder, "Folder", {QStringLiteral("Open"), QStringLiteral("Share"), QStringLiteral("Copy Path")}},
        {"a directory with no type", untypedFolder, "Folder", {QStringLiteral("Open"), QStringLiteral("Share"), QStringLiteral("Copy Path")}},
        {"a file with no type", untypedFile, "Unknown", {QStringLiteral("Quick Look"), QStringLiteral("Share"), QStringLiteral("Copy Path")}},
        {"an sftp item", server, "PDF document", {QStringLiteral("Copy Path")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PropertiesContent content(c.item, [] {});
        EXPECT_TRUE(content.kindLineText().startsWith(QString::fromUtf8(c.kind))) << content.kindLineText().toStdString();
        EXPECT_EQ(content.capsuleTitles(), c.capsules);
        if (c.item.isDirectory) {
            EXPECT_FALSE(content.kindLineText().contains(QStringLiteral("KB"))) << "no size for a folder";
        }
        EXPECT_EQ(content.selectedTab(), PropertiesContent::Tab::overview);
        EXPECT_EQ(content.tabContent()->objectName(), QStringLiteral("propertiesOverviewTab"));
    }
    PropertiesContent serverContent(server, [] {});
    EXPECT_TRUE(serverContent.hasIcon()) << "a server item's type icon, with no wait";
    serverContent.copyPath();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("/home/al/report.pdf"));
    PropertiesContent local(file, [] {});
    local.copyPath();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), platform::localPath(file.url).value());

    // Switching builds the chosen tab afresh.
    local.setSelectedTab(PropertiesContent::Tab::sharing);
    EXPECT_EQ(local.tabContent()->objectName(), QStringLiteral("propertiesSharingTab"));
}

TEST_F(PropertiesWindowTest, TagChips)
{
    const ColorScheme side = ControlColors::scheme();
    EXPECT_EQ(PropertiesContent::tagDotColor(QStringLiteral("RED")), SystemColors::red.in(side));
    EXPECT_EQ(PropertiesContent::tagDotColor(QStringLiteral("Grey")), SystemColors::gray.in(side));
    EXPECT_EQ(PropertiesContent::tagDotColor(QStringLiteral("gray")), SystemColors::gray.in(side));
    EXPECT_EQ(PropertiesContent::tagDotColor(QStringLiteral("Work")), ControlColors::secondary());
    FileItem item = FileItem::placeholderFor(platform::fileUrl(m_tree.file("t.txt", "t")));
    PropertiesContent bare(item, [] {});
    EXPECT_TRUE(bare.tagNames().isEmpty()) << "no tags: no row";
    item.tagNames = Boxed<QStringList>(QStringList{QStringLiteral("Work"), QStringLiteral("Red")});
    PropertiesContent tagged(item, [] {});
    EXPECT_EQ(tagged.tagNames(), (QStringList{QStringLiteral("Work"), QStringLiteral("Red")})) << "stored order";
}

TEST_F(PropertiesWindowTest, FactTexts)
{
    EXPECT_EQ(PropertiesFacts::itemCount(1, 0), QStringLiteral("1 item"));
    EXPECT_EQ(PropertiesFacts::itemCount(0, 0), QStringLiteral("0 items"));
    EXPECT_EQ(PropertiesFacts::itemCount(5, 2), QStringLiteral("5 items · 2 hidden"));
    EXPECT_EQ(PropertiesFacts::itemCount(5, 1), QStringLiteral("5 items · 1 hidden"));
    EXPECT_EQ(PropertiesFacts::usageSummary(1, 1), QStringLiteral("1 open, 1 edit"));
    EXPECT_EQ(PropertiesFacts::usageSummary(0, 2), QStringLiteral("0 opens, 2 edits"));
    EXPECT_EQ(PropertiesFacts::headerLine(QStringLiteral("Folder"), std::nullopt, std::nullopt), QStringLiteral("Folder"));
    EXPECT_EQ(PropertiesFacts::headerLine(QStringLiteral("Document"), 2000, QDateTime(QDate(2025, 1, 5), QTime(10, 0))),
              QStringLiteral("Document · 2 KB · modified Jan 5, 2025"));
    EXPECT_EQ(PropertiesFacts::pixelSizeText(6000, 4000), QStringLiteral("6000 × 4000"));

    const QTimeZone zone("Europe/Berlin");
    const QDateTime start(QDate(2025, 1, 5), QTime(12, 0), zone);
    const QList<QDateTime> sameDay{start.addSecs(60), start.addSecs(120), start.addSecs(3600)};
    EXPECT_EQ(PropertiesFacts::activeDays(sameDay, start, zone), 1);
    EXPECT_EQ(PropertiesFacts::activeDays({start.addSecs(-1)}, start, zone), 0) << "one second before the start";
    EXPECT_EQ(PropertiesFacts::activeDays({}, start, zone), 0);

    PropertiesFacts::WeekDay day{QDateTime(QDate(2025, 1, 6), QTime(0, 0)), QStringLiteral("M"), false, true, false};
    EXPECT_EQ(PropertiesFacts::daySummary(day), QStringLiteral("Monday, Jan 6: changed"));
    day.edited = false;
    EXPECT_EQ(PropertiesFacts::daySummary(day), QStringLiteral("Monday, Jan 6: not opened or changed"));
    day.opened = day.edited = true;
    EXPECT_EQ(PropertiesFacts::daySummary(day), QStringLiteral("Monday, Jan 6: opened and changed"));

    if (test::hasProgram(QStringLiteral("convert")) && test::hasProgram(QStringLiteral("exiftool"))) {
        const QString photo = m_tree("photo.jpg");
        ASSERT_EQ(test::run(QStringLiteral("convert"), {QStringLiteral("-size"), QStringLiteral("4000x3000"), QStringLiteral("xc:gray"), photo}).exitCode, 0);
        const QString flipped = m_tree("flipped.jpg");
        QFile::copy(photo, flipped);
        test::run(QStringLiteral("exiftool"), {QStringLiteral("-q"), QStringLiteral("-overwrite_original"), QStringLiteral("-Orientation#=6"), photo});
        test::run(QStringLiteral("exiftool"), {QStringLiteral("-q"), QStringLiteral("-overwrite_original"), QStringLiteral("-Orientation#=3"), flipped});
        EXPECT_EQ(PropertiesFacts::pixelSize(platform::fileUrl(photo)), QSizeF(3000, 4000));
        EXPECT_EQ(PropertiesFacts::pixelSize(platform::fileUrl(flipped)), QSizeF(4000, 3000));
    }
    EXPECT_EQ(PropertiesFacts::pixelSize(platform::fileUrl(m_tree.file("text.txt", "not an image"))), std::nullopt);
}

TEST(PropertiesWhereRowNames, AMountedShareIsNamedAsTheShareOnItsComputer)
{
    const auto share = [](const char *point, const char *source, const char *type) {
        MountEntry entry;
        entry.mountPoint = QStringLiteral("/run/user/1000/gvfs/") + QLatin1String(point);
        entry.fileSystemType = QStringLiteral("fuse.gvfsd-fuse");
        entry.source = QLatin1String(source);
        entry.isLocal = false;
        entry.gvfsType = QLatin1String(type);
        return entry;
    };
    MountEntry root;
    root.mountPoint = QStringLiteral("/run/user/1000/gvfs");
    root.fileSystemType = QStringLiteral("fuse.gvfsd-fuse");
    root.source = QStringLiteral("gvfsd-fuse");
    const std::vector<MountEntry> mounts = {
        root,
        share("smb-share:server=annsnas.local,share=team", "//annsnas.local/team", "smb-share"),
        share("smb-share:server=127.0.0.1,share=public,port=1445,user=ann", "//ann@127.0.0.1:1445/public", "smb-share"),
        share("dav:host=127.0.0.1,port=8080,ssl=false,prefix=%2Fdav", "http://ann@127.0.0.1:8080/dav", "dav"),
        share("davs:host=files.example,ssl=true,prefix=%2Fremote%2Fphotos", "https://files.example/remote/photos", "dav"),
        share("sftp:host=files.example,user=ann", "sftp://files.example", "sftp"),
        share("ftp:host=ftp.example", "ftp://ftp.example", "ftp"),
    };
    const struct {
        const char *path;
        const char *shown;
    } cases[] = {
        {"smb-share:server=annsnas.local,share=team/a.txt", "team › a.txt"},
        {"smb-share:server=annsnas.local,share=team/docs/a.txt", "docs › a.txt"},
        {"smb-share:server=annsnas.local,share=team/docs", "team › docs"},
        {"smb-share:server=annsnas.local,share=team", "annsnas.local › team"},
        {"smb-share:server=127.0.0.1,share=public,port=1445,user=ann", "127.0.0.1 › public"},
        {"dav:host=127.0.0.1,port=8080,ssl=false,prefix=%2Fdav/notes.md", "dav › notes.md"},
        {"dav:host=127.0.0.1,port=8080,ssl=false,prefix=%2Fdav", "127.0.0.1 › dav"},
        {"davs:host=files.example,ssl=true,prefix=%2Fremote%2Fphotos/a.jpg", "photos › a.jpg"},
        {"sftp:host=files.example,user=ann/srv", "files.example › srv"},
        {"ftp:host=ftp.example/pub/a.iso", "pub › a.iso"},
        // A folder beside the shares that no share is mounted on keeps its own name.
        {"smb-share:server=gone,share=old/a.txt", "smb-share:server=gone,share=old › a.txt"},
    };
    for (const auto &c : cases) {
        const QUrl url = platform::fileUrl(QStringLiteral("/run/user/1000/gvfs/") + QString::fromUtf8(c.path));
        EXPECT_EQ(PropertiesWhereRow::locationText(url, mounts), QString::fromUtf8(c.shown)) << c.path;
    }
    // Elsewhere, the same as without shares.
    EXPECT_EQ(PropertiesWhereRow::locationText(platform::fileUrl(QStringLiteral("/home/al/Documents/a.txt")), mounts),
              QStringLiteral("Documents › a.txt"));
    EXPECT_EQ(PropertiesWhereRow::locationText(platform::fileUrl(QStringLiteral("/top.txt")), mounts), QStringLiteral("/ › top.txt"));
}

TEST_F(PropertiesWindowTest, WhereRowAndBlocks)
{
    auto clock = std::make_shared<platform::ManualTimeSource>();
    PropertiesWhereRow::setTimeSourceForTesting(clock);
    PropertiesWhereRow top(QUrl::fromLocalFile(QStringLiteral("/top.txt")));
    EXPECT_EQ(top.shownText(), QStringLiteral("/ › top.txt"));
    EXPECT_EQ(top.valueWidget()->toolTip(), QStringLiteral("/top.txt"));
    EXPECT_EQ(PropertiesWhereRow::locationText(QUrl::fromLocalFile(QStringLiteral("/home/al/Documents/a.txt"))), QStringLiteral("Documents › a.txt"));
    top.copyPath();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("/top.txt"));
    EXPECT_TRUE(top.showsCheckMark());
    clock->advanceBy(1s);
    top.copyPath();
    clock->advanceBy(499ms);
    EXPECT_TRUE(top.showsCheckMark());
    clock->advanceBy(1ms);
    EXPECT_FALSE(top.showsCheckMark()) << "the first timer to end clears the mark, 1.5 s after the first press";
    EXPECT_EQ(top.copyButton()->objectName(), QStringLiteral("properties.copyWhere"));

    PropertiesGroup one;
    one.addRow(new PropertiesRow(QStringLiteral("Kind"), QStringLiteral("Folder")));
    EXPECT_EQ(one.dividerCount(), 0);
    PropertiesGroup three;
    for (int i = 0; i < 3; ++i)
        three.addRow(new PropertiesRow(QStringLiteral("Row"), QString::number(i)));
    EXPECT_EQ(three.dividerCount(), 2);
    PropertiesToggleRow captioned(QStringLiteral("Locked"), QStringLiteral("Prevent edits and deletion"));
    EXPECT_EQ(captioned.verticalPadding(), 4);
    PropertiesToggleRow bare(QStringLiteral("Locked"), QString());
    EXPECT_EQ(bare.verticalPadding(), 0);
}
