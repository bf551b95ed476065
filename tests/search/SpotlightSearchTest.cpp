// Searches that read files: what a text file, a PDF, tags, birth times and links answer, where a
// search looks (the index's rows or a walk), how batches are read, and how gathering ends.

#include "platform/Paths.h"
#include "platform/TagAttribute.h"
#include "search/IndexCrawler.h"
#include "search/SearchIndex.h"
#include "search/SpotlightSearch.h"
#include "support/IndexRows.h"
#include "support/TestSupport.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <future>

using namespace wf;
using namespace wf::test;

namespace {

class SpotlightSearchTest : public testing::Test
{
protected:
    void SetUp() override { SearchIndex::shared().resetForTesting(); }
    void TearDown() override
    {
        drainPools();
        SpotlightSearch::setBeforeReadHookForTesting({});
        SpotlightSearch::setToolsForTesting({}, {}, std::chrono::milliseconds(0));
        IndexCrawler::setBeforeListHookForTesting({});
        SearchIndex::shared().resetForTesting();
    }

    struct Outcome {
        QStringList paths; ///< relative to the root given, sorted
        int ready = 0;
        int count = 0;
    };

    /// Every record a search gives, read to the end after it is ready.
    static Outcome gatherAll(const QString &text, const std::optional<QString> &scope, const SearchOptions &options,
                             const QString &root)
    {
        Outcome outcome;
        SpotlightSearch search(text, scope ? std::optional<QUrl>(platform::fileUrl(*scope)) : std::nullopt, options, 500,
                               [&outcome] { ++outcome.ready; });
        EXPECT_TRUE(waitUntil([&] { return outcome.ready > 0; }, 30000)) << "the search never ended";
        EXPECT_FALSE(search.isGathering());
        outcome.count = search.resultCount();
        for (QList<FileItem> batch = search.nextBatch(); !batch.isEmpty(); batch = search.nextBatch()) {
            for (const FileItem &item : batch)
                outcome.paths << platform::localPathOrEmpty(item.url).mid(root.size() + 1);
        }
        outcome.paths.sort();
        return outcome;
    }

    static QString canonical(const TempTree &tree) { return platform::resolvingSymlinks(tree.path()); }
};

void setTags(const QString &path, const QString &tags)
{
    const ProcessResult result = run(QStringLiteral("setfattr"), {QStringLiteral("-n"), QStringLiteral("user.xdg.tags"),
                                                                   QStringLiteral("-v"), tags, path});
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
}

QByteArray utf16WithMark(const QString &text)
{
    QByteArray bytes("\xFF\xFE", 2);
    for (const QChar c : text) {
        bytes.append(char(c.unicode() & 0xFF));
        bytes.append(char(c.unicode() >> 8));
    }
    return bytes;
}

SearchOptions hidden(SearchOptions options = {})
{
    options.includeHidden = true;
    return options;
}

} // namespace

