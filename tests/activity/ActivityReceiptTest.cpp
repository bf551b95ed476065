// Receipts of offloads and imports: their texts, the PDF as pdftotext and pdfinfo read it, the
// export through the chooser, and the receipt view.

#include "ActivityTextSupport.h"

#include "activity/ActivityReceiptPDF.h"
#include "activity/ActivityReceiptTexts.h"
#include "activity/widgets/ActivityDetailViews.h"
#include "platform/Beep.h"
#include "platform/FileChooser.h"
#include "support/TaskSupport.h"
#include "support/TestSupport.h"

#include <QtCore/QFile>
#include <QtCore/QRegularExpression>
#include <QtCore/QTimeZone>
#include <QtWidgets/QPushButton>

using namespace wf;
using namespace wf::test;

namespace {

// An empty safeToFormat stands for an import, whose verdict speaks of files that arrived; true or
// false gives the verdict about formatting the card. The other values are fixed, so tests can
// compare whole texts.
ActivityReceipt receiptOf(std::optional<bool> safeToFormat)
{
    ActivityReceipt receipt;
    receipt.source = QStringLiteral("EOS_DIGITAL");
    receipt.files = 120;
    receipt.verified = 118;
    receipt.destinations = {QStringLiteral("/media/ann/Backup/Photos"), QStringLiteral("/media/ann/Spare")};
    receipt.safeToFormat = safeToFormat;
    receipt.started = QDateTime(QDate(2024, 5, 12), QTime(10, 0), QTimeZone::utc());
    receipt.finished = QDateTime(QDate(2024, 5, 12), QTime(10, 30), QTimeZone::utc());
    return receipt;
}

// The items need not agree with the receipt's own numbers. The PDF test uses this: its title
// counts the 4 items, while the line below it gives the receipt's 120 files.
ActivityEntry offload(const ActivityReceipt &receipt, QList<ActivityItem> items)
{
    ActivityEntry entry = entryOf(ActivityKind::offload, std::move(items), QStringLiteral("/media/ann/Backup/Photos"));
    entry.receipt = receipt;
    return entry;
}

// The failures come first: photos(3, 1) gives IMG_0 with the reason "No space", then IMG_1 and
// IMG_2 without one.
QList<ActivityItem> photos(int count, int failed = 0)
{
    QList<ActivityItem> items;
    for (int i = 0; i < count; ++i) {
        ActivityItem item = fileItem(QStringLiteral("/media/ann/Card/DCIM/IMG_%1.JPG").arg(i),
                                     QStringLiteral("/media/ann/Backup/Photos/IMG_%1.JPG").arg(i));
        if (i < failed)
            item.failed = QStringLiteral("No space");
        items.append(item);
    }
    return items;
}

class ActivityReceiptTest : public ActivityLocaleTest
{
};

TEST_P(ActivityReceiptTest, TheTextsOfAReceipt)
{
    // The sentences are English in every locale; only the joining of a list follows the locale,
    // which gives "A und B" inside an English line.
    const bool german = GetParam() == QLocale::German;
    ActivityReceipt import = receiptOf(std::nullopt);
    EXPECT_EQ(ActivityReceiptTexts::countsText(import), QStringLiteral("120 files, 118 verified"));
    // The verdict of an import follows the number passed in and not the receipt's counts: with 0
    // it is good although 118 of 120 files are verified. The second member tells a good verdict
    // from a bad one.
    EXPECT_EQ(ActivityReceiptTexts::verdict(import, 0), (ActivityReceiptTexts::Verdict{QStringLiteral("Every file arrived complete"), true}));
    EXPECT_EQ(ActivityReceiptTexts::verdict(import, 3), (ActivityReceiptTexts::Verdict{QStringLiteral("3 files did not arrive"), false}));
    EXPECT_EQ(ActivityReceiptTexts::verdict(receiptOf(true), 0), (ActivityReceiptTexts::Verdict{QStringLiteral("Safe to format the card"), true}));
    EXPECT_EQ(ActivityReceiptTexts::verdict(receiptOf(false), 0),
              (ActivityReceiptTexts::Verdict{QStringLiteral("Don’t format the card yet"), false}));

    struct Case {
        const char *name;
        int alreadyThere;
        std::optional<QString> checksum;
        QStringList missing;
        QStringList lines;
    };
    // The lines come in a fixed order: files that were there before, how the copies were checked,
    // then missing drives. The first is left out at 0 and the last when no drive is missing, but
    // the line about the check is there in each case.
    const QList<Case> cases{
        {"nothing there before, sizes", 0, std::nullopt, {}, {QStringLiteral("Each copy checked by size")}},
        {"five there before, a checksum", 5, QStringLiteral("xxHash64"), {},
         {QStringLiteral("5 already there from before"), QStringLiteral("Each copy read back and checked with xxHash64")}},
        {"two drives missing", 0, std::nullopt, {QStringLiteral("A"), QStringLiteral("B")},
         {QStringLiteral("Each copy checked by size"),
          german ? QStringLiteral("No copy on A und B: not connected") : QStringLiteral("No copy on A and B: not connected")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ActivityReceipt receipt = receiptOf(true);
        receipt.alreadyThere = c.alreadyThere;
        receipt.checksum = c.checksum;
        receipt.missing = c.missing;
        EXPECT_EQ(ActivityReceiptTexts::detailLines(receipt), c.lines);
    }
}

TEST_P(ActivityReceiptTest, TheOfferedFileName)
{
    ActivityReceipt receipt = receiptOf(true);
    EXPECT_EQ(ActivityReceiptTexts::pdfFileName(receipt), QStringLiteral("Receipt EOS_DIGITAL 2024-05-12.pdf"));
    // The colon, the slash and, further down, the line break each become one hyphen. A slash left
    // in would make the rest of the name look like a file in another folder.
    receipt.source = QStringLiteral("Studio 12:00/Cam");
    EXPECT_EQ(ActivityReceiptTexts::pdfFileName(receipt), QStringLiteral("Receipt Studio 12-00-Cam 2024-05-12.pdf"));
    receipt.source = QStringLiteral("Two\nLines");
    EXPECT_EQ(ActivityReceiptTexts::pdfFileName(receipt), QStringLiteral("Receipt Two-Lines 2024-05-12.pdf"));
    // 23:30 on the 11th in New York is already the 12th in UTC: the UTC day names the file.
    receipt.source = QStringLiteral("Cam");
    receipt.started = QDateTime(QDate(2024, 5, 11), QTime(23, 30), QTimeZone("America/New_York"));
    EXPECT_EQ(ActivityReceiptTexts::pdfFileName(receipt), QStringLiteral("Receipt Cam 2024-05-12.pdf"));
    receipt.source = QString(400, u'x');
    // The 4 is the length of ".pdf", so the limit of 200 applies to the name before it. Uncut,
    // that part would have 8 + 400 + 11 = 419 characters, more than common file systems take for a
    // name.
    EXPECT_EQ(ActivityReceiptTexts::pdfFileName(receipt).size(), 200 + 4);
}

WF_ACTIVITY_LOCALES(ActivityReceiptTest);

// --- the PDF ---------------------------------------------------------------------------------------

/// Writes the PDF of a receipt and answers what pdftotext reads of it.
class ReceiptDocument
{
public:
    // The entry must hold a receipt, since it is dereferenced here without a check. The file lies
    // in the object's own temporary folder, so path is of use only as long as the object lives.
    ReceiptDocument(const ActivityEntry &entry, const QPageSize &paper)
    {
        path = tree.file(QStringLiteral("receipt.pdf"), ActivityReceiptPDF::render(entry, *entry.receipt, paper));
    }
    QStringList layout() const
    {
        // The -layout option keeps the cells of a table row on one line, which the row checks
        // depend on, and the final "-" sends the text to standard output.
        const ProcessResult text = run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
        EXPECT_EQ(text.exitCode, 0) << text.err.constData();
        QStringList lines;
        // The fonts set "fi" and "fl" as ligatures, which pdftotext hands back as one character.
        const QString read = QString::fromUtf8(text.out).replace(QChar(0xFB01), QStringLiteral("fi")).replace(QChar(0xFB02), QStringLiteral("fl"));
        for (const QString &line : read.split(u'\n')) {
            // Blank lines are dropped so that tests can address lines by number. The others keep
            // their leading spaces, so callers trim them or allow for spaces in their patterns.
            if (!line.trimmed().isEmpty())
                lines.append(line);
        }
        return lines;
    }
    QString info() const { return QString::fromUtf8(run(QStringLiteral("pdfinfo"), {path}).out); }
    TempTree tree;
    QString path;
};

TEST(ActivityReceiptPDF, TheDocumentReadsInOrderWithOneLinePerItem)
{
    if (!hasProgram(QStringLiteral("pdftotext")) || !hasProgram(QStringLiteral("pdfinfo")))
        GTEST_SKIP() << "needs pdftotext and pdfinfo (poppler-utils)";
    ActivityReceipt receipt = receiptOf(true);
    receipt.checksum = QStringLiteral("xxHash64");
    QList<ActivityItem> items = photos(3, 1);
    items.append(fileItem(QStringLiteral("/media/ann/Card/no-destination"), QString()));
    const ReceiptDocument document(offload(receipt, items), QPageSize(QPageSize::A4));
    const QStringList lines = document.layout();
    const QStringList expectedStarts{QStringLiteral("Copied and verified 4 files to Backup"), QStringLiteral("EOS_DIGITAL ·"),
                                     QStringLiteral("120 files, 118 verified"), QStringLiteral("Safe to format the card"),
                                     QStringLiteral("Each copy read back and checked with xxHash64"), QStringLiteral("Copies"),
                                     QStringLiteral("/media/ann/Backup/Photos"), QStringLiteral("/media/ann/Spare")};
    // The 6 are the table header, one row for each of the 4 items and the closing line. It has to
    // be an ASSERT, because the lines.at calls below would go out of range on a shorter document.
    ASSERT_GE(lines.size(), expectedStarts.size() + 6);
    for (qsizetype i = 0; i < expectedStarts.size(); ++i)
        EXPECT_TRUE(lines.at(i).trimmed().startsWith(expectedStarts.at(i))) << lines.at(i).toStdString();
    const QRegularExpression header(QStringLiteral("^\\s*Name\\s+Result\\s+Folder\\s*$"));
    const qsizetype at = expectedStarts.size();
    EXPECT_TRUE(header.match(lines.at(at)).hasMatch()) << lines.at(at).toStdString();
    const QRegularExpression failedRow(QStringLiteral("^\\s*IMG_0\\.JPG\\s+No space\\s+/media/ann/Backup/Photos\\s*$"));
    EXPECT_TRUE(failedRow.match(lines.at(at + 1)).hasMatch()) << lines.at(at + 1).toStdString();
    const QRegularExpression doneRow(QStringLiteral("^\\s*IMG_1\\.JPG\\s+Verified\\s+/media/ann/Backup/Photos\\s*$"));
    EXPECT_TRUE(doneRow.match(lines.at(at + 2)).hasMatch()) << lines.at(at + 2).toStdString();
    // The item without a destination gets a dash for its folder. Its result is still "Verified",
    // because only a failure text on the item changes that column.
    const QRegularExpression noFolder(QStringLiteral("^\\s*no-destination\\s+Verified\\s+—\\s*$"));
    EXPECT_TRUE(noFolder.match(lines.at(at + 4)).hasMatch()) << lines.at(at + 4).toStdString();
    EXPECT_TRUE(lines.last().trimmed() == QStringLiteral("Made by Wrenfold"));
    // A4 is 210 x 297 mm, which at 72 points to 25.4 mm gives 595.3 x 841.9 points, rounded here.
    EXPECT_TRUE(document.info().contains(QStringLiteral("595 x 842 pts")));
}

TEST(ActivityReceiptPDF, ThePersonsPaperAndTheMargin)
{
    if (!hasProgram(QStringLiteral("pdftotext")) || !hasProgram(QStringLiteral("pdfinfo")))
        GTEST_SKIP() << "needs pdftotext and pdfinfo (poppler-utils)";
    const ActivityEntry entry = offload(receiptOf(std::nullopt), photos(2));
    for (const auto &[name, size] : {std::pair{"a4", "595 x 842 pts"}, std::pair{"letter", "612 x 792 pts"}}) {
        SCOPED_TRACE(name);
        // Has to be set before personsPaperSize is asked, and stays in force for this pass of the
        // loop only, so the two papers do not mix.
        ScopedEnvironment paper;
        paper.set("PAPERSIZE", QString::fromLatin1(name));
        const ReceiptDocument document(entry, ActivityReceiptPDF::personsPaperSize());
        EXPECT_TRUE(document.info().contains(QString::fromLatin1(size))) << document.info().toStdString();
        const ProcessResult boxes = run(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), document.path, QStringLiteral("-")});
        const QRegularExpression word(QStringLiteral("<word xMin=\"([0-9.]+)\""));
        int words = 0;
        // The loop has no step of its own: the call of next() in the body moves it on, so it must
        // be called exactly once in each pass. The limit of 47.5 leaves half a point for rounding.
        for (auto match = word.globalMatch(QString::fromUtf8(boxes.out)); match.hasNext();) {
            ++words;
            EXPECT_GE(match.next().captured(1).toDouble(), 47.5) << "no text left of the 48 pt margin";
        }
        // Without this the test would pass on empty output, as the loop would then check nothing.
        EXPECT_GT(words, 10);
    }
}

TEST(ActivityReceiptPDF, HostileNamesKeepToOneTableLine)
{
    if (!hasProgram(QStringLiteral("pdftotext")))
        GTEST_SKIP() << "needs pdftotext (poppler-utils)";
    QList<ActivityItem> items;
    // A tab could break the columns, a line feed the row, and U+202E turns the reading direction
    // of what follows it. The last name has 4014 characters, far more than the column can hold.
    for (const QString &name : {QStringLiteral("tab\there.jpg"), QStringLiteral("line\nbreak.jpg"), QStringLiteral("gpj\u202Eexe.jpg"),
                                QStringLiteral("start-") + QString(4000, u'm') + QStringLiteral("-end.jpg")}) {
        ActivityItem item;
        item.name = name;
        item.to = QStringLiteral("/media/ann/Backup/") + name.left(10).replace(u'\n', u'_').replace(u'\t', u'_');
        items.append(item);
    }
    const ReceiptDocument document(offload(receiptOf(true), items), QPageSize(QPageSize::A4));
    const QStringList lines = document.layout();
    const qsizetype header = lines.indexOf(QRegularExpression(QStringLiteral("^\\s*Name\\s+Result\\s+Folder\\s*$")));
    ASSERT_GE(header, 0);
    // Room for the header, four rows and the closing line. Finding the closing line right at
    // header + 5 further down shows that no name ran on into a second line.
    ASSERT_GE(lines.size(), header + 6);
    for (qsizetype i = 1; i <= 4; ++i)
        EXPECT_TRUE(lines.at(header + i).contains(QStringLiteral("Verified"))) << "row " << i << ": " << lines.at(header + i).toStdString();
    EXPECT_TRUE(lines.at(header + 4).trimmed().startsWith(QStringLiteral("start-mmm")));
    EXPECT_TRUE(lines.at(header + 4).contains(QStringLiteral("…"))) << "cut in the middle";
    EXPECT_TRUE(lines.at(header + 4).contains(QStringLiteral("-end.jpg")));
    EXPECT_TRUE(lines.at(header + 5).trimmed() == QStringLiteral("Made by Wrenfold"));
}

// --- export --------------------------------------------------------------------------------------

void exported(const ActivityEntry &entry)
{
    // The capture belongs to the lambda object and not to the coroutine, and that object lives
    // until the end of this statement. So finish has to run the task to its end before it returns,
    // which is also why callers can look at the file right after exported().
    finish([&entry]() -> QCoro::Task<int> {
        QCoro::Task<> exporting = ActivityReceiptPDF::exportReceipt(entry);
        co_await std::move(exporting);
        co_return 0;
    }());
}

class ActivityReceiptExport : public ::testing::Test
{
protected:
    // The count of beeps is shared by the whole process, so one left over from an earlier test
    // would be counted here.
    void SetUp() override { platform::resetBeepCount(); }
    void TearDown() override
    {
        // The chooser is shared and the answerer holds this fixture's address, so it must be taken
        // out before the fixture is destroyed. The switch for failing renders is shared as well
        // and would break the exports of later tests.
        platform::FileChooser::shared().setTestAnswerer({});
        ActivityReceiptPDF::setRenderFailsForTesting(false);
    }
    // A missing path answers with an empty list, which stands for a cancelled dialog. The path is
    // captured by value because the answerer is called after this method has returned. What was
    // asked adds up in one list, also across several answers.
    void answer(std::optional<QString> path)
    {
        platform::FileChooser::shared().setTestAnswerer([this, path](const platform::FileChooserOptions &options) {
            asked.append(options);
            return path ? QList<QUrl>{platform::fileUrl(*path)} : QList<QUrl>();
        });
    }
    QList<platform::FileChooserOptions> asked;
    TempTree tree;
};

TEST_F(ActivityReceiptExport, TheChosenPlaceGetsThePdf)
{
    const QString path = tree(QStringLiteral("Receipt.pdf"));
    answer(path);
    exported(offload(receiptOf(true), photos(3)));
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked.first().mode, platform::FileChooserOptions::Mode::saveLocation);
    EXPECT_EQ(asked.first().suggestedName, QStringLiteral("Receipt EOS_DIGITAL 2024-05-12.pdf"));
    EXPECT_TRUE(asked.first().nameFilter.contains(QStringLiteral("*.pdf")));
    ASSERT_TRUE(QFile::exists(path));
    if (hasProgram(QStringLiteral("pdfinfo"))) {
        EXPECT_EQ(run(QStringLiteral("pdfinfo"), {path}).exitCode, 0);
    }
    EXPECT_EQ(platform::beepCount(), 0);

