#include "offload/CardOffload.h"

#include "model/StoredRecord.h"
#include "platform/Beep.h"
#include "platform/DefaultsStore.h"
#include "platform/FileChooser.h"
#include "support/QtPrinters.h"
#include "support/TestSupport.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QTimeZone>

#include <QCoro/QCoroTask>

#include <gtest/gtest.h>

using namespace wf;
using namespace wf::CardOffload;

namespace {

class CardOffloadRecords : public ::testing::Test
{
protected:
    void SetUp() override
    {
        platform::DefaultsStore::setShared(&defaults);
        platform::resetBeepCount();
        platform::FileChooser::shared().clearRequests();
        platform::FileChooser::shared().setTestAnswerer([this](const platform::FileChooserOptions &) {
            return chosen ? QList<QUrl>{*chosen} : QList<QUrl>();
        });
    }
    void TearDown() override
    {
        platform::FileChooser::shared().setTestAnswerer({});
        platform::DefaultsStore::setShared(nullptr);
    }
    int revision() const { return CardOffloadMonitor::shared().revision(); }
    QStringList storedPaths() const
    {
        return storedRecord::stringArray(defaults.value(QString::fromLatin1(kDestinationsKey))).value_or(QStringList());
    }
    /// Runs a coroutine to its end.
    template<typename T>
    static void finish(QCoro::Task<T> task)
    {
        bool done = false;
        [](QCoro::Task<T> task, bool &done) -> QCoro::Task<> {
            co_await std::move(task);
            done = true;
        }(std::move(task), done);
        ASSERT_TRUE(test::waitUntil([&] { return done; }));
    }

    platform::MemoryDefaultsStore defaults;
    std::optional<QUrl> chosen;
    const CameraCard card{QUrl::fromLocalFile(QStringLiteral("/media/u/CARD")), QStringLiteral("CARD"), QStringLiteral("1234-ABCD")};
};

} // namespace

TEST_F(CardOffloadRecords, NothingStoredMeansNoRecordsNoDestinationsAndNeverVerified)
{
    EXPECT_TRUE(records(defaults).isEmpty());
    EXPECT_EQ(record(card, defaults), std::nullopt);
    EXPECT_EQ(status(record(card, defaults), 10, 1000), Status::never());
    EXPECT_TRUE(destinations(defaults).isEmpty());
}

