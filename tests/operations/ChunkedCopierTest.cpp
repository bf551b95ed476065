// Copies of files, links, nodes and trees onto real temp folders, with cmp, stat, getfattr,
// find and cp -a as oracles, and faults injected through the copier's call layer.

#include "model/XattrTestSupport.h"
#include "operations/ChunkedCopier.h"
#include "operations/FaultyCopierCalls.h"
#include "platform/Paths.h"
#include "support/ChildTest.h"
#include "support/FatVolume.h"
#include "FileTreeOracles.h"
#include "support/TestSupport.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QRandomGenerator>

#include <gtest/gtest.h>

#include <cerrno>
#include <map>
#include <numeric>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <csignal>
#include <unistd.h>

using namespace wf;
using namespace wf::test;

namespace {

constexpr qint64 kMiB = ChunkedCopier::kChunkSize;

QByteArray randomBytes(qint64 size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(quint32(size) + 7);
    for (qint64 i = 0; i < size; ++i)
        bytes[i] = char(generator.bounded(256));
    return bytes;
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

/// The bytes of a file whose name need not be UTF-8 (QFile would open another name).
QByteArray readNative(const QString &path)
{
    const int fd = ::open(platform::nativePath(path).value_or(QByteArray()).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return QByteArray();
    char buffer[4096];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    ::close(fd);
    return n > 0 ? QByteArray(buffer, n) : QByteArray();
}

QByteArray out(const QString &program, const QStringList &arguments)
{
    return run(program, arguments).out;
}

QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

/// The " copy" rule the runner passes, enough for these tests: "a.txt" → "a copy.txt".
std::optional<QString> nextName(const QString &taken)
{
    const QString folder = platform::deletingLastPathComponent(taken);
    const QString name = platform::lastPathComponent(taken);
    const qsizetype dot = name.lastIndexOf(u'.');
    const QString stem = dot > 0 ? name.left(dot) : name;
    const QString extension = dot > 0 ? name.mid(dot) : QString();
    return platform::appendingPathComponent(folder, stem + QStringLiteral(" copy") + extension);
}

struct Recorder {
    std::vector<qint64> copied;
    std::vector<qint64> verified;
    int pauses = 0;
    ChunkedCopier::Hooks hooks()
    {
        ChunkedCopier::Hooks h;
        h.pausePoint = [this] { ++pauses; };
        h.copyProgress = [this](qint64 n) { copied.push_back(n); };
        h.verifyProgress = [this](qint64 n) { verified.push_back(n); };
        h.freeName = nextName;
        return h;
    }
};

qint64 sum(const std::vector<qint64> &deltas)
{
    return std::accumulate(deltas.begin(), deltas.end(), qint64(0));
}

void setTimes(const QString &path, qint64 seconds, long nanoseconds)
{
    const struct timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW), 0);
}

// ---- single files ---------------------------------------------------------------------------

struct FileCase {
    const char *name;
    qint64 size;
};

class FileTable : public ::testing::TestWithParam<std::tuple<FileCase, bool>> { };

TEST_P(FileTable, copiesBytesAndReportsEveryChunk)
{
    const auto [fileCase, verify] = GetParam();
    TempTree tree;
    const QString source = tree.file(QStringLiteral("src/data.bin"), randomBytes(fileCase.size));
    const QString destination = tree(QStringLiteral("out/deeper/data.bin"));
    Recorder recorder;
    const auto result = ChunkedCopier::copy(source, destination, verify, recorder.hooks());
    ASSERT_TRUE(result) << result.error().description().toStdString();
    EXPECT_EQ(result->landedAt, destination);
    EXPECT_EQ(run(QStringLiteral("cmp"), {source, destination}).exitCode, 0);
    if (verify) {
        EXPECT_EQ(result->digest.toHex(), out(QStringLiteral("sha256sum"), {source}).left(64));
    }
    EXPECT_EQ(sum(recorder.copied), fileCase.size);
    EXPECT_EQ(qint64(recorder.copied.size()), (fileCase.size + kMiB - 1) / kMiB);
    for (std::size_t i = 0; i + 1 < recorder.copied.size(); ++i)
        EXPECT_EQ(recorder.copied[i], kMiB) << "chunk " << i;
    EXPECT_EQ(sum(recorder.verified), verify ? fileCase.size : 0);
    EXPECT_EQ(recorder.verified.size(), verify ? recorder.copied.size() : 0u);
    // Before the first chunk and after each one, of the copy and of the read-back.
    const int chunks = int(recorder.copied.size());
    EXPECT_EQ(recorder.pauses, (chunks + 1) * (verify ? 2 : 1));
    EXPECT_EQ(entries(tree(QStringLiteral("out/deeper"))), QStringList{QStringLiteral("data.bin")});
}

INSTANTIATE_TEST_SUITE_P(Sizes, FileTable,
                         ::testing::Combine(::testing::Values(FileCase{"empty", 0}, FileCase{"oneByte", 1},
                                                              FileCase{"oneChunk", kMiB},
                                                              FileCase{"chunkAndOne", kMiB + 1},
                                                              FileCase{"fiveChunks", 5 * kMiB},
                                                              FileCase{"elevenChunksAndOne", 11 * kMiB + 1}),
                                            ::testing::Bool()),
                         [](const auto &info) {
                             return std::string(std::get<0>(info.param).name)
                                 + (std::get<1>(info.param) ? "Verified" : "Plain");
                         });

TEST(ChunkedCopier, copiesModeTimesAndAttributesOfAFile)
{
    TempTree tree;
    const bool xattrs = userXattrsWork(tree.path());
    for (const bool verify : {false, true}) {
        SCOPED_TRACE(verify ? "verified" : "plain");
        const QString source = tree.file(QStringLiteral("tagged %1.txt").arg(verify), "hello");
        ASSERT_EQ(::chmod(QFile::encodeName(source).constData(), 0640), 0);
        if (xattrs) {
            ASSERT_EQ(::setxattr(QFile::encodeName(source).constData(), "user.xdg.tags", "Red,Work", 8, 0), 0);
        }
        setTimes(source, 978350400, 123456789); // 2001-01-01
        const QString destination = tree(QStringLiteral("copy %1.txt").arg(verify));
        const auto result = ChunkedCopier::copy(source, destination, verify, {});
        ASSERT_TRUE(result);
        const QStringList format{QStringLiteral("-c"), QStringLiteral("%a %s %y")};
        EXPECT_EQ(out(QStringLiteral("stat"), format + QStringList{destination}),
                  out(QStringLiteral("stat"), format + QStringList{source}));
        if (xattrs) {
            const auto dump = [](const QString &path) {
                return run(QStringLiteral("getfattr"), {QStringLiteral("-d"), QStringLiteral("-m"), QStringLiteral("-"), path})
                    .out.split('\n')
                    .mid(1);
            };
            EXPECT_EQ(dump(destination), dump(source));
            EXPECT_EQ(getfattrValue(destination, QStringLiteral("user.xdg.tags")), QByteArray("Red,Work"));
        }
    }
    if (!xattrs)
        GTEST_SKIP() << "no user extended attributes in " << tree.path().toStdString();
}

TEST(ChunkedCopier, recreatesALinkGivenAsTheItemInsteadOfFollowingIt)
{
    TempTree tree;
    tree.dir(QStringLiteral("folder"));
    tree.file(QStringLiteral("file.txt"), "content");
    struct Case {
        const char *name;
        const char *target;
    } cases[] = {{"toFolder", "folder"}, {"toFile", "file.txt"}, {"absolute", "/etc/hostname"}, {"dangling", "gone/x"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString link = tree.symlink(QStringLiteral("link-%1").arg(QLatin1String(c.name)), QLatin1String(c.target));
        const QString destination = tree(QStringLiteral("out/%1").arg(QLatin1String(c.name)));
        ChunkedCopier::Hooks hooks;
        hooks.listCopied = true;
        const auto result = ChunkedCopier::copy(link, destination, false, hooks);
        ASSERT_TRUE(result) << result.error().description().toStdString();
        EXPECT_EQ(QFile::symLinkTarget(destination).isEmpty(), false);
        EXPECT_EQ(out(QStringLiteral("readlink"), {destination}).trimmed(), QByteArray(c.target));
        ASSERT_EQ(result->copied.size(), 1u);
        EXPECT_EQ(result->copied[0].type, ChunkedCopier::CopiedEntry::Type::link);
        EXPECT_EQ(result->copied[0].linkTarget, QByteArray(c.target));
    }
    EXPECT_EQ(readAll(tree(QStringLiteral("file.txt"))), "content");
}

TEST(ChunkedCopier, recreatesAFifoGivenAsTheItemWithoutOpeningIt)
{
    TempTree tree;
    const QString fifo = tree(QStringLiteral("pipe"));
    ASSERT_EQ(run(QStringLiteral("mkfifo"), {QStringLiteral("-m"), QStringLiteral("0620"), fifo}).exitCode, 0);
    const auto result = ChunkedCopier::copy(fifo, tree(QStringLiteral("out/pipe")), false, {});
    ASSERT_TRUE(result) << result.error().description().toStdString();
    EXPECT_EQ(out(QStringLiteral("stat"), {QStringLiteral("-c"), QStringLiteral("%F %a"), tree(QStringLiteral("out/pipe"))}),
              "fifo 620\n");
}

TEST(ChunkedCopier, listsWhatItCopiedAsReadFromTheOpenSource)
{
    TempTree tree;
    const QString source = tree.file(QStringLiteral("a/f.txt"), "12345");
    tree.symlink(QStringLiteral("a/l"), QStringLiteral("f.txt"));
    tree.dir(QStringLiteral("a/sub"));
    setTimes(source, 1000000000, 5);
    ChunkedCopier::Hooks hooks;
    hooks.listCopied = true;
    const auto result = ChunkedCopier::copyFolder(tree(QStringLiteral("a")), tree(QStringLiteral("b")), false, hooks);
    ASSERT_TRUE(result);
    std::map<QString, ChunkedCopier::CopiedEntry> byPath;
    for (std::size_t i = 0; i < result->copied.size(); ++i)
        byPath[ChunkedCopier::relativePath(result->copied, i)] = result->copied[i];
    ASSERT_EQ(byPath.size(), 4u);
    EXPECT_EQ(byPath[QString()].type, ChunkedCopier::CopiedEntry::Type::folder);
    EXPECT_EQ(byPath[QStringLiteral("sub")].type, ChunkedCopier::CopiedEntry::Type::folder);
    EXPECT_EQ(byPath[QStringLiteral("l")].linkTarget, "f.txt");
    const auto &file = byPath[QStringLiteral("f.txt")];
    EXPECT_EQ(file.size, 5);
    EXPECT_EQ(file.modified.tv_sec, 1000000000);
    EXPECT_EQ(file.modified.tv_nsec, 5);
    struct stat status {};
    ASSERT_EQ(::stat(QFile::encodeName(source).constData(), &status), 0);
    EXPECT_EQ(file.changed.tv_sec, status.st_ctim.tv_sec);
    EXPECT_EQ(file.changed.tv_nsec, status.st_ctim.tv_nsec);
}

// ---- folders -------------------------------------------------------------------------------

void buildRichTree(const TempTree &tree, const QString &root)
{
    tree.file(root + QStringLiteral("/.hidden"), "h");
    tree.file(root + QStringLiteral("/top.txt"), randomBytes(kMiB + 3));
    tree.file(root + QStringLiteral("/nested/deeper/.dotdir/inner.bin"), randomBytes(100));
    tree.dir(root + QStringLiteral("/empty"));
    tree.symlink(root + QStringLiteral("/nested/relative"), QStringLiteral("../top.txt"));
    tree.symlink(root + QStringLiteral("/absolute"), QStringLiteral("/etc/hostname"));
    tree.symlink(root + QStringLiteral("/dangling"), QStringLiteral("nowhere/at/all"));
    ASSERT_EQ(run(QStringLiteral("mkfifo"), {tree(root + QStringLiteral("/fifo"))}).exitCode, 0);
    const QByteArray socketPath = QFile::encodeName(tree(root + QStringLiteral("/nested/sock")));
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    ASSERT_LT(socketPath.size(), qsizetype(sizeof address.sun_path));
    std::memcpy(address.sun_path, socketPath.constData(), std::size_t(socketPath.size()));
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    ::close(sock);
    if (::geteuid() == 0) {
        ASSERT_EQ(run(QStringLiteral("mknod"), {tree(root + QStringLiteral("/null")), QStringLiteral("c"),
                                                QStringLiteral("1"), QStringLiteral("3")}).exitCode, 0);
    }
    ASSERT_EQ(::chmod(QFile::encodeName(tree(root + QStringLiteral("/nested/deeper"))).constData(), 0751), 0);
    // Folder times last, once nothing is written into them any more.
    const QByteArray list = out(QStringLiteral("find"), {tree(root), QStringLiteral("-type"), QStringLiteral("d")});
    qint64 seconds = 1100000000;
    for (const QByteArray &folder : list.split('\n'))
        if (!folder.isEmpty())
            setTimes(QString::fromUtf8(folder), seconds += 1000, 42);
}

QByteArray listing(const QString &folder)
{
    const QByteArray others = out(QStringLiteral("find"), {folder, QStringLiteral("!"), QStringLiteral("-type"),
                                                           QStringLiteral("d"), QStringLiteral("-printf"),
                                                           QStringLiteral("%y %m %s %l %P\\n")});
    const QByteArray folders = out(QStringLiteral("find"), {folder, QStringLiteral("-type"), QStringLiteral("d"),
                                                            QStringLiteral("-printf"), QStringLiteral("%y %m %T@ %P\\n")});
    QList<QByteArray> lines = (others + folders).split('\n');
    std::sort(lines.begin(), lines.end());
    return lines.join('\n');
}

TEST(ChunkedCopier, copiesAFolderAsCpDoes)
{
    for (const bool verify : {false, true}) {
        SCOPED_TRACE(verify ? "verified" : "plain");
        TempTree tree;
        buildRichTree(tree, QStringLiteral("src"));
        ASSERT_EQ(run(QStringLiteral("cp"), {QStringLiteral("-a"), tree(QStringLiteral("src")), tree(QStringLiteral("oracle"))}).exitCode, 0);
        Recorder recorder;
        const auto result = ChunkedCopier::copyFolder(tree(QStringLiteral("src")), tree(QStringLiteral("out/copy")), verify,
                                                      recorder.hooks());
        ASSERT_TRUE(result) << result.error().description().toStdString();
        EXPECT_EQ(result->landedAt, tree(QStringLiteral("out/copy")));
        EXPECT_EQ(listing(tree(QStringLiteral("out/copy"))), listing(tree(QStringLiteral("oracle"))));
        // diff calls any two FIFOs or sockets different; the listing above compares those.
        const ProcessResult diff = run(QStringLiteral("diff"), {QStringLiteral("-r"), QStringLiteral("--no-dereference"),
                                                                QStringLiteral("-x"), QStringLiteral("fifo"),
                                                                QStringLiteral("-x"), QStringLiteral("sock"),
                                                                QStringLiteral("-x"), QStringLiteral("null"),
                                                                tree(QStringLiteral("oracle")), tree(QStringLiteral("out/copy"))});
        EXPECT_EQ(diff.exitCode, 0) << diff.out.toStdString() << diff.err.toStdString();
        EXPECT_EQ(sum(recorder.copied), kMiB + 3 + 100 + 1);
        EXPECT_EQ(entries(tree(QStringLiteral("out"))), QStringList{QStringLiteral("copy")});
    }
}

// ---- never replacing -------------------------------------------------------------------------

TEST(ChunkedCopier, neverReplacesAnItemAtTheDestination)
{
    for (const bool folder : {false, true}) {
        for (const bool appearsDuringCopy : {false, true}) {
            SCOPED_TRACE(std::string(folder ? "folder" : "file") + (appearsDuringCopy ? " appearing" : " existing"));
            TempTree tree;
            const QString source = folder ? tree.file(QStringLiteral("src/name.ext/inside"), randomBytes(3 * kMiB))
                                          : tree.file(QStringLiteral("src/name.ext"), randomBytes(3 * kMiB));
            const QString item = tree(QStringLiteral("src/name.ext"));
            const QString destination = tree(QStringLiteral("out/name.ext"));
            tree.dir(QStringLiteral("out"));
            const QByteArray theirs = "someone else's file";
            auto putTheirs = [&] { (void)platform::createFileExclusively(destination, theirs); };
            if (!appearsDuringCopy)
                putTheirs();
            Recorder recorder;
            ChunkedCopier::Hooks hooks = recorder.hooks();
            hooks.copyProgress = [&](qint64) {
                if (appearsDuringCopy && !platform::existsWithoutFollowingLinks(destination))
                    putTheirs();
            };
            const auto result = folder ? ChunkedCopier::copyFolder(item, destination, false, hooks)
                                       : ChunkedCopier::copy(item, destination, true, hooks);
            ASSERT_TRUE(result) << result.error().description().toStdString();
            EXPECT_EQ(result->landedAt, tree(QStringLiteral("out/name copy.ext")));
            EXPECT_EQ(readAll(destination), theirs);
            const QString copied = folder ? tree(QStringLiteral("out/name copy.ext/inside")) : result->landedAt;
            EXPECT_EQ(run(QStringLiteral("cmp"), {source, copied}).exitCode, 0);
            EXPECT_EQ(entries(tree(QStringLiteral("out"))), (QStringList{QStringLiteral("name copy.ext"), QStringLiteral("name.ext")}));
        }
    }
}

TEST(ChunkedCopier, neverMergesIntoAnExistingFolder)
{
    for (const bool folder : {false, true}) {
        SCOPED_TRACE(folder ? "folder onto a folder" : "file onto a folder");
        TempTree tree;
        const QString item = folder ? tree.dir(QStringLiteral("src/name.ext")) : tree.file(QStringLiteral("src/name.ext"), "mine");
        if (folder)
            tree.file(QStringLiteral("src/name.ext/same.txt"), "mine");
        const QString theirs = tree.file(QStringLiteral("out/name.ext/same.txt"), "theirs");
        const auto result = folder ? ChunkedCopier::copyFolder(item, tree(QStringLiteral("out/name.ext")), true, Recorder().hooks())
                                   : ChunkedCopier::copy(item, tree(QStringLiteral("out/name.ext")), true, Recorder().hooks());
        ASSERT_TRUE(result) << result.error().description().toStdString();
        EXPECT_EQ(result->landedAt, tree(QStringLiteral("out/name copy.ext")));
        EXPECT_EQ(readAll(theirs), "theirs");
        EXPECT_EQ(entries(tree(QStringLiteral("out/name.ext"))), QStringList{QStringLiteral("same.txt")});
        EXPECT_EQ(entries(tree(QStringLiteral("out"))), (QStringList{QStringLiteral("name copy.ext"), QStringLiteral("name.ext")}));
    }
}

TEST(ChunkedCopier, givesUpWhenNoFreeNameIsOffered)
{
    TempTree tree;
    const QString source = tree.file(QStringLiteral("a.txt"), "new");
    const QString destination = tree.file(QStringLiteral("out/a.txt"), "old");
    ChunkedCopier::Hooks hooks;
    hooks.freeName = [](const QString &) { return std::nullopt; };
    const auto result = ChunkedCopier::copy(source, destination, false, hooks);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind, CopyError::Kind::destinationUnwritable);
    EXPECT_EQ(result.error().description(), QStringLiteral("Couldn’t write to ") + destination);
    EXPECT_EQ(readAll(destination), "old");
    EXPECT_EQ(entries(tree(QStringLiteral("out"))), QStringList{QStringLiteral("a.txt")});
}

// ---- faults --------------------------------------------------------------------------------

struct FaultCase {
    const char *name;
    bool folder;
    bool verify;
    std::function<void(FaultyCalls &, ChunkedCopier::Hooks &, const QString &source)> arrange;
    CopyError::Kind kind;
    QString text; ///< a prefix of the description
    qint64 size = 3 * kMiB; ///< large enough, a verified file is hashed beside its reads and writes
};

TEST(ChunkedCopier, aFailedCopyLeavesNothingAndNamesTheFault)
{
    const FaultCase cases[] = {
        {"readError", false, false, [](FaultyCalls &c, auto &, auto &) { c.kernelCopy = false; c.failReadNumber = 3; },
         CopyError::Kind::system, QStringLiteral("Input/output error")},
        {"readErrorInFolder", true, false, [](FaultyCalls &c, auto &, auto &) { c.kernelCopy = false; c.failReadNumber = 3; },
         CopyError::Kind::system, QStringLiteral("Input/output error")},
        {"cancelAfterSecondChunk", false, false,
         [](FaultyCalls &, ChunkedCopier::Hooks &h, auto &) {
             h.copyProgress = [n = std::make_shared<int>(0), cancel = h.cancel](qint64) {
                 if (++*n == 2)
                     cancel.cancel();
             };
         },
         CopyError::Kind::cancelled, QString()},
        {"cancelInFolder", true, true,
         [](FaultyCalls &, ChunkedCopier::Hooks &h, auto &) {
             h.copyProgress = [cancel = h.cancel](qint64) { cancel.cancel(); };
         },
         CopyError::Kind::cancelled, QString()},
        {"mismatch", false, true, [](FaultyCalls &c, auto &, auto &) { c.flipAByte = true; },
         CopyError::Kind::verificationFailed,
         QStringLiteral("The copy of “data.bin” did not match the original, so it was removed. The original is untouched.")},
        {"sourceGrows", false, false,
         [](FaultyCalls &, ChunkedCopier::Hooks &h, const QString &source) {
             h.copyProgress = [source, done = std::make_shared<bool>(false)](qint64) {
                 if (std::exchange(*done, true))
                     return;
                 QFile file(source);
                 if (file.open(QIODevice::Append))
                     file.write("more");
             };
         },
         CopyError::Kind::writeFailed, QStringLiteral("“data.bin” changed while it was copied. Try again.")},
        {"mismatchInALargeFile", false, true, [](FaultyCalls &c, auto &, auto &) { c.flipWriteNumber = 7; },
         CopyError::Kind::verificationFailed,
         QStringLiteral("The copy of “data.bin” did not match the original, so it was removed. The original is untouched."),
         9 * kMiB},
        {"readErrorInALargeVerifiedFile", false, true, [](FaultyCalls &c, auto &, auto &) { c.failReadNumber = 5; },
         CopyError::Kind::system, QStringLiteral("Input/output error"), 9 * kMiB},
        // Nine reads copy it; the twelfth is the read-back's third.
        {"readBackFailsInALargeFile", false, true, [](FaultyCalls &c, auto &, auto &) { c.failReadNumber = 12; },
         CopyError::Kind::verificationFailed, QString(), 9 * kMiB},
        {"cancelInALargeVerifiedFile", false, true,
         [](FaultyCalls &, ChunkedCopier::Hooks &h, auto &) {
             h.copyProgress = [n = std::make_shared<int>(0), cancel = h.cancel](qint64) {
                 if (++*n == 2)
                     cancel.cancel();
             };
         },
         CopyError::Kind::cancelled, QString(), 9 * kMiB},
        {"flushFails", false, false, [](FaultyCalls &c, auto &, auto &) { c.fsyncError = EIO; },
         CopyError::Kind::writeFailed, QStringLiteral("Input/output error")},
        {"flushFailsVerified", false, true, [](FaultyCalls &c, auto &, auto &) { c.fsyncError = EIO; },
         CopyError::Kind::writeFailed, QStringLiteral("Input/output error")},
        {"folderFlushFails", true, false, [](FaultyCalls &c, auto &, auto &) { c.syncfsError = EIO; },
         CopyError::Kind::writeFailed, QStringLiteral("Input/output error")},
    };
    for (const FaultCase &c : cases) {
        SCOPED_TRACE(c.name);
        TempTree tree;
        const QString source = tree.file(c.folder ? QStringLiteral("src/item/data.bin") : QStringLiteral("src/data.bin"),
                                         randomBytes(c.size));
        const QByteArray before = out(QStringLiteral("sha256sum"), {source});
        const QString item = c.folder ? tree(QStringLiteral("src/item")) : source;
        const QString destination = tree(c.folder ? QStringLiteral("out/new/item") : QStringLiteral("out/new/data.bin"));
        tree.dir(QStringLiteral("out"));
        FaultyCalls calls;
        ChunkedCopier::Hooks hooks;
        c.arrange(calls, hooks, source);
        const auto result = c.folder ? ChunkedCopier::copyFolder(item, destination, c.verify, hooks)
                                     : ChunkedCopier::copy(item, destination, c.verify, hooks);
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().kind, c.kind);
        if (!c.text.isEmpty()) {
            EXPECT_EQ(result.error().description(), c.text);
        }
        EXPECT_TRUE(entries(tree(QStringLiteral("out"))).isEmpty()) << entries(tree(QStringLiteral("out"))).join(u' ').toStdString();
        if (c.name != std::string("sourceGrows")) {
            EXPECT_EQ(out(QStringLiteral("sha256sum"), {source}), before);
        }
    }
}

