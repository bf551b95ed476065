// The shipped table of places: what a position is named (a place, its country, nothing), the
// lookup that answers from it off the GUI thread, and a table that does not read.

#include "platform/PlaceLookup.h"
#include "platform/PlaceTable.h"

#include "support/TestSupport.h"

#include <QtCore/QFile>
#include <QtCore/QThread>

#include <gtest/gtest.h>

using namespace wf;
using namespace wf::platform;

namespace {

QByteArray shippedBytes()
{
    QFile file(QStringLiteral(":/places/places.bin"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

TEST(PlaceTable, APositionIsNamedAfterItsPlaceElseItsCountryElseNothing)
{
    const PlaceTable *table = PlaceTable::shipped();
    ASSERT_NE(table, nullptr) << "the shipped table reads";
    EXPECT_GT(table->size(), 100000);
    struct Case {
        const char *what;
        double latitude;
        double longitude;
        std::optional<QString> name;
    } cases[] = {
        {"a city centre", 48.8566, 2.3522, QStringLiteral("Paris")},
        {"a city centre", 35.6895, 139.6917, QStringLiteral("Tokyo")},
        {"a name that is not ASCII", 64.1466, -21.9426, QStringLiteral("Reykjavík")},
        {"10 km out of a town with nothing else near", -23.608, 133.880, QStringLiteral("Alice Springs")},
        {"86 km from the nearest place: its country", -24.498, 133.880, QStringLiteral("Australia")},
        {"the open sea", 0.0, -140.0, std::nullopt},
        {"the North Pole", 90.0, 0.0, std::nullopt},
        {"the South Pole", -90.0, 0.0, std::nullopt},
        {"the South Pole on the antimeridian", -90.0, 180.0, std::nullopt},
        // The nearest place lies across the antimeridian, 40 km east (at longitude -179.12).
        {"west of the antimeridian", 66.4, 179.95, QStringLiteral("Russia")},
        {"east of the antimeridian", 66.32, -179.4, QStringLiteral("Egvekinot")},
        {"a latitude off the globe", 91.0, 0.0, std::nullopt},
        {"a longitude off the globe", 0.0, 180.5, std::nullopt},
        {"not a number", std::nan(""), 2.35, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.what << " " << c.latitude << "," << c.longitude);
        EXPECT_EQ(table->name(c.latitude, c.longitude), c.name);
    }
}

TEST(PlaceTable, TheShippedLookupAnswersOffTheGuiThreadAndSendsNothing)
{
    PlaceLookup shipped;
    EXPECT_TRUE(shipped.namesPlaces());
    EXPECT_FALSE(shipped.sendsLocationsAway());
    const QFuture<std::optional<QString>> answer = shipped.name(51.5074, -0.1278);
    ASSERT_TRUE(test::waitUntil([&] { return answer.isFinished(); }, 60000));
    EXPECT_EQ(answer.result(), QStringLiteral("London"));
}

TEST(PlaceTable, ATableThatDoesNotReadWholeIsRefused)
{
    const QByteArray bytes = shippedBytes();
    ASSERT_FALSE(bytes.isEmpty());
    ASSERT_TRUE(PlaceTable::parse(bytes));
    QByteArray otherVersion = bytes;
    otherVersion[8] = 2;
    QByteArray hugeClaim = bytes;
    hugeClaim[12] = char(0x7f); // the unpacked size, big-endian
    for (const QByteArray &damaged : {QByteArray(), bytes.left(8), bytes.left(bytes.size() / 2), otherVersion, hugeClaim,
                                      QByteArray("WFPLACEX") + bytes.mid(8)}) {
        EXPECT_FALSE(PlaceTable::parse(damaged)) << damaged.size();
    }
}
