// Local copies of archive entries for viewing, over real archives: where they land in the
// private cache area, when an earlier copy is reused, the batches of equal names, the password
// question the previews ask, the temporary area's privacy and its launch clean-up.

#include "archives/ArchiveBrowser.h"

#include "archives/ArchiveFixtures.h"
#include "archives/ArchiveReader.h"
#include "support/TaskSupport.h"
#include "platform/AlertService.h"
#include "platform/FileSystemCalls.h"
#include "platform/Paths.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QUuid>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace wf;
using namespace wf::test;

namespace {

using Failure = ArchiveBrowser::Failure;
using Extracted = ArchiveBrowser::Extracted;

QString rootPath()
{
    return platform::localPathOrEmpty(ArchiveBrowser::temporaryRoot());
}

QString stagingPath()
{
    return platform::cacheDir() + QStringLiteral("/Archive Staging");
}

QStringList namesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

int modeOf(const QString &path)
{
    struct stat status {};
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 ? int(status.st_mode & 07777) : -1;
}

class ArchiveViewCopies : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ArchiveBrowser::shared().clearForTesting();
        // A repeated run finds the last one's copies in the same cache folder.
        ArchiveBrowser::removeQuietly(ArchiveBrowser::temporaryRoot());
        ArchiveBrowser::removeQuietly(platform::fileUrl(stagingPath()));
    }
    void TearDown() override
    {
        drainPools();
        ArchiveBrowser::setPasswordPromptForTesting({});
        ArchiveBrowser::shared().clearForTesting();
        platform::AlertService::shared().clearShown();
        ArchiveBrowser::removeQuietly(ArchiveBrowser::temporaryRoot());
    }

    static Extracted copies(const QList<QUrl> &entries, bool mayAsk = true)
    {
        QFuture<Extracted> copying = ArchiveBrowser::shared().localCopies(entries, mayAsk);
        EXPECT_TRUE(waitUntil([&] { return copying.isFinished(); }, 60000));
        return copying.isFinished() && copying.resultCount() > 0 ? copying.result()
                                                                 : Extracted(std::unexpected(Failure{Failure::Case::cancelled, {}}));
    }

    /// The archive's view folder as it stands now.
    static QString viewOf(const QString &archive)
    {
        return platform::localPathOrEmpty(ArchiveBrowser::workFolder(localUrl(archive))) + QStringLiteral("/view");
    }

    static QUrl entry(const QString &archive, const QString &inner = {})
    {
        return ArchiveBrowser::entryURL(localUrl(archive), inner);
    }

    TempTree tree;
};

} // namespace

TEST_F(ArchiveViewCopies, ACopyIsReusedWhileTheArchiveIsUnchangedAndANewVersionGetsItsOwnFolder)
{
    tree.file(QStringLiteral("src/a.txt"), "a.txt");
    tree.file(QStringLiteral("src/b.txt"), "b.txt");
    ASSERT_EQ(run(QStringLiteral("chmod"), {QStringLiteral("0644"), tree(QStringLiteral("src/a.txt")), tree(QStringLiteral("src/b.txt"))}).exitCode, 0);
    const QString zip = bsdtarArchive(tree(QStringLiteral("src")), tree(QStringLiteral("x.zip")), {QStringLiteral("--format"), QStringLiteral("zip")});
    const int before = ArchiveReader::extractCountForTesting();
    const Extracted first = copies({entry(zip, QStringLiteral("a.txt"))});
    ASSERT_TRUE(first.has_value()) << first.error().localizedDescription().toStdString();
    const QString view = viewOf(zip);
    EXPECT_EQ(*first, QList<QUrl>{localUrl(view + QStringLiteral("/a.txt"))});
    EXPECT_EQ(contentOf(view + QStringLiteral("/a.txt")), QByteArray("a.txt"));
    EXPECT_EQ(modeOf(view + QStringLiteral("/a.txt")), 0444) << "a read-only copy of a 0644 entry";

    const Extracted second = copies({entry(zip, QStringLiteral("a.txt"))});
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(*second, *first);
    EXPECT_EQ(ArchiveReader::extractCountForTesting() - before, 1) << "the second time extracts nothing";

    // Another date: another version of the archive, whose copies are made afresh.
    const QString oldWork = platform::localPathOrEmpty(ArchiveBrowser::workFolder(localUrl(zip)));
    ASSERT_EQ(run(QStringLiteral("touch"), {QStringLiteral("-d"), QStringLiteral("2020-01-01 10:00"), zip}).exitCode, 0);
    const Extracted third = copies({entry(zip, QStringLiteral("a.txt"))});
    ASSERT_TRUE(third.has_value());
    EXPECT_NE(viewOf(zip), view);
    EXPECT_EQ(*third, QList<QUrl>{localUrl(viewOf(zip) + QStringLiteral("/a.txt"))});
    EXPECT_EQ(ArchiveReader::extractCountForTesting() - before, 2);
    EXPECT_TRUE(QFileInfo::exists(oldWork + QStringLiteral("/view/a.txt"))) << "the old version's folder stays until the clean-up";
}

