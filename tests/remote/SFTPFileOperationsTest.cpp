/*
 * Drives an SFTPProvider against servers running on the loopback address and checks the outcome by
 * a second road: the file system itself, find, stat, cmp or the sftp client. SFTPFilesTest signs
 * in to a real sshd whose served folder is an ordinary local folder, so a server path and a disk
 * path are the same string; SFTPOddServerTest signs in to an asyncssh server that answers oddly.
 * Calls on the provider give futures, which answer() turns into plain values, and coroutine tasks
 * go through finished(). Cancels, kills and stops are fired from the progress callback once a set
 * number of bytes has moved, so that they land in the middle of a transfer. The stall time,
 * activity log, defaults store and temporary folder outlive a single test, so they are put back or
 * compared before and after.
 */
#include "remote/SFTPProvider.h"

#include "operations/RemoteOperations.h"
#include "operations/TransferLedger.h"

#include "platform/ContentTypes.h"
#include "platform/DefaultsStore.h"
#include "platform/Paths.h"
#include "platform/PosixError.h"
#include "remote/RemoteEditService.h"
#include "remote/RemoteSessionRegistry.h"
#include "remote/ServerActivityLog.h"
#include "remote/TransferThrottle.h"
#include "remote/TrustStore.h"

#include "support/AsyncSshServer.h"
#include "support/LoopbackSshd.h"
#include "support/LoopbackTrust.h"
#include "support/TestSupport.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QJsonObject>
#include <QtCore/QRandomGenerator>

