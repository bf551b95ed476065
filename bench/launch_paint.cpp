// From exec to the first painted window: the real app, started on a fresh home with a folder as
// its argument (one of 3 files, one of 5,000 entries of many kinds), against a plain Qt program
// of the same window size that shows the same folder in a QTreeView over a QFileSystemModel.
// Both write the same marks of the "launch" category (platform/LaunchTrace.h); the times are
// read from them.
//
//   - exec to the first window painted (target: at most 2× the plain program), in wall time
//     and in the GUI thread's CPU time (which a busy machine does not stretch);
//   - the GUI thread's longest turn from the event loop's first turn for 7 s, the first
//     listing included (target: under 50 ms), in wall and in CPU time;
//   - resident memory when the first window is painted, and the peak within those 7 s;
//   - the app's own phases (medians of its marks), so that a slow launch shows where.
//
// Three launches: the everyday one (on a home where the app was launched before, the onboarding
// completed), the very first one, on an empty home, whose window carries the onboarding, and the
// first launch of a desktop session: an everyday launch on a session bus of its own, just
// started with the machine's session services (the desktop portal among them), which the
// program's first questions start. Offscreen, or on the display QT_QPA_PLATFORM names (e.g.
// xcb under Xvfb, with DISPLAY set). The first two run without a session bus.
//
// Each kind of launch on each folder, and at the end the verdict of every one of them.
//
//   bench/bench_launch_paint [runs]      (the folders are made once, under the build tree)
//
// The plain program is bench/peer_launch_paint (bench/peers/launch_paint.cpp), linked with Qt
// alone, so that its start carries none of the app's libraries.

#include "BenchFolders.h"
#include "BenchHome.h"
#include "BenchTiming.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QMap>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <tuple>
#include <vector>

#include <sys/prctl.h>

namespace {

using wf::bench::median;
using wf::bench::msSince;

constexpr double kRatioTarget = 2;
constexpr double kTurnTargetMs = 50;

/// A mark as the program wrote it: ms since its main(), and its GUI thread's CPU ms since exec.
struct Mark {
    double at = 0;
    double cpu = 0;
};

/// One launch, as its marks and the outside clock saw it.
struct Launch {
    QMap<QString, Mark> marks;
    double execToPainted = -1; ///< outside: exec until the painted mark was read
    double longestTurn = -1;
    double longestTurnCpu = -1;
    double rssAtPaintMB = 0;
    double peakMB = 0;
    int width = 0;
    int height = 0;

    double execToMain() const { return execToPainted - marks.value(QStringLiteral("first window painted")).at; }
    double execTo(const char *mark) const { return execToMain() + marks.value(QLatin1String(mark), {-1, -1}).at; }
    double cpuAt(const char *mark) const { return marks.value(QLatin1String(mark), {-1, -1}).cpu; }
};

double statusMB(qint64 pid, const char *field)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qsizetype(std::strlen(field))).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return 0;
}

/// Onboarding completed, as in every launch but the very first.
void completeOnboarding(const QTemporaryDir &home)
{
    const QString settings = home.path() + QStringLiteral("/config/com.fenwickery.wrenfold");
    QDir().mkpath(settings);
    QFile file(settings + QStringLiteral("/defaults.json"));
    if (file.open(QIODevice::WriteOnly))
        file.write(R"({"values":{"onboarding.completed.v1":{"bool":true},"onboarding.tourSeen.v1":{"bool":true}},"version":1})");
}

/// A session bus of one launch's own, with the machine's session services to start on demand;
/// no address when dbus-daemon is missing or did not start.
class SessionBus
{
public:
    SessionBus()
    {
        m_daemon.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
        m_daemon.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                                        QStringLiteral("--print-address=1")});
        if (!m_daemon.waitForStarted(5000))
            return;
        QElapsedTimer waited;
        waited.start();
        while (!m_daemon.canReadLine() && waited.elapsed() < 5000)
            m_daemon.waitForReadyRead(100);
        address = QString::fromUtf8(m_daemon.readLine()).trimmed();
    }
    ~SessionBus()
    {
        // What the bus started (the portals) goes with it: they lose their bus and leave.
        m_daemon.terminate();
        m_daemon.waitForFinished(3000);
    }
    SessionBus(const SessionBus &) = delete;
    SessionBus &operator=(const SessionBus &) = delete;

    QString address;