TEST(ChunkedCopier, aFileSystemWithoutFlushCountsAsFlushed)
{
    TempTree tree;
    const QString source = tree.file(QStringLiteral("dir/a.bin"), randomBytes(10));
    FaultyCalls calls;
    calls.fsyncError = EINVAL;
    calls.syncfsError = EOPNOTSUPP;
    EXPECT_TRUE(ChunkedCopier::copy(source, tree(QStringLiteral("b.bin")), true, {}));
    EXPECT_TRUE(ChunkedCopier::copyFolder(tree(QStringLiteral("dir")), tree(QStringLiteral("dir2")), false, {}));
    EXPECT_EQ(readAll(tree(QStringLiteral("dir2/a.bin"))), readAll(source));
}

TEST(ChunkedCopier, aMissingSourceCreatesNothing)
{
    TempTree tree;
    for (const bool folder : {false, true}) {
        const auto result = folder ? ChunkedCopier::copyFolder(tree(QStringLiteral("gone")), tree(QStringLiteral("out/x")), false, {})
                                   : ChunkedCopier::copy(tree(QStringLiteral("gone")), tree(QStringLiteral("out/x")), false, {});
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().kind, CopyError::Kind::sourceUnreadable);
        EXPECT_EQ(result.error().description(), QStringLiteral("Couldn’t read ") + tree(QStringLiteral("gone")));
        EXPECT_FALSE(QFileInfo::exists(tree(QStringLiteral("out"))));
    }
}