#include <QCoro/QCoroFuture>

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace wf {
namespace {

using test::AsyncSshServer;
using test::LoopbackSshd;
using test::waitUntil;
using Done = std::expected<void, RemoteError>;

// An upper bound for waits that should end much sooner. Checks on how fast something happens use a
// QElapsedTimer of their own.
constexpr int kDeadline = 60000;
constexpr qint64 kMiB = 1024 * 1024;

// Polls the future first so that a call that hangs is recorded as a failure at the deadline.
// result() itself blocks until the future has a result, so after a missed deadline the helper
// still waits there.
template <typename T>
T answer(QFuture<T> future, int deadline = kDeadline)
{
    EXPECT_TRUE(waitUntil([&] { return future.isFinished(); }, deadline));
    return future.result();
}

// QFuture<void> has no result to hand out, so the template above does not fit it; waiting for the
// end is all there is to do.
void answer(QFuture<void> future) { EXPECT_TRUE(waitUntil([&] { return future.isFinished(); }, kDeadline)); }

// Runs a coroutine task to its end from plain test code. T must be a std::expected with
// RemoteError as its error, because a task that misses the deadline is reported as cancelled.
template <typename T>
T finished(QCoro::Task<T> task)
{
    std::optional<T> result;
    // The lambda captures nothing and takes both values as parameters on purpose: parameters are
    // kept in the coroutine's frame, while captures would live in the lambda object, which is gone
    // after this statement even if the task is still suspended. `result` is a reference to the
    // local above, filled in when the task resumes.
    [](QCoro::Task<T> task, std::optional<T> &result) -> QCoro::Task<> { result = co_await std::move(task); }(std::move(task), result);
    EXPECT_TRUE(waitUntil([&] { return result.has_value(); }, kDeadline));
    return result.value_or(T(std::unexpected(RemoteError::cancelled())));
}

// The bytes depend on `count` alone: the same count gives the same bytes in each run, and another
// count gives another sequence. Tests use this by adding an index to the size, so that files mixed
// up with each other would not compare equal.
QByteArray randomBytes(qint64 count)
{
    QByteArray bytes(count, Qt::Uninitialized);
    // The multiplication is unsigned and wraps at 32 bits, which is well defined. As the factor is
    // odd, two counts below 2^32 cannot end up with the same seed.
    QRandomGenerator generator(quint32(count) * 2654435761u + 7);
    for (qint64 i = 0; i < count; i += 4) {
        const quint32 word = generator.generate();
        // The second condition handles counts that are not a multiple of four. With count 5, the
        // first word fills bytes 0 to 3 and the second word only byte 4.
        for (int b = 0; b < 4 && i + b < count; ++b)
            bytes[i + b] = char(word >> (8 * b));
    }
    return bytes;
}

// Hashes the file as a stream from the device, without holding all of it in memory. A file that
// cannot be opened gives an empty array, which is no possible digest, as a real one has 64 hex
// digits.
QByteArray sha256Of(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&file);
    return hash.result().toHex();
}

// A file that cannot be opened reads as a marker text and not as empty bytes, so a check against
// an empty file does not pass when the file is not there.
QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Returns void because the ASSERT macros need that; a failed one leaves this helper only, and the
// calling test goes on. The file is closed when the helper returns, so the server finds all the
// bytes there.
void write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// Paths that may hold bytes that are not UTF-8 (pathFromNative() form), which QFile would mangle.
QByteArray nativeContents(const QString &path)
{
    // A path with no native form becomes an empty string, which open() refuses. The result is then
    // empty, just as for a file that does not open, and callers that need real content check for
    // that.
    const int fd = ::open(platform::nativePath(path).value_or(QByteArray()).constData(), O_RDONLY);
    QByteArray bytes;
    char buffer[65536];
    // The loop ends on 0 at the end of the file and on -1 for an error, and is not entered at all
    // when the open failed.
    for (ssize_t n; fd >= 0 && (n = ::read(fd, buffer, sizeof buffer)) > 0;)
        bytes.append(buffer, n);
    if (fd >= 0)
        ::close(fd);
    return bytes;
}

void nativeWrite(const QString &path, const QByteArray &bytes)
{
    // Opened by its raw bytes, so the name on disk is exactly the one given, whether or not it is
    // valid UTF-8.
    const int fd = ::open(platform::nativePath(path).value_or(QByteArray()).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    // One write() call has to take the whole buffer; a partial write counts as a failure here and
    // is not continued.
    ASSERT_EQ(::write(fd, bytes.constData(), size_t(bytes.size())), bytes.size());
    ::close(fd);
}

// cmp exits with 0 only when it could read both files and found the same bytes, so a missing file
// makes this false. It suits the large files, which then need not be loaded into the test.
bool same(const QString &a, const QString &b) { return test::run(QStringLiteral("cmp"), {a, b}).exitCode == 0; }

// A signed-in provider on a loopback sshd, serving a folder of the test's own.
class SFTPFilesTest : public ::testing::Test
{
protected:
    // The order matters: the host key has to be trusted before signedIn() connects, and the log is
    // cleared before that so it starts with this test's own sign-in.
    void SetUp() override
    {
        // A skip leaves SetUp at once with `provider` still null. The test body does not run, but
        // TearDown does, which is why it checks the pointer.
        if (!sshd.skipReason.isEmpty())
            GTEST_SKIP() << sshd.skipReason.toStdString();
        ServerActivityLog::shared().clearForTesting();
        ASSERT_TRUE(test::trustLoopbackHostKey(sshd.hostPublicKeyPath()));
        served = tree.dir(QStringLiteral("served"));
        local = tree.dir(QStringLiteral("local"));
        provider = signedIn();
        ASSERT_TRUE(provider);
    }
    void TearDown() override
    {
        // The setting is static and would reach the providers of later tests. Putting it back here
        // also covers a test that left early at a failed ASSERT.
        SFTPProvider::setStallTimeForTesting({}, 0);
        // Waits until the close has ended before the provider is destroyed on the next step.
        if (provider)
            answer(provider->close());
        provider.reset();
        ServerActivityLog::shared().clearForTesting();
    }

    // One description of the server for sign-in, for the session registry and for the expected log
    // key, so that all of them speak of the same session.
    RemoteConnection record() const
    {
        RemoteConnection connection;
        connection.scheme = RemoteScheme::sftp;
        connection.host = QStringLiteral("127.0.0.1");
        connection.port = sshd.port();
        connection.user = LoopbackSshd::userName();
        connection.authMethod = RemoteAuthMethod::key;
        connection.privateKeyPath = sshd.clientKeyPath();
        return connection;
    }
    // Gives a new session beside the fixture's own one. A failed sign-in is recorded here and
    // comes back as null, so callers assert on the pointer before using it. The secret passed to
    // connect() is empty because the record names a private key.
    std::unique_ptr<SFTPProvider> signedIn() const
    {
        auto made = std::make_unique<SFTPProvider>(record());
        const Done done = finished(made->connect(QString()));
        EXPECT_TRUE(done) << (done ? std::string() : done.error().debugDescription().toStdString());
        return done ? std::move(made) : nullptr;
    }
    /// The server path of a name in the served folder.
    QString at(const QString &relative) const { return served + u'/' + relative; }

    /// OpenSSH's own client, with the same key, running `commands` as a batch.
    test::ProcessResult sftpPeer(const QString &commands) const
    {
        // The commands go into the batch file without quoting, so the paths put in them must hold
        // no blanks. In batch mode sftp stops at the first failing command and exits with an
        // error, which is what makes exitCode worth checking.
        const QString batch = tree.file(QStringLiteral("batch"), commands.toUtf8());
        // BatchMode keeps the client from asking questions that nobody would answer. The null
        // known-hosts file lets it accept the test server's key without reading or changing the
        // user's own list.
        return test::run(QStringLiteral("sftp"),
                         {QStringLiteral("-q"), QStringLiteral("-i"), sshd.clientKeyPath(), QStringLiteral("-P"), QString::number(sshd.port()),
                          QStringLiteral("-o"), QStringLiteral("StrictHostKeyChecking=no"), QStringLiteral("-o"),
                          QStringLiteral("UserKnownHostsFile=/dev/null"), QStringLiteral("-o"), QStringLiteral("BatchMode=yes"),
                          QStringLiteral("-b"), batch, LoopbackSshd::userName() + QStringLiteral("@127.0.0.1")},
                         120000);
    }
    /// Signals every process that carries a connection of the sshd.
    int signalSessions(int signal) const
    {
        // Counts the processes the signal really reached, since kill() returns 0 on success; one
        // that has ended in the meantime is left out. The signal also hits the session of the
        // fixture's own `provider`, not only the one a test opened for itself.
        int signalled = 0;
        for (const qint64 pid : sshd.sessionProcessTree())
            signalled += ::kill(pid_t(pid), signal) == 0;
        return signalled;
    }

    // Members are destroyed in reverse order, so the provider goes before the folders and the
    // server it is connected to.
    LoopbackSshd sshd;
    test::TempTree tree;
    QString served;
    QString local;
    std::unique_ptr<SFTPProvider> provider;
};

// ---- Listing --------------------------------------------------------------------------------

TEST_F(SFTPFilesTest, AListingAgreesWithFindOnNamesSizesKindsModesOwnersAndDates)
{
    // The entries cover what a listing can get wrong: an empty file, a hidden one, links to a
    // folder and to nothing, a line break in a name and a name that is not UTF-8.
    const QString folder = tree.dir(QStringLiteral("served/l"));
    tree.file(QStringLiteral("served/l/empty"));
    tree.file(QStringLiteral("served/l/small.txt"), "hello");
    tree.file(QStringLiteral("served/l/.hidden"), "h");
    write(folder + QStringLiteral("/big.bin"), randomBytes(70000));
    tree.dir(QStringLiteral("served/l/sub"));
    tree.dir(QStringLiteral("served/target"));
    tree.symlink(QStringLiteral("served/l/to-folder"), QStringLiteral("../target"));
    tree.symlink(QStringLiteral("served/l/dangling"), QStringLiteral("nowhere"));
    tree.file(QStringLiteral("served/l/line\nbreak"), "nl");
    // 0xE9 is é in Latin-1, but followed by a dot it is not valid UTF-8. The name therefore goes
    // to open() as raw bytes and not through QString.
    const QByteArray latin1Name = QByteArray("caf\xe9.txt");
    {
        const int fd = ::open((folder.toUtf8() + '/' + latin1Name).constData(), O_WRONLY | O_CREAT, 0640);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, "latin", 5), 5);
        ::close(fd);
    }
    // Removed by the same raw bytes it was made with, also when an ASSERT leaves the test early.
    const auto removeOddName = qScopeGuard([&] { ::unlink((folder.toUtf8() + '/' + latin1Name).constData()); });
    ::chmod((folder + QStringLiteral("/small.txt")).toUtf8().constData(), 04751);

    const std::expected<QList<FileItem>, RemoteError> listing = answer(provider->list(folder));
    ASSERT_TRUE(listing) << listing.error().debugDescription().toStdString();

    // find tells, for each entry: name, kind, size, mode, owner, group, whole seconds of mtime.
    const test::ProcessResult found = test::run(
        QStringLiteral("find"), {folder, QStringLiteral("-mindepth"), QStringLiteral("1"), QStringLiteral("-maxdepth"), QStringLiteral("1"),
                                 QStringLiteral("-printf"), QStringLiteral("%f\\0%y\\0%s\\0%m\\0%u\\0%g\\0%T@\\0")});
    ASSERT_EQ(found.exitCode, 0);
    // Fields end in NUL and not in a line break because one of the names holds a line break, and
    // NUL is the one byte that no file name can contain.
    QList<QByteArray> fields = found.out.split('\0');
    // The format ends the last field with NUL too, so the split gives one empty piece too many.
    // The nine entries here make 63 fields and 64 pieces; without this the division by seven would
    // not come out even.
    fields.removeLast();
    ASSERT_EQ(fields.size() % 7, 0);
    // With equal counts, and each of find's distinct names looked up below, the listing can have
    // neither a missing nor an extra entry.
    ASSERT_EQ(listing->size(), fields.size() / 7);
    for (qsizetype i = 0; i < fields.size(); i += 7) {
        const QString name = platform::pathFromNative(fields[i]);
        SCOPED_TRACE(platform::displayText(name).toStdString());
        // Looked up by name because neither find nor the listing promises the other's order.
        const auto item = std::find_if(listing->cbegin(), listing->cend(), [&](const FileItem &it) { return it.name == name; });
        ASSERT_NE(item, listing->cend());
        const char kind = fields[i + 1].at(0);
        // These are the file type bits of a POSIX mode: folder, symbolic link and regular file.
        const int typeBits = kind == 'd' ? 0x4000 : kind == 'l' ? 0xA000 : 0x8000;
        EXPECT_EQ(item->isSymlink, kind == 'l');
        // A link to a folder counts as both a link and a folder, so that it can be opened like
        // one. The dangling link is a link only.
        EXPECT_EQ(item->isDirectory, kind == 'd' || name == QLatin1String("to-folder"));
        // For a link, find gives the length of its target text, 9 for "../target". The item must
        // therefore carry the size of the link itself and not of what it points to.
        EXPECT_EQ(item->size, std::optional<qint64>(fields[i + 2].toLongLong()));
        // find prints the permission bits in octal without the type, so the type is added. For
        // small.txt, 0x8000 | 04751 gives 0104751, which also shows that the set-user-ID bit
        // survives.
        EXPECT_EQ(item->posixMode.optional(), std::optional<qint64>(typeBits | fields[i + 3].toInt(nullptr, 8)));
        EXPECT_EQ(item->owner.optional(), std::optional(QString::fromUtf8(fields[i + 4])));
        EXPECT_EQ(item->group.optional(), std::optional(QString::fromUtf8(fields[i + 5])));
        // find prints seconds with a fraction; the cast drops it, leaving the whole seconds both
        // sides can be compared by.
        EXPECT_EQ(item->modifiedDate.value_or(QDateTime()).toSecsSinceEpoch(), qint64(fields[i + 6].toDouble()));
        EXPECT_EQ(item->isHidden, name.startsWith(u'.'));
        EXPECT_EQ(platform::urlPath(item->url), folder + u'/' + name);
        EXPECT_EQ(item->url.scheme(), QStringLiteral("sftp"));
        EXPECT_EQ(item->url.toUrl().port(), sshd.port());
        if (item->isDirectory) {
            EXPECT_EQ(item->utType.optional(), std::optional(QString(platform::ContentTypes::folder)));
        }
    }
    // Dereferences without checking for the end, so it is only for names that the loop above has
    // already found in the listing.
    const auto named = [&](const QString &name) {
        return *std::find_if(listing->cbegin(), listing->cend(), [&](const FileItem &it) { return it.name == name; });
    };
    EXPECT_EQ(named(QStringLiteral("small.txt")).utType.optional(), std::optional(QStringLiteral("text/plain")));
    // An extension without a known type leaves the type empty; it is not filled with a general
    // one.
    EXPECT_EQ(named(QStringLiteral("big.bin")).utType.optional(), std::nullopt);

    // OpenSSH's own client sees the same names (those it can print on one line).
    const test::ProcessResult peer = sftpPeer(QStringLiteral("ls -1a %1\n").arg(folder));
    ASSERT_EQ(peer.exitCode, 0) << peer.err.constData();
    // The client may print an entry with the folder in front or the bare name, so either form
    // counts.
    for (const QString &name : {QStringLiteral("empty"), QStringLiteral("small.txt"), QStringLiteral(".hidden"), QStringLiteral("big.bin"),
                               QStringLiteral("sub"), QStringLiteral("to-folder"), QStringLiteral("dangling")})
        EXPECT_TRUE(peer.out.contains((folder + u'/' + name + u'\n').toUtf8()) || peer.out.contains((name + u'\n').toUtf8()))
            << name.toStdString();
}

