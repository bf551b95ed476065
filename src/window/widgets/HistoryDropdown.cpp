/*
 * Builds the panel under the address bar and keeps it in step with BreadcrumbModel. Changes in the
 * model arrive as signals at follow(), followHighlight() and followFilter(), while typing and
 * clicks go to the model and come back as such changes. follow() refills the body through
 * rebuild() and then starts appear() or leave(), which play one shared fade forwards or backwards.
 * m_shown states the intended end and flips at once, whereas the widget stays visible until the
 * fade out has finished. While the fade runs, step() moves the panel; at rest its place comes from
 * restingGeometry().
 */
#include "window/widgets/HistoryDropdown.h"

#include "browser/widgets/PaneStateStyle.h"
#include "ui/ControlColors.h"
#include "ui/ThemeService.h"
#include "ui/widgets/ControlFont.h"
#include "ui/widgets/Divider.h"
#include "ui/widgets/SurfaceBackground.h"
#include "ui/widgets/SymbolButton.h"
#include "ui/widgets/ThemeRedisplay.h"
#include "views/SymbolPixmap.h"
#include "window/BreadcrumbModel.h"
#include "window/widgets/HistoryRow.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QVariantAnimation>
#include <QtGui/QKeySequence>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QGraphicsOpacityEffect>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>

namespace wf {

namespace {

// The filter header.
constexpr int kHeaderHeight = 30;
constexpr int kHeaderPaddingX = 11;
constexpr int kHeaderSpacing = 7;
constexpr QMargins kHeaderMargins{12, 10, 12, 4}; // left, top, right, bottom
constexpr double kHeaderFill = 0.07;
constexpr double kHeaderBorder = 0.08;
constexpr int kHeaderGlyph = 11;
constexpr qreal kFilterFont = 12;
constexpr int kClearGlyph = 11;
constexpr int kClearFrame = 16;

// Section titles and the empty text.
constexpr qreal kSectionFont = 10.5;
// Extra pixels between the letters: sectionTitle() sets it as absolute spacing, not as a
// percentage.
constexpr qreal kSectionTracking = 0.7;
constexpr QMargins kSectionMargins{18, 12, 18, 4};
constexpr qreal kEmptyFont = 12;
constexpr int kEmptyPaddingY = 18;

// The footer.
constexpr int kAboveDivider = 6;
constexpr double kDividerOpacity = 0.4;
constexpr int kTrashGlyph = 11;
constexpr qreal kClearFont = 12;
constexpr int kClearSpacing = 8;
constexpr int kClearPaddingX = 14;
constexpr int kClearPaddingY = 9;

constexpr double kBorderOpacity = 0.1;
constexpr ShadowLook kShadow{0.28, 24, 36, 12};

// Gives the tr() calls below the translation context "Breadcrumb". Translations are looked up by
// context, so another name here would leave the existing ones unfound.
class DropdownText
{
    Q_DECLARE_TR_FUNCTIONS(Breadcrumb)
};

/// The filter field's row: a capsule of the text colour at 7 % with a 1 px border at 8 %
/// drawn inside it.
class FilterHeader : public QWidget
{
public:
    explicit FilterHeader(QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("breadcrumb.history.header"));
        setFixedHeight(kHeaderHeight);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF outer = rect();
        QPainterPath capsule;
        capsule.addRoundedRect(outer, outer.height() / 2, outer.height() / 2);
        painter.fillPath(capsule, ControlColors::withOpacity(ControlColors::primary(), kHeaderFill));
        // Half a pixel inwards puts the 1 px pen's centre line where the whole stroke stays inside
        // the widget: at a height of 30 the path runs from 0.5 to 29.5 with a radius of 14.5.
        const QRectF inner = outer.adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath border;
        border.addRoundedRect(inner, inner.height() / 2, inner.height() / 2);
        painter.setPen(QPen(ControlColors::withOpacity(ControlColors::primary(), kHeaderBorder), 1));
        painter.drawPath(border);
    }
};

// A fixed square showing one symbol. Colour and pixel ratio are read at each paint, so a repaint
// is enough to pick up a new theme or screen scale.
class Glyph : public QWidget
{
public:
    Glyph(QString symbol, int size, QWidget *parent)
        : QWidget(parent)
        , m_symbol(std::move(symbol))
        , m_size(size)
    {
        setFixedSize(size, size);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.drawPixmap(0, 0, symbolPixmap(m_symbol, m_size, ControlColors::secondary(), devicePixelRatioF()));
    }

private:
    QString m_symbol;
    int m_size;
};

// The colour is stored in the label's palette when it is made, so an existing label keeps the old
// one after a theme change; the theme handler in the dropdown's constructor therefore has the body
// made again.
QLabel *secondaryLabel(const QString &text, QFont font, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, ControlColors::secondary());
    label->setPalette(palette);
    return label;
}