private:
    QProcess m_daemon;
};

/// Starts `program` on `home` and reads its marks until it reports its longest turn, then asks
/// it to quit (as a session's end does, so that it keeps what it saves) and waits for that;
/// none when it never gets that far.
std::optional<Launch> launch(const QString &program, const QStringList &arguments, const QTemporaryDir &home,
                             const QString &busAddress = QString())
{
    QProcessEnvironment env = wf::bench::freshHomeEnvironment(home);
    if (!busAddress.isEmpty())
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), busAddress);
    env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("com.fenwickery.wrenfold.launch.debug=true"));
    env.remove(QStringLiteral("QT_MESSAGE_PATTERN"));

    static const QRegularExpression markLine(QStringLiteral(R"(com\.fenwickery\.wrenfold\.launch:\s+([0-9.]+) ms \(cpu\s+([0-9.]+)\) (.*))"));
    static const QRegularExpression longestLine(QStringLiteral(R"(^longest GUI-thread turn ([0-9.]+) ms .* longest in CPU ([0-9.]+) ms)"));
    static const QRegularExpression windowLine(QStringLiteral(R"(opened window .* (\d+)x(\d+)$)"));

    QProcess process;
    process.setProcessEnvironment(env);
    QElapsedTimer timer;
    timer.start();
    // The marks come on standard error: waiting on the default channel (standard output)
    // woke only at each 50 ms timeout, which rounded every time read from outside up to it.
    process.setReadChannel(QProcess::StandardError);
    process.start(program, arguments);
    process.waitForStarted(10000);
    Launch result;
    QByteArray pending;
    QByteArray all;
    bool done = false;
    while (!done && timer.elapsed() < 30000) {
        const bool running = process.state() == QProcess::Running && process.waitForReadyRead(50);
        const QByteArray read = process.readAllStandardError();
        const double readAt = msSince(timer);
        pending += read;
        all += read;
        qsizetype newline;
        while ((newline = pending.indexOf('\n')) >= 0) {
            const QString line = QString::fromUtf8(pending.left(newline)).trimmed();
            pending.remove(0, newline + 1);
            if (const QRegularExpressionMatch window = windowLine.match(line); window.hasMatch()) {
                result.width = window.captured(1).toInt();
                result.height = window.captured(2).toInt();
            }
            const QRegularExpressionMatch mark = markLine.match(line);
            if (!mark.hasMatch())
                continue;
            const QString what = mark.captured(3);
            if (!result.marks.contains(what))
                result.marks.insert(what, {mark.captured(1).toDouble(), mark.captured(2).toDouble()});
            if (what == u"first window painted") {
                result.execToPainted = readAt;
                result.rssAtPaintMB = statusMB(process.processId(), "VmRSS:");
            }
            if (const QRegularExpressionMatch longest = longestLine.match(what); longest.hasMatch()) {
                result.longestTurn = longest.captured(1).toDouble();
                result.longestTurnCpu = longest.captured(2).toDouble();
                result.peakMB = statusMB(process.processId(), "VmHWM:");
                done = true;
            }
        }
        if (!running && process.state() != QProcess::Running)
            break;
    }
    process.terminate();
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished(5000);
    }
    if (result.execToPainted < 0 || result.longestTurn < 0) {
        std::fprintf(stderr, "%s never painted or never reported its turns:\n%s\n", qPrintable(program), all.constData());
        return std::nullopt;
    }
    return result;
}

double medianOf(const std::vector<Launch> &launches, const std::function<double(const Launch &)> &value)
{
    std::vector<double> values;
    for (const Launch &one : launches)
        values.push_back(value(one));
    return median(values);
}

