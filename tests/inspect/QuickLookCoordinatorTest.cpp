#include "archives/ArchiveBrowser.h"
#include "archives/ArchiveExtraction.h"
#include "browser/BrowserState.h"
#include "browser/QuickLookFollowing.h"
#include "inspect/PreviewContent.h"
#include "inspect/PreviewReader.h"
#include "inspect/QuickLookCoordinator.h"
#include "platform/AlertService.h"
#include "platform/DefaultsStore.h"
#include "platform/Paths.h"
#include "remote/RemoteSessionRegistry.h"
#include "archives/ArchiveFixtures.h"
#include "archives/ArchiveReader.h"
#include "support/TaskSupport.h"
#include "support/TestSupport.h"

#include <QtCore/QDir>
#include <QtCore/QPromise>
#include <QtCore/QRandomGenerator>
#include <QtGui/QGuiApplication>
#include <QtGui/QKeyEvent>
#include <QtGui/QScreen>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QWidget>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <QtGui/QWindow>

using namespace wf;

namespace {

/// Stands in for the Quick Look window: what it was asked to show, and where it opened.
struct RecordingWindow {
    bool visible = false;
    QList<QList<QUrl>> shown;
    QList<QScreen *> placedOn; ///< the screen of each opening; not added for a refresh
    void install()
    {
        QuickLookCoordinator::shared().setPresenter({[this] { return visible; },
                                                     [this](const QList<QUrl> &urls, QScreen *screen) {
                                                         shown.append(urls);
                                                         if (!visible)
                                                             placedOn.append(screen);
                                                         visible = true;
                                                     }});
    }
};

/// A key recorder standing in for the pane's view.
class KeyRecorder : public QWidget
{
public:
    QList<int> pressed;

protected:
    void keyPressEvent(QKeyEvent *event) override { pressed.append(event->key()); }
};

class QuickLookCoordinatorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        platform::DefaultsStore::setShared(&m_defaults);
        QuickLookCoordinator::shared().resetForTesting();
        m_window.install();
        m_a = platform::fileUrl(m_tree.file("a.txt", "a"));
        m_b = platform::fileUrl(m_tree.file("b.txt", "b"));
        m_c = platform::fileUrl(m_tree.file("c.txt", "c"));
    }
    void TearDown() override
    {
        QuickLookCoordinator::shared().resetForTesting();
        ArchiveExtraction::setMaterializeForTesting({});
        RemoteSessionRegistry::shared().setDownloadScriptForTesting({});
        RemoteSessionRegistry::shared().closeSessionsForTesting();
        platform::AlertService::shared().setTestAnswerer({});
        platform::AlertService::shared().clearShown();
        test::drainPools();
        platform::DefaultsStore::setShared(nullptr);
    }
    /// A pane over the tree with its items listed.
    std::unique_ptr<BrowserState> loadedPane()
    {
        auto pane = std::make_unique<BrowserState>(platform::fileUrl(m_tree.path()));
        pane->load();
        EXPECT_TRUE(test::waitUntil([&] { return pane->items().size() >= 3; }));
        return pane;
    }

    platform::MemoryDefaultsStore m_defaults;
    test::TempTree m_tree;
    RecordingWindow m_window;
    QUrl m_a, m_b, m_c;
};

QuickLookCoordinator &coordinator()
{
    return QuickLookCoordinator::shared();
}

QUrl entry(const QString &archive, const QString &inner)
{
    return ArchiveBrowser::entryURL(platform::fileUrl(archive), inner);
}

} // namespace

