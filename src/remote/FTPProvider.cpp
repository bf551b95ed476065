#include "remote/FTPProvider.h"

#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/PosixError.h"
#include "remote/RemoteEditService.h"
#include "remote/RemoteFailure.h"
#include "remote/ServerActivityLog.h"
#include "remote/TransferThrottle.h"
#include "remote/TrustStore.h"
#include "remote/ftp/FTPCertificates.h"
#include "remote/ftp/FTPListingParser.h"
#include "remote/ftp/FTPSessionReuseList.h"
#include "remote/ftp/SharedSessionTLSChannel.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QMetaEnum>
#include <QtCore/QPromise>
#include <QtCore/QSemaphore>
#include <QtCore/QTimer>

#include <QCoro/QCoroFuture>

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace wf {

WF_DEFINE_LOG(lcFtpSession, "ftp.session")

namespace {

using Step = FTPDeadlines::Step;

// Built outside the coroutines: GCC 12 cannot hold a braced list's array in a coroutine frame.
template<typename... Codes>
QList<int> codes(Codes... values)
{
    QList<int> list;
    (list.append(values), ...);
    return list;
}

QString tr(const char *text, const char *disambiguation = nullptr, int n = -1)
{
    return QCoreApplication::translate("FTPProvider", text, disambiguation, n);
}

enum ActivityKind { begins, notes, ends };

/// Cancels a channel when its deadline passes, so that whatever waits on it ends at once and no
/// late reply is ever read as the answer to a later command. Provider's thread.
class Watchdog
{
public:
    Watchdog(const std::shared_ptr<FTPChannel> &channel, std::chrono::milliseconds deadline)
    {
        m_timer.setSingleShot(true);
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, [this, watched = std::weak_ptr<FTPChannel>(channel)] {
            m_fired = true;
            if (const std::shared_ptr<FTPChannel> channel = watched.lock())
                channel->cancel();
        });
        m_timer.start(deadline);
    }
    bool fired() const { return m_fired; }

private:
    QTimer m_timer;
    bool m_fired = false;
};

bool containsControlCharacter(const QString &text)
{
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) {
        return c == QLatin1Char('\r') || c == QLatin1Char('\n') || c == QChar(0);
    });
}

QString socketErrorText(int code)
{
    const QMetaEnum names = QMetaEnum::fromType<QAbstractSocket::SocketError>();
    const char *name = names.valueToKey(code);
    return name ? QString::fromLatin1(name) : QStringLiteral("TLS error %1").arg(code);
}

} // namespace

FTPProvider::FTPProvider(RemoteConnection connection, bool sharesTLSSession)
    : m_connection(std::move(connection))
    , m_gate([this](std::function<void()> function) { post(std::move(function)); })
    , m_sharesTLSSession(sharesTLSSession)
{
    m_thread.setObjectName(QStringLiteral("app.wrenfold.ftp"));
    m_anchor = new QObject;
    m_anchor->moveToThread(&m_thread);
    m_thread.start();
}

