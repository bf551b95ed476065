/*
 * Lets a person pick a pane layout from a grid of tiles, with its title, description and a preview
 * beside them. Clicks, arrow keys and setLayout() all end in choose(), which keeps m_layout, the
 * tiles' marks and the texts in step and emits layoutChanged only for a person's choice. choose()
 * doesn't touch the preview: its outline comes in through setOutline(), so a new layout shows
 * there only once the owner passes a new outline.
 */
#include "workspaces/widgets/WorkspaceLayoutGallery.h"

#include "ui/ControlColors.h"
#include "workspaces/WorkspaceTexts.h"
#include "workspaces/widgets/WorkspaceLayoutPreview.h"
#include "workspaces/widgets/WorkspaceLayoutTile.h"
#include "workspaces/widgets/WorkspaceText.h"
#include "workspaces/widgets/WorkspaceWell.h"

#include <QtGui/QKeyEvent>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>

namespace wf {

namespace {

/// The layouts in their declaration order, four rows of three.
QList<PaneLayout> galleryOrder()
{
    const auto all = allCases<PaneLayout>();
    return QList<PaneLayout>(all.begin(), all.end());
}

} // namespace

WorkspaceLayoutGallery::WorkspaceLayoutGallery(PaneLayout layout, const WorkspaceOutline &outline,
                                               const QString &emptyPaneName, QWidget *parent)
    : QWidget(parent)
    , m_layout(layout)
    , m_title(new WorkspaceText(paneLayouts::title(layout), 13, QFont::DemiBold, [] { return ControlColors::primary(); }))
    , m_description(new WorkspaceText(workspaceLayoutDescription(layout), 12, QFont::Normal, &ControlColors::secondary))
    , m_preview(new WorkspaceLayoutPreview(outline, QSize(300, 170), emptyPaneName, 14))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(14);

    auto *grid = new QWidget(this);
    auto *cells = new QGridLayout(grid);
    cells->setContentsMargins(0, 0, 0, 0);
    cells->setHorizontalSpacing(kSpacing);
    cells->setVerticalSpacing(kSpacing);
    const QList<PaneLayout> layouts = galleryOrder();
    for (qsizetype i = 0; i < layouts.size(); ++i) {
        auto *tile = new WorkspaceLayoutTile(layouts.at(i), grid);
        tile->setChosen(layouts.at(i) == layout);
        tile->setArrowHandler([this](QKeyEvent *event) { return handleArrow(event); });
        connect(tile, &QAbstractButton::clicked, this, [this, chosen = layouts.at(i)] { choose(chosen, true); });
        // Tiles fill the grid row by row: with three columns, tile 4 lands in row 1, column 1,
        // counting from 0.
        cells->addWidget(tile, int(i / kColumns), int(i % kColumns), Qt::AlignCenter);
        m_tiles << tile;
    }
    grid->setFixedWidth(kColumns * WorkspaceLayoutTile::kSize.width() + (kColumns - 1) * kSpacing);
    row->addWidget(grid, 0, Qt::AlignTop);

    auto *well = new WorkspaceWell(12, this);
    QBoxLayout *column = well->contentLayout();
    column->setSpacing(8);
    m_description->setWordWrap(true);
    column->addWidget(m_title);
    column->addWidget(m_description);
    column->addWidget(m_preview, 0, Qt::AlignLeft);
    column->addStretch(1);
    row->addWidget(well, 1);
}

// Emits nothing, so an owner can pass a layout in without hearing it back as a person's choice.
void WorkspaceLayoutGallery::setLayout(PaneLayout layout)
{
    choose(layout, false);
}

void WorkspaceLayoutGallery::setOutline(const WorkspaceOutline &outline)
{
    m_preview->setOutline(outline);
}

void WorkspaceLayoutGallery::setEmptyPaneName(const QString &name)
{
    m_preview->setEmptyPaneName(name);
}

WorkspaceLayoutTile *WorkspaceLayoutGallery::tile(PaneLayout layout) const
{
    for (WorkspaceLayoutTile *tile : m_tiles) {
        if (tile->layout() == layout)
            return tile;
    }
    return nullptr;
}

void WorkspaceLayoutGallery::choose(PaneLayout layout, bool fromPerson)
{
    if (m_layout == layout)
        return;
    // Read before m_layout changes, because the focus has to follow from the old tile to the new
    // one.
    const bool hadFocus = tile(m_layout) && tile(m_layout)->hasFocus();
    m_layout = layout;
    for (WorkspaceLayoutTile *each : std::as_const(m_tiles))
        each->setChosen(each->layout() == layout);
    m_title->setText(paneLayouts::title(layout));
    m_description->setText(workspaceLayoutDescription(layout));
    // focusWidget() also covers a focused tile that wasn't the chosen one. The cast gives null for
    // other widgets, and the tile list holds no null.
    if (hadFocus || (fromPerson && m_tiles.contains(qobject_cast<WorkspaceLayoutTile *>(focusWidget()))))
        tile(layout)->setFocus(Qt::OtherFocusReason);
    if (fromPerson)
        Q_EMIT layoutChanged(layout);
}

// Steps by index, so Right at the end of a row goes to the start of the next. With three columns,
// Down from index 1 gives 4, while Up would give -2 and so returns the same layout. The result is
// empty for a key that isn't an arrow.
std::optional<PaneLayout> WorkspaceLayoutGallery::steppedLayout(PaneLayout chosen, int key)
{
    int step = 0;
    switch (key) {
    case Qt::Key_Left: step = -1; break;
    case Qt::Key_Right: step = 1; break;
    case Qt::Key_Up: step = -kColumns; break;
    case Qt::Key_Down: step = kColumns; break;
    default: return std::nullopt;
    }
    const QList<PaneLayout> layouts = galleryOrder();
    const qsizetype at = layouts.indexOf(chosen);
    if (at < 0)
        return std::nullopt;
    const qsizetype next = at + step;
    return next >= 0 && next < layouts.size() ? layouts.at(next) : chosen;
}

// At an edge the arrow is still taken, though choose() then changes nothing. The keypad modifier
// is let through because arrow keys can carry it; with Shift, Ctrl or Alt the key is refused.
bool WorkspaceLayoutGallery::handleArrow(QKeyEvent *event)
{
    if (event->modifiers() & ~Qt::KeypadModifier)
        return false;
    const std::optional<PaneLayout> next = steppedLayout(m_layout, event->key());
    if (!next)
        return false;
    choose(*next, true);
    return true;
}

} // namespace wf