TEST_F(QuickLookCoordinatorTest, ShowsSwapsAndFollows)
{
    coordinator().show({});
    EXPECT_TRUE(m_window.shown.isEmpty()) << "an empty list shows nothing";

    QWidget active;
    active.show();
    active.activateWindow();
    test::waitUntil([&] { return QGuiApplication::focusWindow() == active.windowHandle(); }, 2000);
    coordinator().show({m_a, m_b, m_c});
    ASSERT_EQ(m_window.shown.size(), 1);
    EXPECT_EQ(m_window.shown.last(), (QList<QUrl>{m_a, m_b, m_c}));
    ASSERT_EQ(m_window.placedOn.size(), 1);
    EXPECT_EQ(m_window.placedOn.first(), active.screen()) << "opened on the active window's screen";
    coordinator().show({m_b});
    EXPECT_EQ(m_window.shown.last(), QList<QUrl>{m_b});
    EXPECT_EQ(m_window.placedOn.size(), 1) << "swapped, not placed again";

    const std::unique_ptr<BrowserState> pane = loadedPane();
    pane->setSelection({m_a});
    coordinator().show({m_a}, quickLookFollowedPane(pane.get()));
    EXPECT_TRUE(coordinator().isFollowing());
    const qsizetype before = m_window.shown.size();
    pane->setSelection({m_c});
    EXPECT_EQ(m_window.shown.last(), QList<QUrl>{m_c}) << "another file: shown";
    pane->setSelection({m_c});
    EXPECT_EQ(m_window.shown.size(), before + 1) << "the same files: unchanged";
    pane->setSelection({});
    EXPECT_EQ(m_window.shown.size(), before + 1) << "an empty selection: unchanged";
    pane->setSelection({m_b, m_a});
    EXPECT_EQ(m_window.shown.last(), (QList<QUrl>{m_a, m_b})) << "in display order";

    // Closed by the person: following ends, and show() alone does not bring it back.
    m_window.visible = false;
    pane->setSelection({m_b});
    EXPECT_FALSE(coordinator().isFollowing());
    const qsizetype closedAt = m_window.shown.size();
    coordinator().show({m_c});
    pane->setSelection({m_a});
    EXPECT_EQ(m_window.shown.size(), closedAt + 1);
    EXPECT_EQ(m_window.shown.last(), QList<QUrl>{m_c});

    coordinator().show({m_a}, quickLookFollowedPane(pane.get()));
    pane->setSelection({m_b});
    EXPECT_EQ(m_window.shown.last(), QList<QUrl>{m_b}) << "following resumes";
}

TEST_F(QuickLookCoordinatorTest, ArchiveEntriesAreMadeLocalFirst)
{
    const QString archive = m_tree.file("pack.zip", "PK");
    const QUrl first = entry(archive, QStringLiteral("a.txt"));
    const QUrl second = entry(archive, QStringLiteral("b.txt"));
    const QUrl copyA = platform::fileUrl(m_tree.file("copies/a.txt", "A"));
    const QUrl copyB = platform::fileUrl(m_tree.file("copies/b.txt", "B"));
    std::optional<QPromise<ArchiveExtraction::Result>> slow;
    bool fails = false;
    bool cancels = false;
    ArchiveExtraction::setMaterializeForTesting([&](const QList<QUrl> &entries) {
        if (cancels)
            return QtFuture::makeReadyFuture(ArchiveExtraction::Result(std::unexpected(ArchiveBrowser::Failure{ArchiveBrowser::Failure::Case::cancelled, {}})));
        if (fails)
            return QtFuture::makeReadyFuture(ArchiveExtraction::Result(std::unexpected(ArchiveBrowser::Failure{ArchiveBrowser::Failure::Case::unreadable, QStringLiteral("broken")})));
        if (slow) {
            slow->start();
            return slow->future();
        }
        QList<QUrl> copies;
        for (const QUrl &url : entries)
            copies.append(url == first ? copyA : copyB);
        return QtFuture::makeReadyFuture(ArchiveExtraction::Result(copies));
    });
    platform::AlertService::shared().setTestAnswerer([](const platform::Alert &) { return 0; });

    coordinator().show({first, m_c, second});
    ASSERT_TRUE(test::waitUntil([&] { return !m_window.shown.isEmpty(); }));
    EXPECT_EQ(m_window.shown.last(), (QList<QUrl>{copyA, copyB, m_c})) << "the copies first, the file last";

    fails = true;
    const qsizetype count = m_window.shown.size();
    coordinator().show({first});
    test::waitUntil([] { return false; }, 100);
    ASSERT_EQ(platform::AlertService::shared().shownAlerts().size(), 1);
    EXPECT_EQ(platform::AlertService::shared().shownAlerts().first().title, QStringLiteral("Couldn’t open “a.txt”"));
    EXPECT_EQ(m_window.shown.size(), count) << "nothing shown";

    platform::AlertService::shared().clearShown();
    fails = false;
    cancels = true;
    coordinator().show({first});
    test::waitUntil([] { return false; }, 100);
    EXPECT_TRUE(platform::AlertService::shared().shownAlerts().isEmpty()) << "a cancellation shows nothing";

    // A slow extraction overtaken by a newer list is never applied.
    cancels = false;
    slow.emplace();
    coordinator().show({second});
    coordinator().show({m_a});
    slow->addResult(ArchiveExtraction::Result(QList<QUrl>{copyB}));
    slow->finish();
    test::waitUntil([] { return false; }, 100);
    EXPECT_EQ(m_window.shown.last(), QList<QUrl>{m_a});
    slow.reset();
}