FTPProvider::~FTPProvider()
{
    Q_ASSERT(QThread::currentThread() != &m_thread);
    if (!QCoreApplication::instance()) {
        // The process is exiting and its application is gone: nothing posted to the thread runs
        // any more. Its loop is stopped directly, and what was pending is left to the exit.
        m_thread.quit();
        m_thread.wait();
        // Its socket would reach for a TLS backend that is unloaded by now, and its timer belongs
        // to the stopped thread: both go with the process.
        (void)new std::shared_ptr<FTPChannel>(std::move(m_control));
        (void)m_keepAlive.release();
        delete m_anchor;
        return;
    }
    QSemaphore drained;
    QMetaObject::invokeMethod(m_anchor, [this, &drained] {
        shutDown();
        if (m_running == 0)
            drained.release();
        else
            m_drainedSignal = &drained;
    }, Qt::BlockingQueuedConnection);
    drained.acquire();
    // The last calls have finished; what they posted while ending (a gate hand-over, a channel's
    // wake-up) finds nothing left to do once the loop has run it.
    QMetaObject::invokeMethod(m_anchor, [this] {
        m_control.reset();
        m_keepAlive.reset();
    }, Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
    delete m_anchor;
}

std::shared_ptr<FTPProvider> FTPProvider::make(RemoteConnection connection, bool sharesTLSSession)
{
    return std::shared_ptr<FTPProvider>(new FTPProvider(std::move(connection), sharesTLSSession), [](FTPProvider *provider) {
        // The last owner may let go on the provider's own thread (a continuation of one of its
        // futures), which cannot wait for itself: the provider then goes from the main thread.
        if (QThread::currentThread() == &provider->m_thread)
            QMetaObject::invokeMethod(QCoreApplication::instance(), [provider] { delete provider; }, Qt::QueuedConnection);
        else
            delete provider;
    });
}

void FTPProvider::post(std::function<void()> function)
{
    QMetaObject::invokeMethod(m_anchor, std::move(function), Qt::QueuedConnection);
}

void FTPProvider::shutDown()
{
    m_shuttingDown = true;
    stopKeepAlive();
    if (m_control)
        m_control->cancel();
    m_password.clear();
}

template<typename T>
QFuture<T> FTPProvider::launch(std::function<QCoro::Task<T>()> work, T whenGone)
{
    auto promise = std::make_shared<QPromise<T>>();
    promise->start();
    QFuture<T> future = promise->future();
    post([this, promise, work = std::move(work), whenGone = std::move(whenGone)]() mutable {
        if (m_shuttingDown) {
            promise->addResult(std::move(whenGone));
            promise->finish();
            return;
        }
        ++m_running;
        // A coroutine of its own whose task is let go at once: it ends by itself, and the provider
        // waits for it (m_running) before it goes.
        auto run = [](FTPProvider *self, std::shared_ptr<QPromise<T>> promise, std::function<QCoro::Task<T>()> work,
                      T whenGone) -> QCoro::Task<> {
            T result = co_await work();
            promise->addResult(self->m_shuttingDown ? std::move(whenGone) : std::move(result));
            // The provider is not touched once the future is finished: a continuation run there
            // may let go of the provider's last owner.
            if (--self->m_running == 0 && self->m_drainedSignal)
                self->m_drainedSignal->release();
            promise->finish();
        };
        (void)run(this, promise, std::move(work), std::move(whenGone));
    });
    return future;
}

QFuture<FTPProvider::Outcome<FTPReply>>
FTPProvider::runOnThreadForTesting(std::function<QCoro::Task<Outcome<FTPReply>>(FTPProvider &)> work)
{
    return launch<Outcome<FTPReply>>([this, work = std::move(work)] { return work(*this); },
                                     std::unexpected(RemoteError::cancelled()));
}

// ---- Signing in -------------------------------------------------------------------------------

FTPProvider::Security FTPProvider::securityOf(const RemoteConnection &connection)
{
    if (connection.scheme != RemoteScheme::ftps)
        return Security::plain;
    return connection.port == 990 ? Security::implicitTLS : Security::explicitTLS;
}

std::optional<bool> FTPProvider::supportsMLSD() const
{
    const int known = m_supportsMLSD.load();
    return known < 0 ? std::nullopt : std::optional(known == 1);
}

QString FTPProvider::user() const
{
    return m_connection.user && !m_connection.user->isEmpty() ? *m_connection.user : QStringLiteral("anonymous");
}

QCoro::Task<std::expected<void, RemoteError>> FTPProvider::connect(QString password)
{
    QFuture<Outcome<void>> signingIn = launch<Outcome<void>>([this, password] { return signIn(password); },
                                                            std::unexpected(RemoteError::cancelled()));
    co_return co_await signingIn;
}

QCoro::Task<FTPProvider::Outcome<void>> FTPProvider::signIn(QString password)
{
    // No other exchange may speak while the control connection is made and signed in to.
    co_await m_gate.acquire();
    Outcome<void> signedIn = co_await connectAttempt(std::move(password));
    m_gate.release();
    co_return signedIn;
}

void FTPProvider::activity(int kind, const QString &text, bool isError) const
{
    // The log lives on the GUI thread; its lines are handed over and never waited for.
    const QString key = m_connection.sessionKey();
    const QString name = m_connection.displayName();
    if (kind == begins)
        ServerActivityLog::postBegin(key, name, text);
    else if (kind == notes)
        ServerActivityLog::postNote(key, name, text);
    else
        ServerActivityLog::postEnd(key, name, text, isError);
}

CertificateCheck FTPProvider::capturingCertificateCheck()
{
    const QString host = m_connection.bareHost();
    // What the server showed is kept, trusted or not, so that a question can name it.
    CertificateCheck trusted = trustedCertificateCheck(host, [this](const QString &fingerprint) { m_capturedFingerprint = fingerprint; });
    return [this, host, trusted = std::move(trusted)](const QSslCertificate &leaf) {
        m_capturedConcerns = certificateConcerns(leaf, host, QDateTime::currentDateTimeUtc());
        return trusted(leaf);
    };
}

RemoteError FTPProvider::untrustedCapturedCertificate() const
{
    const QString host = m_connection.bareHost();
    return RemoteError::untrustedCertificate(host, m_capturedFingerprint, TrustStore::hasTrustedCertificate(host), m_capturedConcerns.expired,
                                             m_capturedConcerns.issuedFor);
}

std::shared_ptr<FTPChannel> FTPProvider::makeControlChannel(quint16 port)
{
    const Security security = securityOf(m_connection);
    const bool explicitExchange = security == Security::explicitTLS && !m_greetingNeverCame;
    const QString host = m_connection.bareHost();
    CertificateCheck trusts = capturingCertificateCheck();
    const FTPTarget target{host, port, {}};
    if (m_sharesTLSSession)
        return std::make_shared<SharedSessionTLSChannel>(target, !explicitExchange, std::move(trusts));
    const Security channelSecurity = security == Security::plain ? Security::plain
                                     : explicitExchange          ? Security::explicitTLS
                                                                 : Security::implicitTLS;
    return std::make_shared<NetworkChannel>(target, channelSecurity, std::move(trusts));
}

void FTPProvider::setControl(std::shared_ptr<FTPChannel> channel)
{
    // A channel let go here may still be in use by a step that is ending: that step holds it.
    m_control = std::move(channel);
    m_controlBuffer.clear();
    m_hasControl = bool(m_control);
    m_leftSignInFolder = false;
}

void FTPProvider::dropControl()
{
    if (m_control)
        m_control->cancel();
    setControl(nullptr);
}

QCoro::Task<FTPProvider::Outcome<void>> FTPProvider::openControl(std::shared_ptr<FTPChannel> channel, bool explicitExchange)
{
    if (FTPChannel::Result<void> opened = co_await channel->open(); !opened)
        co_return std::unexpected(errorOf(opened.error()));
    auto *shared = dynamic_cast<SharedSessionTLSChannel *>(channel.get());
    if (!shared || !explicitExchange)
        co_return {};
    // A shared-session channel does the explicit-TLS exchange here rather than in open().
    if (Outcome<FTPReply> greeting = co_await readReply(); !greeting)
        co_return std::unexpected(greeting.error());
    if (Outcome<void> sent = co_await sendCommand(QStringLiteral("AUTH TLS")); !sent)
        co_return sent;
    Outcome<FTPReply> answer = co_await readReply();
    if (!answer)
        co_return std::unexpected(answer.error());
    if (answer->code != 234 || !m_controlBuffer.isEmpty())
        co_return std::unexpected(RemoteError::ftp(534, QStringLiteral("AUTH TLS refused")));
    if (FTPChannel::Result<void> secured = co_await shared->startTLS(); !secured)
        co_return std::unexpected(errorOf(secured.error()));
    co_return {};
}

QCoro::Task<FTPProvider::Outcome<void>> FTPProvider::connectAttempt(QString password)
{
    if (m_shuttingDown)
        co_return std::unexpected(RemoteError::cancelled());
    const int savedPort = m_connection.port.value_or(21);
    if (savedPort < 1 || savedPort > 65535)
        co_return std::unexpected(RemoteError::invalidURL());
    const quint16 port = quint16(savedPort);
    const Security security = securityOf(m_connection);
    m_password = password;

    bool reuseFromList = false;
    if (m_connection.scheme == RemoteScheme::ftps && !m_sharesTLSSession
        && FTPSessionReuseList::contains(m_connection.sessionKey())) {
        m_sharesTLSSession = true;
        reuseFromList = true;
    }

    const bool explicitRace = security == Security::explicitTLS && !m_greetingNeverCame;
    std::shared_ptr<FTPChannel> channel = makeControlChannel(port);
    setControl(channel);
    //: Activity line; %1 is the server's host, %2 the port
    activity(begins, tr("Connecting to %1:%2…").arg(m_connection.host).arg(port));

    m_lastSharedTLSError.reset();
    Outcome<void> opened;
    if (explicitRace) {
        Watchdog deadline(channel, FTPDeadlines::of(Step::explicitGreeting));
        opened = co_await openControl(channel, true);
        if (!opened && deadline.fired())
            opened = std::unexpected(timedOut(Step::explicitGreeting));
    } else {
        opened = co_await openControl(channel, false);
        if (opened) {
            Watchdog deadline(channel, FTPDeadlines::of(Step::greeting));
            Outcome<FTPReply> greeting = co_await readReply();
            // A greeting that fails is passed on as it is, without a line of its own.
            if (!greeting)
                co_return std::unexpected(deadline.fired() ? timedOut(Step::greeting) : greeting.error());
        }
    }

    if (!opened) {
        RemoteError error = opened.error();
        const bool inSharedTLS = m_lastSharedTLSError && *m_lastSharedTLSError == error;
        if (explicitRace && error.kind() == RemoteError::Kind::ftp && error.number() == -1
            && m_capturedFingerprint.isEmpty()) {
            // Quiet on a port where the server speaks TLS from the first byte: try it that way.
            channel->cancel();
            m_greetingNeverCame = true;
            Outcome<void> retried = co_await connectAttempt(password);
            if (retried)
                co_return retried;
            error = retried.error();
        } else if (reuseFromList && inSharedTLS
                   && (m_capturedFingerprint.isEmpty()
                       || TrustStore::isCertificateTrusted(m_connection.bareHost(), m_capturedFingerprint))) {
            // The server was remembered as one that needs a shared session, and that start failed
            // in TLS: forget it and connect the ordinary way.
            dropControl();
            m_sharesTLSSession = false;
            forgetSessionReuse(m_connection.sessionKey());
            co_return co_await connectAttempt(password);
        }
        // The server was reached: what waits is the person's answer about its certificate.
        if (!m_capturedFingerprint.isEmpty()
            && !TrustStore::isCertificateTrusted(m_connection.bareHost(), m_capturedFingerprint)) {
            //: Activity line while the person is asked whether to trust a server's certificate; %1 is the server's host
            activity(ends, tr("Waiting for you to trust the certificate of %1.").arg(m_connection.host));
            co_return std::unexpected(untrustedCapturedCertificate());
        }
        //: Activity line after a failed connection; %1 is the server's host
        activity(ends, tr("Couldn't reach %1.").arg(m_connection.host), true);
        co_return std::unexpected(error);
    }

    //: Activity line once the connection stands
    activity(notes, tr("Connected, signing in…"));
    const QString name = user();
    const auto rejected = [this, &password](const RemoteError &error) -> Outcome<void> {
        dropControl();
        //: Activity line after a refused sign-in
        activity(ends, tr("The server rejected the username or password."), true);
        // A server that quotes the password back in its refusal does not get it into our texts.
        if (!password.isEmpty() && error.kind() == RemoteError::Kind::ftp && error.text().contains(password))
            return std::unexpected(RemoteError::ftp(error.number(), QString(error.text()).replace(password, QStringLiteral("****"))));
        return std::unexpected(error);
    };
    Outcome<FTPReply> userReply = co_await exchange(QStringLiteral("USER ") + name, codes(331, 230), Step::signIn);
    if (!userReply)
        co_return rejected(userReply.error());
    if (userReply->code == 331) {
        Outcome<FTPReply> passReply = co_await exchange(QStringLiteral("PASS ") + password, codes(230, 202), Step::signIn);
        if (!passReply)
            co_return rejected(passReply.error());
    }
    //: Activity line after signing in; %1 is the user name
    activity(ends, tr("Signed in as %1.").arg(name));

    if (m_connection.scheme == RemoteScheme::ftps) {
        (void)co_await exchange(QStringLiteral("PBSZ 0"), codes(200));
        (void)co_await exchange(QStringLiteral("PROT P"), codes(200));
    }
    if (Outcome<FTPReply> binary = co_await exchange(QStringLiteral("TYPE I"), codes(200)); !binary)
        co_return std::unexpected(binary.error());
    (void)co_await exchange(QStringLiteral("OPTS UTF8 ON"), codes(200, 202));
    startKeepAlive();
    if (auto *socket = dynamic_cast<FTPSocketChannel *>(channel.get()))
        m_resolvedHost = socket->peerAddress();
    if (Outcome<FTPReply> features = co_await exchange(QStringLiteral("FEAT"), codes(211))) {
        const QString upper = features->text.toUpper();
        // A server that announces MLST ("MLST type*;size*;modify*;") lists folders by MLSD too:
        // both come with the one extension, and some name only the first.
        m_supportsMLSD = upper.contains(QLatin1String("MLSD")) || upper.contains(QLatin1String("MLST")) ? 1 : 0;
        m_supportsResume = upper.contains(QLatin1String("REST STREAM"));
        m_supportsMFMT = upper.contains(QLatin1String("MFMT"));
        m_supportsMLST = upper.contains(QLatin1String("MLST"));
    }
    co_return {};
}

// ---- The control connection -------------------------------------------------------------------

RemoteError FTPProvider::errorOf(const FTPChannel::Failure &failure)
{
    using Kind = FTPChannel::Failure::Kind;
    RemoteError error = RemoteError::other(0, {});
    switch (failure.kind) {
    case Kind::posix:
        error = RemoteError::network(RemoteFailure::connectFailureNumber({failure.code}, false, false));
        break;
    case Kind::cancelled:
        // The channel was cancelled under the step: by a deadline (the step says so), by a
        // keep-alive that went unanswered, or because the provider goes.
        error = m_shuttingDown ? RemoteError::cancelled() : RemoteError::notConnected();
        break;
    case Kind::authTLSRefused:
        error = RemoteError::ftp(534, QStringLiteral("AUTH TLS refused"));
        break;
    case Kind::tlsProtocol:
        error = RemoteError::other(0, tr("TLS could not start on the connection."));
        break;
    case Kind::tlsHandshake:
    case Kind::tlsIO:
        error = RemoteError::other(failure.code, socketErrorText(failure.code));
        break;
    case Kind::untrustedCertificate:
        error = untrustedCapturedCertificate();
        break;
    }
    if (failure.sharedSessionTLS)
        m_lastSharedTLSError = error;
    return error;
}

RemoteError FTPProvider::timedOut(Step step) const
{
    //: An FTP error; %1 names the step that took too long ("server greeting", "sign-in" …)
    return RemoteError::ftp(-1, tr("Timed out: %1").arg(FTPDeadlines::label(step)));
}

RemoteError FTPProvider::protocolViolation()
{
    // Past the bounds a server is no longer answering: the connection counts as dropped.
    if (m_control)
        m_control->cancel();
    return RemoteError::network(platform::darwinErrorNumber(EPROTO));
}

QCoro::Task<FTPProvider::Outcome<QString>> FTPProvider::readLine()
{
    for (;;) {
        if (std::optional<QString> line = takeControlLine(m_controlBuffer))
            co_return *line;
        if (m_controlBuffer.size() > FTPReplyBounds::maxLineBytes)
            co_return std::unexpected(protocolViolation());
        const std::shared_ptr<FTPChannel> channel = m_control;
        if (!channel)
            co_return std::unexpected(RemoteError::notConnected());
        FTPChannel::Result<FTPChannel::Chunk> chunk = co_await channel->receiveChunk();
        if (!chunk)
            co_return std::unexpected(errorOf(chunk.error()));
        if (chunk->isEnd && chunk->bytes.isEmpty())
            co_return std::unexpected(RemoteError::notConnected());
        // Another connection may have replaced this one meanwhile; its bytes are not ours.
        if (channel != m_control)
            co_return std::unexpected(RemoteError::notConnected());
        m_controlBuffer += chunk->bytes;
    }
}

QCoro::Task<FTPProvider::Outcome<FTPReply>> FTPProvider::readReply()
{
    std::optional<int> code;
    QStringList lines;
    qsizetype bytes = 0;
    for (;;) {
        Outcome<QString> line = co_await readLine();
        if (!line)
            co_return std::unexpected(line.error());
        bytes += line->size() + 1;
        lines.append(*line);
        if (lines.size() > FTPReplyBounds::maxReplyLines || bytes > FTPReplyBounds::maxReplyBytes)
            co_return std::unexpected(protocolViolation());
        if (const std::optional<int> final = finalReplyCode(*line, code))
            co_return FTPReply{*final, lines.join(QLatin1Char('\n'))};
        if (!code && line->size() >= 3) {
            bool isNumber = false;
            const int first = line->left(3).toInt(&isNumber);
            if (isNumber)
                code = first;
        }
    }
}

bool FTPProvider::isEncodedAsLatin1(const QString &text) const
{
    QMutexLocker lock(&m_legacyLock);
    for (const QString &path : m_legacyPaths) {
        if (text.endsWith(path) || text.contains(path + QLatin1Char('/')))
            return true;
    }
    return false;
}

void FTPProvider::addLegacyPath(const QString &path)
{
    QMutexLocker lock(&m_legacyLock);
    m_legacyPaths.insert(path);
}

FTPProvider::Outcome<QByteArray> FTPProvider::commandLine(const QString &text) const
{
    // Many servers cut a path at NUL, and CR or LF would start a command of the path's choosing.
    if (containsControlCharacter(text))
        return std::unexpected(RemoteError::ftp(0, tr("Illegal control characters in FTP command")));
    QByteArray line;
    if (isEncodedAsLatin1(text)) {
        const bool fitsLatin1 = std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 256; });
        line = fitsLatin1 ? text.toLatin1() : text.toUtf8();
    } else {
        line = text.toUtf8();
    }
    line += "\r\n";
    if (text.startsWith(QLatin1String("PASS "), Qt::CaseInsensitive))
        qCDebug(lcFtpSession) << m_connection.sessionKey() << "PASS ****";
    else
        qCDebug(lcFtpSession) << m_connection.sessionKey() << text;
    return line;
}

