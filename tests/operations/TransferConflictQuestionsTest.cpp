// The transfer island's collision questions: one question at a time, choices applied to the
// remaining names, what the card says about the item already there, several callers, stray
// answers and the island while a question waits.

#include "operations/FileTransferService.h"
#include "platform/Paths.h"
#include "platform/TimeSource.h"

#include "support/QtPrinters.h"
#include "support/TestSupport.h"

#include <QtCore/QDir>
#include <QtCore/QScopeGuard>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

namespace wf {
inline void PrintTo(FileOperations::CollisionChoice choice, std::ostream *os)
{
    static const char *const names[] = {"keepBoth", "replace", "merge", "skip", "cancel"};
    *os << names[int(choice)];
}
} // namespace wf

using namespace wf;
using namespace wf::test;
using Choice = FileOperations::CollisionChoice;
using Answer = TransferConflictWaits::Answer;

namespace {

QString text(const char *latin)
{
    return QString::fromLatin1(latin);
}

/// What one call answered, once it returned.
struct Call {
    std::optional<QList<Choice>> answers;
};

QCoro::Task<> collect(QCoro::Task<QList<Choice>> asking, std::shared_ptr<Call> call, std::function<void()> returned)
{
    const QList<Choice> answers = co_await asking;
    call->answers = answers;
    if (returned)
        returned();
}

std::shared_ptr<Call> ask(FileTransferService &service, const QStringList &names, const QUrl &destination,
                          const QSet<QString> &mergeable = {}, std::function<void()> returned = {},
                          const QHash<QString, QUrl> &sources = {})
{
    auto call = std::make_shared<Call>();
    QCoro::Task<QList<Choice>> asking = service.askConflicts(names, destination, mergeable, sources);
    collect(std::move(asking), call, std::move(returned));
    return call;
}

/// The card, scripted: each question published is kept, then answered with the next pair.
class ScriptedAnswerer
{
public:
    ScriptedAnswerer(FileTransferService &service, QList<Answer> script)
        : m_service(service), m_spy(&service, &FileTransferService::pendingConflictChanged), m_script(std::move(script)),
          m_answeredAt(service.pendingConflict() ? -1 : 0) // a question already shown is answered too
    {
    }

    /// Answers questions until `done` holds; false when neither came in time, or a question
    /// came with nothing scripted for it.
    bool answerUntil(const std::function<bool()> &done)
    {
        while (!done()) {
            // A question counts once it was announced: a value set without its signal is a fault.
            if (!waitUntil([&] { return done() || (m_spy.count() > m_answeredAt && m_service.pendingConflict()); })) {
                ADD_FAILURE() << "no question came and the call did not return";
                return false;
            }
            if (done())
                break;
            asked.append(*m_service.pendingConflict());
            if (m_script.isEmpty()) {
                ADD_FAILURE() << "asked about " << asked.constLast().name.toStdString() << " with nothing scripted";
                return false;
            }
            const auto [choice, apply] = m_script.takeFirst();
            m_service.answerConflict(choice, apply);
            m_answeredAt = m_spy.count();
        }
        EXPECT_TRUE(m_script.isEmpty()) << m_script.size() << " scripted answers were not asked for";
        return true;
    }

    QList<TransferConflict> asked;

private:
    FileTransferService &m_service;
    QSignalSpy m_spy;
    QList<Answer> m_script;
    qsizetype m_answeredAt;
};

class ConflictQuestions : public ::testing::Test
{
public:
    void TearDown() override { drainPools(); }

    QUrl destination() const { return platform::fileUrl(platform::canonicalPath(tree.path())); }

