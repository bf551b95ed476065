// What one folder-rules pass costs: listing a folder of 100,000 files and matching three
// rules, against find (and getfattr for the tag rule, which find cannot test) doing the same
// work in the same run.
//
// The folder is made once under the build tree: names of mixed case, 1% not UTF-8, the
// extensions pdf, jpg, png, txt, zip and none, sizes 0 to 3 MB (sparse, by truncate), times
// spread over two years with none within an hour of the 30-day limit, 2% tagged "Work".
// Rules: pdf and modified more than 30 days ago; "invoice" in the name and larger than 1 MB;
// images tagged Work. Both sides must find the same names. Printed: the median of 5 warm runs
// of each side, the matching alone, and the ratio. Target: at most 2.0.
//
// The suggestion case: a pane shows a folder of 100,000, then 300,000 files all older than 90
// days, and its pass runs to the island's "This folder can tidy itself"; every turn of the GUI
// thread from the pass's start to the notice is timed, against find counting the same stale
// files in the same run. Printed: min/median/max over 5 runs of the longest turn and of the
// pass's wall time. Target: no turn over 16 ms.
//
//   bench/bench_rules_pass [match|suggest]   (both by default)

#include "browser/BrowserState.h"
#include "model/FileItemReader.h"
#include "platform/Paths.h"
#include "rules/FolderRulesService.h"
#include "ui/IslandNoticeService.h"

#include "BenchServices.h"
#include "BenchTiming.h"

#include <QCoro/QCoroTask>

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QSet>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtWidgets/QApplication>

#include <cstdio>
#include <random>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

using namespace wf;
using Condition = FolderRule::Condition;
using Action = FolderRule::Action;

namespace {

constexpr int kFiles = 100'000;
constexpr qint64 kDay = 86'400;

QString makeRulesFolder()
{
    const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/rules-pass-100000");
    const QString done = dir + QStringLiteral("/.made");
    if (QFile::exists(done))
        return dir;
    std::printf("making %d files in %s …\n", kFiles, qPrintable(dir));
    std::fflush(stdout);
    QDir(dir).removeRecursively();
    QDir().mkpath(dir);
    std::mt19937_64 random(20240512);
    const char *const extensions[] = {".pdf", ".jpg", ".png", ".txt", ".zip", ""};
    const char *const words[] = {"Report", "invoice", "INVOICE", "Photo", "notes", "InVoice", "scan"};
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    const QByteArray folder = platform::nativePath(dir).value();
    for (int i = 0; i < kFiles; ++i) {
        QByteArray name = QByteArray(words[random() % 7]) + '-' + QByteArray::number(i);
        if (i % 100 == 0)
            name += "-caf\xe9"; // not UTF-8
        name += extensions[random() % 6];
        const QByteArray path = folder + '/' + name;
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0)
            continue;
        if (::ftruncate(fd, off_t(random() % 3'000'001)) != 0)
            std::perror("ftruncate");
        ::close(fd);
        qint64 age = qint64(random() % (730 * kDay));
        if (std::llabs(age - 30 * kDay) < 3600)
            age += 7200; // never near the limit
        const timespec times[2] = {{now - age, 0}, {now - age, 0}};
        ::utimensat(AT_FDCWD, path.constData(), times, 0);
        if (random() % 50 == 0) {
            const QByteArray tags = random() % 2 ? "Work" : "Red,Work";
            ::setxattr(path.constData(), "user.xdg.tags", tags.constData(), size_t(tags.size()), 0);
        }
    }
    QFile(done).open(QIODevice::WriteOnly);
    return dir;
}

QList<FolderRule> threeRules(const QString &folder)
{
    FolderRule pdfs;
    pdfs.id = QStringLiteral("pdfs");
    pdfs.folderPath = folder;
    pdfs.conditions = {Condition::ofText(Condition::Type::fileExtension, QStringLiteral("pdf")),
                       Condition::olderThan(30, FolderRule::DateBasis::modified)};
    pdfs.action = Action::moveToSubfolder(QStringLiteral("Old"));
    FolderRule invoices = pdfs;
    invoices.id = QStringLiteral("invoices");
    invoices.conditions = {Condition::ofText(Condition::Type::nameContains, QStringLiteral("invoice")), Condition::largerThan(1)};
    FolderRule tagged = pdfs;
    tagged.id = QStringLiteral("tagged");
    tagged.conditions = {Condition::ofKind(KindFilter::images), Condition::ofText(Condition::Type::hasTag, QStringLiteral("Work"))};
    return {pdfs, invoices, tagged};
}

