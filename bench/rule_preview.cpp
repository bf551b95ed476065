// What one recomputation of the rule editor's preview costs: the preview of "name contains IMG
// and modified more than 30 days ago" over the listed items of a folder of 20,000 files, against
// find making the same judgement from the disk in the same run. Both sides must find the same
// names. Printed: the median of 5 warm runs of each side and the ratio. Target: at most 0.2.

#include "model/FileItemReader.h"
#include "platform/Paths.h"
#include "rules/RulePreview.h"

#include "BenchTiming.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QSet>

#include <cstdio>
#include <random>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace wf;
using Condition = FolderRule::Condition;

namespace {

constexpr int kFiles = 20'000;
constexpr qint64 kDay = 86'400;

QString makeFolder()
{
    const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/rule-preview-20000");
    const QString done = dir + QStringLiteral("/.made");
    if (QFile::exists(done))
        return dir;
    QDir(dir).removeRecursively();
    QDir().mkpath(dir);
    std::mt19937_64 random(20240512);
    const char *const words[] = {"IMG", "img", "Report", "notes", "scan", "Photo"};
    const char *const extensions[] = {".jpg", ".png", ".txt", ".pdf", ""};
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    const QByteArray folder = platform::nativePath(dir).value();
    for (int i = 0; i < kFiles; ++i) {
        const QByteArray name = QByteArray(words[random() % 6]) + '_' + QByteArray::number(i) + extensions[random() % 5];
        const QByteArray path = folder + '/' + name;
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0)
            continue;
        ::close(fd);
        // Whole days plus half a day, none on the 30th, so that find's day rounding and ours agree.
        qint64 days = qint64(random() % 120);
        if (days == 30)
            days = 29;
        const qint64 age = days * kDay + kDay / 2;
        const timespec times[2] = {{now - age, 0}, {now - age, 0}};
        ::utimensat(AT_FDCWD, path.constData(), times, 0);
    }
    QFile(done).open(QIODevice::WriteOnly);
    return dir;
}

QSet<QString> ours(const QList<FileItem> &items, const QString &folder)
{
    FolderRule rule(platform::fileUrl(folder),
                    {Condition::ofText(Condition::Type::nameContains, QStringLiteral("IMG")),
                     Condition::olderThan(30, FolderRule::DateBasis::modified)},
                    FolderRule::Action::moveToSubfolder(QStringLiteral("Old")));
    const RulePreview::Result result = RulePreview::compute(items, rule, QDateTime::currentDateTime());
    QSet<QString> names;
    for (const FileItem &item : result.taken)
        names.insert(item.name);
    return names;
}

QSet<QString> peer(const QString &folder)
{
    QProcess shell;
    shell.start(QStringLiteral("sh"), {QStringLiteral("-c"),
                                       QStringLiteral("find %1 -mindepth 1 -maxdepth 1 ! -name '.*' -iname '*IMG*' -mtime +30 -printf '%f\\n'")
                                           .arg(bench::shellQuoted(folder))});
    shell.waitForFinished(-1);
    QSet<QString> names;
    for (const QByteArray &line : shell.readAllStandardOutput().split('\n')) {
        if (!line.isEmpty())
            names.insert(QString::fromUtf8(line));
    }
    return names;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString folder = makeFolder();
    const FileItemReader::Listing listed = FileItemReader::listFolderNow(platform::fileUrl(folder), false, false);
    const QList<FileItem> items = listed.value_or(QList<FileItem>());
    std::vector<double> ourTimes, peerTimes;
    QSet<QString> ourNames, peerNames;
    for (int run = 0; run < 6; ++run) { // the first run warms the caches and is not counted
        QElapsedTimer timer;
        timer.start();
        ourNames = ours(items, folder);
        const double oursMs = bench::msSince(timer);
        timer.restart();
        peerNames = peer(folder);
        const double peerMs = bench::msSince(timer);
        if (run > 0) {
            ourTimes.push_back(oursMs);
            peerTimes.push_back(peerMs);
        }
    }
    if (ourNames != peerNames) {
        std::fprintf(stderr, "FAILED: the preview took %lld names, find %lld\n", qlonglong(ourNames.size()),
                     qlonglong(peerNames.size()));
        return 1;
    }
    const double ratio = bench::median(ourTimes) / bench::median(peerTimes);
    std::printf("rule preview over %d listed files, %lld taken\n", kFiles, qlonglong(ourNames.size()));
    std::printf("  preview: %8.2f ms\n  find:    %8.2f ms\n", bench::median(ourTimes), bench::median(peerTimes));
    std::printf("  ratio %.3f (target at most 0.2): %s\n", ratio, ratio <= 0.2 ? "met" : "NOT MET");
    return 0;
}
