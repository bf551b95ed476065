#include "remote/ssh/SFTPLink.h"

#include "platform/Log.h"
#include "remote/RemoteFailure.h"
#include "platform/Paths.h"
#include "platform/PosixError.h"
#include "remote/TrustStore.h"
#include "remote/ssh/KeyFileReader.h"
#include "remote/ssh/LibSshFunctions.h"
#include "remote/ssh/SFTPStallWatch.h"

#include <QtCore/QElapsedTimer>

#include <cerrno>
#include <fcntl.h>
#include <sys/time.h>

#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace wf {

namespace {

WF_DEFINE_LOG(lcSftp, "sftp")

// Curve25519 and the NIST curves with AES-GCM, which carries its own integrity; the MACs are
// named only because the key exchange lists them, GCM never uses one.
constexpr const char *kKex = "curve25519-sha256,curve25519-sha256@libssh.org,ecdh-sha2-nistp256,ecdh-sha2-nistp384,ecdh-sha2-nistp521";
constexpr const char *kCiphers = "aes256-gcm@openssh.com,aes128-gcm@openssh.com";
constexpr const char *kMacs = "hmac-sha2-256,hmac-sha2-512";
constexpr const char *kHostKeys = "ssh-ed25519,ecdsa-sha2-nistp256,ecdsa-sha2-nistp384,ecdsa-sha2-nistp521";
constexpr const char *kUserKeys = "ssh-ed25519,ecdsa-sha2-nistp256,ecdsa-sha2-nistp384,ecdsa-sha2-nistp521,rsa-sha2-512,rsa-sha2-256";

// Older servers: appended after the modern lists, so a server that knows a modern method still
// negotiates it. RSA host keys are offered with SHA-2 signatures before SHA-1, since current
// OpenSSH servers refuse SHA-1 signatures and a server with only an RSA key would be
// unreachable otherwise.
constexpr const char *kLegacyKex = ",diffie-hellman-group14-sha1,diffie-hellman-group14-sha256";
constexpr const char *kLegacyCiphers = ",aes128-ctr";
constexpr const char *kLegacyMacs = ",hmac-sha1";
constexpr const char *kLegacyHostKeys = ",rsa-sha2-512,rsa-sha2-256,ssh-rsa";
constexpr const char *kLegacyUserKeys = ",ssh-rsa";

constexpr int kKeyboardInteractiveRounds = 5;

constexpr std::chrono::milliseconds kStall = std::chrono::seconds(60);
std::atomic<qint64> g_stallForTesting{0};
std::atomic<qint64> g_listingBoundForTesting{0};

QByteArray algorithms(const char *standard, const char *legacy, SFTPAlgorithmSet set)
{
    QByteArray list(standard);
    if (set == SFTPAlgorithmSet::legacy)
        list += legacy;
    return list;
}

RemoteError sessionFailure(ssh_session session)
{
    return classifyLibsshFailure(libssh::api().ssh_get_error_code(session), QString::fromUtf8(libssh::api().ssh_get_error(session)));
}

// One prompt that does not echo gets the password, once; a round of no prompts is answered with
// none. Anything else (several prompts, an echoing one, a question after the password) is more
// than a password can answer, and is left unanswered. The server's texts are never logged.
int signInByKeyboard(ssh_session session, const char *user, const SecretBytes &password)
{
    bool answered = false;
    for (int round = 0; round < kKeyboardInteractiveRounds; ++round) {
        const int rc = libssh::api().ssh_userauth_kbdint(session, user, nullptr);
        if (rc != SSH_AUTH_INFO)
            return rc;
        const int prompts = libssh::api().ssh_userauth_kbdint_getnprompts(session);
        qCDebug(lcSftp) << "keyboard-interactive round with" << prompts << "prompts";
        if (prompts == 0)
            continue;
        char echo = 0;
        if (prompts != 1 || answered || !libssh::api().ssh_userauth_kbdint_getprompt(session, 0, &echo) || echo)
            return SSH_AUTH_DENIED;
        if (libssh::api().ssh_userauth_kbdint_setanswer(session, 0, password.c_str()) < 0)
            return SSH_AUTH_ERROR;
        answered = true;
    }
    return SSH_AUTH_DENIED;
}

// The password goes only by a method the server names; a server that offers neither password
// method never receives it.
int signInByPassword(ssh_session session, const char *user, const SecretBytes &password)
{
    const int none = libssh::api().ssh_userauth_none(session, user);
    if (none == SSH_AUTH_SUCCESS || none == SSH_AUTH_ERROR)
        return none;
    const int methods = libssh::api().ssh_userauth_list(session, user);
    if (methods & SSH_AUTH_METHOD_PASSWORD)
        return libssh::api().ssh_userauth_password(session, user, password.c_str());
    if (methods & SSH_AUTH_METHOD_INTERACTIVE)
        return signInByKeyboard(session, user, password);
    return SSH_AUTH_DENIED;
}

// The agent's keys are offered without blocking, so that a server that hangs up after too many
// tries ends the sign-in at once: libssh would go on waiting for an answer to the next offer
// until its time-out.
int signInByAgent(ssh_session session, const char *user, int fd, std::chrono::milliseconds timeout)
{
    QElapsedTimer clock;
    clock.start();
    libssh::api().ssh_set_blocking(session, 0);
    int rc = libssh::api().ssh_userauth_agent(session, user);
    while (rc == SSH_AUTH_AGAIN) {
        if (QByteArrayView(libssh::api().ssh_get_error(session)).contains("SSH_MSG_DISCONNECT") || !libssh::api().ssh_is_connected(session)
            || clock.elapsed() > timeout.count()) {
            rc = SSH_AUTH_DENIED;
            break;
        }
        pollfd poller{fd, POLLIN, 0};
        ::poll(&poller, 1, 50);
        rc = libssh::api().ssh_userauth_agent(session, user);
    }
    libssh::api().ssh_set_blocking(session, 1);
    return rc;
}

std::optional<HostKey> serverHostKey(ssh_session session)
{
    ssh_key raw = nullptr;
    if (libssh::api().ssh_get_server_publickey(session, &raw) != SSH_OK || !raw)
        return std::nullopt;
    const libssh::Key key(raw);
    char *base64 = nullptr;
    if (libssh::api().ssh_pki_export_pubkey_base64(key.get(), &base64) != SSH_OK || !base64)
        return std::nullopt;
    const QByteArray blob = QByteArray::fromBase64(QByteArray(base64));
    libssh::api().ssh_string_free_char(base64);
    KeyFileReader reader(blob);
    const std::optional<QByteArrayView> type = reader.readString();
    if (!type || type->isEmpty())
        return std::nullopt;
    return HostKey{QString::fromLatin1(*type), blob};
}

// libssh is handed a copy of the connection's socket, never our own number: it closes the
// socket it was handed by itself when the connection fails under it (an end of file, a
// disconnect message, a failed read), yet not when it is disconnected or freed (0.10). Had it
// our number, a close of ours afterwards, or the guard's shutdown from another thread, could
// reach whatever another thread had opened under that number meanwhile.
int libsshCopyOf(int fd)
{
    return ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
}

// Ends the session and closes libssh's copy unless libssh closed it itself, which ssh_get_fd()
// tells by no longer naming it. Before ssh_connect() libssh never takes the copy up: `taken`
// says whether it was called.
void endLibsshSession(libssh::Session &session, int copy, bool taken)
{
    const bool closedByLibssh = session && taken && libssh::api().ssh_get_fd(session.get()) != copy;
    if (session)
        libssh::api().ssh_disconnect(session.get());
    session.reset();
    if (!closedByLibssh)
        ::close(copy);
}

} // namespace

