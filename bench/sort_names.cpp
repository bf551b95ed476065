// Sorting 100,000 names by the name key (collation keys computed once per name) against
// GNU `sort -V` in the C.UTF-8 locale on the same names. Prints both times and the ratio;
// the goal is under 150 ms and a ratio below 1.0.

#include "model/FileItem.h"
#include "model/SortKey.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QProcess>
#include <QtCore/QRandomGenerator>
#include <QtCore/QTemporaryFile>

#include <algorithm>
#include <cstdio>

namespace {

constexpr int kNames = 100'000;
constexpr int kRuns = 5;

QList<wf::FileItem> generatedItems()
{
    const QStringList words{
        QStringLiteral("Report"), QStringLiteral("photo"),    QStringLiteral("\u00c9lan"),   QStringLiteral("caf\u00e9"),
        QStringLiteral("Z\u00fcrich"), QStringLiteral("na\u00efve"), QStringLiteral("IMG"),  QStringLiteral("scan"),
        QStringLiteral("\u00c5ngstr\u00f6m"), QStringLiteral("r\u00e9sum\u00e9"), QStringLiteral("DATA"),
        QStringLiteral("notes"), QStringLiteral("Budget"), QStringLiteral("stra\u00dfe"), QStringLiteral("\u00e9t\u00e9"),
        QStringLiteral("Invoice"), QStringLiteral("draft"), QStringLiteral("Mix"), QStringLiteral("ol\u00e1"),
    };
    const QStringList extensions{QStringLiteral(".jpg"), QStringLiteral(".PDF"), QStringLiteral(".txt"), QStringLiteral(""),
                                 QStringLiteral(".tar.gz"), QStringLiteral(".md")};
    QRandomGenerator random(20240501);
    QList<wf::FileItem> items;
    items.reserve(kNames);
    for (int i = 0; i < kNames; ++i) {
        QString name = words[random.bounded(words.size())];
        if (random.bounded(2))
            name += QLatin1Char(' ') + words[random.bounded(words.size())].toLower();
        name += (random.bounded(2) ? QStringLiteral("_") : QStringLiteral(" ")) + QString::number(random.bounded(100000));
        if (random.bounded(3) == 0)
            name += QLatin1Char('-') + QString::number(random.bounded(1000));
        name += extensions[random.bounded(extensions.size())];
        wf::FileItem item;
        item.url = QUrl::fromLocalFile(QStringLiteral("/bench/") + name);
        item.name = name;
        items.append(item);
    }
    return items;
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QList<wf::FileItem> items = generatedItems();
    const wf::SizeOf sizeOf = [](const wf::FileItem &item) { return item.size; };

    QList<double> ours;
    for (int run = 0; run < kRuns; ++run) {
        QList<wf::FileItem> list = items;
        list.detach(); // the pane sorts a list it owns; copying it is not part of the sort
        QElapsedTimer timer;
        timer.start();
        wf::sortByKey(list, wf::SortKey::name, sizeOf);
        ours << timer.nsecsElapsed() / 1e6;
    }

    QTemporaryFile input;
    if (!input.open())
        return 1;
    for (const wf::FileItem &item : items)
        input.write(item.name.toUtf8() + '\n');
    input.flush();

    QList<double> theirs;
    for (int run = 0; run < kRuns; ++run) {
        QProcess sort;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
        sort.setProcessEnvironment(environment);
        sort.setStandardOutputFile(QProcess::nullDevice());
        QElapsedTimer timer;
        timer.start();
        sort.start(QStringLiteral("sort"), {QStringLiteral("-V"), input.fileName()});
        if (!sort.waitForFinished(60000) || sort.exitCode() != 0) {
            std::fprintf(stderr, "sort -V failed\n");
            return 1;
        }
        theirs << timer.nsecsElapsed() / 1e6;
    }

    const double oursMs = median(ours);
    const double theirsMs = median(theirs);
    std::printf("names:            %d\n", kNames);
    std::printf("key-cached sort:  %.1f ms (median of %d)\n", oursMs, kRuns);
    std::printf("sort -V:          %.1f ms (median of %d)\n", theirsMs, kRuns);
    std::printf("ratio:            %.2f\n", oursMs / theirsMs);
    return 0;
}
