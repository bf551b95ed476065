// The start page's sections: the grids' columns and icon sizes, the panel placement, the Recent
// list's folder line and date groups, the start card's clicks and look, the Favorites grid's
// drops and subtitles, the Quick Access folders and their icons, and how they all look.

#include "sidebar/StartPageRules.h"

#include "model/icons/FileIcons.h"
#include "model/locations/LocationNames.h"
#include "platform/Paths.h"
#include "platform/UserFolders.h"
#include "sidebar/FileIconLookup.h"
#include "sidebar/widgets/ActivitySection.h"
#include "sidebar/widgets/PinnedGrid.h"
#include "sidebar/widgets/QuickAccessGrid.h"
#include "sidebar/widgets/StartCard.h"
#include "sidebar/widgets/StartCardGridLayout.h"
#include "ui/ControlColors.h"

#include "support/TestSupport.h"
#include "ui/ThemeTestSupport.h"

#include <QtCore/QMimeData>
#include <QtCore/QSemaphore>
#include <QtCore/QThread>
#include <QtCore/QTimeZone>
#include <QtGui/QAccessible>
#include <QtGui/QDropEvent>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QListView>
#include <QtWidgets/QVBoxLayout>

#include <cmath>
#include <ctime>
#include <QtTest/QSignalSpy>