QCoro::Task<FTPProvider::Outcome<void>> FTPProvider::sendCommand(QString text)
{
    const Outcome<QByteArray> line = commandLine(text);
    if (!line)
        co_return std::unexpected(line.error());
    const std::shared_ptr<FTPChannel> channel = m_control;
    if (!channel)
        co_return std::unexpected(RemoteError::notConnected());
    if (FTPChannel::Result<void> sent = co_await channel->send(*line); !sent)
        co_return std::unexpected(errorOf(sent.error()));
    co_return {};
}

QCoro::Task<FTPProvider::Outcome<FTPReply>> FTPProvider::exchange(QString text, QList<int> expected, Step step)
{
    const std::shared_ptr<FTPChannel> channel = m_control;
    if (!channel)
        co_return std::unexpected(RemoteError::notConnected());
    if (channel->isCancelled())
        co_return std::unexpected(errorOf(FTPChannel::Failure::cancelled()));
    Watchdog deadline(channel, FTPDeadlines::of(step));
    Outcome<FTPReply> reply;
    if (Outcome<void> sent = co_await sendCommand(std::move(text)); !sent)
        reply = std::unexpected(sent.error());
    else
        reply = co_await readReply();
    if (!reply)
        co_return std::unexpected(deadline.fired() ? timedOut(step) : reply.error());
    if (!expected.contains(reply->code))
        co_return std::unexpected(RemoteError::ftp(reply->code, reply->text));
    co_return reply;
}

QCoro::Task<FTPProvider::Outcome<FTPReply>> FTPProvider::command(QString text, QList<int> expected, Step step)
{
    co_await m_gate.acquire();
    Outcome<FTPReply> reply = co_await exchange(std::move(text), std::move(expected), step);
    m_gate.release();
    co_return reply;
}

QCoro::Task<FTPProvider::Outcome<FTPReply>> FTPProvider::question(QString text, QList<int> expected)
{
    auto mine = std::make_shared<Question>(Question{std::move(text), std::move(expected), std::nullopt});
    m_questions.push_back(mine);
    co_await m_gate.acquire();
    // The gate serves in order: a question not yet answered is the oldest one waiting, and it
    // asks every question waiting behind it along with its own.
    if (!mine->answer) {
        std::vector<std::shared_ptr<Question>> batch;
        while (!m_questions.empty() && batch.size() < kMostQuestionsAtOnce) {
            batch.push_back(std::move(m_questions.front()));
            m_questions.pop_front();
        }
        co_await askTogether(std::move(batch));
    }
    m_gate.release();
    co_return std::move(*mine->answer);
}