TEST(QuickLookPreviewDecision, NameAndHeadTellWhetherAnythingButTheCardShows)
{
    QByteArray noise(8192, Qt::Uninitialized);
    QRandomGenerator(5).fillRange(reinterpret_cast<quint32 *>(noise.data()), noise.size() / 4);
    const QByteArray png = QByteArray::fromHex("89504e470d0a1a0a") + noise;
    struct Case {
        const char *name;
        QByteArray head;
        bool preview;
    };
    const Case cases[] = {
        {"blob.bin", noise, false},
        {"disk", noise, false},
        {"notes.txt", QByteArray(8192, 'x'), true},
        {"letter", "plain words\n", true},
        {"picture", png, true},
        {"paper.dat", "%PDF-1.4\n" + noise, true},
        {"film.mp4", noise, true},
        {"song.mp3", noise, true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(QuickLookCoordinator::hasPreview(QString::fromLatin1(c.name), c.head), c.preview) << c.name;
}

TEST_F(QuickLookCoordinatorTest, ALargeEntryWithoutAPreviewIsShownAsItsCardUnextracted)
{
    ArchiveBrowser::shared().clearForTesting();
    ArchiveBrowser::removeQuietly(ArchiveBrowser::temporaryRoot());
    QByteArray noise(4 << 20, Qt::Uninitialized);
    QRandomGenerator(9).fillRange(reinterpret_cast<quint32 *>(noise.data()), noise.size() / 4);
    m_tree.file("src/blob.bin", noise);
    m_tree.file("src/notes.txt", QByteArray(200 * 1024, 'n'));
    m_tree.file("src/tiny.bin", noise.left(100));
    const QString zip = test::bsdtarArchive(m_tree.path() + QStringLiteral("/src"), m_tree.path() + QStringLiteral("/pack.zip"),
                                            {QStringLiteral("--format"), QStringLiteral("zip")});
    ASSERT_TRUE(test::finish(ArchiveBrowser::shared().index(platform::fileUrl(zip))).has_value());
    const QUrl blob = entry(zip, QStringLiteral("blob.bin"));
    const QUrl notes = entry(zip, QStringLiteral("notes.txt"));
    const QUrl tiny = entry(zip, QStringLiteral("tiny.bin"));
    const int extractions = ArchiveReader::extractCountForTesting();

    coordinator().show({blob, notes, m_c, tiny});
    ASSERT_TRUE(test::waitUntil([&] { return !m_window.shown.isEmpty(); }, 60000));
    const QList<QUrl> shown = m_window.shown.last();
    ASSERT_EQ(shown.size(), 4);
    EXPECT_EQ(shown.at(0), blob) << "the card, from the index";
    EXPECT_TRUE(shown.at(1).isLocalFile());
    EXPECT_EQ(QFileInfo(shown.at(1).toLocalFile()).size(), 200 * 1024) << "a text entry is extracted";
    EXPECT_TRUE(shown.at(2).isLocalFile()) << "a small entry is extracted as before";
    EXPECT_EQ(QFileInfo(shown.at(2).toLocalFile()).fileName(), QStringLiteral("tiny.bin"));
    EXPECT_EQ(shown.at(3), m_c);
    EXPECT_EQ(ArchiveReader::extractCountForTesting() - extractions, 1) << "one pass, for the two that are shown";
    const QString view = QFileInfo(shown.at(1).toLocalFile()).path();
    EXPECT_FALSE(QFileInfo::exists(view + QStringLiteral("/blob.bin"))) << "nothing of the big entry is written";
    const std::optional<FileItem> card = ArchiveBrowser::shared().knownItem(blob);
    ASSERT_TRUE(card.has_value());
    EXPECT_EQ(card->size, noise.size());
    EXPECT_EQ(card->url, blob);
    ArchiveBrowser::shared().clearForTesting();
    ArchiveBrowser::removeQuietly(ArchiveBrowser::temporaryRoot());
}

TEST_F(QuickLookCoordinatorTest, ALargeTextEntryIsShownFromTheHeadTheTextViewReadsAlone)
{
    ArchiveBrowser::shared().clearForTesting();
    ArchiveBrowser::removeQuietly(ArchiveBrowser::temporaryRoot());
    QByteArray text;
    for (int line = 0; text.size() < (8 << 20); ++line)
        text += "line " + QByteArray::number(line) + " of a long log\n";
    m_tree.file("src/huge.log", text);
    const QString zip = test::bsdtarArchive(m_tree.path() + QStringLiteral("/src"), m_tree.path() + QStringLiteral("/logs.zip"),
                                            {QStringLiteral("--format"), QStringLiteral("zip")});
    ASSERT_TRUE(test::finish(ArchiveBrowser::shared().index(platform::fileUrl(zip))).has_value());
    const QUrl log = entry(zip, QStringLiteral("huge.log"));
    const int extractions = ArchiveReader::extractCountForTesting();

    coordinator().show({log});
    ASSERT_TRUE(test::waitUntil([&] { return !m_window.shown.isEmpty(); }, 60000));
    const QList<QUrl> shown = m_window.shown.last();
    ASSERT_EQ(shown.size(), 1);
    ASSERT_TRUE(shown.first().isLocalFile());
    const QString copy = shown.first().toLocalFile();
    EXPECT_EQ(QFileInfo(copy).fileName(), QStringLiteral("huge.log"));
    EXPECT_EQ(ArchiveReader::extractCountForTesting(), extractions) << "the entry is not extracted";
    // As long as the entry, so that the view tells how much it left out; on the disk, only the head.
    struct stat status {};
    ASSERT_EQ(::stat(QFile::encodeName(copy).constData(), &status), 0);
    EXPECT_EQ(qint64(status.st_size), text.size());
    EXPECT_LT(qint64(status.st_blocks) * 512, 2 * PreviewContent::kTextHeadBytes);
    const std::expected<PreviewReader::TextHead, PreviewFailure> head = PreviewReader::readTextHead(copy);
    ASSERT_TRUE(head.has_value());
    EXPECT_EQ(head->text.toUtf8(), text.left(head->text.toUtf8().size()));
    EXPECT_GE(head->shownBytes, PreviewContent::kTextHeadBytes - 4);
    EXPECT_EQ(head->fileSize, text.size());
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(copy).dir().path() + QStringLiteral("/../../view/huge.log"))) << "no whole copy to reuse";
    ArchiveBrowser::shared().clearForTesting();
    ArchiveBrowser::removeQuietly(ArchiveBrowser::temporaryRoot());
}