RemoteError classifyLibsshFailure(int code, const QString &text)
{
    if (text.contains(QLatin1String("no match for method")))
        return RemoteError::unsupportedEncryption();
    if (text.contains(QLatin1String("Timeout"), Qt::CaseInsensitive))
        return RemoteError::network(60);
    static const char *const closed[] = {"Socket error: disconnected", "Connection reset", "Broken pipe",
                                         "Socket exception", "Connection closed", "Remote host closed"};
    for (const char *phrase : closed) {
        if (text.contains(QLatin1String(phrase), Qt::CaseInsensitive))
            return RemoteError::network(54);
    }
    return RemoteError::other(code, text);
}

bool SFTPSocketGuard::hold(int fd)
{
    const std::lock_guard lock(m_mutex);
    if (m_closing)
        return false;
    m_fd = fd;
    return true;
}

void SFTPSocketGuard::release()
{
    const std::lock_guard lock(m_mutex);
    m_fd = -1;
}

void SFTPSocketGuard::closeDown()
{
    const std::lock_guard lock(m_mutex);
    m_closing = true;
    if (m_fd >= 0)
        ::shutdown(m_fd, SHUT_RDWR);
}

bool SFTPSocketGuard::isClosing() const
{
    const std::lock_guard lock(m_mutex);
    return m_closing;
}

