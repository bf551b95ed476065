#include "activity/ActivityLog.h"
#include "diskspace/FolderSizeCache.h"
#include "inspect/OverviewValues.h"
#include "inspect/widgets/LockedToggleRow.h"
#include "inspect/widgets/MetadataView.h"
#include "inspect/widgets/PropertiesOverviewTab.h"
#include "platform/Beep.h"
#include "platform/DateFormats.h"
#include "platform/DefaultsStore.h"
#include "platform/FileFlags.h"
#include "platform/NotificationCenter.h"
#include "platform/Paths.h"
#include "support/TestSupport.h"
#include "views/ListCellValues.h"

#include <QtCore/QFile>
#include <QtCore/QLocale>
#include <QtCore/QRandomGenerator>
#include <QtWidgets/QCheckBox>

#include <gtest/gtest.h>

#include <atomic>
#include <unistd.h>

using namespace wf;

namespace {

QString peerDigest(const QString &path)
{
    return QString::fromLatin1(test::run(QStringLiteral("sha256sum"), {path}).out.left(64));
}

class RefusingFlags : public platform::FileFlags
{
public:
    std::expected<void, int> setImmutable(const QByteArray &, bool) override { return std::unexpected(EPERM); }
};

class OverviewTabTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        platform::DefaultsStore::setShared(&m_defaults);
    }
    void TearDown() override
    {
        OverviewValues::setChunkHookForTesting({});
        platform::setCanChangeImmutableFlagForTesting(std::nullopt);
        platform::FileFlags::setShared(nullptr);
        test::drainPools();
        platform::DefaultsStore::setShared(nullptr);
    }
    platform::MemoryDefaultsStore m_defaults;
    test::TempTree m_tree;
};

} // namespace

TEST_F(OverviewTabTest, DigestsMatchSha256sum)
{
    QByteArray random(10 * 1000 * 1000, Qt::Uninitialized);
    QRandomGenerator generator(5);
    for (char &byte : random)
        byte = char(generator.bounded(256));
    const struct {
        const char *name;
        QByteArray bytes;
    } cases[] = {{"empty", {}}, {"one byte", "x"}, {"65,536 bytes", QByteArray(65536, 'a')}, {"65,537 bytes", QByteArray(65537, 'a')}, {"10 MB", random}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = m_tree.file(QString::fromLatin1(c.name), c.bytes);
        const std::optional<QString> ours = OverviewValues::sha256(path);
        ASSERT_TRUE(ours);
        EXPECT_EQ(*ours, peerDigest(path));
        EXPECT_EQ(OverviewValues::digestText(*ours), ours->left(4) + QStringLiteral("…") + ours->right(4));
    }
    EXPECT_EQ(OverviewValues::digestText(QStringLiteral("abc")), QStringLiteral("abc"));
    EXPECT_EQ(OverviewValues::sha256(m_tree("missing")), std::nullopt);
}

TEST_F(OverviewTabTest, ADigestStopsSoonAfterItsTabGoes)
{
    const QString sparse = m_tree.file("sparse.bin");
    ASSERT_EQ(::truncate(QFile::encodeName(sparse).constData(), 1ll << 30), 0);
    std::atomic<int> chunks{0};
    platform::CancelToken token;
    OverviewValues::setChunkHookForTesting([&](int chunk) {
        chunks = chunk;
        if (chunk == 1)
            token.cancel(); // the tab closes after the first chunk
    });
    EXPECT_EQ(OverviewValues::sha256(sparse, token), std::nullopt);
    EXPECT_LE(chunks.load(), 2) << "at most one more chunk once cancelled";
}

