// Reading the list of links sent when the service answers far too much: a 400 MiB body with no
// length (ShareLinkClient must stop at its 16 MiB bound), then a 12 MiB list within the bound
// (decoded off the GUI thread), each from the loopback service on a thread of its own, against
// curl reading the same route in the same run (piped into `head -c` at the same bound, and into
// Python's json module for the list). Targets: the long answer fails as the service's fault with
// a peak resident size under 64 MiB above its start; no turn of the GUI thread over 50 ms in
// either; the list is read whole.
//
//   bench_share_list_answer [folder for the temp files]   (default: the current folder)

#include "BenchTiming.h"
#include "account/AuthBridge.h"
#include "account/AuthClient.h"
#include "account/FakeMakerService.h"
#include "account/ServiceRequest.h"
#include "platform/SecretStore.h"
#include "share/ShareLinkClient.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QSemaphore>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>

#include <cstdio>
#include <functional>

using namespace wf;
using namespace wf::bench;

namespace {

constexpr qint64 kMiB = qint64(1) << 20;
constexpr qint64 kHugeBody = 400 * kMiB;
const int kRuns = qEnvironmentVariableIsSet("WF_BENCH_RUNS") ? qEnvironmentVariableIntValue("WF_BENCH_RUNS") : 3;

/// The loopback service on a thread of its own, answering "GET /shares" as `setup` scripts it,
/// and pointing this process's service addresses at itself.
class ServiceThread : public QThread
{
public:
    explicit ServiceThread(std::function<void(test::FakeMakerService &)> setup) : m_setup(std::move(setup)) { }
    ~ServiceThread() override
    {
        quit();
        wait();
    }
    QString startServing()
    {
        start();
        m_ready.acquire();
        return m_base;
    }

protected:
    void run() override
    {
        test::FakeMakerService service;
        service.answer("PATCH /me/client-info", {204});
        m_setup(service);
        m_base = service.base();
        m_ready.release();
        exec();
    }

private:
    std::function<void(test::FakeMakerService &)> m_setup;
    QString m_base;
    QSemaphore m_ready;
};

/// One read of the list by the app's client, the GUI thread's turns timed throughout.
struct Read {
    ShareLinkClient::Result<QList<ShareSummary>> result = std::unexpected(ShareLinkError::of(ShareLinkError::Kind::network));
    double ms = 0;
    qint64 peakAboveKiB = 0;
    GuiStalls stalls;
};

Read readList(ShareLinkClient &client)
{
    Read read;
    bool done = false;
    auto drive = [&](QCoro::Task<ShareLinkClient::Result<QList<ShareSummary>>> running) -> QCoro::Task<> {
        read.result = co_await std::move(running);
        done = true;
    };
    resetPeakMemory();
    const qint64 startKiB = currentMemoryKiB();
    QElapsedTimer timer;
    timer.start();
    QCoro::Task<> driving = drive(client.get<QList<ShareSummary>>(QStringLiteral("/shares")));
    runEventsUntil([&] { return done; }, read.stalls);
    read.ms = msSince(timer);
    read.peakAboveKiB = peakMemoryKiB() - startKiB;
    return read;
}

/// The same route read by curl into `consumer` (a shell command reading its standard input).
double readByCurl(const QString &base, const QString &consumer)
{
    return timeShell(QStringLiteral("curl -s %1 | %2").arg(shellQuoted(base + QStringLiteral("/shares")), consumer));
}

QByteArray longList(qint64 atLeast)
{
    QByteArray list = "[";
    for (int i = 0; list.size() < atLeast; ++i) {
        if (i)
            list += ',';
        list += R"({"id":"s)" + QByteArray::number(i) + R"(","url":"https://wrenfold.link/s/s)" + QByteArray::number(i)
                + R"(","status":"READY","name":"Quarterly report.pdf","kind":"DOCUMENT","fileCount":1,"sizeBytes":2048,)"
                  R"("downloadCount":3,"hasPassword":false,"expiresAt":"2027-01-07T10:00:00Z","createdAt":"2026-12-31T10:00:00Z"})";
    }
    return list + ']';
}

/// Keeps a session in `auth`, as a signed-in person has one; false when it could not.
bool signIn(AuthClient &auth)
{
    const QJsonObject session{{QStringLiteral("accessToken"), QStringLiteral("a")}, {QStringLiteral("refreshToken"), QStringLiteral("r")},
                              {QStringLiteral("user"), QJsonObject{{QStringLiteral("id"), QStringLiteral("u")}, {QStringLiteral("email"), QStringLiteral("b@example.org")}}}};
    std::optional<bool> saved;
    auto save = [&]() -> QCoro::Task<> { saved = (co_await auth.save(*AuthClient::Session::fromJson(session))).has_value(); };
    QCoro::Task<> saving = save();
    GuiStalls ignored;
    runEventsUntil([&] { return saved.has_value(); }, ignored);
    if (!*saved)
        std::fprintf(stderr, "cannot keep a session\n");
    return *saved;
}

