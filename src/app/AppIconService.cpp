/*
 * Decides which design the app's icon shows and carries it to the windows and to a launcher icon
 * file in the user's data folder. The stored pick, the seasonal switch, the date and the system's
 * icon style meet in effectiveChoice. select and setSeasonal change and store the first two, then
 * call apply, which sets the window icon and brings the file up to date. applyWhenReady loads the
 * images on a pool thread before it applies, and refreshOnActivation applies again when the answer
 * has changed. The image caches are used without a lock, so they belong to the GUI thread.
 */
#include "app/AppIconService.h"

#include "platform/DefaultsStore.h"
#include "platform/GuardedContinuation.h"
#include "platform/IconStyleProbe.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/ThreadPools.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QSaveFile>
#include <QtCore/QStandardPaths>
#include <QtConcurrent/QtConcurrentRun>
#include <QtGui/QGuiApplication>
#include <QtGui/QIcon>
#include <QtGui/QPainter>
#include <QtGui/QPixmap>
#include <QtGui/QScreen>

#include <cerrno>
#include <cmath>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace wf {

WF_DEFINE_LOG(lcAppIcon, "appicon")

namespace {

// The keys tie stored values to this code: under a renamed key the old pick reads as absent, and
// the constructor falls back on noBackground2 with the season on.
const QString kChoiceKey = QStringLiteral("Wrenfold.appIcon");
const QString kBeforeSeasonKey = QStringLiteral("Wrenfold.appIcon.beforeSeason");
const QString kSeasonalKey = QStringLiteral("Wrenfold.appIcon.seasonal");
// Names the design last put in place for the launcher, which can differ from the pick during a
// season.
const QString kOnDiskKey = QStringLiteral("Wrenfold.appIcon.onDisk");

/// The side of the launcher icon file, and of the folder it lives in.
constexpr int kLauncherIconSide = 256;

platform::DefaultsStore &defaults()
{
    return platform::DefaultsStore::shared();
}

bool isWithoutBackground(AppIconService::Choice choice)
{
    return choice == AppIconService::Choice::noBackground1 || choice == AppIconService::Choice::noBackground2;
}

/// A stored raw value as a design without a season; anything else (absent, classic, seasonal,
/// unknown) gives noBackground2.
AppIconService::Choice storedBeforeSeason()
{
    const std::optional<QString> raw = defaults().stringValue(kBeforeSeasonKey);
    const std::optional<AppIconService::Choice> choice = raw ? AppIconService::choiceFromRawValue(*raw) : std::nullopt;
    return choice && isWithoutBackground(*choice) ? *choice : AppIconService::Choice::noBackground2;
}

/// The distance in month-and-day units from a season's start to `monthDay`, over the new year.
int distanceFromStart(int monthDay, int start)
{
    // For 15 January and the Christmas start this is 115 + 1231 - 1102 = 244, so days after the
    // new year rank behind those before it. The result orders days; it does not count them.
    return monthDay >= start ? monthDay - start : monthDay + 1231 - start;
}

/// A season's dates, both ends included. The icon's season and the dates on which its designs
/// can be picked are the same days.
struct SeasonWindow {
    AppIconService::Season season;
    int start;
    bool (*contains)(int monthDay);
};

// Both windows hold 2 November (1102), and currentSeason settles that day by distance. The
// Christmas test needs "or" because its days lie at both ends of the year's numbers: 1102 to 1231,
// and 101 to 115.
constexpr SeasonWindow kSeasons[] = {
    {AppIconService::Season::halloween, 1001, [](int md) { return md >= 1001 && md <= 1102; }},
    {AppIconService::Season::christmas, 1102, [](int md) { return md >= 1102 || md <= 115; }}, // over the new year
};

/// The theme's image of a named icon at the launcher icon's side; null when the theme has none.
QImage themeImage(const QString &name)
{
    // Theme icons and pixmaps need the GUI application and its thread. This is therefore called
    // from image() and kept out of resourceImage, which also runs on a pool thread.
    if (!qGuiApp)
        return {};
    const QIcon icon = QIcon::fromTheme(name);
    return icon.isNull() ? QImage() : icon.pixmap(kLauncherIconSide, kLauncherIconSide).toImage();
}

/// The icon at the sizes window managers and taskbars ask for, each scaled smoothly here
/// rather than by whoever shows it. Any thread.
QList<QImage> windowSizes(const QImage &image)
{
    QList<QImage> sizes;
    // An image that is not square keeps its proportions: 512 by 256 becomes 64 by 32 for the side
    // 64.
    for (const int side : {16, 24, 32, 48, 64, 128, 256})
        sizes << image.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return sizes;
}

// The pixmaps are made here, from images that may come from a pool thread, because QPixmap belongs
// to the GUI thread.
QIcon windowIcon(const QList<QImage> &sizes)
{
    QIcon icon;
    for (const QImage &size : sizes)
        icon.addPixmap(QPixmap::fromImage(size));
    return icon;
}

/// A design's image from the app's own resources (the app's icon where the design has none),
/// null when they lack both. Any thread.
QImage resourceImage(const std::optional<QString> &name)
{
    QImage image;
    if (name)
        image.load(QStringLiteral(":/appicon/%1.png").arg(*name));
    // Also reached when a named design fails to load, so the app's icon stands in for it.
    if (image.isNull())
        image = AppIconService::bundleIcon().value_or(QImage());
    return image;
}

} // namespace