QCoro::Task<> FTPProvider::askTogether(std::vector<std::shared_ptr<Question>> batch)
{
    const std::shared_ptr<FTPChannel> channel = m_control;
    const auto answerAll = [&](const RemoteError &error) {
        for (const std::shared_ptr<Question> &question : batch)
            if (!question->answer)
                question->answer = std::unexpected(error);
    };
    if (!channel)
        co_return answerAll(RemoteError::notConnected());
    if (channel->isCancelled())
        co_return answerAll(errorOf(FTPChannel::Failure::cancelled()));
    // One write for them all, the answers read in the order asked (a server answers its
    // commands in the order they came): a round trip for the lot.
    QByteArray lines;
    std::vector<std::shared_ptr<Question>> sent;
    for (const std::shared_ptr<Question> &question : batch) {
        Outcome<QByteArray> line = commandLine(question->text);
        if (!line) {
            question->answer = std::unexpected(line.error());
            continue;
        }
        lines += *line;
        sent.push_back(question);
    }
    if (sent.empty())
        co_return;
    Watchdog deadline(channel, FTPDeadlines::of(Step::serverReply));
    if (FTPChannel::Result<void> written = co_await channel->send(lines); !written)
        co_return answerAll(deadline.fired() ? timedOut(Step::serverReply) : errorOf(written.error()));
    for (const std::shared_ptr<Question> &question : sent) {
        Outcome<FTPReply> reply = co_await readReply();
        if (!reply)
            co_return answerAll(deadline.fired() ? timedOut(Step::serverReply) : reply.error());
        if (!question->expected.contains(reply->code))
            question->answer = std::unexpected(RemoteError::ftp(reply->code, reply->text));
        else
            question->answer = std::move(*reply);
    }
}

QCoro::Task<FTPProvider::Outcome<FTPReply>> FTPProvider::commandOrExchange(QString text, QList<int> expected, bool holdsGate)
{
    if (holdsGate)
        co_return co_await exchange(std::move(text), std::move(expected));
    co_return co_await command(std::move(text), std::move(expected));
}

// ---- Keep-alive and closing -------------------------------------------------------------------

void FTPProvider::startKeepAlive()
{
    if (!m_keepAlive) {
        m_keepAlive = std::make_unique<QTimer>();
        QObject::connect(m_keepAlive.get(), &QTimer::timeout, m_keepAlive.get(), [this] { keepAliveTurn(); });
    }
    m_keepAlive->start(FTPDeadlines::of(Step::keepAliveEvery));
}

void FTPProvider::stopKeepAlive()
{
    if (m_keepAlive)
        m_keepAlive->stop();
}

void FTPProvider::keepAliveTurn()
{
    if (!m_control || m_shuttingDown) {
        stopKeepAlive();
        return;
    }
    // Something is speaking on the connection: it is alive, and this turn is skipped.
    if (m_gate.isBusy())
        return;
    ++m_running;
    auto run = [](FTPProvider *self) -> QCoro::Task<> {
        co_await self->keepAliveExchange();
        if (--self->m_running == 0 && self->m_drainedSignal)
            self->m_drainedSignal->release();
    };
    (void)run(this);
}

QCoro::Task<> FTPProvider::keepAliveExchange()
{
    co_await m_gate.acquire();
    // Any failure is dropped: a NOOP that timed out has cancelled the channel, so the next
    // operation fails as a dropped connection and the registry opens the server afresh.
    (void)co_await exchange(QStringLiteral("NOOP"), codes(200), Step::keepAlive);
    m_gate.release();
}

QCoro::Task<FTPProvider::Outcome<void>> FTPProvider::closeOnThread()
{
    stopKeepAlive();
    m_password.clear();
    const std::shared_ptr<FTPChannel> channel = m_control;
    setControl(nullptr);
    if (!channel)
        co_return {};
    // Straight to the channel: no gate, no reply awaited. The send is awaited only until the
    // bytes are handed to the kernel, so that cancelling does not throw them away.
    {
        Watchdog deadline(channel, FTPDeadlines::of(Step::keepAlive));
        (void)co_await channel->send(QByteArrayLiteral("QUIT\r\n"));
    }
    channel->cancel();
    co_return {};
}

QFuture<void> FTPProvider::close()
{
    QFuture<Outcome<void>> closing = launch<Outcome<void>>([this] { return closeOnThread(); }, Outcome<void>{});
    return closing.then([](const Outcome<void> &) { });
}

// ---- Session reuse ----------------------------------------------------------------------------

bool FTPProvider::needsSessionReuse(const RemoteError &error)
{
    if (error.kind() != RemoteError::Kind::ftp)
        return false;
    if (error.number() == 425 || error.number() == 522)
        return true;
    return error.text().contains(QLatin1String("session reuse"), Qt::CaseInsensitive)
           || error.text().contains(QLatin1String("resumed"), Qt::CaseInsensitive);
}

void FTPProvider::rememberSessionReuse(const QString &key)
{
    FTPSessionReuseList::remember(key);
}

void FTPProvider::forgetSessionReuse(const QString &key)
{
    FTPSessionReuseList::forget(key);
}

QCoro::Task<FTPProvider::Outcome<void>> FTPProvider::retryingWithSessionReuse(Operation operation)
{
    Outcome<void> first = co_await operation();
    if (first || m_connection.scheme != RemoteScheme::ftps || m_sharesTLSSession || !needsSessionReuse(first.error()))
        co_return first;
    const RemoteError refusal = first.error();
    //: Activity line before signing in again with one TLS session for every connection
    activity(notes, tr("The server wants one TLS session for everything. Signing in again that way…"));
    m_sharesTLSSession = true;
    stopKeepAlive();
    dropControl();
    m_lastSharedTLSError.reset();
    Outcome<void> second = co_await signIn(m_password);
    if (second)
        second = co_await operation();
    if (second) {
        rememberSessionReuse(m_connection.sessionKey());
        co_return second;
    }
    const RemoteError failure = second.error();
    if (m_lastSharedTLSError && *m_lastSharedTLSError == failure)
        co_return std::unexpected(RemoteError::ftp(522, QStringLiteral("session reuse required, shared TLS session refused")));
    if (needsSessionReuse(failure))
        co_return std::unexpected(refusal);
    co_return std::unexpected(failure);
}

// ---- Data connections and transfers -----------------------------------------------------------

namespace {

/// Looks at a transfer's token every 50 ms on the provider's thread (a token calls nothing when
/// it is set) and tears the transfer down once it is.
class CancelWatch
{
public:
    CancelWatch(FTPProvider *provider, platform::CancelToken token)
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this, provider, token] {
            if (m_fired || !token.isCancelled())
                return;
            m_fired = true;
            m_timer.stop();
            provider->cancelTransfer();
        });
        m_timer.start(TransferThrottle::kSlice);
    }

private:
    QTimer m_timer;
    bool m_fired = false;
};

/// A local file descriptor closed on every way out.
class LocalFile
{
public:
    explicit LocalFile(int fd = -1) : m_fd(fd) { }
    ~LocalFile() { close(); }
    LocalFile(const LocalFile &) = delete;
    LocalFile &operator=(const LocalFile &) = delete;
    int fd() const { return m_fd; }
    /// The errno of a failed close, 0 when it went well.
    int close()
    {
        if (m_fd < 0)
            return 0;
        const int result = ::close(m_fd);
        m_fd = -1;
        return result == 0 ? 0 : errno;
    }

private:
    int m_fd;
};

/// Writes every byte; the errno of a failure, 0 when all went.
int writeAll(int fd, const QByteArray &bytes)
{
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + written, size_t(bytes.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n < 0 ? errno : EIO;
        written += n;
    }
    return 0;
}

constexpr qsizetype uploadChunk = 32768;

/// Fills `chunk` with up to uploadChunk bytes, fewer only at the end of the file; the errno of a
/// failure, 0 when it went well.
int readChunk(int fd, QByteArray &chunk)
{
    chunk.resize(uploadChunk);
    qsizetype filled = 0;
    while (filled < uploadChunk) {
        const ssize_t n = ::read(fd, chunk.data() + filled, size_t(uploadChunk - filled));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            chunk.clear();
            return errno;
        }
        if (n == 0)
            break;
        filled += n;
    }
    chunk.resize(filled);
    return 0;
}

