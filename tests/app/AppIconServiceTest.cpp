#include "app/AppIconService.h"
#include "app/widgets/MenuBarController.h"
#include "platform/DefaultsStore.h"
#include "platform/IconStyleProbe.h"
#include "platform/Paths.h"

#include "support/ChildTest.h"
#include "support/QtPrinters.h"
#include "support/TestSupport.h"
#include "support/XvfbChild.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtGui/QGuiApplication>
#include <QtGui/QIcon>
#include <QtGui/QScreen>
#include <QtTest/QSignalSpy>
#include <QtWidgets/QSystemTrayIcon>
#include <QtWidgets/QWidget>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <QtGui/QWindow>

namespace wf {
inline void PrintTo(AppIconService::Choice choice, std::ostream *os)
{
    *os << AppIconService::rawValue(choice).toStdString();
}
inline void PrintTo(AppIconService::Season season, std::ostream *os)
{
    *os << AppIconService::rawValue(season).toStdString();
}
} // namespace wf

namespace wf::test {
namespace {

using Choice = AppIconService::Choice;
using Season = AppIconService::Season;

const QString kChoiceKey = QStringLiteral("Wrenfold.appIcon");
const QString kBeforeSeasonKey = QStringLiteral("Wrenfold.appIcon.beforeSeason");
const QString kSeasonalKey = QStringLiteral("Wrenfold.appIcon.seasonal");
const QString kOnDiskKey = QStringLiteral("Wrenfold.appIcon.onDisk");

QDate day(int month, int dayOfMonth, int year = 2026)
{
    return QDate(year, month, dayOfMonth);
}

class FakeStyleProbe : public platform::IconStyleProbe
{
public:
    bool tinted = false;
    bool isTintedOrClear() const override { return tinted; }
};

/// A service of its own over an in-memory store, on a date the test sets, with the launcher
/// icon written into a data folder of the test's own.
class AppIconServiceTest : public ::testing::Test
{
protected:
    platform::MemoryDefaultsStore store;
    FakeStyleProbe probe;
    QDate today = day(7, 1);
    TempTree home;
    ScopedEnvironment environment;

    void SetUp() override
    {
        platform::DefaultsStore::setShared(&store);
        platform::IconStyleProbe::setShared(&probe);
        environment.set("XDG_DATA_HOME", home.dir(QStringLiteral("data")));
    }
    void TearDown() override
    {
        platform::IconStyleProbe::setShared(nullptr);
        platform::DefaultsStore::setShared(nullptr);
    }

    /// A new service, as a start reads the store now.
    std::unique_ptr<AppIconService> makeService()
    {
        return std::make_unique<AppIconService>(nullptr, [this] { return today; });
    }

    /// Empties the store, then stores `values`.
    void storeOnly(const QVariantMap &values)
    {
        for (const QString &key : store.keys())
            store.remove(key);
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            ASSERT_TRUE(store.set(it.key(), it.value()));
    }

    /// Every key of the store and its value.
    QVariantMap storeContents() const
    {
        QVariantMap contents;
        for (const QString &key : store.keys())
            contents.insert(key, store.value(key));
        return contents;
    }

    QString launcherIcon() const { return home(QStringLiteral("data/icons/hicolor/256x256/apps/com.fenwickery.wrenfold.png")); }
};

qint64 modifiedNs(const QString &path)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

void setModifiedLongAgo(const QString &path)
{
    const struct timespec times[2] = {{978307200, 0}, {978307200, 0}}; // 2001-01-01
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW), 0);
}

/// The mean difference per channel of two images drawn at the same size.
double meanDifference(const QImage &a, const QImage &b)
{
    const QImage x = a.convertToFormat(QImage::Format_ARGB32);
    const QImage y = b.convertToFormat(QImage::Format_ARGB32);
    double sum = 0;
    for (int row = 0; row < x.height(); ++row) {
        for (int column = 0; column < x.width(); ++column) {
            const QRgb p = x.pixel(column, row);
            const QRgb q = y.pixel(column, row);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q)) + std::abs(qAlpha(p) - qAlpha(q));
        }
    }
    return sum / (4.0 * x.width() * x.height());
}

} // namespace

