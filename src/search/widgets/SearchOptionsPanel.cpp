/*
 * Builds the Filters panel and keeps it in step with the SearchOptions of one pane. A filter
 * control's handler copies the pane's options, changes its own part and passes the copy to
 * store(), which hands it to BrowserState only if it differs. The state's change signal then leads
 * to refresh(), which writes the options back into the controls, so the pane and not the widgets
 * holds the truth. While refresh() runs, m_refreshing keeps the signals of controls it sets from
 * being stored as the user's choices. Static helpers translate between slider positions and byte
 * limits.
 */
#include "search/widgets/SearchOptionsPanel.h"

#include "browser/BrowserState.h"
#include "model/locations/VirtualLocations.h"
#include "model/icons/FolderAppearanceCatalog.h"
#include "model/locations/RemoteUrl.h"
#include "platform/AlertService.h"
#include "platform/Paths.h"
#include "window/SearchMenuModel.h"
#include "search/SearchToken.h"
#include "search/widgets/FilterChip.h"
#include "search/widgets/KindTile.h"
#include "search/widgets/TagDotButton.h"
#include "settings/widgets/SettingsToggle.h"
#include "sidebar/SmartFolder.h"
#include "sidebar/SmartFoldersService.h"
#include "sidebar/StartPage.h"
#include "ui/ControlColors.h"
#include "ui/widgets/CapsuleSegments.h"
#include "ui/widgets/ControlFont.h"
#include "ui/widgets/Divider.h"
#include "ui/widgets/FlowLayout.h"
#include "ui/widgets/PillButtonStyle.h"
#include "ui/widgets/PlainTextButton.h"
#include "ui/widgets/SymbolButton.h"
#include "ui/widgets/RoundedFill.h"
#include "ui/widgets/ThemeRedisplay.h"
#include "ui/widgets/TickSlider.h"
#include "views/SymbolPixmap.h"
#include "window/widgets/EnvironmentValues.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QDateEdit>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace wf {

namespace {

// Lends tr() in the SearchOptionsPanel context to the helper classes below, which have no Q_OBJECT
// of their own.
class PanelText
{
    Q_DECLARE_TR_FUNCTIONS(SearchOptionsPanel)
};

using Kind = SearchOptions::Kind;
using DateFilter = SearchOptions::DateFilter;
using Scope = SearchOptions::Scope;

constexpr qint64 kMiB = 1048576;
// Upper size limits in bytes by slider position, from 0 to 750 MiB, in ascending order. The
// slider's last position has no entry and means no limit, so the array must cover every position
// below sizeStops - 1: sizeStop() and sizePosition() index it on that ground.
constexpr qint64 kStops[] = {0, 10240, 102400, 512000, 1048576, 5242880, 10485760, 52428800, 104857600, 262144000,
                             524288000, 786432000};
// Extra space under the footer's buttons in the mini layout, added to the usual 10 px by
// placeFooter().
constexpr int kMiniFooterLift = 46;

/// Spaces and tabs off both ends; line breaks stay.
QString trimmedBlanks(const QString &text)
{
    return FolderAppearanceCatalog::trimmedSpacesAndTabs(text);
}

/// A section of the column: a rounded card at 5 % of the text colour.
QWidget *makeCard(QWidget *parent)
{
    auto *card = new RoundedFill([] { return ControlColors::withOpacity(ControlColors::primary(), 0.05); }, 10, parent);
    followTheme(card);
    return card;
}

/// The number of filters in use on an accent circle.
class CountBadge : public QWidget
{
public:
    explicit CountBadge(QWidget *parent)
        : QWidget(parent)
    {
        followTheme(this);
    }

    void setCount(int count)
    {
        m_count = count;
        //: Accessibility label of the count beside the Filters title; plural-aware
        setAccessibleName(PanelText::tr("%n filters on", nullptr, count));
        // The width depends on the number of digits, so the header has to lay the badge out again.
        updateGeometry();
        update();
    }
    int count() const { return m_count; }