TEST_F(QuickLookCoordinatorTest, AFollowedPaneSelectingEntriesGetsTheirCopies)
{
    const QString archive = m_tree.file("pack.zip", "PK");
    const QUrl first = entry(archive, QStringLiteral("a.txt"));
    const QUrl copy = platform::fileUrl(m_tree.file("copies/a.txt", "A"));
    ArchiveExtraction::setMaterializeForTesting([&](const QList<QUrl> &) {
        return QtFuture::makeReadyFuture(ArchiveExtraction::Result(QList<QUrl>{copy}));
    });
    QuickLookCoordinator::FollowedPane pane;
    QObject paneObject;
    QList<QUrl> selected{m_a};
    std::function<void()> changed;
    pane.pane = &paneObject;
    pane.selectedURLs = [&] { return selected; };
    pane.watchSelection = [&](QObject *, std::function<void()> onChange) {
        changed = std::move(onChange);
        return QMetaObject::Connection();
    };
    coordinator().show({m_a}, pane);
    selected = {first};
    changed();
    ASSERT_TRUE(test::waitUntil([&] { return m_window.shown.last() == QList<QUrl>{copy}; }));
}

TEST_F(QuickLookCoordinatorTest, PhoneItems)
{
    const QUrl unplugged(QStringLiteral("wrenfold-device://gone/DCIM/a.jpg"));
    const QUrl onPhone(QStringLiteral("wrenfold-device://phone1/DCIM/b.jpg"));
    const QUrl copy = platform::fileUrl(m_tree.file("downloads/b.jpg", "B"));
    RemoteSessionRegistry::shared().openSessionForTesting(QStringLiteral("wrenfold-device://phone1"));
    QList<QUrl> downloads;
    std::optional<QPromise<std::expected<QUrl, RemoteError>>> slow;
    RemoteSessionRegistry::shared().setDownloadScriptForTesting([&](const QUrl &url) {
        downloads.append(url);
        if (slow) {
            slow->start();
            return slow->future();
        }
        return QtFuture::makeReadyFuture(std::expected<QUrl, RemoteError>(copy));
    });

    coordinator().show({unplugged});
    test::waitUntil([] { return false; }, 50);
    EXPECT_TRUE(m_window.shown.isEmpty()) << "only unplugged items: nothing opens";
    EXPECT_TRUE(downloads.isEmpty()) << "no connection attempt";

    const std::unique_ptr<BrowserState> pane = loadedPane();
    coordinator().show({unplugged, m_a, onPhone}, quickLookFollowedPane(pane.get()));
    ASSERT_TRUE(test::waitUntil([&] { return !m_window.shown.isEmpty(); }));
    EXPECT_EQ(m_window.shown.last(), (QList<QUrl>{m_a, copy})) << "the unplugged item dropped, list order kept";
    EXPECT_FALSE(coordinator().isFollowing()) << "phone items are not followed";

    // A download that ends after a newer list was asked for is not shown.
    slow.emplace();
    coordinator().show({onPhone});
    coordinator().show({m_b});
    slow->addResult(std::expected<QUrl, RemoteError>(copy));
    slow->finish();
    test::waitUntil([] { return false; }, 100);
    EXPECT_EQ(m_window.shown.last(), QList<QUrl>{m_b});
    slow.reset();
}