QSet<QByteArray> ourPass(const QString &folder, double &matchingMs)
{
    const FileItemReader::Listing listed = FileItemReader::listFolderNow(platform::fileUrl(folder), false, false);
    QElapsedTimer timer;
    timer.start();
    const QList<FolderRulesService::Match> matches = FolderRulesService::matches(threeRules(folder), listed.value_or(QList<FileItem>()),
                                                                                 QDateTime::currentDateTimeUtc());
    matchingMs = bench::msSince(timer);
    QSet<QByteArray> names;
    for (const FolderRulesService::Match &match : matches) {
        for (const FileItem &item : match.items)
            names.insert(platform::nativePath(platform::lastPathComponent(platform::localPathOrEmpty(item.url))).value_or(QByteArray()));
    }
    return names;
}

QByteArray runShell(const QString &command)
{
    QProcess shell;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    shell.setProcessEnvironment(environment);
    shell.start(QStringLiteral("sh"), {QStringLiteral("-c"), command});
    shell.waitForFinished(-1);
    return shell.readAllStandardOutput();
}

QSet<QByteArray> peerPass(const QString &folder)
{
    const QString dir = bench::shellQuoted(folder);
    const QByteArray found = runShell(
        QStringLiteral("find %1 -mindepth 1 -maxdepth 1 ! -name '.*' \\( \\( -iname '*.pdf' -mmin +43200 \\) -o \\( -iname '*invoice*' "
                       "-size +1000000c \\) \\) -printf '%f\\n'; "
                       "find %1 -mindepth 1 -maxdepth 1 ! -name '.*' \\( -iname '*.jpg' -o -iname '*.png' \\) -print0 "
                       "| xargs -0 getfattr -h --absolute-names -n user.xdg.tags 2>/dev/null")
            .arg(dir));
    QSet<QByteArray> names;
    QByteArray file;
    for (const QByteArray &line : found.split('\n')) {
        if (line.startsWith("# file: ")) {
            file = line.mid(8);
        } else if (line.startsWith("user.xdg.tags=")) {
            const QByteArray value = line.mid(15, line.size() - 16);
            if (value.split(',').contains("Work"))
                names.insert(file.mid(file.lastIndexOf('/') + 1));
        } else if (!line.isEmpty()) {
            names.insert(line);
        }
    }
    return names;
}

/// A folder of `count` empty files, every one last changed 100 to 500 days ago.
QString makeStaleFolder(int count)
{
    const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/rules-stale-%1").arg(count);
    const QString done = dir + QStringLiteral("/.made");
    if (QFile::exists(done))
        return dir;
    std::printf("making %d old files in %s …\n", count, qPrintable(dir));
    std::fflush(stdout);
    QDir(dir).removeRecursively();
    QDir().mkpath(dir);
    std::mt19937_64 random(20240601);
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    const QByteArray folder = platform::nativePath(dir).value();
    for (int i = 0; i < count; ++i) {
        const QByteArray path = folder + "/old-" + QByteArray::number(i) + ".txt";
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0)
            continue;
        ::close(fd);
        const qint64 age = 100 * kDay + qint64(random() % (400 * kDay));
        const timespec times[2] = {{now - age, 0}, {now - age, 0}};
        ::utimensat(AT_FDCWD, path.constData(), times, 0);
    }
    QFile(done).open(QIODevice::WriteOnly);
    return dir;
}

struct Spread {
    std::vector<double> values;
    void print(const char *what) const
    {
        std::vector<double> sorted = values;
        std::sort(sorted.begin(), sorted.end());
        std::printf("  %-28s min %8.1f  median %8.1f  max %8.1f ms\n", what, sorted.front(), bench::median(sorted), sorted.back());
    }
};

/// One pass of `pane` on the app's rules service, timed turn by turn until it ends; whether
/// it showed the suggestion.
bool suggestionPass(BrowserState &pane, bench::GuiStalls &stalls, double &wallMs)
{
    FolderRulesService::resetSharedForTesting(); // a new run: the folder was not offered yet
    IslandNoticeService::shared().dismissNotice();
    bool done = false;
    QElapsedTimer timer;
    timer.start();
    // Started from the event loop, so that the part the pass runs at once is timed as a turn.
    QTimer::singleShot(0, &pane, [&pane, &done] {
        [](QPointer<BrowserState> shown, bool *finished) -> QCoro::Task<> {
            co_await FolderRulesService::shared().runPass(shown, false);
            *finished = true;
        }(&pane, &done);
    });
    bench::runEventsUntil([&] { return done; }, stalls);
    wallMs = bench::msSince(timer);
    const std::optional<IslandNoticeService::Notice> &shown = IslandNoticeService::shared().notice();
    return shown && shown->title == QStringLiteral("This folder can tidy itself");
}

