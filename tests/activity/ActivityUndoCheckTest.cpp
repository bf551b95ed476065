// The look at an entry's files before an undo from the history, on real files whose times are
// set with touch: unchanged, edited since, or no longer there.

#include "ActivityStoreSupport.h"

#include "activity/ActivityUndoCheck.h"
#include "platform/Paths.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTimeZone>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace wf;
using namespace wf::test;

namespace {

/// The facts the recorder keeps of a path (links not followed).
ActivityItem recordedItem(const QString &from, const QString &to)
{
    ActivityItem item = ActivityItem::make(platform::fileUrl(from), platform::fileUrl(to));
    struct stat status {};
    if (::lstat(QFile::encodeName(to).constData(), &status) == 0) {
        item.modified = double(status.st_mtim.tv_sec) + double(status.st_mtim.tv_nsec) / 1e9;
        item.size = status.st_size;
        item.folder = S_ISDIR(status.st_mode);
    }
    return item;
}

ActivityEntry entryOf(ActivityKind kind, QList<ActivityItem> items)
{
    ActivityEntry entry;
    entry.id = 7;
    entry.date = QDateTime::currentDateTimeUtc();
    entry.kind = kind;
    entry.items = std::move(items);
    return entry;
}

/// Sets the modification time of a path (not through a link) to `seconds` since 1970.
void touchAt(const QString &path, double seconds)
{
    const ProcessResult touched = run(QStringLiteral("touch"), {QStringLiteral("-h"), QStringLiteral("-m"), QStringLiteral("-d"),
                                                                QStringLiteral("@%1").arg(seconds, 0, 'f', 3), path});
    ASSERT_EQ(touched.exitCode, 0) << touched.err.constData();
}

QStringList names(const QList<ActivityItem> &items)
{
    QStringList out;
    for (const ActivityItem &item : items)
        out.append(item.name);
    return out;
}

QStringList names(const QList<ActivityUndoCheck::Changed> &changed)
{
    QStringList out;
    for (const ActivityUndoCheck::Changed &each : changed)
        out.append(each.item.name);
    return out;
}

TEST(ActivityUndoCheck, WhatAnUndoWouldMeet)
{
    TempTree tree;
    const auto file = [&tree](const QString &relative, const QByteArray &bytes = "original") {
        const QString path = tree.file(relative, bytes);
        touchAt(path, 1'700'000'000.25);
        return path;
    };
    struct Case {
        const char *name;
        std::function<ActivityEntry()> entry;
        QStringList safe;
        QStringList changed;
        QStringList missing;
    };
    const QList<Case> cases{
        {"a deletion for good is not looked at", [&] { return entryOf(ActivityKind::deleteForever, {recordedItem(file("d/a"), file("d/a"))}); }, {}, {}, {}},
        {"an upload is not looked at", [&] { return entryOf(ActivityKind::upload, {recordedItem(file("u/a"), file("u/b"))}); }, {}, {}, {}},
        {"moved files edited since are safe", [&] {
             const ActivityEntry e = entryOf(ActivityKind::move, {recordedItem(tree("m/a"), file("m2/a"))});
             QFile f(tree("m2/a"));
             f.open(QIODevice::Append);
             f.write(" and more");
             return e;
         }, {"a"}, {}, {}},
        {"a copy touched by 0.5 s", [&] {
             const ActivityEntry e = entryOf(ActivityKind::copy, {recordedItem(tree("c/a"), file("c2/a"))});
             touchAt(tree("c2/a"), 1'700'000'000.75);
             return e;
         }, {"a"}, {}, {}},
        {"a copy touched by exactly 1.0 s", [&] {
             const ActivityEntry e = entryOf(ActivityKind::copy, {recordedItem(tree("e/a"), file("e2/a"))});
             touchAt(tree("e2/a"), 1'700'000'001.25);
             return e;
         }, {"a"}, {}, {}},
        {"a copy touched by 1.5 s", [&] {
             const ActivityEntry e = entryOf(ActivityKind::copy, {recordedItem(tree("t/a"), file("t2/a"))});
             touchAt(tree("t2/a"), 1'700'000'001.75);
             return e;
         }, {}, {"a"}, {}},
        {"a copy whose size changed, its time set back", [&] {
             const ActivityEntry e = entryOf(ActivityKind::copy, {recordedItem(tree("s/a"), file("s2/a"))});
             QFile f(tree("s2/a"));
             f.open(QIODevice::Append);
             f.write(" grown");
             f.close();
             touchAt(tree("s2/a"), 1'700'000'000.25);
             return e;
         }, {}, {"a"}, {}},
        {"a duplicated folder whose file changed: the folder's time decides", [&] {
             file("f/dir copy/inside");
             touchAt(tree("f/dir copy"), 1'700'000'000.25);
             const ActivityEntry e = entryOf(ActivityKind::duplicate, {recordedItem(tree("f/dir"), tree("f/dir copy"))});
             QFile f(tree("f/dir copy/inside"));
             f.open(QIODevice::Append);
             f.write(" edited inside");
             return e;
         }, {"dir copy"}, {}, {}},
        {"a duplicated folder touched", [&] {
             tree.dir(QStringLiteral("g/dir copy"));
             touchAt(tree("g/dir copy"), 1'700'000'000.25);
             const ActivityEntry e = entryOf(ActivityKind::duplicate, {recordedItem(tree("g/dir"), tree("g/dir copy"))});
             tree.file(QStringLiteral("g/dir copy/new"), "x"); // adding a file moves the folder's time
             return e;
         }, {}, {"dir copy"}, {}},
        {"every file gone", [&] {
             const ActivityEntry e = entryOf(ActivityKind::copy, {recordedItem(tree("x/a"), file("x2/a")), recordedItem(tree("x/b"), file("x2/b"))});
             QDir(tree("x2")).removeRecursively();
             return e;
         }, {}, {}, {"a", "b"}},
        {"a trash after the Trash was emptied", [&] {
             return entryOf(ActivityKind::trash, {ActivityItem::make(platform::fileUrl(tree("y/a")), platform::fileUrl(tree("Trash/files/a")))});
         }, {}, {}, {"a"}},
        {"a link at the destination is not followed", [&] {
             const QString target = file("l/target");
             tree.symlink(QStringLiteral("l2/link"), target);
             const ActivityEntry e = entryOf(ActivityKind::copy, {recordedItem(tree("l/link"), tree("l2/link"))});
             QFile f(target);
             f.open(QIODevice::Append);
             f.write(" the target changed");
             touchAt(target, 1'700'000'500);
             return e;
         }, {"link"}, {}, {}},
        {"failed and server items are not looked at", [&] {
             ActivityItem failed = recordedItem(tree("z/a"), file("z2/a"));
             failed.failed = QStringLiteral("No space");
             ActivityItem server = ActivityItem::make(platform::fileUrl(tree("z/b")), QUrl(QStringLiteral("sftp://nas/b")));
             return entryOf(ActivityKind::copy, {failed, server});
         }, {}, {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const ActivityUndoCheck check = ActivityUndoCheck::of(c.entry());
        EXPECT_EQ(names(check.safe), c.safe);
        EXPECT_EQ(names(check.changed), c.changed);
        EXPECT_EQ(names(check.missing), c.missing);
        EXPECT_EQ(check.needsAnAnswer(), !c.changed.isEmpty() || !c.missing.isEmpty());
    }
}

TEST(ActivityUndoCheck, AnEditedFileCarriesItsTimeNow)
{
    TempTree tree;
    const QString path = tree.file(QStringLiteral("a"), "x");
    touchAt(path, 1'700'000'000);
    const ActivityEntry entry = entryOf(ActivityKind::copy, {recordedItem(tree("o"), path)});
    touchAt(path, 1'700'000'100.5);
    const ActivityUndoCheck check = ActivityUndoCheck::of(entry);
    ASSERT_EQ(check.changed.size(), 1);
    EXPECT_EQ(check.changed.first().modified, QDateTime::fromMSecsSinceEpoch(1'700'000'100'500, QTimeZone::utc()));
    EXPECT_EQ(check.changed.first().item, entry.items.first()) << "the logged item, unchanged";
}

} // namespace