std::expected<int, RemoteError> connectSFTPSocket(const QString &bareHost, int port, std::chrono::milliseconds timeout,
                                                  SFTPSocketGuard &guard)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *found = nullptr;
    if (::getaddrinfo(bareHost.toUtf8().constData(), QByteArray::number(port).constData(), &hints, &found) != 0 || !found)
        return std::unexpected(RemoteError::network(RemoteFailure::connectFailureNumber({}, false, true)));
    const std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> addresses(found, &::freeaddrinfo);

    QElapsedTimer clock;
    clock.start();
    QList<int> errnos;
    bool timedOut = false;
    for (const addrinfo *address = found; address && !timedOut; address = address->ai_next) {
        const int fd = ::socket(address->ai_family, address->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, address->ai_protocol);
        if (fd < 0) {
            errnos.append(errno);
            continue;
        }
        if (!guard.hold(fd)) {
            ::close(fd);
            return std::unexpected(RemoteError::cancelled());
        }
        int error = 0;
        if (::connect(fd, address->ai_addr, address->ai_addrlen) != 0) {
            error = errno;
            if (error == EINPROGRESS) {
                error = ETIMEDOUT;
                // Short polls, so that a close from another thread ends a connect still under way
                // (shutting down a socket that is not yet connected does not wake it).
                while (!guard.isClosing()) {
                    const qint64 left = timeout.count() - clock.elapsed();
                    if (left <= 0)
                        break;
                    pollfd poller{fd, POLLOUT, 0};
                    const int ready = ::poll(&poller, 1, int(std::min<qint64>(left, 50)));
                    if (ready > 0) {
                        socklen_t length = sizeof error;
                        if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0)
                            error = errno;
                        break;
                    }
                    if (ready < 0 && errno != EINTR) {
                        error = errno;
                        break;
                    }
                }
            }
        }
        if (error == 0) {
            const int on = 1;
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
            return fd;
        }
        guard.release();
        ::close(fd);
        if (guard.isClosing())
            return std::unexpected(RemoteError::cancelled());
        if (error == ETIMEDOUT)
            timedOut = true;
        else
            errnos.append(error);
    }
    return std::unexpected(RemoteError::network(RemoteFailure::connectFailureNumber(errnos, timedOut, false)));
}

SFTPLink::SFTPLink(libssh::Session session, libssh::SftpSession sftp, int fd, int libsshFd, SFTPSocketGuard &guard)
    : m_session(std::move(session)), m_sftp(std::move(sftp)), m_fd(fd), m_libsshFd(libsshFd), m_guard(guard),
      m_watch(std::make_unique<SFTPStallWatch>([&guard] { guard.closeDown(); }))
{
}

SFTPLink::~SFTPLink()
{
    // Transfers still under way end with notConnected, their files closed.
    m_closingDown = true;
    if (m_pipe)
        m_pipe->failAll();
    m_running.clear();
    // A close on a connection that still answers is quick; one that stalls is cut short.
    {
        const SFTPStallWatch::Armed armed(*m_watch, stallTime());
        m_pipe.reset();
        m_sftp.reset();
    }
    m_watch.reset();
    m_guard.release();
    endLibsshSession(m_session, m_libsshFd, true);
    ::close(m_fd);
}

void SFTPLink::setLimitsForTesting(std::chrono::milliseconds stall, qsizetype listingBound)
{
    g_stallForTesting.store(stall.count());
    g_listingBoundForTesting.store(listingBound);
}

std::chrono::milliseconds SFTPLink::stallTime()
{
    const qint64 testing = g_stallForTesting.load();
    return testing > 0 ? std::chrono::milliseconds(testing) : kStall;
}