    QSize sizeHint() const override
    {
        const QFontMetrics metrics(font());
        // Never narrower than it is high: one digit normally sits in a circle, while a longer
        // number stretches it to a capsule.
        const int side = std::max(20, metrics.horizontalAdvance(QString::number(m_count)) + 8);
        return {side, 20};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor accent = ControlColors::accent();
        // Half a pixel inside on each side, so the 1 px outline is not cut off at the widget's
        // edge.
        const QRectF circle = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setPen(QPen(ControlColors::withOpacity(accent, 0.7), 1));
        painter.setBrush(ControlColors::withOpacity(accent, 0.16));
        painter.drawRoundedRect(circle, circle.height() / 2, circle.height() / 2);
        // The system font's digits are of one width already.
        painter.setFont(controlFont(11, QFont::DemiBold));
        painter.setPen(accent);
        painter.drawText(rect(), Qt::AlignCenter, QString::number(m_count));
    }

private:
    int m_count = 0;
};

/// "0", "1 MB", "100 MB" and "1 GB+" under the slider's four ticks.
class SizeLabels : public QWidget
{
public:
    explicit SizeLabels(QWidget *parent)
        : QWidget(parent)
    {
        setFixedHeight(12);
        followTheme(this);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setFont(controlFont(9.5));
        painter.setPen(ControlColors::tertiary());
        const QStringList labels{QStringLiteral("0"), QStringLiteral("1 MB"), QStringLiteral("100 MB"), QStringLiteral("1 GB+")};
        const QFontMetrics metrics = painter.fontMetrics();
        for (int i = 0; i < 4; ++i) {
            const int advance = metrics.horizontalAdvance(labels[i]);
            // The outer labels sit flush with the edges and the inner two are centred on the
            // thirds: in a width of 300, a 30 px label for the first third starts at 100 - 15 =
            // 85. Their texts match kStops[4] and kStops[8].
            int x = i == 0 ? 0 : i == 3 ? width() - advance : int(std::lround(width() * i / 3.0 - advance / 2.0));
            painter.drawText(QRect(x, 0, advance, height()), Qt::AlignCenter, labels[i]);
        }
    }
};

/// The "Format" button: a plus and the word, secondary.
class FormatButton : public QAbstractButton
{
public:
    explicit FormatButton(QWidget *parent)
        : QAbstractButton(parent)
    {
        //: Filters panel button: add a file extension to keep
        setText(PanelText::tr("Format"));
        setAccessibleName(text());
        setFocusPolicy(Qt::NoFocus);
        setCursor(Qt::PointingHandCursor);
        setFixedHeight(24);
        followTheme(this);
    }
    QSize sizeHint() const override
    {
        const QFontMetrics metrics(controlFont(11.5, QFont::Medium));
        // 6 px margin, 10 px plus sign, 4 px gap, the text, 6 px margin. paintEvent() relies on
        // the same sum: the text starts at 20 and is 26 px narrower than the button.
        return {6 + 10 + 4 + metrics.horizontalAdvance(text()) + 6, 24};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const QColor ink = ControlColors::secondary();
        painter.drawPixmap(QPointF(6, 7), symbolPixmap(QStringLiteral("plus"), 10, ink, devicePixelRatioF()));
        painter.setFont(controlFont(11.5, QFont::Medium));
        painter.setPen(ink);
        painter.drawText(QRect(20, 0, width() - 26, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
    }
};

/// The format entry: a plain field in an accent capsule.
class FormatField : public QLineEdit
{
public:
    explicit FormatField(QWidget *parent)
        : QLineEdit(parent)
    {
        //: Placeholder of the field that adds a format to the search filters
        setPlaceholderText(PanelText::tr("pdf, sql…"));
        setFont(controlFont(11.5));
        setFrame(false);
        setTextMargins(9, 0, 9, 0);
        // 84 px for the text plus the two text margins of 9 px.
        setFixedSize(84 + 18, 24);
        setAttribute(Qt::WA_TranslucentBackground);
        setStyleSheet(QStringLiteral("background: transparent;"));
        followTheme(this);
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        {
            // This painter must be gone before QLineEdit::paintEvent() starts its own, since a
            // widget can have only one active painter; hence the inner block.
            QPainter painter(this);
            painter.setRenderHint(QPainter::Antialiasing);
            const QRectF shape = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
            painter.setPen(QPen(ControlColors::withOpacity(ControlColors::accent(), 0.6), 1));
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(shape, shape.height() / 2, shape.height() / 2);
        }
        QLineEdit::paintEvent(event);
    }
};

QLabel *sectionTitle(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setFont(controlFont(12.5));
    return label;
}

/// A card with its title row and a column for its content.
QVBoxLayout *card(QVBoxLayout *sections, QWidget *parent, QWidget *header)
{
    // The card is appended to `sections` at once, so the order of calls is the order on screen.
    // The caller fills the returned column; widgets made with another parent become the card's
    // children when its layout takes them. `header` may be null.
    auto *box = makeCard(parent);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(8);
    if (header)
        column->addWidget(header);
    sections->addWidget(box);
    return column;
}

} // namespace

// ---- pure parts -----------------------------------------------------------------------------

QList<Scope> SearchOptionsPanel::scopeChoices(const QUrl &location)
{
    // The start page is no folder to search in, so it offers no choice and rebuildScope() hides
    // the switch. A remote location offers its folders but not the whole Mac. The order of each
    // list is the order of the segments.
    if (standardizedPath(location) == standardizedPath(StartPage::pageURL()))
        return {};
    if (isInAppRemote(location))
        return {Scope::subfolders, Scope::thisFolder};
    return {Scope::subfolders, Scope::thisFolder, Scope::mac};
}

std::optional<qint64> SearchOptionsPanel::sizeStop(int position)
{
    // The last position stands for no limit, and positions out of range are treated the same way.
    // Position 0 is a real limit of 0 bytes.
    if (position < 0 || position >= sizeStops - 1)
        return std::nullopt;
    return kStops[position];
}

// Finds the position whose stop lies nearest to the upper limit, which need not be a stop itself.
// A limit of 3 MiB is 2 MiB away from both 1 MiB and 5 MiB and is shown at the lower one, position
// 4. A limit above the largest stop is shown at that stop, not at the last position, as that would
// read as no limit.
int SearchOptionsPanel::sizePosition(const SearchOptions &options)
{
    const std::optional<qint64> upper = options.sizeBounds().upper;
    if (!upper)
        return sizeStops - 1;
    int best = 0;
    for (int i = 1; i < sizeStops - 1; ++i) {
        // Strictly nearer only: on a tie the lower position stays.
        if (std::abs(double(kStops[i]) - double(*upper)) < std::abs(double(kStops[best]) - double(*upper)))
            best = i;
    }
    return best;
}

// Sets the upper limit for a slider position and keeps the lower one. Position 3.6 rounds to 4,
// whose stop of 1048576 bytes becomes a sizeMaxMB of 1.0 with a custom size. The last position
// drops the upper limit, and the size turns to any if there is no lower limit either.
SearchOptions SearchOptionsPanel::withSizePosition(const SearchOptions &options, double position)
{
    const int at = std::clamp(int(std::round(position)), 0, sizeStops - 1);
    const std::optional<qint64> upper = sizeStop(at);
    // Read through sizeBounds(), so that a limit coming from the size filter itself is also
    // carried over into the explicit sizeMinMB below.
    const std::optional<qint64> lower = options.sizeBounds().lower;
    SearchOptions changed = options;
    changed.sizeMinMB = lower ? std::optional<double>(double(*lower) / kMiB) : std::nullopt;
    changed.sizeMaxMB = upper ? std::optional<double>(double(*upper) / kMiB) : std::nullopt;
    changed.size = !changed.sizeMinMB && !changed.sizeMaxMB ? SearchOptions::SizeFilter::any : SearchOptions::SizeFilter::custom;
    return changed;
}

// The suggested name of a saved search: the query without blanks around it or, when nothing is
// left of it, the values of the filters' tokens joined by commas. It is empty when there are
// neither.
QString SearchOptionsPanel::proposedName(const QString &query, const SearchOptions &options)
{
    const QString trimmed = trimmedBlanks(query);
    if (!trimmed.isEmpty())
        return trimmed;
    QStringList values;
    for (const SearchToken &token : SearchToken::tokens(options))
        values << token.value;
    return values.join(QStringLiteral(", "));
}

// ---- the panel ------------------------------------------------------------------------------

SearchOptionsPanel::SearchOptionsPanel(BrowserState *state, QWidget *parent)
    : SurfaceBackground(Kind::sidebar, parent)
    , m_state(state)
{
    setObjectName(QStringLiteral("searchOptionsPanel"));
    setFixedWidth(panelWidth);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    // Header.
    auto *header = new QWidget(this);
    auto *top = new QHBoxLayout(header);
    top->setContentsMargins(14, 10, 14, 10);
    top->setSpacing(8);
    auto *symbol = new QLabel(header);
    // A pixmap has its colour drawn in, so it must be made anew for another theme; the same
    // function serves the first drawing and followTheme().
    const auto drawSymbol = [symbol] {
        symbol->setPixmap(symbolPixmap(QStringLiteral("line.3.horizontal.decrease"), 12, ControlColors::secondary(),
                                       symbol->devicePixelRatioF()));
    };
    drawSymbol();
    followTheme(symbol, drawSymbol);
    top->addWidget(symbol);
    //: Title of the search filters panel
    auto *title = new QLabel(PanelText::tr("Filters"), header);
    title->setFont(controlFont(13, QFont::DemiBold));
    top->addWidget(title);
    auto *badge = new CountBadge(header);
    m_badge = badge;
    top->addWidget(badge);
    top->addStretch(1);
    auto *close = new SymbolButton(QStringLiteral("xmark"), 11, 22, header);
    //: Tooltip of the Filters panel close button
    close->setToolTip(PanelText::tr("Close"));
    close->setAccessibleName(close->toolTip());
    m_close = close;
    connect(close, &QAbstractButton::clicked, this, [this] {
        // Only the pane's state is changed here; the panel does not hide itself.
        if (m_state)
            m_state->setShowSearchOptions(false);
    });
    top->addWidget(close);
    outer->addWidget(header);

    // The sections.
    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    // The content takes the viewport's width, so the cards fit the fixed panel and only vertical
    // scrolling is needed.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    auto *content = new QWidget(scroll);
    content->setAutoFillBackground(false);
    m_sections = new QVBoxLayout(content);
    m_sections->setContentsMargins(12, 0, 12, 12);
    m_sections->setSpacing(10);
    scroll->setWidget(content);
    outer->addWidget(scroll, 1);

    // A lasting place at the top of the column for the scope switch, which rebuildScope() deletes
    // and makes again.
    m_scopeHolder = new QWidget(content);
    auto *scopeRow = new QVBoxLayout(m_scopeHolder);
    scopeRow->setContentsMargins(0, 0, 0, 0);
    m_sections->addWidget(m_scopeHolder);

    // Kind and formats.
    //: Filters panel section title
    QVBoxLayout *kind = card(m_sections, content, sectionTitle(PanelText::tr("Kind"), content));
    auto *grid = new QGridLayout;
    grid->setSpacing(6);
    int index = 0;
    for (const SearchOptions::Kind value : allCases<SearchOptions::Kind>()) {
        auto *tile = new KindTile(value, content);
        // Lets the tiles shrink below their natural width, so that four equal columns fit however
        // long a label is.
        tile->setMinimumWidth(10);
        connect(tile, &QAbstractButton::clicked, this, [this, value] {
            if (!m_state)
                return;
            SearchOptions options = m_state->searchOptions();
            // remove() tells whether the kind was in the set: if it was, the click has switched it
            // off, otherwise it is added.
            if (!options.kinds.remove(value))
                options.kinds.insert(value);
            store(options);
        });
        // Four tiles to a row: index 5 goes to row 1, column 1.
        grid->addWidget(tile, index / 4, index % 4);
        m_tiles.append(tile);
        ++index;
    }
    for (int column = 0; column < 4; ++column)
        grid->setColumnStretch(column, 1);
    kind->addLayout(grid);
    kind->addSpacing(2 - kind->spacing());
    m_formats = new QWidget(content);
    m_formatFlow = new FlowLayout(m_formats, 6, 6);
    m_formatButton = new FormatButton(m_formats);
    connect(m_formatButton, &QAbstractButton::clicked, this, [this] { openFormatField(true); });
    m_formatField = new FormatField(m_formats);
    m_formatField->hide();
    // Needed for Escape, which eventFilter() takes to leave the field without adding anything.
    m_formatField->installEventFilter(this);
    connect(m_formatField, &QLineEdit::returnPressed, this, &SearchOptionsPanel::commitFormats);
    kind->addWidget(m_formats);

    // Modified.
    //: Filters panel section title
    QVBoxLayout *modified = card(m_sections, content, sectionTitle(PanelText::tr("Modified"), content));
    auto *chips = new QWidget(content);
    auto *chipFlow = new FlowLayout(chips, 6, 6);
    // The order matters: refresh() matches these chips by index with a list of its own, so a
    // change here has to be made there too.
    for (const DateFilter value : {DateFilter::today, DateFilter::week, DateFilter::month, DateFilter::year, DateFilter::custom}) {
        const bool custom = value == DateFilter::custom;
        //: Filters panel chip: a date range of the user's choosing
        auto *chip = new FilterChip(custom ? PanelText::tr("Custom") : chipTitle(value), custom ? QStringLiteral("calendar") : QString(), chips);
        connect(chip, &QAbstractButton::clicked, this, [this, value] {
            if (!m_state)
                return;
            SearchOptions options = m_state->searchOptions();
            // A click on the chosen period clears it. When Custom is chosen, refresh() supplies
            // the ends of the range that are missing.
            options.date = options.date == value ? DateFilter::any : value;
            store(options);
        });
        chipFlow->addWidget(chip);
        m_dateChips.append(chip);
    }
    modified->addWidget(chips);
    m_dates = new QWidget(content);
    auto *dates = new QVBoxLayout(m_dates);
    dates->setContentsMargins(0, 2 - modified->spacing() + modified->spacing(), 0, 0);
    dates->setSpacing(6);
    // Makes one labelled date field; `from` says which end of the range it edits. The outer lambda
    // may capture by reference as it runs only inside the constructor, but the handler within it
    // runs later and so captures by value.
    const auto picker = [&](const QString &label, bool from) {
        auto *row = new QHBoxLayout;
        auto *text = new QLabel(label, m_dates);
        text->setFont(controlFont(11.5));
        row->addWidget(text);
        auto *edit = new QDateEdit(m_dates);
        edit->setCalendarPopup(true);
        edit->setFont(controlFont(11.5));
        edit->setDisplayFormat(QLocale().dateFormat(QLocale::ShortFormat));
        edit->setAccessibleName(label);
        row->addWidget(edit, 1);
        dates->addLayout(row);
        connect(edit, &QDateEdit::dateChanged, this, [this, from](QDate day) {
            // refresh() shows today's date for an end that is not set. Without the m_refreshing
            // test, that mere display would be stored as a real limit.
            if (!m_state || m_refreshing)
                return;
            SearchOptions options = m_state->searchOptions();
            (from ? options.dateFrom : options.dateTo) = day.startOfDay();
            store(options);
        });
        return edit;
    };
    //: Start of a custom date range
    m_from = picker(PanelText::tr("From"), true);
    //: End of a custom date range
    m_to = picker(PanelText::tr("To"), false);
    modified->addWidget(m_dates);

    // Size.
    auto *sizeHeader = new QWidget(content);
    auto *sizeRow = new QHBoxLayout(sizeHeader);
    sizeRow->setContentsMargins(0, 0, 0, 0);
    //: Filters panel section title
    sizeRow->addWidget(sectionTitle(PanelText::tr("Size"), sizeHeader));
    sizeRow->addStretch(1);
    m_sizeSummary = new QLabel(sizeHeader);
    m_sizeSummary->setFont(controlFont(12, QFont::DemiBold));
    sizeRow->addWidget(m_sizeSummary);
    QVBoxLayout *size = card(m_sections, content, sizeHeader);
    //: Accessibility label of the size slider in the Filters panel
    m_slider = new TickSlider(sizePosition(state ? state->searchOptions() : SearchOptions()), 0, sizeStops - 1, 1,
                              PanelText::tr("Largest size"), 4, content);
    // Describes the options that a position would lead to, through the same function that the
    // change handler stores with, so the text and the result agree.
    m_slider->setValueText([this](double position) {
        return sizeSummary(withSizePosition(m_state ? m_state->searchOptions() : SearchOptions(), position));
    });
    connect(m_slider, &TickSlider::valueChanged, this, [this](double position) {
        // Setting the slider in refresh() must not store anything: a limit of 3 MiB is shown at
        // the 1 MiB stop and would otherwise be cut down to it.
        if (m_state && !m_refreshing)
            store(withSizePosition(m_state->searchOptions(), position));
    });
    size->addWidget(m_slider);
    size->addWidget(new SizeLabels(content));

    // Tags.
    //: Search options section title
    QVBoxLayout *tags = card(m_sections, content, sectionTitle(PanelText::tr("Tags"), content));
    auto *dots = new QHBoxLayout;
    dots->setSpacing(8);
    for (const TagColor color : allCases<TagColor>()) {
        auto *dot = new TagDotButton(color, 16, content);
        connect(dot, &QAbstractButton::clicked, this, [this, color] {
            if (!m_state)
                return;
            SearchOptions options = m_state->searchOptions();
            // Tags are kept in the options by name, and refresh() looks them up by this same name.
            const QString name = SearchMenuModel::tagName(color);
            if (!options.tags.remove(name))
                options.tags.insert(name);
            store(options);
        });
        dots->addWidget(dot);
        m_dots.append(dot);
    }
    dots->addStretch(1);
    tags->addLayout(dots);

    // The switches.
    auto *switches = makeCard(content);
    auto *switchColumn = new QVBoxLayout(switches);
    switchColumn->setContentsMargins(12, 0, 12, 0);
    switchColumn->setSpacing(0);
    // Makes one switch row for the bool member that `field` points to, so both switches share one
    // handler.
    const auto switchRow = [&](const QString &text, bool SearchOptions::*field) {
        auto *row = new QHBoxLayout;
        row->setContentsMargins(0, 8, 0, 8);
        auto *label = new QLabel(text, switches);
        label->setFont(controlFont(12.5));
        row->addWidget(label);
        row->addStretch(1);
        auto *toggle = new SettingsToggle(switches);
        toggle->setAccessibleName(text);
        connect(toggle, &QAbstractButton::toggled, this, [this, field](bool on) {
            // toggled is also emitted when refresh() calls setChecked(), so changes made there are
            // passed over.
            if (!m_state || m_refreshing)
                return;
            SearchOptions options = m_state->searchOptions();
            options.*field = on;
            store(options);
        });
        row->addWidget(toggle);
        switchColumn->addLayout(row);
        return toggle;
    };
    //: Filters panel switch: also match the text inside documents
    m_contents = switchRow(PanelText::tr("Search inside files"), &SearchOptions::matchContents);
    auto *between = new Divider(Qt::Horizontal, switches);
    between->setOpacity(0.4);
    switchColumn->addWidget(between);
    //: Filters panel switch
    m_hidden = switchRow(PanelText::tr("Include hidden files"), &SearchOptions::includeHidden);
    m_sections->addWidget(switches);
    m_sections->addStretch(1);

    // Footer.
    auto *rule = new Divider(Qt::Horizontal, this);
    rule->setOpacity(0.4);
    outer->addWidget(rule);
    m_footer = new QWidget(this);
    auto *bottom = new QHBoxLayout(m_footer);
    //: Filters panel button: clear every filter
    m_reset = new PlainTextButton(PanelText::tr("Reset"), controlFont(12, QFont::Medium), [] { return ControlColors::secondary(); }, m_footer);
    connect(m_reset, &QAbstractButton::clicked, this, [this] {
        // Default options clear the scope along with the filters. The format field is closed as
        // well, which drops text typed but not yet added.
        store(SearchOptions());
        openFormatField(false);
    });
    bottom->addWidget(m_reset);
    bottom->addStretch(1);
    //: Filters panel button: keep this search in the sidebar
    m_save = new PillStyleButton(PanelText::tr("Save Search…"), PillButtonStyle{.compact = true}, m_footer);
    //: Tooltip of the Save Search button
    m_save->setToolTip(PanelText::tr("Keep this search in the sidebar. It runs again each time you open it."));
    connect(m_save, &QAbstractButton::clicked, this, &SearchOptionsPanel::saveSearch);
    bottom->addWidget(m_save);
    outer->addWidget(m_footer);
    // Reads the footer's layout, so it can run only after the footer has been built.
    placeFooter();

    if (state) {
        // Taken before the first refresh(), so that a pane already set to a custom period does not
        // count as just having switched to it.
        m_lastDate = state->searchOptions().date;
        connect(state, &BrowserState::searchOptionsChanged, this, &SearchOptionsPanel::refresh);
        // The query decides whether Save Search is enabled, and the location, connected next,
        // decides which scopes are offered.
        connect(state, &BrowserState::searchQueryChanged, this, &SearchOptionsPanel::refresh);
        connect(state, &BrowserState::currentURLChanged, this, &SearchOptionsPanel::refresh);
    }
    followTheme(this);
    // Fills the controls for the first time. Without a state it returns at once and they stay as
    // built.
    refresh();
}

QAbstractButton *SearchOptionsPanel::saveButton() const
{
    return m_save;
}

void SearchOptionsPanel::store(const SearchOptions &options)
{
    // Equal options are not set again, so a control that changes nothing does not start another
    // round of signals and refreshes.
    if (m_state && !(options == m_state->searchOptions()))
        m_state->setSearchOptions(options);
}

void SearchOptionsPanel::placeFooter()
{
    // The bottom margin is 10 px, or 10 + 46 = 56 px in the mini layout.
    if (auto *row = static_cast<QHBoxLayout *>(m_footer->layout()))
        row->setContentsMargins(14, 10, 14, 10 + (EnvironmentValues::miniLayout(this) ? kMiniFooterLift : 0));
}

bool SearchOptionsPanel::event(QEvent *event)
{
    if (EnvironmentChangeEvent::isChangeOf(event, EnvironmentValues::Key::miniLayout))
        placeFooter();
    // Besides the change event, a new parent or being shown can put the panel under another mini
    // layout value, so the margin is worked out again.
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::Show)
        placeFooter();
    return SurfaceBackground::event(event);
}

bool SearchOptionsPanel::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_formatField && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        // Escape leaves the field and keeps nothing of its text; losing the focus does nothing.
        openFormatField(false);
        // Taken here, so Escape reaches neither the line edit nor any widget above it.
        return true;
    }
    return SurfaceBackground::eventFilter(watched, event);
}