namespace wf::test {
namespace {

QUrl local(const QString &path)
{
    return platform::fileUrl(path);
}

TEST(StartPageRules, ColumnsFollowTheWidthAndTheEntries)
{
    struct Case {
        double width;
        int entries;
        int fitting;
        int laidOut;
    };
    const Case cases[] = {
        {150, 6, 1, 1}, {310, 6, 2, 2}, {469, 6, 2, 2}, {470, 6, 3, 3}, {630, 6, 4, 4},
        {950, 6, 6, 6}, {2000, 6, 12, 6}, {0, 6, 1, 1}, {470, 1, 3, 1}, {630, 0, 4, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.width);
        EXPECT_EQ(startCardColumnCount(c.width), c.fitting);
        EXPECT_EQ(startCardColumns(startCardColumnCount(c.width), c.entries), c.laidOut);
    }
    EXPECT_EQ(startCardColumnCount(std::nan("")), 1);
    // Cards wider than 150: as many as fit, each held within 150 to 240.
    EXPECT_EQ(startCardColumnCount(760, 175), 4);
    EXPECT_EQ(startCardColumnCount(760, 100), 4) << "never below 150";
    EXPECT_EQ(startCardColumnCount(760, 400), 3) << "never above 240";
    EXPECT_EQ(startCardColumnCount(100, 175), 1);
}

TEST(StartPageRules, FloatingPanelFrame)
{
    const QRectF bounds(0, 0, 1000, 800);
    EXPECT_EQ(floatingPanelFrame({100, 100}, {200, 40}, bounds), QRectF(160, 80, 200, 40));
    EXPECT_EQ(floatingPanelFrame({950, 10}, {200, 40}, bounds), QRectF(788, 0, 200, 40));
    // Bounds too small for the panel: the left and top edges win.
    EXPECT_EQ(floatingPanelFrame({50, 50}, {200, 100}, QRectF(10, 20, 100, 50)), QRectF(18, 20, 200, 100));
}

TEST(StartPageRules, HomeWrittenAsTildeOnlyAsWholeComponents)
{
    const QString home = QStringLiteral("/home/al");
    struct Case {
        const char *path;
        const char *shown;
    };
    const Case cases[] = {
        {"/", "/"},
        {"/x", "/x"},
        {"/home/al", "~"},
        {"/home/al/notes.txt", "~/notes.txt"},
        {"/home/alice", "/home/alice"},
        {"/home/alice/x", "/home/alice/x"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(abbreviatingWithTilde(QLatin1String(c.path), home), QLatin1String(c.shown)) << c.path;
    // A Recent row's folder line is the parent's.
    EXPECT_EQ(recentFolderText(local(QStringLiteral("/etc")), home), QStringLiteral("/"));
    EXPECT_EQ(recentFolderText(local(QStringLiteral("/home/al/a.txt")), home), QStringLiteral("~"));
    EXPECT_EQ(recentFolderText(local(QStringLiteral("/home/al/Documents/a.txt")), home), QStringLiteral("~/Documents"));
    EXPECT_EQ(recentFolderText(local(QStringLiteral("/home/alice/a.txt")), home), QStringLiteral("/home/alice"));
}

TEST(StartPageRules, ARecentRowOnAShareNamesTheShare)
{
    const QString home = QStringLiteral("/home/al");
    const QString gvfs = QStringLiteral("/run/user/1000/gvfs/");
    MountEntry team;
    team.mountPoint = gvfs + QStringLiteral("smb-share:server=annsnas.local,share=team");
    team.fileSystemType = QStringLiteral("fuse.gvfsd-fuse");
    team.source = QStringLiteral("//annsnas.local/team");
    team.isLocal = false;
    team.gvfsType = QStringLiteral("smb-share");
    MountEntry dav = team;
    dav.mountPoint = gvfs + QStringLiteral("dav:host=127.0.0.1,port=8080,ssl=false,prefix=%2Fdav");
    dav.source = QStringLiteral("http://127.0.0.1:8080/dav");
    dav.gvfsType = QStringLiteral("dav");
    const std::vector<MountEntry> mounts = {team, dav};
    const struct {
        QString path;
        const char *shown;
    } cases[] = {
        {team.mountPoint + QStringLiteral("/a.txt"), "team"},
        {team.mountPoint + QStringLiteral("/docs/2026/a.txt"), "team/docs/2026"},
        {dav.mountPoint + QStringLiteral("/notes.md"), "dav"},
        // A share's name is compared on whole components, as the home folder is.
        {team.mountPoint + QStringLiteral("x/a.txt"), "/run/user/1000/gvfs/smb-share:server=annsnas.local,share=teamx"},
        {QStringLiteral("/home/al/Documents/a.txt"), "~/Documents"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(recentFolderText(local(c.path), home, mounts), QString::fromUtf8(c.shown)) << c.path.toStdString();
}

TEST(StartPageRules, IconSizesFromTheScale)
{
    platform::MemoryDefaultsStore defaults;
    platform::DefaultsStore::setShared(&defaults);
    struct Case {
        std::optional<double> scale;
        int card;
        int row;
    };
    const Case cases[] = {
        {std::nullopt, 32, 18}, {48, 24, 14}, {72, 32, 18}, {112, 44, 26}, {160, 44, 26},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.scale ? std::to_string(*c.scale) : "absent");
        if (c.scale)
            defaults.setDouble(QStringLiteral("Wrenfold.settings.iconScale"), *c.scale);
        else
            defaults.remove(QStringLiteral("Wrenfold.settings.iconScale"));
        EXPECT_EQ(startCardIconSize(storedIconSize()), c.card);
        EXPECT_EQ(recentRowIconSize(storedIconSize()), c.row);
    }
    // The store keeps no NaN; a scale that is no number counts as 72.
    EXPECT_EQ(startCardIconSize(IconSize(std::nan(""))), 32);
    EXPECT_EQ(recentRowIconSize(IconSize(std::nan(""))), 18);
    platform::DefaultsStore::setShared(nullptr);
}

FileItem recentItem(const char *name, std::optional<QDateTime> opened, std::optional<QDateTime> modified = std::nullopt)
{
    FileItem item;
    item.name = QLatin1String(name);
    item.url = local(QStringLiteral("/r/") + item.name);
    if (opened)
        item.lastOpenedDate = *opened;
    item.modifiedDate = modified;
    return item;
}

/// Each item's group id, by name.
QMap<QString, int> groupsOf(const QList<RecentDateGroup> &groups)
{
    QMap<QString, int> ids;
    for (const RecentDateGroup &group : groups) {
        for (const FileItem &item : group.items)
            ids.insert(item.name, group.id);
    }
    return ids;
}

/// Sets TZ for the process while it lives.
class ZoneOverride
{
public:
    explicit ZoneOverride(const char *zone)
        : m_old(qgetenv("TZ"))
        , m_had(qEnvironmentVariableIsSet("TZ"))
    {
        qputenv("TZ", zone);
        tzset();
    }
    ~ZoneOverride()
    {
        if (m_had)
            qputenv("TZ", m_old);
        else
            qunsetenv("TZ");
        tzset();
    }

private:
    QByteArray m_old;
    bool m_had;
};

TEST(StartPageRules, DateGroupsOnTheCalendar)
{
    ZoneOverride zone("Europe/Berlin");
    // Both in the local time TZ sets and in the named zone: the groups are calendar days of the
    // zone "now" is given in. 31 March 2024 is the day the clocks went forward in Berlin.
    for (const bool named : {false, true}) {
        SCOPED_TRACE(named ? "named zone" : "local time");
        const auto at = [named](int month, int day, int hour, int minute) {
            const QDate date(2024, month, day);
            const QTime time(hour, minute);
            return named ? QDateTime(date, time, QTimeZone("Europe/Berlin")) : QDateTime(date, time);
        };
        const QDateTime noon = at(3, 31, 12, 0);
        const QList<FileItem> items{
            recentItem("one minute past midnight", at(3, 31, 0, 1)),
            recentItem("late yesterday", at(3, 30, 23, 59)),
            recentItem("six days ago", at(3, 25, 12, 0)),
            recentItem("eight days ago", at(3, 23, 12, 0)),
            recentItem("forty days ago", at(2, 20, 12, 0)),
            recentItem("no dates", std::nullopt),
            recentItem("modified only, yesterday", std::nullopt, at(3, 30, 9, 0)),
            // Seven calendar days back is 24 March 12:00 CET, 167 hours ago: 24 hours a day would
            // put the boundary at 11:00 and count 11:30 as this week.
            recentItem("just before the week boundary", at(3, 24, 11, 30)),
            recentItem("just after the week boundary", at(3, 24, 12, 30)),
            recentItem("an hour ahead, later today", at(3, 31, 13, 0)),
        };
        const QMap<QString, int> expected{
            {"one minute past midnight", 0},   {"late yesterday", 1},
            {"six days ago", 2},               {"eight days ago", 3},
            {"forty days ago", 4},             {"no dates", 4},
            {"modified only, yesterday", 1},   {"just before the week boundary", 3},
            {"just after the week boundary", 2}, {"an hour ahead, later today", 0},
        };
        const QList<RecentDateGroup> groups = recentDateGroups(items, noon);
        EXPECT_EQ(groupsOf(groups), expected);
        QList<int> ids;
        for (const RecentDateGroup &group : groups)
            ids << group.id;
        EXPECT_EQ(ids, (QList<int>{0, 1, 2, 3, 4})) << "in the fixed order";
        EXPECT_EQ(groups.constFirst().title, QStringLiteral("Today"));
        EXPECT_EQ(groups.constLast().title, QStringLiteral("Earlier"));
        // Items keep their input order inside a group.
        EXPECT_EQ(groups.constFirst().items.constFirst().name, QStringLiteral("one minute past midnight"));
        EXPECT_EQ(groups.at(2).items.constFirst().name, QStringLiteral("six days ago"));

        // A date on a later day: neither today nor yesterday, and after the week's boundary.
        const QDateTime lateEvening = at(3, 31, 23, 30);
        const QList<RecentDateGroup> ahead =
            recentDateGroups({recentItem("an hour ahead, tomorrow", lateEvening.addSecs(3600))}, lateEvening);
        ASSERT_EQ(ahead.size(), 1);
        EXPECT_EQ(ahead.constFirst().title, QStringLiteral("Earlier this Week"));
    }
    EXPECT_TRUE(recentDateGroups({}, QDateTime::currentDateTime()).isEmpty()) << "empty groups are left out";
}

class StartSectionsTest : public ThemeServiceTest
{
protected:
    static QImage shot(QWidget &widget)
    {
        widget.ensurePolished();
        return widget.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    }
    static bool near(QColor a, QColor b, int tolerance = 14)
    {
        return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
               && std::abs(a.blue() - b.blue()) <= tolerance;
    }
    /// Actions recording every call as "verb path".
    StartItemActions recording(std::optional<QUrl> selected = std::nullopt)
    {
        return StartItemActions{
            [this](const QUrl &url) { calls << QStringLiteral("open ") + url.path(); },
            [selected](const QUrl &url) { return selected && *selected == url; },
            [this](const QUrl &url) { calls << QStringLiteral("select ") + url.path(); },
            [this](const QUrl &url) { calls << QStringLiteral("menu ") + url.path(); },
        };
    }
    static void drop(QWidget &target, const QList<QUrl> &urls, bool *accepted)
    {
        QMimeData data;
        data.setUrls(urls);
        QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, &data, Qt::LeftButton,
                              Qt::NoModifier);
        QCoreApplication::sendEvent(&target, &enter);
        QDropEvent event(QPointF(20, 20), Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, &data, Qt::LeftButton,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(&target, &event);
        *accepted = event.isAccepted();
    }

    QStringList calls;
};

TEST_F(StartSectionsTest, CardClicksDoubleClicksAndTheAccessibleAction)
{
    use(std::nullopt);
    QStringList fired;
    StartCard card(StartCard::System{}, 32, QStringLiteral("Documents"), QStringLiteral("On this Computer"), false,
                   [&] { fired << QStringLiteral("select"); }, [&] { fired << QStringLiteral("action"); });
    card.resize(240, card.sizeHint().height());
    card.show();
    QTest::mouseClick(&card, Qt::LeftButton, {}, QPoint(120, card.height() / 2));
    EXPECT_EQ(fired, QStringList{"select"}) << "one click";

    fired.clear();
    // A real double click: a click, then the double-click press and its release.
    QTest::mouseClick(&card, Qt::LeftButton, {}, QPoint(120, card.height() / 2));
    QTest::mouseDClick(&card, Qt::LeftButton, {}, QPoint(120, card.height() / 2));
    QTest::mouseRelease(&card, Qt::LeftButton, {}, QPoint(120, card.height() / 2));
    EXPECT_EQ(fired, (QStringList{"select", "action"}));

    fired.clear();
    QTest::mouseClick(&card, Qt::LeftButton, {}, QPoint(1, 1));
    EXPECT_TRUE(fired.isEmpty()) << "the corner outside the rounded card takes no click";

    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(&card);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), QAccessible::Button);
    EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("Documents, On this Computer"));
    ASSERT_NE(accessible->actionInterface(), nullptr);
    accessible->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(fired, QStringList{"action"}) << "the default action acts and selects nothing";
}

TEST_F(StartSectionsTest, CardLookSelectedHoveredAndItsPlaceholder)
{
    use(std::nullopt);
    StartCard card(StartCard::System{}, 32, QStringLiteral("Documents"), QStringLiteral("On this Computer"), true, {}, {});
    card.resize(240, card.sizeHint().height());
    const int middle = card.height() / 2;
    const QColor accent = ControlColors::accent();
    const QImage resting = shot(card);
    EXPECT_TRUE(near(resting.pixelColor(0, middle), accent, 40)) << "the accent border";
    QEnterEvent enter(QPointF(100, 10), QPointF(100, 10), QPointF(100, 10));
    QCoreApplication::sendEvent(&card, &enter);
    EXPECT_TRUE(waitUntil([&] { return card.hoverProgress() >= 1; }, 2000));
    const QImage hovered = shot(card);
    EXPECT_EQ(hovered.pixelColor(0, middle), resting.pixelColor(0, middle)) << "a selected card ignores hover";
    EXPECT_EQ(hovered.pixelColor(120, middle), resting.pixelColor(120, middle));

    // Unselected, hover changes the border.
    card.setSelected(false);
    const QColor hoveredBorder = shot(card).pixelColor(0, middle);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&card, &leave);
    EXPECT_TRUE(waitUntil([&] { return card.hoverProgress() <= 0; }, 2000));
    EXPECT_NE(shot(card).pixelColor(0, middle), hoveredBorder);