QLabel *sectionTitle(const QString &title, QWidget *parent)
{
    QFont font = controlFont(kSectionFont, QFont::DemiBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, kSectionTracking);
    // Upper case is applied after translation, so the translated string stays "Recents" in
    // ordinary case.
    QLabel *label = secondaryLabel(title.toUpper(), font, parent);
    label->setObjectName(QStringLiteral("breadcrumb.history.section"));
    label->setContentsMargins(kSectionMargins);
    return label;
}

/// The "Ctrl+1" … "Ctrl+9" of the first Recents rows, as the desktop writes them.
std::optional<QString> digitShortcut(qsizetype index)
{
    // The index counts from 0, and rows from kDigitRows on get no shortcut.
    if (index >= BreadcrumbModel::kDigitRows)
        return std::nullopt;
    // The key codes of the digits are consecutive, so index 0 gives Key_1 and index 8 gives Key_9.
    return QKeySequence(Qt::CTRL | Qt::Key(Qt::Key_1 + index)).toString(QKeySequence::NativeText);
}

} // namespace

// ---- ClearHistoryButton -----------------------------------------------------------------------

ClearHistoryButton::ClearHistoryButton(QWidget *parent)
    : QAbstractButton(parent)
{
    setObjectName(QStringLiteral("breadcrumb.history.clear"));
    //: Address-bar history panel: forgets every remembered path
    setText(DropdownText::tr("Clear history"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
}

// Must add up the same parts that paintEvent() lays out: 14 + 11 + 8 + 14 = 47 px plus the text's
// width. The height is 18 px plus the taller of symbol and text, so a 15 px font gives 33.
QSize ClearHistoryButton::sizeHint() const
{
    const QFontMetrics metrics(controlFont(kClearFont));
    return {2 * kClearPaddingX + kTrashGlyph + kClearSpacing + metrics.horizontalAdvance(text()),
            2 * kClearPaddingY + std::max(kTrashGlyph, metrics.height())};
}

void ClearHistoryButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QColor color = ControlColors::secondary();
    painter.drawPixmap(kClearPaddingX, (height() - kTrashGlyph) / 2,
                       symbolPixmap(QStringLiteral("trash"), kTrashGlyph, color, devicePixelRatioF()));
    painter.setFont(controlFont(kClearFont));
    painter.setPen(color);
    // The text starts at 14 + 11 + 8 = 33 px, and its rectangle ends one padding before the right
    // edge.
    const int left = kClearPaddingX + kTrashGlyph + kClearSpacing;
    painter.drawText(QRect(left, 0, width() - left - kClearPaddingX, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
}

// ---- HistoryDropdown --------------------------------------------------------------------------

HistoryDropdown::HistoryDropdown(BreadcrumbModel *model, QWidget *parent)
    : FloatingSurface(AnyInsettableShape::roundedRectangle(kCornerRadius), parent)
    , m_model(model)
    , m_fade(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("breadcrumb.dropdown"));
    setShadowLook(kShadow);
    // A child that was not hidden explicitly would show together with its parent; this one waits
    // for appear().
    hide();

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, kPaddingBelow);
    column->setSpacing(0);

    // The header keeps its field across refills, so that typing a filter keeps the focus.
    auto *headerArea = new QWidget(this);
    auto *headerMargins = new QVBoxLayout(headerArea);
    headerMargins->setContentsMargins(kHeaderMargins);
    m_header = new FilterHeader(headerArea);
    headerMargins->addWidget(m_header);
    auto *header = new QHBoxLayout(m_header);
    header->setContentsMargins(kHeaderPaddingX, 0, kHeaderPaddingX, 0);
    header->setSpacing(kHeaderSpacing);
    header->addWidget(new Glyph(QStringLiteral("magnifyingglass"), kHeaderGlyph, m_header), 0, Qt::AlignVCenter);
    m_filterField = new QLineEdit(m_header);
    m_filterField->setObjectName(QStringLiteral("breadcrumb.history.filter"));
    m_filterField->setFrame(false);
    m_filterField->setFont(controlFont(kFilterFont));
    // Lets the capsule that FilterHeader paints show through the field.
    m_filterField->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; }"));
    //: Address-bar history panel: placeholder of the field that filters the remembered paths
    m_filterField->setPlaceholderText(DropdownText::tr("Filter history"));
    // eventFilter() reports this field's focus to the model.
    m_filterField->installEventFilter(this);
    header->addWidget(m_filterField, 1, Qt::AlignVCenter);
    m_clearFilter = new SymbolButton(QStringLiteral("xmark.circle.fill"), kClearGlyph, kClearFrame, m_header,
                                     [] { return paneState::tertiaryText(); });
    m_clearFilter->setObjectName(QStringLiteral("breadcrumb.history.clearFilter"));
    //: Address-bar history panel: the button that empties the filter field
    m_clearFilter->setAccessibleName(DropdownText::tr("Clear filter"));
    header->addWidget(m_clearFilter, 0, Qt::AlignVCenter);
    column->addWidget(headerArea);

    m_body = new QWidget(this);
    m_bodyLayout = new QVBoxLayout(m_body);
    m_bodyLayout->setContentsMargins(0, 0, 0, 0);
    m_bodyLayout->setSpacing(0);
    column->addWidget(m_body);

    // One value from 0 (gone) to 1 (at rest) drives both opacity and slide in step(). Leaving
    // plays it backwards, so the two directions meet at the same looks.
    m_fade->setDuration(kFadeMilliseconds);
    m_fade->setStartValue(0.0);
    m_fade->setEndValue(1.0);
    m_fade->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) { step(value.toReal()); });
    connect(m_fade, &QVariantAnimation::finished, this, [this] {
        // At rest the surface paints without the effect's off-screen pass.
        setGraphicsEffect(nullptr);
        // Taking the effect off the widget has deleted it. The pointer must go too, since appear()
        // and leave() test it to decide whether to make a new effect.
        m_opacity = nullptr;
        repaintShadow();
        // The signal comes at the end of either direction; a panel meant to show is done here.
        if (m_shown)
            return;
        // Hidden before left() is emitted, so that listeners find the panel already gone.
        hide();
        Q_EMIT left();
    });

    if (m_model) {
        connect(m_model, &BreadcrumbModel::dropdownChanged, this, &HistoryDropdown::follow);
        connect(m_model, &BreadcrumbModel::highlightedIndexChanged, this, &HistoryDropdown::followHighlight);
        connect(m_model, &BreadcrumbModel::historyFilterChanged, this, &HistoryDropdown::followFilter);
        // Lets the model ask for the focus. The hasFocus() test keeps a focus the user gave from
        // being set again when eventFilter() reports it and the model's signal comes back here.
        connect(m_model, &BreadcrumbModel::historyFilterFocusedChanged, this, [this] {
            if (m_model && m_model->historyFilterFocused() && !m_filterField->hasFocus() && isVisible())
                m_filterField->setFocus(Qt::OtherFocusReason);
        });
        // textEdited comes from the user's typing and not from setText(), so followFilter() can
        // write into the field without sending the text back to the model.
        connect(m_filterField, &QLineEdit::textEdited, this, [this](const QString &text) {
            if (m_model)
                m_model->setHistoryFilter(text);
        });
        // The click changes the model and not the field, which is emptied by followFilter() when
        // the model reports its new filter.
        connect(m_clearFilter, &QAbstractButton::clicked, this, [this] {
            if (m_model)
                m_model->setHistoryFilter(QString());
        });
    }
    // Takes over the filter the model already has, since the signal tells of later changes.
    // Without a model the filter counts as empty and the clear button is hidden.
    followFilter();
    // A theme change leaves the listed paths as they were, so m_built is cleared to get past the
    // comparison in rebuild(). A panel that is not meant to show is made again when follow() next
    // shows it.
    followTheme(this, [this] {
        m_built = false;
        if (m_shown)
            rebuild();
    });
}