// Replaces the scope switch when the location offers other scopes. Without a state the list is
// empty, which hides the holder and returns before m_state is used below.
void SearchOptionsPanel::rebuildScope()
{
    const QList<Scope> choices = m_state ? scopeChoices(m_state->currentURL()) : QList<Scope>();
    // Choosing a scope leads back here through store() and refresh(), but leaves the choices as
    // they were. Returning now keeps the switch from being deleted while its own signal is still
    // running.
    if (m_scope && choices == m_scopes)
        return;
    delete m_scope;
    m_scope = nullptr;
    m_scopes = choices;
    m_scopeHolder->setVisible(!choices.isEmpty());
    if (choices.isEmpty())
        return;
    QVariantList values;
    for (const Scope scope : choices)
        values << QVariant::fromValue(int(scope));
    // The segments carry the scopes as ints; the title function, the handler below and refresh()
    // convert in the same way.
    m_scope = new CapsuleSegments(values, QVariant::fromValue(int(m_state->searchOptions().scope())),
                                  [](const QVariant &value) { return switchTitle(Scope(value.toInt())); }, {}, true, true, m_scopeHolder);
    connect(m_scope, &CapsuleSegments::selectionChanged, this, [this](const QVariant &value) {
        if (!m_state || m_refreshing)
            return;
        SearchOptions options = m_state->searchOptions();
        options.setScope(Scope(value.toInt()));
        store(options);
    });
    m_scopeHolder->layout()->addWidget(m_scope);
}