    // The placeholder fills the icon square; the image takes the same square, and the card
    // keeps its size.
    const QSize before = card.sizeHint();
    const QRectF square = card.iconRect();
    EXPECT_EQ(square.size(), QSizeF(32, 32));
    const QImage placeholder = shot(card);
    const QPoint inside = square.center().toPoint();
    EXPECT_FALSE(near(placeholder.pixelColor(inside), placeholder.pixelColor(120, 3), 2)) << "the placeholder is drawn";
    QImage red(64, 64, QImage::Format_ARGB32);
    red.fill(Qt::red);
    card.setIcon(StartCard::System{IconImage(red)});
    EXPECT_EQ(card.sizeHint(), before);
    EXPECT_EQ(card.iconRect(), square);
    const QImage loaded = shot(card);
    EXPECT_TRUE(near(loaded.pixelColor(inside), Qt::red));
    EXPECT_TRUE(near(loaded.pixelColor(int(square.left()) + 1, int(square.top()) + 1), Qt::red));
    EXPECT_FALSE(near(loaded.pixelColor(int(square.right()) + 2, inside.y()), Qt::red)) << "not beyond the square";
}

TEST_F(StartSectionsTest, TheGridLaysOutItsColumns)
{
    use(std::nullopt);
    struct Case {
        int width;
        int cards;
        int columns;
        int columnWidth;
    };
    const Case cases[] = {
        {150, 6, 1, 150}, {310, 6, 2, 150}, {470, 6, 3, 150}, {630, 6, 4, 150}, {950, 6, 6, 150},
        {470, 1, 1, 240}, {1200, 2, 2, 240},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 wide, %2 cards").arg(c.width).arg(c.cards).toStdString());
        StartCardGrid grid(recording());
        QList<StartCardGrid::Entry> entries;
        for (int i = 0; i < c.cards; ++i)
            entries.append({local(QStringLiteral("/c%1").arg(i)), QStringLiteral("c%1").arg(i), QStringLiteral("/")});
        grid.setEntries(entries);
        EXPECT_EQ(grid.gridLayout()->columnCount(), kStartCardInitialColumns) << "three before the first geometry";
        grid.resize(c.width, grid.heightForWidth(c.width));
        grid.gridLayout()->setGeometry(grid.rect());
        EXPECT_EQ(grid.gridLayout()->columns(), c.columns);
        const QList<StartCard *> &cards = grid.cards();
        EXPECT_EQ(cards.constFirst()->geometry().topLeft(), QPoint(0, 0));
        EXPECT_EQ(cards.constFirst()->width(), c.columnWidth);
        if (c.cards > c.columns) {
            EXPECT_EQ(cards.at(c.columns)->geometry().topLeft(), QPoint(0, cards.constFirst()->height() + 10))
                << "the next row 10 below";
        }
        if (c.columns > 1) {
            EXPECT_EQ(cards.at(1)->x(), c.columnWidth + 10) << "columns 10 apart";
        }
        EXPECT_EQ(grid.heightForWidth(c.width), cards.constLast()->geometry().bottom() + 1);
    }
}

TEST_F(StartSectionsTest, CardsTakeTheRoomTheirTextsNeedBeforeTheyElide)
{
    struct Case {
        const char *what;
        QString title;
        QString subtitle;
        bool whole;
    };
    const Case cases[] = {
        {"standard folders", QStringLiteral("Documents"), QStringLiteral("On this Computer"), true},
        {"a long name", QString(80, u'n'), QStringLiteral("On this Computer"), false},
    };
    for (const Case &c : cases) {
        for (const int width : {560, 760, 1000}) {
            SCOPED_TRACE(QStringLiteral("%1 at %2").arg(QLatin1String(c.what)).arg(width).toStdString());
            StartCardGrid grid(recording());
            QList<StartCardGrid::Entry> entries;
            for (int i = 0; i < 6; ++i)
                entries.append({local(QStringLiteral("/c%1").arg(i)), i == 0 ? c.title : QStringLiteral("Music"), c.subtitle});
            grid.setEntries(entries);
            grid.resize(width, grid.heightForWidth(width));
            grid.gridLayout()->setGeometry(grid.rect());
            EXPECT_EQ(grid.heightForWidth(width), grid.cards().constLast()->geometry().bottom() + 1) << "the height follows the columns";
            for (StartCard *card : grid.cards()) {
                const double room = card->width() - 2 * StartCard::kPaddingX - card->iconSide() - StartCard::kIconGap;
                EXPECT_LE(card->width(), kStartCardMaxColumn);
                EXPECT_GE(room, QFontMetricsF(card->subtitleFont()).horizontalAdvance(card->subtitle())) << "the subtitle whole";
                if (c.whole) {
                    EXPECT_GE(room, QFontMetricsF(card->titleFont()).horizontalAdvance(card->title())) << "the title whole";
                }
            }
        }
    }
}

TEST_F(StartSectionsTest, QuickAccessShowsTheDesktopsFoldersAndLoadsTheirIconsTogether)
{
    use(std::nullopt);
    // A configuration folder of its own, so the user folders are read from this file.
    TempTree config;
    const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    const QString home = platform::homeFolderPath();
    config.file(QStringLiteral("user-dirs.dirs"),
                "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n"
                "XDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n"
                "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n"
                "XDG_MUSIC_DIR=\"$HOME/Musik\"\n"
                "XDG_VIDEOS_DIR=\"$HOME/Videos\"\n");
    // Nothing cached from earlier tests: every icon is made.
    FileIcons::clearAll();
    QSemaphore release;
    std::atomic<bool> onGuiThread = false;
    std::atomic<int> made = 0;
    setFileIconMakerForTesting([&](const QUrl &url, bool, std::optional<bool>) {
        onGuiThread = onGuiThread || QThread::currentThread() == qApp->thread();
        ++made;
        release.acquire();
        QImage image(8, 8, QImage::Format_ARGB32);
        image.fill(Qt::blue);
        return FileIcons::MadeIcon{IconImage(image), false};
        Q_UNUSED(url);
    });
    {
        QuickAccessGrid grid(recording());
        QStringList titles;
        QList<QUrl> urls;
        for (const StartCard *card : grid.cards()) {
            titles << card->title();
            EXPECT_EQ(card->subtitle(), QStringLiteral("On this Computer"));
        }
        for (const StartCardGrid::Entry &entry : grid.entries())
            urls << entry.url;
        EXPECT_EQ(titles, (QStringList{"Dokumente", "Downloads", "Pictures", "Musik", "Videos", "Schreibtisch"}));
        EXPECT_EQ(urls.constFirst(), local(home + QStringLiteral("/Dokumente")));
        EXPECT_EQ(urls.at(2), local(home + QStringLiteral("/Pictures"))) << "no PICTURES entry: the English name";

        QSignalSpy arrived(&grid, &QuickAccessGrid::iconsLoaded);
        grid.resize(470, 200);
        grid.show();
        release.release(5);
        EXPECT_TRUE(waitUntil([&] { return made >= 6; }));
        QCoreApplication::processEvents();
        for (const StartCard *card : grid.cards())
            EXPECT_FALSE(std::get<StartCard::System>(card->icon()).image) << "none before the sixth";
        release.release(1);
        EXPECT_TRUE(waitUntil([&] { return arrived.size() == 1; }));
        for (const StartCard *card : grid.cards())
            EXPECT_TRUE(std::get<StartCard::System>(card->icon()).image) << card->title().toStdString();
        EXPECT_FALSE(onGuiThread);

        // Right clicks ask for the folder's menu; left clicks only select.
        StartCard *music = grid.cards().at(3);
        QTest::mouseClick(music, Qt::RightButton, {}, QPoint(40, music->height() / 2));
        QTest::mouseClick(music, Qt::LeftButton, {}, QPoint(40, music->height() / 2));
        EXPECT_EQ(calls, (QStringList{"menu " + home + "/Musik", "select " + home + "/Musik"}));
        grid.hide();
    }
    setFileIconMakerForTesting({});
    qputenv("XDG_CONFIG_HOME", oldConfig);
}

TEST_F(StartSectionsTest, PinnedGridDropsSubtitlesAndItsEmptyState)
{
    use(std::nullopt);
    TempTree tree;
    const QString home = platform::homeFolderPath();
    const QString report = home + QStringLiteral("/Documents/Report");
    QDir().mkpath(report);
    const QString a = tree.dir(QStringLiteral("a"));
    const QString b = tree.file(QStringLiteral("b.txt"));
    const QString c = tree.dir(QStringLiteral("c"));
    QList<QUrl> pinned;
    PinnedGrid grid(recording(), [&](const QUrl &url) { pinned << url; }, {});
    grid.setPinned({});
    grid.resize(470, 200);
    grid.show();
    EXPECT_TRUE(grid.emptyState()->isVisible());
    EXPECT_FALSE(grid.grid()->isVisible());

    bool accepted = false;
    drop(grid, {local(a), local(b), local(c)}, &accepted);
    EXPECT_TRUE(accepted);
    EXPECT_EQ(pinned, (QList<QUrl>{local(a), local(b), local(c)})) << "once per URL, in drop order";

    pinned.clear();
    drop(grid, {}, &accepted);
    EXPECT_FALSE(accepted) << "an empty drop is refused";
    drop(grid, {QUrl(QStringLiteral("https://example.org/x"))}, &accepted);
    EXPECT_FALSE(accepted) << "a web link is no file";
    EXPECT_TRUE(pinned.isEmpty());

    // Subtitles: the provisional one at once, the loaded one after. The load is held until the
    // provisional ones have been looked at: a pool that answers at once would land it first.
    FileIcons::clearAll();
    QSemaphore release;
    setFileIconMakerForTesting([&](const QUrl &url, bool resolve, std::optional<bool> isDirectory) {
        release.acquire();
        return FileIcons::makeIcon(url, resolve, isDirectory);
    });
    QSignalSpy loaded(&grid, &PinnedGrid::loaded);
    grid.setPinned({local(report), local(QStringLiteral("/usr"))});
    EXPECT_TRUE(grid.grid()->isVisible());
    EXPECT_FALSE(grid.emptyState()->isVisible());
    ASSERT_EQ(grid.grid()->cards().size(), 2);
    EXPECT_EQ(grid.grid()->cards().at(0)->title(), QStringLiteral("Report"));
    EXPECT_EQ(grid.grid()->cards().at(1)->subtitle(), QStringLiteral("/")) << "before loading";
    release.release(64); // more than this load asks for: a further icon never hangs a pool thread
    EXPECT_TRUE(waitUntil([&] { return loaded.size() == 1; }));
    setFileIconMakerForTesting({});
    EXPECT_EQ(grid.grid()->cards().at(0)->subtitle(), QStringLiteral("Documents"));
    EXPECT_EQ(grid.grid()->cards().at(1)->subtitle(), rootVolumeTitle());
    EXPECT_TRUE(std::get<StartCard::System>(grid.grid()->cards().at(0)->icon()).image);

    // A drop on the cards pins too, and the ring shows only while a drag hovers.
    QMimeData data;
    data.setUrls({local(a)});
    QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&grid, &enter);
    EXPECT_TRUE(grid.isDropTargeted());
    QDragLeaveEvent leave;
    QCoreApplication::sendEvent(&grid, &leave);
    EXPECT_FALSE(grid.isDropTargeted());
}