HistoryDropdown::~HistoryDropdown() = default;

bool HistoryDropdown::isSettled() const
{
    return m_fade->state() != QAbstractAnimation::Running;
}

// Defined here because the header merely forward-declares SymbolButton, and the conversion to
// QAbstractButton needs the full type.
QAbstractButton *HistoryDropdown::clearFilterButton() const
{
    return m_clearFilter;
}

QColor HistoryDropdown::fillColor() const
{
    // Under the system look the panel is a menu's flat material, under a theme its floating
    // colour.
    if (ThemeService::shared().colors())
        return ThemeService::floatingStyle();
    return SurfaceBackground::systemMaterial(SurfaceBackground::Kind::floating);
}

QColor HistoryDropdown::borderColor() const
{
    return ControlColors::withOpacity(ControlColors::primary(), kBorderOpacity);
}

// During a fade the bar is just stored: step() reads it with its next value, while going to the
// resting place now would make the slide jump.
void HistoryDropdown::placeUnder(const QRect &bar)
{
    m_bar = bar;
    if (m_fade->state() != QAbstractAnimation::Running)
        setGeometry(restingGeometry());
}

// Activating the layout first makes sizeHint() count rows added or removed a moment ago. The
// offset is taken from the bar's top and not its bottom: a bar at y = 10 puts the panel at y = 48.
QRect HistoryDropdown::restingGeometry() const
{
    if (QLayout *column = layout())
        column->activate();
    return {m_bar.left(), m_bar.top() + kBelowBarTop, m_bar.width(), sizeHint().height()};
}

