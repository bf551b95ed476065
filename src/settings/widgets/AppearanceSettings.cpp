/*
 * Builds the Appearance page from top to bottom and keeps its controls in step with the stores
 * behind them. The icon tiles and the seasonal switch talk to an AppIconService, the sliders,
 * segments and other switches are tied to setting keys through SettingsBinding, and the cards go
 * through ThemeService and the appearance key in DefaultsStore. Changes come back as signals:
 * refreshSeasonRow rebuilds the holiday tiles, and showSelection marks the card in use. The make
 * functions also fill the lists that the lookup methods search, so the order in which the
 * constructor calls them matters.
 */
#include "AppearanceSettings.h"

#include "AppearanceIconTile.h"
#include "SettingsBinding.h"
#include "SettingsGroup.h"
#include "SettingsGroupLabel.h"
#include "SettingsPageHeader.h"
#include "SettingsRow.h"
#include "SettingsStyle.h"
#include "SettingsToggle.h"
#include "ThemeCard.h"
#include "platform/DefaultsStore.h"
#include "settings/IconSize.h"
#include "sidebar/SidebarMetrics.h"
#include "ui/ControlColors.h"
#include "ui/ThemeService.h"
#include "ui/widgets/CapsuleSegments.h"
#include "ui/widgets/ControlFont.h"
#include "ui/widgets/TickSlider.h"
#include "views/GridOptions.h"

#include <QtGui/QPainter>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

#include <cmath>

namespace wf {

namespace {

using Choice = AppIconService::Choice;
using Season = AppIconService::Season;

// The part after the last dot, compactHeader, must match the end of the switch's object name, or
// toggle() would not find the switch by this key.
const QString kCompactHeaderKey = QStringLiteral("Wrenfold.settings.compactHeader");

constexpr int kBlockSpacing = 24;
constexpr int kTileSpacing = 10;
constexpr int kSliderWidth = 170;

/// A symbol drawn at a size in a fixed-width frame, in the secondary colour.
class SliderSymbol : public QWidget
{
public:
    SliderSymbol(const QString &symbol, int points, int frame, QWidget *parent = nullptr)
        : QWidget(parent), m_symbol(symbol), m_points(points)
    {
        // The frame sets the widget's size, not the symbol: the slider puts its small symbol of
        // size 9 in a 16 px square and its large one of size 15 in a 20 px square.
        setFixedSize(frame, frame);
        setAccessibleName(QString());
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        SettingsStyle::drawSymbol(painter, rect(), m_symbol, m_points, ControlColors::secondary());
    }

private:
    QString m_symbol;
    int m_points;
};

QList<Choice> seasonChoices(Season season)
{
    // Any season other than halloween gets the three Christmas icons, so a season added to Season
    // needs a branch of its own here.
    if (season == Season::halloween)
        return {Choice::halloweenVampire, Choice::halloweenPumpkin, Choice::halloweenGhost};
    return {Choice::christmasReindeer, Choice::christmasSnowman, Choice::christmasSanta};
}

// The layout comes back through the reference because tiles are added after the call, and for the
// season row again whenever the season changes. The holder goes into a settings row.
QWidget *tileRow(QHBoxLayout *&layout)
{
    auto *holder = new QWidget;
    layout = new QHBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(kTileSpacing);
    layout->setAlignment(Qt::AlignVCenter);
    return holder;
}

/// A group label over a group of rows, stacked without spacing.
QWidget *block(QWidget *label, QWidget *content)
{
    // The label and the content become children of the holder, which has no parent itself until it
    // is added to the page's column.
    auto *holder = new QWidget;
    auto *layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(label);
    layout->addWidget(content);
    return holder;
}

SettingsToggle *smallSwitch()
{
    return new SettingsToggle;
}

} // namespace

// ---- AppearanceSlider ----------------------------------------------------------------------

AppearanceSlider::AppearanceSlider(const QString &title, double lower, double upper, double step,
                                   const QString &smallSymbol, const QString &largeSymbol,
                                   std::function<QString(double)> valueText, QWidget *parent)
    : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(1);

