#include "platform/ThumbnailerRunner.h"

#include "platform/ExecLine.h"
#include "platform/FileSystemCalls.h"
#include "platform/FileUri.h"
#include "platform/KeyFile.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/ThreadPools.h"
#include "platform/ThumbnailGenerator.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QSet>
#include <QtCore/QStandardPaths>

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroProcess>

#include <atomic>

#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

namespace wf::platform {

namespace {

WF_DEFINE_LOG(lcThumbnailer, "thumbnails.runner")

const QString kGroup = QStringLiteral("Thumbnailer Entry");
constexpr rlim_t kAddressSpace = rlim_t(1) << 30;
constexpr rlim_t kCpuSeconds = 20;
constexpr int kNice = 10;

std::atomic<qint64> &killTimeoutMs()
{
    static std::atomic<qint64> ms{10'000};
    return ms;
}

QStringList dataDirs()
{
    QStringList dirs;
    QString home = qEnvironmentVariable("XDG_DATA_HOME");
    if (!home.startsWith(u'/'))
        home = qEnvironmentVariable("HOME") + QStringLiteral("/.local/share");
    dirs.append(home);
    QString system = qEnvironmentVariable("XDG_DATA_DIRS");
    if (system.isEmpty())
        system = QStringLiteral("/usr/local/share:/usr/share");
    for (const QString &dir : system.split(u':', Qt::SkipEmptyParts))
        if (dir.startsWith(u'/'))
            dirs.append(dir);
    return dirs;
}

bool programExists(const QString &program)
{
    if (program.isEmpty())
        return false;
    if (program.contains(u'/'))
        return QFileInfo(program).isExecutable() && QFileInfo(program).isFile();
    return !QStandardPaths::findExecutable(program).isEmpty();
}

/// Removes the private folder of one run and what the program left in it (never following
/// a link: the input is one).
void removeScratch(const QString &dir)
{
    QDir folder(dir);
    for (const QString &name : folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        if (const std::optional<QByteArray> native = nativePath(dir + u'/' + name))
            if (::unlink(native->constData()) != 0)
                QDir(dir + u'/' + name).removeRecursively();
    }
    if (const std::optional<QByteArray> native = nativePath(dir))
        ::rmdir(native->constData());
}

} // namespace

QList<ThumbnailerRunner::Thumbnailer> ThumbnailerRunner::installed()
{
    QList<Thumbnailer> found;
    QSet<QString> seen;
    for (const QString &base : dataDirs()) {
        const QString dir = base + QStringLiteral("/thumbnailers");
        const QStringList names = QDir(dir).entryList({QStringLiteral("*.thumbnailer")}, QDir::Files | QDir::Readable, QDir::Name);
        for (const QString &name : names) {
            if (seen.contains(name))
                continue;
            seen.insert(name);
            const std::optional<QByteArray> native = nativePath(dir + u'/' + name);
            const std::optional<QByteArray> text = native ? readRegularFile(*native, 64 * 1024) : std::nullopt;
            if (!text)
                continue;
            const KeyFile file = KeyFile::parse(*text);
            const std::optional<QString> exec = file.value(kGroup, QStringLiteral("Exec"));
            if (!exec)
                continue;
            const std::optional<QStringList> words = splitExec(*exec);
            const QString tryExec = file.value(kGroup, QStringLiteral("TryExec")).value_or(QString());
            if (!words || words->isEmpty() || !programExists(tryExec.isEmpty() ? words->first() : tryExec)
                || !programExists(words->first()))
                continue;
            found.append({dir + u'/' + name, *exec, file.list(kGroup, QStringLiteral("MimeType"))});
        }
    }
    return found;
}

std::optional<ThumbnailerRunner::Thumbnailer> ThumbnailerRunner::choose(const QList<Thumbnailer> &installed,
                                                                        const QString &mimeType,
                                                                        const QStringList &ancestors)
{
    for (const Thumbnailer &entry : installed)
        if (entry.mimeTypes.contains(mimeType))
            return entry;
    for (const QString &ancestor : ancestors)
        for (const Thumbnailer &entry : installed)
            if (entry.mimeTypes.contains(ancestor))
                return entry;
    return std::nullopt;
}

std::optional<QStringList> ThumbnailerRunner::substitute(const QString &exec, int pixels, const QByteArray &uri,
                                                         const QString &input, const QString &output)
{
    const std::optional<QStringList> words = splitExec(exec);
    if (!words || words->isEmpty())
        return std::nullopt;
    QStringList result;
    for (const QString &word : *words) {
        QString out;
        for (qsizetype i = 0; i < word.size(); ++i) {
            if (word.at(i) != u'%' || i + 1 == word.size()) {
                out += word.at(i);
                continue;
            }
            switch (word.at(++i).unicode()) {
            case u's': out += QString::number(pixels); break;
            case u'u': out += QString::fromUtf8(uri); break;
            case u'i': out += input; break;
            case u'o': out += output; break;
            case u'%': out += u'%'; break;
            default: break; // an unknown field code is dropped, as desktop entries do
            }
        }
        result.append(out);
    }
    return result;
}

std::chrono::milliseconds ThumbnailerRunner::killTimeout()
{
    return std::chrono::milliseconds(killTimeoutMs().load());
}

void ThumbnailerRunner::setKillTimeoutForTesting(std::chrono::milliseconds timeout)
{
    killTimeoutMs().store(timeout.count());
}

QCoro::Task<std::optional<QImage>> ThumbnailerRunner::run(CommandBuilder build, QString path, int pixels, CancelToken token)
{
    if (token.isCancelled())
        co_return std::nullopt;
    const QString scratch = scratchDir();
    const std::optional<QByteArray> target = nativePath(path);
    if (scratch.isEmpty() || !target)
        co_return std::nullopt;
    QByteArray pattern = *nativePath(scratch + QStringLiteral("/thumbnail-XXXXXX"));
    if (::mkdtemp(pattern.data()) == nullptr) {
        qCWarning(lcThumbnailer) << "cannot make a private folder under" << scratch;
        co_return std::nullopt;
    }
    const QString dir = pathFromNative(pattern);
    // The link keeps the extension, which some programs go by; its own name is plain ASCII, so
    // any name (not UTF-8, starting with "-", holding quotes) reaches the program intact.
    const QString suffix = QFileInfo(path).suffix();
    bool plainSuffix = !suffix.isEmpty() && suffix.size() <= 16;
    for (const QChar c : suffix)
        plainSuffix = plainSuffix && c.unicode() < 128 && c.isLetterOrNumber();
    const QString input = dir + QStringLiteral("/input") + (plainSuffix ? u'.' + suffix : QString());
    const QString output = dir + QStringLiteral("/output.png");
    if (::symlink(target->constData(), nativePath(input)->constData()) != 0) {
        removeScratch(dir);
        co_return std::nullopt;
    }
    const QStringList words = build(input, output);
    std::optional<QImage> image;
    if (!words.isEmpty() && !token.isCancelled()) {
        QProcess process;
        process.setProgram(words.first());
        process.setArguments(words.mid(1));
        process.setStandardInputFile(QProcess::nullDevice());
        process.setStandardOutputFile(QProcess::nullDevice());
        process.setStandardErrorFile(QProcess::nullDevice());
        process.setChildProcessModifier([] {
            ::setpgid(0, 0);
            ::setpriority(PRIO_PROCESS, 0, kNice);
            const rlimit space{kAddressSpace, kAddressSpace};
            ::setrlimit(RLIMIT_AS, &space);
            const rlimit cpu{kCpuSeconds, kCpuSeconds};
            ::setrlimit(RLIMIT_CPU, &cpu);
        });
        auto coroutines = qCoro(process);
        QCoro::Task<bool> starting = coroutines.start();
        const bool started = co_await starting;
        if (started) {
            const qint64 pid = process.processId();
            QCoro::Task<bool> finishing = coroutines.waitForFinished(killTimeout());
            bool finished = co_await finishing;
            if (!finished) {
                qCInfo(lcThumbnailer) << "killing" << words.first() << "after" << killTimeout().count() << "ms";
                // The group goes whole: a script's children would otherwise run on. The
                // process is not reaped yet, so its group is still its own.
                ::kill(-pid_t(pid), SIGKILL);
                QCoro::Task<bool> reaping = coroutines.waitForFinished(std::chrono::milliseconds(5000));
                finished = co_await reaping;
            } else if (process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0 && !token.isCancelled()) {
                QFuture<QImage> read = ThreadPools::run(ThreadPools::userInitiated(), [output, pixels] { return readThumbnailImage(output, pixels); });
                QFuture<void> readDone(read);
                co_await readDone;
                if (read.resultCount() > 0 && !read.result().isNull())
                    image = read.result();
            }
        }
    }
    QFuture<void> removed = ThreadPools::run(ThreadPools::userInitiated(), [dir] { removeScratch(dir); });
    co_await removed;
    co_return image;
}

} // namespace wf::platform