void SearchOptionsPanel::rebuildFormats()
{
    const QSet<QString> extensions = m_state ? m_state->searchOptions().extensions : QSet<QString>();
    // Nothing to do while the set is the same and the chips agree with it. The count test makes
    // the first call go on even for an empty set, since the button and the field have yet to be
    // put into the flow.
    if (extensions == m_shownExtensions && !m_formatChips.isEmpty() == !extensions.isEmpty() && m_formatFlow->count() > 0)
        return;
    m_shownExtensions = extensions;
    // Deletes the layout items, not the widgets: the button and the field are used again below.
    while (QLayoutItem *item = m_formatFlow->takeAt(0))
        delete item;
    for (FilterChip *chip : std::as_const(m_formatChips)) {
        chip->hide();
        // Deleted later because it may be this chip's own click that removed its extension and led
        // here.
        chip->deleteLater();
    }
    m_formatChips.clear();
    QStringList sorted(extensions.cbegin(), extensions.cend());
    // A QSet has no fixed order, so without sorting the chips could change places from one rebuild
    // to the next.
    std::sort(sorted.begin(), sorted.end());
    for (const QString &extension : std::as_const(sorted)) {
        auto *chip = new FilterChip(QStringLiteral(".") + extension, QString(), m_formats);
        chip->setSelected(true);
        //: Tooltip of a chosen format chip in the Filters panel
        chip->setToolTip(PanelText::tr("Remove"));
        connect(chip, &QAbstractButton::clicked, this, [this, extension] {
            if (!m_state)
                return;
            SearchOptions options = m_state->searchOptions();
            options.extensions.remove(extension);
            store(options);
        });
        // A child added to a parent that is already visible stays hidden until it is shown.
        chip->show();
        m_formatFlow->addWidget(chip);
        m_formatChips.append(chip);
    }
    // The button and the field go last, after the chips; openFormatField() shows one of the two at
    // a time.
    m_formatFlow->addWidget(m_formatButton);
    m_formatFlow->addWidget(m_formatField);
}