// Can be called at any time, also when nothing changed. A panel that is still fading out counts as
// not shown, so a model that turns visible again sends it through appear().
void HistoryDropdown::follow()
{
    const bool visible = m_model && m_model->dropdownVisible();
    if (visible) {
        // Comes before appear(), which takes the height from the new rows and decides about the
        // focus from m_editMode.
        rebuild();
        if (!m_shown)
            appear();
        else if (m_fade->state() != QAbstractAnimation::Running)
            setGeometry(restingGeometry());
    } else if (m_shown) {
        // The body is not refilled here, so the panel fades out with the rows it had.
        leave();
    }
}

void HistoryDropdown::rebuild()
{
    if (!m_model)
        return;
    const bool editMode = m_model->editing();
    const QStringList recents = editMode ? m_model->suggestions() : m_model->recentRows();
    const QStringList frequent = editMode ? QStringList() : m_model->frequentRows();
    // Kept apart from the rows listed: a filter that matches nothing still leaves "Clear history"
    // in place and turns the empty text into "No matches".
    const bool remembers = !m_model->typedPaths().isEmpty();
    // A flat list of all that the body is made from, to be compared with the last one. The "\x1f"
    // entry marks the end of the recents: without it, recents {a, b} with no frequent paths would
    // equal recents {a} with frequent {b}. Anything new that the body depends on must be added
    // here, or its change is not shown.
    const QStringList from = QStringList{editMode ? QStringLiteral("edit") : QStringLiteral("history"),
                                         remembers ? QStringLiteral("remembers") : QString()}
        + recents + QStringList{QStringLiteral("\x1f")} + frequent;
    if (m_built && from == m_builtFrom)
        return;
    m_built = true;
    m_builtFrom = from;
    m_editMode = editMode;

    // takeAt() hands over the layout item but not its widget, so each needs its own removal. The
    // widget is hidden at once, as it would otherwise stay on screen until its deferred deletion;
    // a spacing item has no widget.
    while (QLayoutItem *item = m_bodyLayout->takeAt(0)) {
        if (QWidget *old = item->widget()) {
            old->hide();
            old->deleteLater();
        }
        delete item;
    }
    // These refer to widgets that now wait for deletion. Edit mode sets neither the button nor the
    // text again, so they stay empty there.
    m_rows.clear();
    m_clearHistory = nullptr;
    m_emptyText.clear();

    // The header's parent is hidden rather than the header itself, because it holds the margins
    // too: 10 + 30 + 4 = 44 px go, and kEditPaddingAbove takes their place.
    m_header->parentWidget()->setVisible(!editMode);
    layout()->setContentsMargins(0, editMode ? kEditPaddingAbove : 0, 0, kPaddingBelow);

    const auto addRow = [this](const QString &path, std::optional<QString> shortcut) {
        // The row's action holds a guarded pointer and its own copy of the path, so a click does
        // nothing once the model is gone.
        QPointer<BreadcrumbModel> model = m_model;
        auto *row = new HistoryRow(path, std::move(shortcut), false, [model, path] {
            if (model)
                model->activate(path);
        }, m_body);
        m_bodyLayout->addWidget(row);
        m_rows.append(row);
    };

    if (editMode) {
        for (const QString &path : recents)
            addRow(path, std::nullopt);
    } else {
        if (!recents.isEmpty()) {
            //: Address-bar history panel: the section of the latest paths
            m_bodyLayout->addWidget(sectionTitle(DropdownText::tr("Recents"), m_body));
            // The digit belongs to the position and not to the path: whatever is listed first gets
            // digit 1.
            for (qsizetype i = 0; i < recents.size(); ++i)
                addRow(recents[i], digitShortcut(i));
        }
        if (!frequent.isEmpty()) {
            //: Address-bar history panel: the section of the most used paths
            m_bodyLayout->addWidget(sectionTitle(DropdownText::tr("Frequent"), m_body));
            for (const QString &path : frequent)
                addRow(path, std::nullopt);
        }
        if (recents.isEmpty() && frequent.isEmpty()) {
            m_emptyText = remembers
                //: Address-bar history panel: the filter matches no remembered path
                ? DropdownText::tr("No matches")
                //: Address-bar history panel: nothing is remembered yet
                : DropdownText::tr("Folders you go to will show up here");
            QLabel *empty = secondaryLabel(m_emptyText, controlFont(kEmptyFont), m_body);
            empty->setObjectName(QStringLiteral("breadcrumb.history.empty"));
            empty->setAlignment(Qt::AlignCenter);
            empty->setWordWrap(true);
            empty->setContentsMargins(0, kEmptyPaddingY, 0, kEmptyPaddingY);
            m_bodyLayout->addWidget(empty);
        }
        if (remembers) {
            m_bodyLayout->addSpacing(kAboveDivider);
            auto *divider = new Divider(Qt::Horizontal, m_body);
            divider->setOpacity(kDividerOpacity);
            m_bodyLayout->addWidget(divider);
            m_clearHistory = new ClearHistoryButton(m_body);
            connect(m_clearHistory, &QAbstractButton::clicked, this, [this] {
                if (m_model)
                    m_model->clearHistory();
            });
            m_bodyLayout->addWidget(m_clearHistory);
        }
    }
    // Widgets added to a shown panel would show only at the next turn, after its height was
    // taken from the rows it had.
    for (int i = 0; i < m_bodyLayout->count(); ++i) {
        if (QWidget *widget = m_bodyLayout->itemAt(i)->widget())
            widget->show();
    }
    // The new rows are made without a highlight and take the model's here.
    followHighlight();
    if (m_shown && m_fade->state() != QAbstractAnimation::Running)
        setGeometry(restingGeometry());
}