/// Holds a throttled transfer to the speed limit after a chunk of `bytes`; false when the token
/// was cancelled during the pause.
bool paced(qint64 bytes, const TransferOptions &options)
{
    if (!options.throttled)
        return true;
    // Opened around each pause only: other calls run on this thread while the transfer awaits.
    const TransferThrottle::ThrottledScope throttled;
    return TransferThrottle::shared().paceIfNeeded(bytes, options.cancel) == TransferThrottle::Paced::done;
}

bool isPositiveCompletion(int code)
{
    return code >= 200 && code <= 299;
}

bool isStartOfTransfer(int code)
{
    return code == 150 || code == 125;
}

} // namespace

bool FTPProvider::usesExtendedPassiveMode() const
{
    QHostAddress peer = m_resolvedHost;
    if (const auto *socket = dynamic_cast<const FTPSocketChannel *>(m_control.get()); socket && !socket->peerAddress().isNull())
        peer = socket->peerAddress();
    if (!peer.isNull())
        return peer.protocol() == QAbstractSocket::IPv6Protocol;
    return m_connection.bareHost().contains(QLatin1Char(':'));
}

QCoro::Task<FTPProvider::Outcome<quint16>> FTPProvider::enterPassiveMode(Step step)
{
    const bool extended = usesExtendedPassiveMode();
    const int expected = extended ? 229 : 227;
    // No temporaries of a conditional inside the awaited call: GCC 12 destroys them twice.
    QString text = QStringLiteral("PASV");
    if (extended)
        text = QStringLiteral("EPSV");
    Outcome<FTPReply> reply = co_await exchange(text, codes(expected), step);
    if (!reply)
        co_return std::unexpected(reply.error());
    std::optional<quint16> port;
    if (extended)
        port = parseEPSVReply(reply->text);
    else if (const std::optional<PassiveAddress> announced = parsePASVReply(reply->text))
        port = announced->port;
    if (!port)
        co_return std::unexpected(RemoteError::ftp(expected, QStringLiteral("Couldn't parse passive-mode reply")));
    co_return *port;
}

std::shared_ptr<FTPChannel> FTPProvider::openDataConnection(quint16 port)
{
    // Always the address the control connection reached: a PASV reply naming another host could
    // otherwise send us to any machine of the server's choosing.
    QHostAddress address = m_resolvedHost;
    if (const auto *socket = dynamic_cast<const FTPSocketChannel *>(m_control.get()); socket && !socket->peerAddress().isNull())
        address = socket->peerAddress();
    const QString host = m_connection.bareHost();
    CertificateCheck trusts = capturingCertificateCheck();
    const FTPTarget target{host, port, address};
    FTPChannelOptions options;
    options.isData = true;
    if (m_sharesTLSSession) {
        if (const auto *shared = dynamic_cast<const SharedSessionTLSChannel *>(m_control.get()))
            return std::make_shared<SharedSessionTLSChannel>(target, true, std::move(trusts), shared->session(), options);
    }
    const Security security = m_connection.scheme == RemoteScheme::ftps ? Security::implicitTLS : Security::plain;
    return std::make_shared<NetworkChannel>(target, security, std::move(trusts), options);
}

QCoro::Task<FTPProvider::Outcome<void>> FTPProvider::startDataConnection(std::shared_ptr<FTPChannel> channel, bool commandSent,
                                                                         platform::CancelToken cancel)
{
    FTPChannel::Result<void> opened;
    bool fired = false;
    {
        Watchdog deadline(channel, FTPDeadlines::of(Step::openingData));
        opened = co_await channel->open();
        fired = deadline.fired();
    }
    if (opened)
        co_return {};
    const RemoteError openError = fired ? timedOut(Step::openingData) : errorOf(opened.error());
    if (commandSent && m_sharesTLSSession && !cancel.isCancelled()) {
        // The server has said on the control connection why it took no data connection.
        Outcome<FTPReply> refusal = co_await replyWithin(Step::dataRefusal);
        if (refusal && refusal->code >= 400)
            co_return std::unexpected(RemoteError::ftp(refusal->code, refusal->text));
    }
    co_return std::unexpected(openError);
}

QCoro::Task<FTPProvider::Outcome<FTPReply>> FTPProvider::replyWithin(Step step)
{
    const std::shared_ptr<FTPChannel> channel = m_control;
    if (!channel)
        co_return std::unexpected(RemoteError::notConnected());
    Watchdog deadline(channel, FTPDeadlines::of(step));
    Outcome<FTPReply> reply = co_await readReply();
    if (!reply && deadline.fired())
        co_return std::unexpected(transferTimedOut(step));
    co_return reply;
}

QCoro::Task<FTPProvider::Outcome<void>> FTPProvider::transferReplyWithin(Step step, bool (*expected)(int code), FTPReply *seen)
{
    Outcome<FTPReply> reply = co_await replyWithin(step);
    if (!reply)
        co_return std::unexpected(reply.error());
    if (seen)
        *seen = *reply;
    if (!expected(reply->code))
        co_return std::unexpected(RemoteError::ftp(reply->code, reply->text));
    co_return {};
}

QCoro::Task<RemoteError> FTPProvider::serversReasonOr(RemoteError broken)
{
    // A server that refuses the data connection once it has taken it (vsftpd wanting the control
    // connection's TLS session back) closes it and says why on the control connection; that
    // answer is what the reuse switch looks for.
    if (broken.kind() == RemoteError::Kind::notConnected || broken.kind() == RemoteError::Kind::cancelled)
        co_return broken;
    Outcome<FTPReply> reply = co_await replyWithin(Step::dataRefusal);
    if (reply && reply->code >= 400)
        co_return RemoteError::ftp(reply->code, reply->text);
    co_return broken;
}

QCoro::Task<FTPProvider::Outcome<FTPChannel::Chunk>> FTPProvider::receiveWithin(std::shared_ptr<FTPChannel> channel, Step idle)
{
    FTPChannel::Result<FTPChannel::Chunk> chunk;
    bool stalled = false;
    {
        // An idle time, not a time for the whole transfer: a slow server that keeps sending is no stall.
        Watchdog deadline(channel, FTPDeadlines::of(idle));
        chunk = co_await channel->receiveChunk();
        stalled = deadline.fired();
    }
    if (!chunk)
        co_return std::unexpected(stalled ? transferTimedOut(idle) : errorOf(chunk.error()));
    co_return std::move(*chunk);
}

QCoro::Task<FTPProvider::Outcome<void>> FTPProvider::sendWithin(QString text, Step step)
{
    const std::shared_ptr<FTPChannel> channel = m_control;
    if (!channel)
        co_return std::unexpected(RemoteError::notConnected());
    Watchdog deadline(channel, FTPDeadlines::of(step));
    Outcome<void> sent = co_await sendCommand(std::move(text));
    if (!sent && deadline.fired())
        co_return std::unexpected(transferTimedOut(step));
    co_return sent;
}

RemoteError FTPProvider::transferTimedOut(Step step)
{
    if (m_activeData)
        m_activeData->cancel();
    if (m_control)
        m_control->cancel();
    return timedOut(step);
}

void FTPProvider::setActiveData(std::shared_ptr<FTPChannel> channel)
{
    if (m_activeData && m_activeData != channel)
        m_activeData->cancel();
    m_activeData = std::move(channel);
    m_hasActiveData = bool(m_activeData);
}

void FTPProvider::cancelTransfer()
{
    if (m_activeData)
        m_activeData->cancel();
    if (m_control)
        m_control->cancel();
}

QCoro::Task<FTPProvider::Outcome<void>> FTPProvider::transfer(platform::CancelToken cancel, Operation body)
{
    if (cancel.isCancelled())
        co_return std::unexpected(RemoteError::cancelled());
    co_await m_gate.acquire();
    Outcome<void> result = std::unexpected(RemoteError::cancelled());
    if (!cancel.isCancelled()) {
        const CancelWatch watch(this, cancel);
        result = co_await body();
    }
    setActiveData(nullptr);
    // Once the server has begun to send or take the file, a transfer cut short leaves its final
    // reply unread: the next command would take that reply for its own answer. The connection
    // goes instead, and the next call opens the server afresh.
    if (!result && m_transferStarted && m_control)
        m_control->cancel();
    m_transferStarted = false;
    m_gate.release();
    // A cancelled transfer broke its own reads: what they reported is no failure of the server's.
    if (!result && cancel.isCancelled())
        co_return std::unexpected(RemoteError::cancelled());
    co_return result;
}

