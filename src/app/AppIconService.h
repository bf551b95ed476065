#pragma once

#include <QtCore/QCalendar>
#include <QtCore/QDate>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtGui/QImage>

#include <functional>
#include <map>
#include <optional>
#include <utility>

namespace wf {

/// The app's icon: the design the person picked, the seasonal designs that take over during
/// Halloween and Christmas, their images, and the icon in force shown on every window, on the
/// status-area item and as the person's own launcher icon.
///
/// GUI thread only. The choice and the seasonal switch are kept under "Wrenfold.appIcon",
/// "Wrenfold.appIcon.beforeSeason" and "Wrenfold.appIcon.seasonal"; the icon last written to
/// the launcher icon file under "Wrenfold.appIcon.onDisk". Creating the service applies
/// nothing: the launch applies the icon once, and from then on it changes through select(),
/// setSeasonal() and the refresh each time the app becomes active.
class AppIconService : public QObject
{
    Q_OBJECT
public:
    /// Stored by rawValue().
    enum class Choice {
        classic,
        noBackground1,
        noBackground2,
        halloweenVampire,
        halloweenPumpkin,
        halloweenGhost,
        christmasReindeer,
        christmasSnowman,
        christmasSanta,
    };
    enum class Season { halloween, christmas };

    /// A date's source: today's date in local time.
    using Clock = std::function<QDate()>;

    /// The process's service, created on first use from the shared defaults store.
    static AppIconService &shared();
    /// A service of its own (tests): reads its start state from the shared defaults store.
    explicit AppIconService(QObject *parent = nullptr, Clock clock = {});

    // ---- choices and seasons (pure) --------------------------------------------------------

    /// The nine choices in the order they are offered.
    static const QList<Choice> &allChoices();
    static QString rawValue(Choice choice);
    /// The choice of a raw value; none for a value that names no choice.
    static std::optional<Choice> choiceFromRawValue(const QString &raw);
    /// The name shown for the choice ("Wren", "Vampire"), translated.
    static QString title(Choice choice);
    /// The image resource's name ("appicon_nobg1"); none for classic, which is the app's own.
    static std::optional<QString> resourceName(Choice choice);
    /// The season a seasonal design belongs to; none for the three others.
    static std::optional<Season> season(Choice choice);
    static bool isSeasonal(Choice choice) { return season(choice).has_value(); }

    static QString rawValue(Season season);
    static QString title(Season season);
    /// The design that takes over during a season when the person picked none of its own.
    static Choice defaultChoice(Season season);

    /// month × 100 + day of the date in the calendar; none for a date the calendar cannot place.
    static std::optional<int> monthDay(QDate date, QCalendar calendar = QCalendar());
    /// The season whose icon is in force on a date: Halloween from 1 October to 2 November,
    /// Christmas from 2 November to 15 January; on 2 November, Christmas, whose start lies
    /// closer before it.
    static std::optional<Season> currentSeason(QDate date, QCalendar calendar = QCalendar());
    /// The choice as a pick on `date` can take it: a seasonal design outside its pick window
    /// (Halloween from 1 October to 2 November, Christmas from 2 November to 15 January) gives
    /// the fallback, or noBackground2 when the fallback is neither design without a background.
    static Choice selectableChoice(Choice choice, QDate date, QCalendar calendar, Choice fallback);

    /// Whether the system draws application icons tinted or clear (platform::IconStyleProbe);
    /// then the app's own icon is always in force.
    static bool systemIconStyleIsTintedOrClear();

    // ---- the person's choice ---------------------------------------------------------------

    Choice choice() const { return m_choice; }
    /// Sets the choice alone: no store, no application. Signals only a change.
    void setChoice(Choice choice);
    bool seasonalOn() const { return m_seasonalOn; }
    /// Sets the switch alone: no store, no application. Signals only a change.
    void setSeasonalOn(bool on);
    /// The choice last applied; none before the first apply().
    std::optional<Choice> applied() const { return m_applied; }

    /// The icon in force today.
    Choice effectiveChoice() const;
    /// The design without a season behind the current choice.
    Choice baseChoice() const;

    /// A pick: stored and applied, unless it is a seasonal design outside its pick window,
    /// which changes nothing. A seasonal pick turns seasonal icons on.
    void select(Choice choice);
    /// Turns seasonal icons on or off, stored and applied; off falls back from a seasonal
    /// choice to the last design without a season.
    void setSeasonal(bool on);
    /// Shows the icon in force: the application's window icon, the status-area item's
    /// picture (through iconApplied()) and the launcher icon file.
    void apply();
    /// apply() once the design in force has been read and scaled to the window sizes on the
    /// pool: the launch's, which leaves the GUI thread only the handing over.
    void applyWhenReady();

    // ---- images ----------------------------------------------------------------------------

    /// The design's image, loaded once per choice; classic, or a design whose resource is
    /// missing, gives the app's own icon, then the theme's icon of the app. Never null.
    QImage image(Choice choice);
    /// The image drawn `side` device-independent pixels square at the largest scale of the
    /// screens (2 without a screen), with that device pixel ratio; cached per choice and side.
    QImage renderedImage(Choice choice, double side);
    /// The app's own icon from the resources; none when it is missing.
    static std::optional<QImage> bundleIcon();

    // ---- the launcher icon -----------------------------------------------------------------

    /// "$XDG_DATA_HOME/icons/hicolor/256x256/apps/com.fenwickery.wrenfold.png": the person's
    /// own icon for the app, which launchers and menus prefer to the installed one.
    static QString customIconPath();
    /// Writes the icon in force as the launcher icon (classic removes it) when the file or the
    /// recorded value says it is not there yet; records what was written. A folder that cannot
    /// be made or written records nothing, so the next apply() tries again.
    void applyToAppBundle();
    /// Whether the launcher icon file must be rewritten for `effective`. Pure.
    static bool bundleIconNeedsUpdate(Choice effective, bool iconFileExists, const std::optional<QString> &recorded);

    /// Replaces the image of a choice in the cache (tests).
    void setImageForTesting(Choice choice, const QImage &image)
    {
        m_images[choice] = image;
        m_windowSizes.erase(choice);
    }
    /// Forgets every loaded and rendered image (tests).
    void resetImagesForTesting()
    {
        m_images.clear();
        m_windowSizes.clear();
        m_rendered.clear();
    }
    void setClock(Clock clock);
    /// Today's date by the service's clock.
    QDate today() const { return m_clock(); }

Q_SIGNALS:
    void choiceChanged();
    void seasonalOnChanged();
    /// apply() ran; the status-area item follows it.
    void iconApplied();

private:
    void refreshOnActivation();
    /// The image in force at the window sizes, scaled once per choice.
    QList<QImage> windowSizesOf(Choice choice);

    Clock m_clock;
    QCalendar m_calendar;
    Choice m_choice = Choice::noBackground2;
    bool m_seasonalOn = true;
    std::optional<Choice> m_applied;
    std::map<Choice, QImage> m_images;
    std::map<Choice, QList<QImage>> m_windowSizes;
    std::map<std::pair<Choice, double>, QImage> m_rendered;
};

} // namespace wf