qsizetype SFTPLink::listingBound()
{
    const qint64 testing = g_listingBoundForTesting.load();
    return testing > 0 ? qsizetype(testing) : kListingBound;
}

std::expected<std::unique_ptr<SFTPLink>, RemoteError> SFTPLink::open(const Target &target, const SFTPCredentials &credentials,
                                                                     SFTPAlgorithmSet set, const Settings &settings,
                                                                     SFTPSocketGuard &guard)
{
    if (!libssh::ready())
        return std::unexpected(RemoteError::other(-1, QStringLiteral("libssh could not be loaded")));
    const std::expected<int, RemoteError> socket = connectSFTPSocket(target.bareHost, target.port, settings.timeout, guard);
    if (!socket)
        return std::unexpected(socket.error());
    const int fd = *socket;
    int libsshFd = libsshCopyOf(fd);
    if (libsshFd < 0) {
        const int error = errno;
        guard.release();
        ::close(fd);
        return std::unexpected(RemoteError::network(platform::darwinErrorNumber(error)));
    }

    libssh::Session session(libssh::api().ssh_new());
    bool connecting = false;
    // Our socket is closed after libssh has let go of its copy, on every path.
    const auto fail = [&](RemoteError error) -> std::expected<std::unique_ptr<SFTPLink>, RemoteError> {
        guard.release();
        endLibsshSession(session, libsshFd, connecting);
        ::close(fd);
        return std::unexpected(std::move(error));
    };
    if (!session)
        return fail(RemoteError::other(-1, QStringLiteral("libssh could not make a session")));
    ssh_session s = session.get();

    const QByteArray host = target.bareHost.toUtf8();
    const QByteArray user = credentials.user.toUtf8();
    const QByteArray knownHosts = settings.knownHostsFile.toUtf8();
    const QByteArray kex = algorithms(kKex, kLegacyKex, set);
    const QByteArray ciphers = algorithms(kCiphers, kLegacyCiphers, set);
    const QByteArray macs = algorithms(kMacs, kLegacyMacs, set);
    const QByteArray hostKeys = algorithms(kHostKeys, kLegacyHostKeys, set);
    const QByteArray userKeys = algorithms(kUserKeys, kLegacyUserKeys, set);
    const int port = target.port;
    const bool processConfig = false;
    const long seconds = long(settings.timeout.count() / 1000);
    const long microseconds = long(settings.timeout.count() % 1000) * 1000;
    const struct {
        ssh_options_e option;
        const void *value;
    } options[] = {
        {SSH_OPTIONS_FD, &libsshFd},
        {SSH_OPTIONS_HOST, host.constData()},
        {SSH_OPTIONS_PORT, &port},
        {SSH_OPTIONS_PROCESS_CONFIG, &processConfig},
        {SSH_OPTIONS_KNOWNHOSTS, knownHosts.constData()},
        {SSH_OPTIONS_GLOBAL_KNOWNHOSTS, knownHosts.constData()},
        {SSH_OPTIONS_TIMEOUT, &seconds},
        {SSH_OPTIONS_TIMEOUT_USEC, &microseconds},
        {SSH_OPTIONS_KEY_EXCHANGE, kex.constData()},
        {SSH_OPTIONS_CIPHERS_C_S, ciphers.constData()},
        {SSH_OPTIONS_CIPHERS_S_C, ciphers.constData()},
        {SSH_OPTIONS_HMAC_C_S, macs.constData()},
        {SSH_OPTIONS_HMAC_S_C, macs.constData()},
        {SSH_OPTIONS_HOSTKEYS, hostKeys.constData()},
        {SSH_OPTIONS_PUBLICKEY_ACCEPTED_TYPES, userKeys.constData()},
    };
    for (const auto &[option, value] : options) {
        if (libssh::api().ssh_options_set(s, option, value) != SSH_OK)
            return fail(sessionFailure(s));
    }
    // The record's user, the empty one too, goes with every sign-in request: libssh refuses an
    // empty user option and would otherwise sign in as the local login.
    if (!user.isEmpty() && libssh::api().ssh_options_set(s, SSH_OPTIONS_USER, user.constData()) != SSH_OK)
        return fail(sessionFailure(s));
    if (credentials.method == RemoteAuthMethod::agent) {
        const QByteArray agent = credentials.agentSocket.toUtf8();
        if (libssh::api().ssh_options_set(s, SSH_OPTIONS_IDENTITY_AGENT, agent.constData()) != SSH_OK)
            return fail(sessionFailure(s));
    }

    connecting = true;
    if (libssh::api().ssh_connect(s) != SSH_OK)
        return fail(sessionFailure(s));

    // Trust is settled after the key exchange and before anything names the user. libssh's own
    // known_hosts checks are never used: the trust store (with the person's own known_hosts)
    // decides, and only the person writes it.
    const std::optional<HostKey> hostKey = serverHostKey(s);
    if (!hostKey)
        return fail(RemoteError::other(-1, QStringLiteral("The server presented no host key")));
    switch (TrustStore::hostKeyState(target.host, target.port, *hostKey)) {
    case HostKeyState::trusted:
        break;
    case HostKeyState::unknown:
        return fail(RemoteError::untrustedHostKey(target.host, *hostKey, false));
    case HostKeyState::changed:
        return fail(RemoteError::untrustedHostKey(target.host, *hostKey, true));
    }

    int signedIn = SSH_AUTH_DENIED;
    switch (credentials.method) {
    case RemoteAuthMethod::password:
        signedIn = signInByPassword(s, user.constData(), credentials.password);
        break;
    case RemoteAuthMethod::key:
        signedIn = credentials.key ? libssh::api().ssh_userauth_publickey(s, user.constData(), credentials.key->get()) : SSH_AUTH_DENIED;
        break;
    case RemoteAuthMethod::agent:
        signedIn = signInByAgent(s, user.constData(), fd, settings.timeout);
        break;
    }
    if (signedIn != SSH_AUTH_SUCCESS) {
        // A server that hangs up after too many tries has refused the sign-in as well.
        const QString text = QString::fromUtf8(libssh::api().ssh_get_error(s));
        if (signedIn == SSH_AUTH_ERROR && !text.contains(QLatin1String("SSH_MSG_DISCONNECT")) && !text.isEmpty())
            return fail(sessionFailure(s));
        return fail(RemoteError::authenticationRejected());
    }

    libssh::SftpSession sftp(libssh::api().sftp_new(s));
    if (!sftp)
        return fail(sessionFailure(s));
    if (libssh::api().sftp_init(sftp.get()) != SSH_OK) {
        const int status = libssh::api().sftp_get_error(sftp.get());
        sftp.reset();
        if (status > 0)
            return fail(RemoteError::sftpStatus(status, QString::fromUtf8(libssh::api().ssh_get_error(s))));
        return fail(sessionFailure(s));
    }
    return std::unique_ptr<SFTPLink>(new SFTPLink(std::move(session), std::move(sftp), fd, libsshFd, guard));
}