// ---- choices and seasons -----------------------------------------------------------------------

const QList<AppIconService::Choice> &AppIconService::allChoices()
{
    // choiceFromRawValue searches this list, so a design left out of it could be stored but not
    // read back.
    static const QList<Choice> choices = {
        Choice::classic,          Choice::noBackground1,     Choice::noBackground2,
        Choice::halloweenVampire, Choice::halloweenPumpkin,  Choice::halloweenGhost,
        Choice::christmasReindeer, Choice::christmasSnowman, Choice::christmasSanta,
    };
    return choices;
}

// These texts are what the store holds for the pick, the design before the season and the launcher
// record. If one changes, values stored under the old text are no longer recognised.
QString AppIconService::rawValue(Choice choice)
{
    switch (choice) {
    case Choice::classic: return QStringLiteral("classic");
    case Choice::noBackground1: return QStringLiteral("noBackground1");
    case Choice::noBackground2: return QStringLiteral("noBackground2");
    case Choice::halloweenVampire: return QStringLiteral("halloweenVampire");
    case Choice::halloweenPumpkin: return QStringLiteral("halloweenPumpkin");
    case Choice::halloweenGhost: return QStringLiteral("halloweenGhost");
    case Choice::christmasReindeer: return QStringLiteral("christmasReindeer");
    case Choice::christmasSnowman: return QStringLiteral("christmasSnowman");
    case Choice::christmasSanta: return QStringLiteral("christmasSanta");
    }
    return {};
}

std::optional<AppIconService::Choice> AppIconService::choiceFromRawValue(const QString &raw)
{
    for (Choice choice : allChoices()) {
        // Comparing with rawValue's own output keeps the two directions in step. The match is
        // exact: "Classic" with a capital finds nothing.
        if (rawValue(choice) == raw)
            return choice;
    }
    return std::nullopt;
}

// The second argument of tr is never displayed. It tells translators what the word stands for and
// is part of the key a translation is found by, so editing it loses existing translations until
// they are updated.
QString AppIconService::title(Choice choice)
{
    switch (choice) {
    case Choice::classic: return tr("Classic", "App icon design: the app's own icon");
    case Choice::noBackground1: return tr("Wren", "App icon design: the wren on a folder, no background");
    case Choice::noBackground2: return tr("Wren Alt", "App icon design: the wren alone, no background");
    case Choice::halloweenVampire: return tr("Vampire", "Halloween app icon design");
    case Choice::halloweenPumpkin: return tr("Pumpkin", "Halloween app icon design");
    case Choice::halloweenGhost: return tr("Ghost", "Halloween app icon design");
    case Choice::christmasReindeer: return tr("Reindeer", "Christmas app icon design");
    case Choice::christmasSnowman: return tr("Snowman", "Christmas app icon design");
    case Choice::christmasSanta: return tr("Santa", "Christmas app icon design");
    }
    return {};
}