TEST_F(ArchiveViewCopies, WhatIsExtractedAndWhatComesBack)
{
    struct Case {
        const char *name;
        QStringList asked; ///< "x:inner" or "y:inner" for entries, "x:" for x's root, "plain" for a file URL
        std::function<void(const QString &viewOfX)> before;
        QStringList answered; ///< "x:inner" or "y:inner", relative to that archive's view folder
        int passes;
    };
    const QList<Case> cases = {
        {"equal names in two folders", {QStringLiteral("x:docs/readme.md"), QStringLiteral("x:src/readme.md")}, {},
         {QStringLiteral("x:docs/readme.md"), QStringLiteral("x:src/readme.md")}, 2},
        {"a folder entry", {QStringLiteral("x:docs")}, {}, {}, 0},
        {"a folder and a file", {QStringLiteral("x:docs"), QStringLiteral("x:a.txt")}, {}, {QStringLiteral("x:a.txt")}, 1},
        {"two archives interleaved",
         {QStringLiteral("y:b.txt"), QStringLiteral("x:a.txt"), QStringLiteral("y:c.txt")},
         {},
         {QStringLiteral("y:b.txt"), QStringLiteral("y:c.txt"), QStringLiteral("x:a.txt")},
         2},
        {"the same entry twice", {QStringLiteral("x:a.txt"), QStringLiteral("x:a.txt")}, {}, {QStringLiteral("x:a.txt"), QStringLiteral("x:a.txt")}, 1},
        {"no entries at all", {QStringLiteral("plain"), QStringLiteral("x:")}, {}, {}, 0},
        {"a stale copy of another size",
         {QStringLiteral("x:a.txt")},
         [](const QString &view) {
             QDir().mkpath(view);
             QFile stale(view + QStringLiteral("/a.txt"));
             ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
             stale.write("an older and longer text");
         },
         {QStringLiteral("x:a.txt")},
         1},
        {"a folder where the file belongs",
         {QStringLiteral("x:docs/readme.md")},
         [](const QString &view) { QDir().mkpath(view + QStringLiteral("/docs/readme.md/inside")); },
         {QStringLiteral("x:docs/readme.md")},
         1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TempTree archives;
        const QString x = pythonZip(archives(QStringLiteral("x.zip")), {QStringLiteral("a.txt"), QStringLiteral("docs/readme.md"),
                                                                       QStringLiteral("src/readme.md"), QStringLiteral("docs/")});
        const QString y = pythonZip(archives(QStringLiteral("y.zip")), {QStringLiteral("b.txt"), QStringLiteral("c.txt")});
        const QString plain = archives.file(QStringLiteral("plain.txt"), "p");
        if (c.before)
            c.before(viewOf(x));
        QList<QUrl> asked;
        for (const QString &item : c.asked) {
            if (item == QLatin1String("plain"))
                asked << localUrl(plain);
            else
                asked << entry(item.startsWith(u'x') ? x : y, item.mid(2));
        }
        const int before = ArchiveReader::extractCountForTesting();
        const Extracted answer = copies(asked);
        ASSERT_TRUE(answer.has_value()) << answer.error().localizedDescription().toStdString();
        QList<QUrl> expected;
        for (const QString &item : c.answered)
            expected << localUrl(viewOf(item.startsWith(u'x') ? x : y) + u'/' + item.mid(2));
        EXPECT_EQ(*answer, expected);
        EXPECT_EQ(ArchiveReader::extractCountForTesting() - before, c.passes);
        for (const QUrl &copy : *answer) {
            const QString path = platform::localPathOrEmpty(copy);
            EXPECT_TRUE(QFileInfo(path).isFile()) << path.toStdString();
            EXPECT_EQ(contentOf(path), platform::lastPathComponent(path) == QLatin1String("readme.md")
                                           ? path.section(u'/', -2).toUtf8()
                                           : platform::lastPathComponent(path).toUtf8());
        }
        EXPECT_TRUE(namesIn(stagingPath()).isEmpty()) << "every staging folder is gone";
    }
}

TEST_F(ArchiveViewCopies, OpeningOneEntryExtractsOnlyIt)
{
    const QString zip = pythonZip(tree(QStringLiteral("three.zip")),
                                  {QStringLiteral("one.txt"), QStringLiteral("two/two.txt"), QStringLiteral("three.txt")});
    const Extracted answer = copies({entry(zip, QStringLiteral("two/two.txt"))});
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(namesIn(viewOf(zip)), QStringList{QStringLiteral("two")});
    EXPECT_EQ(namesIn(viewOf(zip) + QStringLiteral("/two")), QStringList{QStringLiteral("two.txt")});
    EXPECT_TRUE(namesIn(stagingPath()).isEmpty());
}

TEST_F(ArchiveViewCopies, FailuresSayWhatWentWrongAndLeaveNoStagingFolder)
{
    const QString zip = pythonZip(tree(QStringLiteral("x.zip")), {QStringLiteral("a.txt")});
    const Extracted missing = copies({entry(zip, QStringLiteral("gone.txt"))});
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error().kind, Failure::Case::notFound);
    EXPECT_EQ(missing.error().localizedDescription(), QStringLiteral("This item is no longer in the archive."));

    // An entry declared bigger than the free space is refused before anything is written.
    const QString big = tree(QStringLiteral("big.zip"));
    python(QStringLiteral("import sys, zipfile\n"
                          "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:\n"
                          "    z.writestr('zeros.bin', b'\\0' * (32 << 20))\n"),
           {big});
    SpaceCalls small;
    small.freeBytes = [] { return qint64(80) << 20; };
    std::optional<InstalledCalls> installed(&small);
    const Extracted noRoom = copies({entry(big, QStringLiteral("zeros.bin"))});
    installed.reset();
    ASSERT_FALSE(noRoom.has_value());
    EXPECT_EQ(noRoom.error().kind, Failure::Case::writeFailed);
    EXPECT_TRUE(noRoom.error().localizedDescription().contains(QStringLiteral("space"))) << noRoom.error().localizedDescription().toStdString();
    EXPECT_FALSE(QFileInfo::exists(viewOf(big) + QStringLiteral("/zeros.bin")));
    EXPECT_TRUE(namesIn(stagingPath()).isEmpty()) << "the staging folder goes on every way out";
}