RemoteError SFTPLink::failure(sftp_session channel)
{
    ssh_session session = m_session.get();
    if (m_watch->fired()) {
        m_dead = true;
        return RemoteError::stoppedAnswering();
    }
    // A dead connection, whatever status the channel kept from an earlier answer: the registry
    // then opens a new one.
    if (!libssh::api().ssh_is_connected(session) || libssh::api().ssh_get_error_code(session) == SSH_FATAL) {
        m_dead = true;
        return RemoteError::network(54);
    }
    const QString text = QString::fromUtf8(libssh::api().ssh_get_error(session));
    const int status = channel ? libssh::api().sftp_get_error(channel) : 0;
    if (status > 0 && status != SSH_FX_EOF) {
        if (status == SSH_FX_NO_CONNECTION || status == SSH_FX_CONNECTION_LOST)
            m_dead = true;
        // libssh puts its own words before the server's message.
        QString message = text;
        for (const QLatin1String prefix : {QLatin1String("SFTP server: "), QLatin1String("SFTP server : ")})
            if (message.startsWith(prefix))
                message = message.mid(prefix.size());
        return RemoteError::sftpStatus(status, message);
    }
    RemoteError error = classifyLibsshFailure(libssh::api().ssh_get_error_code(session), text);
    if (error.kind() == RemoteError::Kind::network)
        m_dead = true;
    return error;
}

