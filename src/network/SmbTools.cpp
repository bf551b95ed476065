#include "network/SmbTools.h"

#include "platform/Log.h"
#include "platform/SafeNames.h"
#include "platform/ThreadPools.h"

#include <QtCore/QDeadlineTimer>
#include <QtCore/QHash>
#include <QtCore/QMutex>
#include <QtCore/QProcess>
#include <QtCore/QStringDecoder>
#include <QtNetwork/QHostAddress>

#include <QCoro/QCoroFuture>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

namespace wf {

WF_DEFINE_LOG(lcSmbTools, "smb")

QJsonObject NetworkShare::toJson() const
{
    return QJsonObject{{QStringLiteral("name"), name}};
}

NetworkShare NetworkShare::fromJson(const QJsonObject &object)
{
    return NetworkShare{object.value(QStringLiteral("name")).toString()};
}

namespace SmbTools {
namespace {

QMutex g_pathsLock;
QHash<QString, QString> g_testPaths;

bool hasControlCharacter(QStringView text)
{
    for (QChar c : text) {
        if (c.category() == QChar::Other_Control)
            return true;
    }
    return false;
}

bool hasLineBreakOrNul(QStringView text)
{
    return text.contains(u'\n') || text.contains(u'\r') || text.contains(QChar(0));
}

// The descriptor pair of a pipe whose read end the child gets as descriptor 3.
struct Pipe
{
    int read = -1;
    int write = -1;
    ~Pipe()
    {
        if (read >= 0)
            ::close(read);
        if (write >= 0)
            ::close(write);
    }
};

// Blocking: runs on a pool thread, with QProcess's waiting calls instead of an event loop.
std::optional<QString> runBlocking(const QString &program, const QStringList &arguments, const RunOptions &options)
{
    QDeadlineTimer deadline(options.limit);
    Pipe pipe;
    if (options.descriptor3) {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0)
            return std::nullopt;
        pipe.read = ends[0];
        pipe.write = ends[1];
        // The sign-in text is far below a pipe's buffer, so the write never waits for the child.
        const QByteArray &bytes = *options.descriptor3;
        qsizetype written = 0;
        while (written < bytes.size()) {
            const ssize_t n = ::write(pipe.write, bytes.constData() + written, size_t(bytes.size() - written));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return std::nullopt;
            written += n;
        }
        ::close(pipe.write);
        pipe.write = -1;
    }

    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    process.setProcessEnvironment(environment);
    process.setStandardErrorFile(QProcess::nullDevice());
    const int readEnd = pipe.read;
    // Only async-signal-safe calls after fork(): a session of its own (no terminal to ask a
    // password on, and one group to kill), and the pipe as descriptor 3 without close-on-exec.
    process.setChildProcessModifier([readEnd] {
        ::setsid();
        if (readEnd == 3)
            ::fcntl(3, F_SETFD, 0);
        else if (readEnd >= 0)
            ::dup2(readEnd, 3);
    });
    process.start(program, arguments);
    if (!process.waitForStarted(int(std::max<qint64>(deadline.remainingTime(), 1)))) {
        process.kill();
        process.waitForFinished(5000);
        return std::nullopt;
    }
    const pid_t group = pid_t(process.processId());
    const auto killAll = [&] {
        if (group > 0)
            ::kill(-group, SIGKILL);
        process.kill();
        process.waitForFinished(5000);
    };
    if (!options.input.isEmpty())
        process.write(options.input);
    process.closeWriteChannel();
    if (pipe.read >= 0) {
        ::close(pipe.read);
        pipe.read = -1;
    }