std::optional<QString> AppIconService::resourceName(Choice choice)
{
    switch (choice) {
    // Without a name, resourceImage goes straight to bundleIcon.
    case Choice::classic: return std::nullopt;
    case Choice::noBackground1: return QStringLiteral("appicon_nobg1");
    case Choice::noBackground2: return QStringLiteral("appicon_nobg2");
    case Choice::halloweenVampire: return QStringLiteral("appicon_halloween_vampire");
    case Choice::halloweenPumpkin: return QStringLiteral("appicon_halloween_pumpkin");
    case Choice::halloweenGhost: return QStringLiteral("appicon_halloween_ghost");
    case Choice::christmasReindeer: return QStringLiteral("appicon_christmas_reindeer");
    case Choice::christmasSnowman: return QStringLiteral("appicon_christmas_snowman");
    case Choice::christmasSanta: return QStringLiteral("appicon_christmas_santa");
    }
    return std::nullopt;
}

std::optional<AppIconService::Season> AppIconService::season(Choice choice)
{
    switch (choice) {
    case Choice::halloweenVampire:
    case Choice::halloweenPumpkin:
    case Choice::halloweenGhost:
        return Season::halloween;
    case Choice::christmasReindeer:
    case Choice::christmasSnowman:
    case Choice::christmasSanta:
        return Season::christmas;
    case Choice::classic:
    case Choice::noBackground1:
    case Choice::noBackground2:
        break;
    }
    return std::nullopt;
}

QString AppIconService::rawValue(Season season)
{
    return season == Season::halloween ? QStringLiteral("halloween") : QStringLiteral("christmas");
}

QString AppIconService::title(Season season)
{
    return season == Season::halloween ? tr("Halloween", "Season of the seasonal app icons")
                                       : tr("Christmas", "Season of the seasonal app icons");
}

AppIconService::Choice AppIconService::defaultChoice(Season season)
{
    // effectiveChoice shows this during the season when the pick has no season or belongs to the
    // other one.
    return season == Season::halloween ? Choice::halloweenVampire : Choice::christmasSanta;
}

std::optional<int> AppIconService::monthDay(QDate date, QCalendar calendar)
{
    if (!date.isValid())
        return std::nullopt;
    const QCalendar::YearMonthDay parts = calendar.partsFromDate(date);
    if (!parts.isValid())
        return std::nullopt;
    // Dates become plain numbers in calendar order: 31 October is 1031 and 15 January is 115, the
    // form the season windows are written in.
    return parts.month * 100 + parts.day;
}

std::optional<AppIconService::Season> AppIconService::currentSeason(QDate date, QCalendar calendar)
{
    const std::optional<int> md = monthDay(date, calendar);
    if (!md)
        return std::nullopt;
    std::optional<Season> found;
    int foundDistance = 0;
    for (const SeasonWindow &window : kSeasons) {
        if (!window.contains(*md))
            continue;
        // The season that began most recently wins. On 2 November Halloween is 1102 - 1001 = 101
        // away and Christmas 0, so Christmas is returned; on 1 November only Halloween contains
        // the day.
        const int distance = distanceFromStart(*md, window.start);
        if (!found || distance < foundDistance) {
            found = window.season;
            foundDistance = distance;
        }
    }
    return found;
}

AppIconService::Choice AppIconService::selectableChoice(Choice choice, QDate date, QCalendar calendar, Choice fallback)
{
    const std::optional<Season> itsSeason = season(choice);
    if (!itsSeason)
        return choice;
    if (const std::optional<int> md = monthDay(date, calendar)) {
        for (const SeasonWindow &window : kSeasons) {
            if (window.season == *itsSeason && window.contains(*md))
                return choice;
        }
    }
    // Reached out of season and also when the date is invalid. The fallback is checked too, so a
    // seasonal design cannot come back through it: halloweenGhost on 1 July with a fallback of
    // christmasSanta gives noBackground2.
    return isWithoutBackground(fallback) ? fallback : Choice::noBackground2;
}

bool AppIconService::systemIconStyleIsTintedOrClear()
{
    return platform::IconStyleProbe::shared().isTintedOrClear();
}