void SFTPLink::clearStatus(sftp_session channel)
{
    // Each request starts with no status of an earlier one: sftp_get_error() keeps the last.
    if (channel)
        channel->errnum = SSH_FX_OK;
}

SFTPLink::Outcome<QByteArray> SFTPLink::requestPath(const QString &path) const
{
    if (m_dead)
        return std::unexpected(RemoteError::notConnected());
    std::optional<QByteArray> bytes = platform::nativePath(path);
    if (!bytes)
        return std::unexpected(RemoteError::unsafeName(platform::displayText(path)));
    return *std::move(bytes);
}

namespace {

SFTPAttributes attributesOf(sftp_attributes raw, bool withName)
{
    SFTPAttributes attributes;
    if (withName && raw->name)
        attributes.name = platform::pathFromNative(raw->name, qsizetype(std::strlen(raw->name)));
    if (withName && raw->longname)
        attributes.longName = QByteArray(raw->longname);
    if (raw->flags & SSH_FILEXFER_ATTR_SIZE)
        attributes.size = raw->size;
    if (raw->flags & SSH_FILEXFER_ATTR_UIDGID) {
        attributes.uid = raw->uid;
        attributes.gid = raw->gid;
    }
    if (raw->flags & SSH_FILEXFER_ATTR_PERMISSIONS)
        attributes.permissions = raw->permissions;
    if (raw->flags & SSH_FILEXFER_ATTR_ACMODTIME)
        attributes.mtime = raw->mtime;
    return attributes;
}

} // namespace

std::optional<QString> SFTPLink::canonicalPath(const QString &path)
{
    const Outcome<QByteArray> bytes = requestPath(path);
    if (!bytes)
        return std::nullopt;
    clearStatus(m_sftp.get());
    char *canonical = nullptr;
    {
        const SFTPStallWatch::Armed armed(*m_watch, stallTime());
        canonical = libssh::api().sftp_canonicalize_path(m_sftp.get(), bytes->constData());
    }
    if (!canonical) {
        failure(m_sftp.get());
        return std::nullopt;
    }
    // The server's text: only an absolute path is taken.
    const QString text = platform::pathFromNative(canonical, qsizetype(std::strlen(canonical)));
    libssh::api().ssh_string_free_char(canonical);
    if (!text.startsWith(u'/'))
        return std::nullopt;
    return text;
}

void SFTPLink::keepAlive()
{
    if (m_dead)
        return;
    clearStatus(m_sftp.get());
    const SFTPStallWatch::Armed armed(*m_watch, stallTime());
    const libssh::SftpAttributes attributes(libssh::api().sftp_stat(m_sftp.get(), "."));
    if (!attributes)
        failure(m_sftp.get());
}

SFTPLink::Outcome<SFTPAttributes> SFTPLink::stat(const QString &path, bool followLinks)
{
    const Outcome<QByteArray> bytes = requestPath(path);
    if (!bytes)
        return std::unexpected(bytes.error());
    clearStatus(m_sftp.get());
    libssh::SftpAttributes attributes;
    {
        const SFTPStallWatch::Armed armed(*m_watch, stallTime());
        attributes.reset(followLinks ? libssh::api().sftp_stat(m_sftp.get(), bytes->constData()) : libssh::api().sftp_lstat(m_sftp.get(), bytes->constData()));
    }
    if (!attributes)
        return std::unexpected(failure(m_sftp.get()));
    return attributesOf(attributes.get(), false);
}

SFTPLink::Outcome<QList<SFTPAttributes>> SFTPLink::readFolder(const QString &path)
{
    const qsizetype bound = listingBound();
    const Outcome<QByteArray> bytes = requestPath(path);
    if (!bytes)
        return std::unexpected(bytes.error());
    clearStatus(m_sftp.get());
    const SFTPStallWatch::Armed armed(*m_watch, stallTime());
    libssh::SftpDir folder(libssh::api().sftp_opendir(m_sftp.get(), bytes->constData()));
    if (!folder)
        return std::unexpected(failure(m_sftp.get()));
    QList<SFTPAttributes> entries;
    while (true) {
        // Each answer resets the deadline: a big folder that keeps coming is no stall.
        m_watch->arm(stallTime());
        const libssh::SftpAttributes entry(libssh::api().sftp_readdir(m_sftp.get(), folder.get()));
        if (!entry)
            break;
        if (entries.size() >= bound) {
            // A server that never ends its listing would fill memory.
            qCWarning(lcSftp) << "a listing stopped at" << bound << "entries";
            folder.reset();
            return std::unexpected(RemoteError::network(platform::darwinErrorNumber(EMSGSIZE)));
        }
        entries.append(attributesOf(entry.get(), true));
    }
    if (!libssh::api().sftp_dir_eof(folder.get()))
        return std::unexpected(failure(m_sftp.get()));
    folder.reset();
    return entries;
}

