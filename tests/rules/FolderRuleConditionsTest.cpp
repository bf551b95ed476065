#include "rules/FileProbe.h"
#include "rules/FolderRule.h"

#include "model/FileItem.h"
#include "model/FileItemReader.h"
#include "platform/Paths.h"

#include "model/XattrTestSupport.h"
#include "support/TestSupport.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtGui/QPainter>
#include <QtGui/QPdfWriter>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

using namespace wf;
using wf::test::TempTree;
using Condition = FolderRule::Condition;
using CT = FolderRule::Condition::Type;
using Basis = FolderRule::DateBasis;

namespace {

const QDateTime kNow(QDate(2025, 6, 1), QTime(12, 0), Qt::UTC);

FileItem itemAt(const QString &path)
{
    const std::optional<FileItem> item = FileItemReader::fromUrl(platform::fileUrl(path));
    EXPECT_TRUE(item.has_value()) << qPrintable(path);
    return item.value_or(FileItem{});
}

FileItem record(const QString &name, bool directory = false)
{
    FileItem item;
    item.url = platform::fileUrl(QStringLiteral("/nowhere/") + name);
    item.name = name;
    item.isDirectory = directory;
    return item;
}

FileItem dated(std::optional<QDateTime> modified, std::optional<QDateTime> added = {}, std::optional<QDateTime> created = {})
{
    FileItem item = record(QStringLiteral("a.txt"));
    item.modifiedDate = modified;
    item.dateAdded = added;
    item.createdDate = created;
    return item;
}

void truncateTo(const QString &path, qint64 size)
{
    ASSERT_EQ(test::run(QStringLiteral("truncate"), {QStringLiteral("-s"), QString::number(size), path}).exitCode, 0);
}

QString makePdf(const QString &path, const QString &word)
{
    QPdfWriter writer(path);
    QPainter painter(&writer);
    painter.setFont(QFont(QStringLiteral("DejaVu Sans"), 24));
    painter.drawText(QPointF(200, 400), word);
    painter.end();
    return path;
}

} // namespace