/// The app's marks in the order they came, at their median times; a launch step's length
/// ("step NAME took N ms", "task …") where its median is a millisecond or more.
void printPhases(const std::vector<Launch> &ours)
{
    static const QRegularExpression stepMark(QStringLiteral(R"(^((?:step|task) \S+) took ([0-9.]+) ms$)"));
    QMap<QString, std::vector<double>> at, cpu, took;
    for (const Launch &one : ours) {
        for (auto it = one.marks.cbegin(); it != one.marks.cend(); ++it) {
            QString key = it.key();
            if (const QRegularExpressionMatch step = stepMark.match(key); step.hasMatch()) {
                key = step.captured(1);
                took[key].push_back(step.captured(2).toDouble());
            } else if (key.startsWith(u"longest") || key.contains(u"turn of up to")) {
                continue;
            }
            at[key].push_back(it.value().at);
            cpu[key].push_back(it.value().cpu);
        }
    }
    struct Phase {
        double at;
        double cpu;
        QString what;
        bool operator<(const Phase &other) const { return at < other.at; }
    };
    std::vector<Phase> phases;
    for (auto it = at.cbegin(); it != at.cend(); ++it) {
        if (it.value().size() != ours.size())
            continue;
        QString what = it.key();
        if (took.contains(it.key())) {
            const double length = median(took.value(it.key()));
            if (length < 1)
                continue;
            what += QStringLiteral(" took %1 ms").arg(length, 0, 'f', 1);
        }
        phases.push_back({median(it.value()), median(cpu.value(it.key())), what});
    }
    std::sort(phases.begin(), phases.end());
    std::printf("  wrenfold's phases, medians: ms since main(), and the GUI thread's CPU ms since exec\n");
    for (const Phase &phase : phases)
        std::printf("    %8.1f  %8.1f  %s\n", phase.at, phase.cpu, qPrintable(phase.what));
}

/// The runs of one kind of launch, the app and the plain program taking turns, each on a home
/// of its own: the very first launch on an empty one, the everyday launch on a home where the
/// onboarding was completed and the app was launched once before (its settings, caches, index
/// and launcher icon written).
/// One kind of launch's verdict, for the summary at the end.
struct Verdict {
    QString what;
    double ratio = 0;
    double turn = 0;
};

