#include "platform/IconThemeLookup.h"
#include "platform/ThreadPools.h"

#include "support/TestSupport.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtConcurrent/QtConcurrentMap>
#include <QtCore/QThreadPool>

#include <atomic>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

using namespace wf;
using platform::IconThemeLookup;

namespace {

/// Two icon folders holding small made-up themes:
///   first  (inherits middle and hicolor): 16 Fixed, 48 Fixed, 32 Threshold, scalable 8–256, 16@2x
///   middle, second, hicolor: one Threshold folder each
class IconThemeLookupTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        theme(m_base, "first",
              "[Icon Theme]\nName=First\nName[de]=Erste\nInherits=middle,hicolor\n"
              "Directories=16/actions,48/actions,32/places,scalable/actions\n"
              "ScaledDirectories=16@2x/actions\n"
              "[16/actions]\nSize=16\nType=Fixed\n"
              "[48/actions]\nSize=48\nType=Fixed\n"
              "[32/places]\nSize=32\n"
              "[scalable/actions]\nSize=16\nMinSize=8\nMaxSize=256\nType=Scalable\n"
              "[16@2x/actions]\nSize=16\nScale=2\nType=Fixed\n");
        for (const char *name : {"middle", "second", "hicolor"})
            theme(m_base, name, "[Icon Theme]\nName=x\nDirectories=22/apps\n[22/apps]\nSize=22\n");
        theme(m_other, "first", "[Icon Theme]\nName=Shadowed\nDirectories=16/actions\n[16/actions]\nSize=16\nType=Fixed\n");
    }

    static void theme(const QString &base, const char *name, const char *index)
    {
        QDir().mkpath(base + u'/' + QLatin1StringView(name));
        QFile file(base + u'/' + QLatin1StringView(name) + QStringLiteral("/index.theme"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(index);
    }

    /// A square PNG of one colour at `relative` below an icon folder.
    QString png(const QString &base, const QString &relative, QColor colour = Qt::red, int side = 10)
    {
        const QString path = base + u'/' + relative;
        QDir().mkpath(QFileInfo(path).absolutePath());
        QImage image(side, side, QImage::Format_ARGB32);
        image.fill(colour);
        EXPECT_TRUE(image.save(path));
        return path;
    }

    QString file(const QString &base, const QString &relative, const QByteArray &contents)
    {
        const QString path = base + u'/' + relative;
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(contents);
        return path;
    }

    IconThemeLookup lookup() const
    {
        return IconThemeLookup({QStringLiteral("first"), QStringLiteral("second")}, {m_base, m_other, m_pixmaps});
    }

    test::TempTree m_tree;
    QString m_base = m_tree.dir(QStringLiteral("icons"));
    QString m_other = m_tree.dir(QStringLiteral("more-icons"));
    QString m_pixmaps = m_tree.dir(QStringLiteral("pixmaps"));
};

TEST_F(IconThemeLookupTest, FollowsTheIconThemeRules)
{
    const QString fixed16 = png(m_base, "first/16/actions/a.png");
    const QString fixed48 = png(m_base, "first/48/actions/a.png");
    const QString scalable = file(m_base, "first/scalable/actions/b.svg", "<svg xmlns='http://www.w3.org/2000/svg'/>");
    const QString scaled = png(m_base, "first/16@2x/actions/a.png");
    const QString threshold = png(m_base, "first/32/places/t.png");
    const QString preferredPng = png(m_base, "first/48/actions/p.png");
    file(m_base, "first/48/actions/p.svg", "<svg/>");
    const QString inherited = png(m_base, "middle/22/apps/c.png");
    const QString second = png(m_base, "second/22/apps/f.png");
    png(m_base, "hicolor/22/apps/f.png");
    const QString hicolor = png(m_base, "hicolor/22/apps/h.png");
    const QString earlierBase = png(m_base, "first/16/actions/e.png");
    png(m_other, "first/16/actions/e.png");
    const QString laterBase = png(m_other, "first/16/actions/only-later.png");
    const QString loose = png(m_pixmaps, "loose.png");
    const QString unlisted = png(m_base, "first/64/actions/u.png");

    struct Case {
        const char *name;
        QString icon;
        int size;
        int scale;
        QString path;
    };
    const Case cases[] = {
        {"a fixed folder of the exact size", "a", 48, 1, fixed48},
        {"the closest fixed size when none matches", "a", 40, 1, fixed48},
        {"the closest one below", "a", 20, 1, fixed16},
        {"a scaled folder only for its scale", "a", 16, 2, scaled},
        {"a scalable folder within its range", "b", 200, 1, scalable},
        {"a scalable folder beyond its range is still the closest", "b", 512, 1, scalable},
        {"a threshold folder within 2 of its size", "t", 34, 1, threshold},
        {"PNG before SVG in one folder", "p", 48, 1, preferredPng},
        {"an inherited theme before the next chosen one", "c", 22, 1, inherited},
        {"the second chosen theme before hicolor", "f", 22, 1, second},
        {"hicolor last", "h", 22, 1, hicolor},
        {"the earlier icon folder first", "e", 16, 1, earlierBase},
        {"a later icon folder of the same theme", "only-later", 16, 1, laterBase},
        {"loose pixmaps after every theme", "loose", 48, 1, loose},
        {"a folder the index does not list is not searched", "u", 64, 1, QString()},
        {"an unknown name", "nothing", 16, 1, QString()},
        {"a name with a slash is no icon name", "../first/16/actions/a", 16, 1, QString()},
    };
    const IconThemeLookup icons = lookup();
    EXPECT_EQ(icons.themeChain(), (QStringList{"first", "middle", "second", "hicolor"}));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(icons.iconPath(c.icon, c.size, c.scale), c.path);
    }
    Q_UNUSED(unlisted);
}