TEST_F(AppIconServiceTest, TheNineChoicesKeepTheirStoredNamesTitlesAndImages)
{
    struct Case {
        Choice choice;
        const char *raw;
        const char *title;
        const char *resource; ///< empty: none
        std::optional<Season> season;
    };
    const Case cases[] = {
        {Choice::classic, "classic", "Classic", "", std::nullopt},
        {Choice::noBackground1, "noBackground1", "Wren", "appicon_nobg1", std::nullopt},
        {Choice::noBackground2, "noBackground2", "Wren Alt", "appicon_nobg2", std::nullopt},
        {Choice::halloweenVampire, "halloweenVampire", "Vampire", "appicon_halloween_vampire", Season::halloween},
        {Choice::halloweenPumpkin, "halloweenPumpkin", "Pumpkin", "appicon_halloween_pumpkin", Season::halloween},
        {Choice::halloweenGhost, "halloweenGhost", "Ghost", "appicon_halloween_ghost", Season::halloween},
        {Choice::christmasReindeer, "christmasReindeer", "Reindeer", "appicon_christmas_reindeer", Season::christmas},
        {Choice::christmasSnowman, "christmasSnowman", "Snowman", "appicon_christmas_snowman", Season::christmas},
        {Choice::christmasSanta, "christmasSanta", "Santa", "appicon_christmas_santa", Season::christmas},
    };
    ASSERT_EQ(AppIconService::allChoices().size(), std::size(cases));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.raw);
        EXPECT_EQ(AppIconService::rawValue(c.choice), QLatin1String(c.raw));
        EXPECT_EQ(AppIconService::choiceFromRawValue(QLatin1String(c.raw)), c.choice);
        EXPECT_EQ(AppIconService::title(c.choice), QLatin1String(c.title));
        EXPECT_EQ(AppIconService::resourceName(c.choice).value_or(QString()), QLatin1String(c.resource));
        EXPECT_EQ(AppIconService::season(c.choice), c.season);
    }
    EXPECT_EQ(AppIconService::choiceFromRawValue(QStringLiteral("Classic")), std::nullopt) << "raw values are exact";
    EXPECT_EQ(AppIconService::choiceFromRawValue(QString()), std::nullopt);
    EXPECT_EQ(AppIconService::title(Season::halloween), QStringLiteral("Halloween"));
    EXPECT_EQ(AppIconService::title(Season::christmas), QStringLiteral("Christmas"));
    EXPECT_EQ(AppIconService::rawValue(Season::christmas), QStringLiteral("christmas"));
}

TEST_F(AppIconServiceTest, SeasonsAndPickWindowsByDate)
{
    const QCalendar gregorian(QCalendar::System::Gregorian);
    struct Case {
        const char *name;
        QDate date;
        QCalendar calendar;
        std::optional<Season> season;
        bool halloweenPickable;
        bool christmasPickable;
    };
    const Case cases[] = {
        {"30 Sep", day(9, 30), gregorian, std::nullopt, false, false},
        {"1 Oct", day(10, 1), gregorian, Season::halloween, true, false},
        {"31 Oct", day(10, 31), gregorian, Season::halloween, true, false},
        {"2 Nov: Christmas wins, both can be picked", day(11, 2), gregorian, Season::christmas, true, true},
        {"3 Nov", day(11, 3), gregorian, Season::christmas, false, true},
        {"31 Dec", day(12, 31), gregorian, Season::christmas, false, true},
        {"1 Jan", day(1, 1, 2027), gregorian, Season::christmas, false, true},
        {"15 Jan", day(1, 15), gregorian, Season::christmas, false, true},
        {"16 Jan", day(1, 16), gregorian, std::nullopt, false, false},
        {"1 Jul", day(7, 1), gregorian, std::nullopt, false, false},
        // 10 October by the Gregorian calendar is 27 September by the Julian one.
        {"another calendar", day(10, 10), QCalendar(QCalendar::System::Julian), std::nullopt, false, false},
        {"no date", QDate(), gregorian, std::nullopt, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AppIconService::currentSeason(c.date, c.calendar), c.season);
        EXPECT_EQ(AppIconService::selectableChoice(Choice::halloweenGhost, c.date, c.calendar, Choice::noBackground1),
                  c.halloweenPickable ? Choice::halloweenGhost : Choice::noBackground1);
        EXPECT_EQ(AppIconService::selectableChoice(Choice::christmasReindeer, c.date, c.calendar, Choice::classic),
                  c.christmasPickable ? Choice::christmasReindeer : Choice::noBackground2)
            << "a fallback with a background gives noBackground2";
        EXPECT_EQ(AppIconService::selectableChoice(Choice::classic, c.date, c.calendar, Choice::noBackground1), Choice::classic)
            << "designs without a season can always be picked";
    }
    EXPECT_EQ(AppIconService::monthDay(day(2, 9)), 209);
    EXPECT_EQ(AppIconService::monthDay(QDate()), std::nullopt);
}