TEST(ChunkedCopier, namesHoldingAReplacementCharacterOrBytesThatAreNotUtf8AreCopied)
{
    // A real "\uFFFD" (EF BF BD) and a lone 0xFF byte: both ordinary names, alone and in a folder.
    const QByteArray names[] = {QByteArray("literal-\xEF\xBF\xBD.txt"), QByteArray("raw-\xFF.txt")};
    for (const QByteArray &name : names) {
        SCOPED_TRACE(name.toHex().toStdString());
        TempTree tree;
        const QString folder = tree.dir(QStringLiteral("src"));
        const QString file = platform::appendingPathComponent(folder, platform::pathFromNative(name));
        ASSERT_TRUE(platform::createFileExclusively(file, name));
        const QString target = tree.dir(QStringLiteral("out"));
        const QString copied = platform::appendingPathComponent(target, platform::pathFromNative(name));
        const auto single = ChunkedCopier::copy(file, copied, false, {});
        ASSERT_TRUE(single) << single.error().description().toStdString();
        EXPECT_EQ(single->landedAt, copied);
        const auto whole = ChunkedCopier::copyFolder(folder, tree(QStringLiteral("out/folder")), false, {});
        ASSERT_TRUE(whole) << whole.error().description().toStdString();
        EXPECT_EQ(out(QStringLiteral("ls"), {tree(QStringLiteral("out/folder"))}), name + '\n');
        EXPECT_EQ(readNative(copied), name);
        EXPECT_EQ(readNative(tree(QStringLiteral("out/folder/")) + platform::pathFromNative(name)), name);
        ::unlink(platform::nativePath(file)->constData()); // the temporary folder's clean-up cannot name it
        ::unlink(platform::nativePath(copied)->constData());
        ChunkedCopier::removePartialCopy(tree(QStringLiteral("out/folder")));
    }
}