TEST_F(QuickLookCoordinatorTest, ArrowKeysGoBackToThePane)
{
    const std::unique_ptr<BrowserState> pane = loadedPane();
    auto *window = new QWidget;
    QWidget &paneWindow = *window;
    auto *view = new KeyRecorder;
    auto *rename = new QLineEdit;
    auto *column = new QWidget(&paneWindow);
    view->setParent(column);
    rename->setParent(column);
    paneWindow.show();
    paneWindow.activateWindow();
    ASSERT_TRUE(test::waitUntil([&] { return QGuiApplication::focusWindow() == paneWindow.windowHandle(); }, 2000));
    view->setFocusPolicy(Qt::StrongFocus);
    view->setFocus();
    ASSERT_TRUE(test::waitUntil([&] { return paneWindow.windowHandle()->focusObject() == view; }));

    const auto press = [](int key) {
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
        return coordinator().forwardKey(&event);
    };
    struct Case {
        const char *name;
        QList<QUrl> shown;
        bool follow;
        QList<int> forwarded;
    };
    const Case cases[] = {
        {"one item", {m_a}, true, {Qt::Key_Up, Qt::Key_Down, Qt::Key_Left, Qt::Key_Right}},
        {"three items", {m_a, m_b, m_c}, true, {Qt::Key_Up, Qt::Key_Down}},
        {"not following", {m_a}, false, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        view->pressed.clear();
        if (c.follow)
            coordinator().show(c.shown, quickLookFollowedPane(pane.get()));
        else
            coordinator().show(c.shown);
        QList<int> accepted;
        for (int key : {Qt::Key_Up, Qt::Key_Down, Qt::Key_Left, Qt::Key_Right, Qt::Key_A}) {
            if (press(key))
                accepted.append(key);
        }
        EXPECT_EQ(accepted, c.forwarded);
        EXPECT_EQ(view->pressed, c.forwarded);
    }

    // A rename field keeps its arrows.
    coordinator().show({m_a}, quickLookFollowedPane(pane.get()));
    rename->setFocus();
    ASSERT_TRUE(test::waitUntil([&] { return paneWindow.windowHandle()->focusObject() == rename; }));
    EXPECT_FALSE(press(Qt::Key_Down));

    // The window gone: nothing forwarded, no crash.
    view->setFocus();
    coordinator().show({m_a}, quickLookFollowedPane(pane.get()));
    delete window;
    EXPECT_FALSE(press(Qt::Key_Down));
}