    m_value = new QLabel;
    m_value->setFont(controlFont(11));
    m_value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_value->setContentsMargins(0, 0, 26, 0);
    SettingsStyle::makeSecondary(m_value);
    column->addWidget(m_value, 0, Qt::AlignRight);

    auto *line = new QHBoxLayout;
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(6);
    m_slider = new TickSlider(lower, lower, upper, step, title, 8);
    m_slider->setFixedWidth(kSliderWidth);
    // Has to be set before show() runs below, since that reads the slider's valueText().
    m_slider->setValueText(valueText);
    line->addWidget(new SliderSymbol(smallSymbol, 9, 16), 0, Qt::AlignVCenter);
    line->addWidget(m_slider, 0, Qt::AlignVCenter);
    line->addWidget(new SliderSymbol(largeSymbol, 15, 20), 0, Qt::AlignVCenter);
    column->addLayout(line);

    // The label takes its text from the slider, so the two cannot word a value differently.
    // valueChanged reports only later changes, hence the one direct call for the starting value.
    const auto show = [this] { m_value->setText(m_slider->valueText()); };
    connect(m_slider, &TickSlider::valueChanged, this, show);
    show();
}

QString AppearanceSlider::numberText(double value)
{
    // 72 is written as 72 and 11.5 as 11.5, while 11.96 is not whole and is rounded to 12.0.
    // Infinity equals its own trunc, so the finite test is what sends it to the second form.
    if (std::isfinite(value) && value == std::trunc(value))
        return QString::number(value, 'f', 0);
    return QString::asprintf("%.1f", value);
}

// ---- AppearanceSettings --------------------------------------------------------------------