TEST_F(SFTPFilesTest, ANameThatIsNotUtf8LeadsBackToItsFile)
{
    const QString folder = tree.dir(QStringLiteral("served/n"));
    const QByteArray source = randomBytes(40000);
    const QByteArray rawName = QByteArray("r\xe9sum\xe9\xff.bin");
    // The path in the program's own form, made from raw bytes. nativePath() must lead back from it
    // to the same bytes, or the writing and the removal below would use another file.
    const QString onDisk = platform::pathFromNative(folder.toUtf8() + '/' + rawName);
    nativeWrite(onDisk, source);
    const auto removeOddName = qScopeGuard([&] { ::unlink(platform::nativePath(onDisk).value_or(QByteArray()).constData()); });
    tree.file(QStringLiteral("served/n/line\nbreak"), "two\nlines");

    const std::expected<QList<FileItem>, RemoteError> listing = answer(provider->list(folder));
    ASSERT_TRUE(listing);
    ASSERT_EQ(listing->size(), 2);
    for (const FileItem &item : *listing) {
        SCOPED_TRACE(platform::displayText(item.name).toStdString());
        const QString path = platform::urlPath(item.url);
        EXPECT_EQ(path, folder + u'/' + item.name);
        const QString into = local + QStringLiteral("/copy");
        // Read through the native path, since QFile would not find the file whose name is not
        // UTF-8. The local target has a plain name, so contents() is enough for that.
        const QByteArray original = nativeContents(platform::appendingPathComponent(folder, item.name));
        ASSERT_FALSE(original.isEmpty());
        // size() answers with an expected that holds an optional. value_or(std::nullopt) folds a
        // failed call into "no size", which then does not equal the number wanted.
        EXPECT_EQ(answer(provider->size(path)).value_or(std::nullopt), std::optional<qint64>(original.size()));
        ASSERT_TRUE(answer(provider->download(path, QUrl::fromLocalFile(into), 0, {})));
        EXPECT_TRUE(contents(into) == original);
        // The temporary copy keeps the name.
        const std::expected<QUrl, RemoteError> copy = answer(provider->download(path));
        ASSERT_TRUE(copy);
        EXPECT_EQ(platform::urlFileName(*copy), item.name);
        // The temporary copy belongs to the caller once the download has answered, so the test has
        // to remove it.
        RemoteEditService::removeTemporaryCopy(*copy);
    }
}

TEST_F(SFTPFilesTest, ListingsWriteTheirActivityLines)
{
    // The sign-in's own lines come first, posted; the listing's follow them.
    const ServerActivityLog &log = ServerActivityLog::shared();
    // Lines still on their way when the log is cleared would turn up among the six counted below.
    ASSERT_TRUE(waitUntil([&] { return log.currentLines().size() >= 2; }, kDeadline));
    ServerActivityLog::shared().clearForTesting();
    const QString empty = tree.dir(QStringLiteral("served/e"));
    // The fallback list holds one item, so that a failed listing is not mistaken for an empty one.
    ASSERT_TRUE(answer(provider->list(empty)).value_or(QList<FileItem>{QList<FileItem>{FileItem()}}).isEmpty());
    ASSERT_FALSE(answer(provider->list(at(QStringLiteral("missing")))));
    tree.file(QStringLiteral("served/one/only.txt"), "o");
    const QString one = tree(QStringLiteral("served/one"));
    ASSERT_TRUE(answer(provider->list(one)));
    // Each listing writes two lines, one when it starts and one with its outcome. The lines at
    // index 1 and 3, checked below, are thus the result of the empty folder and the failure of the
    // missing one.
    const QStringList expected{QStringLiteral("Listing %1…").arg(empty), QStringLiteral("%1: 0 items").arg(empty),
                               QStringLiteral("Listing %1…").arg(at(QStringLiteral("missing"))),
                               QStringLiteral("Couldn't list %1.").arg(at(QStringLiteral("missing"))),
                               QStringLiteral("Listing %1…").arg(one), QStringLiteral("%1: 1 item").arg(one)};
    // Lines are posted and can arrive after the listing has answered, so the test waits for the
    // count before it compares.
    ASSERT_TRUE(waitUntil([&] { return log.currentLines().size() >= 6; }, kDeadline));
    QStringList texts;
    for (const ServerActivityLog::Line &line : log.currentLines())
        texts << line.text;
    EXPECT_EQ(texts, expected);
    EXPECT_TRUE(log.currentLines().at(3).isError);
    EXPECT_FALSE(log.currentLines().at(1).isError);
    EXPECT_EQ(log.currentKey(), record().sessionKey());
    EXPECT_EQ(log.lines().size(), 1) << "every line is the server's own";
    EXPECT_FALSE(log.isBusy());
}

// ---- Transfers ------------------------------------------------------------------------------

TEST_F(SFTPFilesTest, FilesAtTheChunkBoundariesGoBothWaysAsOpenSSHMovesThem)
{
    // Sizes around one and two chunks of 32,000 bytes, where an end or a remainder is easily lost.
    // An empty file must still be created, and 5 MiB is 163 full chunks and a rest of 26,880
    // bytes.
    for (const qint64 size : {qint64(0), qint64(1), qint64(31999), qint64(32000), qint64(32001), qint64(64000), 5 * kMiB}) {
        SCOPED_TRACE(size);
        // Each direction is paired with the sftp client on the other end. With our own code on
        // both ends, the same mistake in upload and download could cancel itself out.
        const QString source = tree.file(QStringLiteral("local/source-%1").arg(size), randomBytes(size));
        // Up by us, down by sftp.
        const QString up = at(QStringLiteral("up-%1").arg(size));
        ASSERT_TRUE(answer(provider->upload(QUrl::fromLocalFile(source), up)));
        const QString fetched = local + QStringLiteral("/fetched-%1").arg(size);
        const test::ProcessResult got = sftpPeer(QStringLiteral("get %1 %2\n").arg(up, fetched));
        ASSERT_EQ(got.exitCode, 0) << got.err.constData();
        EXPECT_TRUE(same(source, fetched));
        // Up by sftp, down by us.
        const QString put = at(QStringLiteral("put-%1").arg(size));
        const test::ProcessResult sent = sftpPeer(QStringLiteral("put %1 %2\n").arg(source, put));
        ASSERT_EQ(sent.exitCode, 0) << sent.err.constData();
        const QString down = local + QStringLiteral("/down-%1").arg(size);
        ASSERT_TRUE(answer(provider->download(put, QUrl::fromLocalFile(down), 0, {})));
        EXPECT_TRUE(same(source, down));
        EXPECT_EQ(sha256Of(down), sha256Of(source));
    }
}

TEST_F(SFTPFilesTest, ADownloadOfAKnownSizeStillTakesEveryByteTheFileHasNow)
{
    // The caller's size asks only up to it and one read past it; a file that grew since goes
    // on to its end, one that is as long comes whole.
    struct Case {
        qint64 size;
        qint64 expected;
    };
    // The first number is the real length and the second what the caller believed. In {64001,
    // 64000} the read past the expected end finds one byte that must not be lost; in {250001,
    // 4096} it finds data and the download has to go on; in {0, 0} it finds nothing.
    const Case cases[] = {{4096, 4096}, {4096, 0}, {4096, 1}, {64000, 32000}, {64001, 64000}, {250001, 4096}, {0, 0}, {32000, 32000}};
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 bytes, the caller saw %2").arg(c.size).arg(c.expected).toStdString());
        const QByteArray source = randomBytes(c.size);
        const QString path = at(QStringLiteral("known-%1-%2").arg(c.size).arg(c.expected));
        write(path, source);
        TransferOptions options;
        // Only a hint about where to expect the end, and no limit: the check below wants the whole
        // file whatever was expected.
        options.expectedSize = c.expected;
        const QString into = local + QStringLiteral("/known-%1-%2").arg(c.size).arg(c.expected);
        const Done done = answer(provider->download(path, QUrl::fromLocalFile(into), 0, options));
        ASSERT_TRUE(done) << done.error().debugDescription().toStdString();
        EXPECT_TRUE(contents(into) == source);
    }
}

TEST_F(SFTPFilesTest, ProgressComesOncePerWrittenChunk)
{
    write(at(QStringLiteral("two")), randomBytes(64000));
    QList<qint64> calls;
    std::mutex mutex;
    TransferOptions options;
    // The callback can run on another thread than the test, hence the lock. The checks read the
    // list without it, but only after the transfer has answered.
    options.progress = [&](qint64 bytes) {
        const std::lock_guard lock(mutex);
        calls.append(bytes);
    };
    // A server that takes large reads answers the file in one; others in two of 32,000 bytes.
    const auto expectWrittenOnce = [&] {
        // Each call must report the bytes added and not the running total: two chunks reported as
        // totals would be 32,000 and 64,000 and sum to 96,000.
        qint64 total = 0;
        for (const qint64 call : calls) {
            EXPECT_GT(call, 0);
            total += call;
        }
        EXPECT_EQ(total, 64000);
        EXPECT_LE(calls.size(), 2);
    };
    ASSERT_TRUE(answer(provider->download(at(QStringLiteral("two")), QUrl::fromLocalFile(local + QStringLiteral("/two")), 0, options)));
    expectWrittenOnce();
    // The upload shares the options and so the callback, which would otherwise add its calls to
    // those of the download.
    calls.clear();
    ASSERT_TRUE(answer(provider->upload(QUrl::fromLocalFile(local + QStringLiteral("/two")), at(QStringLiteral("back")), options)));
    expectWrittenOnce();
    EXPECT_EQ(contents(at(QStringLiteral("back"))), contents(at(QStringLiteral("two"))));
}

