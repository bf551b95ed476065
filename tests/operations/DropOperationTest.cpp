// Move or copy for a drop, in both forms (with a source's allowed actions and without), over
// every key the rule counts, every mask and the kinds of source; the volumes come from a
// mountinfo fixture with two file systems and places no entry holds. The keys come from the
// replaceable reader, as the views' own calls read them. Then the spring-loading settings.

#include "model/MountTable.h"
#include "operations/FileDropOperation.h"
#include "platform/DefaultsStore.h"
#include "platform/Paths.h"
#include "support/TestSupport.h"

#include <QtCore/QFileInfo>
#include <QtCore/QVariant>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

namespace wf {
namespace {

using Op = FileDropOperation;

/// What one drop gives: the sessionless form, then the form with a mask for each of move
/// only, copy only, link only and all three. 'm' move, 'c' copy, '-' refused.
struct Expected {
    char sessionless;
    const char *masks; ///< four characters
};

QString text(const Expected &expected)
{
    return QString(QLatin1Char(expected.sessionless)) + QLatin1String(expected.masks);
}

char symbol(std::optional<Op> operation)
{
    return !operation ? '-' : *operation == Op::move ? 'm' : 'c';
}

/// ROOT/a and ROOT/b are two file systems; nothing in the table holds ROOT/c, whose volume
/// therefore cannot be read.
class DropOperationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        root = platform::canonicalPath(tree.path());
        const QByteArray table = "30 1 8:1 / " + root.toUtf8() + "/a rw - ext4 /dev/sda1 rw\n"
                                 "31 1 8:17 / " + root.toUtf8() + "/b rw - ext4 /dev/sdb1 rw\n";
        mounts = std::make_unique<MountTable>(tree.file(QStringLiteral("mountinfo"), table));
        MountTable::setShared(mounts.get());
    }
    void TearDown() override
    {
        Op::setKeyReader({});
        MountTable::setShared(nullptr);
    }

    QUrl at(const QString &relative) const { return platform::fileUrl(root + u'/' + relative); }

    /// Both forms with `keys` held, as the reader reports them.
    QString resolveAll(const QList<QUrl> &urls, const QUrl &destination, Qt::KeyboardModifiers keys)
    {
        Op::setKeyReader([keys] { return keys; });
        QString answers(1, QLatin1Char(symbol(Op::resolve(urls, destination))));
        for (Qt::DropActions mask : {Qt::DropActions(Qt::MoveAction), Qt::DropActions(Qt::CopyAction),
                                     Qt::DropActions(Qt::LinkAction), Qt::CopyAction | Qt::MoveAction | Qt::LinkAction}) {
            answers += QLatin1Char(symbol(Op::resolve(urls, destination, mask)));
            // The views pass the keys of their event: the same answer.
            EXPECT_EQ(Op::resolve(urls, destination, mask), Op::resolve(urls, destination, keys, mask));
        }
        return answers;
    }

    test::TempTree tree;
    QString root;
    std::unique_ptr<MountTable> mounts;
};

struct Source {
    const char *name;
    QList<QUrl> urls;
    QUrl destination;
    Expected withoutKeys;
};

