// Walks a tree with the bulk directory reader, summing allocated sizes, and times it against
// `du -s -B1` and `find -printf '%s %b\n'` on the same tree. Each is run twice and the warm
// second run is timed. Target: at most 1.2 times the faster of the two tools.
//
//   bench_bulk_walk [root]        (default /usr)

#include "model/BulkDirectoryReader.h"

#include <QtCore/QString>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

namespace {

double secondsOf(const std::function<void()> &work)
{
    work(); // warm the caches
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::string quoted(const std::string &text)
{
    std::string out = "'";
    for (char c : text)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

} // namespace

int main(int argc, char **argv)
{
    const std::string root = argc > 1 ? argv[1] : "/usr";

    std::uint64_t allocated = 0;
    std::uint64_t entries = 0;
    const double ours = secondsOf([&] {
        allocated = 0;
        entries = 0;
        wf::BulkDirectoryReader reader;
        const auto result = reader.walk(QString::fromStdString(root), {}, [&](const wf::BulkDirectoryReader::Entry &entry) {
            allocated += entry.allocSize;
            ++entries;
            return true;
        });
        if (!result)
            std::fprintf(stderr, "cannot walk %s: %s\n", root.c_str(), qPrintable(result.error().message()));
    });
    const double du = secondsOf([&] { (void)std::system(("du -s -B1 " + quoted(root) + " > /dev/null 2>&1").c_str()); });
    const double find = secondsOf(
        [&] { (void)std::system(("find " + quoted(root) + " -printf '%s %b\\n' > /dev/null 2>&1").c_str()); });

    const double peer = std::min(du, find);
    std::printf("root %s: %llu entries, %llu bytes allocated to files and links\n", root.c_str(),
                static_cast<unsigned long long>(entries), static_cast<unsigned long long>(allocated));
    std::printf("bulk reader walk  %8.3f s\n", ours);
    std::printf("du -s -B1         %8.3f s\n", du);
    std::printf("find -printf      %8.3f s\n", find);
    std::printf("ratio to the faster peer: %.2f (target <= 1.20) %s\n", ours / peer, ours / peer <= 1.2 ? "ok" : "SLOW");
    return 0;
}