// The folders are listed with getdents: what counts as an icon file stays what a QDir::Files
// listing counted, and a folder that is a link to another (Breeze's "16@2x") keeps its own name.
TEST_F(IconThemeLookupTest, CountsTheFilesAFilesListingCounts)
{
    theme(m_base, "linked",
          "[Icon Theme]\nName=Linked\nDirectories=16/actions,48/actions\nScaledDirectories=16@2x/actions\n"
          "[16/actions]\nSize=16\nType=Fixed\n[48/actions]\nSize=48\nType=Fixed\n"
          "[16@2x/actions]\nSize=16\nScale=2\nType=Fixed\n");
    const QString big = m_base + QStringLiteral("/linked/48/actions");
    const QString target = png(m_base, "linked/48/actions/target.png");
    ASSERT_TRUE(QFile::link(target, big + QStringLiteral("/linked.png")));
    const QString svg = file(m_base, "linked/48/actions/dangling.svg", "<svg/>");
    ASSERT_TRUE(QFile::link(big + QStringLiteral("/nowhere.png"), big + QStringLiteral("/dangling.png")));
    QDir().mkpath(big + QStringLiteral("/folder"));
    ASSERT_TRUE(QFile::link(big + QStringLiteral("/folder"), big + QStringLiteral("/dir.png")));
    png(m_base, "linked/16/actions/dir.png");
    png(m_base, "linked/48/actions/.hidden.png");
    file(m_base, "linked/48/actions/noextension", "x");
    file(m_base, "linked/48/actions/notes.txt", "x");
    const QString dotted = png(m_base, "linked/48/actions/name.with.dots.png");
    const QString small = png(m_base, "linked/16/actions/small.png");
    QDir().mkpath(m_base + QStringLiteral("/linked/16@2x"));
    ASSERT_TRUE(QFile::link(m_base + QStringLiteral("/linked/16/actions"), m_base + QStringLiteral("/linked/16@2x/actions")));

    struct Case {
        const char *name;
        QString icon;
        int size;
        int scale;
        QString path;
    };
    const Case cases[] = {
        {"a link to a file is an icon", "linked", 48, 1, big + QStringLiteral("/linked.png")},
        {"a dangling link leaves the next extension", "dangling", 48, 1, svg},
        {"a link to a folder leaves the closest other folder", "dir", 48, 1, m_base + QStringLiteral("/linked/16@2x/actions/dir.png")},
        {"a hidden file is no icon", ".hidden", 48, 1, QString()},
        {"a name without an extension is no icon", "noextension", 48, 1, QString()},
        {"an extension of no image is no icon", "notes", 48, 1, QString()},
        {"the extension follows the last dot", "name.with.dots", 48, 1, dotted},
        {"a linked folder answers under its own name", "small", 16, 2, m_base + QStringLiteral("/linked/16@2x/actions/small.png")},
        {"and the folder it links to under its own", "small", 16, 1, small},
    };
    const IconThemeLookup icons({QStringLiteral("linked")}, {m_base});
    icons.preload();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(icons.iconPath(c.icon, c.size, c.scale), c.path);
    }
}