// Swaps the Format button for the entry field, or back. The text is cleared both ways, so the
// field opens empty and closing it discards what was typed.
void SearchOptionsPanel::openFormatField(bool open)
{
    m_formatField->clear();
    m_formatField->setVisible(open);
    m_formatButton->setVisible(!open);
    // One item came and another went, so the flow's cached arrangement no longer holds.
    m_formatFlow->invalidate();
    if (open)
        m_formatField->setFocus(Qt::OtherFocusReason);
}

void SearchOptionsPanel::commitFormats()
{
    // The text must be read before the field is closed, since closing clears it.
    const QSet<QString> parsed = SearchOptions::parseExtensions(m_formatField->text());
    openFormatField(false);
    // Text that yields no extension just closes the field.
    if (parsed.isEmpty() || !m_state)
        return;
    SearchOptions options = m_state->searchOptions();
    // Extensions already chosen stay, and one typed again is not doubled, as this is a set.
    options.extensions.unite(parsed);
    store(options);
}

// Writes the pane's state into the controls. It runs after changes of the options, the query or
// the location, and once from the constructor.
void SearchOptionsPanel::refresh()
{
    if (!m_state)
        return;
    SearchOptions options = m_state->searchOptions();
    // A period turned custom here gets a range to start from.
    if (options.date == DateFilter::custom && m_lastDate != DateFilter::custom && (!options.dateFrom || !options.dateTo)) {
        // Noted before store(), whose signal calls this function again; the inner call then sees
        // no switch to Custom and goes on to fill the controls.
        m_lastDate = options.date;
        const QDateTime now = QDateTime::currentDateTime();
        // Only a missing end is filled in. On 31 March an unset start becomes 1 March and an unset
        // end becomes the present moment.
        if (!options.dateFrom)
            options.dateFrom = now.addDays(-30);
        if (!options.dateTo)
            options.dateTo = now;
        store(options);
        return; // the store comes back here
    }
    m_lastDate = options.date;
    // From here to the reset at the end the controls' handlers store nothing. An early return in
    // between would leave the date fields, slider, switches and scope dead.
    m_refreshing = true;
    rebuildScope();
    // There is no switch where no scope is offered, as on the start page.
    if (m_scope)
        m_scope->setSelection(QVariant::fromValue(int(options.scope())));
    for (KindTile *tile : std::as_const(m_tiles))
        tile->setSelected(options.kinds.contains(tile->kind()));
    rebuildFormats();
    // Parallel to m_dateChips: entry i is the period of chip i, in the order in which the
    // constructor made them.
    const DateFilter dates[] = {DateFilter::today, DateFilter::week, DateFilter::month, DateFilter::year, DateFilter::custom};
    for (qsizetype i = 0; i < m_dateChips.size(); ++i)
        m_dateChips[i]->setSelected(options.date == dates[i]);
    m_dates->setVisible(options.date == DateFilter::custom);
    // An end that is not set shows today without becoming part of the options.
    m_from->setDate(options.dateFrom ? options.dateFrom->date() : QDate::currentDate());
    m_to->setDate(options.dateTo ? options.dateTo->date() : QDate::currentDate());
    m_sizeSummary->setText(sizeSummary(options));
    // Shows the nearest stop only; the stored limit keeps its exact value until the slider is
    // moved.
    m_slider->setValue(sizePosition(options));
    for (TagDotButton *dot : std::as_const(m_dots))
        dot->setSelected(options.tags.contains(SearchMenuModel::tagName(dot->tag())));
    m_contents->setChecked(options.matchContents);
    m_hidden->setChecked(options.includeHidden);
    const int count = options.activeFilterCount();
    // The constructor put a CountBadge into m_badge, which this cast depends on.
    static_cast<CountBadge *>(m_badge)->setCount(count);
    m_badge->setVisible(count >= 1);
    // Reset also restores the default scope, so it is enabled for a changed scope even when no
    // filter is counted.
    m_reset->setEnabled(count > 0 || options.searchesWholeMac || options.currentFolderOnly);
    // There must be something to save: a query of more than blanks, or at least one criterion.
    m_save->setEnabled(!trimmedBlanks(m_state->searchQuery()).isEmpty() || options.hasCriteria());
    m_refreshing = false;
}

