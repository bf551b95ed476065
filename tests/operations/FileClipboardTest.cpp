/*
 * Checks what FileClipboard puts on the system clipboard and what it makes of lists that others
 * put there. The clipboard object and Qt's clipboard both outlive a test, so the fixture ends a
 * leftover cut and empties them. Writing to Qt's clipboard directly plays the other program, which
 * is how an own list turns stale within one process. For archive entries one test swaps extraction
 * for promises it finishes by hand, to act while a copy is waiting. The last two tests do the
 * exchange with xclip: one starts this binary under Xvfb, the other runs inside it.
 */
#include "operations/FileClipboard.h"

#include "archives/ArchiveBrowser.h"
#include "archives/ArchiveExtraction.h"
#include "platform/AlertService.h"
#include "platform/Beep.h"
#include "support/QtPrinters.h"
#include "support/TestSupport.h"
#include "support/XvfbChild.h"

#include <QtCore/QMimeData>
#include <QtCore/QProcess>
#include <QtCore/QPromise>
#include <QtCore/QTemporaryDir>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>

#include <gtest/gtest.h>

using namespace wf;

namespace {

QClipboard *systemClipboard()
{
    return QGuiApplication::clipboard();
}

/// Another program takes the clipboard with `formats`.
void writeAsAnotherProgram(const QList<std::pair<QString, QByteArray>> &formats)
{
    // QClipboard takes ownership of the data, so it is not deleted here.
    auto *data = new QMimeData;
    for (const auto &[type, bytes] : formats)
        data->setData(type, bytes);
    systemClipboard()->setMimeData(data);
}

class FileClipboardTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        a = QUrl::fromLocalFile(dir.filePath(QStringLiteral("a.txt")));
        // The space makes the encoded form differ from the path (“b%20c.txt”), so a list written
        // without encoding would not match.
        b = QUrl::fromLocalFile(dir.filePath(QStringLiteral("b c.txt")));
        clipboard.cancelCut();
        systemClipboard()->clear();
        platform::resetBeepCount();
    }

    FileClipboard &clipboard = FileClipboard::shared();
    QTemporaryDir dir;
    QUrl a;
    QUrl b;
};