TEST_F(IconThemeLookupTest, RendersIntoATransparentSquareKeepingTheAspectRatio)
{
    const QString wide = file(m_base, "first/scalable/actions/wide.svg",
                              "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 20 10' width='20' height='10'>"
                              "<rect width='20' height='10' fill='#00ff00'/></svg>");
    png(m_base, "first/48/actions/square.png", Qt::blue, 48);
    const IconThemeLookup icons = lookup();

    const QImage svg = icons.image(QStringLiteral("wide"), 64);
    ASSERT_EQ(svg.size(), QSize(64, 64));
    EXPECT_EQ(qAlpha(svg.pixel(32, 2)), 0) << "above the band";
    EXPECT_EQ(svg.pixelColor(32, 32), QColor(0, 255, 0));
    EXPECT_EQ(svg.pixelColor(0, 20), QColor(0, 255, 0)) << "the band spans the width";

    const QImage bitmap = icons.image(QStringLiteral("square"), 100);
    ASSERT_EQ(bitmap.size(), QSize(100, 100));
    EXPECT_EQ(bitmap.pixelColor(0, 0), QColor(Qt::blue));
    EXPECT_EQ(bitmap.pixelColor(99, 99), QColor(Qt::blue));

    EXPECT_TRUE(icons.image(QStringLiteral("nothing"), 64).isNull());
    EXPECT_TRUE(IconThemeLookup::render(file(m_base, "broken.svg", "not svg"), 64).isNull());
    Q_UNUSED(wide);
}

// Every cell of a folder of one kind draws the same icon file: it is read once per size, and a
// caller painting on its copy leaves the next caller's alone.
TEST_F(IconThemeLookupTest, AFileIsRenderedOncePerSize)
{
    const QString path = file(m_base, "once/scalable/actions/once.svg",
                              "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 10 10' width='10' height='10'>"
                              "<rect width='10' height='10' fill='#ff0000'/></svg>");
    QImage first = IconThemeLookup::render(path, 32);
    ASSERT_FALSE(first.isNull());
    first.fill(Qt::blue);
    ASSERT_TRUE(QFile::remove(path));

    const QImage again = IconThemeLookup::render(path, 32);
    ASSERT_EQ(again.size(), QSize(32, 32)) << "not read again";
    EXPECT_EQ(again.pixelColor(16, 16), QColor(255, 0, 0)) << "the caller's painting stayed its own";
    EXPECT_TRUE(IconThemeLookup::render(path, 48).isNull()) << "another size is rendered from the file";
}

TEST_F(IconThemeLookupTest, WorksFromManyThreadsAtOnce)
{
    for (int n = 0; n < 20; ++n)
        png(m_base, QStringLiteral("first/48/actions/icon-%1.png").arg(n));
    const IconThemeLookup icons = lookup();
    QList<int> numbers;
    for (int n = 0; n < 400; ++n)
        numbers.append(n % 20);
    const QList<bool> found = QtConcurrent::blockingMapped(numbers, [&icons](int n) {
        return !icons.image(QStringLiteral("icon-%1").arg(n), 32).isNull();
    });
    EXPECT_FALSE(found.contains(false));
}