TEST(ChunkedCopier, removePartialCopyRemovesATreeWithoutFollowingLinks)
{
    TempTree tree;
    const QString kept = tree.file(QStringLiteral("kept/file"), "keep");
    tree.file(QStringLiteral("partial/a/b"), "x");
    tree.symlink(QStringLiteral("partial/a/link"), tree(QStringLiteral("kept")));
    ChunkedCopier::removePartialCopy(tree(QStringLiteral("partial")));
    EXPECT_FALSE(QFileInfo::exists(tree(QStringLiteral("partial"))));
    EXPECT_EQ(readAll(kept), "keep");
    ChunkedCopier::removePartialCopy(tree(QStringLiteral("nothing here")));
}

} // namespace

// ---- a FAT volume: no unnamed files, so the hidden-name path runs --------------------------


TEST(ChunkedCopierOnFat, copiesFilesAndFoldersUnderHiddenNamesFirst)
{
    FatVolume fat;
    if (!fat.skipReason().isEmpty())
        GTEST_SKIP() << fat.skipReason().toStdString();
    TempTree tree;
    const qint64 sizes[] = {0, 1, kMiB, kMiB + 1, 5 * kMiB};
    QStringList expected;
    for (const qint64 size : sizes) {
        for (const bool verify : {false, true}) {
            SCOPED_TRACE(std::to_string(size) + (verify ? " verified" : " plain"));
            const QString name = QStringLiteral("f%1-%2.bin").arg(size).arg(verify);
            const QString source = tree.file(name, randomBytes(size));
            Recorder recorder;
            const auto result = ChunkedCopier::copy(source, fat.path(name), verify, recorder.hooks());
            // fusefat itself loses the last byte of some files once it reaches the device (a
            // file of 1 MiB + 1 after a few others): a read-back that catches it is right too.
            if (verify && !result && result.error().kind == CopyError::Kind::verificationFailed) {
                EXPECT_FALSE(platform::existsWithoutFollowingLinks(fat.path(name)));
                continue;
            }
            ASSERT_TRUE(result) << result.error().description().toStdString();
            EXPECT_EQ(run(QStringLiteral("cmp"), {source, fat.path(name)}).exitCode, 0);
            EXPECT_EQ(sum(recorder.copied), size);
            expected.append(name);
        }
    }
    tree.file(QStringLiteral("tree/a.txt"), "a");
    tree.file(QStringLiteral("tree/sub/b.bin"), randomBytes(kMiB + 5));
    tree.dir(QStringLiteral("tree/empty"));
    // fusefat loses a folder's contents when it renames it, so the staged folder may arrive
    // empty: the copier must then fail and leave nothing, never report an empty copy done.
    const auto folder = ChunkedCopier::copyFolder(tree(QStringLiteral("tree")), fat.path(QStringLiteral("tree")), false, {});
    if (folder) {
        expected.append(QStringLiteral("tree"));
        const ProcessResult diff = run(QStringLiteral("diff"), {QStringLiteral("-r"), tree(QStringLiteral("tree")), fat.path(QStringLiteral("tree"))});
        EXPECT_EQ(diff.exitCode, 0) << diff.out.toStdString();
        const auto again = ChunkedCopier::copyFolder(tree(QStringLiteral("tree")), fat.path(QStringLiteral("tree")), false,
                                                     Recorder().hooks());
        ASSERT_TRUE(again) << again.error().description().toStdString();
        EXPECT_EQ(again->landedAt, fat.path(QStringLiteral("tree copy")));
        expected.append(QStringLiteral("tree copy"));
    } else {
        EXPECT_EQ(folder.error().kind, CopyError::Kind::writeFailed);
    }
    QStringList found = entries(fat.path(QString()));
    found.sort();
    expected.sort();
    EXPECT_EQ(found, expected);
}

