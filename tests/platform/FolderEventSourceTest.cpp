/*
 * Exercises folder watches on real temporary folders, with changes made through the file system
 * and then awaited by polling. Listeners do no more than count or record events, and the tests
 * compare those records with the number of kernel watches the source holds. Counters are atomic
 * and the recorded list is locked, so that events may arrive on another thread than the test's.
 * Whatever a listener writes to is declared before its watch handle, so the handle is released
 * first.
 */
#include "platform/FolderEventSource.h"

#include "support/TestSupport.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QMutex>

#include <gtest/gtest.h>

#include <atomic>
#include <algorithm>
#include <cerrno>

#include <sys/inotify.h>
#include <sys/stat.h>

using namespace wf::platform;
using wf::test::waitUntil;

namespace {

// Tallies what one listener heard. The counts only grow, so a test that wants to see a further
// event remembers the earlier count and waits for more.
struct Counts {
    std::atomic_int changed{0};
    std::atomic_int ended{0};

    // The returned function keeps a pointer to this object, which must therefore stay in place and
    // outlive the watch. An event other than `changed` counts as `ended`.
    FolderEventSource::Listener listener()
    {
        return [this](FolderEventSource::Event e) { ++(e == FolderEventSource::Event::changed ? changed : ended); };
    }
};

} // namespace

TEST(FolderEventSource, UsersOfOneFolderShareOneKernelWatchUntilTheLastLeaves)
{
    wf::test::TempTree tree;
    const QString dir = tree.dir(QStringLiteral("d"));
    FolderEventSource source;
    Counts first, second;
    auto a = source.addWatch(dir, first.listener());
    // The same folder by another spelling: sharing has to go by the folder itself, not by the text
    // of its path.
    auto b = source.addWatch(dir + QStringLiteral("/."), second.listener());
    ASSERT_TRUE(a && b);
    EXPECT_EQ(source.kernelWatchCount(), 1);

    a->reset();
    EXPECT_EQ(source.kernelWatchCount(), 1);
    tree.file(QStringLiteral("d/x"));
    EXPECT_TRUE(waitUntil([&] { return second.changed > 0; }));
    // Meaningful only after the wait above: the event has been handed out by then, so silence here
    // is no mere delay.
    EXPECT_EQ(first.changed, 0) << "a released watch hears nothing";

    b->reset();
    EXPECT_EQ(source.kernelWatchCount(), 0);

    // A new watch after the kernel's was removed is a live one again.
    Counts third;
    auto c = source.addWatch(dir, third.listener());
    ASSERT_TRUE(c);
    tree.file(QStringLiteral("d/y"));
    EXPECT_TRUE(waitUntil([&] { return third.changed > 0; }));
}

TEST(FolderEventSource, OnlyListenersThatAskHearOfFilesRewrittenInPlace)
{
    // In either order of asking: a later listener never narrows what an earlier one hears.
    for (const bool contentsFirst : {false, true}) {
        SCOPED_TRACE(contentsFirst ? "the listener of contents first" : "the listener of entries first");
        wf::test::TempTree tree;
        const QString dir = tree.dir(QStringLiteral("c"));
        const QString file = tree.file(QStringLiteral("c/f.txt"), "old");
        FolderEventSource source;
        Counts entries, contents;
        // A default-constructed std::expected holds a value, so the assertion on `a && b` below
        // says something only because both have been assigned by then.
        std::expected<FolderWatch, PosixError> a, b;
        if (contentsFirst)
            b = source.addWatch(dir, contents.listener(), FolderEventSource::Interest::entriesAndContents);
        a = source.addWatch(dir, entries.listener());
        if (!contentsFirst)
            b = source.addWatch(dir, contents.listener(), FolderEventSource::Interest::entriesAndContents);
        ASSERT_TRUE(a && b);
        EXPECT_EQ(source.kernelWatchCount(), 1);
        struct Case {
            const char *name;
            QStringList command;
        };
        // The file exists already and none of these commands adds, removes or renames an entry. In
        // the first, "sh" becomes $0 and the path $1, so the quoted path needs no escaping.
        const Case cases[] = {
            {"written in place",
             {QStringLiteral("/bin/sh"), QStringLiteral("-c"), QStringLiteral("echo new > \"$1\""), QStringLiteral("sh"), file}},
            {"its time set", {QStringLiteral("touch"), QStringLiteral("-d"), QStringLiteral("2001-02-03"), file}},
            {"its mode changed", {QStringLiteral("chmod"), QStringLiteral("600"), file}},
        };
        for (const Case &c : cases) {
            SCOPED_TRACE(c.name);
            // The count carries over from the earlier commands, so each one has to raise it above
            // what was heard before.
            const int heard = contents.changed;
            ASSERT_EQ(wf::test::run(c.command.first(), c.command.mid(1)).exitCode, 0);
            // Both would hear the same read of the kernel's queue.
            EXPECT_TRUE(waitUntil([&] { return contents.changed > heard; }));
            EXPECT_EQ(entries.changed, 0);
        }
        const int heard = contents.changed;
        // Creating and filling a file may raise several events, hence a comparison with the
        // earlier count and not an exact number.
        tree.file(QStringLiteral("c/g.txt"));
        EXPECT_TRUE(waitUntil([&] { return entries.changed > 0 && contents.changed > heard; })) << "a new entry reaches both";
    }
}

