/*
 * Builds a panel that gives one folder a colour tag and a glyph, or takes them away. A choice is
 * written straight to the folder's tags or attribute; a successful one ends in changed(), which
 * moves the swatch ring, reads the preview from the folder again, and then tells the signal's and
 * the callback's listeners. A glyph that cannot be written beeps and changes nothing. The selected
 * colour is read from the tags when the panel is first shown and follows the user's choices
 * afterwards. The mode decides what the grid offers and whether an entry is stored as an emoji or
 * as a symbol name.
 */
#include "model/icons/widgets/FolderCustomizationView.h"

#include "model/icons/FileIcons.h"
#include "model/icons/FileTags.h"
#include "model/icons/FolderAppearanceCatalog.h"
#include "model/icons/FolderCustomization.h"
#include "model/icons/widgets/FolderGlyphGrid.h"
#include "platform/Beep.h"
#include "platform/Paths.h"
#include "ui/ControlColors.h"
#include "ui/ThemeService.h"
#include "ui/widgets/CapsuleSegments.h"
#include "ui/widgets/ControlFont.h"
#include "ui/widgets/Divider.h"
#include "ui/widgets/RoundedFill.h"
#include "ui/widgets/ThemeRedisplay.h"
#include "views/SymbolPixmap.h"

#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QGraphicsDropShadowEffect>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QVBoxLayout>

namespace wf {

namespace {

using TagColor = FolderCustomizationView::TagColor;
using Mode = FolderCustomizationView::Mode;

constexpr int kPreviewSize = 72;
constexpr int kSwatch = 22;
/// The selection ring: 2 px wide, 3 px outside the swatch.
constexpr qreal kRingWidth = 2;
constexpr qreal kRingGap = 3;
/// A swatch's widget leaves room for its ring around the 22 px circle.
constexpr int kSwatchBox = kSwatch + 2 * int(kRingGap + kRingWidth);
// How far a swatch's box reaches past its circle: the box is 22 + 2 × (3 + 2) = 32 px, so (32 −
// 22) / 2 = 5 px. Layout margins next to swatches are cut by this, so that the circles and not
// their boxes stand at the intended distance.
constexpr int kSwatchOverhang = (kSwatchBox - kSwatch) / 2;
constexpr qreal kDividerOpacity = 0.6;

} // namespace

/// The folder's icon in the header, with its soft shadow, read again at every revision.
class FolderPreviewIcon : public QWidget
{
public:
    FolderPreviewIcon(const QUrl &url, QWidget *parent)
        : QWidget(parent)
        , m_url(url)
    {
        setObjectName(QStringLiteral("preview"));
        setFixedSize(kPreviewSize, kPreviewSize);
        auto *shadow = new QGraphicsDropShadowEffect(this);
        // 18 % black: an alpha of 46 out of 255.
        shadow->setColor(QColor(0, 0, 0, qRound(0.18 * 255)));
        shadow->setBlurRadius(3);
        shadow->setOffset(0, 1);
        setGraphicsEffect(shadow);
        refresh();
    }

    /// The composed icon, or the plain folder icon when the folder has no look of its own.
    void refresh()
    {
        // Reads the folder's attribute and tags, so it has to run after a change has been written.
        // It blocks on the disk.
        m_image = FolderCustomization::customIcon(m_url).value_or(FolderCustomization::genericFolderIcon());
        update();
    }

    const QImage &image() const { return m_image; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
        // The target rectangle sets the size, so the 512 px image is scaled down to the 72 px
        // square whatever device pixel ratio it carries.
        painter.drawImage(QRectF(rect()), m_image);
    }

private:
    QUrl m_url;
    QImage m_image;
};

namespace {

/// One line of text in the primary colour, shortened in the middle to fit.
class MiddleElidedLabel : public QWidget
{
public:
    MiddleElidedLabel(const QString &text, const QFont &font, QWidget *parent)
        : QWidget(parent)
        , m_text(text)
    {
        setObjectName(QStringLiteral("folderName"));
        setFont(font);
        setAccessibleName(text);
        // The height of one line in the font set above, so the font has to be set first.
        setFixedHeight(fontMetrics().height());
        // The width hint is ignored: a long name is shortened instead of pushing the panel's
        // content wider.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setPen(ControlColors::primary());
        const QRect area = contentsRect();
        // Shortened at paint time, to the width left inside the contents margins that makeHeader()
        // sets.
        painter.drawText(area, Qt::AlignCenter | Qt::TextSingleLine, fontMetrics().elidedText(m_text, Qt::ElideMiddle, area.width()));
    }

private:
    QString m_text;
};

} // namespace

/// A colour swatch, or the no-colour swatch: a 22 px circle, with a ring around it while
/// selected. Its whole box takes the click.
class ColorSwatch : public QAbstractButton
{
public:
    ColorSwatch(std::optional<TagColor> color, QWidget *parent)
        : QAbstractButton(parent)
        , m_color(color)
    {
        // Gives names such as "swatch.none" for the swatch without a colour.
        setObjectName(QStringLiteral("swatch.") + (color ? rawValue(*color) : QStringLiteral("none")));
        setAccessibleName(color ? FileTags::tagName(*color) : QStringLiteral("No Color"));
        // Checked is selected; the view sets it after every choice, so a click's own toggle
        // never decides it.
        setCheckable(true);
        setFixedSize(kSwatchBox, kSwatchBox);
        setCursor(Qt::PointingHandCursor);
    }