TEST_F(DropOperationTest, KeysMasksAndSources)
{
    const QUrl mail = QUrl::fromLocalFile(QStringLiteral("/__wrenfold__/Mail Attachments/Inbox/invoice.pdf"));
    const Source sources[] = {
        {"same mount", {at(QStringLiteral("a/x.txt")), at(QStringLiteral("a/sub/y.txt"))}, at(QStringLiteral("a/dest")), {'m', "mc-m"}},
        {"one item on another mount", {at(QStringLiteral("a/x.txt")), at(QStringLiteral("b/y.txt"))}, at(QStringLiteral("a/dest")), {'c', "mc-c"}},
        {"an empty list (promises only)", {}, at(QStringLiteral("a/dest")), {'c', "mc-c"}},
        {"unreadable onto unreadable", {at(QStringLiteral("c/z.txt"))}, at(QStringLiteral("c/dest")), {'m', "mc-m"}},
        {"unreadable onto readable", {at(QStringLiteral("c/z.txt"))}, at(QStringLiteral("a/dest")), {'c', "mc-c"}},
        {"readable onto unreadable", {at(QStringLiteral("a/x.txt"))}, at(QStringLiteral("c/dest")), {'c', "mc-c"}},
        {"a server item", {QUrl(QStringLiteral("sftp://me@host/srv/x.txt"))}, at(QStringLiteral("a/dest")), {'c', "mc-c"}},
    };
    struct Keys {
        const char *name;
        Qt::KeyboardModifiers keys;
        Expected expected; ///< the same for every source that is not mail
    };
    const Keys keyed[] = {
        {"Shift", Qt::ShiftModifier, {'m', "m--m"}},
        {"Ctrl", Qt::ControlModifier, {'c', "-c-c"}},
        {"Alt", Qt::AltModifier, {'c', "----"}},
        {"Meta", Qt::MetaModifier, {'c', "----"}},
        {"Ctrl+Shift", Qt::ControlModifier | Qt::ShiftModifier, {'c', "----"}},
        {"Shift with a keypad key", Qt::ShiftModifier | Qt::KeypadModifier, {'m', "m--m"}},
    };
    for (const Source &source : sources) {
        SCOPED_TRACE(source.name);
        const Expected &plain = source.withoutKeys;
        EXPECT_EQ(resolveAll(source.urls, source.destination, {}), text(plain))
            << "no key";
        EXPECT_EQ(resolveAll(source.urls, source.destination, Qt::KeypadModifier), text(plain))
            << "a key the rule does not count is no key";
        for (const Keys &k : keyed) {
            EXPECT_EQ(resolveAll(source.urls, source.destination, k.keys),
                      text(k.expected))
                << k.name;
        }
    }
    // Mail is copied whatever the keys, and refused where copying is not allowed; one mail
    // item among others decides for all of them.
    for (const QList<QUrl> &urls : {QList<QUrl>{mail}, QList<QUrl>{at(QStringLiteral("a/x.txt")), mail}}) {
        for (Qt::KeyboardModifiers keys : {Qt::KeyboardModifiers(), Qt::KeyboardModifiers(Qt::ShiftModifier),
                                           Qt::KeyboardModifiers(Qt::ControlModifier), Qt::KeyboardModifiers(Qt::AltModifier),
                                           Qt::KeyboardModifiers(Qt::MetaModifier), Qt::ControlModifier | Qt::ShiftModifier}) {
            EXPECT_EQ(resolveAll(urls, at(QStringLiteral("a/dest")), keys), QStringLiteral("c-c-c"))
                << urls.size() << " items, keys " << keys.toInt();
        }
    }
}

TEST_F(DropOperationTest, SameVolumeReadsTheMountTable)
{
    struct Case {
        const char *name;
        QList<QUrl> urls;
        QUrl destination;
        bool same;
    };
    const Case cases[] = {
        {"all on the destination's", {at(QStringLiteral("a/1")), at(QStringLiteral("a/deep/2"))}, at(QStringLiteral("a")), true},
        {"the mount point itself", {at(QStringLiteral("a"))}, at(QStringLiteral("a/dest")), true},
        {"one elsewhere", {at(QStringLiteral("a/1")), at(QStringLiteral("b/2"))}, at(QStringLiteral("a")), false},
        {"a name that only begins like the mount", {at(QStringLiteral("ab/1"))}, at(QStringLiteral("a")), false},
        {"empty", {}, at(QStringLiteral("a")), false},
        {"both unreadable", {at(QStringLiteral("c/1"))}, at(QStringLiteral("c/2")), true},
        {"unreadable and readable", {at(QStringLiteral("c/1"))}, at(QStringLiteral("b/2")), false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Op::isSameVolume(c.urls, c.destination), c.same) << c.name;
    // The paths are never looked at: none of these exists.
    EXPECT_FALSE(QFileInfo::exists(root + QStringLiteral("/a")));
}

TEST(DropSpringLoading, SettingsFallBackAndClamp)
{
    platform::MemoryDefaultsStore defaults;
    platform::DefaultsStore::setShared(&defaults);
    const QString enabledKey = QString::fromLatin1(Op::kSpringingEnabledKey);
    const QString delayKey = QString::fromLatin1(Op::kSpringingDelayKey);
    struct Case {
        const char *name;
        QVariant stored;
        bool enabled;
        double delay;
    };
    const Case cases[] = {
        {"absent", QVariant(), true, 0.5},
        {"false", QVariant(false), false, 0.5},
        {"true", QVariant(true), true, 0.5},
        {"a string", QVariant(QStringLiteral("no")), true, 0.5},
        {"ten seconds", QVariant(10.0), true, 3.0},
        {"zero", QVariant(0.0), true, 0.1},
        {"negative", QVariant(-2.0), true, 0.1},
        {"a whole number", QVariant(qint64(2)), true, 2.0},
        {"within the range", QVariant(1.25), true, 1.25},
        {"not a number", QVariant(std::nan("")), true, 0.5},
        {"infinite", QVariant(std::numeric_limits<double>::infinity()), true, 0.5},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        for (const QString &key : {enabledKey, delayKey}) {
            defaults.remove(key);
            if (c.stored.isValid())
                defaults.set(key, c.stored);
        }
        EXPECT_EQ(Op::springLoadingEnabled(), c.enabled);
        EXPECT_DOUBLE_EQ(Op::springLoadingDelay(), c.delay);
    }
    platform::DefaultsStore::setShared(nullptr);
}

} // namespace
} // namespace wf
