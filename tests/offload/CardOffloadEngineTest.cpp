#include "operations/CardOffloadEngine.h"

#include "offload/MHL.h"
#include "operations/ChunkedCopier.h"
#include "platform/Paths.h"
#include "offload/OffloadTestFiles.h"
#include "support/CardVolume.h"
#include "support/ChildTest.h"
#include "support/FatVolume.h"
#include "support/QtPrinters.h"
#include "support/TestSupport.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTimeZone>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace wf;
using namespace wf::CardOffloadEngine;

namespace {

/// Goes on until `stopAfter` questions were answered (never when negative).
class Counting : public Control
{
public:
    explicit Counting(int stopAfter = -1) : m_stopAfter(stopAfter) { }
    bool shouldContinue() override { return m_stopAfter < 0 || m_asked++ < m_stopAfter; }
    std::atomic<bool> stop{false};

private:
    int m_stopAfter;
    int m_asked = 0;
};

class Flag : public Control
{
public:
    bool shouldContinue() override { return !stop.load(); }
    std::atomic<bool> stop{false};
};

/// The path a descriptor of this process names.
QString pathOf(int fd)
{
    return QFileInfo(QStringLiteral("/proc/self/fd/%1").arg(fd)).symLinkTarget();
}

/// Swaps a calls layer in for one test.
class ScopedCalls
{
public:
    explicit ScopedCalls(ChunkedCopier::Calls *calls) { ChunkedCopier::Calls::setShared(calls); }
    ~ScopedCalls() { ChunkedCopier::Calls::setShared(nullptr); }
};

using test::pattern;

QStringList leftovers(const QString &folder)
{
    return QString::fromUtf8(test::run(QStringLiteral("find"), {folder, QStringLiteral("-name"), QStringLiteral("*.wfoffload")}).out)
        .split(u'\n', Qt::SkipEmptyParts);
}

bool sameBytes(const QString &a, const QString &b)
{
    return test::run(QStringLiteral("cmp"), {a, b}).exitCode == 0;
}

struct Recorded {
    std::vector<Event> events;
    Progress progress() { return [this](const Event &event) { events.push_back(event); }; }
    std::vector<int> indexes(Event::Kind kind) const
    {
        std::vector<int> found;
        for (const Event &event : events) {
            if (event.kind == kind)
                found.push_back(event.index);
        }
        return found;
    }
    qint64 bytes() const
    {
        qint64 sum = 0;
        for (const Event &event : events) {
            if (event.kind == Event::Kind::bytes)
                sum += event.bytes;
        }
        return sum;
    }
    std::optional<bool> finished(int index) const
    {
        for (const Event &event : events) {
            if (event.kind == Event::Kind::finished && event.index == index)
                return event.ok;
        }
        return std::nullopt;
    }
};

QStringList paths(const QList<File> &files)
{
    QStringList found;
    for (const File &file : files)
        found << file.path;
    return found;
}

QStringList paths(const QList<MHL::Entry> &entries)
{
    QStringList found;
    for (const MHL::Entry &entry : entries)
        found << entry.path;
    return found;
}

} // namespace

TEST(CardOffloadFiles, ListsOnlyTheCardsOwnFilesInNaturalOrder)
{
    test::TempTree card;
    card.file(QStringLiteral("DCIM/100CANON/IMG_10.JPG"), "ten");
    card.file(QStringLiteral("DCIM/100CANON/IMG_2.JPG"), "two");
    card.file(QStringLiteral("._IMG_2.JPG"), "fork");
    card.file(QStringLiteral(".Trashes/501/IMG_9.JPG"), "gone");
    card.file(QStringLiteral(".Trash-1000/files/IMG_8.JPG"), "gone");
    card.file(QStringLiteral(".thumbs/a.dat"), "thumb");
    card.symlink(QStringLiteral("DCIM/100CANON/LINK.JPG"), QStringLiteral("IMG_2.JPG"));
    card.symlink(QStringLiteral("DCIM/outside"), QStringLiteral("/etc"));

    const QList<File> listed = CardOffloadEngine::files(card.path());
    EXPECT_EQ(paths(listed), (QStringList{QStringLiteral(".thumbs/a.dat"), QStringLiteral("DCIM/100CANON/IMG_2.JPG"),
                                          QStringLiteral("DCIM/100CANON/IMG_10.JPG")}));
    ASSERT_EQ(listed.size(), 3);
    EXPECT_EQ(listed[1].source, card(QStringLiteral("DCIM/100CANON/IMG_2.JPG")));
    EXPECT_EQ(listed[1].size, 3);
    EXPECT_EQ(listed[1].modified, QFileInfo(listed[1].source).lastModified().toUTC());
    EXPECT_TRUE(CardOffloadEngine::files(card(QStringLiteral("missing"))).isEmpty());
}