// ---- faults that need another process --------------------------------------------------------

namespace {

QProcessEnvironment childEnvironment(const QList<std::pair<QString, QString>> &added)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const auto &[name, value] : added)
        environment.insert(name, value);
    return environment;
}

const QStringList kChildArguments{QStringLiteral("--gtest_also_run_disabled_tests")};

/// Prints what a child copy ended with, for the parent to read.
void printOutcome(const std::expected<ChunkedCopier::Result, CopyError> &result)
{
    if (result)
        printf("WFRESULT ok %s\n", qPrintable(result->landedAt));
    else
        printf("WFRESULT %d %s\n", int(result.error().kind), qPrintable(result.error().description()));
    fflush(stdout);
}

QByteArray outcomeOf(const QByteArray &output)
{
    for (const QByteArray &line : output.split('\n')) {
        if (line.startsWith("WFRESULT "))
            return line.mid(9);
    }
    return output;
}

} // namespace

// Run by the tests below in a child process, with what to copy in the environment.
TEST(ChunkedCopierChild, DISABLED_copy)
{
    const QString source = qEnvironmentVariable("WF_COPY_SOURCE");
    const QString destination = qEnvironmentVariable("WF_COPY_DESTINATION");
    const QString holdMarker = qEnvironmentVariable("WF_COPY_HOLD_MARKER");
    const int holdAt = qEnvironmentVariableIsSet("WF_COPY_HOLD_AT") ? qEnvironmentVariableIntValue("WF_COPY_HOLD_AT") : 2;
    ChunkedCopier::Hooks hooks;
    int pauses = 0;
    hooks.pausePoint = [&] {
        // Held after the first chunk (or the pause point asked for) until the parent kills this process.
        if (!holdMarker.isEmpty() && ++pauses == holdAt) {
            (void)platform::createFileExclusively(holdMarker);
            for (;;)
                ::pause();
        }
    };
    const bool folder = QFileInfo(source).isDir();
    printOutcome(folder ? ChunkedCopier::copyFolder(source, destination, false, hooks)
                        : ChunkedCopier::copy(source, destination, false, hooks));
}