TEST_F(SFTPFilesTest, AResumedDownloadCutsTheLocalFileAtTheOffsetThenContinues)
{
    const QByteArray source = randomBytes(100000);
    write(at(QStringLiteral("resume")), source);
    // The local file has 1,000 good bytes and 4,000 wrong ones after the resume point. Appending
    // at its end instead of going on at the offset would give 104,000 bytes with the wrong ones in
    // the middle.
    const QString into = tree.file(QStringLiteral("local/resume"), source.left(1000) + QByteArray(4000, 'x'));
    ASSERT_TRUE(answer(provider->download(at(QStringLiteral("resume")), QUrl::fromLocalFile(into), 1000, {})));
    EXPECT_EQ(contents(into), source);
}

TEST_F(SFTPFilesTest, AnUploadCutsTheServersFileOnlyWhenItStartsAtZero)
{
    const QByteArray before(10000, 'A');
    const QByteArray mine(6000, 'B');
    const QString source = tree.file(QStringLiteral("local/mine"), mine);
    write(at(QStringLiteral("whole")), before);
    ASSERT_TRUE(answer(provider->upload(QUrl::fromLocalFile(source), at(QStringLiteral("whole")), 0, {})));
    EXPECT_EQ(contents(at(QStringLiteral("whole"))), mine);
    write(at(QStringLiteral("part")), before);
    ASSERT_TRUE(answer(provider->upload(QUrl::fromLocalFile(source), at(QStringLiteral("part")), 2000, {})));
    // The offset counts in both files: bytes 2,000 to 5,999 of the source go to the same place on
    // the server. The result is 2,000 A, 4,000 B and the old last 4,000 A, so nothing behind the
    // written part is cut off.
    EXPECT_EQ(contents(at(QStringLiteral("part"))), before.left(2000) + mine.mid(2000) + before.mid(6000));
}

TEST_F(SFTPFilesTest, ARefusedDownloadLeavesTheLocalFileAsItWas)
{
    // The local file must not be emptied until the server has agreed to open its own, otherwise a
    // refused download would cost the user the old content.
    const QString precious = tree.file(QStringLiteral("local/precious"), randomBytes(5000));
    const QByteArray hash = test::run(QStringLiteral("sha256sum"), {precious}).out;
    const Done refused = answer(provider->download(at(QStringLiteral("missing")), QUrl::fromLocalFile(precious), 0, {}));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind(), RemoteError::Kind::sftpStatus);
    // Status 2 of the SFTP protocol stands for no such file.
    EXPECT_EQ(refused.error().number(), 2);
    EXPECT_EQ(test::run(QStringLiteral("sha256sum"), {precious}).out, hash);

    // A temporary copy that fails leaves no folder behind.
    const QString root = RemoteEditService::temporaryRoot();
    // Compares the folder entries themselves, since an empty folder left behind counts as a
    // leftover too.
    const QStringList before = QDir(root).entryList(QDir::NoDotAndDotDot | QDir::AllEntries);
    EXPECT_FALSE(answer(provider->download(at(QStringLiteral("missing")))));
    EXPECT_EQ(QDir(root).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), before);
}

TEST_F(SFTPFilesTest, ACancelStopsATransferSoonAndLeavesTheSessionAnswering)
{
    // Six times the amount after which the cancel is asked, so that the transfer is still far from
    // its end by then.
    const QByteArray source = randomBytes(48 * kMiB);
    write(at(QStringLiteral("long")), source);
    // The download has to go first: its cancelled local file is filled up at the end of the round
    // and serves as the source of the upload.
    for (const bool downloading : {true, false}) {
        SCOPED_TRACE(downloading);
        TransferOptions options;
        std::atomic<qint64> moved{0};
        QElapsedTimer sinceCancel;
        options.progress = [&](qint64 bytes) {
            // `moved += bytes` gives the new total. The check for an earlier cancel keeps later
            // callbacks from restarting the clock, which would make the time measured below too
            // short.
            if ((moved += bytes) >= 8 * kMiB && !options.cancel.isCancelled()) {
                sinceCancel.start();
                options.cancel.cancel();
            }
        };
        const QString into = local + QStringLiteral("/long");
        const Done done = downloading
                              ? answer(provider->download(at(QStringLiteral("long")), QUrl::fromLocalFile(into), 0, options))
                              : answer(provider->upload(QUrl::fromLocalFile(into), at(QStringLiteral("long-up")), 0, options));
        ASSERT_FALSE(done);
        EXPECT_EQ(done.error(), RemoteError::cancelled());
        EXPECT_LT(sinceCancel.elapsed(), 1000);
        // What came is a prefix of the file, and the session goes on.
        const QByteArray partial = contents(downloading ? into : at(QStringLiteral("long-up")));
        // Progress reports only bytes that were written, so at least the 8 MiB counted before the
        // cancel must be in the file.
        EXPECT_GE(partial.size(), 8 * kMiB);
        EXPECT_LT(partial.size(), source.size());
        EXPECT_TRUE(partial == source.left(partial.size()));
        // A cancelled transfer must leave no unread answer that a later request could take for its
        // own. A plain question on the same session shows that it still gets the right one.
        EXPECT_EQ(answer(provider->size(at(QStringLiteral("long")))).value_or(std::nullopt), std::optional<qint64>(source.size()));
        if (downloading) {
            write(into, source); // the upload's source
        }
    }
    const QString again = local + QStringLiteral("/again");
    ASSERT_TRUE(answer(provider->download(at(QStringLiteral("long")), QUrl::fromLocalFile(again), 0, {})));
    EXPECT_TRUE(same(again, at(QStringLiteral("long"))));
}