// The record-only conditions, against records whose every field the case sets.
TEST(FolderRuleConditions, RecordTable)
{
    const auto daysAgo = [](double days) { return kNow.addMSecs(-qint64(days * 86'400'000)); };
    FileItem work = record(QStringLiteral("notes.txt"));
    work.tagNames = QStringList{QStringLiteral("Work")};
    FileItem homework = record(QStringLiteral("notes.txt"));
    homework.tagNames = QStringList{QStringLiteral("Homework")};
    FileItem exactly5 = record(QStringLiteral("big.bin"));
    exactly5.size = 5'000'000;
    FileItem over5 = record(QStringLiteral("big.bin"));
    over5.size = 5'000'001;
    FileItem opened = dated(daysAgo(10));
    opened.lastOpenedDate = daysAgo(1);

    struct Case {
        const char *name;
        Condition condition;
        FileItem item;
        bool holds;
    };
    const Case cases[] = {
        {"kind all never holds", Condition::ofKind(KindFilter::all), record(QStringLiteral("a.pdf")), false},
        {"documents: a PDF", Condition::ofKind(KindFilter::documents), [] { FileItem i = record(QStringLiteral("a.pdf")); i.utType = QStringLiteral("application/pdf"); return i; }(), true},
        {"documents: plain text", Condition::ofKind(KindFilter::documents), [] { FileItem i = record(QStringLiteral("a.txt")); i.utType = QStringLiteral("text/plain"); return i; }(), true},
        {"documents: not a word-processor file", Condition::ofKind(KindFilter::documents),
         [] { FileItem i = record(QStringLiteral("a.odt")); i.utType = QStringLiteral("application/vnd.oasis.opendocument.text"); return i; }(), false},
        {"folders", Condition::ofKind(KindFilter::folders), record(QStringLiteral("Old"), true), true},
        {"extension typed with blanks, dot and capitals", Condition::ofText(CT::fileExtension, QStringLiteral(" .JPG")), record(QStringLiteral("IMG_1.jpg")), true},
        {"extension in capitals on disk", Condition::ofText(CT::fileExtension, QStringLiteral(" .JPG")), record(QStringLiteral("IMG_1.JPG")), true},
        {"extension never on a folder", Condition::ofText(CT::fileExtension, QStringLiteral("jpg")), record(QStringLiteral("Holiday.jpg"), true), false},
        {"a compound extension never holds", Condition::ofText(CT::fileExtension, QStringLiteral("tar.gz")), record(QStringLiteral("a.tar.gz")), false},
        {"an empty extension never holds", Condition::ofText(CT::fileExtension, QStringLiteral(" . ")), record(QStringLiteral("a.")), false},
        {"name contains ignores case", Condition::ofText(CT::nameContains, QStringLiteral("invoice")), record(QStringLiteral("Invoice-2024.pdf")), true},
        {"two spaces never hold", Condition::ofText(CT::nameContains, QStringLiteral("  ")), record(QStringLiteral("a  b")), false},
        {"older at exactly the limit", Condition::olderThan(3, Basis::modified), dated(daysAgo(3)), true},
        {"newer at exactly the limit", Condition::newerThan(3, Basis::modified), dated(daysAgo(3)), false},
        {"older by a second short", Condition::olderThan(3, Basis::modified), dated(daysAgo(3).addSecs(1)), false},
        {"0 days never (older)", Condition::olderThan(0, Basis::modified), dated(daysAgo(30)), false},
        {"0 days never (newer)", Condition::newerThan(0, Basis::modified), dated(daysAgo(-1)), false},
        {"a future date is newer", Condition::newerThan(1, Basis::modified), dated(kNow.addDays(5)), true},
        {"a future date is not older", Condition::olderThan(1, Basis::modified), dated(kNow.addDays(5)), false},
        {"added falls back to modified", Condition::olderThan(3, Basis::added), dated(daysAgo(4)), true},
        {"added when known", Condition::olderThan(3, Basis::added), dated(daysAgo(4), daysAgo(1)), false},
        {"created falls back to modified", Condition::newerThan(3, Basis::created), dated(daysAgo(1)), true},
        {"created when known", Condition::newerThan(3, Basis::created), dated(daysAgo(1), {}, daysAgo(9)), false},
        {"no date never holds", Condition::newerThan(3, Basis::modified), dated({}), false},
        {"opened from the record", Condition::newerThan(2, Basis::opened), opened, true},
        {"huge ages do not overflow", Condition::olderThan(std::numeric_limits<qint64>::max(), Basis::modified), dated(daysAgo(9000)), false},
        {"5,000,000 bytes is not larger than 5 MB", Condition::largerThan(5), exactly5, false},
        {"5,000,001 bytes is", Condition::largerThan(5), over5, true},
        {"a folder never is", Condition::largerThan(1), record(QStringLiteral("dir"), true), false},
        {"an unknown size never is", Condition::largerThan(1), record(QStringLiteral("a")), false},
        {"huge megabytes saturate", Condition::largerThan(std::numeric_limits<qint64>::max()), over5, false},
        {"0 megabytes never", Condition::largerThan(0), over5, false},
        {"a tag in another case", Condition::ofText(CT::hasTag, QStringLiteral(" work ")), work, true},
        {"a tag is a whole name", Condition::ofText(CT::hasTag, QStringLiteral("work")), homework, false},
        {"no tags read means none", Condition::ofText(CT::hasTag, QStringLiteral("work")), record(QStringLiteral("a")), false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.condition.matches(c.item, kNow), c.holds) << c.name;
}

// Conditions that read the disk, on a real tree.
TEST(FolderRuleConditions, ProbesOnRealFiles)
{
    TempTree tree;
    WF_REQUIRE_USER_XATTRS(tree.path());
    const QString download = tree.file(QStringLiteral("setup.zip"), "PK");
    ASSERT_TRUE(test::setfattrValue(download, QStringLiteral("user.xdg.origin.url"), "https://downloads.example.org/setup.zip"));
    ASSERT_TRUE(test::setfattrValue(download, QStringLiteral("user.xdg.referrer.url"), "https://www.example.com/page"));
    const QString folder = tree.dir(QStringLiteral("Projects"));
    ASSERT_TRUE(test::setfattrValue(folder, QStringLiteral("user.xdg.comment"), "Keep until March"));
    ASSERT_TRUE(test::setfattrValue(folder, QStringLiteral("user.xdg.origin.url"), "https://example.org/"));
    const QString tagged = tree.file(QStringLiteral("tagged.txt"), "x");
    ASSERT_TRUE(test::setfattrValue(tagged, QStringLiteral("user.xdg.tags"), "Work,Red"));
    const QString text = tree.file(QStringLiteral("notes.txt"), "Total due: 42\n");
    const QString latin = tree.file(QStringLiteral("old.txt"), "Caf\xe9 au lait");
    const QString source = tree.file(QStringLiteral("main.cpp"), "int needle = 1;");
    const QString noType = tree.file(QStringLiteral("README"), "read the needle");
    const QString image = tree.file(QStringLiteral("photo.png"), "needle");
    const QString big = tree.file(QStringLiteral("big.txt"), "needle");
    truncateTo(big, 25'000'000);
    const QString outside = tree.file(QStringLiteral("outside/secret.txt"), "needle");
    const QString link = tree.symlink(QStringLiteral("inside/link.txt"), outside);
    const QString pdf = makePdf(tree(QStringLiteral("letter.pdf")), QStringLiteral("Wrenfold"));

    const auto contains = [](const QString &needle) { return Condition::ofText(CT::contentContains, needle); };
    struct Case {
        const char *name;
        Condition condition;
        FileItem item;
        bool holds;
        bool tagsRead = true;
    };
    FileItem unknownSize = itemAt(text);
    unknownSize.size.reset();
    FileItem bigByRecord = itemAt(text);
    bigByRecord.size = 25'000'000;
    const Case cases[] = {
        {"the origin of a download", Condition::ofText(CT::downloadedFrom, QStringLiteral("DOWNLOADS.example")), itemAt(download), true},
        {"its referrer", Condition::ofText(CT::downloadedFrom, QStringLiteral("www.example.com")), itemAt(download), true},
        {"neither", Condition::ofText(CT::downloadedFrom, QStringLiteral("elsewhere")), itemAt(download), false},
        {"a folder is never downloaded", Condition::ofText(CT::downloadedFrom, QStringLiteral("example")), itemAt(folder), false},
        {"a folder's comment", Condition::ofText(CT::commentContains, QStringLiteral("march")), itemAt(folder), true},
        {"no comment", Condition::ofText(CT::commentContains, QStringLiteral("march")), itemAt(text), false},
        {"tags read from the disk when the record has none", Condition::ofText(CT::hasTag, QStringLiteral("red")), itemAt(tagged), true, false},
        {"text of a text file", contains(QStringLiteral("total DUE")), itemAt(text), true},
        {"text of an unknown size is read", contains(QStringLiteral("total")), unknownSize, true},
        {"a listed size above the limit is not read", contains(QStringLiteral("total")), bigByRecord, false},
        {"a 25,000,000-byte file is not read", contains(QStringLiteral("needle")), itemAt(big), false},
        {"Latin 1 when not UTF-8", contains(QStringLiteral("café")), itemAt(latin), true},
        {"source code", contains(QStringLiteral("needle")), itemAt(source), true},
        {"a name without type", contains(QStringLiteral("needle")), itemAt(noType), true},
        {"an image is not text", contains(QStringLiteral("needle")), itemAt(image), false},
        {"a link is not followed", contains(QStringLiteral("needle")), itemAt(link), false},
        {"a folder has no text", contains(QStringLiteral("needle")), itemAt(folder), false},
        {"two blanks never hold", contains(QStringLiteral("  ")), itemAt(text), false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.condition.matches(c.item, kNow, c.tagsRead), c.holds) << c.name;

    if (test::hasProgram(QStringLiteral("pdftotext"))) {
        EXPECT_TRUE(contains(QStringLiteral("wrenfold")).matches(itemAt(pdf), kNow)) << "a PDF's text";
    }

    // A file curl downloaded with --xattr records where it came from.
    if (test::hasProgram(QStringLiteral("curl"))) {
        const QString fetched = tree(QStringLiteral("fetched.txt"));
        const test::ProcessResult curl = test::run(QStringLiteral("curl"), {QStringLiteral("-s"), QStringLiteral("--xattr"), QStringLiteral("-o"), fetched,
                                                                             platform::fileUrl(text).toString()});
        ASSERT_EQ(curl.exitCode, 0) << curl.err.toStdString();
        EXPECT_TRUE(Condition::ofText(CT::downloadedFrom, QStringLiteral("notes.txt")).matches(itemAt(fetched), kNow));
    }
}

TEST(FolderRuleConditions, ANameThatIsNotUtf8IsMatchedAsItsText)
{
    TempTree tree;
    const QByteArray folder = platform::nativePath(tree.path()).value();
    const QByteArray native = folder + "/caf\xe9.txt";
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(fd, 0);
    ::close(fd);
    const FileItem item = itemAt(platform::pathFromNative(native));
    EXPECT_TRUE(Condition::ofText(CT::nameContains, QStringLiteral("caf")).matches(item, kNow));
    EXPECT_FALSE(Condition::ofText(CT::nameContains, QStringLiteral("café")).matches(item, kNow));
    EXPECT_FALSE(Condition::ofText(CT::nameContains, QStringLiteral("\uFFFD")).matches(item, kNow))
        << "the byte stands for no character a person could type";
    EXPECT_TRUE(Condition::ofText(CT::fileExtension, QStringLiteral("txt")).matches(item, kNow));
    ::unlink(native.constData()); // QTemporaryDir cannot name it
}

// Reading a FIFO would wait for a writer for ever; a pass must not.
TEST(FolderRuleConditions, AFifoIsNotRead)
{
    TempTree tree;
    const QString fifo = tree(QStringLiteral("pipe.txt"));
    ASSERT_EQ(test::run(QStringLiteral("mkfifo"), {fifo}).exitCode, 0);
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(FileProbe::textContent(platform::fileUrl(fifo), std::nullopt), std::nullopt);
    EXPECT_LT(timer.elapsed(), 1000);
}

// A PDF program that hangs is stopped, with the children it started.
TEST(FolderRuleConditions, AHangingPdfProgramIsStopped)
{
    TempTree tree;
    const QString bin = tree.dir(QStringLiteral("bin"));
    const QString marker = tree(QStringLiteral("sleeper.pid"));
    const QString script = tree.file(QStringLiteral("bin/pdftotext"),
                                     "#!/bin/sh\nsleep 60 &\necho $! > '" + marker.toUtf8() + "'\nwait\n");
    QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString pdf = tree.file(QStringLiteral("a.pdf"), "%PDF-1.4 not really");
    test::ScopedEnvironment environment;
    environment.set("PATH", bin + QStringLiteral(":") + qEnvironmentVariable("PATH"));
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(FileProbe::textContent(platform::fileUrl(pdf), std::nullopt), std::nullopt);
    EXPECT_GE(timer.elapsed(), FileProbe::kPdfTimeoutMs - 500);
    QFile pidFile(marker);
    ASSERT_TRUE(pidFile.open(QIODevice::ReadOnly));
    const pid_t sleeper = pid_t(pidFile.readAll().trimmed().toLongLong());
    ASSERT_GT(sleeper, 0);
    // Gone, or a zombie waiting for whoever adopted it.
    const auto gone = [sleeper] {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(sleeper));
        if (!stat.open(QIODevice::ReadOnly))
            return true;
        const QByteArray line = stat.readAll();
        return line.mid(line.lastIndexOf(')') + 2, 1) == "Z";
    };
    EXPECT_TRUE(test::waitUntil(gone, 10000)) << "the script's child is gone too";
}