TEST_F(CardOffloadRecords, StatusComparesCountAndTotalSizeOnly)
{
    const QDateTime at = QDateTime::fromSecsSinceEpoch(1'700'000'000, QTimeZone::utc());
    const Record verified{QStringLiteral("CARD 2024-05-01"), at, 120, 5'000'000};
    struct Case {
        const char *name;
        std::optional<Record> record;
        qint64 files;
        qint64 bytes;
        Status expected;
    };
    const Case cases[] = {
        {"the same files", verified, 120, 5'000'000, Status::verified(at)},
        {"five more files", verified, 125, 6'000'000, Status::newFiles(5)},
        {"fewer files", verified, 118, 5'000'000, Status::never()},
        {"another total", verified, 120, 5'000'001, Status::never()},
        {"never verified", Record{QStringLiteral("CARD"), std::nullopt, 0, 0}, 0, 0, Status::never()},
        {"no record", std::nullopt, 120, 5'000'000, Status::never()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(status(c.record, c.files, c.bytes), c.expected);
    }
}

TEST_F(CardOffloadRecords, RecordsRoundTripAndEachWriteRaisesTheRevisionByOne)
{
    // Stored in seconds since the first of January 2001, with its fraction.
    const QDateTime at = QDateTime::fromMSecsSinceEpoch(978'307'200'000 + 1'500, QTimeZone::utc());
    int before = revision();
    saveRecord({QStringLiteral("CARD 2024-05-01"), at, 3, 300}, card, defaults);
    EXPECT_EQ(revision(), before + 1);
    const CameraCard other{QUrl::fromLocalFile(QStringLiteral("/media/u/OTHER")), QStringLiteral("OTHER"), QStringLiteral("99")};
    saveRecord({QStringLiteral("OTHER 2024-05-02"), std::nullopt, 0, 0}, other, defaults);
    EXPECT_EQ(revision(), before + 2);

    const QJsonObject stored = QJsonDocument::fromJson(*defaults.dataValue(QString::fromLatin1(kCardsKey))).object();
    EXPECT_EQ(stored.value(card.identity).toObject().value(QStringLiteral("verifiedAt")).toDouble(), 1.5);
    EXPECT_FALSE(stored.value(other.identity).toObject().contains(QStringLiteral("verifiedAt")));
    EXPECT_EQ(record(card, defaults), (Record{QStringLiteral("CARD 2024-05-01"), at, 3, 300}));
    EXPECT_EQ(record(other, defaults), (Record{QStringLiteral("OTHER 2024-05-02"), std::nullopt, 0, 0}));

    // Any order of members reads.
    defaults.setData(QString::fromLatin1(kCardsKey),
                     R"({"x":{"bytes":7,"verifiedAt":0,"files":1,"folder":"X"}})");
    EXPECT_EQ(records(defaults).value(QStringLiteral("x")),
              (Record{QStringLiteral("X"), QDateTime::fromSecsSinceEpoch(978'307'200, QTimeZone::utc()), 1, 7}));
}

TEST_F(CardOffloadRecords, RecordsThatDoNotReadAreKeptBeforeTheyAreWrittenOver)
{
    for (const QByteArray &damaged : {QByteArray("{not json"), QByteArray(R"({"a":{"folder":3,"files":1,"bytes":1}})")}) {
        SCOPED_TRACE(damaged.toStdString());
        defaults.remove(storedRecord::unreadableKey(QString::fromLatin1(kCardsKey)));
        defaults.setData(QString::fromLatin1(kCardsKey), damaged);
        EXPECT_TRUE(records(defaults).isEmpty());
        saveRecord({QStringLiteral("CARD"), std::nullopt, 0, 0}, card, defaults);
        EXPECT_EQ(defaults.dataValue(storedRecord::unreadableKey(QString::fromLatin1(kCardsKey))), damaged);
        EXPECT_EQ(records(defaults).keys(), QStringList{card.identity});
    }
}

TEST_F(CardOffloadRecords, DestinationsAreStoredOnceInCanonicalForm)
{
    int before = revision();
    saveDestinations({QUrl::fromLocalFile(QStringLiteral("/media/A/Footage/")), QUrl::fromLocalFile(QStringLiteral("/media/A/Footage")),
                      QUrl::fromLocalFile(QStringLiteral("/media/B/x/../Backup"))},
                     defaults);
    EXPECT_EQ(storedPaths(), (QStringList{QStringLiteral("/media/A/Footage"), QStringLiteral("/media/B/Backup")}));
    EXPECT_EQ(revision(), before + 1);
    EXPECT_EQ(destinations(defaults).first(), QUrl::fromLocalFile(QStringLiteral("/media/A/Footage")));

    // Removing what is not there keeps the list and still counts as a write.
    removeDestination(QUrl::fromLocalFile(QStringLiteral("/media/C")), defaults);
    EXPECT_EQ(storedPaths().size(), 2);
    EXPECT_EQ(revision(), before + 2);
    removeDestination(QUrl::fromLocalFile(QStringLiteral("/media/A/Footage/")), defaults);
    EXPECT_EQ(storedPaths(), QStringList{QStringLiteral("/media/B/Backup")});
    EXPECT_EQ(revision(), before + 3);
}

TEST_F(CardOffloadRecords, AddingAsksTheChooserAndRefusesTheCardItself)
{
    struct Case {
        const char *name;
        std::optional<QString> chosen;
        bool added;
        int beeps;
    };
    const Case cases[] = {
        {"dismissed", std::nullopt, false, 0},
        {"the card's own volume", QStringLiteral("/media/u/CARD"), false, 1},
        {"a folder on the card", QStringLiteral("/media/u/CARD/DCIM"), false, 1},
        {"another card whose name starts alike", QStringLiteral("/media/u/CARD2"), true, 0},
        {"a drive", QStringLiteral("/media/u/Backup/Footage"), true, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        defaults.remove(QString::fromLatin1(kDestinationsKey));
        platform::resetBeepCount();
        platform::FileChooser::shared().clearRequests();
        chosen = c.chosen ? std::optional<QUrl>(QUrl::fromLocalFile(*c.chosen)) : std::nullopt;
        finish(addDestination(card, defaults));
        ASSERT_EQ(platform::FileChooser::shared().requests().size(), 1);
        const platform::FileChooserOptions &asked = platform::FileChooser::shared().requests().first();
        EXPECT_EQ(asked.mode, platform::FileChooserOptions::Mode::folder);
        EXPECT_TRUE(asked.canCreateFolders);
        EXPECT_EQ(asked.acceptLabel, QStringLiteral("Offload Here"));
        EXPECT_EQ(asked.message, QStringLiteral("Choose a folder on the drive that keeps your footage. Each card gets its own folder inside."));
        EXPECT_EQ(storedPaths(), c.added ? QStringList{*c.chosen} : QStringList());
        EXPECT_EQ(platform::beepCount(), c.beeps);
    }

    // Three stored: nothing is shown and nothing stored.
    saveDestinations({QUrl::fromLocalFile(QStringLiteral("/a")), QUrl::fromLocalFile(QStringLiteral("/b")),
                      QUrl::fromLocalFile(QStringLiteral("/c"))},
                     defaults);
    platform::FileChooser::shared().clearRequests();
    chosen = QUrl::fromLocalFile(QStringLiteral("/d"));
    const int before = revision();
    finish(addDestination(card, defaults));
    EXPECT_TRUE(platform::FileChooser::shared().requests().isEmpty());
    EXPECT_EQ(storedPaths().size(), 3);
    EXPECT_EQ(revision(), before);
}

TEST_F(CardOffloadRecords, InsideIsByExactCharacters)
{
    const QUrl root = QUrl::fromLocalFile(QStringLiteral("/media/u/CARD"));
    EXPECT_TRUE(isInside(root, root));
    EXPECT_TRUE(isInside(QUrl::fromLocalFile(QStringLiteral("/media/u/CARD/")), root));
    EXPECT_TRUE(isInside(QUrl::fromLocalFile(QStringLiteral("/media/u/CARD/DCIM/100")), root));
    EXPECT_FALSE(isInside(QUrl::fromLocalFile(QStringLiteral("/media/u/CARD2")), root));
    EXPECT_FALSE(isInside(QUrl::fromLocalFile(QStringLiteral("/media/u/card")), root));
    EXPECT_FALSE(isInside(QUrl::fromLocalFile(QStringLiteral("/media/u")), root));
}

TEST_F(CardOffloadRecords, TheMonitorSignalsOnlyOnChange)
{
    CardOffloadMonitor &monitor = CardOffloadMonitor::shared();
    int running = 0, revisions = 0;
    const QMetaObject::Connection a = QObject::connect(&monitor, &CardOffloadMonitor::runningChanged, [&] { ++running; });
    const QMetaObject::Connection b = QObject::connect(&monitor, &CardOffloadMonitor::revisionChanged, [&] { ++revisions; });
    monitor.setRunning({QStringLiteral("x")});
    monitor.setRunning({QStringLiteral("x")});
    monitor.setRunning({});
    monitor.setRevision(monitor.revision());
    monitor.setRevision(monitor.revision() + 1);
    QObject::disconnect(a);
    QObject::disconnect(b);
    EXPECT_EQ(running, 2);
    EXPECT_EQ(revisions, 1);
}