TEST_F(ArchiveViewCopies, TheAreaIsPrivateAndARootReplacedByALinkIsNeverWrittenThrough)
{
    const QString zip = pythonZip(tree(QStringLiteral("x.zip")), {QStringLiteral("a.txt")});
    ASSERT_TRUE(copies({entry(zip, QStringLiteral("a.txt"))}).has_value());
    for (const QString &folder : {rootPath(), stagingPath()}) {
        SCOPED_TRACE(folder.toStdString());
        EXPECT_EQ(modeOf(folder), 0700);
        EXPECT_EQ(QFileInfo(folder).ownerId(), ::geteuid());
    }
    const std::expected<QUrl, Failure> staging = ArchiveBrowser::makeStagingFolder();
    ASSERT_TRUE(staging.has_value());
    const QString stagingFolder = platform::localPathOrEmpty(*staging);
    EXPECT_EQ(modeOf(stagingFolder), 0700);
    EXPECT_EQ(platform::deletingLastPathComponent(stagingFolder), stagingPath());
    const QString uuid = platform::lastPathComponent(stagingFolder);
    EXPECT_EQ(uuid, uuid.toUpper());
    EXPECT_FALSE(QUuid::fromString(uuid).isNull());
    ArchiveBrowser::removeQuietly(*staging);
    EXPECT_FALSE(QFileInfo::exists(stagingFolder));

    // Someone put a link where the root was: nothing is read from or written through it.
    ArchiveBrowser::removeQuietly(ArchiveBrowser::temporaryRoot());
    const QString elsewhere = tree.dir(QStringLiteral("elsewhere"));
    ASSERT_EQ(::symlink(QFile::encodeName(elsewhere).constData(), QFile::encodeName(rootPath()).constData()), 0);
    const Extracted refused = copies({entry(zip, QStringLiteral("a.txt"))});
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().kind, Failure::Case::writeFailed);
    EXPECT_TRUE(refused.error().localizedDescription().contains(QStringLiteral("Archives")))
        << refused.error().localizedDescription().toStdString();
    EXPECT_TRUE(namesIn(elsewhere).isEmpty());
    EXPECT_TRUE(QFileInfo(rootPath()).isSymLink()) << "the link is left to the clean-up";
}

