#include "PreviewFixtures.h"

#include "activity/ActivityLog.h"
#include "archives/ArchiveBrowser.h"
#include "browser/BrowserState.h"
#include "inspect/widgets/MetadataView.h"
#include "inspect/widgets/PreviewHeightHandle.h"
#include "inspect/widgets/PreviewPanel.h"
#include "inspect/widgets/PreviewResizeHandle.h"
#include "model/MailAttachmentInfo.h"
#include "platform/DefaultsStore.h"
#include "platform/Paths.h"
#include "platform/TimeSource.h"
#include "support/TestSupport.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QLocale>
#include <QtCore/QSemaphore>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QLayout>
#include <QtWidgets/QPlainTextEdit>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>

using namespace wf;
using namespace std::chrono_literals;

namespace {

class PreviewPanelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        platform::DefaultsStore::setShared(&m_defaults);
        PreviewPanel::setTimeSourceForTesting(m_clock);
        for (const char *name : {"a.txt", "b.txt", "c.txt", "d.txt", "e.txt", "f.txt"})
            m_tree.file(QString::fromLatin1(name), name);
    }
    void TearDown() override
    {
        PreviewPanel::setTimeSourceForTesting(nullptr);
        MetadataView::setFolderCounterForTesting({});
        test::drainPools();
        platform::DefaultsStore::setShared(nullptr);
    }
    std::unique_ptr<BrowserState> loadedPane(int count)
    {
        auto pane = std::make_unique<BrowserState>(platform::fileUrl(m_tree.path()));
        pane->load();
        EXPECT_TRUE(test::waitUntil([&] { return pane->items().size() == count; }));
        return pane;
    }
    QUrl url(const QString &name) const { return platform::fileUrl(platform::canonicalPath(m_tree(name))); }

    /// A loaded pane of `count` items with `name` selected, and a panel on it, shown.
    struct Shown {
        std::unique_ptr<BrowserState> pane;
        std::unique_ptr<PreviewPanel> panel;
    };
    Shown previewOf(const QString &name, int count)
    {
        Shown shown{loadedPane(count), nullptr};
        shown.pane->setSelection({url(name)});
        shown.panel = std::make_unique<PreviewPanel>(shown.pane.get());
        shown.panel->resize(320, 700);
        shown.panel->show();
        return shown;
    }
    /// The text the panel's media area shows; empty while it shows none.
    static QString shownText(const PreviewPanel &panel)
    {
        const auto *text = panel.findChild<QPlainTextEdit *>();
        return text ? text->toPlainText() : QString();
    }

    platform::MemoryDefaultsStore m_defaults;
    std::shared_ptr<platform::ManualTimeSource> m_clock = std::make_shared<platform::ManualTimeSource>();
    test::TempTree m_tree;
};

} // namespace

TEST_F(PreviewPanelTest, FollowsTheSelectionOnceABurstEnds)
{
    const std::unique_ptr<BrowserState> pane = loadedPane(6);
    pane->setSelection({url("a.txt")});
    PreviewPanel panel(pane.get());
    ASSERT_TRUE(panel.shownItem());
    EXPECT_EQ(panel.shownItem()->name, QStringLiteral("a.txt")) << "at once when made";
    const int start = panel.resolves();
    for (const char *name : {"b.txt", "c.txt", "d.txt", "e.txt", "f.txt"}) {
        pane->setSelection({url(QString::fromLatin1(name))});
        m_clock->advanceBy(100ms);
    }
    EXPECT_EQ(panel.resolves(), start) << "nothing while the presses go on";
    m_clock->advanceBy(59ms);
    EXPECT_EQ(panel.resolves(), start);
    m_clock->advanceBy(1ms);
    EXPECT_EQ(panel.resolves(), start + 1) << "one resolve, 0.16 s after the last";
    EXPECT_EQ(panel.shownItem()->name, QStringLiteral("f.txt"));

    // Extending the selection below the first item changes nothing.
    pane->setSelection({url("f.txt"), url("e.txt")});
    m_clock->advanceBy(1s);
    EXPECT_EQ(panel.resolves(), start + 2) << "e.txt sorts first now";
    EXPECT_EQ(panel.shownItem()->name, QStringLiteral("e.txt"));
    pane->setSelection({url("f.txt"), url("e.txt"), url("d.txt")});
    pane->setSelection({url("d.txt"), url("e.txt")});
    m_clock->advanceBy(1s);
    const int settled = panel.resolves();
    pane->setSelection({url("d.txt"), url("e.txt"), url("f.txt")});
    m_clock->advanceBy(1s);
    EXPECT_EQ(panel.resolves(), settled) << "more below the first: no change";

    // A reload with another count refreshes at once; one with the same count does not.
    m_tree.file("g.txt", "g");
    pane->reload();
    ASSERT_TRUE(test::waitUntil([&] { return pane->items().size() == 7; }));
    EXPECT_EQ(panel.resolves(), settled + 1);
    pane->reload();
    test::waitUntil([] { return false; }, 200);
    EXPECT_EQ(panel.resolves(), settled + 1);

    // The shown file deleted: the empty state.
    pane->setSelection({url("g.txt")});
    m_clock->advanceBy(1s);
    ASSERT_TRUE(QFile::remove(m_tree("g.txt")));
    pane->reload();
    ASSERT_TRUE(test::waitUntil([&] { return panel.showsEmptyState(); }));
}