    std::shared_ptr<platform::ManualTimeSource> time = std::make_shared<platform::ManualTimeSource>();
    FileTransferService service{time};
    TempTree tree;
};

// ---- Asking ---------------------------------------------------------------------------------------

struct Asked {
    QString name;
    int remaining;
    bool canMerge;
    friend bool operator==(const Asked &, const Asked &) = default;
    friend void PrintTo(const Asked &asked, std::ostream *os)
    {
        *os << asked.name.toStdString() << " remaining " << asked.remaining << (asked.canMerge ? " mergeable" : "");
    }
};

struct AskCase {
    const char *what;
    QStringList names;
    QSet<QString> mergeable;
    QList<Answer> script;
    QList<Choice> expected;
    QList<Asked> asked;
};

TEST_F(ConflictQuestions, AnswersOnePerNameInOrder)
{
    const QStringList abc{text("a"), text("b"), text("c")};
    const QStringList abcd{text("a"), text("b"), text("c"), text("d")};
    const QSet<QString> ac{text("a"), text("c")};
    const AskCase cases[] = {
        {"one name answered skip", {text("a")}, {}, {{Choice::skip, false}}, {Choice::skip}, {{text("a"), 0, false}}},
        {"replace applied to the remaining names", abc, {}, {{Choice::replace, true}},
         {Choice::replace, Choice::replace, Choice::replace}, {{text("a"), 2, false}}},
        {"cancel on the first of four", abcd, {}, {{Choice::cancel, false}},
         {Choice::cancel, Choice::cancel, Choice::cancel, Choice::cancel}, {{text("a"), 3, false}}},
        {"a sticky merge only answers mergeable names", abc, ac, {{Choice::merge, true}, {Choice::keepBoth, false}},
         {Choice::merge, Choice::keepBoth, Choice::merge}, {{text("a"), 2, true}, {text("b"), 1, false}}},
        {"remaining counts down to 0", abcd, {},
         {{Choice::skip, false}, {Choice::replace, false}, {Choice::keepBoth, false}, {Choice::skip, false}},
         {Choice::skip, Choice::replace, Choice::keepBoth, Choice::skip},
         {{text("a"), 3, false}, {text("b"), 2, false}, {text("c"), 1, false}, {text("d"), 0, false}}},
        {"a sticky skip over five names", {text("a"), text("b"), text("c"), text("d"), text("e")}, {},
         {{Choice::skip, true}}, QList<Choice>(5, Choice::skip), {{text("a"), 4, false}}},
        {"without apply the first sticky choice stays", abcd, ac,
         {{Choice::merge, true}, {Choice::replace, false}, {Choice::skip, false}},
         {Choice::merge, Choice::replace, Choice::merge, Choice::skip},
         {{text("a"), 3, true}, {text("b"), 2, false}, {text("d"), 0, false}}},
        {"with apply a later choice becomes the sticky one", abc, ac, {{Choice::merge, true}, {Choice::skip, true}},
         {Choice::merge, Choice::skip, Choice::skip}, {{text("a"), 2, true}, {text("b"), 1, false}}},
        {"cancel on the second of three", {text("x"), text("y"), text("z")}, {},
         {{Choice::keepBoth, false}, {Choice::cancel, false}}, {Choice::keepBoth, Choice::cancel, Choice::cancel},
         {{text("x"), 2, false}, {text("y"), 1, false}}},
        {"cancel applied to the remaining names ends the call too", abc, {}, {{Choice::cancel, true}},
         {Choice::cancel, Choice::cancel, Choice::cancel}, {{text("a"), 2, false}}},
    };
    for (const AskCase &c : cases) {
        SCOPED_TRACE(c.what);
        FileTransferService fresh{time};
        ScriptedAnswerer card(fresh, c.script);
        const std::shared_ptr<Call> call = ask(fresh, c.names, destination(), c.mergeable);
        ASSERT_TRUE(card.answerUntil([&] { return call->answers.has_value(); }));
        EXPECT_EQ(*call->answers, c.expected);

        QList<Asked> asked;
        QSet<QUuid> ids;
        for (const TransferConflict &question : card.asked) {
            asked.append({question.name, question.remaining, question.canMerge});
            ids.insert(question.id);
            EXPECT_EQ(question.destination, destination());
        }
        EXPECT_EQ(asked, c.asked);
        EXPECT_EQ(ids.size(), card.asked.size()) << "each question has a new id";
        EXPECT_FALSE(fresh.pendingConflict().has_value());
    }
}

TEST_F(ConflictQuestions, NoNamesAnswerAtOnce)
{
    QSignalSpy published(&service, &FileTransferService::pendingConflictChanged);
    const std::shared_ptr<Call> call = ask(service, {}, destination());
    ASSERT_TRUE(call->answers.has_value()) << "returned without waiting for the event loop";
    EXPECT_TRUE(call->answers->isEmpty());
    EXPECT_EQ(published.count(), 0);
}

// ---- The item already there ------------------------------------------------------------------------

struct Described {
    bool isDirectory = false;
    std::optional<qint64> size;
    std::optional<qint64> dateMSecs;
    friend bool operator==(const Described &, const Described &) = default;
    friend void PrintTo(const Described &d, std::ostream *os)
    {
        *os << (d.isDirectory ? "folder" : "file") << " size " << (d.size ? std::to_string(*d.size) : "none")
            << " date " << (d.dateMSecs ? std::to_string(*d.dateMSecs) : "none");
    }
};

Described described(const TransferConflict &question)
{
    if (question.existingDate) {
        EXPECT_EQ(question.existingDate->timeSpec(), Qt::UTC);
    }
    return {question.existingIsDirectory, question.existingSize,
            question.existingDate ? std::optional<qint64>(question.existingDate->toMSecsSinceEpoch()) : std::nullopt};
}

/// What `stat -c '%F %s %.3Y'` says of `name` (bytes) in `folder`, with every byte passed as
/// it is; nothing when stat fails. `asNobody` asks as uid 65534.
std::optional<Described> statOracle(const QString &folder, const QByteArray &name, bool asNobody = false)
{
    QString escaped;
    for (const char byte : name)
        escaped += QStringLiteral("\\0%1").arg(uint(uchar(byte)), 3, 8, QLatin1Char('0'));
    QStringList command{QStringLiteral("sh"), QStringLiteral("-c"),
                        QStringLiteral("stat -c '%F %s %.3Y' -- \"$1/$(printf '%b' \"$2\")\""), QStringLiteral("sh"), folder,
                        escaped};
    if (asNobody)
        command = QStringList{QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                              QStringLiteral("--clear-groups")}
                  + command;
    const ProcessResult stat = run(asNobody ? QStringLiteral("setpriv") : command.takeFirst(), command);
    if (stat.exitCode != 0)
        return std::nullopt;
    QStringList fields = QString::fromUtf8(stat.out).trimmed().split(u' ');
    const double mtime = fields.takeLast().toDouble();
    const qint64 size = fields.takeLast().toLongLong();
    const bool isDirectory = fields.join(u' ') == QStringLiteral("directory");
    return Described{isDirectory, isDirectory ? std::nullopt : std::optional<qint64>(size), qint64(std::llround(mtime * 1000))};
}

/// The first question `askConflicts` publishes about `name` in `folder`, answered skip.
std::optional<TransferConflict> firstQuestion(FileTransferService &service, const QUrl &folder, const QString &name)
{
    ScriptedAnswerer card(service, {{Choice::skip, false}});
    const std::shared_ptr<Call> call = ask(service, {name}, folder);
    if (!card.answerUntil([&] { return call->answers.has_value(); }) || card.asked.isEmpty())
        return std::nullopt;
    return card.asked.constFirst();
}

TEST_F(ConflictQuestions, DescribeTheExistingItemAsStatDoes)
{
    const QString file = tree.file(QStringLiteral("file.txt"), QByteArray("twelve bytes"));
    ASSERT_EQ(run(QStringLiteral("touch"), {QStringLiteral("-d"), QStringLiteral("2020-05-01 12:00:00.250"), file}).exitCode, 0);
    tree.dir(QStringLiteral("folder"));
    tree.symlink(QStringLiteral("link"), QStringLiteral("folder"));
    // A name that is not UTF-8: 'x' and the byte 0xE9.
    const QByteArray rawName("x\xE9");
    {
        const QByteArray path = QFile::encodeName(tree.path()) + '/' + rawName;
        FILE *raw = std::fopen(path.constData(), "w");
        ASSERT_NE(raw, nullptr);
        std::fputs("1234567", raw);
        std::fclose(raw);
    }
    // QDir cannot remove a name it cannot encode; the tree goes only without it.
    const auto removeRaw = qScopeGuard([&] { ::unlink((QFile::encodeName(tree.path()) + '/' + rawName).constData()); });
    const QString losslessName = platform::pathFromNative(rawName);
    // What that name shows as is a name of its own too: the text alone cannot tell them apart.
    tree.file(platform::displayText(losslessName), QByteArray("lookalike"));

    struct Case {
        const char *what;
        QString name;
        QByteArray oracleName; ///< what stat is asked about; empty: nothing may be known
        bool isDirectory;
        std::optional<qint64> size;
        bool hasDate;
    };
    const Case cases[] = {
        {"a 12-byte file", QStringLiteral("file.txt"), "file.txt", false, 12, true},
        {"a folder: its date, no size", QStringLiteral("folder"), "folder", true, std::nullopt, true},
        {"a link to a folder is a file of its own size", QStringLiteral("link"), "link", false, 6, true},
        {"a name with nothing there", QStringLiteral("missing"), {}, false, std::nullopt, false},
        {"a name that is not UTF-8, kept byte for byte", losslessName, rawName, false, 7, true},
        {"the same name as shown (U+FFFD) cannot be looked up", platform::displayText(losslessName), {}, false,
         std::nullopt, false},
        // It names the temporary folder itself, a folder with a date, were it looked up.
        {"a name that leaves the folder is not looked up", QStringLiteral("../") + QFileInfo(tree.path()).fileName(),
         {}, false, std::nullopt, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<TransferConflict> question = firstQuestion(service, destination(), c.name);
        ASSERT_TRUE(question.has_value());
        EXPECT_EQ(question->name, c.name);
        const Described seen = described(*question);
        EXPECT_EQ(seen.isDirectory, c.isDirectory);
        EXPECT_EQ(seen.size, c.size);
        EXPECT_EQ(seen.dateMSecs.has_value(), c.hasDate);
        if (!c.oracleName.isEmpty()) {
            const std::optional<Described> oracle = statOracle(tree.path(), c.oracleName);
            ASSERT_TRUE(oracle.has_value());
            EXPECT_EQ(seen, *oracle);
        }
    }
    // touch read the date as local time, as QDateTime does here; the card has milliseconds.
    const std::optional<TransferConflict> dated = firstQuestion(service, destination(), QStringLiteral("file.txt"));
    ASSERT_TRUE(dated && dated->existingDate);
    EXPECT_EQ(*dated->existingDate, QDateTime(QDate(2020, 5, 1), QTime(12, 0, 0, 250)));
}

TEST_F(ConflictQuestions, TheIncomingItemIsDescribedBesideTheExistingOne)
{
    tree.file(QStringLiteral("file.txt"), QByteArray("twelve bytes"));
    const QString incoming = tree.file(QStringLiteral("elsewhere/file.txt"), QByteArray("four"));
    tree.symlink(QStringLiteral("here"), tree.path());
    tree.file(QStringLiteral("twin/file.txt"), QByteArray("twelve bytes"));
    struct Case {
        const char *what;
        QString source;
        std::optional<qint64> incomingSize;
        bool sameItem;
    };
    const Case cases[] = {
        {"from another folder", incoming, 4, false},
        {"a copy into its own folder", tree(QStringLiteral("file.txt")), 12, true},
        {"the same item reached through a link to its folder", tree(QStringLiteral("here/file.txt")), 12, true},
        {"an equal file elsewhere is another item", tree(QStringLiteral("twin/file.txt")), 12, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedAnswerer card(service, {{Choice::skip, false}});
        const std::shared_ptr<Call> call = ask(service, {QStringLiteral("file.txt")}, destination(), {}, {},
                                               {{QStringLiteral("file.txt"), platform::fileUrl(c.source)}});
        ASSERT_TRUE(card.answerUntil([&] { return call->answers.has_value(); }) && !card.asked.isEmpty());
        const TransferConflict question = card.asked.constFirst();
        EXPECT_EQ(question.existingSize, 12);
        EXPECT_EQ(question.incoming, platform::fileUrl(c.source));
        EXPECT_EQ(question.incomingSize, c.incomingSize);
        EXPECT_TRUE(question.incomingDate.has_value());
        EXPECT_FALSE(question.incomingIsDirectory);
        EXPECT_EQ(question.sameItem, c.sameItem);
    }
}

// Run as uid 65534 by ExistingItemOutOfReach: asks about WF_ASK_NAME in WF_ASK_FOLDER and
// prints what the question says.
TEST_F(ConflictQuestions, DISABLED_AskAndPrint)
{
    const QString folder = qEnvironmentVariable("WF_ASK_FOLDER");
    const std::optional<TransferConflict> question
        = firstQuestion(service, platform::fileUrl(folder), qEnvironmentVariable("WF_ASK_NAME"));
    ASSERT_TRUE(question.has_value());
    const Described seen = described(*question);
    std::printf("WFRESULT %d %lld %lld\n", int(seen.isDirectory), seen.size ? (long long)*seen.size : -1LL,
                seen.dateMSecs ? (long long)*seen.dateMSecs : -1LL);
}

TEST_F(ConflictQuestions, ExistingItemOutOfReach)
{
    const NobodyRunner nobody;
    if (!nobody.skipReason().isEmpty())
        GTEST_SKIP() << qPrintable(nobody.skipReason());
    // A folder that uid 65534 may not search, holding the colliding file.
    const QString closed = nobody.folder() + QStringLiteral("/closed");
    ASSERT_TRUE(QDir().mkpath(closed));
    ASSERT_EQ(::chmod(QFile::encodeName(closed).constData(), 0700), 0);
    {
        QFile file(closed + QStringLiteral("/file.txt"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("twelve bytes");
    }
    ASSERT_TRUE(statOracle(closed, "file.txt").has_value()) << "this user sees the file";
    ASSERT_FALSE(statOracle(closed, "file.txt", /*asNobody*/ true).has_value()) << "uid 65534 does not";

    const ProcessResult child = nobody.runSelf(
        {QStringLiteral("--gtest_also_run_disabled_tests"),
         QStringLiteral("--gtest_filter=ConflictQuestions.DISABLED_AskAndPrint")},
        {{QStringLiteral("WF_ASK_FOLDER"), closed}, {QStringLiteral("WF_ASK_NAME"), QStringLiteral("file.txt")}});
    QByteArray result;
    for (const QByteArray &line : child.out.split('\n')) {
        if (line.startsWith("WFRESULT "))
            result = line.mid(9);
    }
    ASSERT_FALSE(result.isEmpty()) << child.out.constData() << child.err.constData();
    EXPECT_EQ(result, QByteArray("0 -1 -1")) << "a file of unknown size and date";
}

// ---- Several callers -------------------------------------------------------------------------------

TEST_F(ConflictQuestions, CallersAreServedFirstComeFirstServed)
{
    // What happened, in order: each question as it was published, each call as it returned.
    QStringList events;
    QObject::connect(&service, &FileTransferService::pendingConflictChanged, [&] {
        if (service.pendingConflict())
            events.append(QStringLiteral("ask ") + service.pendingConflict()->name);
    });
    const auto returned = [&](const char *call) { return [&events, call] { events.append(QStringLiteral("return ") + text(call)); }; };
    const std::shared_ptr<Call> first = ask(service, {text("a"), text("b")}, destination(), {}, returned("first"));
    const std::shared_ptr<Call> second = ask(service, {text("c"), text("d")}, destination(), {}, returned("second"));
    const std::shared_ptr<Call> third = ask(service, {text("e")}, destination(), {}, returned("third"));

    ASSERT_TRUE(waitUntil([&] { return service.pendingConflict().has_value(); }));
    EXPECT_EQ(service.pendingConflict()->name, text("a"));
    QTest::qWait(50); // time enough for a later call's look at the disk to come back
    EXPECT_EQ(events, QStringList{QStringLiteral("ask a")}) << "only the first call asks";

    // Applied to the remaining names, it answers b, and never c or d.
    ScriptedAnswerer card(service, {{Choice::replace, true}, {Choice::skip, false}, {Choice::keepBoth, false},
                                    {Choice::merge, false}});
    ASSERT_TRUE(card.answerUntil([&] { return first->answers && second->answers && third->answers; }));
    EXPECT_EQ(*first->answers, (QList<Choice>{Choice::replace, Choice::replace}));
    EXPECT_EQ(*second->answers, (QList<Choice>{Choice::skip, Choice::keepBoth}));
    EXPECT_EQ(*third->answers, QList<Choice>{Choice::merge});
    EXPECT_EQ(events, (QStringList{QStringLiteral("ask a"), QStringLiteral("return first"), QStringLiteral("ask c"),
                                   QStringLiteral("ask d"), QStringLiteral("return second"), QStringLiteral("ask e"),
                                   QStringLiteral("return third")}));
    QList<int> remaining;
    for (const TransferConflict &question : card.asked)
        remaining.append(question.remaining);
    EXPECT_EQ(remaining, (QList<int>{1, 1, 0, 0})) << "each call counts its own names";
}

TEST_F(ConflictQuestions, ACallAfterTheOthersAsksAtOnce)
{
    // The turn is free again once every caller returned.
    ScriptedAnswerer card(service, {{Choice::skip, true}});
    const std::shared_ptr<Call> first = ask(service, {text("a"), text("b")}, destination());
    ASSERT_TRUE(card.answerUntil([&] { return first->answers.has_value(); }));
    QTest::qWait(10);
    ScriptedAnswerer laterCard(service, {{Choice::replace, false}});
    const std::shared_ptr<Call> later = ask(service, {text("c")}, destination());
    ASSERT_TRUE(laterCard.answerUntil([&] { return later->answers.has_value(); }));
    EXPECT_EQ(*later->answers, QList<Choice>{Choice::replace}) << "the first call's sticky skip is its own";
}

TEST_F(ConflictQuestions, AServiceThatGoesAwayAnswersCancel)
{
    auto doomed = std::make_unique<FileTransferService>(time);
    const std::shared_ptr<Call> asking = ask(*doomed, {text("a"), text("b")}, destination());
    const std::shared_ptr<Call> waiting = ask(*doomed, {text("c")}, destination());
    const std::shared_ptr<Call> reading = ask(*doomed, {text("d")}, destination());
    ASSERT_TRUE(waitUntil([&] { return doomed->pendingConflict().has_value(); }));
    doomed.reset();
    ASSERT_TRUE(waitUntil([&] { return asking->answers && waiting->answers && reading->answers; }));
    EXPECT_EQ(*asking->answers, (QList<Choice>{Choice::cancel, Choice::cancel}));
    EXPECT_EQ(*waiting->answers, QList<Choice>{Choice::cancel});
    EXPECT_EQ(*reading->answers, QList<Choice>{Choice::cancel});
}

// ---- Stray answers ---------------------------------------------------------------------------------

TEST_F(ConflictQuestions, AnAnswerWithNothingAskedChangesNothing)
{
    QSignalSpy published(&service, &FileTransferService::pendingConflictChanged);
    QSignalSpy island(&service, &FileTransferService::islandStateChanged);
    service.answerConflict(Choice::replace, true);
    EXPECT_EQ(published.count(), 0);
    EXPECT_EQ(island.count(), 0);

    // Nor is it kept for the next question.
    const std::shared_ptr<Call> call = ask(service, {text("a")}, destination());
    ASSERT_TRUE(waitUntil([&] { return service.pendingConflict().has_value(); }));
    QTest::qWait(20);
    EXPECT_FALSE(call->answers.has_value());
    service.answerConflict(Choice::skip, false);
    ASSERT_TRUE(call->answers.has_value());
    EXPECT_EQ(*call->answers, QList<Choice>{Choice::skip});
}

TEST_F(ConflictQuestions, ASecondAnswerToOneQuestionIsIgnored)
{
    {
        SCOPED_TRACE("one name");
        const std::shared_ptr<Call> call = ask(service, {text("a")}, destination());
        ASSERT_TRUE(waitUntil([&] { return service.pendingConflict().has_value(); }));
        service.answerConflict(Choice::skip, false);
        service.answerConflict(Choice::replace, false);
        ASSERT_TRUE(call->answers.has_value());
        EXPECT_EQ(*call->answers, QList<Choice>{Choice::skip});
    }
    {
        SCOPED_TRACE("the second answer does not answer the next name");
        QTest::qWait(10);
        const std::shared_ptr<Call> call = ask(service, {text("a"), text("b")}, destination());
        ASSERT_TRUE(waitUntil([&] { return service.pendingConflict().has_value(); }));
        service.answerConflict(Choice::skip, false);
        service.answerConflict(Choice::replace, true);
        ScriptedAnswerer card(service, {{Choice::keepBoth, false}});
        ASSERT_TRUE(card.answerUntil([&] { return call->answers.has_value(); }));
        EXPECT_EQ(*call->answers, (QList<Choice>{Choice::skip, Choice::keepBoth}));
        ASSERT_EQ(card.asked.size(), 1);
        EXPECT_EQ(card.asked.constFirst().name, text("b"));
    }
}

// ---- The island ------------------------------------------------------------------------------------

TEST_F(ConflictQuestions, AWaitingQuestionShowsTheIsland)
{
    QList<bool> shown;
    QObject::connect(&service, &FileTransferService::islandStateChanged, [&] { shown.append(service.islandState()); });
    const std::shared_ptr<Call> call = ask(service, {text("a")}, destination());
    ASSERT_TRUE(waitUntil([&] { return service.pendingConflict().has_value(); }));
    EXPECT_TRUE(service.islandState());
    EXPECT_TRUE(service.operations().isEmpty());
    time->advanceBy(std::chrono::minutes(10));
    QTest::qWait(20);
    EXPECT_TRUE(service.islandState()) << "no timer ends a question";

    service.answerConflict(Choice::skip, false);
    EXPECT_FALSE(service.islandState()) << "hidden as soon as the answer clears the question";
    EXPECT_EQ(shown, (QList<bool>{true, false}));
    EXPECT_TRUE(call->answers.has_value());
}

} // namespace