TEST_F(ArchiveViewCopies, TwoCopiesOfOneEntryAtOnceBothAnswerTheWholeFile)
{
    const QString source = makeSourceTree(tree);
    const QString zip = bsdtarArchive(source, tree(QStringLiteral("x.zip")), {QStringLiteral("--format"), QStringLiteral("zip")});
    QFuture<Extracted> one = ArchiveBrowser::shared().localCopies({entry(zip, QStringLiteral("big.bin"))});
    QFuture<Extracted> two = ArchiveBrowser::shared().localCopies({entry(zip, QStringLiteral("big.bin"))});
    ASSERT_TRUE(waitUntil([&] { return one.isFinished() && two.isFinished(); }, 60000));
    ASSERT_TRUE(one.result().has_value());
    ASSERT_TRUE(two.result().has_value());
    EXPECT_EQ(one.result(), two.result());
    EXPECT_EQ(contentOf(platform::localPathOrEmpty(one.result()->first())), contentOf(source + QStringLiteral("/big.bin")));
    EXPECT_TRUE(namesIn(stagingPath()).isEmpty());
}

TEST_F(ArchiveViewCopies, ThePasswordQuestionAnswersFromWhatTheRunKnows)
{
    const QString source = makeSourceTree(tree);
    const QString locked = encryptedZips(tree, source).first();
    const QString plain = pythonZip(tree(QStringLiteral("plain.zip")), {QStringLiteral("a.txt")});
    const QUrl lockedEntry = entry(locked, QStringLiteral("docs/notes.txt"));
    EXPECT_TRUE(ArchiveBrowser::shared().needsPassword(lockedEntry)) << "never listed";
    EXPECT_TRUE(ArchiveBrowser::shared().needsPassword(entry(plain, QStringLiteral("a.txt")))) << "never listed";
    EXPECT_FALSE(ArchiveBrowser::shared().needsPassword(localUrl(plain))) << "no entry URL";

    // Listing needs no password for a zip -P archive: its entries say they are encrypted.
    QCoro::Task<ArchiveBrowser::IndexResult> indexing = ArchiveBrowser::shared().index(localUrl(locked), false);
    bool listed = false;
    auto wait = [&](QCoro::Task<ArchiveBrowser::IndexResult> task) -> QCoro::Task<> {
        listed = (co_await std::move(task)).has_value();
    };
    QCoro::Task<> waiting = wait(std::move(indexing));
    ASSERT_TRUE(waitUntil([&] { return listed; }, 30000));
    ASSERT_TRUE(copies({entry(plain, QStringLiteral("a.txt"))}).has_value());
    EXPECT_TRUE(ArchiveBrowser::shared().needsPassword(lockedEntry)) << "an encrypted entry";
    EXPECT_TRUE(ArchiveBrowser::shared().needsPassword(entry(locked, QStringLiteral("docs/none.txt")))) << "an entry the index lacks";
    EXPECT_FALSE(ArchiveBrowser::shared().needsPassword(entry(plain, QStringLiteral("a.txt")))) << "a plain entry";

    // A preview asks nobody: without the password it gets nothing, and no prompt shows.
    int asked = 0;
    ArchiveBrowser::setPasswordPromptForTesting([&asked](const QUrl &, bool) -> std::optional<QString> {
        ++asked;
        return QStringLiteral("secret");
    });
    const Extracted unasked = copies({lockedEntry}, false);
    ASSERT_FALSE(unasked.has_value());
    EXPECT_EQ(unasked.error().kind, Failure::Case::passwordNeeded);
    EXPECT_EQ(asked, 0);

    const Extracted opened = copies({lockedEntry});
    ASSERT_TRUE(opened.has_value()) << opened.error().localizedDescription().toStdString();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(contentOf(platform::localPathOrEmpty(opened->first())), QByteArray("notes"));
    EXPECT_FALSE(ArchiveBrowser::shared().needsPassword(lockedEntry)) << "its password was typed";
}