TEST_F(PreviewPanelTest, TheMediaAreaByKindOfItem)
{
    const std::unique_ptr<BrowserState> pane = loadedPane(6);
    FileItem folder = FileItem::placeholderFor(platform::fileUrl(m_tree.dir("box")));
    folder.isDirectory = true;
    FileItem cloudFile = FileItem::placeholderFor(platform::fileUrl(m_tree.file("remote.txt", "r")));
    cloudFile.isCloudEvicted = true;
    FileItem cloudFolder = folder;
    cloudFolder.isCloudEvicted = true;
    FileItem archived = FileItem::placeholderFor(ArchiveBrowser::entryURL(platform::fileUrl(m_tree.file("p.zip", "PK")), QStringLiteral("in.txt")));
    FileItem phone = FileItem::placeholderFor(QUrl(QStringLiteral("wrenfold-device://phone1/DCIM/a.jpg")));
    FileItem movie = FileItem::placeholderFor(platform::fileUrl(m_tree.file("clip.mp4", "not really")));
    FileItem pdf = FileItem::placeholderFor(platform::fileUrl(test::writePdf(m_tree, "doc.pdf", 1)));
    FileItem untyped = FileItem::placeholderFor(platform::fileUrl(m_tree.file("README", "x")));
    untyped.utType = Boxed<QString>();
    untyped.isDirectory = false;
    m_defaults.setBool(QStringLiteral("Wrenfold.settings.showFinderActions"), true);
    struct Case {
        const char *name;
        FileItem item;
        const char *media;
        int padding;
    };
    const Case cases[] = {
        {"a folder", folder, "folder", 16}, {"a cloud-only file", cloudFile, "cloud", 16}, {"a cloud-only folder", cloudFolder, "folder", 16},
        {"an archive entry", archived, "archive", 8}, {"a phone item", phone, "device", 8}, {"a movie", movie, "media", 8},
        {"a PDF", pdf, "quickLook", 8}, {"a file with no type", untyped, "quickLook", 8},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        pane->setSelection({c.item.url});
        PreviewPanel panel(pane.get(), c.item);
        ASSERT_TRUE(panel.shownItem());
        EXPECT_EQ(panel.mediaCase(), QString::fromLatin1(c.media));
        EXPECT_EQ(panel.mediaContent()->parentWidget()->layout()->contentsMargins().top(), c.padding);
        if (!c.item.url.isLocalFile()) {
            EXPECT_TRUE(panel.revealButton()->isHidden()) << "no Show in File Manager for a non-file URL";
        }
    }
}

TEST_F(PreviewPanelTest, MediaHeightsAndTheHandle)
{
    struct Case {
        double stored;
        int panel;
        int expected;
    };
    const Case cases[] = {{500, 560, 380}, {500, 250, 120}, {60, 560, 120}, {500, 0, 120}};
    for (const Case &c : cases)
        EXPECT_EQ(PreviewPanel::mediaHeightFor(c.stored, c.panel), c.expected) << c.stored << " in " << c.panel;

    double height = 300;
    PreviewHeightHandle handle([&] { return height; }, [&](double value) { height = value; }, [] { return PreviewHeightHandle::Range{120, 380}; });
    handle.dragChanged(500);
    EXPECT_EQ(height, 380) << "past the bottom";
    handle.dragChanged(-1000);
    EXPECT_EQ(height, 120) << "past the top";
    handle.dragChanged(50);
    EXPECT_EQ(height, 350) << "measured from the drag's start";
    handle.dragEnded();
    handle.dragChanged(10);
    EXPECT_EQ(height, 360) << "a second drag starts from its own start";
}