int suggestionCase(int count)
{
    const QString folder = makeStaleFolder(count);
    BrowserState pane(platform::fileUrl(folder));
    pane.load();
    bench::GuiStalls loading;
    bench::runEventsUntil([&] { return !pane.isLoading() && pane.items().size() >= count; }, loading);
    Spread longest, wall, peer;
    for (int run = 0; run < 6; ++run) { // the first run warms the caches and is not counted
        bench::GuiStalls stalls;
        double wallMs = 0;
        if (!suggestionPass(pane, stalls, wallMs)) {
            std::fprintf(stderr, "FAILED: no suggestion for a folder of %d old files\n", count);
            return 1;
        }
        QElapsedTimer timer;
        timer.start();
        const QByteArray counted = runShell(QStringLiteral("find %1 -mindepth 1 -maxdepth 1 -type f ! -name '.*' -mtime +90 | wc -l")
                                                .arg(bench::shellQuoted(folder)));
        const double peerMs = bench::msSince(timer);
        if (counted.trimmed().toInt() != count) {
            std::fprintf(stderr, "FAILED: find counted %s of %d\n", counted.trimmed().constData(), count);
            return 1;
        }
        if (run == 0)
            continue;
        longest.values.push_back(stalls.longestMs);
        wall.values.push_back(wallMs);
        peer.values.push_back(peerMs);
    }
    std::printf("suggestion pass over %d old files\n", count);
    longest.print("longest GUI turn");
    wall.print("pass to the notice");
    peer.print("find -mtime +90 | wc -l");
    bench::verdict("no GUI turn over 16 ms", *std::max_element(longest.values.begin(), longest.values.end()) <= 16);
    return 0;
}

} // namespace

int matchCase()
{
    const QString folder = makeRulesFolder();
    std::vector<double> ours, peer, matching;
    QSet<QByteArray> ourNames, peerNames;
    for (int run = 0; run < 6; ++run) { // the first run warms the caches and is not counted
        QElapsedTimer timer;
        timer.start();
        double matchingMs = 0;
        ourNames = ourPass(folder, matchingMs);
        const double oursMs = bench::msSince(timer);
        timer.restart();
        peerNames = peerPass(folder);
        const double peerMs = bench::msSince(timer);
        if (run > 0) {
            ours.push_back(oursMs);
            peer.push_back(peerMs);
            matching.push_back(matchingMs);
        }
    }
    if (ourNames != peerNames) {
        std::fprintf(stderr, "FAILED: the pass found %lld names, find and getfattr %lld; %lld only ours, %lld only theirs\n",
                     qlonglong(ourNames.size()), qlonglong(peerNames.size()), qlonglong((ourNames - peerNames).size()),
                     qlonglong((peerNames - ourNames).size()));
        return 1;
    }
    const double ratio = bench::median(ours) / bench::median(peer);
    std::printf("rules pass over %d files, %lld matched\n", kFiles, qlonglong(ourNames.size()));
    std::printf("  ours (list + match): %8.1f ms   (matching alone %.1f ms)\n", bench::median(ours), bench::median(matching));
    std::printf("  find + getfattr:     %8.1f ms\n", bench::median(peer));
    std::printf("  ratio %.2f (target at most 2.0): %s\n", ratio, ratio <= 2.0 ? "met" : "NOT MET");
    return 0;
}

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The service's journals and history go to a home of this run's own.
    QTemporaryDir home;
    qputenv("HOME", QFile::encodeName(home.path()));
    for (const char *variable : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"})
        qunsetenv(variable);
    QApplication app(argc, argv);
    bench::BenchServices services;
    const QString which = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    int failed = 0;
    if (which.isEmpty() || which == QStringLiteral("match"))
        failed |= matchCase();
    if (which.isEmpty() || which == QStringLiteral("suggest")) {
        for (const int count : {100'000, 300'000})
            failed |= suggestionCase(count);
    }
    FolderRulesService::resetSharedForTesting();
    return failed;
}