QCoro::Task<FTPProvider::Outcome<void>> FTPProvider::receiveFile(QString command, QString localFile, qint64 offset,
                                                                 TransferOptions options)
{
    const platform::CancelToken cancel = options.cancel;
    Operation body = [this, command, localFile, offset, options] { return receiveBody(command, localFile, offset, options); };
    co_return co_await transfer(cancel, std::move(body));
}

QCoro::Task<FTPProvider::Outcome<void>> FTPProvider::sendFile(QString localFile, QString path, qint64 offset, TransferOptions options)
{
    const platform::CancelToken cancel = options.cancel;
    Operation body = [this, localFile, path, offset, options] { return sendBody(localFile, path, offset, options); };
    co_return co_await transfer(cancel, std::move(body));
}

QCoro::Task<FTPProvider::Outcome<void>> FTPProvider::sendAndOpen(QString command, std::shared_ptr<FTPChannel> data,
                                                                 platform::CancelToken cancel)
{
    // On FTPS the server wants the command before it takes the TLS data connection.
    if (m_connection.scheme == RemoteScheme::ftps) {
        if (Outcome<void> sent = co_await sendCommand(command); !sent)
            co_return sent;
        co_return co_await startDataConnection(data, true, cancel);
    }
    if (Outcome<void> opened = co_await startDataConnection(data, false, cancel); !opened)
        co_return opened;
    co_return co_await sendCommand(command);
}

QCoro::Task<FTPProvider::Outcome<FTPChannel::Chunk>> FTPProvider::fetchData(QString command)
{
    QByteArray collected;
    Operation fetching = [this, command, &collected] { return fetchBody(command, &collected); };
    Outcome<void> fetched = co_await retryingWithSessionReuse(std::move(fetching));
    if (!fetched)
        co_return std::unexpected(fetched.error());
    co_return FTPChannel::Chunk{std::move(collected), true};
}

QCoro::Task<FTPProvider::Outcome<void>> FTPProvider::fetchBody(QString command, QByteArray *collected)
{
    collected->clear();
    co_await m_gate.acquire();
    std::shared_ptr<FTPChannel> data;
    bool started = false;
    Outcome<void> result = co_await fetchSteps(command, collected, &data, &started);
    if (data)
        data->cancel();
    // As in a transfer: a listing cut short after its 150 leaves a reply that nobody reads.
    if (!result && started && m_control)
        m_control->cancel();
    m_gate.release();
    if (!result)
        collected->clear();
    co_return result;
}

QCoro::Task<FTPProvider::Outcome<void>> FTPProvider::fetchSteps(QString command, QByteArray *collected,
                                                                std::shared_ptr<FTPChannel> *data, bool *started)
{
    Outcome<quint16> port = co_await enterPassiveMode(Step::listingPassiveMode);
    if (!port)
        co_return std::unexpected(port.error());
    *data = openDataConnection(*port);
    const std::shared_ptr<FTPChannel> channel = *data;
    if (Outcome<void> opened = co_await sendAndOpen(command, channel, platform::CancelToken()); !opened)
        co_return opened;
    if (Outcome<void> start = co_await transferReplyWithin(Step::listing, isStartOfTransfer); !start)
        co_return start;
    *started = true;
    for (;;) {
        Outcome<FTPChannel::Chunk> chunk = co_await receiveWithin(channel, Step::listingData);
        if (!chunk)
            co_return std::unexpected(chunk.error());
        // A server that never ends its listing does not get to fill memory.
        if (chunk->bytes.size() > FTPChannel::receiveToEndLimit - collected->size())
            co_return std::unexpected(RemoteError::network(platform::darwinErrorNumber(EMSGSIZE)));
        collected->append(chunk->bytes);
        if (chunk->isEnd)
            break;
    }
    channel->cancel();
    co_return co_await transferReplyWithin(Step::listingConfirmation, isPositiveCompletion);
}