TEST_F(PreviewPanelTest, KindLinesAndWhere)
{
    FileItem document = FileItem::placeholderFor(platform::fileUrl(m_tree("a.txt")));
    document.utType = Boxed<QString>();
    document.size = 2000;
    EXPECT_EQ(PreviewPanel::kindLine(document), QStringLiteral("Unknown · 2 KB")) << "no type: no kind a chip would claim";
    FileItem folder = FileItem::placeholderFor(platform::fileUrl(m_tree.dir("box")));
    folder.isDirectory = true;
    folder.size = 4096;
    EXPECT_EQ(PreviewPanel::kindLine(folder), QStringLiteral("Folder"));

    test::ScopedEnvironment home;
    home.set("HOME", QStringLiteral("/home/al"));
    struct Case {
        const char *path;
        const char *where;
    };
    const Case cases[] = {
        {"/home/al/Documents/a.txt", "~/Documents"}, {"/home/al/a.txt", "~"}, {"/home/alice/x", "/home/alice"},
        {"/media/b/home/al/y", "/media/b/home/al"}, {"/top.txt", "/"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(MetadataView::whereText(QUrl::fromLocalFile(QString::fromLatin1(c.path))), QString::fromLatin1(c.where)) << c.path;
}

TEST_F(PreviewPanelTest, TheWidthHandleKeepsToItsWindow)
{
    using Range = PreviewResizeHandle::Range;
    struct Case {
        const char *name;
        double start, travel;
        Range range;
        std::optional<double> content;
        double expected;
    };
    const Case cases[] = {
        {"content 1000", 400, -2000, {240, 1200}, 1000, 640},
        {"content 500", 400, -2000, {240, 1200}, 500, 240},
        {"content 1800", 400, -2000, {240, 1200}, 1800, 1200},
        {"range 300 in 500", 300, -200, {300, 1200}, 500, 300},
        {"travel -10.5 from 400", 400, -10.5, {240, 1200}, 1800, 411},
        {"no window", 400, -2000, {240, 900}, std::nullopt, 900},
    };
    for (const Case &c : cases)
        EXPECT_EQ(PreviewResizeHandle::widthFor(c.start, c.travel, c.range, c.content), c.expected) << c.name;
}

TEST_F(PreviewPanelTest, Facts)
{
    m_tree.file("box/one");
    m_tree.file("box/two");
    m_tree.file("box/three");
    m_tree.file("box/.h1");
    m_tree.file("box/.h2");
    FileItem folder = FileItem::placeholderFor(platform::fileUrl(m_tree("box")));
    folder.isDirectory = true;
    QSemaphore go;
    MetadataView::setFolderCounterForTesting([&](const QString &path) {
        if (path.endsWith(QStringLiteral("/big")))
            go.acquire();
        return int(QDir(path).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size());
    });
    MetadataView view;
    view.setItem(folder);
    EXPECT_EQ(view.value(QStringLiteral("Contains")), QStringLiteral("\u2014")) << "while counted";
    ASSERT_TRUE(test::waitUntil([&] { return view.value(QStringLiteral("Contains")) == QStringLiteral("3 items"); }));

    // A slow count overtaken by a small folder's: the small count.
    FileItem big = FileItem::placeholderFor(platform::fileUrl(m_tree.dir("big")));
    big.isDirectory = true;
    for (int i = 0; i < 5; ++i)
        m_tree.file(QStringLiteral("big/f%1").arg(i));
    view.setItem(big);
    view.setItem(folder);
    go.release();
    test::waitUntil([] { return false; }, 200);
    EXPECT_EQ(view.value(QStringLiteral("Contains")), QStringLiteral("3 items"));

    // A tagged photo, after Show More; Show More stays for the next item. Its orientation
    // turns it a quarter: the size is given as shown.
    if (test::hasProgram(QStringLiteral("convert")) && test::hasProgram(QStringLiteral("exiftool"))) {
        const QString photo = m_tree("photo.jpg");
        ASSERT_EQ(test::run(QStringLiteral("convert"), {QStringLiteral("-size"), QStringLiteral("4032x3024"), QStringLiteral("xc:gray"), photo}).exitCode, 0);
        ASSERT_EQ(test::run(QStringLiteral("exiftool"), {QStringLiteral("-q"), QStringLiteral("-overwrite_original"), QStringLiteral("-FocalLength=50"),
                                                         QStringLiteral("-FNumber=1.8"), QStringLiteral("-ISO=100"), QStringLiteral("-Orientation#=6"),
                                                         photo}).exitCode, 0);
        FileItem item = FileItem::placeholderFor(platform::fileUrl(photo));
        view.setItem(item);
        ASSERT_TRUE(test::waitUntil([&] {
            view.setShowMore(true);
            return view.value(QStringLiteral("Dimensions")).has_value();
        }));
        EXPECT_EQ(view.value(QStringLiteral("Dimensions")), QStringLiteral("3024×4032"));
        EXPECT_EQ(view.value(QStringLiteral("Focal length")), QStringLiteral("50 mm"));
        EXPECT_EQ(view.value(QStringLiteral("Aperture")), QStringLiteral("ƒ/1.8"));
        EXPECT_EQ(view.value(QStringLiteral("ISO")), QStringLiteral("ISO 100"));
        view.setItem(FileItem::placeholderFor(platform::fileUrl(m_tree("a.txt"))));
        EXPECT_TRUE(view.showsMore()) << "Show More kept across items";
    }

    // Locking recorded in the history shows as the last change without reselecting.
    FileItem note = FileItem::placeholderFor(platform::fileUrl(platform::canonicalPath(m_tree("b.txt"))));
    view.setItem(note);
    EXPECT_FALSE(view.value(QStringLiteral("Last change")));
    ActivityLog::log(ActivityKind::lock, {ActivityItem::lockOf(note.url, true)});
    ASSERT_TRUE(test::waitUntil([&] { return view.value(QStringLiteral("Last change")).has_value(); }));
    EXPECT_EQ(view.value(QStringLiteral("Last change")), QStringLiteral("Locked"));
    ActivityLog::clearEntries();
}

TEST_F(PreviewPanelTest, MailRows)
{
    FileItem item = FileItem::placeholderFor(platform::fileUrl(m_tree("a.txt")));
    item.modifiedDate = QDateTime::currentDateTime();
    MailAttachmentInfo mail;
    mail.senderName = QStringLiteral("al@example.com");
    mail.senderAddress = QStringLiteral("al@example.com");
    mail.subject.clear();
    mail.received = QDateTime(QDate(2025, 1, 5), QTime(15, 42));
    mail.accountName = QStringLiteral("Work");
    mail.mailbox = QStringLiteral("INBOX");
    mail.messageID = QStringLiteral("<m1@example.com>");
    mail.isDownloaded = true;
    mail.timesReceived = 1;
    item.mail = MailRecord(mail);
    MetadataView view;
    view.setItem(item);
    EXPECT_EQ(view.value(QStringLiteral("From")), QStringLiteral("al@example.com")) << "one line";
    EXPECT_EQ(view.value(QStringLiteral("Subject")), QStringLiteral("\u2014"));
    EXPECT_TRUE(view.value(QStringLiteral("Received")).value_or(QString()).startsWith(QStringLiteral("Jan 5, 2025 3:42")));
    EXPECT_FALSE(view.value(QStringLiteral("Sent in"))) << "only from 2 up";
    EXPECT_FALSE(view.value(QStringLiteral("Modified")));
    EXPECT_FALSE(view.value(QStringLiteral("Last change")));
    EXPECT_FALSE(view.value(QStringLiteral("Where")));
    mail.timesReceived = 3;
    mail.senderName = QStringLiteral("Al");
    item.mail = MailRecord(mail);
    view.setItem(item);
    EXPECT_EQ(view.value(QStringLiteral("Sent in")), QStringLiteral("3 emails"));
    EXPECT_EQ(view.value(QStringLiteral("From")), QStringLiteral("Al\nal@example.com"));

    // Show Email hands the message link to xdg-open.
    const QString bin = m_tree.dir("bin");
    const QString record = m_tree("opened.txt");
    const QString script = m_tree.file("bin/xdg-open", QStringLiteral("#!/bin/sh\nprintf '%s' \"$1\" > '%1'\n").arg(record).toUtf8());
    ASSERT_TRUE(QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    test::ScopedEnvironment path;
    path.set("PATH", bin + u':' + qEnvironmentVariable("PATH"));
    BrowserState pane(platform::fileUrl(m_tree.path()));
    pane.setSelection({item.url});
    PreviewPanel panel(&pane, item);
    ASSERT_FALSE(panel.showEmailButton()->isHidden());
    panel.showEmailButton()->click();
    ASSERT_TRUE(test::waitUntil([&] { return QFile::exists(record) && QFileInfo(record).size() > 0; }));
    QFile opened(record);
    ASSERT_TRUE(opened.open(QIODevice::ReadOnly));
    EXPECT_EQ(opened.readAll(), QByteArray("message://%3Cm1@example.com%3E"));
}

// Two files swap names (a rename batch): the preview, open on one name, shows the file that
// has it now, its text and its size, not the facts of the one that had it before.
TEST_F(PreviewPanelTest, FollowsTheFileNotTheNameWhenNamesAreSwapped)
{
    m_tree.file("File 1.txt", "the first file");
    m_tree.file("File 2.txt", "the second, longer file");
    const Shown shown = previewOf(QStringLiteral("File 1.txt"), 8);
    BrowserState *pane = shown.pane.get();
    const PreviewPanel &panel = *shown.panel;
    ASSERT_TRUE(test::waitUntil([&] { return shownText(panel) == QStringLiteral("the first file"); }));
    ASSERT_EQ(panel.shownItem()->size, 14);

    // Swapped through a third name, as the rename batch does; the selection stays on the name.
    ASSERT_TRUE(QFile::rename(m_tree("File 1.txt"), m_tree("swap")));
    ASSERT_TRUE(QFile::rename(m_tree("File 2.txt"), m_tree("File 1.txt")));
    ASSERT_TRUE(QFile::rename(m_tree("swap"), m_tree("File 2.txt")));
    pane->reload();
    ASSERT_TRUE(test::waitUntil([&] {
        const auto listed = std::ranges::find_if(pane->items(), [&](const FileItem &item) { return item.url == url("File 1.txt"); });
        return listed != pane->items().end() && listed->size == 23;
    }));
    pane->setSelection({url("File 1.txt")});
    EXPECT_TRUE(test::waitUntil([&] { return panel.shownItem() && panel.shownItem()->size == 23; }))
        << "the size of the file that has the name now";
    EXPECT_TRUE(test::waitUntil([&] { return shownText(panel) == QStringLiteral("the second, longer file"); }))
        << shownText(panel).toStdString();
}

// The same swap of two files of one size and one modification time: their records are alike
// under each name, yet the preview shows the text of the file that has the name now.
TEST_F(PreviewPanelTest, TellsTwoFilesOfOneSizeAndDateApartWhenTheySwapNames)
{
    m_tree.file("File 1.txt", "the first file");
    m_tree.file("File 2.txt", "the other file");
    const struct timespec times[2] = {{1'600'000'000, 0}, {1'600'000'000, 0}};
    for (const char *name : {"File 1.txt", "File 2.txt"})
        ASSERT_EQ(::utimensat(AT_FDCWD, platform::nativePath(m_tree(name))->constData(), times, 0), 0);
    const Shown shown = previewOf(QStringLiteral("File 1.txt"), 8);
    BrowserState *pane = shown.pane.get();
    const PreviewPanel &panel = *shown.panel;
    ASSERT_TRUE(test::waitUntil([&] { return shownText(panel) == QStringLiteral("the first file"); })) << shownText(panel).toStdString();
    const FileItem before = *panel.shownItem();

    // In one step, so that no listing in between shows either name missing.
    ASSERT_EQ(::renameat2(AT_FDCWD, platform::nativePath(m_tree("File 1.txt"))->constData(), AT_FDCWD,
                          platform::nativePath(m_tree("File 2.txt"))->constData(), RENAME_EXCHANGE),
              0)
        << std::strerror(errno);
    pane->reload();
    EXPECT_TRUE(test::waitUntil([&] { return shownText(panel) == QStringLiteral("the other file"); }, 20000))
        << shownText(panel).toStdString();
    // The facts too are the other file's (its dates of creation and of the status change).
    const auto listed = [&] {
        const auto found = std::ranges::find_if(pane->items(), [&](const FileItem &item) { return item.url == url("File 1.txt"); });
        return found == pane->items().end() ? std::optional<FileItem>() : std::optional<FileItem>(*found);
    };
    EXPECT_TRUE(test::waitUntil([&] { return listed() && listed() != before && panel.shownItem() == listed(); }, 20000));
    ASSERT_TRUE(panel.shownItem());
    EXPECT_EQ(panel.shownItem()->size, before.size) << "nothing but the file itself tells the two apart";
    EXPECT_EQ(panel.shownItem()->modifiedDate, before.modifiedDate);
}