bool SFTPLink::opensAsFolder(const QString &path)
{
    const Outcome<QByteArray> bytes = requestPath(path);
    if (!bytes)
        return false;
    clearStatus(m_sftp.get());
    const SFTPStallWatch::Armed armed(*m_watch, stallTime());
    libssh::SftpDir folder(libssh::api().sftp_opendir(m_sftp.get(), bytes->constData()));
    if (!folder)
        failure(m_sftp.get());
    return folder != nullptr;
}

SFTPLink::Outcome<void> SFTPLink::request(const QString &path, const std::function<int(const char *)> &call)
{
    const Outcome<QByteArray> bytes = requestPath(path);
    if (!bytes)
        return std::unexpected(bytes.error());
    clearStatus(m_sftp.get());
    const SFTPStallWatch::Armed armed(*m_watch, stallTime());
    if (call(bytes->constData()) != SSH_OK)
        return std::unexpected(failure(m_sftp.get()));
    return {};
}

SFTPLink::Outcome<void> SFTPLink::setPermissions(const QString &path, quint32 mode)
{
    return request(path, [&](const char *p) { return libssh::api().sftp_chmod(m_sftp.get(), p, mode_t(mode)); });
}

SFTPLink::Outcome<void> SFTPLink::makeFolder(const QString &path, quint32 mode)
{
    return request(path, [&](const char *p) { return libssh::api().sftp_mkdir(m_sftp.get(), p, mode_t(mode)); });
}

SFTPLink::Outcome<void> SFTPLink::removeFolder(const QString &path)
{
    return request(path, [&](const char *p) { return libssh::api().sftp_rmdir(m_sftp.get(), p); });
}

// ---- The pipe ----------------------------------------------------------------------------

SFTPLink::Outcome<SFTPPipe *> SFTPLink::pipe()
{
    if (m_dead || m_closingDown)
        return std::unexpected(RemoteError::notConnected());
    if (!m_pipe) {
        const SFTPStallWatch::Armed armed(*m_watch, stallTime());
        m_pipe = SFTPPipe::open(m_session.get());
        if (!m_pipe)
            return std::unexpected(failure(nullptr));
    }
    if (m_pipe->failed())
        return std::unexpected(pipeError());
    return m_pipe.get();
}

bool SFTPLink::send(SFTPPipe::Request type, const QByteArray &body, SFTPPipe::Handler handler)
{
    const Outcome<SFTPPipe *> pipe = this->pipe();
    if (!pipe)
        return false;
    // The deadline counts from the last answer, or from the first request after a quiet spell.
    if ((*pipe)->waiting() == 0)
        m_lastAnswer = std::chrono::steady_clock::now();
    // A write that waits for room on the connection can stall as well.
    const SFTPStallWatch::Armed armed(*m_watch, stallTime());
    return (*pipe)->send(type, body, std::move(handler));
}

RemoteError SFTPLink::pipeError()
{
    if (!m_pipeError) {
        if (m_closingDown)
            m_pipeError = RemoteError::notConnected();
        else if (m_watch->fired())
            m_pipeError = RemoteError::stoppedAnswering();
        else if (!libssh::api().ssh_is_connected(m_session.get()) || libssh::api().ssh_get_error_code(m_session.get()) == SSH_FATAL)
            m_pipeError = RemoteError::network(54);
        else
            m_pipeError = classifyLibsshFailure(libssh::api().ssh_get_error_code(m_session.get()), QString::fromUtf8(libssh::api().ssh_get_error(m_session.get())));
        // What failed the pipe leaves nothing the main channel can trust either.
        m_dead = true;
    }
    return *m_pipeError;
}