QList<FileItem> recentItems(const QDateTime &now)
{
    const QString home = platform::homeFolderPath();
    QList<FileItem> items;
    const auto add = [&](const QString &path, const QDateTime &opened) {
        FileItem item;
        item.url = local(path);
        item.name = platform::lastPathComponent(path);
        item.lastOpenedDate = opened;
        items << item;
    };
    add(home + QStringLiteral("/Documents/Plan.odt"), now.addSecs(-600));
    add(home + QStringLiteral("/Notes.txt"), now.addSecs(-3 * 3600));
    add(home + QStringLiteral("/Pictures/Harbour.jpg"), now.addDays(-1));
    add(QStringLiteral("/etc/hosts"), now.addDays(-20));
    add(home + QStringLiteral("/Music/Album"), now.addDays(-22));
    add(home + QStringLiteral("/Downloads/setup.sh"), now.addDays(-25));
    return items;
}

TEST_F(StartSectionsTest, RecentStatesGroupsAndDividers)
{
    use(std::nullopt);
    const QDateTime now(QDate(2024, 6, 12), QTime(15, 0));
    ActivitySection::setClockForTesting([now] { return now; });
    ActivitySection section(recording());
    section.setItems({}, true);
    EXPECT_EQ(section.display(), ActivitySection::Display::loading);
    section.setItems({}, false);
    EXPECT_EQ(section.display(), ActivitySection::Display::empty);
    EXPECT_GE(section.sizeHint().height(), ActivitySection::kMinimumStateHeight);
    section.setItems(recentItems(now), true);
    EXPECT_EQ(section.display(), ActivitySection::Display::list) << "items win over loading";

    const QString home = platform::homeFolderPath();
    using Row = ActivitySection::Row;
    const QList<Row> expected{
        {true, "TODAY", {}, false},
        {false, "Plan.odt", local(home + "/Documents/Plan.odt"), true},
        {false, "Notes.txt", local(home + "/Notes.txt"), false},
        {true, "YESTERDAY", {}, false},
        {false, "Harbour.jpg", local(home + "/Pictures/Harbour.jpg"), false},
        {true, "EARLIER THIS MONTH", {}, false},
        {false, "hosts", local("/etc/hosts"), true},
        {false, "Album", local(home + "/Music/Album"), true},
        {false, "setup.sh", local(home + "/Downloads/setup.sh"), false},
    };
    EXPECT_EQ(section.rows(), expected) << "a group of one has no divider, a group of three two";

    // Clicks on the list: a click selects, a double click opens, a right click asks for the menu.
    section.resize(420, 360);
    section.show();
    QListView *list = section.list();
    const QRect plan = list->visualRect(list->model()->index(1, 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, plan.center());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, plan.center());
    const QPoint harbour = list->visualRect(list->model()->index(4, 0)).center();
    QContextMenuEvent menu(QContextMenuEvent::Mouse, harbour, list->viewport()->mapToGlobal(harbour));
    QCoreApplication::sendEvent(list->viewport(), &menu);
    const QPoint header = list->visualRect(list->model()->index(0, 0)).center();
    QContextMenuEvent onHeader(QContextMenuEvent::Mouse, header, list->viewport()->mapToGlobal(header));
    QCoreApplication::sendEvent(list->viewport(), &onHeader);
    const QString planPath = home + QStringLiteral("/Documents/Plan.odt");
    EXPECT_TRUE(calls.contains(QStringLiteral("select ") + planPath));
    EXPECT_TRUE(calls.contains(QStringLiteral("open ") + planPath));
    EXPECT_EQ(calls.filter(QStringLiteral("menu ")), QStringList{"menu " + home + "/Pictures/Harbour.jpg"});
    ActivitySection::setClockForTesting({});
}

