// Times OpenWithService::apps() for a text file on a desktop of 500 generated applications,
// half of them for text/plain: cold (the lookup's files reread, the list not kept) and warm
// (kept), beside `gio mime text/plain` over the same folders in the same run.
// Target: cold at most 1.0 × gio mime; warm under 0.05 ms.
//
//   bench/bench_open_with_lookup [entries]

#include "window/OpenWithService.h"

#include "platform/MimeApplications.h"
#include "platform/Paths.h"

#include "BenchTiming.h"

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtGui/QGuiApplication>

#include <cstdio>
#include <vector>

namespace {

void write(const QString &path, const QByteArray &text)
{
    QDir().mkpath(path.left(path.lastIndexOf(u'/')));
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(text);
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int entries = argc > 1 ? std::max(1, std::atoi(argv[1])) : 500;
    // A desktop of its own: no installed program takes part; the system's types and icons do.
    QTemporaryDir root;
    const QString base = root.path();
    QDir().mkpath(base + QStringLiteral("/share"));
    QFile::link(QStringLiteral("/usr/share/mime"), base + QStringLiteral("/share/mime"));
    for (const auto &[name, folder] : {std::pair{"XDG_CONFIG_HOME", "/config"}, std::pair{"XDG_CONFIG_DIRS", "/etc-xdg"},
                                       std::pair{"XDG_DATA_HOME", "/data"}, std::pair{"XDG_DATA_DIRS", "/share"}}) {
        QDir().mkpath(base + QLatin1String(folder));
        qputenv(name, (base + QLatin1String(folder)).toUtf8());
    }
    qunsetenv("XDG_CURRENT_DESKTOP");
    for (int i = 0; i < entries; ++i) {
        const char *type = i % 2 == 0 ? "text/plain" : "image/png";
        const QString id = QStringLiteral("app-%1.desktop").arg(i, 4, 10, QLatin1Char('0'));
        write(base + QStringLiteral("/data/applications/") + id,
              QStringLiteral("[Desktop Entry]\nType=Application\nName=%1\nExec=true %f\nMimeType=%2;\n").arg(id, QLatin1String(type)).toUtf8());
    }
    write(base + QStringLiteral("/config/mimeapps.list"), "[Default Applications]\ntext/plain=app-0100.desktop;\n");
    write(base + QStringLiteral("/notes.txt"), "x");
    const QUrl file = wf::platform::fileUrl(base + QStringLiteral("/notes.txt"));

    constexpr int kRuns = 7;
    std::vector<double> cold, warm, gio;
    qsizetype listed = 0;
    for (int run = 0; run < kRuns; ++run) {
        wf::platform::MimeApplications::shared().reload();
        QElapsedTimer timer;
        timer.start();
        listed = wf::OpenWithService::apps(file).size();
        cold.push_back(wf::bench::msSince(timer));
        timer.restart();
        for (int i = 0; i < 100; ++i)
            wf::OpenWithService::apps(file);
        warm.push_back(wf::bench::msSince(timer) / 100);
        gio.push_back(wf::bench::timeShell(QStringLiteral("gio mime text/plain")));
    }
    const double coldMs = wf::bench::median(cold);
    const double warmMs = wf::bench::median(warm);
    const double gioMs = wf::bench::median(gio);
    std::printf("%d entries, %lld applications for text/plain\n", entries, static_cast<long long>(listed));
    std::printf("apps() cold %.2f ms, warm %.4f ms; gio mime text/plain %.2f ms; cold/gio %.2f\n", coldMs, warmMs, gioMs,
                gioMs > 0 ? coldMs / gioMs : 0.0);
    std::printf("targets: cold ≤ 1.0 × gio %s, warm < 0.05 ms %s\n", coldMs <= gioMs ? "met" : "MISSED",
                warmMs < 0.05 ? "met" : "MISSED");
    return 0;
}
