/*
 * Draws the search capsule and keeps its text, chips and buttons in step with the browser state.
 * Typed text goes to the state, whose change signals come back to queryChanged() and refresh();
 * refresh() takes a snapshot of the content and rebuilds the chips only when they differ from the
 * last one. Keys arrive at the text field, which offers them to the pill before editing with them.
 * Gaining and losing focus opens and closes the menu and fades the outline. The state and the menu
 * may each be null: without a state, refresh() leaves the widgets as they are.
 */
#include "window/widgets/SearchPill.h"

#include "browser/BrowserState.h"
#include "model/SystemColors.h"
#include "window/SearchMenuModel.h"
#include "search/widgets/SearchMenuAnchor.h"
#include "settings/ShortcutSettings.h"
#include "ui/ControlColors.h"
#include "ui/ThemeService.h"
#include "ui/widgets/ControlFont.h"
#include "ui/widgets/GlassChip.h"
#include "ui/widgets/SymbolButton.h"
#include "ui/widgets/ThemeRedisplay.h"
#include "views/SymbolPixmap.h"
#include "window/widgets/SearchTokenChip.h"
#include "window/widgets/SearchTokenStrip.h"

#include <QtCore/QEasingCurve>
#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QHBoxLayout>

namespace wf {

namespace {

constexpr double kOutlineOpacity = 0.6;
constexpr int kOutlineMilliseconds = 150;

// Takes the theme's colour when there is one, else the system colour for the current light or dark
// scheme. It is looked up on each call, so a repaint is enough to follow a theme change.
QColor tertiary()
{
    const std::optional<ThemeColors> colors = ThemeService::shared().colors();
    return colors ? colors->textTertiary : SystemColors::textTertiary.in(ControlColors::scheme());
}

/// A symbol drawn alone, in a colour read while painting.
class SymbolGlyph : public QWidget
{
public:
    SymbolGlyph(const QString &symbol, int points, std::function<QColor()> color, QWidget *parent)
        : QWidget(parent)
        , m_symbol(symbol)
        , m_points(points)
        , m_color(std::move(color))
    {
        // One pixel of margin on each side: an 11 px symbol gets a 13 px widget and is drawn at
        // (1, 1).
        setFixedSize(points + 2, points + 2);
        // Clicks on the glyph fall through to the pill beneath it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.drawPixmap(QPointF(1, 1), symbolPixmap(m_symbol, m_points, m_color(), devicePixelRatioF()));
    }

private:
    QString m_symbol;
    int m_points;
    std::function<QColor()> m_color;
};

/// The Find shortcut on a small capsule: 9.5 px semibold, tertiary, padded 5 × 1.5.
class HintCapsule : public QWidget
{
public:
    explicit HintCapsule(QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("searchPillHint"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

    const QString &text() const { return m_text; }
    void setText(const QString &text)
    {
        // refresh() calls this every time, mostly with the same text; returning early spares the
        // row a new layout.
        if (text == m_text)
            return;
        m_text = text;
        setAccessibleName(text);
        // m_text must be set by now, as sizeHint() measures it.
        setFixedSize(sizeHint());
        update();
    }

    QSize sizeHint() const override
    {
        const QFontMetricsF metrics(font());
        // The 5 px and 1.5 px paddings count twice, and the result is rounded up so that the text
        // is not cut: 14.2 × 12 becomes 25 × 15.
        return {qCeil(metrics.horizontalAdvance(m_text) + 10), qCeil(metrics.height() + 3)};
    }

protected:
    // Hides QWidget::font(), so that measuring and painting use the same font whatever the widget
    // was given.
    QFont font() const { return controlFont(9.5, QFont::DemiBold); }

    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF bounds(rect());
        painter.setPen(Qt::NoPen);
        painter.setBrush(ThemeService::controlHoverStyle());
        painter.drawRoundedRect(bounds, bounds.height() / 2, bounds.height() / 2);
        painter.setFont(font());
        painter.setPen(tertiary());
        painter.drawText(bounds, Qt::AlignCenter, m_text);
    }

private:
    QString m_text;
};

/// The Filters button: the filter symbol in a 24 px circle, on the selection colour while
/// active, else faint.
class FiltersButton : public QAbstractButton
{
public:
    explicit FiltersButton(QWidget *parent)
        : QAbstractButton(parent)
    {
        setObjectName(QStringLiteral("searchPillFilters"));
        setFixedSize(24, 24);
        setCheckable(true);
        // A click leaves the focus in the text field; losing it would close the menu through
        // focusChangedInField().
        setFocusPolicy(Qt::NoFocus);
        setCursor(Qt::ArrowCursor);
        //: The search field's button that shows or hides the Filters panel
        setToolTip(tr("Filters"));
        setAccessibleName(toolTip());
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const bool active = isChecked();
        painter.setPen(Qt::NoPen);
        painter.setBrush(active ? ControlColors::selection() : ControlColors::withOpacity(ControlColors::primary(), 0.08));
        painter.drawEllipse(QRectF(rect()));
        const int glyph = 11;
        const QColor color = active ? ControlColors::onAccent() : ControlColors::secondary();
        painter.drawPixmap(QPointF((width() - glyph) / 2.0, (height() - glyph) / 2.0),
                           symbolPixmap(QStringLiteral("line.3.horizontal.decrease"), glyph, color, devicePixelRatioF()));
    }
};

} // namespace

// ---- the field ------------------------------------------------------------------------------

void SearchPillField::keyPressEvent(QKeyEvent *event)
{
    // Offers the key to the nearest pill above the field. A key the pill handles never reaches the
    // line edit; one it declines is edited as usual. The search ends at the first pill, whether or
    // not it took the key.
    for (QWidget *up = parentWidget(); up; up = up->parentWidget()) {
        if (auto *pill = qobject_cast<SearchPill *>(up)) {
            if (pill->handleKey(event)) {
                event->accept();
                return;
            }
            break;
        }
    }
    QLineEdit::keyPressEvent(event);
}

void SearchPillField::focusInEvent(QFocusEvent *event)
{
    // The base class goes first, so listeners run when the line edit has finished its own focus
    // handling.
    QLineEdit::focusInEvent(event);
    Q_EMIT focusChanged(true);
}

void SearchPillField::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    Q_EMIT focusChanged(false);
}

// ---- the pill -------------------------------------------------------------------------------

SearchPill::SearchPill(BrowserState *state, SearchMenuModel *menu, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
    , m_menu(menu)
{
    setObjectName(QStringLiteral("searchPill"));
    setFixedHeight(pillHeight);
    setAttribute(Qt::WA_Hover);
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(12, 0, 6, 0);
    m_row->setSpacing(6);

    m_glyph = new SymbolGlyph(QStringLiteral("magnifyingglass"), 11, [] { return ControlColors::secondary(); }, this);
    m_row->addWidget(m_glyph);
    // Keeps the scope chip's place in the row: refresh() can delete and remake the chip inside it
    // without having to find the right position again.
    m_scopeHolder = new QWidget(this);
    auto *scopeLayout = new QHBoxLayout(m_scopeHolder);
    scopeLayout->setContentsMargins(0, 0, 0, 0);
    m_row->addWidget(m_scopeHolder);
    m_activityStrip = new SearchTokenStrip(this);
    m_activityStrip->setObjectName(QStringLiteral("searchPillActivityChips"));
    m_row->addWidget(m_activityStrip);
    m_searchStrip = new SearchTokenStrip(this);
    m_searchStrip->setObjectName(QStringLiteral("searchPillSearchChips"));
    m_row->addWidget(m_searchStrip);

    m_field = new SearchPillField(this);
    m_field->setObjectName(QStringLiteral("searchPillField"));
    //: The search field as assistive tools read it
    m_field->setAccessibleName(tr("Search"));
    m_field->setFrame(false);
    m_field->setFont(controlFont(12));
    m_field->setMinimumWidth(70);
    m_field->setAttribute(Qt::WA_MacShowFocusRect, false);
    // The pill paints the background, so the line edit must not cover it with its own.
    m_field->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; }"));
    // The only stretch in the row: the field takes the width the other parts leave, down to its
    // minimum of 70 px.
    m_row->addWidget(m_field, 1);

    m_clear = new SymbolButton(QStringLiteral("xmark.circle.fill"), 11, 16, this, [] { return tertiary(); });
    m_clear->setObjectName(QStringLiteral("searchPillClear"));
    //: The search field's button that empties the search and its filters
    m_clear->setToolTip(tr("Clear"));
    m_clear->setAccessibleName(m_clear->toolTip());
    m_clear->setFocusPolicy(Qt::NoFocus);
    m_row->addWidget(m_clear);
    m_hint = new HintCapsule(this);
    m_row->addWidget(m_hint);
    m_filters = new FiltersButton(this);
    m_row->addWidget(m_filters);

    m_outlineAnimation.setDuration(kOutlineMilliseconds);
    m_outlineAnimation.setEasingCurve(QEasingCurve::InOutQuad);
    // m_outline holds the opacity now on screen. paintEvent() draws with it, and the next fade
    // starts from it.
    connect(&m_outlineAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_outline = value.toDouble();
        update();
    });