// Here the kernel drops the watch by itself, before the handle is released. The listener must be
// told, and the count must fall to 0 without a reset(). Both are polled, as they need not happen
// at the same moment.
TEST(FolderEventSource, ADeletedFolderEndsItsWatch)
{
    wf::test::TempTree tree;
    const QString dir = tree.dir(QStringLiteral("gone"));
    FolderEventSource source;
    Counts counts;
    auto watch = source.addWatch(dir, counts.listener());
    ASSERT_TRUE(watch);
    ASSERT_TRUE(QDir(dir).removeRecursively());
    EXPECT_TRUE(waitUntil([&] { return counts.ended > 0; }));
    EXPECT_TRUE(waitUntil([&] { return source.kernelWatchCount() == 0; }));
    watch->reset(); // nothing left to remove; must not touch another watch
    EXPECT_EQ(source.kernelWatchCount(), 0);
}

TEST(FolderEventSource, RefusedWatches)
{
    wf::test::TempTree tree;
    FolderEventSource source;
    struct Case {
        const char *name;
        QString path;
        int error;
    };
    // The code must be the precise reason and not just any failure. U+D800 is half of a surrogate
    // pair and has no UTF-8 form, so the last path cannot be turned into a file name at all.
    const Case cases[] = {
        {"missing", tree(QStringLiteral("missing")), ENOENT},
        {"a file", tree.file(QStringLiteral("file")), ENOTDIR},
        {"a path that names no file", tree(QStringLiteral("bad")) + QChar(0xD800), EILSEQ},
    };
    for (const Case &c : cases) {
        const auto watch = source.addWatch(c.path, [](FolderEventSource::Event) {});
        ASSERT_FALSE(watch) << c.name;
        EXPECT_EQ(watch.error().code, c.error) << c.name;
    }
    // A refused request must leave nothing registered in the kernel.
    EXPECT_EQ(source.kernelWatchCount(), 0);
}

TEST(FolderEventSource, ANamedListenerHearsTheEntriesOfARead)
{
    wf::test::TempTree tree;
    const QString dir = tree.dir(QStringLiteral("n"));
    FolderEventSource source;
    QMutex lock;
    QList<QPair<std::uint32_t, QByteArray>> heard;
    Counts plain;
    auto named = source.addNamedWatch(dir, [&](FolderEventSource::Event, const std::vector<FolderEventSource::EntryEvent> &entries) {
        // The test's thread searches the same list in `has` while events may still be arriving, so
        // both sides take the lock.
        QMutexLocker guard(&lock);
        for (const FolderEventSource::EntryEvent &entry : entries)
            heard.append({entry.mask, entry.name});
    });
    auto other = source.addWatch(dir, plain.listener());
    ASSERT_TRUE(named && other);
    // A name that is no UTF-8 arrives as the kernel's bytes.
    const QByteArray odd = QFile::encodeName(dir) + "/caf\xe9";
    // Calls mkdir directly because the name ends in the lone byte 0xE9, which is not valid UTF-8
    // and so would not survive a trip through QString.
    ASSERT_EQ(::mkdir(odd.constData(), 0755), 0);
    const auto has = [&](std::uint32_t mask, const QByteArray &name) {
        QMutexLocker guard(&lock);
        // Every wanted bit must be set: a creation without IN_ISDIR does not match IN_CREATE |
        // IN_ISDIR, while extra bits do no harm.
        return std::any_of(heard.cbegin(), heard.cend(), [&](const auto &h) { return (h.first & mask) == mask && h.second == name; });
    };
    EXPECT_TRUE(waitUntil([&] { return has(IN_CREATE | IN_ISDIR, QByteArray("caf\xe9")); }));
    EXPECT_TRUE(waitUntil([&] { return plain.changed > 0; })) << "a plain listener beside it hears as before";
    ::rmdir(odd.constData()); // Qt cannot name it to remove it with the tree

    // Asked not to follow links, a link to a folder is refused.
    const QString link = tree.symlink(QStringLiteral("to-n"), dir);
    // The final `false` turns off following links. The link is then judged as itself, which is no
    // folder, hence ENOTDIR although its target is one.
    const auto refused = source.addNamedWatch(link, [](auto, const auto &) {}, FolderEventSource::Interest::entries, false);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().code, ENOTDIR);
}