QCoro::Task<FTPProvider::Outcome<void>> FTPProvider::receiveBody(QString command, QString localFile, qint64 offset,
                                                                 TransferOptions options)
{
    Outcome<quint16> port = co_await enterPassiveMode();
    if (!port)
        co_return std::unexpected(port.error());
    if (offset > 0) {
        if (Outcome<FTPReply> rest = co_await exchange(QStringLiteral("REST %1").arg(offset), codes(350), Step::resuming); !rest)
            co_return std::unexpected(rest.error());
    }
    const std::shared_ptr<FTPChannel> data = openDataConnection(*port);
    setActiveData(data);
    if (Outcome<void> opened = co_await sendAndOpen(command, data, options.cancel); !opened)
        co_return opened;
    FTPReply opening;
    if (Outcome<void> start = co_await transferReplyWithin(Step::retrAcknowledgement, isStartOfTransfer, &opening); !start)
        co_return start;
    m_transferStarted = true;
    const std::optional<qint64> expected = options.expectedSize ? options.expectedSize : announcedTransferSize(opening.text);

    // The local file is touched only now that the server sends: a refused download leaves it as it was.
    const std::optional<QByteArray> native = platform::nativePath(localFile);
    if (!native)
        co_return std::unexpected(RemoteError::localFile(EILSEQ, localFile));
    if (offset == 0) {
        const int made = ::open(native->constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (made < 0)
            co_return std::unexpected(RemoteError::localFile(errno, localFile));
        ::close(made);
    }
    const std::expected<int, platform::PosixError> opened = platform::openExistingForWriting(localFile);
    if (!opened)
        co_return std::unexpected(RemoteError::localFile(opened.error().code, localFile));
    LocalFile file(*opened);
    if (::ftruncate(file.fd(), offset) != 0 || ::lseek(file.fd(), offset, SEEK_SET) < 0)
        co_return std::unexpected(RemoteError::localFile(errno, localFile));

    qint64 received = offset;
    for (;;) {
        Outcome<FTPChannel::Chunk> chunk = co_await receiveWithin(data, Step::receivingData);
        if (!chunk)
            co_return std::unexpected(chunk.error());
        if (!chunk->bytes.isEmpty()) {
            if (const int failed = writeAll(file.fd(), chunk->bytes); failed != 0)
                co_return std::unexpected(RemoteError::localFile(failed, localFile));
            received += chunk->bytes.size();
            if (options.progress)
                options.progress(chunk->bytes.size());
            // A cancel asked while this chunk was written stops here, whether or not the data
            // channel saw it: on a fast link the rest could otherwise arrive whole first.
            if (options.cancel.isCancelled() || !paced(chunk->bytes.size(), options))
                co_return std::unexpected(RemoteError::cancelled());
        }
        if (chunk->isEnd)
            break;
    }
    data->cancel();
    if (const int failed = file.close(); failed != 0)
        co_return std::unexpected(RemoteError::localFile(failed, localFile));
    if (Outcome<void> confirmed = co_await transferReplyWithin(Step::transferConfirmation, isPositiveCompletion); !confirmed)
        co_return confirmed;
    m_transferStarted = false;
    // A 226 after fewer bytes than announced: the file is whole only if it shrank meanwhile,
    // which SIZE asked now tells.
    if (expected && received < *expected) {
        const QString path = command.mid(command.indexOf(QLatin1Char(' ')) + 1);
        Outcome<FTPReply> now = co_await exchange(QStringLiteral("SIZE ") + path, codes(213));
        if (!now || sizeFromReply(now->text) != received)
            co_return std::unexpected(RemoteError::cutShort(path, received, *expected));
    }
    co_return {};
}

QCoro::Task<FTPProvider::Outcome<void>> FTPProvider::sendBody(QString localFile, QString path, qint64 offset, TransferOptions options)
{
    const std::optional<QByteArray> native = platform::nativePath(localFile);
    if (!native)
        co_return std::unexpected(RemoteError::localFile(EILSEQ, localFile));
    const int opened = ::open(native->constData(), O_RDONLY | O_CLOEXEC);
    if (opened < 0)
        co_return std::unexpected(RemoteError::localFile(errno, localFile));
    LocalFile file(opened);

    Outcome<quint16> port = co_await enterPassiveMode();
    if (!port)
        co_return std::unexpected(port.error());
    if (offset > 0) {
        if (Outcome<FTPReply> rest = co_await exchange(QStringLiteral("REST %1").arg(offset), codes(350), Step::resuming); !rest)
            co_return std::unexpected(rest.error());
        if (::lseek(file.fd(), offset, SEEK_SET) < 0)
            co_return std::unexpected(RemoteError::localFile(errno, localFile));
    }
    if (Outcome<void> sent = co_await sendWithin(QStringLiteral("STOR ") + path, Step::sendingSTOR); !sent)
        co_return sent;
    const std::shared_ptr<FTPChannel> data = openDataConnection(*port);
    setActiveData(data);
    if (Outcome<void> started = co_await startDataConnection(data, true, options.cancel); !started)
        co_return started;
    if (Outcome<void> start = co_await transferReplyWithin(Step::storAcknowledgement, isStartOfTransfer); !start)
        co_return start;
    m_transferStarted = true;

    QByteArray current;
    if (const int failed = readChunk(file.fd(), current); failed != 0)
        co_return std::unexpected(RemoteError::localFile(failed, localFile));
    if (current.isEmpty()) {
        FTPChannel::Result<void> ended;
        bool fired = false;
        {
            Watchdog deadline(data, FTPDeadlines::of(Step::finalizingUpload));
            ended = co_await data->sendFinal(QByteArray());
            fired = deadline.fired();
        }
        if (!ended && fired)
            co_return std::unexpected(transferTimedOut(Step::finalizingUpload));
        if (!ended)
            co_return std::unexpected(co_await serversReasonOr(errorOf(ended.error())));
    }
    // One chunk of look-ahead, so that the last one goes with the end of the stream.
    QByteArray next;
    while (!current.isEmpty()) {
        if (const int failed = readChunk(file.fd(), next); failed != 0)
            co_return std::unexpected(RemoteError::localFile(failed, localFile));
        const bool last = next.isEmpty();
        FTPChannel::Result<void> sent;
        bool fired = false;
        {
            Watchdog deadline(data, FTPDeadlines::of(Step::sendingData));
            if (last)
                sent = co_await data->sendFinal(current);
            else
                sent = co_await data->send(current);
            fired = deadline.fired();
        }
        if (!sent && fired)
            co_return std::unexpected(transferTimedOut(Step::sendingData));
        if (!sent)
            co_return std::unexpected(co_await serversReasonOr(errorOf(sent.error())));
        if (options.progress)
            options.progress(current.size());
        if (!last && !paced(current.size(), options))
            co_return std::unexpected(RemoteError::cancelled());
        std::swap(current, next);
        next.clear();
        if (last)
            break;
    }
    file.close();
    // A TLS data channel has ended with close_notify and is done; a plain one stays until the
    // server has answered, as some servers count a reset before then as a cut upload.
    if (m_connection.scheme == RemoteScheme::ftps)
        data->cancel();
    co_return co_await transferReplyWithin(Step::transferConfirmation, isPositiveCompletion);
}

// ---- Listings ---------------------------------------------------------------------------------

namespace {

// How long one folder's listing answers isFolder() for its items.
constexpr std::chrono::seconds kListedKindsLast{10};

// The kind an MLST reply's type fact names ("type=dir;…"): a folder, a file, or none for
// anything else (a link, a fact missing).
std::optional<bool> folderFromMLST(const QString &reply)
{
    const qsizetype at = reply.indexOf(QLatin1String("type="), 0, Qt::CaseInsensitive);
    if (at < 0)
        return std::nullopt;
    const qsizetype from = at + 5;
    qsizetype end = from;
    while (end < reply.size() && reply.at(end) != QLatin1Char(';') && !reply.at(end).isSpace())
        ++end;
    const QString type = reply.mid(from, end - from).toLower();
    if (type == QLatin1String("dir") || type == QLatin1String("cdir") || type == QLatin1String("pdir"))
        return true;
    if (type == QLatin1String("file"))
        return false;
    return std::nullopt;
}

bool meansNoMLSD(int code)
{
    return code == 500 || code == 501 || code == 502 || code == 504;
}

} // namespace

QList<FileItem> FTPProvider::parseListing(const QByteArray &bytes, FTPListingParser &parser, bool isMLSD)
{
    const FTPDecodedListing decoded = decodeListing(bytes);
    const auto parse = [&parser, isMLSD](const QString &text) { return parser.parseAcrossThreads(text, isMLSD); };
    QList<FileItem> legacy = parse(decoded.latin1);
    if (!legacy.isEmpty()) {
        // Later commands naming these entries go out in the bytes the server sent.
        QMutexLocker lock(&m_legacyLock);
        for (const FileItem &item : std::as_const(legacy))
            m_legacyPaths.insert(platform::urlPath(item.url));
    }
    QList<FileItem> items = parse(decoded.utf8);
    items += std::move(legacy);
    return items;
}

QCoro::Task<FTPProvider::Outcome<QList<FileItem>>> FTPProvider::fetchListing(QString path)
{
    FTPListingParser parser(m_connection, path);
    if (m_supportsMLSD.load() != 0) {
        Outcome<FTPChannel::Chunk> machine = co_await fetchData(QStringLiteral("MLSD ") + path);
        if (machine) {
            QList<FileItem> items = parseListing(machine->bytes, parser, true);
            // An empty answer from a server not known to speak MLSD may be one that does not:
            // LIST decides, and the next listing asks MLSD again.
            if (m_supportsMLSD.load() == 1 || !items.isEmpty()) {
                m_supportsMLSD = 1;
                co_return items;
            }
        } else {
            const RemoteError &error = machine.error();
            if (error.kind() != RemoteError::Kind::ftp || error.number() == -1)
                co_return std::unexpected(error);
            if (meansNoMLSD(error.number()))
                m_supportsMLSD = 0;
        }
    }
    Outcome<FTPChannel::Chunk> lines = co_await fetchData(QStringLiteral("LIST ") + path);
    if (!lines)
        co_return std::unexpected(lines.error());
    QList<FileItem> items = parseListing(lines->bytes, parser, false);
    // One after the other: each check is a SIZE and perhaps a CWD of its own. A check that
    // fails leaves the link a file.
    for (FileItem &item : items) {
        if (!item.isSymlink)
            continue;
        const QString linkPath = platform::urlPath(item.url);
        const Probe found = co_await probe(linkPath, false);
        if (found.isFolder)
            item = parser.linkedFolder(item);
    }
    co_return items;
}

// ---- The session's calls ----------------------------------------------------------------------

RemoteSession::Result<QList<FileItem>> FTPProvider::list(const QString &path)
{
    return launch<Outcome<QList<FileItem>>>(
        [this, path]() -> QCoro::Task<Outcome<QList<FileItem>>> {
            const QString listed = path.isEmpty() ? QStringLiteral("/") : path;
            //: Server activity line
            activity(begins, tr("Listing %1…").arg(listed));
            Outcome<QList<FileItem>> items = co_await fetchListing(listed);
            if (items) {
                //: Server activity line: folder listed
                activity(ends, tr("%1: %n items", nullptr, int(items->size())).arg(listed));
            } else {
                //: Server activity line
                activity(ends, tr("Couldn't list %1.").arg(listed), true);
            }
            co_return items;
        },
        std::unexpected(RemoteError::cancelled()));
}

RemoteSession::Result<QUrl> FTPProvider::download(const QString &path, const TransferOptions &options)
{
    return launch<Outcome<QUrl>>(
        [this, path, options]() -> QCoro::Task<Outcome<QUrl>> {
            const std::expected<QUrl, platform::PosixError> made = RemoteEditService::temporaryURL(path);
            if (!made)
                co_return std::unexpected(RemoteError::localFile(made.error().code, RemoteEditService::temporaryRoot()));
            const QUrl copy = *made;
            const QString local = platform::urlPath(copy);
            Operation receiving = [this, path, local, options] { return receiveFile(QStringLiteral("RETR ") + path, local, 0, options); };
            Outcome<void> received = co_await retryingWithSessionReuse(std::move(receiving));
            if (!received) {
                RemoteEditService::removeTemporaryCopy(copy);
                co_return std::unexpected(received.error());
            }
            co_return copy;
        },
        std::unexpected(RemoteError::cancelled()));
}

RemoteSession::Result<void> FTPProvider::upload(const QUrl &localFile, const QString &path, const TransferOptions &options)
{
    return upload(localFile, path, 0, options);
}

RemoteSession::Result<void> FTPProvider::download(const QString &path, const QUrl &localFile, qint64 offset, const TransferOptions &options)
{
    const QString local = platform::urlPath(localFile);
    return launch<Outcome<void>>(
        [this, path, local, offset, options] {
            return retryingWithSessionReuse([this, path, local, offset, options] {
                return receiveFile(QStringLiteral("RETR ") + path, local, offset, options);
            });
        },
        std::unexpected(RemoteError::cancelled()));
}

RemoteSession::Result<void> FTPProvider::upload(const QUrl &localFile, const QString &path, qint64 offset, const TransferOptions &options)
{
    const QString local = platform::urlPath(localFile);
    return launch<Outcome<void>>(
        [this, path, local, offset, options] {
            return retryingWithSessionReuse([this, path, local, offset, options] { return sendFile(local, path, offset, options); });
        },
        std::unexpected(RemoteError::cancelled()));
}

RemoteSession::Result<std::optional<qint64>> FTPProvider::size(const QString &path)
{
    return launch<Outcome<std::optional<qint64>>>(
        [this, path]() -> QCoro::Task<Outcome<std::optional<qint64>>> {
            Outcome<FTPReply> reply = co_await question(QStringLiteral("SIZE ") + path, codes(213));
            if (!reply)
                co_return std::unexpected(reply.error());
            co_return sizeFromReply(reply->text);
        },
        std::unexpected(RemoteError::cancelled()));
}

QFuture<std::optional<QDateTime>> FTPProvider::modificationDate(const QString &path)
{
    return launch<std::optional<QDateTime>>(
        [this, path]() -> QCoro::Task<std::optional<QDateTime>> {
            Outcome<FTPReply> reply = co_await question(QStringLiteral("MDTM ") + path, codes(213));
            if (!reply)
                co_return std::nullopt;
            const QStringList words = reply->text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            if (words.size() < 2)
                co_return std::nullopt;
            co_return parseMDTMTimestamp(words.at(1));
        },
        std::nullopt);
}

QFuture<void> FTPProvider::setModificationDate(const QDateTime &date, const QString &path)
{
    QFuture<Outcome<void>> setting = launch<Outcome<void>>(
        [this, date, path]() -> QCoro::Task<Outcome<void>> {
            if (!m_supportsMFMT)
                co_return {};
            (void)co_await command(QStringLiteral("MFMT ") + mfmtTimestamp(date) + QLatin1Char(' ') + path, codes(213));
            co_return {};
        },
        Outcome<void>{});
    return setting.then([](const Outcome<void> &) { });
}

QCoro::Task<FTPProvider::Probe> FTPProvider::probe(QString path, bool holdsGate)
{
    Outcome<FTPReply> sized = co_await commandOrExchange(QStringLiteral("SIZE ") + path, codes(213), holdsGate);
    if (sized && sizeFromReply(sized->text))
        co_return Probe{true, false};
    m_leftSignInFolder = true;
    Outcome<FTPReply> entered = co_await commandOrExchange(QStringLiteral("CWD ") + path, codes(250), holdsGate);
    if (entered)
        co_return Probe{true, true};
    // SIZE answered 213 without a number: something is there, of no kind it would tell.
    co_return Probe{bool(sized), false};
}

QFuture<bool> FTPProvider::isFolder(const QString &path)
{
    return launch<bool>(
        [this, path]() -> QCoro::Task<bool> {
            // What a listing says decides: a server may answer SIZE for a folder or CWD for a
            // file. MLST lists the item alone; else its folder's listing, read once for the
            // items of one drag. Only an item no listing shows is probed.
            if (m_supportsMLST.load()) {
                if (const Outcome<FTPReply> reply = co_await command(QStringLiteral("MLST ") + path, codes(250))) {
                    if (const std::optional<bool> folder = folderFromMLST(reply->text))
                        co_return *folder;
                }
            }
            const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
            const QString name = slash >= 0 ? path.mid(slash + 1) : QString();
            if (!name.isEmpty()) {
                const QString parent = slash == 0 ? QStringLiteral("/") : path.left(slash);
                const auto now = std::chrono::steady_clock::now();
                if (!m_listedKinds || m_listedKinds->folder != parent || now - m_listedKinds->at > kListedKindsLast) {
                    m_listedKinds.reset();
                    const Outcome<QList<FileItem>> listed = co_await fetchListing(parent);
                    if (listed) {
                        ListedKinds kinds{parent, {}, std::chrono::steady_clock::now()};
                        for (const FileItem &item : *listed)
                            kinds.isFolder.insert(platform::urlFileName(item.url), item.isDirectory);
                        m_listedKinds = std::move(kinds);
                    }
                }
                if (m_listedKinds) {
                    const auto found = m_listedKinds->isFolder.constFind(name);
                    if (found != m_listedKinds->isFolder.cend())
                        co_return *found;
                }
            }
            co_return (co_await probe(path, false)).isFolder;
        },
        false);
}

RemoteSession::Result<void> FTPProvider::setPermissions(int mode, const QString &path)
{
    return launch<Outcome<void>>(
        [this, mode, path]() -> QCoro::Task<Outcome<void>> {
            const QString octal = QString::number(mode & 07777, 8);
            Outcome<FTPReply> reply = co_await command(QStringLiteral("SITE CHMOD %1 %2").arg(octal, path), codes(200, 250));
            if (!reply)
                co_return std::unexpected(reply.error());
            co_return {};
        },
        std::unexpected(RemoteError::cancelled()));
}

RemoteSession::Result<void> FTPProvider::makeFolder(const QString &path)
{
    return launch<Outcome<void>>(
        [this, path]() -> QCoro::Task<Outcome<void>> {
            Outcome<FTPReply> reply = co_await command(QStringLiteral("MKD ") + path, codes(257));
            if (!reply)
                co_return std::unexpected(reply.error());
            co_return {};
        },
        std::unexpected(RemoteError::cancelled()));
}

RemoteSession::Result<void> FTPProvider::rename(const QString &path, const QString &newPath)
{
    return launch<Outcome<void>>(
        [this, path, newPath]() -> QCoro::Task<Outcome<void>> {
            co_await m_gate.acquire();
            // RNTO replaces a name that is taken on most servers, so the new name is looked at
            // first, with the gate held so that none of our own commands comes between. A server
            // whose other clients make that name meanwhile still wins that race.
            Outcome<void> renamed;
            if (containsControlCharacter(newPath)) {
                renamed = std::unexpected(RemoteError::ftp(0, tr("Illegal control characters in FTP command")));
            } else if ((co_await probe(newPath, true)).exists) {
                renamed = std::unexpected(RemoteError::alreadyExists(newPath));
            } else if (Outcome<FTPReply> from = co_await exchange(QStringLiteral("RNFR ") + path, codes(350)); !from) {
                renamed = std::unexpected(from.error());
            } else if (Outcome<FTPReply> to = co_await exchange(QStringLiteral("RNTO ") + newPath, codes(250)); !to) {
                renamed = std::unexpected(to.error());
            }
            m_gate.release();
            co_return renamed;
        },
        std::unexpected(RemoteError::cancelled()));
}

RemoteSession::Result<void> FTPProvider::remove(const QString &path, bool isFolder)
{
    return launch<Outcome<void>>(
        [this, path, isFolder]() -> QCoro::Task<Outcome<void>> {
            Outcome<FTPReply> reply = co_await command((isFolder ? QStringLiteral("RMD ") : QStringLiteral("DELE ")) + path, codes(250));
            if (!reply)
                co_return std::unexpected(reply.error());
            co_return {};
        },
        std::unexpected(RemoteError::cancelled()));
}

QFuture<std::optional<int>> FTPProvider::permissions(const QString &path)
{
    return launch<std::optional<int>>(
        [this, path]() -> QCoro::Task<std::optional<int>> {
            if (!m_supportsMLST)
                co_return std::nullopt;
            Outcome<FTPReply> reply = co_await command(QStringLiteral("MLST ") + path, codes(250));
            if (!reply)
                co_return std::nullopt;
            co_return unixModeFromMLST(reply->text);
        },
        std::nullopt);
}

QFuture<std::optional<QString>> FTPProvider::homePath()
{
    return launch<std::optional<QString>>(
        [this]() -> QCoro::Task<std::optional<QString>> {
            // After a CWD, PWD names that folder instead: the home is only what it told before.
            if (!m_home && !m_leftSignInFolder) {
                Outcome<FTPReply> reply = co_await command(QStringLiteral("PWD"), codes(257));
                if (reply && !m_leftSignInFolder)
                    m_home = parsePWDReply(reply->text);
            }
            // A copy: GCC 12 moves from a member named in co_return.
            const std::optional<QString> home = m_home;
            co_return home;
        },
        std::nullopt);
}

RemoteSession::Result<void> FTPProvider::replace(const QString &, const QString &)
{
    return QtFuture::makeReadyFuture(
        Outcome<void>(std::unexpected(RemoteError::other(0, tr("FTP servers can't replace a file in one step.")))));
}

} // namespace wf
