/*
 * Builds the toolbar button that opens a popup grid of pane layouts and applies the picked one. A
 * click on the button toggles the popup through setOpen; a click on a cell travels as
 * PaneLayoutGrid::picked to pick, which closes the popup and runs the switch inside
 * crossFadePanes. AppState holds the layout in force: its paneLayoutChanged signal leads to sync,
 * which updates symbol, title and selected cell, so pick touches none of these itself. m_open
 * follows the popup's visibility and is also reset by the event filter.
 */
#include "window/widgets/PaneLayoutPickerButton.h"

#include "app/AppState.h"
#include "model/RawValue.h"
#include "ui/ControlColors.h"
#include "ui/WindowMotion.h"
#include "ui/widgets/PopupPlacing.h"
#include "window/PaneLayoutGlyph.h"
#include "window/widgets/ContentView.h"
#include "window/widgets/LayoutCrossFade.h"
#include "window/widgets/PaneArrangementMotion.h"

#include <QtCore/QEvent>
#include <QtCore/QPointer>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

namespace wf {

namespace {

// Centred in a 58 × 40 cell, the glyph leaves (58 - 34) / 2 = 12 px at either side and (40 - 24) /
// 2 = 8 px above and below.
constexpr QSizeF kGlyphSize{34, 24};
constexpr double kGlyphLine = 1.2;
constexpr double kCellRadius = 8;

class PaneLayoutCell : public QAbstractButton
{
public:
    PaneLayoutCell(PaneLayout layout, QWidget *parent)
        : QAbstractButton(parent)
        , m_layout(layout)
    {
        setFixedSize(PaneLayoutGrid::cellSize);
        setToolTip(paneLayouts::title(layout));
        setAccessibleName(paneLayouts::title(layout));
        setCursor(Qt::PointingHandCursor);
    }

    void setSelected(bool selected)
    {
        m_selected = selected;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath backing;
        backing.addRoundedRect(QRectF(rect()), kCellRadius, kCellRadius);
        painter.fillPath(backing, m_selected ? ControlColors::selection() : ControlColors::withOpacity(ControlColors::primary(), 0.06));
        const QRectF box(QPointF((width() - kGlyphSize.width()) / 2, (height() - kGlyphSize.height()) / 2), kGlyphSize);
        PaneLayoutGlyph::paint(painter, m_layout, box, m_selected, kGlyphLine,
                               m_selected ? ControlColors::onAccent() : ControlColors::primary());
    }