TEST_F(SpotlightSearchTest, FilesAnswerForTheirTextTagsAuthorsAndNames)
{
    if (!hasProgram(QStringLiteral("setfattr")) || !hasProgram(QStringLiteral("pdftotext")))
        GTEST_SKIP() << "needs setfattr and poppler-utils";
    TempTree tree;
    const QString root = canonical(tree);
    tree.file(QStringLiteral("cv.txt"), "Mon R\xc3\xa9sum\xc3\xa9 complet\n");
    tree.file(QStringLiteral("utf16.txt"), utf16WithMark(QStringLiteral("Gazpacho soup")));
    tree.file(QStringLiteral("blob.bin"), QByteArray("\x00\x01gazpacho\x00\x02", 12));
    ASSERT_TRUE(QFile::copy(QStringLiteral(WF_SOURCE_DIR "/tests/search/data/harvest.pdf"), tree("harvest.pdf")));
    setTags(tree.file(QStringLiteral("red.txt"), "plain"), QStringLiteral("Red,Work"));
    tree.symlink(QStringLiteral("link-to-cv.txt"), tree("cv.txt"));
    tree.file(QStringLiteral(".secret/notes.txt"), "gazpacho");
    tree.file(QStringLiteral(".hidden-gazpacho.txt"), "x");
    tree.file(QStringLiteral("sub/deep-gazpacho.txt"), "x");

    SearchOptions red;
    red.tags = {QStringLiteral("Work")};
    SearchOptions here;
    here.currentFolderOnly = true;
    SearchOptions contents;
    contents.matchContents = true;
    struct Case {
        const char *name;
        QString text;
        SearchOptions options;
        QStringList found;
    };
    const Case cases[] = {
        {"accents and case are folded", QStringLiteral("contents:resume"), {}, {"cv.txt"}},
        {"a word inside files with the switch", QStringLiteral("Résumé"), contents, {"cv.txt"}},
        {"UTF-16 behind its mark; no binary file", QStringLiteral("contents:GAZPACHO"), {}, {"utf16.txt"}},
        {"a hidden folder is read when asked", QStringLiteral("contents:gazpacho"), hidden(), {".secret/notes.txt", "utf16.txt"}},
        {"a PDF's text", QStringLiteral("contents:harvest"), {}, {"harvest.pdf"}},
        {"a PDF's author", QStringLiteral("author:smith"), {}, {"harvest.pdf"}},
        {"another author", QStringLiteral("author:jones"), {}, {}},
        {"a tag field", QStringLiteral("tag:Red"), {}, {"red.txt"}},
        {"a tag in other letters", QStringLiteral("tag:red"), {}, {"red.txt"}},
        {"the options' tags", QString(), red, {"red.txt"}},
        {"a tag nobody has", QStringLiteral("tag:Blue"), {}, {}},
        {"a link by its name", QStringLiteral("link-to"), {}, {"link-to-cv.txt"}},
        {"names: no hidden name", QStringLiteral("gazpacho"), {}, {"sub/deep-gazpacho.txt"}},
        {"names with hidden files", QStringLiteral("gazpacho"), hidden(), {".hidden-gazpacho.txt", "sub/deep-gazpacho.txt"}},
        {"the folder's own children", QStringLiteral("gazpacho"), hidden(here), {".hidden-gazpacho.txt"}},
        {"the folder's own visible children", QStringLiteral("gazpacho"), here, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(gatherAll(c.text, root, c.options, root).paths, c.found);
    }
}

TEST_F(SpotlightSearchTest, BirthTimesAnswerCreationDates)
{
    TempTree tree;
    const QString root = canonical(tree);
    const QString file = tree.file(QStringLiteral("new.txt"), "x");
    const ProcessResult birth = run(QStringLiteral("stat"), {QStringLiteral("-c"), QStringLiteral("%W"), file});
    if (birth.exitCode != 0 || birth.out.trimmed() == "0" || birth.out.trimmed() == "-")
        GTEST_SKIP() << "this file system keeps no birth times";
    const QDateTime born = QDateTime::fromSecsSinceEpoch(birth.out.trimmed().toLongLong());
    if (born.date() != QDate::currentDate())
        GTEST_SKIP() << "the day turned while the test ran";
    EXPECT_EQ(gatherAll(QStringLiteral("created:today"), root, {}, root).paths, QStringList{"new.txt"});
    EXPECT_EQ(gatherAll(QStringLiteral("created:<2000-01-01"), root, {}, root).paths, QStringList{});
}

TEST_F(SpotlightSearchTest, ContentsAndTagsAgreeWithGrepAndGetfattr)
{
    if (!hasProgram(QStringLiteral("rg")) || !hasProgram(QStringLiteral("getfattr")))
        GTEST_SKIP() << "needs ripgrep and getfattr";
    TempTree tree;
    const QString root = canonical(tree);
    for (int i = 0; i < 2000; ++i) {
        const QString name = QStringLiteral("d%1/f%2.txt").arg(i % 20).arg(i, 4, 10, QLatin1Char('0'));
        QByteArray text = "lorem ipsum dolor sit amet " + QByteArray::number(i) + "\n";
        if (i % 7 == 0)
            text += i % 2 ? "the ZEPHYR blows\n" : "a zephyr\n";
        if (i % 11 == 0)
            text += "zephyrs plural\n";
        const QString path = tree.file(name, text);
        QStringList tags;
        if (i % 5 == 0)
            tags << QStringLiteral("Red");
        if (i % 3 == 0)
            tags << QStringLiteral("Blue");
        if (!tags.isEmpty()) {
            ASSERT_TRUE(platform::TagAttribute::write(*platform::nativePath(path), tags).has_value());
        }
    }

    const ProcessResult grep = run(QStringLiteral("rg"), {QStringLiteral("-l"), QStringLiteral("-i"), QStringLiteral("-F"),
                                                         QStringLiteral("zephyr"), root});
    QStringList expected;
    for (const QByteArray &line : grep.out.split('\n')) {
        if (!line.isEmpty())
            expected << QString::fromUtf8(line).mid(root.size() + 1);
    }
    expected.sort();
    ASSERT_FALSE(expected.isEmpty());
    EXPECT_EQ(gatherAll(QStringLiteral("contents:zephyr"), root, {}, root).paths, expected);

    const ProcessResult attributes =
        run(QStringLiteral("getfattr"), {QStringLiteral("-R"), QStringLiteral("-n"), QStringLiteral("user.xdg.tags"),
                                         QStringLiteral("--absolute-names"), root});
    QStringList tagged;
    QString current;
    for (const QByteArray &line : attributes.out.split('\n')) {
        if (line.startsWith("# file: "))
            current = QString::fromUtf8(line.mid(8));
        else if (line.startsWith("user.xdg.tags=") && QString::fromUtf8(line.mid(15).chopped(1)).split(u',').contains(u"Red"))
            tagged << current.mid(root.size() + 1);
    }
    tagged.sort();
    ASSERT_EQ(tagged.size(), 400);
    SearchOptions red;
    red.tags = {QStringLiteral("Red")};
    EXPECT_EQ(gatherAll(QString(), root, red, root).paths, tagged);
}

TEST_F(SpotlightSearchTest, AnIndexedScopeIsReadFromTheIndexAndAnyOtherIsWalked)
{
    TempTree indexed;
    TempTree outside;
    const QString root = canonical(indexed);
    const QString other = canonical(outside);
    indexed.file(QStringLiteral("docs/report.txt"), "x");
    outside.file(QStringLiteral("report-elsewhere.txt"), "x");
    SearchIndex::shared().setSnapshotForTesting(std::make_shared<const FileIndex>(
        buildIndex({root}, {{root + QStringLiteral("/docs/report.txt"), false, 1, 1'700'000'000}})));
    std::atomic<int> listings = 0;
    IndexCrawler::setBeforeListHookForTesting([&listings](const QByteArray &) { ++listings; });

    EXPECT_EQ(gatherAll(QStringLiteral("report"), root, {}, root).paths, QStringList{"docs/report.txt"});
    EXPECT_EQ(listings.load(), 0) << "the index answered for its own folder";

    EXPECT_EQ(gatherAll(QStringLiteral("report"), other, {}, other).paths, QStringList{"report-elsewhere.txt"});
    EXPECT_GT(listings.load(), 0) << "a folder the index does not hold is walked";

    listings = 0;
    EXPECT_EQ(gatherAll(QStringLiteral("report"), std::nullopt, {}, root).paths, QStringList{"docs/report.txt"})
        << "the whole computer is every row of the index";
    EXPECT_EQ(listings.load(), 0);
}

TEST_F(SpotlightSearchTest, WithoutAnIndexTheHomeFolderIsWalked)
{
    const QString home = platform::resolvingSymlinks(QDir::homePath());
    TempTree tree; // in the sandbox, which is this process's home
    ASSERT_TRUE(platform::isSameOrInside(canonical(tree), home));
    const QString file = tree.file(QStringLiteral("quokka-sighting.txt"), "x");
    const Outcome outcome = gatherAll(QStringLiteral("quokka-sighting"), std::nullopt, {}, home);
    EXPECT_EQ(outcome.paths, QStringList{file.mid(home.size() + 1)});
}

TEST_F(SpotlightSearchTest, BatchesSkipDuplicatesAndHiddenNamesAndEndEmpty)
{
    TempTree tree;
    const QString root = canonical(tree);
    // Newest first: the names are given times in that order.
    const QStringList names = {QStringLiteral(".a-x"), QStringLiteral("b-x"), QStringLiteral(".c-x"), QStringLiteral("d-x")};
    for (int i = 0; i < names.size(); ++i) {
        const QString path = tree.file(names[i], "x");
        run(QStringLiteral("touch"), {QStringLiteral("-d"), QStringLiteral("@%1").arg(1'700'000'000 - i * 100), path});
    }
    int ready = 0;
    SpotlightSearch search(QStringLiteral("x"), platform::fileUrl(root), {}, 2, [&ready] { ++ready; });
    ASSERT_TRUE(waitUntil([&] { return ready == 1; }, 30000));
    EXPECT_EQ(search.resultCount(), 4) << "hidden names are counted";
    const QList<FileItem> first = search.nextBatch();
    ASSERT_EQ(first.size(), 2) << "the batch is topped up past hidden names";
    EXPECT_EQ(first[0].name, u"b-x");
    EXPECT_EQ(first[1].name, u"d-x");
    EXPECT_EQ(search.cursor(), 4);
    EXPECT_TRUE(search.nextBatch().isEmpty());
    EXPECT_EQ(search.cursor(), search.resultCount());

    // One file reached through a link and itself: once, under the path read first.
    TempTree twice;
    const QString twiceRoot = canonical(twice);
    const QString target = twice.file(QStringLiteral("memo-target.txt"), "x");
    const QString link = twice.symlink(QStringLiteral("memo-link.txt"), target);
    run(QStringLiteral("touch"), {QStringLiteral("-d"), QStringLiteral("@1600000000"), target});
    run(QStringLiteral("touch"), {QStringLiteral("-h"), QStringLiteral("-d"), QStringLiteral("@1700000000"), link});
    EXPECT_EQ(gatherAll(QStringLiteral("memo"), twiceRoot, {}, twiceRoot).paths, QStringList{"memo-link.txt"});

    int zeroReady = 0;
    SpotlightSearch none(QStringLiteral("x"), platform::fileUrl(root), {}, 0, [&zeroReady] { ++zeroReady; });
    ASSERT_TRUE(waitUntil([&] { return zeroReady == 1; }, 30000));
    EXPECT_TRUE(none.nextBatch().isEmpty());
    EXPECT_EQ(none.cursor(), 0) << "a batch of no records moves nothing";
}

namespace {

class EndsTwice : public SpotlightSearch
{
public:
    using SpotlightSearch::SpotlightSearch;
    void endAgain() { finishGathering(); }
};

} // namespace

TEST_F(SpotlightSearchTest, StoppingAndEndingTwiceCallNothingMore)
{
    TempTree tree;
    const QString root = canonical(tree);
    tree.file(QStringLiteral("held-x.txt"), "x");
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> reading = false;
    SpotlightSearch::setBeforeReadHookForTesting([&](const QString &) {
        reading = true;
        released.wait();
    });
    int ready = 0;
    {
        SpotlightSearch search(QStringLiteral("held"), platform::fileUrl(root), {}, 10, [&ready] { ++ready; });
        ASSERT_TRUE(waitUntil([&] { return reading.load(); }, 30000));
        search.stop();
        release.set_value();
        drainPools();
        QCoreApplication::processEvents();
        EXPECT_EQ(ready, 0) << "no ready after stop()";
        EXPECT_TRUE(search.isGathering());
    }
    SpotlightSearch::setBeforeReadHookForTesting({});

    EndsTwice twice(QStringLiteral("held"), platform::fileUrl(root), {}, 10, [&ready] { ++ready; });
    ASSERT_TRUE(waitUntil([&] { return ready == 1; }, 30000));
    twice.endAgain();
    QCoreApplication::processEvents();
    EXPECT_EQ(ready, 1);
}

TEST_F(SpotlightSearchTest, ProgressComesAtMostEveryHalfSecondThenOneReady)
{
    TempTree tree;
    const QString root = canonical(tree);
    for (int i = 0; i < 5000; ++i)
        tree.file(QStringLiteral("d%1/item-%2.txt").arg(i % 50).arg(i), "x");
    SpotlightSearch::setBeforeReadHookForTesting([](const QString &) { QThread::usleep(2000); });
    QElapsedTimer clock;
    clock.start();
    QList<qint64> progressAt;
    QList<int> sizes;
    qint64 readyAt = -1;
    int ready = 0;
    SpotlightSearch search(QStringLiteral("item"), platform::fileUrl(root), {}, 500, [&] {
        ++ready;
        readyAt = clock.elapsed();
    });
    search.setOnProgress([&] {
        progressAt.append(clock.elapsed());
        sizes.append(int(search.gatheredSoFar(100).size()));
        EXPECT_TRUE(search.isGathering());
    });
    ASSERT_TRUE(waitUntil([&] { return ready > 0; }, 120000));
    QCoreApplication::processEvents();
    EXPECT_EQ(ready, 1);
    EXPECT_EQ(search.resultCount(), 5000);
    ASSERT_FALSE(progressAt.isEmpty()) << "a search of many seconds shows what it found";
    for (qsizetype i = 1; i < progressAt.size(); ++i)
        EXPECT_GE(progressAt[i] - progressAt[i - 1], 495) << "progress " << i;
    EXPECT_GE(readyAt, progressAt.last());
    for (const int size : sizes)
        EXPECT_TRUE(size > 0 && size <= 100);
}

TEST_F(SpotlightSearchTest, AScopeThatCannotBeReadEndsWithNothing)
{
    TempTree tree;
    for (const QString &scope : {tree("missing"), tree.file(QStringLiteral("a-file.txt"), "x")}) {
        SCOPED_TRACE(scope.toStdString());
        const Outcome outcome = gatherAll(QStringLiteral("a"), scope, {}, tree.path());
        EXPECT_EQ(outcome.ready, 1);
        EXPECT_TRUE(outcome.paths.isEmpty());
    }
    int ready = 0;
    SpotlightSearch server(QStringLiteral("a"), QUrl(QStringLiteral("sftp://host/x")), {}, 10, [&ready] { ++ready; });
    EXPECT_TRUE(waitUntil([&] { return ready == 1; }, 30000));
    EXPECT_EQ(server.resultCount(), 0);
}

TEST_F(SpotlightSearchTest, AHangingPdfReaderIsKilledAndTheSearchEnds)
{
    TempTree tree;
    const QString root = canonical(tree);
    ASSERT_TRUE(QFile::copy(QStringLiteral(WF_SOURCE_DIR "/tests/search/data/harvest.pdf"), tree("harvest.pdf")));
    const QString script = tree.file(QStringLiteral("tools/stuck"), "#!/bin/sh\nexec sleep 120\n");
    QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    SpotlightSearch::setToolsForTesting(script, script, std::chrono::milliseconds(300));
    const Outcome outcome = gatherAll(QStringLiteral("contents:harvest"), root + QStringLiteral(""), {}, root);
    EXPECT_EQ(outcome.ready, 1);
    EXPECT_TRUE(outcome.paths.isEmpty()) << "a PDF whose text could not be read holds none";
}