bool HistoryDropdown::event(QEvent *event)
{
    // The rows' heights settle after they were made (fonts, a theme): the panel follows.
    if (event->type() == QEvent::LayoutRequest && m_shown && m_fade->state() != QAbstractAnimation::Running) {
        // The base class handles the request before the panel takes its new height.
        const bool handled = FloatingSurface::event(event);
        setGeometry(restingGeometry());
        return handled;
    }
    return FloatingSurface::event(event);
}

// The index runs through both sections: after three recents the first frequent row is number 3. An
// empty optional equals no index, so without a highlight each row is cleared.
void HistoryDropdown::followHighlight()
{
    const std::optional<int> highlighted = m_model ? m_model->highlightedIndex() : std::nullopt;
    for (qsizetype i = 0; i < m_rows.size(); ++i)
        m_rows[i]->setHighlighted(highlighted == int(i));
}

void HistoryDropdown::followFilter()
{
    const QString filter = m_model ? m_model->historyFilter() : QString();
    // While the user types, the field already holds this text; setting it again would move the
    // cursor to the end.
    if (m_filterField->text() != filter)
        m_filterField->setText(filter);
    m_clearFilter->setVisible(!filter.isEmpty());
}

void HistoryDropdown::appear()
{
    // Set before writeFrame(), which does nothing for a panel that is not meant to show.
    m_shown = true;
    // A fade out under way still has its effect, which keeps its current opacity. A new one starts
    // at 0, so the panel does not flash up at full strength before the fade.
    if (!m_opacity) {
        m_opacity = new QGraphicsOpacityEffect(this);
        m_opacity->setOpacity(0);
        setGraphicsEffect(m_opacity);
    }
    setGeometry(restingGeometry());
    show();
    raise();
    // A panel that returns to its former place may get no move or resize event, so its rectangle
    // is written here as well.
    writeFrame();
    // Typing filters at once.
    if (!m_editMode)
        m_filterField->setFocus(Qt::OtherFocusReason);
    // A running fade turns round where it is.
    m_fade->setDirection(QAbstractAnimation::Forward);
    if (m_fade->state() != QAbstractAnimation::Running)
        m_fade->start();
}