TEST_F(StartSectionsTest, RecentRowsOnScreenGetTheirIcons)
{
    use(std::nullopt);
    const QDateTime now(QDate(2024, 6, 12), QTime(15, 0));
    ActivitySection::setClockForTesting([now] { return now; });
    std::atomic<bool> onGuiThread = false;
    setFileIconMakerForTesting([&](const QUrl &, bool, std::optional<bool>) {
        onGuiThread = onGuiThread || QThread::currentThread() == qApp->thread();
        QImage image(8, 8, QImage::Format_ARGB32);
        image.fill(Qt::green);
        return FileIcons::MadeIcon{IconImage(image), false};
    });
    ActivitySection section(recording());
    QList<FileItem> many;
    for (int i = 0; i < 200; ++i) {
        FileItem item;
        item.name = QStringLiteral("file %1").arg(i);
        item.url = local(platform::homeFolderPath() + QStringLiteral("/many/") + item.name);
        item.lastOpenedDate = now.addSecs(-60 * i);
        many << item;
    }
    section.setItems(many, false);
    section.resize(400, 300);
    section.show();
    EXPECT_TRUE(waitUntil([&] { return section.icons().size() >= 5; }));
    QCoreApplication::processEvents();
    EXPECT_LT(section.icons().size(), 60) << "only rows on screen ask for their icons";
    EXPECT_TRUE(section.icons().contains(many.constFirst().url));
    EXPECT_FALSE(section.icons().contains(many.constLast().url));
    EXPECT_FALSE(onGuiThread);
    setFileIconMakerForTesting({});
    ActivitySection::setClockForTesting({});
}

