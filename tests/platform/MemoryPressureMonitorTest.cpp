#include "platform/MemoryPressureMonitor.h"

#include <QtTest/QSignalSpy>

#include <gtest/gtest.h>

using namespace wf::platform;
using Level = MemoryPressureMonitor::Level;

TEST(MemoryPressureMonitor, ReadingsGiveTheirLevel)
{
    const auto meminfo = [](int totalKb, int availableKb) {
        return QStringLiteral("MemTotal:       %1 kB\nMemFree:          1000 kB\nMemAvailable:   %2 kB\n")
            .arg(totalKb)
            .arg(availableKb);
    };
    const auto pressure = [](const char *some) {
        return QStringLiteral("some avg10=%1 avg60=0.00 avg300=0.00 total=1\nfull avg10=0.00 avg60=0.00 avg300=0.00 total=0\n")
            .arg(QLatin1StringView(some));
    };
    struct Case {
        const char *name;
        QString pressure;
        QString meminfo;
        std::optional<Level> expected;
    };
    const Case cases[] = {
        {"plenty", pressure("0.00"), meminfo(1000000, 500000), std::nullopt},
        {"stalls above 10", pressure("10.50"), meminfo(1000000, 500000), Level::warning},
        {"stalls of exactly 10", pressure("10.00"), meminfo(1000000, 500000), std::nullopt},
        {"under 10 % available", pressure("0.00"), meminfo(1000000, 99999), Level::warning},
        {"exactly 10 % available", QString(), meminfo(1000000, 100000), std::nullopt},
        {"under 5 % available", pressure("50.00"), meminfo(1000000, 49999), Level::critical},
        {"only the pressure file", pressure("12.00"), QString(), Level::warning},
        {"neither file", QString(), QString(), std::nullopt},
        {"a garbled meminfo", pressure("0.00"), QStringLiteral("MemTotal: lots\n"), std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MemoryPressureMonitor::levelFromReadings(c.pressure, c.meminfo), c.expected);
    }
}

TEST(MemoryPressureMonitor, InjectedEventsArriveAsSignals)
{
    MemoryPressureMonitor &monitor = MemoryPressureMonitor::shared();
    QSignalSpy spy(&monitor, &MemoryPressureMonitor::pressure);
    monitor.injectForTesting(Level::critical);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.first().first().value<Level>(), Level::critical);
}