    std::optional<TagColor> color() const { return m_color; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QPointF centre = QRectF(rect()).center();
        const qreal radius = kSwatch / 2.0;
        // Without a colour, the swatch is a thin grey circle with a slash symbol in it, which
        // stands for removing the colour tag.
        if (m_color) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(ThemeService::tagColor(*m_color));
            painter.drawEllipse(centre, radius, radius);
        } else {
            const qreal stroke = 1.5;
            painter.setPen(QPen(ControlColors::withOpacity(ControlColors::secondary(), 0.45), stroke));
            painter.setBrush(Qt::NoBrush);
            // A pen is centred on the outline it draws, so half its width is taken off: 11 − 0.75
            // = 10.25 px. The outer edge then lies at 11 px, level with the filled swatches.
            painter.drawEllipse(centre, radius - stroke / 2, radius - stroke / 2);
            const QPixmap slash = symbolPixmap(QStringLiteral("slash.circle"), 11, ControlColors::secondary(), devicePixelRatioF());
            // Half of the 11 px symbol, so that it sits in the middle of the circle.
            painter.drawPixmap(centre - QPointF(5.5, 5.5), slash);
        }
        if (isChecked()) {
            // The middle of the ring's stroke: 11 + 3 + 1 = 15 px. The 2 px stroke covers 14 to 16
            // px, which leaves the 3 px gap inside and just reaches the edge of the 32 px box.
            const qreal ring = radius + kRingGap + kRingWidth / 2;
            painter.setPen(QPen(ControlColors::primary(), kRingWidth));
            painter.setBrush(Qt::NoBrush);
            painter.drawEllipse(centre, ring, ring);
        }
    }

private:
    std::optional<TagColor> m_color;
};

namespace {

/// A symbol drawn in the secondary colour, `size` px square.
class SecondarySymbol : public QWidget
{
public:
    SecondarySymbol(const QString &symbol, int size, QWidget *parent)
        : QWidget(parent)
        , m_symbol(symbol)
    {
        setFixedSize(size, size);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.drawPixmap(0, 0, symbolPixmap(m_symbol, width(), ControlColors::secondary(), devicePixelRatioF()));
    }

private:
    QString m_symbol;
};

/// "Remove customization": its symbol and title in the secondary colour, at the leading edge
/// of a row that takes the click across the whole width.
class RemoveButton : public QAbstractButton
{
public:
    explicit RemoveButton(QWidget *parent)
        : QAbstractButton(parent)
    {
        setObjectName(QStringLiteral("removeCustomization"));
        setText(QStringLiteral("Remove customization"));
        setFont(controlFont(12));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // Tall enough for the text line and for the 12 px symbol, whichever is higher.
        setFixedHeight(std::max(fontMetrics().height(), kSymbol));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const QColor color = ControlColors::secondary();
        // The symbol is at the left, or at the right in a right-to-left layout; the text area
        // below is mirrored with it.
        const int x = isRightToLeft() ? width() - kSymbol : 0;
        painter.drawPixmap(x, (height() - kSymbol) / 2,
                           symbolPixmap(QStringLiteral("arrow.uturn.backward"), kSymbol, color, devicePixelRatioF()));
        painter.setPen(color);
        // Leaves 12 + 6 = 18 px free on the symbol's side.
        const QRect area = rect().adjusted(isRightToLeft() ? 0 : kSymbol + kGap, 0, isRightToLeft() ? -(kSymbol + kGap) : 0, 0);
        painter.drawText(area, Qt::AlignLeading | Qt::AlignVCenter | Qt::TextSingleLine, text());
    }

private:
    static constexpr int kSymbol = 12;
    static constexpr int kGap = 6;
};

QString searchPlaceholder(Mode mode)
{
    return mode == Mode::emoji ? QStringLiteral("Type or paste an emoji") : QStringLiteral("Search symbols");
}

} // namespace