TEST_F(FileClipboardTest, WritesEveryFormatOtherFileManagersRead)
{
    struct Case {
        const char *name;
        FileClipboard::Mode mode;
        QByteArray gnome;
        bool kdeCut;
    };
    // The gnome format is a word, then one URL per line, with no line end after the last. That is
    // why `lines` starts with a newline, to follow “copy” or “cut”, and does not end with one.
    const QByteArray lines = '\n' + a.toEncoded() + '\n' + b.toEncoded();
    const Case cases[] = {
        {"copy", FileClipboard::Mode::copy, "copy" + lines, false},
        {"cut", FileClipboard::Mode::cut, "cut" + lines, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.mode == FileClipboard::Mode::cut ? clipboard.cut({a, b}) : clipboard.copy({a, b});
        const QMimeData *data = systemClipboard()->mimeData();
        ASSERT_NE(data, nullptr);
        // Here the last line has its CRLF too, unlike the gnome list.
        EXPECT_EQ(data->data(QStringLiteral("text/uri-list")), a.toEncoded() + "\r\n" + b.toEncoded() + "\r\n");
        EXPECT_EQ(data->data(QString::fromLatin1(FileClipboard::kGnomeCopiedFilesType)), c.gnome);
        // A copy leaves the KDE format out altogether; it is not written with another value.
        EXPECT_EQ(data->hasFormat(QString::fromLatin1(FileClipboard::kKdeCutSelectionType)), c.kdeCut);
        if (c.kdeCut) {
            EXPECT_EQ(data->data(QString::fromLatin1(FileClipboard::kKdeCutSelectionType)), QByteArray("1"));
        }
        EXPECT_TRUE(clipboard.holdsOwnWrite(data));
        EXPECT_EQ(clipboard.currentMode(), c.mode);
        EXPECT_EQ(clipboard.isCut(a), c.mode == FileClipboard::Mode::cut);
    }
}

TEST_F(FileClipboardTest, ReadsOtherProgramsFilesAndCopiesTheirCut)
{
    // Ends with a newline, unlike our own list: the empty last line must not be read as a URL.
    const QByteArray gnomeCut = "cut\n" + a.toEncoded() + '\n' + b.toEncoded() + '\n';
    struct Case {
        const char *name;
        QList<std::pair<QString, QByteArray>> formats;
        QList<QUrl> expected;
        QList<QUrl> elsewhere = {}; ///< files of another computer, which a paste names and leaves out
    };
    QUrl onLocalhost = a;
    onLocalhost.setHost(QStringLiteral("localhost"));
    // With two slashes “tmp” is the host and “/a.txt” the path, so this names a file on a computer
    // called tmp.
    const QUrl otherHost = QUrl::fromEncoded("file://tmp/a.txt");
    // The rows settle which format counts. A uri list that names files is used and the gnome list
    // beside it is ignored: b alone comes out, not a and b. A uri list with nothing but web links
    // gives way to the gnome list. Files on another host are kept apart from `expected` in both
    // formats.
    const Case cases[] = {
        {"text only", {{QStringLiteral("text/plain"), "words"}}, {}},
        {"this computer named as localhost", {{QStringLiteral("text/uri-list"), onLocalhost.toEncoded() + "\r\n"}}, {a}},
        {"another computer's file beside one of ours",
         {{QStringLiteral("text/uri-list"), otherHost.toEncoded() + "\r\n" + b.toEncoded() + "\r\n"}}, {b}, {otherHost}},
        {"only another computer's file", {{QStringLiteral("text/uri-list"), otherHost.toEncoded() + "\r\n"}}, {}, {otherHost}},
        {"another computer's file in the gnome list",
         {{QStringLiteral("x-special/gnome-copied-files"), "copy\n" + otherHost.toEncoded()}}, {}, {otherHost}},
        {"uri list, web links left out",
         {{QStringLiteral("text/uri-list"), a.toEncoded() + "\r\nhttps://example.org/x\r\n"}}, {a}},
        {"gnome list alone, marked cut", {{QStringLiteral("x-special/gnome-copied-files"), gnomeCut}}, {a, b}},
        {"uri list wins over the gnome list",
         {{QStringLiteral("text/uri-list"), b.toEncoded() + "\r\n"},
          {QStringLiteral("x-special/gnome-copied-files"), gnomeCut},
          {QStringLiteral("application/x-kde-cutselection"), "1"}},
         {b}},
        {"only web links in the uri list: the gnome list",
         {{QStringLiteral("text/uri-list"), "https://example.org/x\r\n"},
          {QStringLiteral("x-special/gnome-copied-files"), "copy\n" + a.toEncoded()}},
         {a}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Starts each row from an own cut of a, so the checks show that the foreign write ended
        // it. That matters in the rows whose list holds a itself: the URL is the same, yet it must
        // not be marked as cut.
        clipboard.cut({a});
        writeAsAnotherProgram(c.formats);
        EXPECT_EQ(FileClipboard::fileURLs(systemClipboard()->mimeData()), c.expected);
        EXPECT_EQ(clipboard.urls(), c.expected);
        EXPECT_EQ(FileClipboard::otherComputerURLs(systemClipboard()->mimeData()), c.elsewhere);
        EXPECT_EQ(clipboard.otherComputerURLs(), c.elsewhere);
        // A paste of only another computer's files is still a paste: it says why nothing came.
        EXPECT_EQ(clipboard.hasContent(), !c.expected.isEmpty() || !c.elsewhere.isEmpty());
        // Another program's cut is pasted as a copy, quietly.
        EXPECT_EQ(clipboard.currentMode(), FileClipboard::Mode::copy);
        EXPECT_FALSE(clipboard.isCut(a));
        EXPECT_FALSE(clipboard.isCut(b));
        EXPECT_TRUE(clipboard.localURLs().isEmpty());
    }
    EXPECT_EQ(platform::beepCount(), 0);
}

TEST_F(FileClipboardTest, StatesRefusalsAndCancelledCuts)
{
    // Two kinds of item that cannot be moved: a path below the Mail Attachments root and an entry
    // inside an archive. z.zip is not created here; its entry's URL is enough for the refusal.
    const QUrl attachment = QUrl::fromLocalFile(QStringLiteral("/__wrenfold__/Mail Attachments/x/report.pdf"));
    const QUrl entry = ArchiveBrowser::entryURL(QUrl::fromLocalFile(dir.filePath(QStringLiteral("z.zip"))),
                                                QStringLiteral("inner.txt"));

    // A cut is refused as a whole, with one beep, when any item cannot be moved.
    clipboard.copy({a});
    // b could be moved by itself; it is paired with the refused item to show that the cut takes
    // neither and the earlier copy of a stays.
    for (const QUrl &refused : {attachment, entry}) {
        clipboard.cut({b, refused});
        EXPECT_EQ(clipboard.currentMode(), FileClipboard::Mode::copy);
        EXPECT_EQ(clipboard.urls(), QList<QUrl>{a});
        EXPECT_FALSE(clipboard.isCut(b));
    }
    EXPECT_EQ(platform::beepCount(), 2);
    // An empty cut changes nothing and does not beep either: the count checked further down is
    // still 2.
    clipboard.cut({});
    EXPECT_EQ(clipboard.urls(), QList<QUrl>{a});

    // Copy leaves out Mail Attachments items; copying only those does nothing.
    clipboard.copy({attachment});
    EXPECT_EQ(clipboard.urls(), QList<QUrl>{a});
    clipboard.copy({attachment, b});
    EXPECT_EQ(clipboard.urls(), QList<QUrl>{b});
    EXPECT_EQ(platform::beepCount(), 2);

    // A current cut marks only its own items.
    clipboard.cut({a});
    EXPECT_TRUE(clipboard.isCut(a));
    EXPECT_FALSE(clipboard.isCut(b));
    // The result tells whether there was a cut to end, so a second call in a row gives false.
    EXPECT_TRUE(clipboard.cancelCut());
    EXPECT_FALSE(clipboard.cancelCut());
    EXPECT_FALSE(clipboard.isCut(a));
    EXPECT_FALSE(clipboard.hasContent()) << "the ended cut is not pasted from the system clipboard";

    // A stale cut: nothing is marked, yet cancelling still ends it, once.
    clipboard.cut({a});
    const qint64 before = clipboard.changeCount();
    systemClipboard()->setText(QStringLiteral("someone else"));
    EXPECT_GT(clipboard.changeCount(), before);
    EXPECT_FALSE(clipboard.isCut(a));
    EXPECT_EQ(clipboard.currentMode(), FileClipboard::Mode::copy);
    EXPECT_TRUE(clipboard.cancelCut());
    EXPECT_FALSE(clipboard.cancelCut());

    // A copy is never cancelled as a cut.
    clipboard.copy({a});
    EXPECT_FALSE(clipboard.cancelCut());
    EXPECT_EQ(clipboard.urls(), QList<QUrl>{a});
}

TEST_F(FileClipboardTest, CopiesArchiveEntriesOnceExtractedUnlessANewerWriteCame)
{
    using Extraction = std::expected<QList<QUrl>, ArchiveBrowser::Failure>;
    const QUrl archive = QUrl::fromLocalFile(dir.filePath(QStringLiteral("photos.zip")));
    const QUrl entry = ArchiveBrowser::entryURL(archive, QStringLiteral("inner/one.jpg"));
    const QUrl extracted = QUrl::fromLocalFile(dir.filePath(QStringLiteral("WrenfoldDrop-x/one.jpg")));
    // One promise for each extraction asked for, in order. QPromise can be moved but not copied,
    // so a shared_ptr is what the list and the callback can both hold.
    QList<std::shared_ptr<QPromise<Extraction>>> pending;
    QList<QList<QUrl>> asked;
    // Returns a future that stays open until settle() gives it a result. The copy therefore hangs
    // between its request and its answer for as long as a row needs.
    ArchiveExtraction::setMaterializeForTesting([&](const QList<QUrl> &entries) {
        asked.append(entries);
        auto promise = std::make_shared<QPromise<Extraction>>();
        promise->start();
        pending.append(promise);
        return promise->future();
    });
    platform::AlertService::shared().clearShown();
    platform::AlertService::shared().setTestAnswerer([](const platform::Alert &) { return 0; });
    auto settle = [&](int index, const Extraction &result) {
        pending.at(index)->addResult(result);
        pending.at(index)->finish();
        test::waitUntil([] { return false; }, 50); // the continuation runs on a later turn
    };

    struct Case {
        const char *name;
        std::optional<Extraction> result; // none: a newer copy comes first
        QList<QUrl> after;
        QStringList alertTitles;
    };
    const ArchiveBrowser::Failure failure{ArchiveBrowser::Failure::Case::unreadable, QStringLiteral("bad header")};
    const ArchiveBrowser::Failure cancelled{ArchiveBrowser::Failure::Case::cancelled, QString()};
    // The rows start with b on the clipboard, so {b} in `after` means that nothing was replaced.
    // The alert names the entry by the last part of its path: “inner/one.jpg” gives “one.jpg”.
    const Case cases[] = {
        {"extracted copies first, then the other items", Extraction(QList<QUrl>{extracted}), {extracted, a}, {}},
        {"a failed extraction keeps the clipboard and names the first item", Extraction(std::unexpected(failure)), {b},
         {QStringLiteral("Couldn’t open “one.jpg”")}},
        {"a cancelled extraction shows nothing", Extraction(std::unexpected(cancelled)), {b}, {}},
        {"an extraction that ends after a newer copy is dropped", std::nullopt, {a}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        pending.clear();
        asked.clear();
        platform::AlertService::shared().clearShown();
        clipboard.copy({b});
        clipboard.copy({entry, a});
        // The extraction is asked for the archive entry alone; a is an ordinary file and waits
        // beside it.
        ASSERT_EQ(asked, QList<QList<QUrl>>{{entry}});
        EXPECT_EQ(clipboard.urls(), QList<QUrl>{b}) << "unchanged while extracting";
        if (c.result) {
            settle(0, *c.result);
        } else {
            // A newer copy of a comes while the extraction is open. The late result must not
            // overwrite it, or the clipboard would hold the extracted file and a.
            clipboard.copy({a});
            settle(0, Extraction(QList<QUrl>{extracted}));
        }
        EXPECT_EQ(clipboard.urls(), c.after);
        EXPECT_EQ(FileClipboard::fileURLs(systemClipboard()->mimeData()), c.after) << "the system clipboard in the same order";
        QStringList titles;
        for (const platform::Alert &alert : platform::AlertService::shared().shownAlerts())
            titles.append(alert.title);
        EXPECT_EQ(titles, c.alertTitles);
        if (!c.alertTitles.isEmpty()) {
            ASSERT_FALSE(platform::AlertService::shared().shownAlerts().isEmpty());
            EXPECT_TRUE(platform::AlertService::shared().shownAlerts().first().message.contains(QStringLiteral("bad header")));
        }
    }
    // The callback refers to locals of this test, so it must be gone before they are.
    ArchiveExtraction::setMaterializeForTesting({});
    platform::AlertService::shared().setTestAnswerer({});
}

} // namespace

namespace {

/// Runs `program` while this process keeps answering the X selection it owns; its output.
test::ProcessResult runBesideTheEventLoop(const QString &program, const QStringList &arguments, const QByteArray &input = {})
{
    QProcess process;
    // waitForFinished() would block the event loop, and xclip would then wait for a selection that
    // this process cannot deliver. So the process is started and polled with waitUntil() while
    // events are handled.
    process.start(program, arguments);
    if (!input.isEmpty()) {
        process.write(input);
        process.closeWriteChannel();
    }
    test::ProcessResult result;
    // xclip -i forks to serve the selection and its first process ends at once.
    result.finished = test::waitUntil([&] { return process.state() == QProcess::NotRunning; }, 20000);
    result.exitCode = process.exitCode();
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    return result;
}

} // namespace

TEST(FileClipboardPeer, xclipReadsOurListsAndWritesOnesWeRead)
{
    for (const QString &program : {QStringLiteral("xvfb-run"), QStringLiteral("xclip")}) {
        if (!test::hasProgram(program))
            GTEST_SKIP() << program.toStdString() << " is not installed (scripts/packages.txt lists it for CI)";
    }
    // The variable tells the child test that it was started from here; without it the child skips.
    test::expectPassesUnderXvfb("WF_CLIPBOARD_PEER_CHILD", QStringLiteral("FileClipboardPeerChild.UnderXvfb"));
}

TEST(FileClipboardPeerChild, UnderXvfb)
{
    if (qEnvironmentVariableIsEmpty("WF_CLIPBOARD_PEER_CHILD"))
        GTEST_SKIP() << "runs only under Xvfb, started by FileClipboardPeer";
    // On a platform plugin other than xcb the clipboard may stay inside this process, where xclip
    // could not see it.
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    QTemporaryDir dir;
    const QUrl a = QUrl::fromLocalFile(dir.filePath(QStringLiteral("a.txt")));
    const QUrl b = QUrl::fromLocalFile(dir.filePath(QStringLiteral("b c.txt")));
    FileClipboard &clipboard = FileClipboard::shared();

    clipboard.cut({a, b});
    const test::ProcessResult printed = runBesideTheEventLoop(
        QStringLiteral("xclip"), {QStringLiteral("-o"), QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-t"),
                                  QString::fromLatin1(FileClipboard::kGnomeCopiedFilesType)});
    ASSERT_TRUE(printed.finished);
    EXPECT_EQ(printed.out, "cut\n" + a.toEncoded() + '\n' + b.toEncoded()) << printed.err.constData();

    const QUrl theirs = QUrl::fromLocalFile(dir.filePath(QStringLiteral("theirs.txt")));
    const test::ProcessResult put = runBesideTheEventLoop(
        QStringLiteral("xclip"), {QStringLiteral("-i"), QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-t"),
                                  QStringLiteral("text/uri-list")},
        theirs.toEncoded() + "\r\n");
    ASSERT_TRUE(put.finished);
    // The news that another program took the selection comes as an X event, which may arrive after
    // xclip's first process has ended, so the change is waited for and not checked at once.
    EXPECT_TRUE(test::waitUntil([&] { return !clipboard.holdsOwnContent(); }, 10000)) << "the own list turns stale";
    EXPECT_FALSE(clipboard.isCut(a));
    EXPECT_EQ(clipboard.urls(), QList<QUrl>{theirs});
    EXPECT_EQ(clipboard.currentMode(), FileClipboard::Mode::copy);
}