TEST(ChunkedCopier, aFullDiskFailsTheCopyAndFreesTheSpace)
{
    if (::geteuid() != 0 || !hasProgram(QStringLiteral("unshare")))
        GTEST_SKIP() << "needs root and unshare for a private tmpfs";
    TempTree tree;
    const QString source = tree.file(QStringLiteral("big.bin"), randomBytes(3 * kMiB));
    const QString small = tree.dir(QStringLiteral("small"));
    const QString script = QStringLiteral("mount -t tmpfs -o size=1m tmpfs \"$1\" && \"$2\" \"$3\" \"$4\" && df -k --output=used \"$1\" | tail -1");
    QProcess child;
    child.setProcessEnvironment(childEnvironment({{QStringLiteral("WF_COPY_SOURCE"), source},
                                                  {QStringLiteral("WF_COPY_DESTINATION"), small + QStringLiteral("/big.bin")}}));
    child.start(QStringLiteral("unshare"), {QStringLiteral("-m"), QStringLiteral("sh"), QStringLiteral("-c"), script,
                                            QStringLiteral("sh"), small, QCoreApplication::applicationFilePath(),
                                            kChildArguments[0], QStringLiteral("--gtest_filter=ChunkedCopierChild.DISABLED_copy")});
    ASSERT_TRUE(child.waitForFinished(60000));
    const QByteArray output = child.readAllStandardOutput();
    if (child.exitCode() != 0 && !output.contains("WFRESULT"))
        GTEST_SKIP() << "no private tmpfs here: " << child.readAllStandardError().toStdString();
    EXPECT_EQ(outcomeOf(output), QByteArray::number(int(CopyError::Kind::writeFailed)) + " No space left on device");
    EXPECT_EQ(output.trimmed().split('\n').last().trimmed(), "0") << output.toStdString();
    EXPECT_TRUE(entries(small).isEmpty());
}

TEST(ChunkedCopier, aKilledCopyLeavesNothingUnderTheRealName)
{
    for (const bool folder : {false, true}) {
        SCOPED_TRACE(folder ? "folder" : "file");
        TempTree tree;
        const QString source = folder ? tree.dir(QStringLiteral("item")) : tree(QStringLiteral("item"));
        tree.file(folder ? QStringLiteral("item/data.bin") : QStringLiteral("item"), randomBytes(3 * kMiB));
        const QString out = tree.dir(QStringLiteral("out"));
        const QString marker = tree(QStringLiteral("held"));
        QProcess child;
        child.setProcessEnvironment(childEnvironment({{QStringLiteral("WF_COPY_SOURCE"), source},
                                                      {QStringLiteral("WF_COPY_DESTINATION"), out + QStringLiteral("/item")},
                                                      {QStringLiteral("WF_COPY_HOLD_MARKER"), marker}}));
        child.start(QCoreApplication::applicationFilePath(),
                    {kChildArguments[0], QStringLiteral("--gtest_filter=ChunkedCopierChild.DISABLED_copy")});
        ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(marker); }, 30000));
        signalChild(child, SIGKILL);
        child.waitForFinished(10000);
        const QStringList left = entries(out);
        EXPECT_FALSE(left.contains(QStringLiteral("item")));
        for (const QString &name : left)
            EXPECT_TRUE(folder && name.startsWith(QLatin1String(ChunkedCopier::kPartialPrefix))) << name.toStdString();
    }
}

TEST(ChunkedCopier, aFolderThatAnotherUserCannotWriteIsNamed)
{
    const NobodyRunner nobody;
    if (!nobody.skipReason().isEmpty())
        GTEST_SKIP() << qPrintable(nobody.skipReason());
    const QString source = nobody.folder() + QStringLiteral("/source.txt");
    ASSERT_TRUE(platform::createFileExclusively(source, "content"));
    ::chmod(QFile::encodeName(source).constData(), 0644);
    const QString locked = nobody.folder() + QStringLiteral("/locked");
    ASSERT_EQ(::mkdir(QFile::encodeName(locked).constData(), 0755), 0);
    const QString destination = locked + QStringLiteral("/copy.txt");
    const ProcessResult child = nobody.runSelf({kChildArguments[0], QStringLiteral("--gtest_filter=ChunkedCopierChild.DISABLED_copy")},
                                               {{QStringLiteral("WF_COPY_SOURCE"), source},
                                                {QStringLiteral("WF_COPY_DESTINATION"), destination}});
    EXPECT_EQ(outcomeOf(child.out), QByteArray::number(int(CopyError::Kind::destinationUnwritable)) + " Couldn’t write to "
                                        + destination.toUtf8() + ": Permission denied") << child.err.toStdString();
    EXPECT_TRUE(entries(locked).isEmpty());
}

// ---- entries that cannot be made, sparse files, links, staging left by a killed copy ----------

namespace {

/// Every path below `folder` with its contents' digests: `find | sort` and `sha256sum`.
QByteArray treeDigest(const QString &folder)
{
    return run(QStringLiteral("sh"), {QStringLiteral("-c"),
                                      QStringLiteral("cd \"$1\" && find . | LC_ALL=C sort && find . -type f | LC_ALL=C sort | xargs -r sha256sum"),
                                      QStringLiteral("sh"), folder}).out;
}

/// 40 links in 10 folders, or 40 folders each holding a file and a link.
void buildStarvingTree(const TempTree &tree, const QString &root, bool foldersWithFiles)
{
    for (int folder = 0; folder < (foldersWithFiles ? 40 : 10); ++folder) {
        const QString at = root + QStringLiteral("/f%1").arg(folder);
        tree.dir(at);
        if (foldersWithFiles) {
            tree.file(at + QStringLiteral("/data.txt"), QByteArray::number(folder));
            tree.symlink(at + QStringLiteral("/link"), QStringLiteral("data.txt"));
        } else {
            for (int link = 0; link < 4; ++link)
                tree.symlink(at + QStringLiteral("/l%1").arg(link), QStringLiteral("target-%1").arg(link));
        }
    }
}

} // namespace