// ---- FolderCustomizationView --------------------------------------------------------------------

FolderCustomizationView::FolderCustomizationView(const QUrl &url, std::function<void()> onChange, QWidget *parent)
    : MenuSurface(kCornerRadius, parent)
    , m_url(url)
    , m_onChange(std::move(onChange))
{
    setObjectName(QStringLiteral("folderCustomization"));
    setFixedWidth(kWidth);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(makeHeader());
    column->addWidget(makeColorRow());
    auto *upper = new Divider(Qt::Horizontal, this);
    upper->setOpacity(kDividerOpacity);
    column->addWidget(upper);
    column->addWidget(makeGlyphSection());
    auto *lower = new Divider(Qt::Horizontal, this);
    lower->setOpacity(kDividerOpacity);
    column->addWidget(lower);
    column->addWidget(makeRemoveButton());
    // Comes last, as it fills the grid and resets the scroll bar that makeGlyphSection() creates.
    refreshItems();
}

FolderCustomizationView::~FolderCustomizationView() = default;

// The mode's name is both the segment's title and the value the mode control reports, which
// makeGlyphSection() compares to get the mode back. Change it here and both stay in step.
QString FolderCustomizationView::rawValue(Mode mode)
{
    return mode == Mode::emoji ? QStringLiteral("Emoji") : QStringLiteral("Symbols");
}

QWidget *FolderCustomizationView::makeHeader()
{
    auto *header = new QWidget(this);
    auto *stack = new QVBoxLayout(header);
    // The swatch row below starts with the room its rings need.
    stack->setContentsMargins(0, 18, 0, 14 - kSwatchOverhang);
    stack->setSpacing(8);
    m_preview = new FolderPreviewIcon(m_url, header);
    stack->addWidget(m_preview, 0, Qt::AlignHCenter);
    // A URL without a local path gives an empty name.
    const QString name = platform::displayText(platform::lastPathComponent(platform::localPath(m_url).value_or(QString())));
    auto *label = new MiddleElidedLabel(name, controlFont(13, QFont::DemiBold), header);
    stack->addWidget(label);
    // Clear of the rounded edge, as the swatches below are.
    label->setContentsMargins(18, 0, 18, 0);
    return header;
}

QWidget *FolderCustomizationView::makeColorRow()
{
    auto *row = new QWidget(this);
    auto *line = new QHBoxLayout(row);
    // The side margins come to 18 − 5 = 13 px, which puts the outer circles 18 px from the panel's
    // edge.
    line->setContentsMargins(18 - kSwatchOverhang, 0, 18 - kSwatchOverhang, 14 - kSwatchOverhang);
    line->setSpacing(0);
    const auto addSwatch = [&](std::optional<TagColor> color) {
        auto *swatch = new ColorSwatch(color, row);
        // Connected to clicked() and not toggled(): showSelectedColor() calls setChecked(), which
        // emits toggled() and would otherwise apply a colour again. A click on the selected swatch
        // unchecks it first, then applies the same colour, and changed() checks it again.
        connect(swatch, &QAbstractButton::clicked, this, [this, color] { applyColor(color); });
        m_swatches.append(swatch);
        line->addWidget(swatch);
    };
    addSwatch(std::nullopt);
    for (const TagColor color : allCases<TagColor>()) {
        // A stretch before every colour spreads the swatches evenly, with the first and the last
        // at the margins.
        line->addStretch(1);
        addSwatch(color);
    }
    return row;
}

