#include "operations/FileClipboard.h"

#include "archives/ArchiveBrowser.h"
#include "platform/Beep.h"
#include "support/TestSupport.h"

#include <QtCore/QMimeData>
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
        EXPECT_EQ(data->data(QStringLiteral("text/uri-list")), a.toEncoded() + "\r\n" + b.toEncoded() + "\r\n");
        EXPECT_EQ(data->data(QString::fromLatin1(FileClipboard::kGnomeCopiedFilesType)), c.gnome);
        EXPECT_EQ(data->hasFormat(QString::fromLatin1(FileClipboard::kKdeCutSelectionType)), c.kdeCut);
        if (c.kdeCut)
            EXPECT_EQ(data->data(QString::fromLatin1(FileClipboard::kKdeCutSelectionType)), QByteArray("1"));
        EXPECT_TRUE(clipboard.holdsOwnWrite(data));
        EXPECT_EQ(clipboard.currentMode(), c.mode);
        EXPECT_EQ(clipboard.isCut(a), c.mode == FileClipboard::Mode::cut);
    }
}

TEST_F(FileClipboardTest, ReadsOtherProgramsFilesAndCopiesTheirCut)
{
    const QByteArray gnomeCut = "cut\n" + a.toEncoded() + '\n' + b.toEncoded() + '\n';
    struct Case {
        const char *name;
        QList<std::pair<QString, QByteArray>> formats;
        QList<QUrl> expected;
    };
    const Case cases[] = {
        {"text only", {{QStringLiteral("text/plain"), "words"}}, {}},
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
        clipboard.cut({a});
        writeAsAnotherProgram(c.formats);
        EXPECT_EQ(FileClipboard::fileURLs(systemClipboard()->mimeData()), c.expected);
        EXPECT_EQ(clipboard.urls(), c.expected);
        EXPECT_EQ(clipboard.hasContent(), !c.expected.isEmpty());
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
    const QUrl attachment = QUrl::fromLocalFile(QStringLiteral("/__wrenfold__/Mail Attachments/x/report.pdf"));
    const QUrl entry = ArchiveBrowser::entryURL(QUrl::fromLocalFile(dir.filePath(QStringLiteral("z.zip"))),
                                                QStringLiteral("inner.txt"));

    // A cut is refused as a whole, with one beep, when any item cannot be moved.
    clipboard.copy({a});
    for (const QUrl &refused : {attachment, entry}) {
        clipboard.cut({b, refused});
        EXPECT_EQ(clipboard.currentMode(), FileClipboard::Mode::copy);
        EXPECT_EQ(clipboard.urls(), QList<QUrl>{a});
        EXPECT_FALSE(clipboard.isCut(b));
    }
    EXPECT_EQ(platform::beepCount(), 2);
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

} // namespace
