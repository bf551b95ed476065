// Parses a generated recently-used file of 10,000 GTK bookmarks with the Recents reader and
// times `xmllint --stream --noout` on the same file in the same run; prints both, their ratio
// and how many bookmarks were read.
//
//   bench/bench_recents_parse [bookmarks]      (the file is made under the build tree)

#include "sidebar/RecentsCache.h"

#include "BenchTiming.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDateTime>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QStandardPaths>

#include <cstdio>
#include <vector>

namespace {

constexpr int kRuns = 7;

QString makeFile(int bookmarks)
{
    const QString path = QCoreApplication::applicationDirPath() + QStringLiteral("/recently-used-%1.xbel").arg(bookmarks);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return {};
    file.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xbel version=\"1.0\"\n"
               "      xmlns:bookmark=\"http://www.freedesktop.org/standards/desktop-bookmarks\"\n"
               "      xmlns:mime=\"http://www.freedesktop.org/standards/shared-mime-info\"\n>\n");
    const QDateTime start = QDateTime::fromSecsSinceEpoch(1760000000, Qt::UTC);
    for (int i = 0; i < bookmarks; ++i) {
        const QByteArray date = start.addSecs(i * 37).toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss")).toUtf8() + ".482913Z";
        file.write("  <bookmark href=\"file:///home/someone/Documents/project%20" + QByteArray::number(i % 97)
                   + "/notes-" + QByteArray::number(i) + ".txt\" added=\"" + date + "\" modified=\"" + date
                   + "\" visited=\"" + date + "\">\n    <info>\n      <metadata owner=\"http://freedesktop.org\">\n"
                   "        <mime:mime-type type=\"text/plain\"/>\n        <bookmark:applications>\n"
                   "          <bookmark:application name=\"org.gnome.TextEditor\" exec=\"&apos;gnome-text-editor %u&apos;\" modified=\""
                   + date + "\" count=\"3\"/>\n        </bookmark:applications>\n      </metadata>\n    </info>\n  </bookmark>\n");
    }
    file.write("</xbel>\n");
    return path;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int bookmarks = argc > 1 ? std::atoi(argv[1]) : 10000;
    const QString path = makeFile(bookmarks);
    if (path.isEmpty()) {
        std::fprintf(stderr, "cannot write the fixture file\n");
        return 1;
    }
    const bool haveXmllint = !QStandardPaths::findExecutable(QStringLiteral("xmllint")).isEmpty();
    std::vector<double> ours, peer;
    qsizetype read = 0;
    for (int run = 0; run < kRuns; ++run) {
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        QElapsedTimer timer;
        timer.start();
        read = wf::RecentsCache::parseRecentlyUsed(file).size();
        ours.push_back(wf::bench::msSince(timer));
        if (haveXmllint)
            peer.push_back(wf::bench::timeShell(QStringLiteral("xmllint --stream --noout ") + wf::bench::shellQuoted(path)));
    }
    std::printf("bookmarks: %d, read: %lld\n", bookmarks, static_cast<long long>(read));
    std::printf("Recents reader:           %8.2f ms (median of %d)\n", wf::bench::median(ours), kRuns);
    if (haveXmllint) {
        std::printf("xmllint --stream --noout: %8.2f ms (median of %d)\n", wf::bench::median(peer), kRuns);
        std::printf("ratio: %.2f\n", wf::bench::median(ours) / wf::bench::median(peer));
    } else {
        std::printf("xmllint is not installed (libxml2-utils): no comparison\n");
    }
    return read == bookmarks ? 0 : 1;
}