// ---- the service -------------------------------------------------------------------------------

AppIconService &AppIconService::shared()
{
    static AppIconService *instance = new AppIconService; // lives as long as the process
    return *instance;
}

AppIconService::AppIconService(QObject *parent, Clock clock)
    : QObject(parent)
{
    setClock(std::move(clock));
    // "classic" is a pick of the moment: a new start begins from the design it stands for.
    const std::optional<QString> raw = defaults().stringValue(kChoiceKey);
    const std::optional<Choice> stored = raw ? choiceFromRawValue(*raw) : std::nullopt;
    // An unknown stored text is treated like an absent one. The members are set directly, so
    // construction emits no change signals and writes nothing to the store.
    m_choice = stored && *stored != Choice::classic ? *stored : Choice::noBackground2;
    m_seasonalOn = defaults().boolValue(kSeasonalKey).value_or(true);
    // A new season, its end or a new system icon style reach the icon when the app comes
    // forward. The service is the connection's context, so the connection ends with it.
    if (qGuiApp) {
        connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            // Queued, so that working out the design and perhaps scaling its images happens on a
            // later turn of the event loop, not inside the activation signal.
            if (state == Qt::ApplicationActive)
                QMetaObject::invokeMethod(this, &AppIconService::refreshOnActivation, Qt::QueuedConnection);
        });
    }
}

void AppIconService::setClock(Clock clock)
{
    // An empty clock means the system's date, so today's date can be asked for without a check.
    m_clock = clock ? std::move(clock) : Clock([] { return QDate::currentDate(); });
}

// Changes the member and tells listeners, nothing more. Storing the value and applying the icon
// are left to select and setSeasonal.
void AppIconService::setChoice(Choice choice)
{
    if (m_choice == choice)
        return;
    m_choice = choice;
    Q_EMIT choiceChanged();
}

void AppIconService::setSeasonalOn(bool on)
{
    if (m_seasonalOn == on)
        return;
    m_seasonalOn = on;
    Q_EMIT seasonalOnChanged();
}

// The order of the tests is the rule: the system style goes before the season, and the season
// before the pick. On 24 December with the switch on, a pick of noBackground1 or halloweenGhost
// shows christmasSanta, while christmasSnowman shows itself. Out of season a seasonal pick yields
// to the design stored before it, but the pick itself is not changed.
AppIconService::Choice AppIconService::effectiveChoice() const
{
    if (systemIconStyleIsTintedOrClear())
        return Choice::classic;
    if (m_seasonalOn) {
        if (const std::optional<Season> now = currentSeason(today(), m_calendar))
            return season(m_choice) == now ? m_choice : defaultChoice(*now);
    }
    // Classic is shown only through the system style test above; as a pick it stands for
    // noBackground2.
    if (m_choice == Choice::classic)
        return Choice::noBackground2;
    if (isWithoutBackground(m_choice))
        return m_choice;
    return storedBeforeSeason();
}

AppIconService::Choice AppIconService::baseChoice() const
{
    // Looks through a seasonal pick to the design beneath it, whatever the date, the switch or the
    // system style.
    return isSeasonal(m_choice) ? storedBeforeSeason() : m_choice;
}

void AppIconService::select(Choice choice)
{
    // The fallback is not seasonal, so a seasonal design refused for today comes back as a
    // different one and the call ends before anything is changed or stored.
    if (selectableChoice(choice, today(), m_calendar, Choice::noBackground2) != choice)
        return;
    // With the switch off, effectiveChoice would pass over a seasonal pick and show the design
    // stored before it, so picking one turns the switch on.
    if (isSeasonal(choice) && !m_seasonalOn) {
        setSeasonalOn(true);
        defaults().setBool(kSeasonalKey, true);
    }
    setChoice(choice);
    defaults().setString(kChoiceKey, rawValue(choice));
    // Seasonal picks leave this entry alone. After noBackground1 and then halloweenGhost it still
    // says noBackground1, which is what setSeasonal(false) brings back.
    if (!isSeasonal(choice))
        defaults().setString(kBeforeSeasonKey, rawValue(choice));
    apply();
}