void HistoryDropdown::leave()
{
    m_shown = false;
    if (!m_opacity) {
        m_opacity = new QGraphicsOpacityEffect(this);
        setGraphicsEffect(m_opacity);
    }
    // A stopped animation set to run backwards starts at its end, so a panel at rest fades from 1
    // to 0. One still fading in turns round at the value it has reached.
    m_fade->setDirection(QAbstractAnimation::Backward);
    if (m_fade->state() != QAbstractAnimation::Running)
        m_fade->start();
}

void HistoryDropdown::step(qreal progress)
{
    if (m_opacity)
        m_opacity->setOpacity(progress);
    // Worked out anew at each step, so that a moved bar or a changed number of rows counts during
    // the fade. At progress 0 the panel is 6 px above its resting place, at 0.5 it is 3 px above.
    const QRect resting = restingGeometry();
    setGeometry(resting.translated(0, -qRound(kSlide * (1 - progress))));
    repaintShadow();
}

void HistoryDropdown::repaintShadow()
{
    // The shadow is a sibling that reads the fade's opacity while painting.
    if (QWidget *parent = parentWidget()) {
        const ShadowLook &look = shadowLook();
        // The area grows by the shadow's reach on each side, by its offset below, and by kSlide
        // above, where the panel stands at the far end of its slide.
        parent->update(geometry().adjusted(-look.reach, -look.reach - kSlide, look.reach, look.reach + look.offset));
    }
}

void HistoryDropdown::moveEvent(QMoveEvent *event)
{
    FloatingSurface::moveEvent(event);
    writeFrame();
}

void HistoryDropdown::resizeEvent(QResizeEvent *event)
{
    FloatingSurface::resizeEvent(event);
    writeFrame();
}

void HistoryDropdown::writeFrame()
{
    // Once leave() has begun, the moves of the slide are no longer reported to the model.
    if (!m_model || !m_shown)
        return;
    QWidget *host = window();
    // Without a parent the panel is its own window, and there is no bar's window to map to.
    if (host == this)
        return;
    // In the window's coordinates, whereas geometry() is relative to the parent, which may lie
    // anywhere inside that window.
    m_model->dropdownFrameRef()->rect = QRectF(QRect(mapTo(host, QPoint()), size()));
}

bool HistoryDropdown::eventFilter(QObject *watched, QEvent *event)
{
    // The focus events are observed and then passed on to the base class.
    if (watched == m_filterField && m_model) {
        if (event->type() == QEvent::FocusIn)
            m_model->setHistoryFilterFocused(true);
        else if (event->type() == QEvent::FocusOut)
            m_model->setHistoryFilterFocused(false);
    }
    return FloatingSurface::eventFilter(watched, event);
}

} // namespace wf
