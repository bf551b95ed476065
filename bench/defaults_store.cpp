// What a settings change costs the GUI thread when the settings file is large.
//
// A 1 MB settings file (5,000 string values and a 60-folder recent-folders record) is opened by
// the file store. 1,000 set() calls then replace the recent-folders record, as 1,000
// navigations would, about a millisecond apart with the event loop running between them;
// the file's replacements are counted through inotify. Peers in the same run: the same work
// written through at every change (the store flushed after each set(), which is what every
// change used to cost), and QSettings on a 1 MB INI file doing the same 1,000 changes.
// Targets: set() under 20 us per call (mean), and at most a few file writes.

#include "platform/DefaultsStore.h"
#include "support/FileReplacementCounter.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QSettings>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

using wf::platform::FileDefaultsStore;

namespace {

constexpr int kValues = 5000;
constexpr int kCalls = 1000;
constexpr int kWriteThroughCalls = 50;

QString filler(int i) { return QStringLiteral("value %1 ").arg(i).repeated(18).left(180); }

QDateTime visitDate(int i) { return QDateTime::fromSecsSinceEpoch(1700000000 + i, Qt::UTC); }

QVariantMap recentFolders(int newest)
{
    QVariantMap visits;
    for (int i = newest - 59; i <= newest; ++i)
        visits.insert(QStringLiteral("/home/anna/Projects/folder-%1").arg(i % 97), visitDate(i));
    return visits;
}

QByteArray largeSettingsFile()
{
    QByteArray json = "{\"version\":1,\"values\":{";
    for (int i = 0; i < kValues; ++i)
        json += "\"Wrenfold.bench.key" + QByteArray::number(i) + "\":{\"string\":\"" + filler(i).toUtf8() + "\"},";
    json += "\"Wrenfold.recentFolders.v1\":{\"dict\":{}}}}";
    return json;
}

struct Timing {
    double p50 = 0, p99 = 0, mean = 0;
    int writes = 0;
};

// Runs `change` `calls` times, ~1 ms apart with events processed between, timing each call.
Timing timeCalls(int calls, wf::test::FileReplacementCounter &counter, const std::function<void(int)> &change,
                 const std::function<void()> &finish)
{
    std::vector<double> micros;
    micros.reserve(size_t(calls));
    for (int i = 0; i < calls; ++i) {
        const auto start = std::chrono::steady_clock::now();
        change(i);
        const auto end = std::chrono::steady_clock::now();
        micros.push_back(std::chrono::duration<double, std::micro>(end - start).count());
        QCoreApplication::processEvents();
        QThread::usleep(1000);
    }
    finish();
    Timing timing;
    for (double m : micros)
        timing.mean += m / double(calls);
    std::sort(micros.begin(), micros.end());
    timing.p50 = micros[micros.size() / 2];
    timing.p99 = micros[std::min(micros.size() - 1, size_t(0.99 * double(micros.size())))];
    timing.writes = counter.count();
    return timing;
}

void print(const char *what, int calls, const Timing &t)
{
    std::printf("%-44s %5d calls: p50 %9.2f us, p99 %9.2f us, mean %9.2f us, file writes %d\n", what, calls,
                t.p50, t.p99, t.mean, t.writes);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    if (!dir.isValid()) {
        std::fprintf(stderr, "cannot make a temporary folder\n");
        return 1;
    }
    const QString name = QStringLiteral("defaults.json");
    const QString path = dir.filePath(name);
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(largeSettingsFile()) < 0)
            return 1;
    }
    std::printf("settings file: %lld bytes, %d values\n", QFileInfo(path).size(), kValues + 1);
    const QString key = QStringLiteral("Wrenfold.recentFolders.v1");
    // Made beforehand: only the calls are timed.
    std::vector<QVariant> records;
    for (int i = 0; i < kCalls; ++i)
        records.emplace_back(recentFolders(i));

    Timing store;
    {
        FileDefaultsStore defaults(path);
        wf::test::FileReplacementCounter counter(dir.path(), name);
        store = timeCalls(kCalls, counter, [&](int i) { defaults.set(key, records[size_t(i)]); },
                          [&] { defaults.flush(); });
    }
    print("FileDefaultsStore::set", kCalls, store);

    Timing memory;
    {
        wf::platform::MemoryDefaultsStore defaults;
        wf::test::FileReplacementCounter counter(dir.path(), name);
        memory = timeCalls(kCalls, counter, [&](int i) { defaults.set(key, records[size_t(i)]); }, [] {});
    }
    print("MemoryDefaultsStore::set (one key, no file)", kCalls, memory);

    Timing writeThrough;
    {
        FileDefaultsStore defaults(path);
        wf::test::FileReplacementCounter counter(dir.path(), name);
        writeThrough = timeCalls(kWriteThroughCalls, counter, [&](int i) {
            defaults.set(key, records[size_t(kCalls - 1 - i)]);
            defaults.flush();
        }, [] {});
    }
    print("set + flush (written through, as before)", kWriteThroughCalls, writeThrough);

    Timing peer;
    {
        const QString iniName = QStringLiteral("peer.ini");
        const QString iniPath = dir.filePath(iniName);
        {
            QSettings ini(iniPath, QSettings::IniFormat);
            for (int i = 0; i < kValues; ++i)
                ini.setValue(QStringLiteral("bench/key%1").arg(i), filler(i));
        }
        std::printf("peer INI file: %lld bytes\n", QFileInfo(iniPath).size());
        QSettings ini(iniPath, QSettings::IniFormat);
        wf::test::FileReplacementCounter counter(dir.path(), iniName);
        peer = timeCalls(kCalls, counter, [&](int i) { ini.setValue(QStringLiteral("recentFolders"), records[size_t(i)]); },
                         [&] { ini.sync(); });
    }
    print("QSettings::setValue (INI, peer)", kCalls, peer);

    const bool fast = store.mean < 20.0;
    const bool few = store.writes <= 5;
    std::printf("targets: set under 20 us per call (mean %.2f us) %s, at most a few writes (%d) %s\n", store.mean,
                fast ? "met" : "MISSED", store.writes, few ? "met" : "MISSED");
    return fast && few ? 0 : 1;
}