    connect(m_field, &SearchPillField::focusChanged, this, &SearchPill::focusChangedInField);
    connect(m_clear, &QAbstractButton::clicked, this, [this] {
        if (m_state)
            SearchPillModel::clear(*m_state);
    });
    // Qt has already flipped the checked state when this runs. The explicit refresh() puts it back
    // in line with the state, even if the toggle changed nothing and no signal came.
    connect(m_filters, &QAbstractButton::clicked, this, [this] {
        if (m_state)
            SearchPillModel::toggleFilters(*m_state);
        refresh();
    });
    connect(&ShortcutSettings::shared(), &ShortcutSettings::versionChanged, this, &SearchPill::refresh);
    followTheme(this, [this] { update(); });

    if (menu) {
        m_anchor = new SearchMenuAnchor(menu, state, this);
        connect(menu, &SearchMenuModel::changed, this, &SearchPill::refresh);
    }
    if (state) {
        m_field->setText(state->searchQuery());
        // textEdited fires for the user's typing and not for setText(), so the text written by
        // queryChanged() does not loop back into the state.
        connect(m_field, &QLineEdit::textEdited, this, [this](const QString &text) {
            if (m_menu && !m_menu->isOpen())
                m_menu->open();
            if (m_state)
                m_state->setSearchQuery(text);
        });
        connect(state, &BrowserState::searchQueryChanged, this, &SearchPill::queryChanged);
        // The list compiles only while these signals share one signature; a signal with other
        // parameters needs a connect() of its own.
        for (auto signal : {&BrowserState::searchOptionsChanged, &BrowserState::activityFiltersChanged,
                            &BrowserState::searchesPageChanged, &BrowserState::currentURLChanged,
                            &BrowserState::showSearchOptionsChanged})
            connect(state, signal, this, &SearchPill::refresh);
    }
    // Comes last because refresh() touches the widgets made above.
    refresh();
}

