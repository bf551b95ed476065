// The agent's socket found from the SSH client's configuration and the environment, and the
// listing of an agent's keys: against a real ssh-agent, and against a scripted agent served here
// for the replies a real one never gives.

#include "remote/ssh/SSHAgentClient.h"

#include "support/LoopbackSshAgent.h"
#include "support/TestSupport.h"

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QProcessEnvironment>
#include <QtCore/QtEndian>

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace wf {
namespace {

using Failure = SSHAgentClient::Failure;
using Identity = SSHAgentClient::Identity;

// Names a failure for the messages of the assertions below. The switch has no default, so a
// compiler that warns about unhandled enumerators can point out one added later; until it is named
// here it prints as "?".
const char *failureName(Failure failure)
{
    switch (failure) {
    case Failure::unavailable: return "unavailable";
    case Failure::refused: return "refused";
    case Failure::malformed: return "malformed";
    }
    return "?";
}

// --- Finding the socket ---------------------------------------------------------------------

/// A user's home as the user database tells it to getent.
QString homeFromGetent(const QString &user)
{
    // getent's passwd database takes a numeric id as well as a name, which is why the caller can
    // pass the effective user id as text.
    const test::ProcessResult entry = test::run(QStringLiteral("getent"), {QStringLiteral("passwd"), user});
    // A passwd line has seven fields parted by colons: in "wren:x:1000:1000::/home/wren:/bin/sh"
    // the sixth, index 5, is the home. For an unknown user the output is empty, the split gives
    // one empty field, and the size check below turns that into a null string, which the caller
    // asserts against.
    const QList<QByteArray> fields = entry.out.trimmed().split(':');
    return fields.size() >= 6 ? QString::fromUtf8(fields[5]) : QString();
}

// One row of the table below: a configuration text and an environment going in, a path or none
// coming out.
struct SocketCase {
    const char *name;
    // nullopt means there is no configuration at all, which is a different input from a text
    // without an IdentityAgent line.
    std::optional<const char *> config;
    std::vector<std::pair<const char *, const char *>> environment;
    // nullopt means no agent is to be asked; an engaged but empty string is a different answer,
    // expected when the named variable is set to nothing.
    std::optional<QString> expected; // "{home}" and "{root}" stand for those homes
};

// Each row isolates one rule. Most rows also set SSH_AUTH_SOCK, so that a wrong fall-back to it
// shows up as a wrong path instead of passing unnoticed.
TEST(SSHAgentSocketPath, FollowsTheFirstIdentityAgentLineElseSshAuthSock)
{
    // The expected homes come from the user database, since no row puts HOME into the environment
    // it hands over.
    const QString home = homeFromGetent(QString::number(::geteuid()));
    const QString rootHome = homeFromGetent(QStringLiteral("root"));
    ASSERT_FALSE(home.isEmpty());
    ASSERT_FALSE(rootHome.isEmpty());
    const std::pair<const char *, const char *> sock{"SSH_AUTH_SOCK", "/run/user/agent.sock"};

    // Three rows on variables belong together: "$NAME set but empty" yields an empty path, "$NAME
    // unset" yields none although SSH_AUTH_SOCK is there, and "${NAME}" yields none although
    // MY_AGENT is set, because the braces count as part of the name looked up.
    const SocketCase cases[] = {
        {"none wins over SSH_AUTH_SOCK", "IdentityAgent none\n", {sock}, std::nullopt},
        {"none in any case", "IdentityAgent NoNe\n", {sock}, std::nullopt},
        {"key and path joined by =", "IdentityAgent=/x/agent\n", {sock}, QStringLiteral("/x/agent")},
        {"key in lower case", "identityagent /x/agent\n", {sock}, QStringLiteral("/x/agent")},
        {"indented, quoted path", "Host *\n      IdentityAgent   \"/x/my agent\"  \n", {sock}, QStringLiteral("/x/my agent")},
        {"CRLF line ends", "User me\r\nIdentityAgent /x/agent\r\n", {}, QStringLiteral("/x/agent")},
        {"SSH_AUTH_SOCK read", "IdentityAgent SSH_AUTH_SOCK\n", {sock}, QStringLiteral("/run/user/agent.sock")},
        {"SSH_AUTH_SOCK empty", "IdentityAgent SSH_AUTH_SOCK\n", {{"SSH_AUTH_SOCK", ""}}, std::nullopt},
        {"ssh_auth_sock is a path", "IdentityAgent ssh_auth_sock\n", {sock}, QStringLiteral("ssh_auth_sock")},
        {"$NAME set", "IdentityAgent $MY_AGENT\n", {sock, {"MY_AGENT", "/mine.sock"}}, QStringLiteral("/mine.sock")},
        {"$NAME set but empty", "IdentityAgent $MY_AGENT\n", {sock, {"MY_AGENT", ""}}, QString()},
        {"$NAME unset, no fall-back", "IdentityAgent $MY_AGENT\n", {sock}, std::nullopt},
        {"${NAME} names {NAME}", "IdentityAgent ${MY_AGENT}\n", {sock, {"MY_AGENT", "/mine.sock"}}, std::nullopt},
        {"a Host block for another host still decides", "Host elsewhere\n  IdentityAgent /y.sock\nHost *\n  IdentityAgent /z.sock\n",
         {sock}, QStringLiteral("/y.sock")},
        {"the first line decides", "IdentityAgent /first\nIdentityAgent /second\n", {}, QStringLiteral("/first")},
        {"a commented line does not match", "#IdentityAgent /x\n", {sock}, QStringLiteral("/run/user/agent.sock")},
        {"a key without a value does not match", "IdentityAgent\nIdentityAgent=\nIdentityAgent /x\n", {}, QStringLiteral("/x")},
        {"tilde", "IdentityAgent ~/agent.sock\n", {sock}, QStringLiteral("{home}/agent.sock")},
        {"tilde and a user", "IdentityAgent ~root/agent.sock\n", {sock}, QStringLiteral("{root}/agent.sock")},
        {"tilde of an unknown user", "IdentityAgent ~no-such-user-wf/agent.sock\n", {sock}, std::nullopt},
        {"percent tokens stay", "IdentityAgent %d/agent\n", {sock}, QStringLiteral("%d/agent")},
        {"no IdentityAgent line", "Host *\n  User me\n", {sock}, QStringLiteral("/run/user/agent.sock")},
        {"no configuration", std::nullopt, {sock}, QStringLiteral("/run/user/agent.sock")},
        {"no configuration, SSH_AUTH_SOCK empty", std::nullopt, {{"SSH_AUTH_SOCK", ""}}, std::nullopt},
        {"nothing at all", std::nullopt, {}, std::nullopt},
    };
    for (const SocketCase &c : cases) {
        // A default-constructed environment is empty, so the SSH_AUTH_SOCK of the shell running
        // the tests can't leak into a row.
        QProcessEnvironment environment;
        for (const auto &[name, value] : c.environment)
            environment.insert(QLatin1String(name), QString::fromUtf8(value));
        // Copied because the row is const and QString::replace edits in place. With a home of
        // /home/wren, "{home}/agent.sock" becomes "/home/wren/agent.sock".
        std::optional<QString> expected = c.expected;
        if (expected)
            expected = expected->replace(QStringLiteral("{home}"), home).replace(QStringLiteral("{root}"), rootHome);
        // Keeps a missing configuration as nullopt instead of turning it into an empty text.
        const std::optional<QString> config = c.config ? std::optional(QString::fromUtf8(*c.config)) : std::nullopt;
        const std::optional<QString> found = SSHAgentClient::socketPath(environment, config);
        // Comparing the optionals keeps "none" apart from an empty path, and the "(none)" in the
        // message does the same for the reader.
        EXPECT_EQ(found, expected) << c.name << ": got " << found.value_or(QStringLiteral("(none)")).toStdString();
    }
}

// --- A real agent ----------------------------------------------------------------------------

/// The identities ssh-add -L lists, in its order ("type base64 comment" a line).
QList<Identity> listedBySshAdd(const test::LoopbackSshAgent &agent)
{
    // The reference for the client's own listing: ssh-add asks the same agent, and its text output
    // is turned back into blobs and comments.
    const test::ProcessResult listed = agent.sshAdd({QStringLiteral("-L")});
    QList<Identity> identities;
    for (const QByteArray &line : listed.out.split('\n')) {
        // Only the first two spaces part the fields, so a comment may hold spaces itself. In
        // "ssh-ed25519 AAAA wren key" they are at 11 and 16: the base64 is the 4 characters from
        // 12, and the comment is all from 17 on. The empty piece after the last line end has no
        // space and is skipped.
        const qsizetype first = line.indexOf(' ');
        if (first < 0)
            continue;
        const qsizetype second = line.indexOf(' ', first + 1);
        // Without a second space there is no comment, and a length of -1 takes the rest of the
        // line as base64.
        const QByteArray base64 = line.mid(first + 1, second < 0 ? -1 : second - first - 1);
        identities.append({QByteArray::fromBase64(base64), second < 0 ? QString() : QString::fromUtf8(line.mid(second + 1))});
    }
    return identities;
}

// An agent without keys must give a successful, empty list, not a failure.
TEST(SSHAgentClientAgent, AnEmptyAgentListsNoKeys)
{
    test::LoopbackSshAgent agent;
    // The reason is non-empty when no agent can be used here; the test is then skipped rather than
    // failed.
    if (!agent.skipReason.isEmpty())
        GTEST_SKIP() << agent.skipReason.toStdString();
    const auto identities = SSHAgentClient(agent.socketPath()).identities();
    // GoogleTest evaluates the streamed message only when the assertion fails, so error() is not
    // called on a result that holds a value. The other tests rely on this too.
    ASSERT_TRUE(identities.has_value()) << failureName(identities.error());
    EXPECT_TRUE(identities->isEmpty());
}

// Covers three key types and a certificate, whose blobs differ in type and size, and compares the
// client's list with that of ssh-add.
TEST(SSHAgentClientAgent, ListsTheKeysAndCertificateAsSshAddDoes)
{
    test::LoopbackSshAgent agent;
    if (!agent.skipReason.isEmpty())
        GTEST_SKIP() << agent.skipReason.toStdString();
    test::TempTree tree;
    const auto keygen = [&](const QStringList &arguments) {
        // A failed ssh-keygen is recorded but does not end the test here; the check for the
        // certificate file and the exit codes of ssh-add stop it further down.
        const test::ProcessResult made = test::run(QStringLiteral("ssh-keygen"), QStringList{QStringLiteral("-q")} + arguments);
        EXPECT_EQ(made.exitCode, 0) << made.err.toStdString();
    };
    // The spaces in this comment check that it arrives whole.
    keygen({"-t", "ed25519", "-N", "", "-C", "wren ed25519 key", "-f", tree("id_ed25519")});
    keygen({"-t", "ecdsa", "-b", "384", "-N", "", "-C", "wren-ecdsa", "-f", tree("id_ecdsa")});
    keygen({"-t", "rsa", "-b", "2048", "-N", "", "-C", "wren rsa", "-f", tree("id_rsa")});
    // This key only signs the certificate. It is not added to the agent and so is not counted
    // below.
    keygen({"-t", "ed25519", "-N", "", "-C", "wren ca", "-f", tree("ca")});
    // ssh-add loads id_ed25519-cert.pub beside its key.
    keygen({"-s", tree("ca"), "-I", "wren-user", "-n", "wren", tree("id_ed25519.pub")});
    ASSERT_TRUE(QFile::exists(tree("id_ed25519-cert.pub")));
    for (const char *key : {"id_ed25519", "id_ecdsa", "id_rsa"}) {
        const test::ProcessResult added = agent.sshAdd({tree(QLatin1String(key))});
        ASSERT_EQ(added.exitCode, 0) << added.err.toStdString();
    }

    const QList<Identity> expected = listedBySshAdd(agent);
    // Three keys and one certificate. Fixing the number also keeps the comparison below from
    // passing on two empty lists.
    ASSERT_EQ(expected.size(), 4);
    const auto identities = SSHAgentClient(agent.socketPath()).identities();
    ASSERT_TRUE(identities.has_value()) << failureName(identities.error());
    // List equality compares the order as well as each blob and comment.
    EXPECT_EQ(*identities, expected);
    // A key blob begins with its type as a length-prefixed string: for 00 00 00 0b "ssh-ed25519"
    // this reads 11 and returns the 11 bytes after the first 4. The blob must hold at least those
    // 4 bytes.
    const auto typeOf = [](const QByteArray &blob) { return blob.mid(4, qFromBigEndian<quint32>(blob.constData())); };
    QByteArrayList types;
    for (const Identity &identity : *identities)
        types.append(typeOf(identity.blob));
    // Shows that the certificate itself was listed, which a count of four alone would not prove.
    EXPECT_TRUE(types.contains("ssh-ed25519-cert-v01@openssh.com")) << types.join(' ').toStdString();
}

// --- A scripted agent ------------------------------------------------------------------------

QByteArray uint32Bytes(quint32 value)
{
    // Left uninitialized because the next line fills all four bytes, most significant first: 258
    // becomes 00 00 01 02.
    QByteArray bytes(4, Qt::Uninitialized);
    qToBigEndian(value, bytes.data());
    return bytes;
}
// The string encoding of the SSH protocols: "c" becomes 00 00 00 01 63. The length does not count
// its own four bytes.
QByteArray sshString(const QByteArray &bytes) { return uint32Bytes(quint32(bytes.size())) + bytes; }
// Same layout as sshString, but used for the outermost message, so that a row can give a correct
// frame around a broken body or the reverse.
QByteArray frame(const QByteArray &body) { return uint32Bytes(quint32(body.size())) + body; }

// A blob of 51 bytes: 4 + 11 for the type, 4 + 32 for the key. The filler is a single byte, so it
// repeats after 256 values: blobFor(0) equals blobFor(256), while blobFor(1022) is filled with
// 254.
QByteArray blobFor(int i) { return sshString("ssh-ed25519") + sshString(QByteArray(32, char(i))); }

QByteArray identitiesAnswer(quint32 count, const std::function<QByteArray(quint32)> &comment)
{
    // The body is the type byte 12, the count, then a blob and a comment for each identity. With a
    // count of 0 it is 5 bytes long and `comment` is not called, which is why callers may pass an
    // empty function then.
    QByteArray body(1, char(12));
    body += uint32Bytes(count);
    for (quint32 i = 0; i < count; ++i)
        body += sshString(blobFor(int(i))) + sshString(comment(i));
    return body;
}

/// A Unix socket served on a thread of its own: each connection's request is read, then the
/// scripted bytes are written (once the test says go, when asked to wait), then the connection
/// is closed or held open until the agent stops.
class ScriptedAgent
{
public:
    // With `close` the client meets the end of the stream after the reply. With `hold` it doesn't,
    // so it must decide from the bytes it has or run into its time-out; no further connection is
    // accepted meanwhile.
    enum class Then { close, hold };

    // Reports trouble through listening() rather than by throwing: on any failure it returns
    // early, with no thread started.
    ScriptedAgent(const QString &path, QByteArray reply, Then then = Then::close, bool waitForGo = false)
        : m_reply(std::move(reply)), m_then(then), m_waitForGo(waitForGo)
    {
        const QByteArray encoded = QFile::encodeName(path);
        m_listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // The path must be shorter than sun_path so that a terminating zero remains, which the
        // zero-initialized address supplies.
        if (m_listener < 0 || size_t(encoded.size()) >= sizeof address.sun_path || ::pipe2(m_stop, O_CLOEXEC) != 0)
            return;
        std::memcpy(address.sun_path, encoded.constData(), size_t(encoded.size()));
        // The socket is listening before the constructor returns, so a client can connect at once;
        // the kernel queues the connection until the thread accepts it.
        if (::bind(m_listener, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 || ::listen(m_listener, 4) != 0)
            return;
        m_listening = true;
        // Started last, when all the members it uses are initialized. The thread keeps `this`, so
        // the object must stay where it is until the destructor has joined it.
        m_thread = std::thread([this] { serve(); });
    }

    // Stops the thread wherever it waits. The byte is never read out of the pipe, so the pipe
    // stays readable and each later poll sees the stop too.
    ~ScriptedAgent()
    {
        if (m_thread.joinable()) {
            const char byte = 0;
            (void)::write(m_stop[1], &byte, 1);
            // Joined before the descriptors are closed, because the thread polls them until it
            // ends.
            m_thread.join();
        }
        // A descriptor still at -1 was never opened and is passed over.
        for (int fd : {m_listener, m_stop[0], m_stop[1]})
            if (fd >= 0)
                ::close(fd);
    }

    bool listening() const { return m_listening; }
    int connections() const { return m_connections; }
    bool requestReceived() const { return m_requestReceived; }
    void go() { m_go = true; }
    // Returns a copy made under the lock, because the serving thread may be storing a request.
    // Empty until one has been read completely.
    QByteArray request() const
    {
        std::lock_guard lock(m_mutex);
        return m_request;
    }

private:
    /// Waits until `fd` is readable; false when the agent is stopping.
    bool waitReadable(int fd) const
    {
        // The stop pipe is polled beside `fd`, so a wait without a time limit can still be ended
        // by the destructor.
        pollfd fds[2] = {{fd, POLLIN, 0}, {m_stop[0], POLLIN, 0}};
        // A signal that interrupts the poll only starts it again.
        while (::poll(fds, 2, -1) < 0 && errno == EINTR) {
        }
        // Stopping wins when both are ready. POLLHUP counts as readable so that the following recv
        // sees the end of the stream. After a failed poll both revents are still 0, which gives
        // false.
        return !(fds[1].revents & POLLIN) && (fds[0].revents & (POLLIN | POLLHUP));
    }

    // A stream socket may deliver a message in pieces, so this reads on until `size` bytes are
    // there. False on the end of the stream, an error or a stop.
    bool readExactly(int fd, char *data, size_t size) const
    {
        while (size > 0) {
            if (!waitReadable(fd))
                return false;
            const ssize_t got = ::recv(fd, data, size, 0);
            if (got <= 0)
                return false;
            data += got;
            size -= size_t(got);
        }
        return true;
    }

    // The thread's loop: one connection after another until the stop pipe becomes readable.
    void serve()
    {
        while (waitReadable(m_listener)) {
            const int connection = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (connection < 0)
                continue;
            ++m_connections;
            char length[4];
            if (readExactly(connection, length, 4)) {
                // The length sent by the client sets the size of the body to read: for 00 00 00
                // 01, one byte.
                QByteArray body(qFromBigEndian<quint32>(length), Qt::Uninitialized);
                if (readExactly(connection, body.data(), size_t(body.size()))) {
                    std::lock_guard lock(m_mutex);
                    // Stored with its length prefix, so a test can compare the exact bytes sent.
                    m_request = QByteArray(length, 4) + body;
                }
                // Set after the request is stored and before anything is sent, so a test that sees
                // it knows the client has no reply yet.
                m_requestReceived = true;
                // go() sets a flag that poll can't watch, so the flag is looked at again every 10
                // ms; the stop pipe ends the wait at once.
                while (m_waitForGo && !m_go) {
                    pollfd stop{m_stop[0], POLLIN, 0};
                    if (::poll(&stop, 1, 10) > 0)
                        break;
                }
                for (qsizetype sent = 0; sent < m_reply.size();) {
                    // One send may take only part of a large reply, so the rest follows in further
                    // rounds. MSG_NOSIGNAL turns a client that has already hung up into an error
                    // here; otherwise SIGPIPE would end the whole test process.
                    const ssize_t n = ::send(connection, m_reply.constData() + sent, size_t(m_reply.size() - sent), MSG_NOSIGNAL);
                    if (n <= 0)
                        break;
                    sent += n;
                }
                if (m_then == Then::hold) {
                    pollfd stop{m_stop[0], POLLIN, 0};
                    while (::poll(&stop, 1, -1) < 0 && errno == EINTR) {
                    }
                }
            }
            ::close(connection);
        }
    }

    // The script, these three members, is fixed before the thread starts and only read afterwards,
    // so it needs no lock.
    QByteArray m_reply;
    Then m_then;
    bool m_waitForGo;
    int m_listener = -1;
    // Read end first, write end second. A stop is one byte written by the destructor.
    int m_stop[2] = {-1, -1};
    bool m_listening = false;
    std::thread m_thread;
    std::atomic<int> m_connections = 0;
    std::atomic<bool> m_requestReceived = false;
    std::atomic<bool> m_go = false;
    // Guards m_request alone; mutable so that the const request() can lock it.
    mutable std::mutex m_mutex;
    QByteArray m_request;
};

// One row of the table below: the raw bytes the agent sends, what it does with the connection
// afterwards, and the result the client must give.
struct ReplyCase {
    const char *name;
    QByteArray reply;
    ScriptedAgent::Then then;
    std::optional<Failure> failure; // nullopt: a list of `count`
    // Compared only when `failure` is nullopt.
    int count = 0;
};

// In these rows a connection that ends before the frame is complete is `unavailable`, while a
// frame that breaks the rules, by its length or its contents, is `malformed`.
TEST(SSHAgentClientReplies, ReadsWhatTheAgentAnswersAndRefusesWhatItMustNot)
{
    const QByteArray oneIdentity = identitiesAnswer(1, [](quint32) { return QByteArray("c"); });
    QByteArray largestFrame = identitiesAnswer(0, {});
    // The list takes 5 bytes and 1048570 are added, so the body has 1048575 bytes, one less than
    // the 1 MiB refused in the row above it in the table.
    largestFrame += QByteArray(1024 * 1024 - 1 - largestFrame.size(), 'x'); // bytes after the list are ignored
    // The comment claims 10 bytes and has 3. The frame's own length is right, so only a check
    // inside the body can notice.
    QByteArray truncatedComment = QByteArray(1, char(12)) + uint32Bytes(1) + sshString(blobFor(1)) + uint32Bytes(10) + "abc";

    const ReplyCase cases[] = {
        {"SSH_AGENT_FAILURE", frame(QByteArray(1, char(5))), ScriptedAgent::Then::close, Failure::malformed},
        {"a sign response", frame(QByteArray(1, char(14)) + sshString("sig")), ScriptedAgent::Then::close, Failure::malformed},
        {"no count", frame(QByteArray(1, char(12))), ScriptedAgent::Then::close, Failure::malformed},
        {"a frame of 0 bytes", uint32Bytes(0), ScriptedAgent::Then::hold, Failure::malformed},
        // Held open with nothing more sent: reading the body would end in the time-out instead.
        {"a frame of 1 MiB", uint32Bytes(1024 * 1024), ScriptedAgent::Then::hold, Failure::malformed},
        {"the largest frame", frame(largestFrame), ScriptedAgent::Then::close, std::nullopt, 0},
        {"a truncated comment", frame(truncatedComment), ScriptedAgent::Then::close, Failure::malformed},
        {"a truncated blob", frame(QByteArray(1, char(12)) + uint32Bytes(1) + uint32Bytes(51) + "ssh"), ScriptedAgent::Then::close,
         Failure::malformed},
        {"closed before answering", QByteArray(), ScriptedAgent::Then::close, Failure::unavailable},
        {"closed in the length", QByteArray("\0\0", 2), ScriptedAgent::Then::close, Failure::unavailable},
        {"closed in the body", uint32Bytes(100) + oneIdentity.left(20), ScriptedAgent::Then::close, Failure::unavailable},
        {"one identity", frame(oneIdentity), ScriptedAgent::Then::close, std::nullopt, 1},
        {"bytes after the last identity", frame(oneIdentity + "trailing"), ScriptedAgent::Then::close, std::nullopt, 1},
    };
    for (const ReplyCase &c : cases) {
        test::TempTree tree;
        // Each row gets a new folder, so the socket's name is free to bind. The agent is destroyed
        // at the end of the round, which also releases a held connection.
        ScriptedAgent agent(tree("agent.sock"), c.reply, c.then);
        ASSERT_TRUE(agent.listening());
        // The time-out is far longer than an answer takes, yet it bounds a held row: waiting there
        // for more bytes would end as `unavailable` and fail the comparison.
        const auto identities = SSHAgentClient(tree("agent.sock"), std::chrono::seconds(20)).identities();
        if (c.failure) {
            ASSERT_FALSE(identities.has_value()) << c.name;
            EXPECT_EQ(identities.error(), *c.failure) << c.name << ": " << failureName(identities.error());
        } else {
            ASSERT_TRUE(identities.has_value()) << c.name << ": " << failureName(identities.error());
            EXPECT_EQ(identities->size(), c.count) << c.name;
        }
    }
}

// Pins the exact request and shows that one listing uses one connection.
TEST(SSHAgentClientReplies, SendsOneRequestForTheIdentities)
{
    test::TempTree tree;
    ScriptedAgent agent(tree("agent.sock"), frame(identitiesAnswer(0, {})));
    ASSERT_TRUE(agent.listening());
    ASSERT_TRUE(SSHAgentClient(tree("agent.sock")).identities().has_value());
    // A length of 1 and the type byte 11. The size is given explicitly because the literal
    // contains zero bytes. The agent stores the request before it replies, so it is complete once
    // the client has returned.
    EXPECT_EQ(agent.request(), QByteArray("\0\0\0\1\x0b", 5));
    EXPECT_EQ(agent.connections(), 1);
}

// Tests both sides of the limit on the count. With at most 67 bytes for each identity, 1024 of
// them stay under 70 KB, so it is the number that is refused and not the size of the frame.
TEST(SSHAgentClientReplies, ReadsUpTo1023IdentitiesAndRefuses1024)
{
    const auto comment = [](quint32 i) { return QByteArray("key ") + QByteArray::number(i); };
    {
        test::TempTree tree;
        ScriptedAgent agent(tree("agent.sock"), frame(identitiesAnswer(1023, comment)));
        const auto identities = SSHAgentClient(tree("agent.sock")).identities();
        ASSERT_TRUE(identities.has_value()) << failureName(identities.error());
        ASSERT_EQ(identities->size(), 1023);
        EXPECT_EQ(identities->first(), (Identity{blobFor(0), QStringLiteral("key 0")}));
        // The last entry shows that the reader kept its place through all the identities before
        // it.
        EXPECT_EQ(identities->last(), (Identity{blobFor(1022), QStringLiteral("key 1022")}));
    }
    {
        test::TempTree tree;
        ScriptedAgent agent(tree("agent.sock"), frame(identitiesAnswer(1024, comment)));
        const auto identities = SSHAgentClient(tree("agent.sock")).identities();
        ASSERT_FALSE(identities.has_value());
        EXPECT_EQ(identities.error(), Failure::malformed);
    }
}

TEST(SSHAgentClientReplies, ACommentThatIsNotUtf8BecomesEmpty)
{
    // The middle text has bytes that can't occur in UTF-8; the third is valid and not ASCII, so it
    // must survive.
    const QByteArray comments[] = {"plain", "\xff\xfe not text", "caf\xc3\xa9"};
    test::TempTree tree;
    ScriptedAgent agent(tree("agent.sock"), frame(identitiesAnswer(3, [&](quint32 i) { return comments[i]; })));
    const auto identities = SSHAgentClient(tree("agent.sock")).identities();
    ASSERT_TRUE(identities.has_value()) << failureName(identities.error());
    ASSERT_EQ(identities->size(), 3);
    EXPECT_EQ(identities->at(0).comment, QStringLiteral("plain"));
    // Only the comment is lost: the identity stays in the list with its blob, and the one after it
    // is still read correctly.
    EXPECT_EQ(identities->at(1).comment, QString());
    EXPECT_EQ(identities->at(1).blob, blobFor(1));
    EXPECT_EQ(identities->at(2).comment, QStringLiteral("café"));
}

// The agent takes the request, sends nothing and keeps the connection open, so only the client's
// own time-out can end the call.
TEST(SSHAgentClientReplies, AnAgentThatNeverAnswersTimesOut)
{
    test::TempTree tree;
    ScriptedAgent agent(tree("agent.sock"), QByteArray(), ScriptedAgent::Then::hold);
    QElapsedTimer elapsed;
    elapsed.start();
    const auto identities = SSHAgentClient(tree("agent.sock"), std::chrono::milliseconds(300)).identities();
    ASSERT_FALSE(identities.has_value());
    EXPECT_EQ(identities.error(), Failure::unavailable);
    // Somewhat below the 300 ms asked for, to allow for timer differences. It shows that the
    // client really waited instead of failing at once.
    EXPECT_GE(elapsed.elapsed(), 250);
    // The request had arrived, so the time was spent waiting for the reply and not on connecting.
    EXPECT_TRUE(agent.requestReceived());
}

// A missing socket, a path that is not a socket and an empty path must all end in the same
// failure.
TEST(SSHAgentClientReplies, NoAgentAtThePathIsUnavailable)
{
    test::TempTree tree;
    for (const QString &path : {tree("missing.sock"), tree.file(QStringLiteral("plain-file")), QString()}) {
        const auto identities = SSHAgentClient(path).identities();
        ASSERT_FALSE(identities.has_value()) << path.toStdString();
        EXPECT_EQ(identities.error(), Failure::unavailable) << path.toStdString();
    }
}

/// A path of exactly `length` bytes under `root`, its folders made.
QString pathOfLength(const QString &root, qsizetype length)
{
    QString path = root;
    // Adds folders of 31 characters, slash included, until at most 40 remain, which keeps the last
    // name short. From a root of 20 to a length of 103: 51, then 82, then a slash and 20 letters.
    // The length must exceed the root's by at least 2 for a name to remain.
    while (length - path.size() > 40)
        path += u'/' + QString(30, u'd');
    path += u'/';
    path += QString(length - path.size(), u's');
    // Makes everything but the last part, which must not exist yet for bind to create the socket
    // there.
    QDir().mkpath(path.section(u'/', 0, -2));
    return path;
}

TEST(SSHAgentClientReplies, ASocketPathOf103BytesConnectsAnd104DoNot)
{
    test::TempTree tree;
    // Leaves room for the added "/long" and a file name. Lengths are built in characters, so the
    // two assertions on the encoded size below confirm that they are bytes as well.
    if (QFile::encodeName(tree.path()).size() > 60)
        GTEST_SKIP() << "the temporary folder's path is too long to build these paths beneath it";
    const QString fits = pathOfLength(tree.path(), 103);
    const QString tooLong = pathOfLength(tree.path() + QStringLiteral("/long"), 104);
    ASSERT_EQ(QFile::encodeName(fits).size(), 103);
    ASSERT_EQ(QFile::encodeName(tooLong).size(), 104);

    ScriptedAgent fitting(fits, frame(identitiesAnswer(0, {})));
    ASSERT_TRUE(fitting.listening());
    const auto listed = SSHAgentClient(fits).identities();
    EXPECT_TRUE(listed.has_value()) << failureName(listed.error());

    // An agent does listen at the longer path, so a failure must come from the client's own limit
    // and not from a missing socket.
    ScriptedAgent unreachable(tooLong, frame(identitiesAnswer(0, {})));
    ASSERT_TRUE(unreachable.listening()); // Linux's address holds 107 bytes
    const auto refused = SSHAgentClient(tooLong).identities();
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error(), Failure::unavailable);
    // The client gave up before connecting.
    EXPECT_EQ(unreachable.connections(), 0);
}

// An empty handler and not SIG_IGN: an ignored signal interrupts nothing, and the default action
// of SIGUSR1 would end the process.
void ignoreSignal(int) {}

TEST(SSHAgentClientReplies, ASignalDuringTheExchangeIsNoFailure)
{
    // A child process that ends sends SIGCHLD to the app; with socket time-outs set, Linux then
    // interrupts a blocked read instead of restarting it.
    struct sigaction action{};
    action.sa_handler = &ignoreSignal;
    action.sa_flags = SA_RESTART;
    struct sigaction previous{};
    // A handler applies to the whole process, so the previous one is kept and put back at the end.
    ASSERT_EQ(::sigaction(SIGUSR1, &action, &previous), 0);

    test::TempTree tree;
    // The reply is held back until go(), so the signals arrive while the client is still waiting
    // for it.
    ScriptedAgent agent(tree("agent.sock"), frame(identitiesAnswer(2, [](quint32) { return QByteArray("k"); })),
                        ScriptedAgent::Then::close, /*waitForGo=*/true);
    std::atomic<bool> done = false;
    // Starts as a failure; a default-constructed std::expected would hold an empty list and look
    // like a success.
    std::expected<QList<Identity>, Failure> identities = std::unexpected(Failure::refused);
    // The thread writes `identities` without a lock; the test reads it only after the join.
    std::thread asking([&] {
        identities = SSHAgentClient(tree("agent.sock")).identities();
        done = true;
    });
    // EXPECT and not ASSERT: returning here would destroy a thread that has not been joined, which
    // ends the program.
    EXPECT_TRUE(test::waitUntil([&] { return agent.requestReceived(); }, 30000));
    // Stops early if the client has already returned. The thread is joined only later, so its
    // handle is still valid for pthread_kill.
    for (int i = 0; i < 3 && !done; ++i) {
        ::pthread_kill(asking.native_handle(), SIGUSR1);
        std::this_thread::yield();
    }
    agent.go();
    // Joined before the old handler returns, so no late SIGUSR1 can meet the default action.
    asking.join();
    ::sigaction(SIGUSR1, &previous, nullptr);
    ASSERT_TRUE(identities.has_value()) << failureName(identities.error());
    EXPECT_EQ(identities->size(), 2);
}

} // namespace
} // namespace wf