    // The receipt view's button starts the same export.
    const QString second = tree(QStringLiteral("From the view.pdf"));
    answer(second);
    const ActivityEntry entry = offload(receiptOf(false), photos(2));
    ActivityReceiptView view(entry, *entry.receipt);
    view.show();
    view.exportButton()->click();
    // A click only starts the export and returns, so the test waits for the file, unlike after
    // exported().
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(second); }));

    answer(std::nullopt);
    exported(entry);
    EXPECT_EQ(platform::beepCount(), 0) << "a cancel says nothing";
    ActivityEntry plain = entry;
    plain.receipt.reset();
    // The list already holds the questions of the earlier exports, so the check is that it does
    // not grow, not that it is empty.
    const qsizetype before = asked.size();
    exported(plain);
    EXPECT_EQ(asked.size(), before) << "an entry without a receipt asks nothing";
}

TEST_F(ActivityReceiptExport, ARenderThatFailsLeavesTheFileThatWasThere)
{
    // Opening a file for writing usually empties it. The older text can survive only if the PDF is
    // complete before the target is touched, and the failed render has to be heard as one beep.
    const QString path = tree.file(QStringLiteral("Receipt.pdf"), "an older receipt");
    answer(path);
    ActivityReceiptPDF::setRenderFailsForTesting(true);
    exported(offload(receiptOf(true), photos(1)));
    EXPECT_EQ(platform::beepCount(), 1);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("an older receipt")) << "nothing written over it";
}