SearchPill::~SearchPill() = default;

// Focus set from code takes the same path as a click in the field: it opens the menu and fades the
// outline in.
void SearchPill::takeFocus()
{
    m_field->setFocus(Qt::OtherFocusReason);
}

bool SearchPill::isFocused() const
{
    return m_field->hasFocus();
}

// Null while there is no activity scope. The chip is deleted whenever the chips are rebuilt, so
// callers should not hold on to the pointer.
SearchTokenChip *SearchPill::scopeChip() const
{
    return m_scopeChip;
}

QString SearchPill::hintText() const
{
    // The cast is unchecked and holds because the constructor puts a HintCapsule in m_hint; a
    // widget of another type there would be undefined behaviour.
    return static_cast<HintCapsule *>(m_hint)->text();
}

// Turns the key, its modifiers and the present state and menu into an action, then carries it out.
// The result tells SearchPillField whether the key is used up; without a state it is false and the
// line edit gets the key.
bool SearchPill::handleKey(QKeyEvent *event)
{
    if (!m_state)
        return false;
    const SearchPillModel::KeyAction action =
        SearchPillModel::keyAction(SearchPillModel::keyInput(event->key(), event->modifiers(), *m_state, m_menu.data()));
    return SearchPillModel::apply(action, *m_state, m_menu.data());
}

void SearchPill::queryChanged()
{
    // Typed text comes back from the state unchanged. Comparing first leaves the cursor where it
    // is, as setText() would move it to the end and drop the undo history.
    if (m_state && m_field->text() != m_state->searchQuery())
        m_field->setText(m_state->searchQuery());
    // Every change of the text drops the highlight, so that Return right after typing submits.
    // Only typing opens a closed menu: a search ended in code (Escape, the close button) must
    // not bring it back.
    if (m_menu && m_field->hasFocus())
        m_menu->setHighlight(QString());
    refresh();
}