QWidget *FolderCustomizationView::makeGlyphSection()
{
    auto *section = new QWidget(this);
    auto *stack = new QVBoxLayout(section);
    // The scroll area reaches into the right padding so that its bar does not narrow the grid;
    // the grid keeps its place as if centred between the paddings.
    constexpr int kBarRoom = 10;
    // The right margin is 16 − 10 = 6 px; the controls above the grid take the 10 px back, so that
    // they still end 16 px from the edge.
    stack->setContentsMargins(16, 12, 16 - kBarRoom, 12);
    stack->setSpacing(10);

    auto *controls = new QHBoxLayout;
    controls->setContentsMargins(0, 0, kBarRoom, 0);
    controls->setSpacing(8);
    auto *frame = new RoundedFill([] { return ControlColors::withOpacity(ControlColors::secondary(), 0.12); }, 7, section);
    auto *inFrame = new QHBoxLayout(frame);
    inFrame->setContentsMargins(8, 5, 8, 5);
    inFrame->setSpacing(5);
    inFrame->addWidget(new SecondarySymbol(QStringLiteral("magnifyingglass"), 11, frame));
    m_field = new QLineEdit(frame);
    m_field->setObjectName(QStringLiteral("searchField"));
    m_field->setFrame(false);
    m_field->setFont(controlFont(12));
    m_field->setPlaceholderText(searchPlaceholder(m_mode));
    m_field->setAttribute(Qt::WA_MacShowFocusRect, false);
    QPalette clear = m_field->palette();
    // The field paints no background of its own, so the rounded frame's fill shows through.
    clear.setColor(QPalette::Base, Qt::transparent);
    m_field->setPalette(clear);
    inFrame->addWidget(m_field, 1);
    // textEdited() reports the user's typing but not setText() or clear(), so the view can change
    // the field from setMode() and setQuery() without being called back.
    connect(m_field, &QLineEdit::textEdited, this, &FolderCustomizationView::setQuery);
    connect(m_field, &QLineEdit::returnPressed, this, &FolderCustomizationView::submitQuery);
    controls->addWidget(frame, 1);

    m_modeControl = new CapsuleSegments({rawValue(Mode::emoji), rawValue(Mode::symbols)}, rawValue(m_mode),
                                        [](const QVariant &value) { return value.toString(); }, {}, false, false, section);
    m_modeControl->setObjectName(QStringLiteral("modeControl"));
    connect(m_modeControl, &CapsuleSegments::selectionChanged, this, [this](const QVariant &value) {
        // Any value other than the symbols title selects emoji.
        setMode(value.toString() == rawValue(Mode::symbols) ? Mode::symbols : Mode::emoji);
    });
    controls->addWidget(m_modeControl, 0);
    stack->addLayout(controls);

    auto *scroller = m_scroller = new QScrollArea(section);
    scroller->setObjectName(QStringLiteral("glyphScroller"));
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroller->setWidgetResizable(true);
    scroller->setFixedHeight(188);
    scroller->viewport()->setAutoFillBackground(false);
    m_grid = new FolderGlyphGrid(kWidth - 2 * 16, scroller);
    m_grid->setObjectName(QStringLiteral("glyphGrid"));
    scroller->setWidget(m_grid);
    m_grid->setAutoFillBackground(false); // setWidget() turned it on: the panel shows through
    connect(m_grid, &FolderGlyphGrid::activated, this, &FolderCustomizationView::apply);
    stack->addWidget(scroller);
    return section;
}

QWidget *FolderCustomizationView::makeRemoveButton()
{
    auto *row = new QWidget(this);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(18, 12, 18, 12);
    auto *button = new RemoveButton(row);
    connect(button, &QAbstractButton::clicked, this, &FolderCustomizationView::removeCustomization);
    line->addWidget(button);
    return row;
}

QStringList FolderCustomizationView::items() const
{
    // The query filters symbols only. In emoji mode the whole list stays, and the typed text waits
    // for submitQuery().
    return m_mode == Mode::emoji ? FolderAppearanceCatalog::emoji() : FolderAppearanceCatalog::filteredSymbols(m_query);
}

void FolderCustomizationView::setMode(Mode mode)
{
    if (mode == m_mode)
        return;
    // Set before the control is updated below: if that reports the selection back, the check above
    // ends the nested call.
    m_mode = mode;
    // A query does not carry over, since it means a search in one mode and the glyph itself in the
    // other.
    m_query.clear();
    m_field->clear();
    m_field->setPlaceholderText(searchPlaceholder(mode));
    m_modeControl->setSelection(rawValue(mode));
    refreshItems();
}

void FolderCustomizationView::setQuery(const QString &query)
{
    if (query == m_query)
        return;
    m_query = query;
    // When the user typed, the field already holds the text and is left alone, as setText() would
    // move the cursor to the end. The text differs when the call comes from code, such as the
    // reset in submitQuery().
    if (m_field->text() != query)
        m_field->setText(query);
    if (m_mode == Mode::symbols)
        refreshItems();
}