void AppIconService::setSeasonal(bool on)
{
    if (on == m_seasonalOn)
        return;
    setSeasonalOn(on);
    defaults().setBool(kSeasonalKey, on);
    // The pick leaves the season along with the switch. If the season is switched on again, it
    // therefore starts from its default design, not from the earlier seasonal pick.
    if (!on && isSeasonal(m_choice)) {
        const Choice before = storedBeforeSeason();
        setChoice(before);
        defaults().setString(kChoiceKey, rawValue(before));
    }
    apply();
}

void AppIconService::apply()
{
    const Choice effective = effectiveChoice();
    m_applied = effective;
    // Every window without an icon of its own shows the application's (_NET_WM_ICON on X11);
    // classic's image is the app's own icon.
    if (qGuiApp)
        QGuiApplication::setWindowIcon(windowIcon(windowSizesOf(effective)));
    Q_EMIT iconApplied();
    applyToAppBundle();
}

void AppIconService::applyWhenReady()
{
    const Choice effective = effectiveChoice();
    // With the sizes cached there is nothing to load, so the icon is applied within this call.
    if (m_windowSizes.contains(effective)) {
        apply();
        return;
    }
    // Reading the design and scaling it takes a GUI-thread turn's worth of time.
    QFuture<std::pair<QImage, QList<QImage>>> prepared =
        QtConcurrent::run(platform::ThreadPools::userInitiated(), [name = resourceName(effective)] {
            // The task has its own copy of the name and touches no member of the service, so the
            // pool thread shares no cache with the GUI thread.
            const QImage image = resourceImage(name);
            return std::pair{image, image.isNull() ? QList<QImage>() : windowSizes(image)};
        });
    platform::whenFinished(prepared, this, [this, effective](const std::pair<QImage, QList<QImage>> &ready) {
        // image() may have filled the cache in the meantime, and its entry then stays. A null
        // image is not stored, which leaves apply to go through image() and its icon theme
        // fallbacks.
        if (!ready.first.isNull() && !m_images.contains(effective)) {
            m_images[effective] = ready.first;
            m_windowSizes[effective] = ready.second;
        }
        // apply works out the design afresh, so a pick made while the pool was busy wins; its
        // images are then made on the GUI thread if they are not cached.
        apply();
    });
}

QList<QImage> AppIconService::windowSizesOf(Choice choice)
{
    if (const auto cached = m_windowSizes.find(choice); cached != m_windowSizes.end())
        return cached->second;
    return m_windowSizes[choice] = windowSizes(image(choice));
}

void AppIconService::refreshOnActivation()
{
    // Until the launch has applied the icon (after the first paint) there is nothing to bring
    // up to date; the first window's activation comes before that paint.
    if (m_applied && *m_applied != effectiveChoice())
        apply();
}

// ---- images ------------------------------------------------------------------------------------

std::optional<QImage> AppIconService::bundleIcon()
{
    QImage image(QStringLiteral(":/appicon/appicon_wrenfold.png"));
    if (image.isNull())
        return std::nullopt;
    return image;
}