TEST_F(SFTPFilesTest, ACancelledTemporaryCopyIsGoneWhileTheServerStillOwesItsAnswers)
{
    // The server stops once the cancel is asked: the reads under way and the close of its file
    // wait on it until it goes on, and the copy must not wait with them.
    write(at(QStringLiteral("cached")), randomBytes(48 * kMiB));
    const QString root = RemoteEditService::temporaryRoot();
    // Lists the files one level down, in the folders below the temporary root, including hidden
    // ones. The names come without their folder, which is enough to see whether a copy has been
    // added.
    const auto copies = [&] {
        QStringList files;
        for (const QString &folder : QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
            files += QDir(root + u'/' + folder).entryList(QDir::Files | QDir::Hidden);
        return files;
    };
    const QStringList before = copies();
    TransferOptions options;
    std::atomic<qint64> moved{0};
    std::atomic_bool stopped{false};
    options.progress = [&](qint64 bytes) {
        // exchange() gives the old value, so only the first callback over the mark stops the
        // server and cancels.
        if ((moved += bytes) >= 8 * kMiB && !stopped.exchange(true)) {
            // Stopped before the cancel is asked, so that requests are sure to be waiting for an
            // answer when the cancel takes effect.
            signalSessions(SIGSTOP);
            options.cancel.cancel();
        }
    };
    QFuture<std::expected<QUrl, RemoteError>> copying = provider->download(at(QStringLiteral("cached")), options);
    ASSERT_TRUE(waitUntil([&] { return stopped.load(); }, kDeadline)) << "the download never began";
    // The three findings are taken while the server stands still but checked only after SIGCONT. A
    // failed check in between would leave the server stopped, and closing the session would have
    // to wait for it.
    const bool gone = waitUntil([&] { return copies() == before; }, kDeadline);
    const bool whileWaiting = !copying.isFinished();
    const QStringList left = copies();
    signalSessions(SIGCONT);
    EXPECT_TRUE(gone) << "the partial copy stayed: " << left.join(u' ').toStdString();
    EXPECT_TRUE(whileWaiting) << "the download ended before the server went on";
    const std::expected<QUrl, RemoteError> copy = answer(copying);
    ASSERT_FALSE(copy);
    EXPECT_EQ(copy.error(), RemoteError::cancelled());
    EXPECT_EQ(copies(), before);
    // The session goes on.
    EXPECT_EQ(answer(provider->size(at(QStringLiteral("cached")))).value_or(std::nullopt), std::optional<qint64>(48 * kMiB));
}

TEST_F(SFTPFilesTest, APaneListsTheServerWhileAFileComesDown)
{
    // Large enough that the download is normally still running when the listing is asked for.
    write(at(QStringLiteral("huge")), randomBytes(256 * kMiB));
    tree.file(QStringLiteral("served/other/x"), "x");
    TransferOptions options;
    std::atomic<qint64> moved{0};
    options.progress = [&](qint64 bytes) { moved += bytes; };
    QFuture<Done> download = provider->download(at(QStringLiteral("huge")), QUrl::fromLocalFile(local + QStringLiteral("/huge")), 0, options);
    // Waits for the first bytes, so that the listing really meets a transfer under way.
    ASSERT_TRUE(waitUntil([&] { return moved.load() > 0; }, kDeadline));
    QElapsedTimer clock;
    clock.start();
    const std::expected<QList<FileItem>, RemoteError> listing = answer(provider->list(at(QStringLiteral("other"))));
    const qint64 took = clock.elapsed();
    // Noted before the cancel, because afterwards it would no longer tell whether the listing had
    // run beside the download.
    const bool stillRunning = !download.isFinished();
    options.cancel.cancel();
    ASSERT_TRUE(listing);
    EXPECT_EQ(listing->size(), 1);
    // If the download was already done, the time says nothing about the two sharing a session, so
    // it is not judged.
    if (stillRunning) {
        EXPECT_LT(took, 1000) << "the listing waited for the download";
    }
    const Done ended = answer(download);
    // Both ends are in order: the download may have finished before the cancel reached it. If it
    // failed, then only because of the cancel.
    if (!ended) {
        EXPECT_EQ(ended.error(), RemoteError::cancelled());
    }
}

// ---- Several files at once -------------------------------------------------------------------

TEST_F(SFTPFilesTest, FilesAskedForTogetherEachComeWholeAndAFailedOneLeavesNoCopy)
{
    // More than go at once, of sizes around the chunks; one is missing on the server.
    const qint64 sizes[] = {0, 1, 4096, 31999, 32000, 32001, 100000, 250001};
    constexpr int kFiles = 40;
    constexpr int kMissing = 7;
    // Adding the index gives each file a length, and so a content, of its own: file 3 has 32,002
    // bytes and file 11 has 32,010. A download that delivered its neighbour's bytes would be
    // noticed.
    for (int i = 0; i < kFiles; ++i) {
        if (i != kMissing)
            write(at(QStringLiteral("many-%1").arg(i)), randomBytes(sizes[i % 8] + i));
    }
    const QString root = RemoteEditService::temporaryRoot();
    const auto copies = [&] {
        QStringList files;
        for (const QString &folder : QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
            files += QDir(root + u'/' + folder).entryList(QDir::Files | QDir::Hidden);
        return files;
    };
    const QStringList before = copies();
    // All the downloads are started before the first is waited for; waiting inside the first loop
    // would run them one after another.
    QList<QFuture<std::expected<QUrl, RemoteError>>> downloads;
    for (int i = 0; i < kFiles; ++i)
        downloads.append(provider->download(at(QStringLiteral("many-%1").arg(i)), TransferOptions{}));
    QList<QUrl> made;
    for (int i = 0; i < kFiles; ++i) {
        SCOPED_TRACE(i);
        const std::expected<QUrl, RemoteError> copy = answer(downloads[i]);
        if (i == kMissing) {
            ASSERT_FALSE(copy);
            // The failure belongs to the missing file alone. The files started before and after it
            // must still come whole.
            EXPECT_EQ(copy.error().kind(), RemoteError::Kind::sftpStatus);
            EXPECT_EQ(copy.error().number(), 2);
            continue;
        }
        ASSERT_TRUE(copy) << copy.error().debugDescription().toStdString();
        EXPECT_TRUE(same(copy->toLocalFile(), at(QStringLiteral("many-%1").arg(i))));
        made.append(*copy);
    }
    // 40 files were asked for and one failed, so exactly 39 copies are added.
    EXPECT_EQ(copies().size(), before.size() + kFiles - 1) << "the failed file left no copy";
    for (const QUrl &copy : made)
        RemoteEditService::removeTemporaryCopy(copy);

    // And up again, all at once, each to a name of its own.
    QList<QFuture<Done>> uploads;
    for (int i = 0; i < kFiles; ++i) {
        // The served folder is on this machine, so its files can be the source of the uploads as
        // well. The index missing before now gets a local path that does not exist.
        const QString source = i == kMissing ? local + QStringLiteral("/nowhere") : at(QStringLiteral("many-%1").arg(i));
        uploads.append(provider->upload(QUrl::fromLocalFile(source), at(QStringLiteral("back-%1").arg(i)), TransferOptions{}));
    }
    for (int i = 0; i < kFiles; ++i) {
        SCOPED_TRACE(i);
        const Done sent = answer(uploads[i]);
        if (i == kMissing) {
            ASSERT_FALSE(sent);
            // The failure lies on this side and must be told apart from a refusal by the server,
            // which has the kind sftpStatus.
            EXPECT_EQ(sent.error().kind(), RemoteError::Kind::localFile);
            EXPECT_FALSE(QFile::exists(at(QStringLiteral("back-%1").arg(i)))) << "nothing is made for a file that cannot be read";
            continue;
        }
        ASSERT_TRUE(sent) << sent.error().debugDescription().toStdString();
        EXPECT_TRUE(same(at(QStringLiteral("back-%1").arg(i)), at(QStringLiteral("many-%1").arg(i))));
    }
}

// The files share one set of options, so their bytes add up in one counter and a single cancel
// reaches them all. The mark of 6 MiB is small against some 96 MiB in total, which leaves files in
// every state from finished to not begun.
TEST_F(SFTPFilesTest, ACancelWithFilesInFlightEndsEachAndTheSessionGoesOn)
{
    constexpr int kFiles = 24;
    for (int i = 0; i < kFiles; ++i)
        write(at(QStringLiteral("flight-%1").arg(i)), randomBytes(4 * kMiB + i));
    TransferOptions options;
    std::atomic<qint64> moved{0};
    options.progress = [&](qint64 bytes) {
        if ((moved += bytes) >= 6 * kMiB)
            options.cancel.cancel();
    };
    QList<QFuture<Done>> downloads;
    for (int i = 0; i < kFiles; ++i)
        downloads.append(provider->download(at(QStringLiteral("flight-%1").arg(i)), QUrl::fromLocalFile(local + QStringLiteral("/flight-%1").arg(i)),
                                            0, options));
    int cancelled = 0;
    for (int i = 0; i < kFiles; ++i) {
        SCOPED_TRACE(i);
        const Done done = answer(downloads[i]);
        const QString into = local + QStringLiteral("/flight-%1").arg(i);
        // A file that was complete before the cancel reports success, and then it has to be whole.
        if (done) {
            EXPECT_TRUE(same(into, at(QStringLiteral("flight-%1").arg(i))));
            continue;
        }
        ++cancelled;
        EXPECT_EQ(done.error(), RemoteError::cancelled());
        // What came of a cancelled file is a prefix of it.
        if (QFile::exists(into)) {
            const QByteArray partial = contents(into);
            EXPECT_TRUE(partial == contents(at(QStringLiteral("flight-%1").arg(i))).left(partial.size()));
        }
    }
    // Without this the test would also pass if the cancel had done nothing and all the files had
    // come whole.
    EXPECT_GT(cancelled, 0);
    EXPECT_EQ(answer(provider->size(at(QStringLiteral("flight-0")))).value_or(std::nullopt), std::optional<qint64>(4 * kMiB));
}

TEST_F(SFTPFilesTest, ACancelledFolderCopyWithFilesInFlightLeavesNoTemporaryFileEitherWay)
{
    platform::MemoryDefaultsStore store;
    // The store is a local object that the rest of the program now reaches through a plain
    // pointer, so it is taken out again at the end of the test before it is destroyed.
    platform::DefaultsStore::setShared(&store);
    // Ownership moves from the unique pointer to a shared one, because the registry and the
    // operations below hold the session together with the test.
    const std::shared_ptr<SFTPProvider> session(signedIn().release());
    ASSERT_TRUE(session);
    const RemoteConnection connection = record();
    RemoteSessionRegistry::shared().adopt(session, connection.sessionKey(), RemoteSessionRegistry::Opened{connection, std::nullopt});
    // The server paths are absolute and bring their own slash, so they can be appended directly to
    // this base.
    const QString base = QStringLiteral("sftp://%1@127.0.0.1:%2").arg(LoopbackSshd::userName()).arg(sshd.port());
    // 120 files of about 96 KiB make some 11 MiB, against a cancel after 2 MiB. The cancel thus
    // comes between many small files and not inside a single big one.
    constexpr int kFiles = 120;
    const QString source = tree.dir(QStringLiteral("local/folder"));
    for (int i = 0; i < kFiles; ++i) {
        write(source + QStringLiteral("/f%1").arg(i, 3, 10, QLatin1Char('0')), randomBytes(96 * 1024 + i));
        // The factor 7 gives the files to fetch other lengths than the uploaded ones of the same
        // name: f010 has 70 extra bytes here and 10 there.
        write(tree.dir(QStringLiteral("served/down")) + QStringLiteral("/f%1").arg(i, 3, 10, QLatin1Char('0')), randomBytes(96 * 1024 + 7 * i));
    }
    // The parameters are references, so the callback reaches the caller's own options and counter.
    // Both must stay alive until the transfer has ended, which finished() sees to in the two
    // blocks below.
    const auto cancelling = [](TransferOptions &options, std::atomic<qint64> &moved) {
        options.progress = [&options, &moved](qint64 bytes) {
            if ((moved += bytes) >= 2 * kMiB)
                options.cancel.cancel();
        };
    };
    // Every file under `folder` is whole (as `original` has it) or not there; none is temporary.
    const auto onlyWholeFiles = [](const QString &folder, const QString &original) {
        int whole = 0;
        for (const QString &name : QDir(folder).entryList(QDir::Files | QDir::Hidden)) {
            EXPECT_FALSE(name.contains(QLatin1String("wrenfold"))) << name.toStdString();
            EXPECT_TRUE(same(folder + u'/' + name, original + u'/' + name)) << name.toStdString();
            ++whole;
        }
        return whole;
    };

    {
        SCOPED_TRACE("up");
        TransferOptions options;
        std::atomic<qint64> moved{0};
        cancelling(options, moved);
        const Done up = finished(RemoteOperations::uploadItem(QUrl::fromLocalFile(source), QUrl(base + served), session, std::nullopt,
                                                              std::make_shared<TransferLedger>(), options, QString(), false));
        ASSERT_FALSE(up);
        EXPECT_EQ(up.error(), RemoteError::cancelled());
        // The temporary files of the files in flight go in the background.
        EXPECT_TRUE(waitUntil([&] { return QDir(at(QStringLiteral("folder"))).entryList(QDir::Hidden | QDir::Files).filter(QStringLiteral("wrenfold")).isEmpty(); },
                              kDeadline));
        // Fewer than all the files proves that the copy was really interrupted; a complete folder
        // would pass the other checks as well.
        EXPECT_LT(onlyWholeFiles(at(QStringLiteral("folder")), source), kFiles);
    }
    {
        SCOPED_TRACE("down");
        TransferOptions options;
        std::atomic<qint64> moved{0};
        cancelling(options, moved);
        const QString root = RemoteEditService::temporaryRoot();
        const auto cached = [&] {
            QStringList files;
            for (const QString &folder : QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
                files += QDir(root + u'/' + folder).entryList(QDir::Files | QDir::Hidden);
            return files;
        };
        const QStringList before = cached();
        const auto ledger = std::make_shared<TransferLedger>();
        const Done down = finished(RemoteOperations::downloadItem(QUrl(base + at(QStringLiteral("down"))), QUrl::fromLocalFile(local), session,
                                                                  ledger, options, std::nullopt, false));
        ASSERT_FALSE(down);
        EXPECT_EQ(down.error(), RemoteError::cancelled());
        // The partial copies may go slightly after the call has answered, so this waits for the
        // old state and does not look only once.
        EXPECT_TRUE(waitUntil([&] { return cached() == before; }, kDeadline)) << "a cancelled file's partial copy goes with the cancel";
        EXPECT_LT(onlyWholeFiles(local + QStringLiteral("/down"), at(QStringLiteral("down"))), kFiles);
    }
    // The registry is shared by the whole process and would keep the adopted session beyond this
    // test. It is closed while the test's store is still in place.
    RemoteSessionRegistry::shared().closeSessionsForTesting();
    platform::DefaultsStore::setShared(nullptr);
}

// ---- Dropped and stalled connections --------------------------------------------------------

TEST_F(SFTPFilesTest, ADroppedConnectionLeavesAPrefixThatANewSessionResumes)
{
    const QByteArray source = randomBytes(64 * kMiB);
    const QString original = tree.file(QStringLiteral("local/original"), source);
    write(at(QStringLiteral("drop")), source);
    for (const bool downloading : {true, false}) {
        SCOPED_TRACE(downloading);
        // Each round signs in anew, since SIGKILL in the round before ended all the sessions of
        // the server, including the fixture's own.
        std::unique_ptr<SFTPProvider> session = signedIn();
        ASSERT_TRUE(session);
        TransferOptions options;
        std::atomic<qint64> moved{0};
        std::atomic_bool cut{false};
        options.progress = [&](qint64 bytes) {
            // The processes get no chance to say goodbye: the client sees a connection that breaks
            // off in the middle of its requests.
            if ((moved += bytes) >= 8 * kMiB && !cut.exchange(true))
                signalSessions(SIGKILL);
        };
        const QString into = local + QStringLiteral("/drop");
        const QString target = at(QStringLiteral("drop-up"));
        const Done done = downloading ? answer(session->download(at(QStringLiteral("drop")), QUrl::fromLocalFile(into), 0, options))
                                      : answer(session->upload(QUrl::fromLocalFile(original), target, 0, options));
        ASSERT_FALSE(done);
        EXPECT_EQ(done.error().kind(), RemoteError::Kind::network) << done.error().debugDescription().toStdString();
        EXPECT_FALSE(session->isConnected());
        // Once the connection is lost, further calls answer at once that there is none, instead of
        // waiting for a server or signing in again by themselves.
        EXPECT_EQ(answer(session->size(at(QStringLiteral("drop")))), (std::expected<std::optional<qint64>, RemoteError>(
                                                                         std::unexpected(RemoteError::notConnected()))));
        const QString partialPath = downloading ? into : target;
        const QByteArray partial = contents(partialPath);
        EXPECT_LT(partial.size(), source.size());
        // Requests overlap, so a break could leave a later chunk written and an earlier one not.
        // Resuming from the length is correct only if the file has no such gap.
        EXPECT_TRUE(partial == source.left(partial.size())) << "a prefix";

        std::unique_ptr<SFTPProvider> fresh = signedIn();
        ASSERT_TRUE(fresh);
        if (downloading) {
            // The length of the partial file is the offset to go on from, which is right because
            // it was just shown to be a prefix.
            ASSERT_TRUE(answer(fresh->download(at(QStringLiteral("drop")), QUrl::fromLocalFile(into), QFileInfo(into).size(), {})));
        } else {
            // The upload asks the server how far it got. The two value_or() calls turn both a
            // failed call and an unknown size into -1, which the next check catches, while 0
            // remains a valid place to start.
            const qint64 there = answer(fresh->size(target)).value_or(std::nullopt).value_or(-1);
            ASSERT_GE(there, 0);
            ASSERT_TRUE(answer(fresh->upload(QUrl::fromLocalFile(original), target, there, {})));
        }
        EXPECT_TRUE(same(original, partialPath));
        answer(fresh->close());
    }
}

TEST_F(SFTPFilesTest, AServerThatStopsAnsweringEndsTheTransferAtTheDeadline)
{
    // Set before the sign-in and short enough for a test. Without it the transfer would wait for
    // the provider's normal stall time.
    SFTPProvider::setStallTimeForTesting(std::chrono::seconds(3));
    write(at(QStringLiteral("stall")), randomBytes(64 * kMiB));
    std::unique_ptr<SFTPProvider> session = signedIn();
    ASSERT_TRUE(session);
    TransferOptions options;
    std::atomic<qint64> moved{0};
    std::atomic_bool stopped{false};
    QElapsedTimer sinceStop;
    options.progress = [&](qint64 bytes) {
        if ((moved += bytes) >= 8 * kMiB && !stopped.exchange(true)) {
            // The clock starts just before the stop, and answers already on their way can still
            // arrive. The lower bound below is therefore half a second under the three seconds
            // that were set.
            sinceStop.start();
            signalSessions(SIGSTOP);
        }
    };
    const Done done = answer(session->download(at(QStringLiteral("stall")), QUrl::fromLocalFile(local + QStringLiteral("/stall")), 0, options));
    // Let go on before any check can leave the test, so that no stopped process is left behind.
    signalSessions(SIGCONT);
    ASSERT_FALSE(done);
    EXPECT_EQ(done.error(), RemoteError::stoppedAnswering());
    EXPECT_GE(sinceStop.elapsed(), 2500);
    // A server that stops answering costs the whole session and not just the transfer, as later
    // answers could no longer be relied upon to come.
    EXPECT_FALSE(session->isConnected());
    EXPECT_EQ(answer(session->list(served)).error(), RemoteError::notConnected());
    answer(session->close());
}

// ---- Changes --------------------------------------------------------------------------------

TEST_F(SFTPFilesTest, ChangesNeverReplaceNorReachFurtherThanAsked)
{
    tree.file(QStringLiteral("served/first"), "first");
    tree.file(QStringLiteral("served/second"), "second");
    tree.file(QStringLiteral("served/full/inside"), "in");

    // Renaming onto an existing name is refused and names the target in its error. Both files are
    // then read to show that neither was touched.
    const Done renamed = answer(provider->rename(at(QStringLiteral("first")), at(QStringLiteral("second"))));
    ASSERT_FALSE(renamed);
    EXPECT_EQ(renamed.error(), RemoteError::alreadyExists(at(QStringLiteral("second"))));
    EXPECT_EQ(contents(at(QStringLiteral("first"))), QByteArray("first"));
    EXPECT_EQ(contents(at(QStringLiteral("second"))), QByteArray("second"));
    ASSERT_TRUE(answer(provider->rename(at(QStringLiteral("first")), at(QStringLiteral("third")))));
    EXPECT_EQ(contents(at(QStringLiteral("third"))), QByteArray("first"));
    EXPECT_FALSE(QFile::exists(at(QStringLiteral("first"))));

    ASSERT_TRUE(answer(provider->makeFolder(at(QStringLiteral("made")))));
    EXPECT_TRUE(QFileInfo(at(QStringLiteral("made"))).isDir());
    EXPECT_FALSE(answer(provider->makeFolder(at(QStringLiteral("made")))));
    // Only the last part of a path is created. A missing parent is an error, and the check after
    // it shows that the parent was not made on the way.
    EXPECT_FALSE(answer(provider->makeFolder(at(QStringLiteral("nowhere/deeper")))));
    EXPECT_FALSE(QFile::exists(at(QStringLiteral("nowhere"))));

    // The flag says that the path is a folder; it does not ask for the content to go with it. A
    // folder that is not empty is refused with status 4, the protocol's general failure.
    const Done notEmpty = answer(provider->remove(at(QStringLiteral("full")), true));
    ASSERT_FALSE(notEmpty);
    EXPECT_EQ(notEmpty.error().kind(), RemoteError::Kind::sftpStatus);
    EXPECT_EQ(notEmpty.error().number(), 4);
    EXPECT_EQ(contents(at(QStringLiteral("full/inside"))), QByteArray("in"));
    ASSERT_TRUE(answer(provider->remove(at(QStringLiteral("made")), true)));
    EXPECT_FALSE(QFile::exists(at(QStringLiteral("made"))));
    ASSERT_TRUE(answer(provider->remove(at(QStringLiteral("third")), false)));
    EXPECT_FALSE(QFile::exists(at(QStringLiteral("third"))));

    // The mode is passed with the type bits of a regular file, as a listing gives it. Only the
    // permission part may reach the server: stat shows 2775, and permissions() gives back the same
    // without the type.
    ASSERT_TRUE(answer(provider->setPermissions(02775 | 0100000, at(QStringLiteral("second")))));
    EXPECT_EQ(test::run(QStringLiteral("stat"), {QStringLiteral("-c"), QStringLiteral("%a"), at(QStringLiteral("second"))}).out.trimmed(),
              QByteArray("2775"));
    EXPECT_EQ(answer(provider->permissions(at(QStringLiteral("second")))), std::optional(02775));

    // A date in whole seconds, so that it comes back from the server exactly as it was set.
    const QDateTime date = QDateTime::fromSecsSinceEpoch(1500000000);
    answer(provider->setModificationDate(date, at(QStringLiteral("second"))));
    EXPECT_EQ(QFileInfo(at(QStringLiteral("second"))).lastModified().toSecsSinceEpoch(), 1500000000);
    EXPECT_EQ(answer(provider->modificationDate(at(QStringLiteral("second")))), std::optional(date));
    answer(provider->setModificationDate(date, at(QStringLiteral("missing")))); // quietly

    EXPECT_TRUE(answer(provider->isFolder(at(QStringLiteral("full")))));
    EXPECT_FALSE(answer(provider->isFolder(at(QStringLiteral("second")))));
    EXPECT_FALSE(answer(provider->isFolder(at(QStringLiteral("missing")))));
    EXPECT_FALSE(provider->canReplaceAtomically());
    EXPECT_TRUE(provider->supportsResume());
    // replace() agrees with canReplaceAtomically(): it fails and leaves the source where it was,
    // and does not fall back to deleting the target first.
    const Done replaced = answer(provider->replace(at(QStringLiteral("second")), at(QStringLiteral("full/inside"))));
    ASSERT_FALSE(replaced);
    EXPECT_EQ(replaced.error().kind(), RemoteError::Kind::other);
    EXPECT_EQ(contents(at(QStringLiteral("second"))), QByteArray("second"));
}

TEST_F(SFTPFilesTest, WithoutAChannelEveryCallSaysSo)
{
    // Closing leaves the provider object usable but without a connection, and TearDown then closes
    // it a second time.
    answer(provider->close());
    const RemoteError none = RemoteError::notConnected();
    EXPECT_EQ(answer(provider->list(served)).error(), none);
    EXPECT_EQ(answer(provider->size(served)).error(), none);
    EXPECT_EQ(answer(provider->download(served)).error(), none);
    EXPECT_EQ(answer(provider->rename(served, served)).error(), none);
    EXPECT_EQ(answer(provider->makeFolder(served)).error(), none);
    // These calls have no place for an error in their answer, so a missing connection shows as no
    // value or as false.
    EXPECT_EQ(answer(provider->modificationDate(served)), std::nullopt);
    EXPECT_EQ(answer(provider->permissions(served)), std::nullopt);
    EXPECT_FALSE(answer(provider->isFolder(served)));
}

// ---- Speed limit ----------------------------------------------------------------------------

TEST_F(SFTPFilesTest, OnlyAThrottledTransferUnderALimitIsPaced)
{
    write(at(QStringLiteral("paced")), randomBytes(2 * kMiB));
    platform::MemoryDefaultsStore store;
    platform::DefaultsStore::setShared(&store);
    // The setting is read from the shared store, so the test can change the limit between the
    // cases without a new sign-in.
    const QString key = QStringLiteral("Wrenfold.settings.transferSpeedLimit");
    struct Case {
        const char *name;
        bool throttled;
        qint64 limit;
        bool moves;
    };
    // The case that moves the timeline comes first, so the two others are compared against a point
    // in time that has already been set.
    for (const Case &c : {Case{"throttled under a limit", true, 4 * kMiB, true}, Case{"not throttled", false, 4 * kMiB, false},
                          Case{"no limit", true, 0, false}}) {
        SCOPED_TRACE(c.name);
        store.setInt(key, c.limit);
        TransferOptions options;
        options.throttled = c.throttled;
        const auto fetch = [&] {
            return answer(provider->download(at(QStringLiteral("paced")), QUrl::fromLocalFile(local + QStringLiteral("/paced")), 0, options));
        };
        // The first download brings the timeline up to now, so that the second moves it by its
        // own bytes alone: 2 MiB at 4 MiB/s, about half a second.
        ASSERT_TRUE(fetch());
        // The throttle is shared by the whole process. The test looks at how far its timeline
        // moved and not at the time on the clock, which would depend on the speed of the machine.
        const std::optional<std::chrono::nanoseconds> before = TransferThrottle::shared().nextFree();
        ASSERT_TRUE(fetch());
        const std::optional<std::chrono::nanoseconds> after = TransferThrottle::shared().nextFree();
        if (!c.moves) {
            // Exactly equal, not just close: a transfer that is not paced may not book any time at
            // all.
            EXPECT_EQ(after, before);
            continue;
        }
        ASSERT_TRUE(before && after);
        // 2 MiB at 4 MiB/s is 500 ms, with 10 ms allowed for rounding. The wide upper bound takes
        // in the time that passes between the two downloads.
        EXPECT_GE(*after - *before, std::chrono::milliseconds(490));
        EXPECT_LE(*after - *before, std::chrono::seconds(3));
    }
    platform::DefaultsStore::setShared(nullptr);
}


// ---- Odd servers ----------------------------------------------------------------------------

// An asyncssh server whose paths behave as odd servers do (see asyncssh_sftp_server.py).
class SFTPOddServerTest : public ::testing::Test
{
protected:
    // Static because it is used to initialise `server`, before the fixture object is complete.
    static AsyncSshServer::Options oddOptions()
    {
        AsyncSshServer::Options options;
        options.oddFiles = true;
        // The listing test at the end relies on this number: it stops a first listing at 1,000
        // entries and then expects all 3,000.
        options.manyEntries = 3000;
        return options;
    }
    void SetUp() override
    {
        if (!server.skipReason.isEmpty())
            GTEST_SKIP() << server.skipReason.toStdString();
        // As in the other fixture, the host key has to be trusted before connect(). This server is
        // signed in to with a password, so the record names no key.
        ASSERT_TRUE(test::trustLoopbackHostKey(server.hostPublicKeyPath()));
        RemoteConnection connection;
        connection.scheme = RemoteScheme::sftp;
        connection.host = QStringLiteral("127.0.0.1");
        connection.port = server.port();
        connection.user = QStringLiteral("ann");
        provider = std::make_unique<SFTPProvider>(connection);
        const Done done = finished(provider->connect(AsyncSshServer::password));
        ASSERT_TRUE(done) << done.error().debugDescription().toStdString();
    }
    void TearDown() override
    {
        SFTPProvider::setStallTimeForTesting({}, 0);
        if (provider)
            answer(provider->close());
    }
    // Turns a server path into the path on disk. The server shows `root` as its "/", so "/made"
    // there is `root`/made here; unlike with the sshd, the two are not the same string.
    QString served(const QString &relative) const { return server.root + u'/' + relative; }

    // Declared before the provider and so destroyed after it: the connection is gone by the time
    // the server stops.
    AsyncSshServer server{oddOptions()};
    std::unique_ptr<SFTPProvider> provider;
    test::TempTree local;
};

TEST_F(SFTPOddServerTest, NamesThatCouldLeaveTheFolderAreSkippedAndOddAttributesReadPlainly)
{
    const std::expected<QList<FileItem>, RemoteError> listing = answer(provider->list(QStringLiteral("/odd")));
    ASSERT_TRUE(listing) << listing.error().debugDescription().toStdString();
    QStringList names;
    for (const FileItem &item : *listing) {
        // A long name is replaced by its length, so that a failed comparison does not print 10,000
        // characters.
        names << (item.name.size() > 20 ? QStringLiteral("long:%1").arg(item.name.size()) : item.name);
        // Each address has to lie directly in the folder asked for. A name with a slash or a
        // parent step in it would point elsewhere.
        EXPECT_EQ(platform::deletingLastPathComponent(platform::urlPath(item.url)), QStringLiteral("/odd")) << "directly in the folder";
        EXPECT_EQ(platform::lastPathComponent(platform::urlPath(item.url)), item.name);
    }
    // libssh hands names out as C strings: one holding NUL reads as what comes before it.
    EXPECT_EQ(names, (QStringList{QStringLiteral("kept"), QStringLiteral("long:10000"), QStringLiteral("cut"), QStringLiteral("noperm"),
                                  QStringLiteral("short")}));
    const auto named = [&](const QString &name) {
        return *std::find_if(listing->cbegin(), listing->cend(), [&](const FileItem &it) { return it.name == name; });
    };
    // Without permission bits the kind is unknown. The item is then treated as a plain file with
    // no mode, and is not guessed from the text line the server sends along.
    const FileItem noPermissions = named(QStringLiteral("noperm"));
    EXPECT_FALSE(noPermissions.isDirectory) << "whatever its long name says";
    EXPECT_FALSE(noPermissions.isSymlink);
    EXPECT_FALSE(noPermissions.posixMode.has_value());
    const FileItem shortLine = named(QStringLiteral("short"));
    // When the text line is too short to hold the names, the numeric IDs take their place as text;
    // "kept" below shows the name being used where there is one.
    EXPECT_EQ(shortLine.owner.optional(), std::optional(QStringLiteral("501")));
    EXPECT_EQ(shortLine.group.optional(), std::optional(QStringLiteral("20")));
    EXPECT_EQ(named(QStringLiteral("kept")).owner.optional(), std::optional(QStringLiteral("u")));

    // An empty path lists the root, and its lines name it so.
    ASSERT_TRUE(answer(provider->list(QString())));
    const auto texts = [] {
        QStringList all;
        for (const ServerActivityLog::Line &line : ServerActivityLog::shared().currentLines())
            all << line.text;
        return all;
    };
    // Waits for both lines because they are posted. The pattern is anchored so that only a line
    // about "/" itself counts, not one for a deeper path such as /odd.
    EXPECT_TRUE(waitUntil([&] { return texts().contains(QStringLiteral("Listing /…")) && !texts().filter(QRegularExpression(QStringLiteral("^/: \\d+ items$"))).isEmpty(); },
                          kDeadline))
        << texts().join(u'|').toStdString();
}

TEST_F(SFTPOddServerTest, OddAnswersAreMetAsAPersonWouldExpect)
{
    QDir(server.root).mkpath(QStringLiteral("nostat/inside"));
    // A folder the server will not describe still opens.
    EXPECT_TRUE(answer(provider->isFolder(QStringLiteral("/nostat"))));
    EXPECT_FALSE(answer(provider->isFolder(QStringLiteral("/absent"))));

    // The first MKDIR is refused; the private one is taken.
    ASSERT_TRUE(answer(provider->makeFolder(QStringLiteral("/made"))));
    EXPECT_TRUE(QFileInfo(served(QStringLiteral("made"))).isDir());
    QList<int> modes;
    for (const QJsonObject &made : server.records(QStringLiteral("mkdir")))
        modes << made.value(QStringLiteral("mode")).toInt();
    // The server's record shows both attempts in order: first the usual mode, then the one that is
    // open to the owner alone. The call succeeds because of the second.
    EXPECT_EQ(modes, (QList<int>{0777, 0700}));

    // A server that refuses SETSTAT: the date is let go quietly.
    write(served(QStringLiteral("dated")), "d");
    answer(provider->setModificationDate(QDateTime::fromSecsSinceEpoch(1500000000), QStringLiteral("/dated")));
    // The server has kept its own date, so the call was in fact refused and did not merely go
    // unreported. setPermissions() on the next line does report its refusal.
    EXPECT_NE(QFileInfo(served(QStringLiteral("dated"))).lastModified().toSecsSinceEpoch(), 1500000000);
    EXPECT_FALSE(answer(provider->setPermissions(0600, QStringLiteral("/dated"))));

    // Reads answered short all the time still give the whole file, with no gap.
    const QByteArray source = randomBytes(250001);
    write(served(QStringLiteral("capped")), source);
    const QString into = local.file(QStringLiteral("capped"));
    ASSERT_TRUE(answer(provider->download(QStringLiteral("/capped"), QUrl::fromLocalFile(into), 0, {})));
    EXPECT_TRUE(contents(into) == source);
    // The local file is already complete, so this cuts it at 77,777 and fetches the remaining
    // 172,224 bytes, again through short reads.
    ASSERT_TRUE(answer(provider->download(QStringLiteral("/capped"), QUrl::fromLocalFile(into), 77777, {})));
    EXPECT_TRUE(contents(into) == source);
}

TEST_F(SFTPOddServerTest, AServerThatEndsAFileEarlyFailsTheDownload)
{
    const QByteArray source = randomBytes(250001);
    write(served(QStringLiteral("short")), source);
    write(served(QStringLiteral("shrank")), source.left(4000));
    struct Case {
        const char *name;
        QString path;
        std::optional<qint64> expectedSize; // what the caller saw before
        std::optional<qint64> failsAfter;   // the bytes received of a cut-short download
    };
    // "/short" holds 250,001 bytes but the server ends it after 10,000, which must fail whether or
    // not the caller gave a size. "/shrank" really has only 4,000 bytes now, so an outdated size
    // from the caller must not turn a whole file into a failure.
    const Case cases[] = {
        {"the link asks the size itself", QStringLiteral("/short"), std::nullopt, 10000},
        {"the caller's size", QStringLiteral("/short"), 250001, 10000},
        {"a file that shrank since the caller looked is whole", QStringLiteral("/shrank"), 250001, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TransferOptions options;
        options.expectedSize = c.expectedSize;
        const QString into = local.file(QStringLiteral("into"));
        const Done done = answer(provider->download(c.path, QUrl::fromLocalFile(into), 0, options));
        if (!c.failsAfter) {
            ASSERT_TRUE(done) << done.error().debugDescription().toStdString();
            EXPECT_TRUE(contents(into) == source.left(4000));
            continue;
        }
        ASSERT_FALSE(done);
        // The error carries the path, the bytes received and the full size. The full size is the
        // same in both failing cases, whether the caller knew it or the provider had to ask.
        EXPECT_EQ(done.error(), RemoteError::cutShort(c.path, *c.failsAfter, 250001));
        // The units are decimal: 250,001 bytes are 250 KB, whereas dividing by 1,024 would give
        // 244.
        EXPECT_EQ(done.error().description(), QStringLiteral("The server sent only 10 KB of 250 KB of “short”."));
    }
    // A temporary copy of a file cut short is gone once the call answers.
    const auto copies = [] { return QDir(RemoteEditService::temporaryRoot()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden); };
    // Taken after the cases above, whose downloads went to a path of their own, so only the call
    // without a target can make a difference here.
    const QStringList before = copies();
    const std::expected<QUrl, RemoteError> copy = answer(provider->download(QStringLiteral("/short")));
    ASSERT_FALSE(copy);
    EXPECT_EQ(copy.error().kind(), RemoteError::Kind::cutShort);
    EXPECT_EQ(copies(), before);
    // The session goes on.
    EXPECT_TRUE(answer(provider->download(QStringLiteral("/shrank"), QUrl::fromLocalFile(local.file(QStringLiteral("again"))), 0, {})));
}

TEST_F(SFTPOddServerTest, AListingWithoutEndStopsAtTheBound)
{
    // Lowers the number of entries a listing may hold to 1,000, well under the 3,000 in the
    // folder, and leaves the stall time alone.
    SFTPProvider::setStallTimeForTesting({}, 1000);
    const std::expected<QList<FileItem>, RemoteError> listing = answer(provider->list(QStringLiteral("/many")));
    ASSERT_FALSE(listing);
    // The error carries its number in Darwin's numbering, so this platform's EMSGSIZE is
    // translated before the two are compared. The listing fails as a whole and does not return the
    // first 1,000 entries as if they were all.
    EXPECT_EQ(listing.error(), RemoteError::network(platform::darwinErrorNumber(EMSGSIZE)));
    // The session goes on: the folder's handle was closed, the channel is fine.
    SFTPProvider::setStallTimeForTesting({}, 0);
    const std::expected<QList<FileItem>, RemoteError> whole = answer(provider->list(QStringLiteral("/many")));
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->size(), 3000);
}

TEST_F(SFTPOddServerTest, AReadThatIsNeverAnsweredEndsTheSessionAtTheDeadline)
{
    // Set after the sign-in in SetUp and still in force for the download, so the provider does not
    // fix the value when it connects.
    SFTPProvider::setStallTimeForTesting(std::chrono::seconds(2));
    write(served(QStringLiteral("stall")), randomBytes(100000));
    QElapsedTimer clock;
    clock.start();
    const Done done = answer(provider->download(QStringLiteral("/stall"), QUrl::fromLocalFile(local.file(QStringLiteral("stall"))), 0, {}));
    ASSERT_FALSE(done);
    EXPECT_EQ(done.error(), RemoteError::stoppedAnswering());
    // The clock starts before the download does, so it covers at least the full two seconds; the
    // bound is slightly lower to allow for timers that fire early.
    EXPECT_GE(clock.elapsed(), 1900);
    // As with the stopped sshd, a read left without an answer ends the session, and the next call
    // says so at once instead of waiting for another deadline.
    EXPECT_FALSE(provider->isConnected());
    EXPECT_EQ(answer(provider->size(QStringLiteral("/stall"))).error(), RemoteError::notConnected());
}

} // namespace
} // namespace wf