TEST_F(ArchiveViewCopies, TheCleanUpRemovesOnlyThisUsersOldItemsAndNeverFollowsALink)
{
    ArchiveBrowser::removeStaleTemporaryFiles(std::chrono::hours(24));
    EXPECT_FALSE(QFileInfo::exists(rootPath())) << "no root: nothing happens";

    QDir().mkpath(rootPath());
    QDir().mkpath(stagingPath());
    const QString old = rootPath() + QStringLiteral("/oldkey");
    const QString recent = rootPath() + QStringLiteral("/recentkey");
    const QString stale = stagingPath() + QStringLiteral("/0C4D6E2A-0000-4000-8000-000000000000");
    QDir().mkpath(old + QStringLiteral("/view/docs"));
    QFile::copy(tree.file(QStringLiteral("f.txt"), "f"), old + QStringLiteral("/view/docs/f.txt"));
    QDir().mkpath(recent + QStringLiteral("/view"));
    QDir().mkpath(stale + QStringLiteral("/0"));
    // A link planted in the root, to a folder outside with something in it.
    const QString outside = tree.dir(QStringLiteral("outside"));
    tree.file(QStringLiteral("outside/keep.txt"), "k");
    const QString link = rootPath() + QStringLiteral("/planted");
    ASSERT_EQ(::symlink(QFile::encodeName(outside).constData(), QFile::encodeName(link).constData()), 0);
    const auto dated = [](const QString &path, const QString &when) {
        EXPECT_EQ(run(QStringLiteral("touch"), {QStringLiteral("-h"), QStringLiteral("-d"), when, path}).exitCode, 0);
    };
    dated(old, QStringLiteral("25 hours ago"));
    dated(recent, QStringLiteral("23 hours ago"));
    dated(stale, QStringLiteral("25 hours ago"));
    dated(link, QStringLiteral("25 hours ago"));

    ArchiveBrowser::removeStaleTemporaryFiles(std::chrono::hours(24));
    EXPECT_EQ(namesIn(rootPath()), QStringList{QStringLiteral("recentkey")});
    EXPECT_TRUE(namesIn(stagingPath()).isEmpty()) << "a staging folder an extraction never finished";
    EXPECT_EQ(namesIn(outside), QStringList{QStringLiteral("keep.txt")}) << "the link went, not what it led to";
}