TEST_F(StartSectionsTest, Look)
{
    const QString out = qEnvironmentVariable("WF_LOOK_DIR");
    const QDateTime now = QDateTime::currentDateTime();
    ActivitySection::setClockForTesting([now] { return now; });
    for (const auto &[name, themeID, side] : {std::tuple{"light", std::optional<const char *>(), ColorScheme::light},
                                              std::tuple{"dark", std::optional<const char *>(), ColorScheme::dark},
                                              std::tuple{"palette", std::optional<const char *>("nightshade"), ColorScheme::dark}}) {
        SCOPED_TRACE(name);
        use(themeID, side);
        const QList<FileItem> items = recentItems(now);
        QWidget host;
        host.setAutoFillBackground(true);
        QPalette palette = host.palette();
        palette.setColor(QPalette::Window, ThemeService::contentColor());
        host.setPalette(palette);
        auto *column = new QVBoxLayout(&host);
        auto *quick = new QuickAccessGrid(recording(quickAccessEntries().at(1).url));
        quick->setFixedWidth(470);
        column->addWidget(quick);
        auto *empty = new PinnedGrid(recording(), {}, {});
        empty->setPinned({});
        column->addWidget(empty);
        auto *targeted = new PinnedGrid(recording(), {}, {});
        // Watched from before the load starts: an answer that lands early is still seen.
        QSignalSpy loaded(targeted, &PinnedGrid::loaded);
        targeted->setPinned({local(platform::homeFolderPath() + QStringLiteral("/Documents")), local(QStringLiteral("/usr"))});
        column->addWidget(targeted);
        auto *recent = new ActivitySection(recording(items.at(0).url));
        recent->setItems(items, false);
        recent->setMinimumHeight(330);
        column->addWidget(recent);
        host.resize(490, 820);
        host.show();
        // The first look's icons come from a cold theme lookup, which a loaded machine makes slow.
        EXPECT_TRUE(waitUntil([&] { return loaded.size() >= 1; }, 30000));
        QMimeData data;
        data.setUrls({local(QStringLiteral("/tmp"))});
        QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(targeted, &enter);
        EXPECT_TRUE(waitUntil([&] { return targeted->dropHighlight() >= 1; }, 2000));
        QListView *list = recent->list();
        QMouseEvent move(QEvent::MouseMove, list->visualRect(list->model()->index(4, 0)).center(), QPointF(), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(list->viewport(), &move);
        EXPECT_EQ(recent->hoveredRow(), 4);
        QCoreApplication::processEvents();
        if (!out.isEmpty())
            host.grab().save(QStringLiteral("%1/start-sections-%2.png").arg(out, QLatin1String(name)));
        EXPECT_EQ(quick->gridLayout()->columns(), startCardColumnCount(470, quick->gridLayout()->cardWidth()))
            << "470 px fit as many as their texts leave room for";
        EXPECT_GE(quick->gridLayout()->columns(), 2);
    }
    ActivitySection::setClockForTesting({});
}

} // namespace
} // namespace wf::test