AppearanceSettings::AppearanceSettings(AppIconService *icons, QWidget *parent)
    : QWidget(parent)
    , m_icons(icons ? *icons : AppIconService::shared())
{
    setObjectName(QStringLiteral("settings.page.appearance"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kBlockSpacing);
    // Keeps the blocks packed at the top; otherwise the spare height of a tall page would be
    // shared out among them.
    column->setAlignment(Qt::AlignTop | Qt::AlignLeading);

    m_header = new SettingsPageHeader(tr("Appearance"), tr("Match the system, or make Wrenfold your own."));
    column->addWidget(m_header);
    // Must run before the other make functions: appIconRows() takes the first two entries of
    // m_rows to be the rows added here.
    column->addWidget(makeAppIconGroup());
    column->addWidget(makeIconsViewGroup());
    column->addWidget(makeFolderHeaderGroup());
    column->addWidget(makeSidebarGroup());

    // showSelection pairs these cards with allCases() by index, so a card left out or added in
    // another place would put the mark on the wrong mode.
    for (const AppearanceMode mode : AppearanceMode::allCases()) {
        // The system card gets the dark mode's preview as a second one beside its own; the other
        // modes show just one.
        const std::optional<ThemePreview> trailing =
            mode == AppearanceMode::system ? std::optional(AppearanceMode(AppearanceMode::dark).preview()) : std::nullopt;
        m_modeCards.append(new ThemeCard(mode.title(), mode.preview(), trailing, [mode] { pickMode(mode); }));
    }
    column->addWidget(makeCardGroup(tr("System"), m_modeCards));

    // The table holds pointers, so no list of themes is copied to be walked once.
    const std::pair<QString, const QList<AppTheme> *> lists[] = {
        {tr("Dark"), &AppTheme::darkThemes()},         {tr("Light"), &AppTheme::lightThemes()},
        {tr("Pride"), &AppTheme::prideThemes()},       {tr("Inspired"), &AppTheme::inspiredThemes()},
        {tr("Gradient"), &AppTheme::gradientThemes()},
    };
    for (const auto &[title, themes] : lists) {
        QList<ThemeCard *> cards;
        for (const AppTheme &theme : *themes) {
            // The callback captures the theme by value, because it runs on a later click, when the
            // loop variable is gone.
            auto *card = new ThemeCard(theme.name, ThemePreview(theme), std::nullopt,
                                       [theme] { ThemeService::shared().apply(theme); });
            card->setObjectName(QStringLiteral("settings.theme.") + theme.id);
            // Kept beside its theme so that showSelection can compare it with the current one; the
            // grids know only the cards.
            m_themeCards.append({card, theme});
            cards.append(card);
        }
        column->addWidget(makeCardGroup(title, cards));
    }

    ThemeService &themes = ThemeService::shared();
    // The mark depends on two things, the current theme and the stored mode. Going from one mode
    // to another changes only the stored number, so the store is watched too, and its other keys
    // are passed over.
    connect(&themes, &ThemeService::currentChanged, this, &AppearanceSettings::showSelection);
    connect(&platform::DefaultsStore::shared(), &platform::DefaultsStore::valueChanged, this, [this](const QString &key) {
        if (key == QLatin1String(ThemeService::kAppearanceKey))
            showSelection();
    });
    // Comes last because it walks the cards and groups made above.
    showSelection();
}

QWidget *AppearanceSettings::makeAppIconGroup()
{
    QHBoxLayout *tiles = nullptr;
    QWidget *baseTiles = tileRow(tiles);
    for (const Choice choice : {Choice::noBackground1, Choice::noBackground2}) {
        // These tiles are marked by the base choice and the season tiles by the effective one.
        // When a holiday icon is in effect over a base of noBackground1, both of those tiles are
        // marked.
        auto *tile = new AppearanceIconTile(m_icons, choice, [](const AppIconService &s) { return s.baseChoice(); });
        tile->setObjectName(QStringLiteral("settings.appIcon.") + AppIconService::rawValue(choice));
        m_iconTiles.append(tile);
        tiles->addWidget(tile);
    }
    const QString subtitle = AppIconService::systemIconStyleIsTintedOrClear()
        ? tr("Your desktop's icon style applies to the default icon only. Choose the default style in your "
             "desktop's appearance settings to use another.")
        : tr("Pick how Wrenfold appears in your launcher, taskbar and windows.");
    auto *iconRow = new SettingsRow(tr("App icon"), subtitle, true, std::nullopt, baseTiles);

    m_seasonalSwitch = smallSwitch();
    m_seasonalSwitch->setObjectName(QLatin1String(kSeasonalSwitchName));
    m_seasonalSwitch->setChecked(m_icons.seasonalOn());
    // Unlike toggled, clicked is not emitted by setChecked, so refreshSeasonRow can set the switch
    // without writing the setting again.
    connect(m_seasonalSwitch, &QAbstractButton::clicked, this, [this](bool on) { m_icons.setSeasonal(on); });
    auto *seasonalRow = new SettingsRow(tr("Seasonal icons"),
                                        tr("Holiday icons for Halloween and Christmas, while they last. Then your app "
                                           "icon goes back to the one you had."),
                                        false, std::nullopt, m_seasonalSwitch);

    // Starts with no title and no tiles. refreshSeasonRow supplies both, and needs the switch,
    // this row and m_seasonTiles to exist before its first call below.
    m_seasonRow = new SettingsRow(QString(), std::nullopt, false, std::nullopt, tileRow(m_seasonTiles));
    // appIconRows() relies on this order: the two lasting rows first, the season row third.
    m_rows << iconRow << seasonalRow << m_seasonRow;
    connect(&m_icons, &AppIconService::seasonalOnChanged, this, &AppearanceSettings::refreshSeasonRow);
    connect(&m_icons, &AppIconService::choiceChanged, this, &AppearanceSettings::refreshSeasonRow);
    refreshSeasonRow();
    return block(new SettingsGroupLabel(tr("App Icon")), new SettingsGroup({iconRow, seasonalRow, m_seasonRow}));
}

void AppearanceSettings::refreshSeasonRow()
{
    m_seasonalSwitch->setChecked(m_icons.seasonalOn());
    // With the switch off there is no season, whatever the date. The day is asked of the service
    // and not of the clock, so a service with a day of its own decides what the page shows.
    const std::optional<Season> season =
        m_icons.seasonalOn() ? AppIconService::currentSeason(m_icons.today()) : std::nullopt;
    // The tiles are rebuilt only when the season differs from the one shown. Picking the pumpkin
    // changes the choice but not the season, so the three tiles stay and mark themselves through
    // their own follow().
    if (season != m_shownSeason) {
        // takeAt gives null once the layout is empty, which ends the loop. It hands over the
        // layout item, and deleting that does not delete the tile, so the two are disposed of
        // separately.
        while (QLayoutItem *item = m_seasonTiles->takeAt(0)) {
            // A tile may be the sender of the change that got here: it goes once that is over.
            if (QWidget *tile = item->widget()) {
                tile->hide();
                // Takes the tile out of the holder at once. seasonTiles() searches the holder's
                // children and would otherwise still find it until the event loop deletes it.
                tile->setParent(nullptr);
                tile->deleteLater();
            }
            delete item;
        }
        // When a season ends nothing new is built; the row keeps its last title and is hidden
        // below.
        if (season) {
            m_seasonRow->setTitle(AppIconService::title(*season));
            for (const Choice choice : seasonChoices(*season)) {
                auto *tile = new AppearanceIconTile(m_icons, choice,
                                                    [](const AppIconService &s) { return s.effectiveChoice(); });
                tile->setObjectName(QStringLiteral("settings.appIcon.") + AppIconService::rawValue(choice));
                m_seasonTiles->addWidget(tile);
            }
        }
        // Also what appIconRows() and seasonTiles() go by, so it must change together with the
        // tiles.
        m_shownSeason = season;
    }
    m_seasonRow->setVisible(season.has_value());
}

QList<SettingsRow *> AppearanceSettings::appIconRows() const
{
    // The season row is judged by m_shownSeason and not by isVisible(), which is false for every
    // row while the page itself is not on screen.
    QList<SettingsRow *> rows = m_rows.mid(0, 2);
    if (m_shownSeason)
        rows.append(m_seasonRow);
    return rows;
}

QList<AppearanceIconTile *> AppearanceSettings::seasonTiles() const
{
    if (!m_shownSeason)
        return {};
    // Adding a tile to the layout made it a child of the row's trailing holder, so the direct
    // children of that type are the season's tiles.
    return m_seasonRow->trailing()->findChildren<AppearanceIconTile *>(Qt::FindDirectChildrenOnly);
}

QWidget *AppearanceSettings::makeIconsViewGroup()
{
    const auto numberText = [](double value) { return AppearanceSlider::numberText(value); };
    struct SliderRow {
        QString title, subtitle, key;
        double lower, upper, step, fallback;
        QString small, large;
    };
    // Each range is a whole number of steps: (160 - 32) / 8 = 16, 40 / 2 = 20 and (16 - 10) / 0.5
    // = 12. Keep it so when changing a bound, or the upper end no longer falls on a step.
    const SliderRow sliders[] = {
        {tr("Icon size"), tr("How big folders and files appear."), GridOptions::kIconScaleKey, 32, 160, 8,
         IconSize::kDefaultScale, QStringLiteral("doc"), QStringLiteral("doc")},
        {tr("Spacing"), tr("How much room there is between icons."), GridOptions::kSpacingKey, 0, 40, 2, 18,
         QStringLiteral("square.grid.3x3.fill"), QStringLiteral("square.grid.3x3")},
        {tr("Text size"), tr("The size of the names under the icons."), GridOptions::kTextSizeKey, 10, 16, 0.5, 11.5,
         QStringLiteral("textformat.size.smaller"), QStringLiteral("textformat.size.larger")},
    };
    QList<SettingsRow *> rows;
    for (const SliderRow &row : sliders) {
        const bool isIconSize = row.key == GridOptions::kIconScaleKey;
        // Spacing and text size show the plain number; the icon size is written as a square, so 64
        // reads 64×64.
        std::function<QString(double)> text = numberText;
        if (isIconSize)
            text = [numberText](double value) { return numberText(value) + QChar(0x00d7) + numberText(value); };
        auto *control = new AppearanceSlider(row.title, row.lower, row.upper, row.step, row.small, row.large, text);
        control->slider()->setObjectName(QStringLiteral("settings.") + row.key.section(u'.', -1));
        // Stays empty for spacing and text size. For the icon size it passes the stored number
        // through IconSize and returns the resulting scale, so the slider goes by IconSize's
        // reading of the number.
        std::function<double(double)> shown;
        if (isIconSize)
            shown = [](double stored) { return IconSize(stored).scale; };
        SettingsBinding::bindNumber(control->slider(), row.key, row.fallback, {}, shown);
        m_sliders.append(control);
        // Appended in step with m_sliders, because slider() finds the key here and uses the same
        // index there.
        m_sliderKeys.append(row.key);
        // The list is still empty only for the first slider, so that row alone counts as first and
        // has no divider above it.
        rows.append(new SettingsRow(row.title, row.subtitle, rows.isEmpty(), std::nullopt, control));
    }

    // The segments carry raw values, the same form as the default handed to the binding below. The
    // title function turns them back into positions and names a raw value it cannot read as
    // bottom.
    QVariantList positions;
    for (const GridOptions::LabelPosition position : GridOptions::labelPositions())
        positions.append(GridOptions::rawValue(position));
    m_labelPosition = new CapsuleSegments(positions, positions.first(), [](const QVariant &value) {
        return GridOptions::title(
            GridOptions::labelPositionFromRawValue(value.toString()).value_or(GridOptions::LabelPosition::bottom));
    });
    m_labelPosition->setObjectName(QStringLiteral("settings.gridLabelPosition"));
    m_labelPosition->setAccessibleName(tr("Label position"));
    SettingsBinding::bindChoice(m_labelPosition, GridOptions::kLabelPositionKey,
                                GridOptions::rawValue(GridOptions::LabelPosition::bottom));
    rows.append(new SettingsRow(tr("Label position"), tr("Names under the icons, or beside them."), false, std::nullopt,
                                m_labelPosition));

    auto *info = smallSwitch();
    info->setObjectName(QStringLiteral("settings.gridShowItemInfo"));
    SettingsBinding::bindSwitch(info, GridOptions::kShowItemInfoKey, true);
    rows.append(new SettingsRow(tr("Show item info"), tr("A file's size and how many items a folder holds."), false,
                                std::nullopt, info));
    // row() searches m_rows, so a row left out would show on the page but could not be found by
    // its title.
    m_rows.append(rows);
    return block(new SettingsGroupLabel(tr("Icons View"), QStringLiteral("square.grid.2x2")), new SettingsGroup(rows));
}

QWidget *AppearanceSettings::makeFolderHeaderGroup()
{
    auto *compact = smallSwitch();
    compact->setObjectName(QStringLiteral("settings.compactHeader"));
    SettingsBinding::bindSwitch(compact, kCompactHeaderKey, false);
    // Not first although it is the only row: its divider shows above it.
    auto *row = new SettingsRow(tr("Compact header"),
                                tr("Folder name, filters and sorting on a single line, leaving more room for your "
                                   "files."),
                                false, std::nullopt, compact);
    m_rows.append(row);
    return block(new SettingsGroupLabel(tr("Folder Header")), new SettingsGroup({row}));
}

QWidget *AppearanceSettings::makeSidebarGroup()
{
    const QVariantList sizes{1, 2, 3};
    // 2 is both the segment selected at the start and the default for the setting. The default
    // branch names it, and would name any number other than 1 and 3, Medium.
    m_sidebarSize = new CapsuleSegments(sizes, 2, [](const QVariant &value) {
        switch (value.toInt()) {
        case 1: return tr("Small");
        case 3: return tr("Large");
        default: return tr("Medium");
        }
    });
    m_sidebarSize->setObjectName(QStringLiteral("settings.sidebarIconSize"));
    m_sidebarSize->setAccessibleName(tr("Sidebar icon size"));
    SettingsBinding::bindChoice(m_sidebarSize, QLatin1String(SidebarMetrics::kIconSizeKey), 2);
    auto *row = new SettingsRow(tr("Sidebar icon size"), tr("How big the places and folders in the sidebar appear."),
                                true, std::nullopt, m_sidebarSize);
    m_rows.append(row);
    return block(new SettingsGroupLabel(tr("Sidebar")), new SettingsGroup({row}));
}

QWidget *AppearanceSettings::makeCardGroup(const QString &title, const QList<ThemeCard *> &cards)
{
    auto *grid = new ThemeCardGrid(cards);
    grid->setObjectName(QStringLiteral("settings.cards.") + title.toLower());
    grid->setAccessibleName(title);
    // The grid and its title are appended together, since cardGroup() looks up the title and uses
    // its index in m_groups.
    m_groups.append(grid);
    m_groupTitles.append(title);
    QWidget *holder = block(new SettingsGroupLabel(title), grid);
    static_cast<QVBoxLayout *>(holder->layout())->setSpacing(0);
    return holder;
}

void AppearanceSettings::pickMode(AppearanceMode mode)
{
    // The theme has to go as well: showSelection marks a mode card only while no theme is current,
    // so storing the mode alone would leave the theme's card marked.
    ThemeService::shared().apply(std::nullopt);
    platform::DefaultsStore::shared().setInt(QLatin1String(ThemeService::kAppearanceKey), mode.rawValue());
    mode.apply();
}

void AppearanceSettings::showSelection()
{
    const std::optional<AppTheme> current = ThemeService::shared().current();
    // When nothing is stored, raw value 0 decides the mode.
    const AppearanceMode stored = AppearanceMode::fromRawValue(
        platform::DefaultsStore::shared().intValue(QLatin1String(ThemeService::kAppearanceKey)).value_or(0));
    const QList<AppearanceMode> modes = AppearanceMode::allCases();
    // A current theme overrules the stored mode. With dark stored and no theme, the dark card is
    // marked; once a theme is applied no mode card is, and the theme's own card is marked below.
    for (int i = 0; i < m_modeCards.size(); ++i)
        m_modeCards[i]->setSelected(!current && modes[i] == stored);
    for (const auto &[card, theme] : std::as_const(m_themeCards))
        card->setSelected(current && *current == theme);
    // Runs after both loops, so each grid sees the new selection and not the old one.
    for (ThemeCardGrid *grid : std::as_const(m_groups))
        grid->resetTabStop();
}

AppearanceSlider *AppearanceSettings::slider(const QString &key) const
{
    // An unknown key gives -1, which has to be caught before it is used as an index.
    const qsizetype index = m_sliderKeys.indexOf(key);
    return index < 0 ? nullptr : m_sliders[index];
}

SettingsToggle *AppearanceSettings::toggle(const QString &key) const
{
    // Follows the rule by which the switches are named: Wrenfold.settings.compactHeader gives
    // settings.compactHeader. Sliders are named the same way, so it is the type asked for that
    // makes a slider's key return null.
    const QString name = QStringLiteral("settings.") + key.section(u'.', -1);
    return findChild<SettingsToggle *>(name);
}

SettingsRow *AppearanceSettings::row(const QString &title) const
{
    // Titles are compared as shown, so the caller must pass the translated text. The season row
    // has an empty title until a season is first shown.
    for (SettingsRow *row : m_rows) {
        if (row->title() == title)
            return row;
    }
    return nullptr;
}

ThemeCardGrid *AppearanceSettings::cardGroup(const QString &title) const
{
    // The titles are the translated ones given to makeCardGroup, compared exactly.
    const qsizetype index = m_groupTitles.indexOf(title);
    return index < 0 ? nullptr : m_groups[index];
}

ThemeCard *AppearanceSettings::card(const QString &title) const
{
    // Groups are searched in the order they stand on the page, the system cards first, and the
    // first match wins; a later card with the same title is reached through its group.
    for (ThemeCardGrid *grid : m_groups) {
        for (ThemeCard *card : grid->cards()) {
            if (card->title() == title)
                return card;
        }
    }
    return nullptr;
}

} // namespace wf