// Run by the test below in a mount namespace of its own.
TEST(ChunkedCopierPrivateMounts, DISABLED_entriesThatCannotBeMadeFailTheCopy)
{
    struct Case {
        const char *name;
        bool foldersWithFiles;
        int inodes;
    };
    for (const Case &c : {Case{"40 links in 10 folders", false, 20}, Case{"40 folders with a file and a link", true, 50}}) {
        SCOPED_TRACE(c.name);
        TempTree tree;
        buildStarvingTree(tree, QStringLiteral("src"), c.foldersWithFiles);
        const QByteArray before = treeDigest(tree(QStringLiteral("src")));
        const QString small = tree.dir(QStringLiteral("small"));
        ASSERT_TRUE(mountTmpfs(small, QStringLiteral("size=16m,nr_inodes=%1").arg(c.inodes)));
        const auto result = ChunkedCopier::copyFolder(tree(QStringLiteral("src")), small + QStringLiteral("/copy"), false, {});
        ASSERT_FALSE(result) << "a copy with gaps is no copy";
        EXPECT_EQ(result.error().kind, CopyError::Kind::entryNotMade);
        const QString text = result.error().description();
        EXPECT_TRUE(text.startsWith(QStringLiteral("Couldn’t write to ") + small + QStringLiteral("/copy/f"))) << text.toStdString();
        EXPECT_TRUE(text.endsWith(QStringLiteral(": No space left on device"))) << text.toStdString();
        EXPECT_EQ(found(small), QStringList()) << "the staging folder goes with what it held";
        EXPECT_EQ(treeDigest(tree(QStringLiteral("src"))), before);
        run(QStringLiteral("umount"), {small});
    }

    // A sparse file of 3 GiB holding 1 MiB fits a 100 MB tmpfs, as it does for cp -a.
    TempTree tree;
    const QString sparse = tree(QStringLiteral("sparse.bin"));
    ASSERT_EQ(run(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("truncate -s 3G \"$1\" && head -c 1048576 /dev/urandom | dd of=\"$1\" bs=1M seek=1024 conv=notrunc status=none"),
                                         QStringLiteral("sh"), sparse}).exitCode, 0);
    const QString small = tree.dir(QStringLiteral("small"));
    ASSERT_TRUE(mountTmpfs(small, QStringLiteral("size=100m")));
    for (const bool verify : {false, true}) {
        const QString copy = small + (verify ? QStringLiteral("/verified.bin") : QStringLiteral("/plain.bin"));
        const auto result = ChunkedCopier::copy(sparse, copy, verify, {});
        ASSERT_TRUE(result) << result.error().description().toStdString();
        EXPECT_EQ(run(QStringLiteral("cmp"), {sparse, copy}, 600000).exitCode, 0);
    }
    run(QStringLiteral("umount"), {small});
}

TEST(ChunkedCopier, entriesThatCannotBeMadeFailTheCopyAndASparseFileFitsASmallDisk)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to mount a small tmpfs";
    if (const QString why = runWithPrivateMounts(QStringLiteral("ChunkedCopierPrivateMounts.DISABLED_entriesThatCannotBeMadeFailTheCopy")); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
}

// Run by the test below in a mount namespace of its own.
TEST(ChunkedCopierPrivateMounts, DISABLED_aCopyOntoADiskThatCanOnlyBeReadSaysSo)
{
    TempTree tree;
    const QString source = tree.file(QStringLiteral("a.txt"), "bytes");
    tree.file(QStringLiteral("folder/b.txt"), "more");
    const QString readOnly = tree.dir(QStringLiteral("ro"));
    ASSERT_TRUE(mountTmpfs(readOnly, QStringLiteral("ro,size=1m")));
    for (const bool folder : {false, true}) {
        SCOPED_TRACE(folder ? "a folder" : "a file");
        const QString destination = readOnly + (folder ? QStringLiteral("/folder") : QStringLiteral("/a.txt"));
        const auto result = folder ? ChunkedCopier::copyFolder(tree(QStringLiteral("folder")), destination, false, {})
                                   : ChunkedCopier::copy(source, destination, false, {});
        ASSERT_FALSE(result);
        const QString text = result.error().description();
        EXPECT_TRUE(text.startsWith(QStringLiteral("Couldn’t write to ") + readOnly)) << text.toStdString();
        EXPECT_TRUE(text.endsWith(QStringLiteral(": the disk can only be read"))) << text.toStdString();
    }
    run(QStringLiteral("umount"), {readOnly});
}

TEST(ChunkedCopier, aCopyOntoADiskThatCanOnlyBeReadSaysSo)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to mount a read-only tmpfs";
    if (const QString why = runWithPrivateMounts(QStringLiteral("ChunkedCopierPrivateMounts.DISABLED_aCopyOntoADiskThatCanOnlyBeReadSaysSo")); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
}

TEST(ChunkedCopier, aSparseFileIsCopiedByItsDataAndHashedByItsLogicalBytes)
{
    TempTree tree;
    const QString sparse = tree(QStringLiteral("sparse.bin"));
    ASSERT_EQ(run(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("truncate -s 3G \"$1\" && head -c 1048576 /dev/urandom | dd of=\"$1\" bs=1M seek=1024 conv=notrunc status=none"),
                                         QStringLiteral("sh"), sparse}).exitCode, 0);
    auto diskKiB = [](const QString &path) {
        return run(QStringLiteral("du"), {QStringLiteral("-k"), path}).out.split('\t').first().toLongLong();
    };
    if (diskKiB(sparse) > 64 * 1024)
        GTEST_SKIP() << "the temporary folder's file system keeps no holes";
    ASSERT_EQ(run(QStringLiteral("cp"), {QStringLiteral("-a"), sparse, tree(QStringLiteral("oracle.bin"))}).exitCode, 0);
    // 3 GiB each: more time than the process runner's usual 30 s.
    const QByteArray expectedDigest = run(QStringLiteral("sha256sum"), {sparse}, 600000).out.left(64);
    for (const bool verify : {false, true}) {
        SCOPED_TRACE(verify ? "verified" : "plain");
        const QString copy = tree(verify ? QStringLiteral("verified.bin") : QStringLiteral("plain.bin"));
        Recorder recorder;
        const auto result = ChunkedCopier::copy(sparse, copy, verify, recorder.hooks());
        ASSERT_TRUE(result) << result.error().description().toStdString();
        EXPECT_EQ(run(QStringLiteral("cmp"), {sparse, copy}, 600000).exitCode, 0);
        EXPECT_LE(std::abs(diskKiB(copy) - diskKiB(tree(QStringLiteral("oracle.bin")))), 64)
            << "holes stay holes: " << diskKiB(copy) << " KiB against cp's " << diskKiB(tree(QStringLiteral("oracle.bin")));
        EXPECT_EQ(sum(recorder.copied), 3LL * 1024 * kMiB) << "progress counts the logical bytes";
        if (verify) {
            EXPECT_EQ(result->digest.toHex(), expectedDigest);
            EXPECT_EQ(sum(recorder.verified), 3LL * 1024 * kMiB);
        }
    }
}