TEST(CardOffloadRun, EveryDestinationHoldsTheCardsBytesWithItsDates)
{
    test::TempTree card, target;
    card.file(QStringLiteral("DCIM/100CANON/IMG_0001.JPG"), pattern(5 * 1024 * 1024 + 3, 1));
    card.file(QStringLiteral("DCIM/100CANON/IMG_0002.CR3"), pattern(4096, 2));
    card.file(QStringLiteral("DCIM/100CANON/EMPTY.TXT"), {});
    card.file(QStringLiteral("MISC/notes.xml"), "<x/>");
    QFile::setPermissions(card(QStringLiteral("MISC/notes.xml")), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
    const QDateTime old = QDateTime::fromSecsSinceEpoch(1'600'000'000, QTimeZone::utc());
    for (const QString &path : {QStringLiteral("DCIM/100CANON/IMG_0001.JPG"), QStringLiteral("MISC/notes.xml")}) {
        QFile file(card(path));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(old, QFileDevice::FileModificationTime));
    }
    const QStringList destinations{target.dir(QStringLiteral("a")), target.dir(QStringLiteral("b")), target.dir(QStringLiteral("c"))};

    for (OffloadChecksum checksum : {OffloadChecksum::xxHash64, OffloadChecksum::md5, OffloadChecksum::sha1}) {
        SCOPED_TRACE(rawValue(checksum).toStdString());
        for (const QString &folder : destinations)
            QDir(folder).removeRecursively(), QDir().mkpath(folder);
        const QList<File> files = CardOffloadEngine::files(card.path());
        Recorded recorded;
        Counting control;
        const QDateTime start = QDateTime::currentDateTimeUtc();
        const Result result = CardOffloadEngine::run(files, destinations, checksum, recorded.progress(), control);
        EXPECT_TRUE(result.allVerified());
        EXPECT_EQ(recorded.bytes(), 5 * 1024 * 1024 + 3 + 4096 + 4);
        const QStringList lists = writeHashLists(result.destinations, QStringLiteral("EOS"), start, QDateTime::currentDateTimeUtc());
        ASSERT_EQ(lists.size(), 3);

        const QString tool = checksum == OffloadChecksum::xxHash64 ? QStringLiteral("xxhsum")
                           : checksum == OffloadChecksum::md5      ? QStringLiteral("md5sum")
                                                                   : QStringLiteral("sha1sum");
        for (int d = 0; d < 3; ++d) {
            EXPECT_EQ(QFileInfo(lists[d]).path(), destinations[d]);
            EXPECT_TRUE(leftovers(destinations[d]).isEmpty()) << leftovers(destinations[d]).join(u' ').toStdString();
            const QHash<QString, MHL::Entry> entries = MHL::read(destinations[d]);
            EXPECT_EQ(entries.size(), files.size());
            for (const File &file : files) {
                const QString copy = destinations[d] + u'/' + file.path;
                EXPECT_TRUE(sameBytes(file.source, copy)) << copy.toStdString();
                QStringList arguments{copy};
                if (checksum == OffloadChecksum::xxHash64)
                    arguments.prepend(QStringLiteral("-H1"));
                const QByteArray sum = test::run(tool, arguments).out.split(' ').first();
                EXPECT_EQ(entries.value(file.path).hash, QString::fromLatin1(sum)) << copy.toStdString();
                EXPECT_EQ(QFileInfo(copy).lastModified(), QFileInfo(file.source).lastModified()) << copy.toStdString();
                EXPECT_EQ(QFileInfo(copy).permissions(), QFileInfo(file.source).permissions()) << copy.toStdString();
            }
        }
        for (int index = 0; index < files.size(); ++index)
            EXPECT_EQ(recorded.finished(index), true);
    }
}

namespace {

/// The process's umask for one scope.
class ScopedUmask
{
public:
    explicit ScopedUmask(mode_t mask) : m_old(::umask(mask)) { }
    ~ScopedUmask() { ::umask(m_old); }

private:
    mode_t m_old;
};

mode_t modeOf(const QString &path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : mode_t(07777);
}

/// Offloads the files below `card` under umask 022 and 077 and expects every copy to have
/// `fileMode(mode on the card, umask)` and every folder made for it 0777 less the umask, as
/// `cp` makes them.
void expectModesUnderUmasks(const QString &card, const std::function<mode_t(mode_t, mode_t)> &fileMode)
{
    const QList<File> files = CardOffloadEngine::files(card);
    ASSERT_FALSE(files.isEmpty());
    for (const mode_t mask : {mode_t(022), mode_t(077)}) {
        SCOPED_TRACE(QString::number(mask, 8).toStdString());
        test::TempTree target;
        const QString folder = target(QStringLiteral("Footage"));
        Result result;
        {
            ScopedUmask scoped(mask);
            Counting control;
            result = CardOffloadEngine::run(files, {folder}, OffloadChecksum::xxHash64, {}, control);
        }
        ASSERT_TRUE(result.allVerified());
        for (const File &file : files) {
            const QString copy = folder + u'/' + file.path;
            EXPECT_EQ(modeOf(copy), fileMode(modeOf(file.source), mask)) << copy.toStdString();
            for (QString made = QFileInfo(copy).path(); made.startsWith(folder); made = QFileInfo(made).path())
                EXPECT_EQ(modeOf(made), 0777 & ~mask) << made.toStdString();
        }
    }
}

} // namespace

TEST(CardOffloadModes, ACardWithModesGivesThemLessTheUmaskAndNoSetIdBits)
{
    test::TempTree card;
    const struct {
        const char *path;
        mode_t mode;
    } files[] = {
        {"DCIM/100CANON/IMG_0001.JPG", 0644},
        {"DCIM/100CANON/IMG_0002.JPG", 0640},
        {"PRIVATE/convert.sh", 0755},
        {"PRIVATE/owner-only.xml", 0600},
        {"PRIVATE/setuid", 04755},
        {"PRIVATE/open.txt", 0666},
    };
    for (const auto &file : files) {
        const QString path = card.file(QString::fromLatin1(file.path), pattern(2000, int(file.mode)));
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), file.mode), 0);
    }
    expectModesUnderUmasks(card.path(), [](mode_t onCard, mode_t mask) { return onCard & 0777 & ~mask; });
}

TEST(CardOffloadModes, AnExfatCardGivesWhatANewFileGets)
{
    if (const QString reason = test::CardVolume::unavailableReason(); !reason.isEmpty())
        GTEST_SKIP() << reason.toStdString();
    if (const QString reason = test::runWithPrivateMounts(QStringLiteral("CardOffloadModes.DISABLED_InItsOwnMounts")); !reason.isEmpty())
        GTEST_SKIP() << reason.toStdString();
}