bool compare(const char *title, const QString &folder, int runs, bool firstRun, bool newSession, std::vector<Verdict> &verdicts)
{
    const QString appPath = QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/wrenfold");
    const QString peerPath = QCoreApplication::applicationDirPath() + QStringLiteral("/peer_launch_paint");
    std::vector<Launch> ours, peers;
    for (int i = 0; i < runs; ++i) {
        QTemporaryDir home;
        if (!firstRun) {
            completeOnboarding(home);
            if (!launch(appPath, {folder}, home))
                return false;
        }
        std::optional<SessionBus> appBus, peerBus;
        if (newSession) {
            appBus.emplace();
            if (appBus->address.isEmpty()) {
                std::fprintf(stderr, "no session bus could be started\n");
                return false;
            }
        }
        const std::optional<Launch> app = launch(appPath, {folder}, home, appBus ? appBus->address : QString());
        appBus.reset();
        if (!app)
            return false;
        const QStringList peerArguments{folder, QString::number(app->width ? app->width : 760),
                                        QString::number(app->height ? app->height : 760)};
        QTemporaryDir peerHome;
        if (newSession)
            peerBus.emplace();
        const std::optional<Launch> peer = launch(peerPath, peerArguments, peerHome, peerBus ? peerBus->address : QString());
        if (!peer)
            return false;
        ours.push_back(*app);
        peers.push_back(*peer);
    }
    // The median with the runs' spread: a shared machine stretches some launches.
    const auto cell = [](const std::vector<Launch> &launches, const std::function<double(const Launch &)> &value) {
        std::vector<double> values;
        for (const Launch &one : launches)
            values.push_back(value(one));
        const auto [low, high] = std::minmax_element(values.cbegin(), values.cend());
        return QStringLiteral("%1 (%2–%3)").arg(median(values), 6, 'f', 1).arg(*low, 0, 'f', 1).arg(*high, 0, 'f', 1);
    };
    const auto row = [&](const char *what, const std::function<double(const Launch &)> &value, const char *unit) {
        std::printf("  %-44s %-24s %s  %-24s %s\n", what, qPrintable(cell(ours, value)), unit, qPrintable(cell(peers, value)), unit);
    };
    std::printf("%s, window %dx%d, median (min–max) of %d runs:\n", title, ours.front().width, ours.front().height, runs);
    std::printf("  %-44s %-27s  %-27s\n", "", "wrenfold", "plain Qt");
    row("exec to main()", [](const Launch &l) { return l.execToMain(); }, "ms");
    row("exec to the first window shown", [](const Launch &l) { return l.execTo("first window shown"); }, "ms");
    row("exec to the first window painted", [](const Launch &l) { return l.execToPainted; }, "ms");
    row("  the GUI thread's CPU until then", [](const Launch &l) { return l.cpuAt("first window painted"); }, "ms");
    row("exec to the first listing shown", [](const Launch &l) { return l.execTo("first listing applied"); }, "ms");
    row("longest GUI-thread turn in the first 7 s", [](const Launch &l) { return l.longestTurn; }, "ms");
    row("  the longest in CPU time", [](const Launch &l) { return l.longestTurnCpu; }, "ms");
    row("resident at the first paint", [](const Launch &l) { return l.rssAtPaintMB; }, "MB");
    row("peak resident in the first 7 s", [](const Launch &l) { return l.peakMB; }, "MB");
    printPhases(ours);
    const auto painted = [](const Launch &l) { return l.execToPainted; };
    const auto paintedCpu = [](const Launch &l) { return l.cpuAt("first window painted"); };
    const double ratio = medianOf(ours, painted) / medianOf(peers, painted);
    const double cpuRatio = medianOf(ours, paintedCpu) / medianOf(peers, paintedCpu);
    const double turn = medianOf(ours, [](const Launch &l) { return l.longestTurn; });
    std::vector<double> pairRatios;
    for (std::size_t i = 0; i < ours.size(); ++i)
        pairRatios.push_back(painted(ours.at(i)) / painted(peers.at(i)));
    std::printf("  first paint, wrenfold / plain Qt:  %5.2f× in wall time, %5.2f× in CPU time (target at most %.0f×)%s\n", ratio,
                cpuRatio, kRatioTarget, ratio <= kRatioTarget ? "" : "  ✗");
    std::printf("    each run's pair: %.2f× to %.2f×\n", *std::min_element(pairRatios.cbegin(), pairRatios.cend()),
                *std::max_element(pairRatios.cbegin(), pairRatios.cend()));
    std::printf("  longest GUI-thread turn:           %5.1f ms (target under %.0f)%s\n\n", turn, kTurnTargetMs,
                turn < kTurnTargetMs ? "" : "  ✗");
    verdicts.push_back({QString::fromUtf8(title), ratio, turn});
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    struct Folder {
        const char *name;
        QString path;
    };
    const Folder folders[] = {
        {"3 files", wf::bench::makeFolder(QStringLiteral("launch-paint-3"), 3, false)},
        {"5,000 entries", wf::bench::makeFolder(QStringLiteral("launch-paint-5000"), 5000, true)},
    };
    std::fflush(stdout);
    std::vector<Verdict> verdicts;
    for (const Folder &folder : folders) {
        const QByteArray name(folder.name);
        for (const auto &[kind, firstRun, newSession] : {std::tuple{"everyday launch", false, false},
                                                          {"first launch (onboarding)", true, false},
                                                          {"first launch of a desktop session", false, true}}) {
            const QByteArray title = QByteArray(kind) + ", " + name;
            if (!compare(title.constData(), folder.path, runs, firstRun, newSession, verdicts))
                return 1;
            std::fflush(stdout);
        }
    }
    const bool met = std::all_of(verdicts.cbegin(), verdicts.cend(),
                                 [](const Verdict &v) { return v.ratio <= kRatioTarget && v.turn < kTurnTargetMs; });
    std::printf("verdict: first paint at most %.0f× the plain program, longest turn under %.0f ms, in every launch: %s\n",
                kRatioTarget, kTurnTargetMs, met ? "met" : "missed");
    for (const Verdict &v : verdicts)
        std::printf("  %-52s %5.2f×  %5.1f ms%s\n", qPrintable(v.what), v.ratio, v.turn,
                    v.ratio <= kRatioTarget && v.turn < kTurnTargetMs ? "" : "  ✗");
    return 0;
}