TEST_F(AppIconServiceTest, TheIconInForceFollowsTheStoredChoiceTheSeasonAndTheSystemStyle)
{
    struct Case {
        const char *name;
        QVariantMap stored;
        QDate date;
        Choice effective;
        Choice base;
        bool tinted = false;
    };
    const QString nb1 = QStringLiteral("noBackground1");
    const Case cases[] = {
        {"a fresh start", {}, day(7, 1), Choice::noBackground2, Choice::noBackground2},
        {"a fresh start in October", {}, day(10, 15), Choice::halloweenVampire, Choice::noBackground2},
        {"Wren on 15 Oct", {{kChoiceKey, nb1}, {kBeforeSeasonKey, nb1}}, day(10, 15), Choice::halloweenVampire, Choice::noBackground1},
        {"Wren on 2 Nov", {{kChoiceKey, nb1}, {kBeforeSeasonKey, nb1}}, day(11, 2), Choice::christmasSanta, Choice::noBackground1},
        {"Wren on 10 Jan", {{kChoiceKey, nb1}, {kBeforeSeasonKey, nb1}}, day(1, 10), Choice::christmasSanta, Choice::noBackground1},
        {"Wren on 16 Jan", {{kChoiceKey, nb1}, {kBeforeSeasonKey, nb1}}, day(1, 16), Choice::noBackground1, Choice::noBackground1},
        {"Ghost in its season", {{kChoiceKey, "halloweenGhost"}}, day(10, 15), Choice::halloweenGhost, Choice::noBackground2},
        {"Snowman out of its season, in another", {{kChoiceKey, "christmasSnowman"}}, day(10, 15), Choice::halloweenVampire, Choice::noBackground2},
        {"Snowman in its season", {{kChoiceKey, "christmasSnowman"}}, day(12, 20), Choice::christmasSnowman, Choice::noBackground2},
        {"Pumpkin after Christmas began", {{kChoiceKey, "halloweenPumpkin"}}, day(11, 2), Choice::christmasSanta, Choice::noBackground2},
        {"Ghost out of season: the last pick without one", {{kChoiceKey, "halloweenGhost"}, {kBeforeSeasonKey, nb1}}, day(7, 1),
         Choice::noBackground1, Choice::noBackground1},
        {"Ghost with seasonal icons off", {{kChoiceKey, "halloweenGhost"}, {kBeforeSeasonKey, nb1}, {kSeasonalKey, false}}, day(10, 15),
         Choice::noBackground1, Choice::noBackground1},
        {"Wren with seasonal icons off", {{kChoiceKey, nb1}, {kSeasonalKey, false}}, day(10, 15), Choice::noBackground1, Choice::noBackground1},
        {"Ghost after classic", {{kChoiceKey, "halloweenGhost"}, {kBeforeSeasonKey, "classic"}}, day(7, 1), Choice::noBackground2, Choice::noBackground2},
        {"a seasonal design where the last pick without one belongs", {{kChoiceKey, "halloweenGhost"}, {kBeforeSeasonKey, "christmasSanta"}},
         day(7, 1), Choice::noBackground2, Choice::noBackground2},
        {"an unknown last pick", {{kChoiceKey, "halloweenGhost"}, {kBeforeSeasonKey, "autumn"}}, day(7, 1), Choice::noBackground2, Choice::noBackground2},
        {"classic stored reads as Wren Alt", {{kChoiceKey, "classic"}, {kBeforeSeasonKey, "classic"}}, day(7, 1), Choice::noBackground2,
         Choice::noBackground2},
        {"an unknown choice", {{kChoiceKey, "autumn"}}, day(7, 1), Choice::noBackground2, Choice::noBackground2},
        {"a choice of another type", {{kChoiceKey, 3}}, day(7, 1), Choice::noBackground2, Choice::noBackground2},
        {"a switch of another type reads as on", {{kSeasonalKey, "no"}}, day(10, 15), Choice::halloweenVampire, Choice::noBackground2},
        {"a tinted system style, in season", {{kChoiceKey, nb1}}, day(10, 15), Choice::classic, Choice::noBackground1, true},
        {"a tinted system style, out of season", {{kChoiceKey, "halloweenGhost"}}, day(7, 1), Choice::classic, Choice::noBackground2, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        storeOnly(c.stored);
        probe.tinted = c.tinted;
        today = c.date;
        const std::unique_ptr<AppIconService> service = makeService();
        EXPECT_EQ(service->effectiveChoice(), c.effective);
        EXPECT_EQ(service->baseChoice(), c.base);
        EXPECT_EQ(service->applied(), std::nullopt) << "a start applies nothing";
    }

    // classic picked in this run: the choice itself, not in force.
    storeOnly({});
    probe.tinted = false;
    today = day(7, 1);
    const std::unique_ptr<AppIconService> service = makeService();
    service->select(Choice::classic);
    EXPECT_EQ(service->choice(), Choice::classic);
    EXPECT_EQ(service->effectiveChoice(), Choice::noBackground2);
    EXPECT_EQ(service->baseChoice(), Choice::classic);
    EXPECT_EQ(makeService()->choice(), Choice::noBackground2) << "the next start";
}

TEST_F(AppIconServiceTest, PicksAndTheSeasonalSwitchWriteTheirKeysAndApply)
{
    using Call = std::function<void(AppIconService &)>;
    struct Case {
        const char *name;
        QVariantMap stored;
        QDate date;
        Call call;
        QVariantMap written; ///< the keys whose value changed, with their new value (invalid: removed)
        bool applied;
        Choice choice;
        Choice effective;
    };
    const QString nb1 = QStringLiteral("noBackground1");
    const auto select = [](Choice choice) { return Call([choice](AppIconService &s) { s.select(choice); }); };
    const auto seasonal = [](bool on) { return Call([on](AppIconService &s) { s.setSeasonal(on); }); };
    const Case cases[] = {
        {"Santa on 1 Jul changes nothing", {}, day(7, 1), select(Choice::christmasSanta), {}, false, Choice::noBackground2, Choice::noBackground2},
        {"Ghost on 3 Nov changes nothing", {{kChoiceKey, nb1}, {kBeforeSeasonKey, nb1}}, day(11, 3), select(Choice::halloweenGhost), {},
         false, Choice::noBackground1, Choice::christmasSanta},
        {"Pumpkin on 2 Nov: kept, Santa in force", {}, day(11, 2), select(Choice::halloweenPumpkin), {{kChoiceKey, "halloweenPumpkin"}},
         true, Choice::halloweenPumpkin, Choice::christmasSanta},
        {"a seasonal pick turns seasonal icons on", {{kSeasonalKey, false}}, day(10, 15), select(Choice::halloweenGhost),
         {{kChoiceKey, "halloweenGhost"}, {kSeasonalKey, true}}, true, Choice::halloweenGhost, Choice::halloweenGhost},
        {"Wren is also the last pick without a season", {}, day(7, 1), select(Choice::noBackground1),
         {{kChoiceKey, nb1}, {kBeforeSeasonKey, nb1}}, true, Choice::noBackground1, Choice::noBackground1},
        {"classic", {{kChoiceKey, nb1}, {kBeforeSeasonKey, nb1}}, day(7, 1), select(Choice::classic),
         {{kChoiceKey, "classic"}, {kBeforeSeasonKey, "classic"}}, true, Choice::classic, Choice::noBackground2},
        {"the same pick again still stores and applies", {{kChoiceKey, nb1}, {kBeforeSeasonKey, nb1}}, day(7, 1), select(Choice::noBackground1),
         {}, true, Choice::noBackground1, Choice::noBackground1},
        {"on when on does nothing", {}, day(10, 15), seasonal(true), {}, false, Choice::noBackground2, Choice::halloweenVampire},
        {"off falls back to the last pick without a season", {{kChoiceKey, "halloweenGhost"}, {kBeforeSeasonKey, nb1}}, day(10, 15),
         seasonal(false), {{kSeasonalKey, false}, {kChoiceKey, nb1}}, true, Choice::noBackground1, Choice::noBackground1},
        {"off without such a pick falls back to Wren Alt", {{kChoiceKey, "halloweenGhost"}}, day(10, 15), seasonal(false),
         {{kSeasonalKey, false}, {kChoiceKey, "noBackground2"}}, true, Choice::noBackground2, Choice::noBackground2},
        {"off with Wren keeps it", {{kChoiceKey, nb1}}, day(10, 15), seasonal(false), {{kSeasonalKey, false}}, true, Choice::noBackground1,
         Choice::noBackground1},
        {"on again brings the season back", {{kChoiceKey, nb1}, {kSeasonalKey, false}}, day(10, 15), seasonal(true), {{kSeasonalKey, true}},
         true, Choice::noBackground1, Choice::halloweenVampire},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        storeOnly(c.stored);
        today = c.date;
        const std::unique_ptr<AppIconService> service = makeService();
        QSignalSpy applied(service.get(), &AppIconService::iconApplied);
        const QVariantMap before = storeContents();
        c.call(*service);
        QVariantMap after = storeContents();
        after.remove(kOnDiskKey); // the launcher icon's record, written by apply()
        QVariantMap written;
        for (const QString &key : before.keys() + after.keys()) {
            if (before.value(key) != after.value(key))
                written.insert(key, after.value(key));
        }
        QVariantMap expected;
        for (auto it = c.written.cbegin(); it != c.written.cend(); ++it)
            expected.insert(it.key(), platform::DefaultsStore::normalized(it.value()).value_or(QVariant()));
        EXPECT_EQ(written, expected);
        EXPECT_EQ(applied.count(), c.applied ? 1 : 0);
        EXPECT_EQ(service->applied().has_value(), c.applied);
        EXPECT_EQ(service->choice(), c.choice);
        EXPECT_EQ(service->effectiveChoice(), c.effective);
    }
}

TEST_F(AppIconServiceTest, ObservedSettersSignalOnlyChanges)
{
    const std::unique_ptr<AppIconService> service = makeService();
    QSignalSpy choice(service.get(), &AppIconService::choiceChanged);
    QSignalSpy seasonal(service.get(), &AppIconService::seasonalOnChanged);
    QSignalSpy applied(service.get(), &AppIconService::iconApplied);
    service->setChoice(Choice::noBackground2);
    service->setSeasonalOn(true);
    EXPECT_EQ(choice.count() + seasonal.count(), 0);
    service->setChoice(Choice::halloweenGhost);
    service->setSeasonalOn(false);
    EXPECT_EQ(choice.count(), 1);
    EXPECT_EQ(seasonal.count(), 1);
    EXPECT_EQ(applied.count(), 0) << "the plain setters apply nothing";
    EXPECT_TRUE(store.keys().isEmpty()) << "and store nothing";
}

// The launch's apply reads and scales the design on the pool; the windows then show the same
// icon an apply() in place gives.
TEST_F(AppIconServiceTest, TheLaunchAppliesTheIconOnceItIsReadOffTheGUIThread)
{
    today = day(10, 1);
    auto service = makeService();
    QSignalSpy applied(service.get(), &AppIconService::iconApplied);
    service->applyWhenReady();
    ASSERT_TRUE(waitUntil([&] { return applied.count() == 1; }));
    EXPECT_EQ(service->applied(), Choice::halloweenVampire);
    const QIcon shown = QGuiApplication::windowIcon();
    EXPECT_EQ(shown.availableSizes().size(), 7);
    const QImage vampire = service->image(Choice::halloweenVampire).scaled(64, 64, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    EXPECT_LT(meanDifference(shown.pixmap(64, 64).toImage(), vampire), 1.0);
    service->applyWhenReady();
    EXPECT_EQ(applied.count(), 2) << "once read, at once";
}

TEST_F(AppIconServiceTest, BecomingActiveAppliesANewSeasonOnce)
{
    today = day(9, 30);
    auto service = makeService();
    QSignalSpy applied(service.get(), &AppIconService::iconApplied);
    const auto activate = [](Qt::ApplicationState state) {
        Q_EMIT qGuiApp->applicationStateChanged(state);
        QCoreApplication::sendPostedEvents();
    };
    activate(Qt::ApplicationActive);
    EXPECT_EQ(applied.count(), 0) << "nothing to refresh before the launch applies the icon";
    service->apply();
    EXPECT_EQ(applied.count(), 1);
    EXPECT_EQ(service->applied(), Choice::noBackground2);
    const qint64 septemberIcon = QGuiApplication::windowIcon().cacheKey();
    activate(Qt::ApplicationActive);
    EXPECT_EQ(applied.count(), 1) << "nothing changed: nothing applied";

    today = day(10, 1);
    activate(Qt::ApplicationInactive);
    EXPECT_EQ(applied.count(), 1) << "only becoming active counts";
    activate(Qt::ApplicationActive);
    EXPECT_EQ(applied.count(), 2);
    EXPECT_EQ(service->applied(), Choice::halloweenVampire);
    EXPECT_NE(QGuiApplication::windowIcon().cacheKey(), septemberIcon) << "the windows show the new icon";
    const QImage vampire = service->image(Choice::halloweenVampire).scaled(64, 64, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    EXPECT_LT(meanDifference(QGuiApplication::windowIcon().pixmap(64, 64).toImage(), vampire), 1.0);
    activate(Qt::ApplicationActive);
    EXPECT_EQ(applied.count(), 2);

    // The system style changing counts too.
    probe.tinted = true;
    activate(Qt::ApplicationActive);
    EXPECT_EQ(service->applied(), Choice::classic);

    // The connection holds the service weakly: a refresh queued for a service that is gone
    // does nothing.
    Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationActive);
    service.reset();
    QCoreApplication::sendPostedEvents();
    activate(Qt::ApplicationActive);
}

TEST_F(AppIconServiceTest, EveryDesignLoadsSquareLargeAndDistinct)
{
    QList<QImage> small;
    QStringList names;
    for (const Choice choice : AppIconService::allChoices()) {
        const QString name = AppIconService::resourceName(choice).value_or(QStringLiteral("appicon_wrenfold"));
        SCOPED_TRACE(name.toStdString());
        const QImage resource(QStringLiteral(":/appicon/%1.png").arg(name));
        ASSERT_FALSE(resource.isNull());
        EXPECT_EQ(resource.width(), resource.height());
        EXPECT_GE(resource.width(), 256);
        EXPECT_TRUE(resource.hasAlphaChannel());
        small << resource.scaled(36, 36, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        names << name;
    }
    // Told apart at the size of a settings page's preview: no two alike.
    for (qsizetype i = 0; i < small.size(); ++i) {
        for (qsizetype j = i + 1; j < small.size(); ++j)
            EXPECT_GT(meanDifference(small[i], small[j]), 12.0) << names[i].toStdString() << " and " << names[j].toStdString();
    }
    ASSERT_TRUE(AppIconService::bundleIcon());
    EXPECT_EQ(AppIconService::bundleIcon()->size(), QSize(512, 512));
}

TEST_F(AppIconServiceTest, ImagesAreLoadedOnceAndNeverNull)
{
    const std::unique_ptr<AppIconService> service = makeService();
    for (const Choice choice : AppIconService::allChoices()) {
        SCOPED_TRACE(AppIconService::rawValue(choice).toStdString());
        const QImage first = service->image(choice);
        EXPECT_FALSE(first.isNull());
        EXPECT_EQ(service->image(choice).cacheKey(), first.cacheKey()) << "the same image object";
    }
    EXPECT_EQ(service->image(Choice::classic), *AppIconService::bundleIcon()) << "classic is the app's own icon";


    // Rendered at this run's screen scale (1 offscreen), cached per design and side.
    qreal scale = 0;
    for (const QScreen *screen : QGuiApplication::screens())
        scale = std::max(scale, screen->devicePixelRatio());
    ASSERT_EQ(scale, 1.0);
    const QImage rendered = service->renderedImage(Choice::christmasSnowman, 36);
    EXPECT_EQ(rendered.size(), QSize(36, 36));
    EXPECT_EQ(rendered.devicePixelRatio(), 1.0);
    EXPECT_EQ(rendered.format(), QImage::Format_ARGB32_Premultiplied);
    EXPECT_EQ(service->renderedImage(Choice::christmasSnowman, 36).cacheKey(), rendered.cacheKey());
    EXPECT_NE(service->renderedImage(Choice::christmasSnowman, 34).cacheKey(), rendered.cacheKey());
    EXPECT_EQ(service->renderedImage(Choice::christmasSnowman, 34).size(), QSize(34, 34));
    EXPECT_EQ(service->renderedImage(Choice::christmasSanta, 36.5).size(), QSize(37, 37)) << "halves round away from zero";
}

TEST_F(AppIconServiceTest, RenderedOnADoubleScaleScreen)
{
    expectChildTestPasses(QStringLiteral("AppIconServiceTest.DISABLED_RenderedOnADoubleScaleScreenChild"),
                          {QStringLiteral("env"), QStringLiteral("QT_SCALE_FACTOR=2")});
}

TEST_F(AppIconServiceTest, DISABLED_RenderedOnADoubleScaleScreenChild)
{
    const std::unique_ptr<AppIconService> service = makeService();
    const QImage rendered = service->renderedImage(Choice::halloweenPumpkin, 36);
    EXPECT_EQ(rendered.size(), QSize(72, 72));
    EXPECT_EQ(rendered.devicePixelRatio(), 2.0);
    EXPECT_EQ(rendered.deviceIndependentSize(), QSizeF(36, 36));
    EXPECT_EQ(service->renderedImage(Choice::halloweenPumpkin, 36).cacheKey(), rendered.cacheKey());
}

TEST_F(AppIconServiceTest, TheLauncherIconBundleRule)
{
    struct Case {
        Choice effective;
        bool exists;
        std::optional<QString> recorded;
        bool rewrite;
    };
    const Case cases[] = {
        {Choice::noBackground1, true, std::nullopt, true},
        {Choice::noBackground1, true, QStringLiteral("noBackground1"), false},
        {Choice::noBackground1, false, QStringLiteral("noBackground1"), true},
        {Choice::noBackground1, true, QStringLiteral("halloweenGhost"), true},
        {Choice::classic, false, std::nullopt, true},
        {Choice::classic, false, QStringLiteral("classic"), false},
        {Choice::classic, true, QStringLiteral("classic"), true},
        {Choice::classic, false, QStringLiteral("noBackground2"), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(AppIconService::rawValue(c.effective).toStdString() + (c.exists ? " exists, " : " missing, ") +
                     c.recorded.value_or(QStringLiteral("none")).toStdString());
        EXPECT_EQ(AppIconService::bundleIconNeedsUpdate(c.effective, c.exists, c.recorded), c.rewrite);
    }
}

TEST_F(AppIconServiceTest, TheIconInForceBecomesThePersonsLauncherIcon)
{
    ASSERT_EQ(AppIconService::customIconPath(), launcherIcon());
    const QString theme = home(QStringLiteral("data/icons/hicolor"));
    const std::unique_ptr<AppIconService> service = makeService();
    service->apply();
    ASSERT_TRUE(QFileInfo::exists(launcherIcon()));
    EXPECT_TRUE(run(QStringLiteral("file"), {QStringLiteral("-b"), launcherIcon()}).out.startsWith("PNG image data, 256 x 256"));
    EXPECT_EQ(store.stringValue(kOnDiskKey), QStringLiteral("noBackground2"));
    const QImage written(launcherIcon());
    EXPECT_LT(meanDifference(written, service->image(Choice::noBackground2).scaled(256, 256, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)), 1.0);

    // Written once: a second application leaves the file alone.
    setModifiedLongAgo(launcherIcon());
    setModifiedLongAgo(theme);
    const qint64 longAgo = modifiedNs(launcherIcon());
    service->apply();
    EXPECT_EQ(modifiedNs(launcherIcon()), longAgo);
    EXPECT_EQ(modifiedNs(theme), longAgo);

    // A new design is written, and the theme folder touched for the icon caches.
    service->select(Choice::noBackground1);
    EXPECT_GT(modifiedNs(launcherIcon()), longAgo);
    EXPECT_GT(modifiedNs(theme), longAgo);
    EXPECT_EQ(store.stringValue(kOnDiskKey), QStringLiteral("noBackground1"));
    EXPECT_GT(meanDifference(QImage(launcherIcon()), written), 12.0);

    // A file deleted behind our back is written again, though the record matches.
    ASSERT_TRUE(QFile::remove(launcherIcon()));
    service->apply();
    EXPECT_TRUE(QFileInfo::exists(launcherIcon()));

    // Under the system's tinted style the app's own installed icon shows: the file goes.
    probe.tinted = true;
    service->apply();
    EXPECT_FALSE(platform::existsWithoutFollowingLinks(launcherIcon()));
    EXPECT_EQ(store.stringValue(kOnDiskKey), QStringLiteral("classic"));
    // One put there by hand goes at the next application.
    QFile::copy(QStringLiteral(":/appicon/appicon_nobg1.png"), launcherIcon());
    service->apply();
    EXPECT_FALSE(platform::existsWithoutFollowingLinks(launcherIcon()));
}

TEST_F(AppIconServiceTest, AFolderThatCannotBeMadeRecordsNothingAndIsTriedAgain)
{
    const QString blocker = home.file(QStringLiteral("data/icons"), "a file where the folder belongs");
    const std::unique_ptr<AppIconService> service = makeService();
    service->apply();
    EXPECT_FALSE(platform::existsWithoutFollowingLinks(launcherIcon()));
    EXPECT_FALSE(store.contains(kOnDiskKey));
    EXPECT_EQ(service->applied(), Choice::noBackground2) << "the rest of the application went ahead";

    ASSERT_TRUE(QFile::remove(blocker));
    service->apply();
    EXPECT_TRUE(QFileInfo::exists(launcherIcon()));
    EXPECT_EQ(store.stringValue(kOnDiskKey), QStringLiteral("noBackground2"));
}

TEST_F(AppIconServiceTest, TheStatusItemFollowsEachApplication)
{
    // The controller follows the process's service.
    AppIconService &icons = AppIconService::shared();
    icons.setClock([this] { return today; });
    today = day(10, 15);
    MenuBarController &controller = MenuBarController::shared();
    store.setBool(QStringLiteral("Wrenfold.settings.showInMenuBar"), true);
    controller.update();
    QSystemTrayIcon *item = controller.statusItem();
    ASSERT_TRUE(item);
    qint64 shown = item->icon().cacheKey();
    struct Step {
        Choice pick;
        QSize picture;
    };
    const Step steps[] = {
        {Choice::halloweenGhost, {20, 20}},
        {Choice::halloweenGhost, {20, 20}},
        {Choice::noBackground2, {18, 18}},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(AppIconService::rawValue(step.pick).toStdString());
        icons.select(step.pick);
        EXPECT_NE(item->icon().cacheKey(), shown) << "a new picture for each application";
        shown = item->icon().cacheKey();
        EXPECT_EQ(item->icon().availableSizes(), QList<QSize>{step.picture});
        EXPECT_EQ(item->icon().pixmap(step.picture).toImage(), controller.menuBarIcon().toImage());
    }
    store.setBool(QStringLiteral("Wrenfold.settings.showInMenuBar"), false);
    controller.update();
    icons.apply(); // with no item, nothing to follow
    icons.setClock({});
}

namespace {
constexpr const char *kWindowIconChild = "WF_APP_ICON_CHILD";

QByteArray windowIconProperty(WId window)
{
    // Long enough for every size of the icon: a cut-off property would show only the top rows.
    return run(QStringLiteral("xprop"), {QStringLiteral("-len"), QStringLiteral("4000000"), QStringLiteral("-id"), QString::number(window),
                                         QStringLiteral("_NET_WM_ICON")}).out;
}
} // namespace

TEST_F(AppIconServiceTest, UnderXTheWindowIconChanges)
{
    if (qEnvironmentVariableIsSet(kWindowIconChild))
        GTEST_SKIP() << "this is the child run";
    if (const std::optional<QString> missing = missingForXvfbChild())
        GTEST_SKIP() << "needs " << missing->toStdString();
    if (!hasProgram(QStringLiteral("xprop")))
        GTEST_SKIP() << "needs xprop";
    expectPassesUnderXvfb(kWindowIconChild, QStringLiteral("AppIconServiceTest.UnderXTheWindowIconChangesChild"));
}

TEST_F(AppIconServiceTest, UnderXTheWindowIconChangesChild)
{
    if (!qEnvironmentVariableIsSet(kWindowIconChild))
        GTEST_SKIP() << "runs under Xvfb, started by UnderXTheWindowIconChanges";
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    today = day(10, 15);
    const std::unique_ptr<AppIconService> service = makeService();
    service->apply();
    QWidget window;
    window.resize(200, 100);
    window.show();
    ASSERT_TRUE(waitUntil([&] { return window.windowHandle() && window.windowHandle()->isExposed(); }));
    QByteArray shown;
    ASSERT_TRUE(waitUntil([&] { return (shown = windowIconProperty(window.winId())).contains(" = "); })) << shown.constData();
    for (const Choice pick : {Choice::halloweenGhost, Choice::halloweenPumpkin}) {
        SCOPED_TRACE(AppIconService::rawValue(pick).toStdString());
        service->select(pick);
        QByteArray now;
        EXPECT_TRUE(waitUntil([&] { return (now = windowIconProperty(window.winId())) != shown && now.contains(" = "); }))
            << "the window's _NET_WM_ICON follows the pick";
        shown = now;
    }
}

} // namespace wf::test
