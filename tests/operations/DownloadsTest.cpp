// The Downloads folder as the XDG user folders name it, and its newest finished item: dated by
// the status-change time (checked against stat), ordered with injected dates against the
// listing order find reports.

#include "operations/Downloads.h"
#include "platform/UserFolders.h"

#include "platform/Paths.h"
#include "support/QtPrinters.h"
#include "support/TestSupport.h"

#include <QtCore/QDir>

#include <gtest/gtest.h>

#include <map>

using namespace wf;
using namespace std::chrono_literals;
using wf::test::TempTree;

namespace {

QUrl local(const QString &path) { return platform::fileUrl(path); }

// Points HOME and the XDG configuration folder into a temporary tree, so the user-dirs file
// written there names the Downloads folder. $HOME/Fetched resolves to Fetched inside the tree.
// SetUp does not create that folder, so each test decides whether it exists.
class DownloadsTest : public ::testing::Test
{
public:
    void SetUp() override
    {
        env.set("HOME", tree.path());
        env.set("XDG_CONFIG_HOME", tree("config"));
        tree.file(QStringLiteral("config/user-dirs.dirs"), "XDG_DOWNLOAD_DIR=\"$HOME/Fetched\"\n");
    }

    /// The folder's entries in the order the file system lists them.
    QStringList listed() const
    {
        // find prints names unsorted, as the directory yields them, and -mindepth 1 leaves out the
        // folder itself. The escaped \n reaches find as two characters, which it turns into a line
        // break.
        const test::ProcessResult found = test::run(
            QStringLiteral("find"), {folder(), QStringLiteral("-mindepth"), QStringLiteral("1"), QStringLiteral("-maxdepth"),
                                     QStringLiteral("1"), QStringLiteral("-printf"), QStringLiteral("%f\\n")});
        return QString::fromUtf8(found.out).split(u'\n', Qt::SkipEmptyParts);
    }
    QString folder() const { return tree("Fetched"); }

    TempTree tree;
    test::ScopedEnvironment env;
};

} // namespace

TEST_F(DownloadsTest, TheFolderTheUserDirsName)
{
    EXPECT_FALSE(platform::downloadsFolderURL()) << "named but missing";
    EXPECT_FALSE(latestDownload());
    tree.dir(QStringLiteral("Fetched"));
    EXPECT_EQ(platform::downloadsFolderURL(), local(folder()));
    EXPECT_FALSE(latestDownload()) << "empty";
}

TEST_F(DownloadsTest, NewestFinishedItemOnTheDisk)
{
    // Written first, so the files that follow would win on date if they were not skipped.
    const QString older = tree.file(QStringLiteral("Fetched/older.zip"), "zip");
    // Newer, but unfinished or hidden.
    tree.file(QStringLiteral("Fetched/movie.crdownload"), "partial");
    tree.file(QStringLiteral("Fetched/.hidden.pdf"), "hidden");
    // The capital letter shows that the ending is matched without regard to case.
    tree.file(QStringLiteral("Fetched/image.Part"), "partial");
    EXPECT_EQ(latestDownload(), local(older));

    // The date is the status-change time, to the nanosecond stat reports.
    for (const QString &path : {older, tree(QStringLiteral("Fetched"))}) {
        // %.9Z prints the change time as seconds, a dot and exactly nine digits, so the second
        // part reads directly as nanoseconds: "12.000000042" is 12 s and 42 ns.
        const test::ProcessResult stat = test::run(QStringLiteral("stat"), {QStringLiteral("--format=%.9Z"), path});
        const QList<QByteArray> parts = stat.out.trimmed().split('.');
        ASSERT_EQ(parts.size(), 2) << stat.out.constData();
        EXPECT_EQ(downloadDate(path), std::chrono::seconds(parts[0].toLongLong()) + std::chrono::nanoseconds(parts[1].toLongLong()));
    }
    // A missing file gets the earliest possible date instead of an error, so it sorts before any
    // real one.
    EXPECT_EQ(downloadDate(tree("Fetched/gone.zip")), std::chrono::nanoseconds::min());
}

TEST_F(DownloadsTest, OrderOfInjectedDates)
{
    // Three names count as finished (alpha.pdf, beta, gamma.iso); the other three are ruled out by
    // their ending or by the leading dot.
    const QStringList names{QStringLiteral("alpha.pdf"), QStringLiteral("beta"),   QStringLiteral("gamma.iso"),
                            QStringLiteral("delta.PARTIAL"), QStringLiteral(".epsilon"), QStringLiteral("zeta.tmp")};
    for (const QString &name : names) {
        if (name == u"beta")
            tree.dir(QStringLiteral("Fetched/") + name); // a folder counts like a file
        else
            tree.file(QStringLiteral("Fetched/") + name, "x");
    }
    // The listing order depends on the file system, so it is read after everything is created and
    // the expectations are built from it.
    const QStringList order = listed();
    ASSERT_EQ(order.size(), names.size());
    QStringList finished;
    for (const QString &name : order) {
        // A small restatement of the skipping rule that covers just the names used here; the
        // endings are compared in the case they were written.
        if (!name.startsWith(u'.') && !name.endsWith(QLatin1String(".PARTIAL")) && !name.endsWith(QLatin1String(".tmp")))
            finished << name;
    }
    ASSERT_EQ(finished.size(), 3);

    struct Case {
        const char *name;
        std::map<QString, std::chrono::nanoseconds> dates; ///< absent: the earliest date
        QString expected;
    };
    // A later entry replaces the current best only when it is strictly newer: with dates 1, 3 and
    // 3 the second stays, although the third ties with it. With no dates at all everything has the
    // earliest one, and the first listed is still returned, so that date does not mean "leave
    // out".
    const Case cases[] = {
        {"equal dates: the first listed", {}, finished[0]},
        {"equal dates, set", {{finished[0], 5s}, {finished[1], 5s}, {finished[2], 5s}}, finished[0]},
        {"the newest", {{finished[0], 1s}, {finished[1], 3s}, {finished[2], 2s}}, finished[1]},
        {"a tie for the newest: the earlier listed", {{finished[0], 1s}, {finished[1], 3s}, {finished[2], 3s}}, finished[1]},
        {"the folder newest", {{QStringLiteral("beta"), 9s}}, QStringLiteral("beta")},
        {"newer unfinished and hidden items are skipped",
         {{QStringLiteral("delta.PARTIAL"), 9s}, {QStringLiteral(".epsilon"), 9s}, {QStringLiteral("zeta.tmp"), 9s},
          {QStringLiteral("gamma.iso"), 2s}},
         QStringLiteral("gamma.iso")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Stands in for the real date lookup and goes by the bare file name, so the order does not
        // depend on how fast the files were written.
        const auto dateOf = [&](const QString &path) {
            const auto found = c.dates.find(platform::lastPathComponent(path));
            return found == c.dates.end() ? std::chrono::nanoseconds::min() : found->second;
        };
        EXPECT_EQ(latestDownload(local(folder()), dateOf), local(folder() + u'/' + c.expected));
    }
    // A folder that does not exist gives no result, here with the real date function.
    EXPECT_FALSE(latestDownload(local(tree("no such folder")), downloadDate));
}