    QByteArray output;
    while (process.state() != QProcess::NotRunning) {
        if (deadline.hasExpired()) {
            qCInfo(lcSmbTools) << "killed at its time limit:" << program;
            killAll();
            return std::nullopt;
        }
        process.waitForReadyRead(int(std::clamp<qint64>(deadline.remainingTime(), 1, 200)));
        output += process.readAllStandardOutput();
        if (output.size() > options.maxOutput) {
            qCInfo(lcSmbTools) << "killed for printing too much:" << program;
            killAll();
            return std::nullopt;
        }
    }
    output += process.readAllStandardOutput();
    if (output.size() > options.maxOutput)
        return std::nullopt;
    if (options.requireSuccess && (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0))
        return std::nullopt;
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(output);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

} // namespace

QString programPath(const QString &name)
{
    QMutexLocker locker(&g_pathsLock);
    return g_testPaths.value(name, name);
}

void setProgramPathForTesting(const QString &name, const QString &path)
{
    QMutexLocker locker(&g_pathsLock);
    if (path.isEmpty())
        g_testPaths.remove(name);
    else
        g_testPaths.insert(name, path);
}

namespace {

QFuture<std::optional<QString>> startRun(const QString &program, const QStringList &arguments, const RunOptions &options)
{
    const QString path = programPath(program);
    return platform::ThreadPools::run(platform::ThreadPools::utility(),
                                      [path, arguments, options] { return runBlocking(path, arguments, options); });
}

} // namespace

QCoro::Task<std::optional<QString>> run(QString program, QStringList arguments, RunOptions options)
{
    QFuture<std::optional<QString>> running = startRun(program, arguments, options);
    co_return co_await running;
}

HostPort splitHostPort(const QString &text)
{
    if (text.startsWith(u'[')) {
        const qsizetype close = text.indexOf(u']');
        if (close < 0)
            return HostPort{text, std::nullopt};
        const QString host = text.mid(1, close - 1);
        const QStringView rest = QStringView(text).mid(close + 1);
        if (rest.isEmpty())
            return HostPort{host, std::nullopt};
        bool ok = false;
        const int port = rest.startsWith(u':') ? rest.mid(1).toInt(&ok) : 0;
        if (ok && port >= 1 && port <= 65535)
            return HostPort{host, port};
        return HostPort{text, std::nullopt};
    }
    const qsizetype colon = text.lastIndexOf(u':');
    // More than one colon is a bare IPv6 address, which has no port.
    if (colon < 0 || text.indexOf(u':') != colon)
        return HostPort{text, std::nullopt};
    bool ok = false;
    const int port = QStringView(text).mid(colon + 1).toInt(&ok);
    if (ok && port >= 1 && port <= 65535)
        return HostPort{text.left(colon), port};
    return HostPort{text, std::nullopt};
}

bool isSafeHost(const QString &host)
{
    if (host.contains(u':')) {
        QHostAddress address;
        return !host.startsWith(u'-') && address.setAddress(host) && address.protocol() == QAbstractSocket::IPv6Protocol;
    }
    const qsizetype bytes = host.toUtf8().size();
    if (bytes < 1 || bytes > 253 || host.startsWith(u'-'))
        return false;
    for (QChar c : host) {
        if (!(c.isLetterOrNumber() || c.isMark() || c == u'.' || c == u'-' || c == u'_'))
            return false;
    }
    return true;
}

QList<NetworkShare> parseShareTable(const QString &text)
{
    QList<NetworkShare> shares;
    int dropped = 0;
    for (QStringView line : QStringView(text).split(u'\n', Qt::SkipEmptyParts)) {
        if (line.endsWith(u'\r'))
            line.chop(1);
        const qsizetype first = line.indexOf(u'|');
        if (first < 0 || line.left(first) != u"Disk")
            continue;
        const qsizetype second = line.indexOf(u'|', first + 1);
        const QStringView name = second < 0 ? line.mid(first + 1) : line.mid(first + 1, second - first - 1);
        if (name.isEmpty() || name.endsWith(u'$'))
            continue;
        if (!platform::isSafeChildName(name) || hasControlCharacter(name) || name.toUtf8().size() > 255
            || shares.size() >= kMaxShares) {
            ++dropped;
            continue;
        }
        shares.append(NetworkShare{name.toString()});
    }
    if (dropped > 0)
        qCInfo(lcSmbTools) << "left out" << dropped << "shares with unusable names or beyond" << kMaxShares;
    return shares;
}

QCoro::Task<std::optional<QList<NetworkShare>>> listSMBShares(QString host, QString user, QString password,
                                                              QString address, RunOptions limits)
{
    const HostPort target = splitHostPort(host);
    if (!isSafeHost(target.host))
        co_return std::nullopt;
    QStringList arguments{QStringLiteral("-L"), QStringLiteral("//") + target.host, QStringLiteral("-g"),
                          QStringLiteral("--timeout"), QStringLiteral("20")};
    if (target.port)
        arguments << QStringLiteral("-p") << QString::number(*target.port);
    QHostAddress parsed;
    if (!address.isEmpty() && parsed.setAddress(address))
        arguments << QStringLiteral("-I") << parsed.toString();
    else if (target.host.contains(u':'))
        arguments << QStringLiteral("-I") << target.host;

    RunOptions options;
    options.limit = limits.limit;
    options.maxOutput = limits.maxOutput;
    if (user.isEmpty()) {
        arguments << QStringLiteral("-N");
    } else {
        QString domain;
        qsizetype separator = user.indexOf(u'\\');
        if (separator < 0)
            separator = user.indexOf(u'/');
        if (separator >= 0) {
            domain = user.left(separator);
            user = user.mid(separator + 1);
        }
        if (user.isEmpty() || hasLineBreakOrNul(user) || hasLineBreakOrNul(domain) || hasLineBreakOrNul(password))
            co_return std::nullopt;
        // The sign-in is written whole before the tool starts: it must fit a pipe's buffer.
        if (user.size() + domain.size() + password.size() > kMaxSignInLength)
            co_return std::nullopt;
        if (password.startsWith(u' ') || password.startsWith(u'\t')) {
            // smbclient drops leading blanks of a password read from a file, but keeps them
            // when it reads the password from standard input; -U splits at "%".
            if (user.contains(u'%') || domain.contains(u'%'))
                co_return std::nullopt;
            arguments << QStringLiteral("-U") << user;
            if (!domain.isEmpty())
                arguments << QStringLiteral("-W") << domain;
            options.input = password.toUtf8() + '\n';
        } else {
            QByteArray file = "username = " + user.toUtf8() + "\npassword = " + password.toUtf8() + '\n';
            if (!domain.isEmpty())
                file += "domain = " + domain.toUtf8() + '\n';
            options.descriptor3 = file;
            arguments << QStringLiteral("-A") << QStringLiteral("/dev/fd/3");
        }
    }
    const std::optional<QString> output = co_await run(QStringLiteral("smbclient"), arguments, options);
    if (!output)
        co_return std::nullopt;
    co_return parseShareTable(*output);
}

} // namespace SmbTools
} // namespace wf
