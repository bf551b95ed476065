#pragma once

#include "app/AppIconService.h"
#include "ui/AppearanceMode.h"
#include "ui/AppTheme.h"

#include <QtWidgets/QWidget>

#include <optional>

class QLabel;
class QHBoxLayout;

namespace wf {

class AppearanceIconTile;
class CapsuleSegments;
class SettingsPageHeader;
class SettingsRow;
class SettingsToggle;
class ThemeCard;
class ThemeCardGrid;
class TickSlider;

/// A settings slider with its value written above it and a small and a large symbol on either
/// side: the value text (11 px, secondary) ends 26 px in from the trailing edge, over a 170 px
/// TickSlider with 8 marks named by the row's title. GUI thread.
class AppearanceSlider : public QWidget
{
    Q_OBJECT
public:
    AppearanceSlider(const QString &title, double lower, double upper, double step, const QString &smallSymbol,
                     const QString &largeSymbol, std::function<QString(double)> valueText, QWidget *parent = nullptr);

    TickSlider *slider() const { return m_slider; }
    QLabel *valueLabel() const { return m_value; }

    /// A number as the page writes it: whole without decimals ("72"), else with one ("11.5").
    static QString numberText(double value);

private:
    TickSlider *m_slider;
    QLabel *m_value;
};

/// The Appearance page of the settings: the app icon and seasonal icons, the icon grid's
/// sizes, the compact folder header, the sidebar's icon size, and the light, dark and colour
/// theme cards. Every control writes its setting at once, and the windows that read it follow
/// it; the page keeps no state of its own and follows changes made elsewhere. GUI thread.
class AppearanceSettings : public QWidget
{
    Q_OBJECT
public:
    static constexpr char kSeasonalSwitchName[] = "settings.seasonalIcons";

    /// `icons` is the app icon service the tiles use (the shared one unless a test gives its own).
    explicit AppearanceSettings(AppIconService *icons = nullptr, QWidget *parent = nullptr);

    SettingsPageHeader *header() const { return m_header; }
    /// The rows of the App Icon group that show now (two, or three inside a season).
    QList<SettingsRow *> appIconRows() const;
    QList<AppearanceIconTile *> iconTiles() const { return m_iconTiles; }
    /// The tiles of the season row; empty while it is hidden.
    QList<AppearanceIconTile *> seasonTiles() const;
    SettingsToggle *seasonalSwitch() const { return m_seasonalSwitch; }

    /// The slider of a setting key ("Wrenfold.settings.iconScale" …), or null.
    AppearanceSlider *slider(const QString &key) const;
    CapsuleSegments *labelPosition() const { return m_labelPosition; }
    CapsuleSegments *sidebarIconSize() const { return m_sidebarSize; }
    /// The switch of a setting key, or null.
    SettingsToggle *toggle(const QString &key) const;
    /// The row titled so, or null.
    SettingsRow *row(const QString &title) const;

    /// The card group titled so ("System", "Dark" …), or null.
    ThemeCardGrid *cardGroup(const QString &title) const;
    QList<ThemeCard *> modeCards() const { return m_modeCards; }
    /// The card titled so, or null.
    ThemeCard *card(const QString &title) const;

private:
    QWidget *makeAppIconGroup();
    QWidget *makeIconsViewGroup();
    QWidget *makeFolderHeaderGroup();
    QWidget *makeSidebarGroup();
    QWidget *makeCardGroup(const QString &title, const QList<ThemeCard *> &cards);
    void refreshSeasonRow();
    void showSelection();
    static void pickMode(AppearanceMode mode);

    AppIconService &m_icons;
    SettingsPageHeader *m_header = nullptr;
    QList<SettingsRow *> m_rows;
    QList<AppearanceIconTile *> m_iconTiles;
    SettingsToggle *m_seasonalSwitch = nullptr;
    SettingsRow *m_seasonRow = nullptr;
    QHBoxLayout *m_seasonTiles = nullptr;
    std::optional<AppIconService::Season> m_shownSeason;
    QList<AppearanceSlider *> m_sliders;
    QStringList m_sliderKeys;
    CapsuleSegments *m_labelPosition = nullptr;
    CapsuleSegments *m_sidebarSize = nullptr;
    QList<ThemeCardGrid *> m_groups;
    QStringList m_groupTitles;
    QList<ThemeCard *> m_modeCards;
    QList<std::pair<ThemeCard *, AppTheme>> m_themeCards;
};

} // namespace wf