void FolderCustomizationView::refreshItems()
{
    m_grid->setItems(items(), m_mode == Mode::symbols);
    // A new list starts at its top, not at the old list's scroll position.
    m_scroller->verticalScrollBar()->setValue(0);
}

// Tags the folder with the colour, or removes its colour tag when there is none. The selection is
// stored first because changed() moves the ring by it.
void FolderCustomizationView::applyColor(std::optional<TagColor> color)
{
    m_color = color;
    const QUrl url = m_url;
    // The function holds a reference to the local `url`, so it has to run before this method
    // returns.
    FileTags::editTags({url}, [&url, color] { FileTags::setColorTag(color, url); });
    // The cached icon still has the old tint. It is dropped before changed(), so that a listener
    // asking for the icon again does not get the old one.
    FileIcons::invalidate(url);
    changed();
}

void FolderCustomizationView::apply(const QString &entry)
{
    // The mode tells what the entry is, which holds because setMode() refills the grid whenever
    // the mode changes. setGlyph() drops the cached icon itself, so no invalidate() is needed
    // here.
    if (!FolderCustomization::setGlyph(entry, m_mode == Mode::symbols, m_url)) {
        platform::beep();
        return;
    }
    changed();
}

void FolderCustomizationView::submitQuery()
{
    // Return does nothing in symbols mode, where the grid has already been filtered while typing.
    if (m_mode != Mode::emoji)
        return;
    const QString text = FolderAppearanceCatalog::trimmedSpacesAndTabs(m_query);
    // Blank input is not written: an empty text would be read back as no glyph at all.
    if (text.isEmpty())
        return;
    // On failure the text stays in the field, so the user can correct it or try again. It is
    // cleared below only after a successful write.
    if (!FolderCustomization::setGlyph(text, false, m_url)) {
        platform::beep();
        return;
    }
    setQuery(QString());
    changed();
}

void FolderCustomizationView::removeCustomization()
{
    // An attribute that cannot be removed does not keep the colour tags from going.
    const std::optional<QString> path = platform::localPath(m_url);
    // Unlike setGlyph(), removeAttribute() leaves the cached icon in place, so it is dropped here.
    if (path && FolderCustomization::removeAttribute(*path))
        FileIcons::invalidate(m_url);
    const QUrl url = m_url;
    FileTags::editTags({url}, [&url] { removeColorTags(url); });
    m_color.reset();
    // Dropped again now that the tags are edited, since an icon cached in between could still
    // carry the tint.
    FileIcons::invalidate(url);
    changed();
}

void FolderCustomizationView::removeColorTags(const QUrl &url)
{
    FileTags::setColorTag(std::nullopt, url);
}

// Picks the swatch to select from the folder's tags. With several colour tags, the first in the
// order of the swatch row wins; with none, the selection stays empty and the no-colour swatch gets
// the ring.
void FolderCustomizationView::loadInitialColor()
{
    const QSet<TagColor> present = FileTags::colorTags(m_url);
    m_color.reset();
    for (const TagColor color : allCases<TagColor>()) {
        if (present.contains(color)) {
            m_color = color;
            break;
        }
    }
    showSelectedColor();
}

void FolderCustomizationView::showSelectedColor()
{
    // Two empty optionals compare equal, so an empty selection checks the no-colour swatch. One
    // swatch ends up checked and the others are cleared, which also undoes the toggle a click
    // made.
    for (ColorSwatch *swatch : std::as_const(m_swatches))
        swatch->setChecked(swatch->color() == m_color);
}

// The common end of every successful choice. Callers write to the folder and update the selected
// colour first, because the swatches and the preview are brought up to date from these. Listeners
// come last and find the panel already showing the new look.
void FolderCustomizationView::changed()
{
    ++m_revision;
    showSelectedColor();
    m_preview->refresh();
    Q_EMIT revisionChanged(m_revision);
    // The callback is optional; calling an empty std::function would throw.
    if (m_onChange)
        m_onChange();
}

void FolderCustomizationView::showEvent(QShowEvent *event)
{
    // Tags are read at the first showing, not in the constructor, and before the base class
    // handles the event. Later showings keep the selection, which applyColor() and
    // removeCustomization() maintain.
    if (!m_initialColorLoaded) {
        m_initialColorLoaded = true;
        loadInitialColor();
    }
    MenuSurface::showEvent(event);
}

} // namespace wf