TEST(CardOffloadModes, DISABLED_InItsOwnMounts)
{
    test::TempTree tree;
    test::writePulledCardFixture(tree, 7, 100'000);
    test::CardVolume volume(tree(QStringLiteral("media/EOS_DIGITAL")), QStringLiteral("EOS_DIGITAL"), tree(QStringLiteral("fixture")));
    ASSERT_TRUE(volume.error().isEmpty()) << volume.error().toStdString();
    // What makes the fault: exFAT answers one mode, executable by everyone, for every file.
    ASSERT_EQ(modeOf(volume.mountPoint() + QStringLiteral("/DCIM/100CANON/IMG_0001.JPG")), mode_t(0777));
    expectModesUnderUmasks(volume.mountPoint(), [](mode_t, mode_t mask) { return 0666 & ~mask; });
}

TEST(CardOffloadRun, SkipsWhatAnEarlierListRecordsAndTheDiskStillHolds)
{
    struct Case {
        const char *name;
        qint64 secondsApart; // in tenths
        bool otherSizeOnDisk;
        bool withList;
        bool skipped;
    };
    const Case cases[] = {
        {"1.5 s apart", 15, false, true, true},
        {"1.5 s apart the other way", -15, false, true, true},
        {"2.5 s apart", 25, false, true, false},
        {"another size on disk", 0, true, true, false},
        {"no list", 0, false, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        test::TempTree card, target;
        card.file(QStringLiteral("DCIM/IMG_1.JPG"), pattern(1000, 3));
        const QString folder = target.dir(QStringLiteral("dest"));
        {
            // Half a second past a whole one: the lists keep whole seconds.
            QFile file(card(QStringLiteral("DCIM/IMG_1.JPG")));
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            ASSERT_TRUE(file.setFileTime(QDateTime::fromMSecsSinceEpoch(1'600'000'000'500, QTimeZone::utc()),
                                         QFileDevice::FileModificationTime));
        }
        QList<File> files = CardOffloadEngine::files(card.path());
        ASSERT_EQ(files.size(), 1);
        target.file(QStringLiteral("dest/DCIM/IMG_1.JPG"), c.otherSizeOnDisk ? pattern(999, 4) : pattern(1000, 4));
        const MHL::Entry old{QStringLiteral("DCIM/IMG_1.JPG"), 1000, files[0].modified.addMSecs(c.secondsApart * 100),
                             OffloadChecksum::xxHash64, QStringLiteral("0123456789abcdef"), QDateTime::currentDateTimeUtc()};
        if (c.withList)
            target.file(QStringLiteral("dest/OLD_2024-01-01_000000.mhl"),
                        MHL::xml({old}, MHL::Creator::current(), old.hashDate, old.hashDate).toUtf8());

        Recorded recorded;
        Counting control;
        const Result result = CardOffloadEngine::run(files, {folder}, OffloadChecksum::xxHash64, recorded.progress(), control);
        EXPECT_TRUE(result.allVerified());
        EXPECT_EQ(recorded.finished(0), true);
        EXPECT_EQ(recorded.bytes(), 1000);
        if (c.skipped) {
            ASSERT_EQ(result.destinations[0].skipped.size(), 1);
            EXPECT_EQ(result.destinations[0].skipped[0].hash, old.hash);
            EXPECT_TRUE(result.destinations[0].verified.isEmpty());
            EXPECT_TRUE(recorded.indexes(Event::Kind::verifying).empty());
        } else {
            EXPECT_TRUE(result.destinations[0].skipped.isEmpty());
            EXPECT_EQ(paths(result.destinations[0].verified), QStringList{QStringLiteral("DCIM/IMG_1.JPG")});
            EXPECT_TRUE(sameBytes(files[0].source, target(QStringLiteral("dest/DCIM/IMG_1.JPG"))));
        }
    }
}

TEST(CardOffloadRun, ADestinationThatCannotTakeCopiesIsLostAtItsFirstFile)
{
    test::TempTree card, target;
    for (int i = 1; i <= 3; ++i)
        card.file(QStringLiteral("DCIM/IMG_%1.JPG").arg(i), pattern(2000, i));
    const QString good = target.dir(QStringLiteral("good"));
    // A file where the folders would go: nothing can be made below it.
    const QString blocked = target.file(QStringLiteral("blocked"), "not a folder");
    const QList<File> files = CardOffloadEngine::files(card.path());
    Recorded recorded;
    Counting control;
    const Result result = CardOffloadEngine::run(files, {blocked, good}, OffloadChecksum::xxHash64, recorded.progress(), control);
    EXPECT_FALSE(result.allVerified());
    EXPECT_TRUE(result.destinations[0].lost);
    ASSERT_EQ(result.destinations[0].failed.size(), 1);
    EXPECT_EQ(result.destinations[0].failed[0], std::make_pair(QStringLiteral("DCIM/IMG_1.JPG"), Failure::destinationUnwritable));
    EXPECT_EQ(result.destinations[1].verified.size(), 3);
    EXPECT_FALSE(result.destinations[1].lost);
    EXPECT_EQ(recorded.finished(0), false);
    EXPECT_EQ(recorded.finished(1), true);
    EXPECT_EQ(recorded.finished(2), true);
}

namespace {
/// Fails reads of one card file with `error` once `after` bytes were read, after removing it,
/// as a pulled card does.
class PulledCard : public ChunkedCopier::Calls
{
public:
    QString source;
    int error = EIO;
    bool removeFirst = true;
    std::atomic<bool> pulled{false};
    ssize_t read(int fd, void *buffer, std::size_t size) override
    {
        if (pathOf(fd) == source && pulled) {
            if (removeFirst)
                QFile::remove(source);
            errno = error;
            return -1;
        }
        return ChunkedCopier::Calls::read(fd, buffer, size);
    }
};
} // namespace

TEST(CardOffloadRun, APulledCardKeepsEveryFinishedCopyAndStartsNoOtherFile)
{
    struct Case {
        const char *name;
        int error;
        bool removed;
        bool lost;
    };
    const Case cases[] = {
        {"device gone", ENODEV, false, true},
        {"file gone", EIO, true, true},
        {"read error, card still there", EIO, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        test::TempTree card, target;
        card.file(QStringLiteral("DCIM/IMG_1.JPG"), pattern(100'000, 1));
        card.file(QStringLiteral("DCIM/IMG_2.JPG"), pattern(9 * 1024 * 1024, 2));
        card.file(QStringLiteral("DCIM/IMG_3.JPG"), pattern(1000, 3));
        const QStringList destinations{target.dir(QStringLiteral("a")), target.dir(QStringLiteral("b"))};
        const QList<File> files = CardOffloadEngine::files(card.path());
        PulledCard calls;
        calls.source = files[1].source;
        calls.error = c.error;
        calls.removeFirst = c.removed;
        ScopedCalls scoped(&calls);
        Recorded recorded;
        Counting control;
        const Result result = CardOffloadEngine::run(files, destinations, OffloadChecksum::xxHash64,
                                                     [&](const Event &event) {
                                                         recorded.events.push_back(event);
                                                         if (event.kind == Event::Kind::bytes && recorded.indexes(Event::Kind::started).back() == 1)
                                                             calls.pulled = true;
                                                     },
                                                     control);
        EXPECT_EQ(result.cardLost, c.lost);
        for (int d = 0; d < 2; ++d) {
            EXPECT_FALSE(result.destinations[d].lost);
            ASSERT_EQ(result.destinations[d].failed.size(), 1);
            EXPECT_EQ(result.destinations[d].failed[0], std::make_pair(files[1].path, Failure::cardUnreadable));
            EXPECT_TRUE(sameBytes(files[0].source, destinations[d] + u'/' + files[0].path));
            EXPECT_FALSE(QFileInfo::exists(destinations[d] + u'/' + files[1].path));
            EXPECT_TRUE(leftovers(destinations[d]).isEmpty());
            EXPECT_EQ(paths(result.destinations[d].verified).contains(files[2].path), !c.lost);
        }
        const std::vector<int> started = c.lost ? std::vector<int>{0, 1} : std::vector<int>{0, 1, 2};
        EXPECT_EQ(recorded.indexes(Event::Kind::started), started);
        EXPECT_EQ(recorded.finished(1), false);
    }
}

TEST(CardOffloadRun, AStopDuringAFileRemovesItsCopiesAndVerifiesTheEarlierOnes)
{
    test::TempTree card, target;
    card.file(QStringLiteral("DCIM/IMG_1.JPG"), pattern(1000, 1));
    card.file(QStringLiteral("DCIM/IMG_2.MOV"), pattern(20 * 1024 * 1024, 2));
    card.file(QStringLiteral("DCIM/IMG_3.JPG"), pattern(1000, 3));
    const QStringList destinations{target.dir(QStringLiteral("a")), target.dir(QStringLiteral("b"))};
    const QList<File> files = CardOffloadEngine::files(card.path());
    Flag control;
    Recorded recorded;
    const Result result = CardOffloadEngine::run(files, destinations, OffloadChecksum::xxHash64,
                                                 [&](const Event &event) {
                                                     recorded.events.push_back(event);
                                                     if (event.kind == Event::Kind::bytes && event.bytes == qint64(kBufferSize))
                                                         control.stop = true;
                                                 },
                                                 control);
    EXPECT_TRUE(result.cancelled);
    EXPECT_FALSE(result.allVerified());
    EXPECT_EQ(recorded.finished(1), false);
    EXPECT_EQ(recorded.indexes(Event::Kind::started), (std::vector<int>{0, 1}));
    for (int d = 0; d < 2; ++d) {
        EXPECT_TRUE(result.destinations[d].failed.isEmpty());
        EXPECT_FALSE(result.destinations[d].lost);
        EXPECT_EQ(paths(result.destinations[d].verified), QStringList{files[0].path});
        EXPECT_TRUE(leftovers(destinations[d]).isEmpty());
        EXPECT_FALSE(QFileInfo::exists(destinations[d] + u'/' + files[1].path));
    }
}

TEST(CardOffloadRun, VerifiesInBatchesAndFinishesEachFileOnceEveryCopyIsResolved)
{
    test::TempTree card, target;
    for (int i = 0; i < 300; ++i)
        card.file(QStringLiteral("DCIM/F%1.JPG").arg(i, 3, 10, QLatin1Char('0')), pattern(100, i));
    card.file(QStringLiteral("DCIM/F999.JPG"), {});
    const QString folder = target.dir(QStringLiteral("a"));
    const QList<File> files = CardOffloadEngine::files(card.path());
    ASSERT_EQ(files.size(), 301);
    Recorded recorded;
    Counting control;
    const Result result = CardOffloadEngine::run(files, {folder}, OffloadChecksum::xxHash64, recorded.progress(), control);
    EXPECT_TRUE(result.allVerified());
    EXPECT_EQ(result.destinations[0].verified.size(), 301);
    // The first batch follows the 256th copy; the rest are verified at the end.
    auto firstVerifying = std::ranges::find(recorded.events, Event::Kind::verifying, &Event::kind);
    ASSERT_NE(firstVerifying, recorded.events.end());
    const int startedBefore = int(std::count_if(recorded.events.begin(), firstVerifying,
                                                [](const Event &e) { return e.kind == Event::Kind::started; }));
    EXPECT_EQ(startedBefore, 256);
    std::vector<int> verifying = recorded.indexes(Event::Kind::verifying);
    EXPECT_EQ(verifying.size(), 301u);
    EXPECT_TRUE(std::ranges::is_sorted(verifying));
    // No finished before its verifying; the empty file sent no bytes and has the empty digest.
    std::set<int> seenVerifying;
    for (const Event &event : recorded.events) {
        if (event.kind == Event::Kind::verifying)
            seenVerifying.insert(event.index);
        if (event.kind == Event::Kind::finished) {
            EXPECT_TRUE(seenVerifying.contains(event.index)) << event.index;
        }
    }
    int bytesEvents = 0;
    for (const Event &event : recorded.events)
        bytesEvents += event.kind == Event::Kind::bytes;
    EXPECT_EQ(bytesEvents, 300);
    EXPECT_EQ(result.destinations[0].verified.last().hash, QStringLiteral("ef46db3751d8e999"));
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/DCIM/F999.JPG")));
}

TEST(CardOffloadRun, ALargeFileToTwoDestinationsIsVerifiedRightAfterIt)
{
    test::TempTree card, target;
    card.file(QStringLiteral("DCIM/A.MOV"), pattern(150 * 1024 * 1024, 1));
    card.file(QStringLiteral("DCIM/B.JPG"), pattern(10, 2));
    const QStringList destinations{target.dir(QStringLiteral("a")), target.dir(QStringLiteral("b"))};
    const QList<File> files = CardOffloadEngine::files(card.path());
    Recorded recorded;
    Counting control;
    const Result result = CardOffloadEngine::run(files, destinations, OffloadChecksum::xxHash64, recorded.progress(), control);
    EXPECT_TRUE(result.allVerified());
    std::vector<Event::Kind> kinds;
    for (const Event &event : recorded.events) {
        if (event.kind != Event::Kind::bytes)
            kinds.push_back(event.kind);
    }
    using K = Event::Kind;
    EXPECT_EQ(kinds, (std::vector<K>{K::started, K::verifying, K::finished, K::started, K::verifying, K::finished}));
}

TEST(CardOffloadRun, AnEmptyListReadsTheListsAndAnswersEmptyResults)
{
    test::TempTree target;
    Recorded recorded;
    Counting control;
    const Result result = CardOffloadEngine::run({}, {target.dir(QStringLiteral("a")), target.dir(QStringLiteral("b"))},
                                                 OffloadChecksum::xxHash64, recorded.progress(), control);
    ASSERT_EQ(result.destinations.size(), 2);
    EXPECT_EQ(result.destinations[1].folder, target(QStringLiteral("b")));
    EXPECT_TRUE(result.allVerified());
    EXPECT_TRUE(recorded.events.empty());
    EXPECT_TRUE(writeHashLists(result.destinations, QStringLiteral("EOS"), QDateTime::currentDateTime(), QDateTime::currentDateTime()).isEmpty());
    EXPECT_TRUE(QDir(target(QStringLiteral("a"))).isEmpty());
}

namespace {
/// Alters one byte of what goes to the copies below `folder`, `times` times (always when -1).
class Corrupting : public ChunkedCopier::Calls
{
public:
    QString folder;
    int times = 1;
    ssize_t write(int fd, const void *buffer, std::size_t size) override
    {
        if (times != 0 && size > 0 && pathOf(fd).startsWith(folder + u'/')) {
            if (times > 0)
                --times;
            QByteArray altered(static_cast<const char *>(buffer), qsizetype(size));
            altered[0] = char(altered[0] ^ 0x40);
            return ChunkedCopier::Calls::write(fd, altered.constData(), size);
        }
        return ChunkedCopier::Calls::write(fd, buffer, size);
    }
};
} // namespace

TEST(CardOffloadRun, ACopyThatReadsBackWrongIsCopiedOnceMore)
{
    for (int times : {1, -1}) {
        SCOPED_TRACE(times);
        test::TempTree card, target;
        card.file(QStringLiteral("DCIM/IMG_1.JPG"), pattern(70'000, 1));
        card.file(QStringLiteral("DCIM/IMG_2.JPG"), pattern(80'000, 2));
        const QStringList destinations{target.dir(QStringLiteral("a")), target.dir(QStringLiteral("b"))};
        const QList<File> files = CardOffloadEngine::files(card.path());
        Corrupting calls;
        calls.folder = destinations[1];
        calls.times = times;
        ScopedCalls scoped(&calls);
        Recorded recorded;
        Counting control;
        const Result result = CardOffloadEngine::run(files, destinations, OffloadChecksum::xxHash64, recorded.progress(), control);
        EXPECT_EQ(result.destinations[0].verified.size(), 2);
        EXPECT_FALSE(result.destinations[1].lost);
        if (times == 1) {
            EXPECT_TRUE(result.allVerified());
            EXPECT_EQ(recorded.finished(0), true);
            EXPECT_TRUE(sameBytes(files[0].source, destinations[1] + QStringLiteral("/DCIM/IMG_1.JPG")));
            // The retry reads the card for that destination alone and reports no bytes.
            EXPECT_EQ(recorded.bytes(), 150'000);
        } else {
            EXPECT_EQ(result.destinations[1].failed,
                      (QList<std::pair<QString, Failure>>{{files[0].path, Failure::mismatch}, {files[1].path, Failure::mismatch}}));
            EXPECT_FALSE(QFileInfo::exists(destinations[1] + QStringLiteral("/DCIM/IMG_1.JPG")));
            EXPECT_EQ(recorded.finished(0), false);
        }
        EXPECT_TRUE(leftovers(destinations[1]).isEmpty());
    }
}

namespace {
/// Answers the flush of every copy below `folder` with `error`, and counts whole-file flushes.
class FailingFlush : public ChunkedCopier::Calls
{
public:
    QString folder;
    int error = EIO;
    int fsyncs = 0;
    int syncFileRange(int fd, off_t offset, off_t length, unsigned int flags) override
    {
        if ((flags & SYNC_FILE_RANGE_WAIT_AFTER) && pathOf(fd).startsWith(folder + u'/')) {
            errno = error;
            return -1;
        }
        return ChunkedCopier::Calls::syncFileRange(fd, offset, length, flags);
    }
    int fsync(int fd) override
    {
        fsyncs += pathOf(fd).startsWith(folder + u'/') && pathOf(fd).endsWith(QStringLiteral(".wfoffload"));
        return ChunkedCopier::Calls::fsync(fd);
    }
};
} // namespace

TEST(CardOffloadRun, ACopyWhoseFlushFailsLosesItsDestination)
{
    struct Case {
        const char *name;
        int error;
        bool lost; // else the whole-file flush stands in for the range flush the system lacks
    };
    for (const Case &c : {Case{"the drive fails", EIO, true}, Case{"no range flush here", ENOSYS, false}}) {
        SCOPED_TRACE(c.name);
        test::TempTree card, target;
        card.file(QStringLiteral("DCIM/IMG_1.JPG"), pattern(9000, 1));
        card.file(QStringLiteral("DCIM/IMG_2.MOV"), pattern(kBufferSize + 100, 2));
        const QStringList destinations{target.dir(QStringLiteral("a")), target.dir(QStringLiteral("b"))};
        const QList<File> files = CardOffloadEngine::files(card.path());
        FailingFlush calls;
        calls.folder = destinations[1];
        calls.error = c.error;
        ScopedCalls scoped(&calls);
        Recorded recorded;
        Counting control;
        const Result result = CardOffloadEngine::run(files, destinations, OffloadChecksum::xxHash64, recorded.progress(), control);
        EXPECT_EQ(result.destinations[0].verified.size(), 2);
        EXPECT_EQ(result.destinations[1].lost, c.lost);
        EXPECT_TRUE(leftovers(destinations[1]).isEmpty());
        if (c.lost) {
            EXPECT_EQ(result.destinations[1].failed,
                      (QList<std::pair<QString, Failure>>{{files[0].path, Failure::destinationUnwritable}}));
            EXPECT_FALSE(QFileInfo::exists(destinations[1] + u'/' + files[0].path));
            EXPECT_EQ(recorded.finished(0), false);
            EXPECT_EQ(calls.fsyncs, 0);
        } else {
            EXPECT_TRUE(result.allVerified());
            EXPECT_EQ(calls.fsyncs, 2);
            EXPECT_TRUE(sameBytes(files[1].source, destinations[1] + u'/' + files[1].path));
        }
    }
}

TEST(CardOffloadRun, ACopyGoneBeforeItsBatchLosesTheDestination)
{
    test::TempTree card, target;
    card.file(QStringLiteral("DCIM/IMG_1.JPG"), pattern(1000, 1));
    card.file(QStringLiteral("DCIM/IMG_2.JPG"), pattern(1000, 2));
    const QStringList destinations{target.dir(QStringLiteral("a")), target.dir(QStringLiteral("b"))};
    const QList<File> files = CardOffloadEngine::files(card.path());
    Recorded recorded;
    Counting control;
    const QString temp = destinations[0] + QStringLiteral("/DCIM/.IMG_1.JPG.wfoffload");
    const Result result = CardOffloadEngine::run(files, destinations, OffloadChecksum::xxHash64,
                                                 [&](const Event &event) {
                                                     recorded.events.push_back(event);
                                                     if (event.kind == Event::Kind::started && event.index == 1)
                                                         QFile::remove(temp);
                                                 },
                                                 control);
    ASSERT_TRUE(QFileInfo::exists(destinations[1] + QStringLiteral("/DCIM/IMG_1.JPG")));
    EXPECT_TRUE(result.destinations[0].lost);
    EXPECT_EQ(result.destinations[0].failed,
              (QList<std::pair<QString, Failure>>{{files[0].path, Failure::destinationUnwritable}}));
    // It was written before the batch found it lost: the second copy is verified still.
    EXPECT_EQ(paths(result.destinations[0].verified), QStringList{files[1].path});
    EXPECT_EQ(recorded.finished(0), false);
}

TEST(CardOffloadRun, ANameAlreadyTakenKeepsTheOlderFile)
{
    test::TempTree card, target;
    card.file(QStringLiteral("DCIM/100CANON/IMG_0001.JPG"), pattern(5000, 1));
    const QString folder = target.dir(QStringLiteral("a"));
    const QString same = target.dir(QStringLiteral("same"));
    const QString folderThere = target.dir(QStringLiteral("folder"));
    const QString old = target.file(QStringLiteral("a/DCIM/100CANON/IMG_0001.JPG"), pattern(5000, 2));
    target.file(QStringLiteral("a/DCIM/100CANON/IMG_0001 2.JPG"), "an even older one");
    const QString oldCopy = target.file(QStringLiteral("old.JPG"), pattern(5000, 2));
    target.file(QStringLiteral("same/DCIM/100CANON/IMG_0001.JPG"), pattern(5000, 1));
    target.dir(QStringLiteral("folder/DCIM/100CANON/IMG_0001.JPG"));
    const QList<File> files = CardOffloadEngine::files(card.path());
    Counting control;
    const Result result = CardOffloadEngine::run(files, {folder, same, folderThere}, OffloadChecksum::xxHash64, {}, control);
    EXPECT_TRUE(sameBytes(files[0].source, old));
    EXPECT_TRUE(sameBytes(oldCopy, folder + QStringLiteral("/DCIM/100CANON/IMG_0001 3.JPG")));
    EXPECT_EQ(result.destinations[0].verified.size(), 1);

    EXPECT_TRUE(sameBytes(files[0].source, same + QStringLiteral("/DCIM/100CANON/IMG_0001.JPG")));
    EXPECT_EQ(QDir(same + QStringLiteral("/DCIM/100CANON")).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("IMG_0001.JPG")});
    EXPECT_EQ(result.destinations[1].verified.size(), 1);

    EXPECT_TRUE(result.destinations[2].lost);
    EXPECT_EQ(result.destinations[2].failed, (QList<std::pair<QString, Failure>>{{files[0].path, Failure::destinationUnwritable}}));
    EXPECT_TRUE(QFileInfo(folderThere + QStringLiteral("/DCIM/100CANON/IMG_0001.JPG")).isDir());
    EXPECT_TRUE(leftovers(folderThere).isEmpty());
}

TEST(CardOffloadHashLists, OnlyDestinationsThatVerifiedGetAList)
{
    test::TempTree card, target;
    card.file(QStringLiteral("DCIM/IMG_1.JPG"), pattern(1000, 1));
    const QString good = target.dir(QStringLiteral("good"));
    const QString blocked = target.file(QStringLiteral("blocked"), "x");
    const QList<File> files = CardOffloadEngine::files(card.path());
    Counting control;
    const Result result = CardOffloadEngine::run(files, {blocked, good}, OffloadChecksum::md5, {}, control);
    const QDateTime start = QDateTime::currentDateTime();
    const QStringList lists = writeHashLists(result.destinations, QStringLiteral("EOS/R5"), start, start.addSecs(5));
    ASSERT_EQ(lists, QStringList{good + u'/' + MHL::fileName(QStringLiteral("EOS/R5"), start)});
    const QHash<QString, MHL::Entry> entries = MHL::read(good);
    ASSERT_TRUE(entries.contains(files[0].path));
    EXPECT_EQ(entries[files[0].path].algorithm, OffloadChecksum::md5);
    EXPECT_EQ(entries[files[0].path].size, 1000);
}

TEST(CardOffloadHashLists, ANameThatIsNotUtf8IsListedSoThatItIsFoundAgain)
{
    test::TempTree card, target;
    card.dir(QStringLiteral("DCIM/100NIKON"));
    // "DSC_été.JPG" written in Latin-1, as some cameras and old tools leave it.
    const QByteArray raw = QFile::encodeName(card(QStringLiteral("DCIM/100NIKON"))) + "/DSC_\xE9t\xE9.JPG";
    {
        const int fd = ::open(raw.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        ASSERT_GE(fd, 0);
        const QByteArray bytes = pattern(4000, 7);
        ASSERT_EQ(::write(fd, bytes.constData(), size_t(bytes.size())), bytes.size());
        ::close(fd);
    }
    card.file(QStringLiteral("DCIM/100NIKON/DSC_0001.JPG"), pattern(3000, 2));
    const QString folder = target.dir(QStringLiteral("dest"));
    const QList<File> files = CardOffloadEngine::files(card.path());
    ASSERT_EQ(files.size(), 2);

    Counting control;
    const QDateTime start = QDateTime::fromSecsSinceEpoch(1'700'000'000, QTimeZone::utc());
    const Result first = CardOffloadEngine::run(files, {folder}, OffloadChecksum::xxHash64, {}, control);
    ASSERT_TRUE(first.allVerified());
    const QStringList lists = writeHashLists(first.destinations, QStringLiteral("CARD"), start, start.addSecs(5));
    ASSERT_EQ(lists.size(), 1);
    QFile list(lists[0]);
    ASSERT_TRUE(list.open(QIODevice::ReadOnly));
    const QByteArray document = list.readAll();
    EXPECT_TRUE(QByteArrayView(document).isValidUtf8());
    EXPECT_TRUE(document.contains("<file>DCIM/100NIKON/DSC_%E9t%E9.JPG</file>")) << document.constData();
    EXPECT_TRUE(document.contains("<file>DCIM/100NIKON/DSC_0001.JPG</file>")) << "a UTF-8 name stands as it is";
    // The entry's text, decoded, names the copy's bytes on the drive.
    const QList<MHL::Entry> entries = MHL::readList(document);
    ASSERT_EQ(entries.size(), 2);
    for (const MHL::Entry &entry : entries) {
        const QString path = MHL::pathFromFileText(entry.path).value_or(entry.path);
        const QByteArray copy = QFile::encodeName(folder) + '/' + platform::nativePath(path).value_or(QByteArray());
        struct stat st {};
        EXPECT_EQ(::stat(copy.constData(), &st), 0) << copy.constData();
        EXPECT_EQ(st.st_size, entry.size);
    }
    const auto bytesAt = [](const QByteArray &path) {
        QFile file;
        const int fd = ::open(path.constData(), O_RDONLY);
        if (fd < 0 || !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
            return QByteArray();
        return file.readAll();
    };
    const QByteArray copy = bytesAt(QFile::encodeName(folder) + "/DCIM/100NIKON/DSC_\xE9t\xE9.JPG");
    EXPECT_EQ(copy.size(), 4000);
    EXPECT_EQ(copy, bytesAt(raw));

    // A second offload finds both files already held and copies nothing.
    Recorded recorded;
    const Result second = CardOffloadEngine::run(files, {folder}, OffloadChecksum::xxHash64, recorded.progress(), control);
    EXPECT_TRUE(second.allVerified());
    EXPECT_EQ(second.destinations[0].skipped.size(), 2);
    EXPECT_TRUE(second.destinations[0].verified.isEmpty()) << paths(second.destinations[0].verified).join(u',').toStdString();
    EXPECT_TRUE(recorded.indexes(Event::Kind::verifying).empty());
}

TEST(MHLText, EncodedNamesReadBackToTheirBytes)
{
    struct Case {
        QByteArray bytes;
        const char *text;
    };
    const Case cases[] = {
        {"plain.jpg", "plain.jpg"},
        {"caf\xC3\xA9.jpg", "caf\xC3\xA9.jpg"},
        {"50%.jpg", "50%.jpg"},
        {"DSC_\xE9t\xE9.JPG", "DSC_%E9t%E9.JPG"},
        {"a%\xFF", "a%25%FF"},
        {"line\nfeed", "line%0Afeed"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        const QString path = platform::pathFromNative(c.bytes);
        const QString text = MHL::fileText(path);
        EXPECT_EQ(text, QString::fromUtf8(c.text));
        const QString back = MHL::pathFromFileText(text).value_or(text);
        EXPECT_EQ(platform::nativePath(back), c.bytes);
    }
}

TEST(CardOffloadDigest, ReadsWhatTheFileHoldsOrNothing)
{
    test::TempTree tree;
    const QString path = tree.file(QStringLiteral("a"), pattern(kBufferSize + 7, 1));
    std::vector<char> buffer(kBufferSize);
    const QByteArray sum = test::run(QStringLiteral("xxhsum"), {QStringLiteral("-H1"), path}).out.split(' ').first();
    EXPECT_EQ(digest(path, OffloadChecksum::xxHash64, buffer), QString::fromLatin1(sum));
    EXPECT_EQ(digest(tree(QStringLiteral("missing")), OffloadChecksum::xxHash64, buffer), std::nullopt);
    tree.symlink(QStringLiteral("link"), path);
    EXPECT_EQ(digest(tree(QStringLiteral("link")), OffloadChecksum::xxHash64, buffer), std::nullopt);
}

TEST(CardOffloadFull, ADestinationThatFillsUpIsLostAtThatFile)
{
    if (const QString reason = test::runWithPrivateMounts(QStringLiteral("CardOffloadFull.DISABLED_OnASmallTmpfs")); !reason.isEmpty())
        GTEST_SKIP() << reason.toStdString();
}

TEST(CardOffloadFull, DISABLED_OnASmallTmpfs)
{
    test::TempTree card, target;
    card.file(QStringLiteral("DCIM/IMG_1.JPG"), pattern(1024 * 1024, 1));
    card.file(QStringLiteral("DCIM/IMG_2.MOV"), pattern(6 * 1024 * 1024, 2));
    card.file(QStringLiteral("DCIM/IMG_3.JPG"), pattern(1000, 3));
    const QString small = target.dir(QStringLiteral("small"));
    const QString roomy = target.dir(QStringLiteral("roomy"));
    ASSERT_TRUE(test::mountTmpfs(small, QStringLiteral("size=4m")));
    const QList<File> files = CardOffloadEngine::files(card.path());
    Recorded recorded;
    Counting control;
    const Result result = CardOffloadEngine::run(files, {small, roomy}, OffloadChecksum::xxHash64, recorded.progress(), control);
    EXPECT_TRUE(result.destinations[0].lost);
    EXPECT_EQ(result.destinations[0].failed, (QList<std::pair<QString, Failure>>{{files[1].path, Failure::destinationUnwritable}}));
    EXPECT_EQ(paths(result.destinations[0].verified), QStringList{files[0].path});
    EXPECT_FALSE(QFileInfo::exists(small + u'/' + files[1].path));
    EXPECT_TRUE(leftovers(small).isEmpty());
    EXPECT_EQ(result.destinations[1].verified.size(), 3);
    EXPECT_EQ(recorded.finished(1), false);
    EXPECT_EQ(recorded.finished(2), true);
    test::run(QStringLiteral("umount"), {small});
}

namespace {
/// At the first read of a copy below `folder`, asks fincore how much of it is in memory.
class ResidentAtReadBack : public ChunkedCopier::Calls
{
public:
    QString folder;
    std::optional<QByteArray> resident;
    ssize_t read(int fd, void *buffer, std::size_t size) override
    {
        const QString path = pathOf(fd);
        if (!resident && path.startsWith(folder + u'/') && path.endsWith(QStringLiteral(".wfoffload")))
            resident = test::run(QStringLiteral("fincore"), {QStringLiteral("--bytes"), QStringLiteral("--noheadings"),
                                                            QStringLiteral("--output"), QStringLiteral("RES"), path}).out.trimmed();
        return ChunkedCopier::Calls::read(fd, buffer, size);
    }
};
} // namespace

TEST(CardOffloadRun, TheReadBackComesFromTheDrive)
{
    test::TempTree card, target;
    if (test::run(QStringLiteral("stat"), {QStringLiteral("-f"), QStringLiteral("-c"), QStringLiteral("%T"), target.path()}).out.trimmed() == "tmpfs")
        GTEST_SKIP() << "the sandbox is on tmpfs, whose pages are the file itself";
    if (!test::hasProgram(QStringLiteral("fincore")))
        GTEST_SKIP() << "needs fincore (util-linux)";
    card.file(QStringLiteral("DCIM/IMG_1.MOV"), pattern(12 * 1024 * 1024, 1));
    const QString folder = target.dir(QStringLiteral("a"));
    ResidentAtReadBack calls;
    calls.folder = folder;
    ScopedCalls scoped(&calls);
    Counting control;
    const Result result = CardOffloadEngine::run(CardOffloadEngine::files(card.path()), {folder},
                                                 OffloadChecksum::xxHash64, {}, control);
    EXPECT_TRUE(result.allVerified());
    ASSERT_TRUE(calls.resident.has_value());
    EXPECT_EQ(*calls.resident, "0");
}

namespace {
/// At the batch's full flush, flips one byte of a copy in the FAT image under its mount, where
/// only a read-back from the drive can see it.
class AlteredOnTheDrive : public ChunkedCopier::Calls
{
public:
    QString image;
    QByteArray needle;
    bool altered = false;
    int syncfs(int fd) override
    {
        const int result = ChunkedCopier::Calls::syncfs(fd);
        QFile file(image);
        if (!altered && file.open(QIODevice::ReadWrite)) {
            const QByteArray all = file.readAll();
            const qsizetype at = all.indexOf(needle);
            if (at >= 0 && file.seek(at) && file.write(QByteArray(1, char(all[at] ^ 0x5a))) == 1) {
                file.flush();
                altered = ::fsync(file.handle()) == 0;
            }
        }
        return result;
    }
};
} // namespace

TEST(CardOffloadRun, ACopyAlteredOnTheDriveIsFoundAlsoWhenItWasReadAhead)
{
    if (!test::hasProgram(QStringLiteral("mkfs.ext4")))
        GTEST_SKIP() << "needs mkfs.ext4";
    if (const QString reason = test::runWithPrivateMounts(QStringLiteral("CardOffloadRun.DISABLED_OnALoopDrive")); !reason.isEmpty())
        GTEST_SKIP() << reason.toStdString();
}

TEST(CardOffloadRun, DISABLED_OnALoopDrive)
{
    // A drive of its own: an ext4 image on a loop device, whose page cache the kernel keeps
    // across opens, so a copy read from memory would not show what the drive holds.
    test::TempTree tree;
    const QString image = tree(QStringLiteral("drive.img"));
    const QString folder = tree.dir(QStringLiteral("drive"));
    QFile made(image);
    ASSERT_TRUE(made.open(QIODevice::WriteOnly) && made.resize(qint64(32) * 1024 * 1024));
    made.close();
    if (test::run(QStringLiteral("mkfs.ext4"), {QStringLiteral("-q"), QStringLiteral("-F"), image}).exitCode != 0
        || test::run(QStringLiteral("mount"), {QStringLiteral("-o"), QStringLiteral("loop"), image, folder}).exitCode != 0)
        GTEST_SKIP() << "cannot make or mount an ext4 image on a loop device";
    test::TempTree card;
    for (int i = 1; i <= 5; ++i)
        card.file(QStringLiteral("DCIM/IMG_%1.JPG").arg(i), pattern(20'000, 40 + i));
    // The third copy of the batch: asked for from the drive while the first is read back.
    AlteredOnTheDrive calls;
    calls.image = image;
    calls.needle = pattern(20'000, 43).mid(9000, 64);
    const QList<File> files = CardOffloadEngine::files(card.path());
    Recorded recorded;
    Counting control;
    Result result;
    {
        ScopedCalls scoped(&calls);
        result = CardOffloadEngine::run(files, {folder + QStringLiteral("/EOS")}, OffloadChecksum::xxHash64, recorded.progress(), control);
    }
    EXPECT_TRUE(calls.altered);
    // Found wrong, copied again from the card and verified: nothing of the drive's change stays.
    EXPECT_TRUE(result.allVerified());
    EXPECT_EQ(recorded.indexes(Event::Kind::verifying), (std::vector<int>{0, 1, 2, 3, 4, 2}));
    for (const File &file : files)
        EXPECT_TRUE(sameBytes(file.source, folder + QStringLiteral("/EOS/") + file.path)) << file.path.toStdString();
    test::run(QStringLiteral("umount"), {folder});
}

TEST(CardOffloadReal, APulledExfatCard)
{
    if (const QString reason = test::CardVolume::unavailableReason(); !reason.isEmpty())
        GTEST_SKIP() << reason.toStdString();
    if (const QString reason = test::runWithPrivateMounts(QStringLiteral("CardOffloadReal.DISABLED_InItsOwnMounts")); !reason.isEmpty())
        GTEST_SKIP() << reason.toStdString();
}

TEST(CardOffloadReal, DISABLED_InItsOwnMounts)
{
    test::TempTree tree;
    test::writePulledCardFixture(tree, 1, 40 * 1024 * 1024);
    test::CardVolume volume(tree(QStringLiteral("media/EOS_DIGITAL")), QStringLiteral("EOS_R5"), tree(QStringLiteral("fixture")));
    ASSERT_TRUE(volume.error().isEmpty()) << volume.error().toStdString();
    ASSERT_GT(volume.fusePid(), 0);
    // A folder of the sandbox and a FAT drive, which keeps dates to two seconds and no modes.
    test::FatVolume fat;
    if (!fat.skipReason().isEmpty())
        GTEST_SKIP() << fat.skipReason().toStdString();
    const QStringList destinations{tree.dir(QStringLiteral("a")), fat.path(QStringLiteral("EOS"))};
    QDir().mkpath(destinations[1]);

    // Read whole first: the listing, the copies and their dates, off a real exFAT card.
    const QList<File> files = CardOffloadEngine::files(volume.mountPoint());
    ASSERT_EQ(files.size(), 4);
    ASSERT_TRUE(test::dropCardPages(files));
    EXPECT_EQ(files[2].path, QStringLiteral("DCIM/100CANON/IMG_0003.MP4"));
    Recorded recorded;
    Counting control;
    bool pulled = false;
    const Result result = CardOffloadEngine::run(files, destinations, OffloadChecksum::xxHash64,
                                                 [&](const Event &event) {
                                                     recorded.events.push_back(event);
                                                     // Once: its id may be another process's after.
                                                     if (event.kind == Event::Kind::bytes && !pulled
                                                         && recorded.indexes(Event::Kind::started).back() == 2) {
                                                         pulled = true;
                                                         ::kill(pid_t(volume.fusePid()), SIGKILL);
                                                     }
                                                 },
                                                 control);
    EXPECT_TRUE(result.cardLost);
    EXPECT_EQ(recorded.indexes(Event::Kind::started), (std::vector<int>{0, 1, 2}));
    for (int d = 0; d < 2; ++d) {
        EXPECT_EQ(result.destinations[d].failed, (QList<std::pair<QString, Failure>>{{files[2].path, Failure::cardUnreadable}}));
        EXPECT_EQ(paths(result.destinations[d].verified), (QStringList{files[0].path, files[1].path}));
        for (int i = 0; i < 2; ++i) {
            const QString copy = destinations[d] + u'/' + files[i].path;
            EXPECT_TRUE(sameBytes(tree(QStringLiteral("fixture/") + files[i].path), copy));
            const auto seconds = [](const QString &path) {
                return test::run(QStringLiteral("stat"), {QStringLiteral("-c"), QStringLiteral("%Y"), path}).out.trimmed().toLongLong();
            };
            EXPECT_LE(std::abs(seconds(copy) - files[i].modified.toSecsSinceEpoch()), 2) << copy.toStdString();
            const QByteArray sum = test::run(QStringLiteral("xxhsum"), {QStringLiteral("-H1"), copy}).out.split(' ').first();
            EXPECT_EQ(result.destinations[d].verified[i].hash, QString::fromLatin1(sum));
        }
        EXPECT_FALSE(QFileInfo::exists(destinations[d] + u'/' + files[2].path));
        EXPECT_TRUE(leftovers(destinations[d]).isEmpty());
    }
    EXPECT_EQ(recorded.finished(2), false);
}

namespace {
/// Alters the first copy written below `folder` once, and every byte read from `source` at
/// the card's second reading of it.
class CardReadsDifferently : public Corrupting
{
public:
    QString source;
    int readings = 0;
    ssize_t read(int fd, void *buffer, std::size_t size) override
    {
        const bool ofCard = pathOf(fd) == source;
        if (ofCard && ::lseek(fd, 0, SEEK_CUR) == 0)
            ++readings;
        const ssize_t got = ChunkedCopier::Calls::read(fd, buffer, size);
        if (ofCard && readings == 2 && got > 0)
            static_cast<char *>(buffer)[0] ^= 0x01;
        return got;
    }
};
} // namespace

TEST(CardOffloadRun, ACardThatReadsDifferentlyTheSecondTimeCountsAsAMismatch)
{
    test::TempTree card, target;
    card.file(QStringLiteral("DCIM/IMG_1.JPG"), pattern(70'000, 1));
    const QStringList destinations{target.dir(QStringLiteral("a")), target.dir(QStringLiteral("b"))};
    const QList<File> files = CardOffloadEngine::files(card.path());
    CardReadsDifferently calls;
    calls.folder = destinations[1];
    calls.source = files[0].source;
    ScopedCalls scoped(&calls);
    Recorded recorded;
    Counting control;
    const Result result = CardOffloadEngine::run(files, destinations, OffloadChecksum::xxHash64, recorded.progress(), control);
    EXPECT_EQ(calls.readings, 2);
    EXPECT_EQ(paths(result.destinations[0].verified), QStringList{files[0].path});
    EXPECT_EQ(result.destinations[1].failed, (QList<std::pair<QString, Failure>>{{files[0].path, Failure::mismatch}}));
    EXPECT_FALSE(result.destinations[1].lost);
    EXPECT_FALSE(QFileInfo::exists(destinations[1] + u'/' + files[0].path));
    EXPECT_TRUE(leftovers(destinations[1]).isEmpty());
    EXPECT_EQ(recorded.finished(0), false);
}