TEST(ChunkedCopier, hardLinksStayLinkedAndLinksKeepTheirTimesAsCpDoes)
{
    TempTree tree;
    const QString one = tree.file(QStringLiteral("src/one.txt"), "shared");
    tree.dir(QStringLiteral("src/sub"));
    ASSERT_EQ(::link(QFile::encodeName(one).constData(), QFile::encodeName(tree(QStringLiteral("src/sub/two.txt"))).constData()), 0);
    tree.file(QStringLiteral("src/alone.txt"), "alone");
    tree.symlink(QStringLiteral("src/link"), QStringLiteral("one.txt"));
    ASSERT_EQ(run(QStringLiteral("touch"), {QStringLiteral("-h"), QStringLiteral("-d"), QStringLiteral("2001-02-03 04:05:06.123456789"),
                                            tree(QStringLiteral("src/link"))}).exitCode, 0);
    ASSERT_EQ(run(QStringLiteral("cp"), {QStringLiteral("-a"), tree(QStringLiteral("src")), tree(QStringLiteral("oracle"))}).exitCode, 0);
    const auto result = ChunkedCopier::copyFolder(tree(QStringLiteral("src")), tree(QStringLiteral("copy")), false, {});
    ASSERT_TRUE(result) << result.error().description().toStdString();

    auto inodes = [&](const QString &root) {
        const QByteArray listed = run(QStringLiteral("stat"), {QStringLiteral("-c"), QStringLiteral("%i %h"), root + QStringLiteral("/one.txt"),
                                                             root + QStringLiteral("/sub/two.txt"), root + QStringLiteral("/alone.txt")}).out;
        return listed.split('\n');
    };
    for (const QString &root : {tree(QStringLiteral("oracle")), tree(QStringLiteral("copy"))}) {
        SCOPED_TRACE(root.toStdString());
        const QList<QByteArray> lines = inodes(root);
        ASSERT_GE(lines.size(), 3);
        EXPECT_EQ(lines[0], lines[1]) << "one inode, two names";
        EXPECT_TRUE(lines[0].endsWith(" 2"));
        EXPECT_NE(lines[0], lines[2]);
    }
    EXPECT_NE(inodes(tree(QStringLiteral("copy")))[0], inodes(tree(QStringLiteral("src")))[0]);
    auto linkTime = [&](const QString &root) {
        return run(QStringLiteral("stat"), {QStringLiteral("-c"), QStringLiteral("%y"), root + QStringLiteral("/link")}).out;
    };
    EXPECT_EQ(linkTime(tree(QStringLiteral("copy"))), linkTime(tree(QStringLiteral("oracle"))));
    EXPECT_TRUE(linkTime(tree(QStringLiteral("copy"))).startsWith("2001-02-03 04:05:06.123456789"));
}

TEST(ChunkedCopier, aKilledFolderCopyLeavesNothingOnceTheNextCopyRuns)
{
    TempTree tree;
    for (int i = 0; i < 5000; ++i)
        tree.file(QStringLiteral("src/d%1/f%2.txt").arg(i / 100).arg(i), QByteArray::number(i) + QByteArray(i % 7 * 100, 'x'));
    const QString target = tree.dir(QStringLiteral("out"));
    const QString marker = tree(QStringLiteral("held"));
    QProcess child;
    // About three pause points a file: held with some 1,500 files staged.
    child.setProcessEnvironment(childEnvironment({{QStringLiteral("WF_COPY_SOURCE"), tree(QStringLiteral("src"))},
                                                  {QStringLiteral("WF_COPY_DESTINATION"), target + QStringLiteral("/tree")},
                                                  {QStringLiteral("WF_COPY_HOLD_MARKER"), marker},
                                                  {QStringLiteral("WF_COPY_HOLD_AT"), QStringLiteral("4500")}}));
    child.start(QCoreApplication::applicationFilePath(),
                {kChildArguments[0], QStringLiteral("--gtest_filter=ChunkedCopierChild.DISABLED_copy")});
    ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(marker); }, 60000));
    signalChild(child, SIGKILL);
    child.waitForFinished(10000);
    const QStringList left = entries(target);
    ASSERT_EQ(left.size(), 1);
    ASSERT_TRUE(left[0].startsWith(QLatin1String(ChunkedCopier::kPartialPrefix)));
    const qsizetype staged = run(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("find \"$1\" -type f | wc -l"), QStringLiteral("sh"),
                                                       target + u'/' + left[0]}).out.trimmed().toLongLong();
    EXPECT_GT(staged, 1000);
    EXPECT_LT(staged, 5000);

    ASSERT_EQ(run(QStringLiteral("cp"), {QStringLiteral("-a"), tree(QStringLiteral("src")), tree.dir(QStringLiteral("oracle")) + QStringLiteral("/tree")}).exitCode, 0);
    const auto again = ChunkedCopier::copyFolder(tree(QStringLiteral("src")), target + QStringLiteral("/tree"), false, {});
    ASSERT_TRUE(again) << again.error().description().toStdString();
    EXPECT_EQ(out(QStringLiteral("ls"), {QStringLiteral("-A"), target}), "tree\n");
    auto du = [](const QString &path) { return run(QStringLiteral("du"), {QStringLiteral("-s"), path}).out.split('\t').first(); };
    EXPECT_EQ(du(target + QStringLiteral("/tree")), du(tree(QStringLiteral("oracle/tree"))));
}

TEST(ChunkedCopier, staleStagingOfOthersIsLeftAlone)
{
    TempTree tree;
    const QString folder = tree.dir(QStringLiteral("out"));
    // Made by this very process (still running), by another machine, or in another form.
    const QByteArray bootID = run(QStringLiteral("cat"), {QStringLiteral("/proc/sys/kernel/random/boot_id")}).out.trimmed().replace('-', "").left(16);
    const QByteArray machineID = run(QStringLiteral("cat"), {QStringLiteral("/etc/machine-id")}).out.trimmed().left(16);
    if (bootID.size() != 16 || machineID.size() != 16)
        GTEST_SKIP() << "no boot or machine id to name staging folders by";
    const QByteArray prefix = ChunkedCopier::kPartialPrefix;
    const QByteArray kept[] = {
        prefix + QByteArray::number(::getpid()) + '-' + bootID + '-' + machineID + "-abc",
        prefix + "999999999-" + bootID + "-0123456789abcdef-abc",
        prefix + "plainrandom",
        "notours-999999999-" + bootID + '-' + machineID + "-abc",
    };
    for (const QByteArray &name : kept)
        tree.dir(QStringLiteral("out/") + QString::fromLatin1(name));
    // A dead maker's folder, and one of an earlier boot: both go.
    const QByteArray gone[] = {prefix + "999999999-" + bootID + '-' + machineID + "-abc",
                               prefix + "1-ffffffffffffffff-" + machineID + "-abc"};
    for (const QByteArray &name : gone)
        tree.file(QStringLiteral("out/") + QString::fromLatin1(name) + QStringLiteral("/deep/file"), "x");
    ChunkedCopier::removeStaleStaging(folder);
    QStringList expected;
    for (const QByteArray &name : kept)
        expected.append(QString::fromLatin1(name));
    expected.sort();
    QStringList left = entries(folder);
    left.sort();
    EXPECT_EQ(left, expected);
}