RemoteError SFTPLink::answerError(const SFTPPipe::Reply &reply)
{
    if (!reply.isStatus())
        return RemoteError::other(-1, QStringLiteral("The server answered with a message of type %1").arg(reply.type));
    if (reply.status == SSH_FX_NO_CONNECTION || reply.status == SSH_FX_CONNECTION_LOST)
        m_dead = true;
    return RemoteError::sftpStatus(int(reply.status), reply.message);
}

void SFTPLink::request(SFTPPipe::Request type, const QString &path, const QByteArray &rest, Then<void> done)
{
    const Outcome<QByteArray> bytes = requestPath(path);
    if (!bytes)
        return done(std::unexpected(bytes.error()));
    QByteArray body;
    SFTPPipe::putString(body, *bytes);
    body += rest;
    const bool sent = send(type, body, [this, done](const SFTPPipe::Reply *reply) {
        if (!reply)
            return done(std::unexpected(pipeError()));
        if (!reply->isOk())
            return done(std::unexpected(answerError(*reply)));
        done({});
    });
    if (!sent)
        done(std::unexpected(pipeError()));
}

void SFTPLink::stat(const QString &path, bool followLinks, Then<SFTPAttributes> done)
{
    const Outcome<QByteArray> bytes = requestPath(path);
    if (!bytes)
        return done(std::unexpected(bytes.error()));
    QByteArray body;
    SFTPPipe::putString(body, *bytes);
    const bool sent = send(followLinks ? SFTPPipe::statPath : SFTPPipe::lstatPath, body, [this, done](const SFTPPipe::Reply *reply) {
        if (!reply)
            return done(std::unexpected(pipeError()));
        if (reply->type != 105)
            return done(std::unexpected(answerError(*reply)));
        done(reply->attributes);
    });
    if (!sent)
        done(std::unexpected(pipeError()));
}

void SFTPLink::setTimes(const QString &path, qint64 accessed, qint64 modified, Then<void> done)
{
    QByteArray times;
    SFTPPipe::putTimes(times, std::uint32_t(accessed), std::uint32_t(modified));
    request(SFTPPipe::setstatPath, path, times, std::move(done));
}

void SFTPLink::rename(const QString &path, const QString &newPath, Then<void> done)
{
    const Outcome<QByteArray> target = requestPath(newPath);
    if (!target)
        return done(std::unexpected(target.error()));
    QByteArray rest;
    SFTPPipe::putString(rest, *target);
    request(SFTPPipe::renamePath, path, rest, std::move(done));
}

void SFTPLink::removeFile(const QString &path, Then<void> done)
{
    request(SFTPPipe::removePath, path, QByteArray(), std::move(done));
}

bool SFTPLink::isWaiting() const
{
    return m_pipe && !m_pipe->failed() && m_pipe->waiting() > 0;
}

void SFTPLink::pump(std::chrono::milliseconds wait, int wakeFd)
{
    if (m_pipe && !m_pipe->failed()) {
        const auto now = std::chrono::steady_clock::now;
        if (m_pipe->readArrived() > 0)
            m_lastAnswer = now();
        else if (!m_pipe->failed() && m_pipe->waiting() > 0 && wait.count() > 0) {
            const auto quiet = std::chrono::duration_cast<std::chrono::milliseconds>(now() - m_lastAnswer);
            {
                const SFTPStallWatch::Armed armed(*m_watch, std::max(stallTime() - quiet, std::chrono::milliseconds(1)));
                pollfd fds[2] = {{m_fd, POLLIN, 0}, {wakeFd, POLLIN, 0}};
                ::poll(fds, wakeFd >= 0 ? 2 : 1, int(wait.count()));
            }
            if (m_pipe->readArrived() > 0)
                m_lastAnswer = now();
        }
    }
    // Cancels and closes are seen between answers, and a server that went quiet does not hide them.
    tickTransfers();
}

bool SFTPLink::writesLargeChunks()
{
    if (!m_largeWrites)
        m_largeWrites = libssh::api().sftp_extension_supported(m_sftp.get(), "limits@openssh.com", "1") != 0;
    return *m_largeWrites;
}

} // namespace wf