// The DISABLED_ prefix keeps this out of a normal run. It makes sense only in the child process
// started by the test below, which sets WF_RECEIPT_PATH, and it needs no clean-up because that
// process ends with it.
TEST(ActivityReceiptExportChild, DISABLED_WritesIntoAReadOnlyFolder)
{
    platform::FileChooser::shared().setTestAnswerer(
        [](const platform::FileChooserOptions &) { return QList<QUrl>{platform::fileUrl(qEnvironmentVariable("WF_RECEIPT_PATH"))}; });
    platform::resetBeepCount();
    exported(offload(receiptOf(true), photos(1)));
    EXPECT_EQ(platform::beepCount(), 1);
    EXPECT_FALSE(QFile::exists(qEnvironmentVariable("WF_RECEIPT_PATH")));
}

TEST(ActivityReceiptExportAsNobody, AFolderItMayNotWriteBeepsAndGetsNothing)
{
    // The test run itself may own the folder or be root, whom permissions do not stop. The export
    // therefore runs in a second process under another user, or the test is skipped with the
    // reason why that is not possible.
    const NobodyRunner nobody;
    if (!nobody.skipReason().isEmpty())
        GTEST_SKIP() << qPrintable(nobody.skipReason());
    const QString folder = nobody.folder() + QStringLiteral("/closed");
    QDir().mkpath(folder);
    const QString path = folder + QStringLiteral("/Receipt.pdf");
    const ProcessResult child = nobody.runSelf({QStringLiteral("--gtest_also_run_disabled_tests"),
                                                QStringLiteral("--gtest_filter=ActivityReceiptExportChild.DISABLED_WritesIntoAReadOnlyFolder")},
                                               {{QStringLiteral("WF_RECEIPT_PATH"), path}});
    // An exit code of 0 means that the child's own checks held: one beep and no file.
    EXPECT_EQ(child.exitCode, 0) << child.out.constData() << child.err.constData();
    // A filter that matches no test can also end with 0. This line proves that the child's test
    // did run, for example after someone renames it.
    EXPECT_TRUE(child.out.contains("[  PASSED  ] 1 test"));
    // Looked at again from this process, because a user without access to a folder is told that a
    // file in it does not exist, whether it does or not.
    EXPECT_FALSE(QFile::exists(path));
}

} // namespace