TEST_F(IconThemeLookupTest, AFirstLookupFromEveryThreadOfTheUserPoolEnds)
{
    // A folder of thousands asks for icons at once: every thread of the user-initiated pool
    // makes the first lookup of a theme not read yet, and all but one wait for that read.
    for (int n = 0; n < 20; ++n)
        png(m_base, QStringLiteral("first/48/actions/icon-%1.png").arg(n));
    const IconThemeLookup icons = lookup();
    QThreadPool *pool = platform::ThreadPools::userInitiated();
    const int threads = pool->maxThreadCount();
    auto done = std::make_shared<std::atomic_int>(0);
    for (int n = 0; n < threads; ++n)
        pool->start([&icons, done, n] {
            if (!icons.iconPath(QStringLiteral("icon-%1").arg(n % 20), 48).isEmpty())
                ++*done;
        });
    EXPECT_TRUE(test::waitUntil([&] { return done->load() == threads; }, 30000)) << done->load() << " of " << threads;
    pool->waitForDone();
}

TEST_F(IconThemeLookupTest, ALookupTheFirstThemeAnswersNeverWaitsForTheLaterOnes)
{
    // The launch reads every theme on the pool while the first window asks for its icons: a
    // theme further down the chain that is slow to read (here its index is a pipe that no
    // one opens for writing yet) must not hold back a question the first theme answers.
    const QString found = png(m_base, QStringLiteral("first/16/actions/go-up.png"));
    const QString slowIndex = m_base + QStringLiteral("/second/index.theme");
    QFile::remove(slowIndex);
    ASSERT_EQ(::mkfifo(QFile::encodeName(slowIndex).constData(), 0600), 0);
    const IconThemeLookup icons = lookup();
    QThreadPool reader;
    reader.start([&icons] { icons.preload(); });
    // Asked while the preload reads the first theme or waits at the pipe: either way the
    // answer needs no more than the first theme.
    QThreadPool asker;
    auto answer = std::make_shared<QString>();
    auto answered = std::make_shared<std::atomic_bool>(false);
    asker.start([&icons, answer, answered] {
        *answer = icons.iconPath(QStringLiteral("go-up"), 16);
        *answered = true;
    });
    EXPECT_TRUE(test::waitUntil([&] { return answered->load(); }, 30000)) << "the lookup waited for the second theme";
    // The pipe opened and closed: the second theme's index reads as empty, and the preload ends.
    const int writer = ::open(QFile::encodeName(slowIndex).constData(), O_WRONLY | O_CLOEXEC);
    EXPECT_GE(writer, 0);
    if (writer >= 0)
        ::close(writer);
    reader.waitForDone();
    asker.waitForDone();
    EXPECT_EQ(*answer, found);
    EXPECT_EQ(icons.themeChain(), (QStringList{"first", "middle", "second", "hicolor"}));
    EXPECT_EQ(icons.iconPath(QStringLiteral("go-up"), 16), found);
}

TEST(IconThemeLookupInstalled, FindsTheFolderIconOfTheInstalledThemes)
{
    const IconThemeLookup &icons = IconThemeLookup::shared();
    EXPECT_EQ(icons.themeChain().first(), QStringLiteral("breeze"));
    EXPECT_EQ(icons.themeChain().last(), QStringLiteral("hicolor"));
    EXPECT_LT(icons.themeChain().indexOf(QStringLiteral("breeze")), icons.themeChain().indexOf(QStringLiteral("Adwaita")));
    const QString folder = icons.iconPath(QStringLiteral("folder"), 512);
    EXPECT_TRUE(folder.contains(QStringLiteral("/breeze/"))) << qPrintable(folder);
    EXPECT_FALSE(icons.image(QStringLiteral("folder"), 512).isNull());
}

} // namespace