// Asks for a name and, once that is confirmed, adds the present search to the sidebar's smart
// folders. The work is done in the answer's callback, which checks the state again because the
// pane may be gone by then.
void SearchOptionsPanel::saveSearch()
{
    if (!m_state)
        return;
    platform::Alert alert;
    //: Save Smart Folder alert title
    alert.title = PanelText::tr("Save Smart Folder");
    //: Save Smart Folder alert message
    alert.message = PanelText::tr("Name this saved search. It appears in the sidebar and re-runs live each time you open it.");
    //: Save Smart Folder alert confirm button
    alert.buttons << PanelText::tr("Save");
    //: Save Smart Folder alert cancel button
    alert.buttons << PanelText::tr("Cancel");
    alert.cancelButton = 1;
    alert.textField = platform::Alert::TextField{.initialText = proposedName(m_state->searchQuery(), m_state->searchOptions()), .width = 240};
    alert.window = window();
    platform::AlertService::shared().showAsking(alert, this, [this](const platform::AlertAnswer &answer) {
        // Button 0 is Save, the first one added above; any other answer leaves everything as it
        // was.
        if (answer.button != 0 || !m_state)
            return;
        const QString name = trimmedBlanks(answer.text);
        // A name of nothing but blanks saves nothing.
        if (name.isEmpty())
            return;
        // Read again: the pane may have changed while the question was open.
        SmartFolder folder;
        folder.id = SmartFolder::newId();
        folder.name = name;
        folder.query = m_state->searchQuery();
        // A folder is recorded only for a search that is not of the whole Mac, and only if the
        // location has a local path; otherwise scopePath keeps its default.
        if (!m_state->searchesWholeMac()) {
            if (const std::optional<QString> path = platform::localPath(m_state->currentURL()))
                folder.scopePath = *path;
        }
        folder.options = m_state->searchOptions();
        // Added before save() is called, so the new folder is among those saved.
        SmartFoldersService::shared().append(folder);
        SmartFoldersService::shared().save();
    });
}

} // namespace wf