    // QAbstractButton asks this whether a press or release hits, so a click counts only inside the
    // rounded backing that paintEvent fills, not in the cut-off corners. Both must use the same
    // radius.
    bool hitButton(const QPoint &pos) const override
    {
        QPainterPath backing;
        backing.addRoundedRect(QRectF(rect()), kCellRadius, kCellRadius);
        return backing.contains(QPointF(pos));
    }

private:
    PaneLayout m_layout;
    bool m_selected = false;
};

QFont titleFont(const QFont &base)
{
    QFont font = base;
    font.setPixelSize(12);
    font.setWeight(QFont::DemiBold);
    return font;
}

} // namespace

// ---- PaneLayoutGrid ----------------------------------------------------------------------------

PaneLayoutGrid::PaneLayoutGrid(PaneLayout selected, QWidget *parent)
    : QWidget(parent)
    , m_selected(selected)
{
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(spacing);
    grid->setVerticalSpacing(spacing);
    int index = 0;
    for (const PaneLayout layout : allCases<PaneLayout>()) {
        auto *cell = new PaneLayoutCell(layout, this);
        cell->setSelected(layout == selected);
        // The layout is captured by value, because the loop variable is gone by the time of a
        // click.
        connect(cell, &QAbstractButton::clicked, this, [this, layout] { Q_EMIT picked(layout); });
        // Fills row by row: with 4 columns, index 5 goes to row 1, column 1.
        grid->addWidget(cell, index / columns, index % columns);
        // setSelected and cell look cells up by the enum's numeric value, so allCases must list
        // the layouts in value order from 0 for the positions to match.
        m_cells.append(cell);
        ++index;
    }
}

void PaneLayoutGrid::setSelected(PaneLayout layout)
{
    m_selected = layout;
    // The cast holds because the constructor appends nothing but PaneLayoutCell objects to
    // m_cells.
    for (const PaneLayout each : allCases<PaneLayout>())
        static_cast<PaneLayoutCell *>(m_cells.at(qsizetype(each)))->setSelected(each == layout);
}

QAbstractButton *PaneLayoutGrid::cell(PaneLayout layout) const
{
    return m_cells.at(qsizetype(layout));
}

// ---- PaneLayoutPickerButton --------------------------------------------------------------------

PaneLayoutPickerButton::PaneLayoutPickerButton(AppState *app, QWidget *parent)
    : CapsuleIconButton(symbolFor(app->paneLayout()), parent)
    , m_app(app)
{
    // The initialiser list has already called app->paneLayout(), so app must not be null; m_app as
    // a QPointer covers only its later destruction.
    setObjectName(QStringLiteral("toolbar.split"));
    //: The toolbar button that opens the grid of pane layouts
    setToolTip(tr("Pane Layout"));

    // The Popup flag makes this a window of its own, yet the button stays its parent and deletes
    // it.
    m_popover = new QWidget(this, Qt::Popup | Qt::FramelessWindowHint);
    m_popover->setObjectName(QStringLiteral("paneLayoutPopover"));
    m_popover->setAttribute(Qt::WA_StyledBackground);
    m_popover->setAutoFillBackground(true);
    // Qt replays the click that closed a popup; on this button it would open it again.
    m_popover->setAttribute(Qt::WA_NoMouseReplay);
    auto *column = new QVBoxLayout(m_popover);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(8);
    m_title = new QLabel(m_popover);
    m_title->setFont(titleFont(font()));
    QPalette palette = m_title->palette();
    palette.setColor(QPalette::WindowText, ControlColors::secondary());
    m_title->setPalette(palette);
    column->addWidget(m_title);
    m_grid = new PaneLayoutGrid(app->paneLayout(), m_popover);
    column->addWidget(m_grid);
    connect(m_grid, &PaneLayoutGrid::picked, this, &PaneLayoutPickerButton::pick);
    m_popover->installEventFilter(this);

    connect(this, &QAbstractButton::clicked, this, [this] { setOpen(!m_open); });
    connect(app, &AppState::paneLayoutChanged, this, &PaneLayoutPickerButton::sync);
    // Comes last because it writes to m_title and m_grid; the title has no text before this.
    sync();
}

PaneLayoutPickerButton::~PaneLayoutPickerButton() = default;

QString PaneLayoutPickerButton::symbolFor(PaneLayout layout)
{
    // There is no default label, so a compiler with switch warnings can point out a newly added
    // layout; the return below the switch serves values outside the enum.
    switch (layout) {
    case PaneLayout::single:
        return QStringLiteral("rectangle");
    case PaneLayout::row2:
    case PaneLayout::main2:
    case PaneLayout::main3:
    case PaneLayout::main4:
        return QStringLiteral("rectangle.split.2x1");
    case PaneLayout::stack2:
    case PaneLayout::main3Below:
        return QStringLiteral("rectangle.split.1x2");
    case PaneLayout::row3:
        return QStringLiteral("rectangle.split.3x1");
    case PaneLayout::grid2x2:
        return QStringLiteral("rectangle.split.2x2");
    case PaneLayout::row4:
    case PaneLayout::grid3x2:
    case PaneLayout::grid2x3:
        return QStringLiteral("rectangle.split.3x3");
    }
    return QStringLiteral("rectangle");
}

void PaneLayoutPickerButton::sync()
{
    // The QPointer is null once AppState is destroyed; the button then keeps what it last showed.
    if (!m_app)
        return;
    const PaneLayout layout = m_app->paneLayout();
    setSymbol(symbolFor(layout));
    setActive(layout != PaneLayout::single);
    m_title->setText(paneLayouts::title(layout));
    m_grid->setSelected(layout);
}

void PaneLayoutPickerButton::setOpen(bool open)
{
    if (m_open == open)
        return;
    // Set before the popup is touched: hide() sends a Hide event through eventFilter, which then
    // merely writes false again.
    m_open = open;
    if (open) {
        sync();
        // sync may have changed the title's width, so the popup takes its final size before it is
        // centred.
        m_popover->adjustSize();
        // Centred below the button, where the arrow of a popover would point.
        placePopupUnder(m_popover, this, 4, PopupAlignment::centred);
        m_popover->show();
    } else {
        m_popover->hide();
    }
}

bool PaneLayoutPickerButton::eventFilter(QObject *watched, QEvent *event)
{
    // A click elsewhere closes the popup on its own; the button follows.
    if (watched == m_popover && event->type() == QEvent::Hide)
        m_open = false;
    return CapsuleIconButton::eventFilter(watched, event);
}

void PaneLayoutPickerButton::crossFadePanes(QWidget *inside, const std::function<void()> &change)
{
    // The window's panes move to their places in the new arrangement; the same arrangement
    // picked again, where nothing moves, cross-fades over itself.
    ContentView *content = nullptr;
    // The walk starts at `inside` itself and stops at the nearest ContentView. Without one,
    // content stays null and crossFadeLayout gets no pane area.
    for (QWidget *up = inside; up && !content; up = up->parentWidget())
        content = qobject_cast<ContentView *>(up);
    const QPointer<QWidget> fade = crossFadeLayout(content ? content->paneArea() : nullptr, content, layoutChangeMs, QEasingCurve::InOutQuad, [&] {
        // Must stand before change(), so that the scope covers the whole switch; it ends with this
        // lambda.
        const WindowMotion::Scope moving;
        change();
    });
    // When the change has given the content a pane motion, the fade is dropped so that the two
    // effects don't overlap. Otherwise the fade stays and runs.
    if (fade && PaneArrangementMotion::of(content))
        delete fade.data();
}

void PaneLayoutPickerButton::pick(PaneLayout layout)
{
    setOpen(false);
    // If the button is destroyed before the change runs, the pointer is null and the pick is
    // dropped.
    QPointer<PaneLayoutPickerButton> self(this);
    crossFadePanes(this, [self, layout] {
        if (!self)
            return;
        if (self->m_applyForTesting)
            self->m_applyForTesting(layout);
        else if (self->m_app)
            self->m_app->setPaneLayout(layout);
    });
}

} // namespace wf