void SearchPill::focusChangedInField(bool focused)
{
    if (m_menu) {
        if (focused)
            m_menu->open();
        else
            m_menu->close();
    }
    // A fade cut short is taken up from where it stands: focus lost at an opacity of 0.3 fades
    // from 0.3 to 0, with no jump to 0.6 first.
    m_outlineAnimation.stop();
    m_outlineAnimation.setStartValue(m_outline);
    m_outlineAnimation.setEndValue(focused ? kOutlineOpacity : 0.0);
    m_outlineAnimation.start();
    Q_EMIT focusedChanged(focused);
}

void SearchPill::refresh()
{
    if (!m_state)
        return;
    const SearchPillModel::Content content = SearchPillModel::Content::of(*m_state);
    // Has to be worked out before m_content is overwritten below. This runs on every change of the
    // query, and without the test each keystroke would delete and remake the chips. m_built forces
    // the first build, when there is nothing to compare with.
    const bool chipsChanged = !m_built || content.activityScope != m_content.activityScope
                              || content.activityTokens != m_content.activityTokens
                              || content.searchTokens != m_content.searchTokens;
    m_content = content;
    m_built = true;
    if (chipsChanged) {
        delete m_scopeChip;
        // Cleared at once, so that no dangling pointer is left when the new content has no scope.
        m_scopeChip = nullptr;
        if (content.activityScope) {
            //: Search field chip prefix for where the search looks, as in “In Activity”
            m_scopeChip = new SearchTokenChip(tr("In"), *content.activityScope, m_scopeHolder);
            m_scopeChip->setObjectName(QStringLiteral("search.scope"));
            m_scopeHolder->layout()->addWidget(m_scopeChip);
            // Queued, because removing the scope leads back to refresh(), which deletes this very
            // chip; the chip can finish its own event handling first.
            connect(m_scopeChip, &SearchTokenChip::removeRequested, this, [this] {
                if (m_state)
                    SearchPillModel::removeActivityScope(*m_state);
            }, Qt::QueuedConnection);
        }
        // A hidden widget takes no spacing in the row, whereas an empty visible one would leave a
        // gap. The two strips are hidden for the same reason.
        m_scopeHolder->setVisible(m_scopeChip != nullptr);

        QList<SearchTokenStrip::Chip> activity;
        for (const ActivityFilters::Token &token : content.activityTokens) {
            // The token is captured by value: the loop's reference points into a local snapshot
            // that is gone when the chip is clicked.
            activity.append({token.groupTitle(), token.title(), [this, token] {
                                 if (m_state)
                                     SearchPillModel::removeActivityToken(*m_state, token);
                             }});
        }
        m_activityStrip->setChips(activity);
        m_activityStrip->setVisible(!activity.isEmpty());

        QList<SearchTokenStrip::Chip> search;
        for (const SearchToken &token : content.searchTokens) {
            search.append({token.title, token.value, [this, part = token.part] {
                               if (m_state)
                                   SearchPillModel::removeSearchToken(*m_state, part);
                           }});
        }
        m_searchStrip->setChips(search);
        m_searchStrip->setVisible(!search.isEmpty());
    }
    m_field->setPlaceholderText(content.placeholder);
    m_clear->setVisible(content.showsClear);
    static_cast<HintCapsule *>(m_hint)->setText(SearchPillModel::findHint());
    // The hint and the clear button take turns: exactly one of them is meant to show.
    m_hint->setVisible(!content.showsClear);
    m_filters->setVisible(content.showsFilters);
    // setChecked() does not emit clicked, so following the state here does not toggle the filters
    // again.
    m_filters->setChecked(content.filtersActive);
    if (m_anchor)
        m_anchor->refresh();
    update();
}

void SearchPill::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Custom dates are written in the person's locale: follow a change of it.
    if (event->type() == QEvent::LocaleChange) {
        // Tokens can compare equal while their titles read differently in the new locale, so the
        // comparison alone might keep the old chips.
        m_built = false;
        refresh();
    }
}

void SearchPill::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The inset is half the 1.2 px pen, which is centred on the path, so the outline stays inside
    // the widget and is not clipped.
    const QRectF bounds = QRectF(rect()).adjusted(0.6, 0.6, -0.6, -0.6);
    GlassChip{.tint = 0.06}.paint(painter, bounds);
    if (m_outline > 0) {
        painter.setPen(QPen(ControlColors::withOpacity(ControlColors::systemAccent(), m_outline), 1.2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(bounds, bounds.height() / 2, bounds.height() / 2);
    }
}

} // namespace wf