TEST_F(ArchiveViewCopies, TheWorkFolderKeyIsTheHashOfThePathAndTheStamp)
{
    // FNV-1a of "/a/x.zip|0" and of the stamp's text, in base 36.
    const auto fnv = [](const QByteArray &bytes) {
        quint64 hash = 14695981039346656037ULL;
        for (const char byte : bytes)
            hash = (hash ^ quint8(byte)) * 1099511628211ULL;
        return QString::number(hash, 36);
    };
    EXPECT_EQ(ArchiveBrowser::workFolderKey(QStringLiteral("/a/x.zip"), std::nullopt), fnv("/a/x.zip|0"));
    const ArchiveBrowser::Stamp stamp{1234, 1559390400, 500, 77};
    EXPECT_EQ(ArchiveBrowser::workFolderKey(QStringLiteral("/a/x.zip"), stamp), fnv("/a/x.zip|1234-77-1559390400"));
    EXPECT_EQ(ArchiveBrowser::workFolderKey(QStringLiteral("/a/x.zip"), std::nullopt), QStringLiteral("bjgutw9g84sn"))
        << "a known value";
}

TEST_F(ArchiveViewCopies, AnEntrysHeadIsReadWithoutExtractingAnything)
{
    QByteArray big(300 * 1024, Qt::Uninitialized);
    for (qsizetype i = 0; i < big.size(); ++i)
        big[i] = char('a' + (i * 7) % 26);
    tree.file(QStringLiteral("src/big.txt"), big);
    tree.file(QStringLiteral("src/docs/short.txt"), "short");
    for (const char *format : {"zip", "gnutar"}) {
        SCOPED_TRACE(format);
        ArchiveBrowser::shared().clearForTesting();
        const QStringList options = QString::fromLatin1(format) == QLatin1String("zip")
            ? QStringList{QStringLiteral("--format"), QStringLiteral("zip")}
            : QStringList{QStringLiteral("--format"), QStringLiteral("gnutar"), QStringLiteral("-z")};
        const QString archive = bsdtarArchive(tree(QStringLiteral("src")), tree(QStringLiteral("head-%1.arc").arg(QLatin1String(format))), options);
        ASSERT_TRUE(finish(ArchiveBrowser::shared().index(localUrl(archive))).has_value());
        const int extractions = ArchiveReader::extractCountForTesting();

        const std::optional<ArchiveBrowser::EntryHead> head = finish(ArchiveBrowser::shared().entryHead(entry(archive, QStringLiteral("big.txt")), 65536));
        ASSERT_TRUE(head.has_value());
        EXPECT_TRUE(head->bytes == big.left(65536));
        EXPECT_EQ(head->item.size, big.size());
        EXPECT_EQ(head->item.url, entry(archive, QStringLiteral("big.txt")));
        const std::optional<ArchiveBrowser::EntryHead> whole = finish(ArchiveBrowser::shared().entryHead(entry(archive, QStringLiteral("docs/short.txt")), 65536));
        ASSERT_TRUE(whole.has_value());
        EXPECT_EQ(whole->bytes, QByteArray("short"));
        EXPECT_FALSE(finish(ArchiveBrowser::shared().entryHead(entry(archive, QStringLiteral("docs")), 65536)).has_value()) << "a folder";
        EXPECT_FALSE(finish(ArchiveBrowser::shared().entryHead(entry(archive, QStringLiteral("missing.txt")), 65536)).has_value());
        EXPECT_EQ(ArchiveReader::extractCountForTesting(), extractions);
        EXPECT_FALSE(QFileInfo::exists(viewOf(archive))) << "no view folder is made";
    }
}