QImage AppIconService::image(Choice choice)
{
    if (const auto cached = m_images.find(choice); cached != m_images.end())
        return cached->second;
    QImage image = resourceImage(resourceName(choice));
    if (image.isNull())
        image = themeImage(QLatin1String(platform::kBundleIdentifier));
    if (image.isNull())
        image = themeImage(QStringLiteral("application-x-executable"));
    if (image.isNull()) {
        // Nothing anywhere: an empty square still has a size for callers to scale by.
        image = QImage(kLauncherIconSide, kLauncherIconSide, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
    }
    // A substitute is cached like the real design, so the icon theme is not asked again for this
    // choice.
    m_images[choice] = image;
    return image;
}

QImage AppIconService::renderedImage(Choice choice, double side)
{
    const std::pair key(choice, side);
    if (const auto cached = m_rendered.find(key); cached != m_rendered.end())
        return cached->second;
    const QImage source = image(choice);
    qreal scale = 0;
    // The highest ratio among the screens is used, so the image has enough pixels for each of
    // them. A side of 64 with screens at 1 and 1.5 gives 96 pixels; without screens the ratio 2
    // gives 128.
    for (const QScreen *screen : QGuiApplication::screens())
        scale = std::max(scale, screen->devicePixelRatio());
    if (scale <= 0)
        scale = 2;
    const int pixels = int(std::lround(scale * side));
    // A side of zero or less, like an image that cannot be allocated below, gives the unscaled
    // source and leaves the cache as it was.
    if (pixels <= 0)
        return source;
    QImage rendered(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    if (rendered.isNull())
        return source;
    rendered.fill(Qt::transparent);
    {
        // The block ends the painter before the image gets its pixel ratio and is copied into the
        // cache. Source mode writes the pixels with their transparency instead of blending them.
        QPainter painter(&rendered);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(QRect(0, 0, pixels, pixels), source);
    }
    // Sized by side alone: a screen of a higher scale attached later keeps this pixel count.
    rendered.setDevicePixelRatio(scale);
    m_rendered.emplace(key, rendered);
    return rendered;
}

// ---- the launcher icon -------------------------------------------------------------------------

QString AppIconService::customIconPath()
{
    const QString dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (dataHome.isEmpty())
        return {};
    // The arguments are filled into the literal before the data folder is joined on, so a percent
    // sign in that folder's name is left alone. The side fills both places of %1, giving
    // "256x256".
    return dataHome + QStringLiteral("/icons/hicolor/%1x%1/apps/%2.png").arg(kLauncherIconSide).arg(QLatin1String(platform::kBundleIdentifier));
}

// Classic means that no file should exist, any other design that one should, and the record must
// name the design in both cases. A record of noBackground1 with its file present needs nothing for
// noBackground1, but needs work for classic or once the file is deleted.
bool AppIconService::bundleIconNeedsUpdate(Choice effective, bool iconFileExists, const std::optional<QString> &recorded)
{
    if (!recorded)
        return true;
    if (effective == Choice::classic)
        return iconFileExists || *recorded != rawValue(Choice::classic);
    return !iconFileExists || *recorded != rawValue(effective);
}

void AppIconService::applyToAppBundle()
{
    const QString path = customIconPath();
    const std::optional<QByteArray> native = platform::nativePath(path);
    if (path.isEmpty() || !native)
        return;
    const bool exists = platform::existsWithoutFollowingLinks(path);
    const Choice effective = effectiveChoice();
    if (!bundleIconNeedsUpdate(effective, exists, defaults().stringValue(kOnDiskKey)))
        return;

    const QString appsFolder = platform::deletingLastPathComponent(path);
    // ".../icons/hicolor": launchers re-read a theme whose folder changed.
    const QString themeFolder = platform::deletingLastPathComponent(platform::deletingLastPathComponent(appsFolder));
    if (effective == Choice::classic) {
        // Without the file the installed icon shows again.
        if (::unlink(native->constData()) != 0 && errno != ENOENT) {
            qCWarning(lcAppIcon) << "could not remove the launcher icon" << path << ::strerror(errno);
            return;
        }
    } else {
        if (!QDir().mkpath(appsFolder)) {
            qCInfo(lcAppIcon) << "no folder for the launcher icon:" << appsFolder;
            return;
        }
        const QImage scaled = image(effective).scaled(kLauncherIconSide, kLauncherIconSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        QSaveFile file(path);
        // QSaveFile writes to a temporary file and commit puts it in place, so a failed save
        // leaves the former icon whole.
        if (!file.open(QIODevice::WriteOnly) || !scaled.save(&file, "PNG") || !file.commit()) {
            qCInfo(lcAppIcon) << "could not write the launcher icon" << path << file.errorString();
            return;
        }
    }
    // A null time argument sets the folder's times to now. The result is ignored because the icon
    // itself is already in place.
    if (const std::optional<QByteArray> theme = platform::nativePath(themeFolder))
        (void)::utimensat(AT_FDCWD, theme->constData(), nullptr, 0);
    // Written last: the failure returns above leave the old record, so bundleIconNeedsUpdate asks
    // for the work again at the next apply.
    defaults().setString(kOnDiskKey, rawValue(effective));
}

} // namespace wf
