// Per-file steps: how an action is cut into what it did to each local file, and their
// stored form.

#include "activity/ActivityStep.h"
#include "model/ExactJson.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

#include <gtest/gtest.h>

using namespace wf;

namespace {

ActivityItem to(const QString &destination)
{
    ActivityItem item;
    item.name = destination.section(QLatin1Char('/'), -1);
    item.to = destination;
    return item;
}

ActivityEntry entryOf(QList<ActivityItem> items)
{
    ActivityEntry entry;
    entry.id = 1717171717000001;
    entry.date = QDateTime::fromMSecsSinceEpoch(1717171717123, Qt::UTC);
    entry.kind = ActivityKind::move;
    entry.actor = ActivityActor::rule(QStringLiteral("r1"), QStringLiteral("Tidy"));
    entry.items = std::move(items);
    return entry;
}

TEST(ActivityStep, OneStepPerLocalDestinationTheFirstItemWinning)
{
    ActivityItem second = to(QStringLiteral("/home/ann/b"));
    second.size = 2;
    ActivityItem secondAgain = to(QStringLiteral("/home/ann/b"));
    secondAgain.size = 99;
    const ActivityEntry entry = entryOf({to(QStringLiteral("/home/ann/a")), to(QStringLiteral("sftp://host/srv/a")), second,
                                         to(QStringLiteral("sftp://host/srv/b")), secondAgain, ActivityItem::make(std::nullopt, std::nullopt),
                                         to(QStringLiteral("/home/ann/c"))});

    const QList<std::pair<QString, ActivityStep>> steps = ActivityStep::steps(entry);
    ASSERT_EQ(steps.size(), 3);
    EXPECT_EQ(steps[0].first, QStringLiteral("/home/ann/a"));
    EXPECT_EQ(steps[1].first, QStringLiteral("/home/ann/b"));
    EXPECT_EQ(steps[1].second.item.size, 2) << "the first item for a path wins";
    EXPECT_EQ(steps[2].first, QStringLiteral("/home/ann/c"));
    for (const auto &[path, step] : steps) {
        EXPECT_EQ(step.count, 7);
        EXPECT_EQ(step.id, entry.id);
        EXPECT_EQ(step.date, entry.date);
        EXPECT_EQ(step.kind, entry.kind);
        EXPECT_EQ(step.actor, entry.actor);
        EXPECT_FALSE(step.isUndo);
        EXPECT_FALSE(step.undone);
        EXPECT_EQ(step.source, std::nullopt);
    }

    EXPECT_EQ(ActivityStep::steps(entryOf({to(QStringLiteral("/x")), to(QStringLiteral("/x"))})).size(), 1);
}

TEST(ActivityStep, UndoMarksAndTheReceiptSource)
{
    ActivityEntry undo = entryOf({to(QStringLiteral("/home/ann/a"))});
    undo.undoes = 42;
    EXPECT_TRUE(ActivityStep::steps(undo)[0].second.isUndo);

    ActivityEntry undone = entryOf({to(QStringLiteral("/home/ann/a"))});
    undone.status = ActivityStatus::undone;
    EXPECT_TRUE(ActivityStep::steps(undone)[0].second.undone);
    ActivityEntry undoneBy = entryOf({to(QStringLiteral("/home/ann/a"))});
    undoneBy.undoneBy = 43;
    EXPECT_TRUE(ActivityStep::steps(undoneBy)[0].second.undone);

    ActivityEntry offload = entryOf({to(QStringLiteral("/home/ann/a"))});
    offload.receipt = ActivityReceipt();
    offload.receipt->source = QStringLiteral("EOS_DIGITAL");
    EXPECT_EQ(ActivityStep::steps(offload)[0].second.source, QStringLiteral("EOS_DIGITAL"));
}

TEST(ActivityStep, AStepStandsForAOneItemEntry)
{
    ActivityEntry original = entryOf({to(QStringLiteral("/home/ann/a")), to(QStringLiteral("/home/ann/b"))});
    original.undoes = 42;
    original.status = ActivityStatus::partial;
    original.place = QStringLiteral("/home/ann");
    original.bytes = 10;
    original.reason = QStringLiteral("why");
    const ActivityStep step = ActivityStep::steps(original)[1].second;

    ActivityEntry expected;
    expected.id = original.id;
    expected.date = original.date;
    expected.kind = original.kind;
    expected.actor = original.actor;
    expected.items = {original.items[1]};
    expected.status = ActivityStatus::done;
    expected.undoes = original.id; // its own id marks it as an undo
    EXPECT_EQ(step.entry(), expected);

    ActivityStep plain = step;
    plain.isUndo = false;
    EXPECT_EQ(plain.entry().undoes, std::nullopt);
}

TEST(ActivityStep, StoredFormReadsBackAndLeavesOutOnlyTheSource)
{
    ActivityEntry entry = entryOf({to(QStringLiteral("/home/ann/a"))});
    entry.items[0].fileID = std::numeric_limits<quint64>::max();
    entry.items[0].modified = 1717171717.123456789;
    ActivityStep step = ActivityStep::steps(entry)[0].second;

    for (const std::optional<QString> &source : {std::optional<QString>(), std::optional<QString>(QStringLiteral("Card"))}) {
        step.source = source;
        const std::optional<QByteArray> json = step.toJson();
        ASSERT_TRUE(json);
        const Decoded<ActivityStep> back = ActivityStep::fromJson(*json);
        ASSERT_TRUE(back) << back.error().description.toStdString();
        EXPECT_EQ(*back, step);

        QStringList keys = QJsonDocument::fromJson(*json).object().keys();
        keys.sort();
        QStringList expected = {"actor", "count", "date", "id", "isUndo", "item", "kind", "undone"};
        if (source)
            expected.append(QStringLiteral("source"));
        expected.sort();
        EXPECT_EQ(keys, expected);
    }

    // Every key but the source is required.
    const Decoded<ActivityStep> withoutCount = ActivityStep::fromJson(
        R"({"id":1,"date":0,"kind":"move","actor":{"user":{}},"isUndo":false,"undone":false,"item":{"name":"a"}})");
    ASSERT_FALSE(withoutCount);
    EXPECT_EQ(withoutCount.error().kind, DecodingError::Kind::keyNotFound);

    ActivityStep broken = step;
    broken.item.modified = std::nan("");
    EXPECT_FALSE(broken.toJson());
}

TEST(ActivityStep, KindsAfterWhichAFileLivesOnElsewhere)
{
    QList<ActivityKind> moving;
    for (ActivityKind kind : allCases<ActivityKind>()) {
        if (movesFile(kind))
            moving.append(kind);
    }
    EXPECT_EQ(moving, (QList<ActivityKind>{ActivityKind::move, ActivityKind::trash, ActivityKind::putBack,
                                           ActivityKind::rename, ActivityKind::batchRename}));
}

} // namespace
