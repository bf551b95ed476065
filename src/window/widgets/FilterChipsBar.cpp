#include "window/widgets/FilterChipsBar.h"

#include "window/widgets/FolderActionsMenu.h"
#include "window/widgets/MailFilterMenu.h"

#include "browser/BrowserState.h"
#include "operations/widgets/TrashSpaceStrip.h"
#include "ui/widgets/CapsuleSegments.h"
#include "ui/widgets/ScrollEdgeFade.h"
#include "window/widgets/BrowserHeader.h"
#include "window/widgets/EmptyTrashButton.h"
#include "window/widgets/EnvironmentValues.h"
#include "window/widgets/ExtractArchiveButton.h"
#include "window/widgets/LargeFilesChip.h"
#include "window/widgets/SortMenu.h"
#include "window/widgets/TreeToggle.h"

#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QVBoxLayout>

namespace wf {

namespace {

constexpr double kSegmentsFade = 20;

using Chip = FilterChipsContent::Chip;
using EndButton = FilterChipsContent::EndButton;

} // namespace

FilterChipsBar::FilterChipsBar(BrowserState *state, std::optional<ColumnListing> columnListing, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
    , m_columnListing(std::move(columnListing))
{
    setObjectName(QStringLiteral("filterChipsBar"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    if (state) {
        for (const auto signal : {&BrowserState::currentURLChanged, &BrowserState::availableFiltersChanged,
                                  &BrowserState::kindFilterChanged, &BrowserState::hasLargeFilesChanged,
                                  &BrowserState::serverOwnerChanged, &BrowserState::serverCompanionChanged,
                                  &BrowserState::itemsChanged, &BrowserState::listedURLChanged})
            connect(state, signal, this, &FilterChipsBar::refresh);
    }
    BrowserHeader::followFormFacts(this, state, [this] { refresh(); });
    refresh();
}

void FilterChipsBar::setColumnListing(const std::optional<ColumnListing> &listing)
{
    m_columnListing = listing;
    if (m_header)
        m_header->setColumnListing(listing);
}

void FilterChipsBar::setColumnFilters(const QList<KindFilter> &filters, KindFilter chosen)
{
    const bool changed = m_columnFilters != filters || m_chosen != chosen;
    // The columns view's first kinds are a first appearance, not a change of the pane's.
    if (!m_columnFilters)
        m_offered.reset();
    m_columnFilters = filters;
    m_chosen = chosen;
    if (changed)
        refresh();
}

KindFilter FilterChipsBar::selection() const
{
    if (m_columnFilters)
        return m_chosen;
    return m_state ? m_state->kindFilter() : KindFilter::all;
}

void FilterChipsBar::choose(KindFilter filter)
{
    if (m_columnFilters) {
        if (filter == m_chosen)
            return;
        m_chosen = filter;
        if (onColumnFilterChosen)
            onColumnFilterChosen(filter);
    } else if (m_state) {
        m_state->setKindFilter(filter);
    }
}

void FilterChipsBar::keepSelectionOffered(const QList<KindFilter> &offered)
{
    // Not at first: only a change of the offered kinds can take the choice away.
    const bool first = !m_offered.has_value();
    const bool changed = !first && *m_offered != offered;
    m_offered = offered;
    if (changed && !offered.contains(selection()) && selection() != KindFilter::all)
        choose(KindFilter::all);
}

void FilterChipsBar::refresh()
{
    // A choice falling back to All calls out, and the callee may hand its kinds back at once.
    if (m_refreshing || !m_state)
        return;
    m_refreshing = true;
    const PaneChrome chrome = EnvironmentValues::paneChrome(this);
    m_content = FilterChipsContent::make(FilterChipsContent::inputs(*m_state, chrome, m_columnFilters));
    keepSelectionOffered(m_content.offeredFilters);
    applyNarrow();
    const Shape now{m_content, chrome};
    if (!m_shape || *m_shape != now)
        rebuild(now);
    if (m_segments)
        m_segments->setSelection(int(selection()));
    m_trashMeasurement.follow(m_content.layout == Layout::inlineHeader ? m_state.data() : nullptr);
    m_refreshing = false;
}

QWidget *FilterChipsBar::makeSegments(const QList<KindFilter> &offered, bool compact, QWidget *parent)
{
    QVariantList options;
    for (const KindFilter filter : offered)
        options << int(filter);
    auto *scroller = new QScrollArea(parent);
    scroller->setObjectName(QStringLiteral("kindSegmentsScroller"));
    // Only a holder: the segments in it are the Tab stops.
    scroller->setFocusPolicy(Qt::NoFocus);
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroller->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroller->setWidgetResizable(true);
    scroller->viewport()->setAutoFillBackground(false);
    scroller->setAutoFillBackground(false);
    auto *content = new QWidget(scroller);
    auto *row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 4, 0);
    row->setSpacing(0);
    m_segments = new CapsuleSegments(
        options, int(selection()), [](const QVariant &value) { return title(KindFilter(value.toInt())); }, {}, compact, false,
        content);
    m_segments->setObjectName(QStringLiteral("kindSegments"));
    connect(m_segments, &CapsuleSegments::selectionChanged, this, [this](const QVariant &value) { choose(KindFilter(value.toInt())); });
    row->addWidget(m_segments, 0, Qt::AlignVCenter);
    row->addStretch(1);
    scroller->setWidget(content);
    // The scroll area fills what it holds; the bar's own background shows through instead.
    content->setAutoFillBackground(false);
    // The row decides the width: the strip takes what the chips leave and scrolls the rest.
    scroller->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    scroller->setFixedHeight(m_segments->sizeHint().height());
    new ScrollEdgeFade(scroller, kSegmentsFade);
    return scroller;
}

void FilterChipsBar::addChips(QBoxLayout *row, const Shape &shape, bool flat, QWidget *parent)
{
    for (const Chip chip : shape.content.chips) {
        switch (chip) {
        case Chip::largeFiles:
            m_largeFiles = new LargeFilesChip(m_state, flat, flat && m_narrow, parent);
            row->addWidget(m_largeFiles, 0, Qt::AlignVCenter);
            break;
        case Chip::treeToggle:
            m_treeToggle = new TreeToggle(m_state, flat, parent);
            row->addWidget(m_treeToggle, 0, Qt::AlignVCenter);
            break;
        case Chip::mailFilter:
            m_mailFilter = new MailFilterMenu(m_state, flat, parent);
            row->addWidget(m_mailFilter, 0, Qt::AlignVCenter);
            break;
        case Chip::folderGear:
            // The window's state is looked up when the menu opens: the bar may not lie in a
            // window yet.
            m_folderGear = new FolderActionsMenu(m_state, nullptr, flat, parent);
            row->addWidget(m_folderGear, 0, Qt::AlignVCenter);
            break;
        case Chip::sortChip:
            m_sortChip = new SortMenu(m_state, flat, shape.content.sortGrouping, parent);
            row->addWidget(m_sortChip, 0, Qt::AlignVCenter);
            break;
        }
    }
}

QWidget *FilterChipsBar::makeRegular(const Shape &shape)
{
    const bool full = shape.chrome == PaneChrome::full;
    auto *body = new QWidget(this);
    body->setObjectName(QStringLiteral("regularChips"));
    auto *row = new QHBoxLayout(body);
    row->setContentsMargins(full ? 24 : 16, 0, full ? 24 : 16, full ? 14 : 10);
    row->setSpacing(10);
    if (shape.content.showsSegments())
        row->addWidget(makeSegments(shape.content.offeredFilters, false, body), 1);
    else
        row->addStretch(1);
    addChips(row, shape, false, body);
    m_largeFilesFullWidth = m_largeFiles ? m_largeFiles->sizeHint().width() : 0;
    return body;
}

QWidget *FilterChipsBar::makeInline(const Shape &shape)
{
    auto *body = new QWidget(this);
    body->setObjectName(QStringLiteral("inlineChips"));
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(24, 10, 24, 10);
    column->setSpacing(8);
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    m_header = new BrowserHeader(m_state, true, m_columnListing, body);
    // As wide as its title and count need, never wider than 300 px.
    m_header->setMaximumWidth(300);
    m_header->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    row->addWidget(m_header, 0, Qt::AlignLeft | Qt::AlignVCenter);
    if (shape.content.showsSegments())
        row->addWidget(makeSegments(shape.content.offeredFilters, true, body), 1);
    else
        row->addStretch(1);
    auto *chips = new QHBoxLayout;
    chips->setContentsMargins(0, 0, 0, 0);
    chips->setSpacing(2);
    addChips(chips, shape, true, body);
    row->addLayout(chips);
    switch (shape.content.endButton) {
    case EndButton::emptyTrash:
        m_emptyTrash = new EmptyTrashButton(m_state, m_narrow, 26, body);
        row->addWidget(m_emptyTrash, 0, Qt::AlignVCenter);
        break;
    case EndButton::extractAll:
        m_extract = new ExtractArchiveButton(m_state, m_narrow, true, body);
        row->addWidget(m_extract, 0, Qt::AlignVCenter);
        break;
    case EndButton::none:
        break;
    }
    column->addLayout(row);
    if (shape.content.trashStrip) {
        m_strip = new TrashSpaceStrip(m_state, body);
        m_strip->setNarrow(m_narrow);
        column->addWidget(m_strip);
    }
    return body;
}

void FilterChipsBar::rebuild(const Shape &shape)
{
    m_shape = shape;
    if (m_body) {
        m_body->hide();
        m_body->deleteLater();
    }
    m_body = nullptr;
    m_segments = nullptr;
    m_largeFiles = nullptr;
    m_treeToggle = nullptr;
    m_sortChip = nullptr;
    m_mailFilter = nullptr;
    m_folderGear = nullptr;
    m_header = nullptr;
    m_emptyTrash = nullptr;
    m_extract = nullptr;
    m_strip = nullptr;
    switch (shape.content.layout) {
    case Layout::regular:
        m_body = makeRegular(shape);
        break;
    case Layout::inlineHeader:
        m_body = makeInline(shape);
        break;
    case Layout::none:
        break;
    }
    if (m_body) {
        layout()->addWidget(m_body);
        m_body->show();
    }
    fitLargeFilesChip();
    updateGeometry();
}

void FilterChipsBar::fitLargeFilesChip()
{
    if (m_content.layout != Layout::regular || !m_largeFiles || !m_body || m_largeFilesFullWidth <= 0)
        return;
    auto *row = qobject_cast<QBoxLayout *>(m_body->layout());
    if (!row)
        return;
    const QMargins margins = row->contentsMargins();
    // What the row holds at its widest: every kind whole, every chip with its title.
    int needed = margins.left() + margins.right();
    for (int i = 0; i < row->count(); ++i) {
        QWidget *widget = row->itemAt(i)->widget();
        if (!widget)
            continue;
        const auto *strip = qobject_cast<const QScrollArea *>(widget);
        const int wide = widget == m_largeFiles    ? m_largeFilesFullWidth
            : strip && strip->widget()             ? strip->widget()->sizeHint().width()
                                                   : widget->sizeHint().width();
        needed += wide + (i > 0 ? row->spacing() : 0);
    }
    m_largeFiles->setIconOnly(needed > width());
}

void FilterChipsBar::applyNarrow()
{
    const bool narrow = m_content.layout == Layout::inlineHeader && FilterChipsContent::isNarrow(width());
    if (narrow == m_narrow)
        return;
    m_narrow = narrow;
    if (m_largeFiles)
        m_largeFiles->setIconOnly(narrow);
    if (m_emptyTrash)
        m_emptyTrash->setNarrow(narrow);
    if (m_extract)
        m_extract->setNarrow(narrow);
    if (m_strip)
        m_strip->setNarrow(narrow);
}

CapsuleSegment *FilterChipsBar::chip(KindFilter filter) const
{
    if (!m_segments)
        return nullptr;
    for (CapsuleSegment *segment : m_segments->segments()) {
        if (segment->value().toInt() == int(filter))
            return segment;
    }
    return nullptr;
}

bool FilterChipsBar::event(QEvent *event)
{
    if (EnvironmentChangeEvent::isChangeOf(event, EnvironmentValues::Key::paneChrome))
        refresh();
    return QWidget::event(event);
}

void FilterChipsBar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    applyNarrow();
    fitLargeFilesChip();
}

} // namespace wf