void report(const char *name, const RunTimes &timing)
{
    std::printf("  %-34s min %8.0f  median %8.0f  max %8.0f ms\n", name, timing.minMs, timing.medianMs, timing.maxMs);
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir dir((argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".")) + QStringLiteral("/share-list-XXXXXX"));
    if (!dir.isValid())
        return 1;
    for (const char *name : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "TMPDIR"})
        qputenv(name, QFile::encodeName(dir.path()));
    QCoreApplication app(argc, argv);
    platform::MemorySecretStore keyring;
    platform::SecretStore::setSharedForTesting(&keyring);

    GuiStalls hugeStalls, listStalls;
    qint64 hugePeakKiB = 0;
    bool hugeRefused = true;
    bool listWhole = true;
    std::optional<PairedRuns> huge, list;
    // A signed-in client against a service answering the list as `setup` makes it.
    const auto againstService = [](std::function<void(test::FakeMakerService &)> setup,
                                   const std::function<void(ShareLinkClient &, const QString &base)> &measure) {
        ServiceThread service(std::move(setup));
        const QString base = service.startServing();
        AuthClient auth;
        AuthBridge bridge(auth);
        if (!signIn(auth))
            return false;
        ShareLinkClient client(auth, bridge);
        measure(client, base);
        return true;
    };
    const bool hugeServed = againstService(
        [](test::FakeMakerService &fake) { fake.answer("GET /shares", test::FakeMakerService::Answer::endless(kHugeBody, false)); },
        [&](ShareLinkClient &client, const QString &base) {
            huge = pairedRuns(
                kRuns,
                [&]() -> std::optional<double> {
                    const Read read = readList(client);
                    hugeRefused = hugeRefused && !read.result && read.result.error() == ShareLinkError::server(200, QStringLiteral("TOO_LARGE"));
                    hugePeakKiB = std::max(hugePeakKiB, read.peakAboveKiB);
                    hugeStalls.note(read.stalls.longestMs, read.stalls.longestCpuMs);
                    return read.ms;
                },
                [&] { return readByCurl(base, QStringLiteral("head -c %1 > /dev/null").arg(account::kListAnswerLimit + 1)); });
        });
    if (!hugeServed)
        return 1;
    const QByteArray body = longList(12 * kMiB);
    const bool listServed = againstService(
        [&body](test::FakeMakerService &fake) { fake.answer("GET /shares", {200, body}); },
        [&](ShareLinkClient &client, const QString &base) {
            list = pairedRuns(
                kRuns,
                [&]() -> std::optional<double> {
                    const Read read = readList(client);
                    listWhole = listWhole && read.result && read.result->size() > 40000;
                    listStalls.note(read.stalls.longestMs, read.stalls.longestCpuMs);
                    return read.ms;
                },
                [&] { return readByCurl(base, QStringLiteral("python3 -c 'import json, sys; json.load(sys.stdin)'")); });
        });
    if (!listServed)
        return 1;
    platform::SecretStore::setSharedForTesting(nullptr);
    if (!huge || !list) {
        std::fprintf(stderr, "a read did not run\n");
        return 1;
    }

    std::printf("Reading the list of links sent from the loopback service (%d runs each)\n", kRuns);
    report("a 400 MiB answer: ShareLinkClient", huge->oursTimes());
    report("a 400 MiB answer: curl | head -c", huge->peerTimes());
    std::printf("  400 MiB answer: peak resident size above its start %.1f MiB, longest GUI turn %.1f ms (%.1f ms CPU)\n",
                double(hugePeakKiB) / 1024.0, hugeStalls.longestMs, hugeStalls.longestCpuMs);
    report("a 12 MiB list: ShareLinkClient", list->oursTimes());
    report("a 12 MiB list: curl | python3 json", list->peerTimes());
    std::printf("  12 MiB list: longest GUI turn %.1f ms (%.1f ms CPU); time against the peer %.2f\n", listStalls.longestMs,
                listStalls.longestCpuMs, list->ratios().medianMs);
    verdict("the 400 MiB answer fails as the service's fault", hugeRefused);
    verdict("its peak under 64 MiB above its start", hugePeakKiB < 64 * 1024);
    verdict("no GUI turn over 50 ms while it is read", hugeStalls.longestMs <= 50);
    verdict("the 12 MiB list is read whole", listWhole);
    verdict("no GUI turn over 50 ms while the list is read", listStalls.longestMs <= 50);
    return 0;
}