TEST_F(OverviewTabTest, LinesAsAwkCountsThem)
{
    const struct {
        const char *name;
        QByteArray bytes;
        std::optional<qint64> expected;
    } cases[] = {
        {"lf.txt", "a\nb\n", 2}, {"crlf.txt", "a\r\nb\r\n", 2}, {"no-end.txt", "a\r\nb", 2}, {"empty.txt", "", 0}, {"newline.txt", "\n", 1},
        {"main.c", "int main(void)\n{\n    return 0;\n}\n", 4}, {"cr.txt", "a\rb\rc", 3}, {"separators.txt", "a\u2028b\u2029c\u0085d", 4},
        {"latin1.txt", "caf\xe9\n", std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = m_tree.file(QString::fromLatin1(c.name), c.bytes);
        EXPECT_EQ(OverviewValues::countLines(path), c.expected);
        const QByteArray name(c.name);
        if (c.expected && (name == "lf.txt" || name == "no-end.txt" || name == "empty.txt" || name == "newline.txt" || name == "main.c")) {
            const test::ProcessResult awk = test::run(QStringLiteral("awk"), {QStringLiteral("END{print NR}"), path});
            EXPECT_EQ(awk.out.trimmed().toLongLong(), *c.expected) << "awk agrees";
        }
    }
}

TEST_F(OverviewTabTest, FolderSizeAsDuMeasuresIt)
{
    if (!test::hasProgram(QStringLiteral("du")))
        GTEST_SKIP() << "du is not installed";
    test::TempTree outside;
    outside.file("big/inside.bin", QByteArray(200000, 'o'));
    m_tree.file("box/a.bin", QByteArray(50000, 'a'));
    m_tree.file("box/sub/b.bin", QByteArray(70000, 'b'));
    ASSERT_EQ(::link(QFile::encodeName(m_tree("box/a.bin")).constData(), QFile::encodeName(m_tree("box/sub/hard.bin")).constData()), 0);
    m_tree.symlink("box/out", outside("big"));
    // As du -sx counts: the folder's own blocks, the hard link once, the link not followed.
    const test::ProcessResult du = test::run(QStringLiteral("du"), {QStringLiteral("-sxB1"), m_tree("box")});
    const qint64 expected = du.out.split('\t').first().toLongLong();
    EXPECT_EQ(FolderSizeCache::measureSize(platform::fileUrl(m_tree("box"))), expected);
    EXPECT_EQ(FolderSizeCache::measureSize(platform::fileUrl(m_tree("missing"))), 0);
    platform::CancelToken cancelled;
    cancelled.cancel();
    EXPECT_LT(FolderSizeCache::measureSize(platform::fileUrl(m_tree("box")), cancelled), expected) << "a cancelled walk stops early";
}

// A full date is written one way wherever it shows: the list's column, Get Info and the side
// preview, in the locale of the run (the C locale and American English differ in both parts).
TEST_F(OverviewTabTest, AFullDateReadsAsTheListWritesIt)
{
    const QDateTime modified(QDate(2026, 12, 29), QTime(13, 24, 44));
    FileItem file = FileItem::placeholderFor(platform::fileUrl(m_tree.file("dated.txt", "x")));
    file.modifiedDate = modified;
    file.createdDate = modified;
    for (const QLocale &locale : {QLocale(QLocale::English, QLocale::UnitedStates), QLocale::c()}) {
        SCOPED_TRACE(locale.name().toStdString());
        const QLocale saved;
        QLocale::setDefault(locale);
        const QString listed = locale.toString(modified.toLocalTime(), listDateFormat(locale));
        EXPECT_EQ(platform::dateTimeText(modified), listed);
        PropertiesOverviewTab tab(file);
        EXPECT_EQ(tab.value(QStringLiteral("Modified")), listed);
        MetadataView preview;
        preview.setItem(file);
        EXPECT_EQ(preview.value(QStringLiteral("Modified")), listed);
        QLocale::setDefault(saved);
    }
    EXPECT_EQ(platform::dateTimeFormat(QLocale(QLocale::English, QLocale::UnitedStates)), QStringLiteral("MMM d, yyyy h:mm AP"));
    EXPECT_EQ(platform::dayFormat(QLocale::c()), QStringLiteral("d MMM yyyy"));
}

TEST_F(OverviewTabTest, OverviewsByKindOfItem)
{
    // A local file.
    FileItem file = FileItem::placeholderFor(platform::fileUrl(m_tree.file("notes.txt", "one\ntwo\n")));
    file.utType = Boxed<QString>(QStringLiteral("text/plain"));
    file.size = 8;
    {
        PropertiesOverviewTab tab(file);
        EXPECT_EQ(tab.overview(), PropertiesOverviewTab::Overview::file);
        for (const char *title : {"Size", "Kind", "Created", "Modified", "Open with", "SHA-256"})
            EXPECT_TRUE(tab.value(QString::fromLatin1(title))) << title;
        ASSERT_TRUE(test::waitUntil([&] { return tab.value(QStringLiteral("Lines")).has_value() && tab.value(QStringLiteral("SHA-256")) != QStringLiteral("Computing…"); }));
        EXPECT_EQ(tab.value(QStringLiteral("Lines")), QStringLiteral("2"));
        const QString digest = peerDigest(platform::localPath(file.url).value());
        EXPECT_EQ(tab.digestToolTip(), digest);
        EXPECT_EQ(tab.value(QStringLiteral("SHA-256")), digest.left(4) + QStringLiteral("…") + digest.right(4));
        ASSERT_TRUE(test::waitUntil([&] { return tab.value(QStringLiteral("Size")).value_or(QString()).contains(QStringLiteral("on disk")); }));
        EXPECT_TRUE(tab.value(QStringLiteral("Size"))->startsWith(QStringLiteral("8 bytes (")));
    }
    // A folder with 3 visible and 2 hidden items.
    m_tree.file("box/a");
    m_tree.file("box/b");
    m_tree.file("box/c");
    m_tree.file("box/.h");
    m_tree.file("box/.i");
    FileItem folder = FileItem::placeholderFor(platform::fileUrl(m_tree("box")));
    folder.isDirectory = true;
    {
        PropertiesOverviewTab tab(folder);
        EXPECT_EQ(tab.value(QStringLiteral("Kind")), QStringLiteral("Folder"));
        ASSERT_TRUE(test::waitUntil([&] { return tab.value(QStringLiteral("Contains")) == QStringLiteral("3 items · 2 hidden"); }));
        ASSERT_TRUE(test::waitUntil([&] { return tab.value(QStringLiteral("Size")).value_or(QString()).endsWith(QStringLiteral(" on disk")); }));
    }
    // Server items: nothing computed.
    FileItem sftpFile = FileItem::placeholderFor(QUrl(QStringLiteral("sftp://al@[::1]:2222/home/al/report.pdf")));
    sftpFile.isDirectory = false;
    sftpFile.size.reset();
    {
        PropertiesOverviewTab tab(sftpFile);
        EXPECT_EQ(tab.overview(), PropertiesOverviewTab::Overview::remote);
        EXPECT_FALSE(tab.value(QStringLiteral("Size"))) << "unknown size: no row";
        EXPECT_EQ(tab.value(QStringLiteral("Server")), QStringLiteral("[::1]"));
    }
    FileItem sftpFolder = FileItem::placeholderFor(QUrl(QStringLiteral("sftp://example.org/srv")));
    sftpFolder.isDirectory = true;
    sftpFolder.size = 4096;
    {
        PropertiesOverviewTab tab(sftpFolder);
        EXPECT_EQ(tab.value(QStringLiteral("Kind")), QStringLiteral("Folder"));
        EXPECT_FALSE(tab.value(QStringLiteral("Size")));
    }
    // A file only in the cloud: "—" digest, no Lines.
    FileItem cloud = file;
    cloud.isCloudEvicted = true;
    {
        PropertiesOverviewTab tab(cloud);
        EXPECT_EQ(tab.value(QStringLiteral("SHA-256")), QStringLiteral("\u2014"));
        test::waitUntil([] { return false; }, 200);
        EXPECT_FALSE(tab.value(QStringLiteral("Lines")));
        EXPECT_FALSE(tab.value(QStringLiteral("Dimensions")));
    }
    // An unreadable file shows "—", not "Computing…" for ever.
    FileItem gone = file;
    gone.url = platform::fileUrl(m_tree("gone.txt"));
    {
        PropertiesOverviewTab tab(gone);
        ASSERT_TRUE(test::waitUntil([&] { return tab.value(QStringLiteral("SHA-256")) == QStringLiteral("\u2014"); }));
    }
}

TEST_F(OverviewTabTest, LockedRow)
{
    const QString path = m_tree.file("lockme.txt", "x");
    const QUrl url = platform::fileUrl(platform::canonicalPath(path));

    // Refused by the layer: back, one beep, the reason, nothing recorded or posted.
    RefusingFlags refusing;
    platform::FileFlags::setShared(&refusing);
    platform::setCanChangeImmutableFlagForTesting(true);
    int posts = 0;
    QObject context;
    platform::NotificationCenter::shared().addObserver(QStringLiteral("Wrenfold.fileAttributesChanged"), &context,
                                                       [&](const platform::Notification &) { ++posts; });
    ActivityLog::clearEntries();
    platform::resetBeepCount();
    {
        LockedToggleRow row(url);
        EXPECT_FALSE(row.toggle()->isChecked());
        row.toggle()->setChecked(true);
        ASSERT_TRUE(test::waitUntil([&] { return !row.isWriting(); }));
        EXPECT_FALSE(row.toggle()->isChecked()) << "the switch goes back";
        EXPECT_EQ(platform::beepCount(), 1);
        EXPECT_EQ(row.caption(), QStringLiteral("Couldn’t lock “lockme.txt”: Operation not permitted"));
        EXPECT_EQ(posts, 0);
        EXPECT_TRUE(ActivityLog::entries().isEmpty());
    }
    platform::FileFlags::setShared(nullptr);

    // Without the capability: disabled, with the tooltip.
    platform::setCanChangeImmutableFlagForTesting(false);
    {
        LockedToggleRow row(url);
        EXPECT_FALSE(row.toggle()->isEnabled());
        EXPECT_EQ(row.toolTip(), QStringLiteral("Only an administrator can lock or unlock items here."));
    }
    // A link: disabled.
    platform::setCanChangeImmutableFlagForTesting(true);
    {
        LockedToggleRow row(platform::fileUrl(m_tree.symlink("link.txt", path)));
        EXPECT_FALSE(row.toggle()->isEnabled());
    }

    // For real where the file system keeps the attribute.
    platform::setCanChangeImmutableFlagForTesting(std::nullopt);
    if (!platform::canChangeImmutableFlag() || test::run(QStringLiteral("chattr"), {QStringLiteral("+i"), path}).exitCode != 0) {
        GTEST_SKIP() << "this file system or process cannot lock files (chattr +i refused)";
    }
    test::run(QStringLiteral("chattr"), {QStringLiteral("-i"), path});
    {
        LockedToggleRow row(url);
        row.toggle()->setChecked(true);
        ASSERT_TRUE(test::waitUntil([&] { return !row.isWriting() && row.isLocked(); }));
        EXPECT_TRUE(test::run(QStringLiteral("lsattr"), {QStringLiteral("-d"), path}).out.left(20).contains('i'));
        ASSERT_TRUE(test::waitUntil([] { return !ActivityLog::entries().isEmpty(); }));
        const ActivityEntry entry = ActivityLog::entries().last();
        EXPECT_EQ(entry.kind, ActivityKind::lock);
        EXPECT_EQ(entry.items.first().before, QStringLiteral("unlocked"));
        EXPECT_EQ(entry.items.first().after, QStringLiteral("locked"));
        EXPECT_EQ(posts, 1);
        row.toggle()->setChecked(false);
        ASSERT_TRUE(test::waitUntil([&] { return !row.isWriting() && !row.isLocked(); }));
        EXPECT_EQ(posts, 2);
    }
    test::run(QStringLiteral("chattr"), {QStringLiteral("-i"), path});
    ActivityLog::clearEntries();
}
