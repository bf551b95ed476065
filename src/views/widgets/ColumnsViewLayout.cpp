// What the columns view draws: the row of columns (each its title over its table, then its
// resize handle) in a sideways scrolling area, its backgrounds, and the scroll that keeps the
// newest column's trailing edge in view.

#include "views/widgets/ColumnsView.h"

#include "inspect/widgets/PreviewPanel.h"
#include "inspect/widgets/PreviewResizeHandle.h"
#include "platform/DefaultsStore.h"
#include "model/SystemColors.h"
#include "ui/widgets/CapsuleSegments.h"
#include "ui/ThemeService.h"
#include "views/widgets/ColumnContextTableView.h"
#include "views/widgets/ColumnPieces.h"
#include "views/widgets/RightClickCatcher.h"
#include "views/widgets/ThemedColor.h"
#include "window/widgets/BrowserHeader.h"
#include "window/widgets/EnvironmentValues.h"
#include "window/widgets/FilterChipsBar.h"

#include <QtCore/QTimer>
#include <QtGui/QPainter>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QVBoxLayout>

namespace wf {

namespace {

constexpr double kViewOpacity = 0.4;
constexpr double kColumnOpacity = 0.55;

QColor contentColor(double opacity)
{
    QColor color = themedColor(&ThemeColors::content, SystemColors::textBackground);
    color.setAlphaF(float(color.alphaF() * opacity));
    return color;
}

/// A column's box: the content colour at 0.55 under its title and table.
class ColumnBox : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), contentColor(kColumnOpacity)); }
};

} // namespace

void ColumnsView::buildInterface()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_headerGroup = new QWidget(this);
    auto *group = new QVBoxLayout(m_headerGroup);
    group->setContentsMargins(0, 0, 0, 0);
    group->setSpacing(0);
    m_header = new BrowserHeader(m_state.data(), false, std::nullopt, m_headerGroup);
    m_chips = new FilterChipsBar(m_state.data(), std::nullopt, m_headerGroup);
    m_chips->onColumnFilterChosen = [this](KindFilter filter) {
        if (!m_chipsColumn) {
            setActiveColumnFilter(filter);
            return;
        }
        for (int i = 0; i < m_columns.size(); ++i) {
            if (m_columns[i].id == *m_chipsColumn)
                setColumnFilter(i, filter);
        }
    };
    // The columns offer their own kinds from the start, never the pane's.
    m_chips->setColumnFilters({}, KindFilter::all);
    auto *rule = new QWidget(m_headerGroup);
    rule->setObjectName(QStringLiteral("columnsHeaderRule"));
    rule->setFixedHeight(1);
    rule->setAutoFillBackground(true);
    QPalette ruleColors = rule->palette();
    ruleColors.setColor(QPalette::Window, themedColor(&ThemeColors::separator, SystemColors::separator));
    rule->setPalette(ruleColors);
    group->addWidget(m_header);
    group->addWidget(m_chips);
    group->addWidget(rule);
    layout->addWidget(m_headerGroup);
    m_miniLayout = EnvironmentValues::miniLayout(this);
    m_headerGroup->setVisible(!m_miniLayout);
    setFullChrome(EnvironmentValues::paneChrome(this) == PaneChrome::full);
    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The row is sized here (fitRow()), so that its geometry is current before any scroll.
    m_scroll->setWidgetResizable(false);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_row = new QWidget;
    m_row->setAutoFillBackground(false);
    m_rowLayout = new QHBoxLayout(m_row);
    m_rowLayout->setContentsMargins(0, 0, 0, 0);
    m_rowLayout->setSpacing(0);
    m_rowLayout->addStretch(1);
    m_scroll->setWidget(m_row);
    auto *across = new QHBoxLayout;
    across->setContentsMargins(0, 0, 0, 0);
    across->setSpacing(0);
    across->addWidget(m_scroll, 1);
    m_previewLayout = across;
    layout->addLayout(across, 1);

    connect(this, &ColumnsView::columnsChanged, this, &ColumnsView::scheduleRender);
    connect(this, &ColumnsView::keyboardChanged, this, &ColumnsView::scheduleRender);
    connect(this, &ColumnsView::previewItemChanged, this, &ColumnsView::scheduleRender);
    if (BrowserState *state = m_state.data()) {
        for (auto signal : {&BrowserState::selectionChanged, &BrowserState::renamingURLChanged,
                            &BrowserState::revealTargetChanged, &BrowserState::searchQueryChanged,
                            &BrowserState::isSearchingChanged})
            connect(state, signal, this, &ColumnsView::scheduleRender);
    }
}

bool ColumnsView::event(QEvent *event)
{
    if (event->type() == EnvironmentChangeEvent::eventType()) {
        // The mini layout has no header, chips or rule: the columns start at the top.
        m_miniLayout = EnvironmentValues::miniLayout(this);
        if (m_headerGroup)
            m_headerGroup->setVisible(!m_miniLayout);
        // The pane's layout says how much chrome it shows.
        setFullChrome(EnvironmentValues::paneChrome(this) == PaneChrome::full);
    }
    return QWidget::event(event);
}

std::optional<ColumnListing> ColumnsView::currentListing() const
{
    if (!m_state)
        return std::nullopt;
    for (auto node = m_columns.crbegin(); node != m_columns.crend(); ++node) {
        if (node->url == m_state->currentURL())
            return ColumnListing{int(node->shown.size()), node->latest};
    }
    return std::nullopt;
}

void ColumnsView::updateHeaderGroup()
{
    const std::optional<ColumnListing> listing = currentListing();
    if (m_header)
        m_header->setColumnListing(listing);
    if (m_chips) {
        m_chips->setColumnListing(listing);
        const std::optional<int> active = activeColumnIndex();
        const std::optional<QUuid> shown = active ? std::optional(m_columns[*active].id) : std::nullopt;
        if (shown != m_chipsColumn) {
            // A pick still sliding belongs to the column the chips showed until now.
            if (CapsuleSegments *segments = m_chips->segments())
                segments->finishSlide();
            m_chipsColumn = shown;
        }
        m_chips->setColumnFilters(active ? m_columns[*active].kinds : QList<KindFilter>{}, activeColumnFilter());
    }
}

void ColumnsView::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), contentColor(kViewOpacity));
}

void ColumnsView::scheduleRender()
{
    if (m_renderQueued || !m_rowLayout)
        return;
    m_renderQueued = true;
    QTimer::singleShot(0, this, [this] {
        m_renderQueued = false;
        renderColumns();
    });
}

double ColumnsView::columnWidth(int index) const
{
    return index >= 0 && index < m_columns.size() ? m_columns[index].width : 220;
}

void ColumnsView::setColumnWidth(int index, double width)
{
    if (index < 0 || index >= m_columns.size())
        return;
    m_columns[index].width = width;
    for (const ColumnWidgets &widgets : m_columnWidgets) {
        if (widgets.id == m_columns[index].id)
            widgets.box->setFixedWidth(int(std::lround(width)));
    }
}

void ColumnsView::renderColumns()
{
    if (!m_rowLayout)
        return;
    updateHeaderGroup();
    const std::size_t countBefore = m_columnWidgets.size();
    // Widgets of columns that went away go with them.
    std::erase_if(m_columnWidgets, [this](ColumnWidgets &widgets) {
        const bool alive = std::any_of(m_columns.cbegin(), m_columns.cend(),
                                       [&](const ColumnNode &node) { return node.id == widgets.id; });
        if (!alive) {
            widgets.box->deleteLater();
            widgets.handle->deleteLater();
            m_rowLayout->removeWidget(widgets.box);
            m_rowLayout->removeWidget(widgets.handle);
        }
        return !alive;
    });
    for (int i = 0; i < m_columns.size(); ++i) {
        const ColumnNode &node = m_columns[i];
        auto found = std::find_if(m_columnWidgets.begin(), m_columnWidgets.end(),
                                  [&](const ColumnWidgets &widgets) { return widgets.id == node.id; });
        if (found == m_columnWidgets.end()) {
            ColumnWidgets made;
            made.id = node.id;
            made.box = new ColumnBox(m_row);
            auto *stack = new QVBoxLayout(made.box);
            stack->setContentsMargins(0, 0, 0, 0);
            stack->setSpacing(0);
            made.title = new ColumnTitle(node.url, int(node.shown.size()), made.box);
            stack->addWidget(made.title);
            made.coordinator = std::make_unique<ColumnListView::Coordinator>(columnInputs(i));
            made.table = made.coordinator->makeTable(made.box);
            stack->addWidget(made.table, 1);
            made.error = new QLabel(made.box);
            made.error->setAlignment(Qt::AlignCenter);
            made.error->setWordWrap(true);
            made.error->hide();
            stack->addWidget(made.error, 1);
            const QUuid id = node.id;
            const QPointer<ColumnsView> self(this);
            const auto indexOf = [self, id]() -> int {
                if (!self)
                    return -1;
                for (int at = 0; at < self->m_columns.size(); ++at) {
                    if (self->m_columns[at].id == id)
                        return at;
                }
                return -1;
            };
            made.handle = new ColumnResizeHandle([self, indexOf] { return self ? self->columnWidth(indexOf()) : 220.0; },
                                                 [self, indexOf](double width) {
                                                     if (self)
                                                         self->setColumnWidth(indexOf(), width);
                                                 },
                                                 kMinimumColumnWidth, kMaximumColumnWidth, m_row);
            m_columnWidgets.push_back(std::move(made));
            found = m_columnWidgets.end() - 1;
        }
        ColumnWidgets &widgets = *found;
        // Laid out in chain order: box, handle, box, handle, …, then the stretch.
        m_rowLayout->removeWidget(widgets.box);
        m_rowLayout->removeWidget(widgets.handle);
        m_rowLayout->insertWidget(2 * i, widgets.box);
        m_rowLayout->insertWidget(2 * i + 1, widgets.handle);
        widgets.box->setFixedWidth(int(std::lround(node.width)));
        widgets.title->setUrl(node.url);
        widgets.title->setCount(int(node.shown.size()));
        widgets.error->setVisible(node.loadError.has_value());
        widgets.error->setText(node.loadError.value_or(QString()));
        widgets.table->setVisible(!node.loadError.has_value());
        widgets.coordinator->update(columnInputs(i));
    }
    // The row keeps the chain's order: sort the kept widgets by their column's index.
    std::sort(m_columnWidgets.begin(), m_columnWidgets.end(), [this](const ColumnWidgets &a, const ColumnWidgets &b) {
        const auto at = [this](const QUuid &id) {
            return std::find_if(m_columns.cbegin(), m_columns.cend(), [&](const ColumnNode &n) { return n.id == id; })
                   - m_columns.cbegin();
        };
        return at(a.id) < at(b.id);
    });
    renderPreview();
    fitRow();
    const std::optional<QUrl> previewed = m_previewItem ? std::optional(m_previewItem->url) : std::nullopt;
    if (m_columnWidgets.size() != countBefore || previewed != m_renderedPreview) {
        m_renderedPreview = previewed;
        scrollToNewestColumn();
    }
}

void ColumnsView::scrollToNewestColumn()
{
    const QPointer<ColumnsView> self(this);
    QTimer::singleShot(0, this, [self] {
        if (!self || self->m_columnWidgets.empty() || !self->m_scroll)
            return;
        // The newest column's trailing edge, its handle included, comes into view.
        self->fitRow();
        const ColumnWidgets &last = self->m_columnWidgets.back();
        const QRect frame = last.box->geometry().united(last.handle->geometry());
        self->m_scroll->ensureVisible(frame.right(), frame.center().y(), 0, 0);
    });
}

void ColumnsView::savePreviewWidth()
{
    if (m_state)
        platform::DefaultsStore::shared().setDouble(QString::fromLatin1(kPreviewWidthKey), m_state->previewWidth());
}

void ColumnsView::renderPreview()
{
    if (!m_previewLayout)
        return;
    if (!m_previewItem || !m_state) {
        delete m_previewHandle.data();
        delete m_previewPanel.data();
        return;
    }
    if (!m_previewPanel) {
        const QPointer<BrowserState> pane = m_state;
        const QPointer<ColumnsView> self(this);
        m_previewHandle = new PreviewResizeHandle(
            [pane] { return pane ? pane->previewWidth() : kPreviewMinimumWidth; },
            [pane, self](double width) {
                if (!pane || !self)
                    return;
                pane->setPreviewWidth(width);
                if (self->m_previewPanel)
                    self->m_previewPanel->setFixedWidth(int(std::lround(pane->previewWidth())));
            },
            {kPreviewMinimumWidth, kPreviewMaximumWidth}, true,
            [self] {
                if (self)
                    self->savePreviewWidth();
            },
            this);
        m_previewPanel = new PreviewPanel(m_state, m_previewItem, this);
        new RightClickCatcher(m_previewPanel, [self] {
            if (self && self->m_previewItem)
                self->showFileContextMenu(*self->m_previewItem);
        });
        m_previewLayout->addWidget(m_previewHandle);
        m_previewLayout->addWidget(m_previewPanel);
    }
    if (auto *panel = qobject_cast<PreviewPanel *>(m_previewPanel.data()))
        panel->setKnown(m_previewItem);
    m_previewPanel->setFixedWidth(int(std::lround(m_state->previewWidth())));
}

void ColumnsView::fitRow()
{
    if (!m_row)
        return;
    m_rowLayout->invalidate();
    const QSize viewport = m_scroll->viewport()->size();
    m_row->resize(std::max(m_rowLayout->sizeHint().width(), viewport.width()), viewport.height());
}

void ColumnsView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    fitRow();
}

QRect ColumnsView::visibleRowArea() const
{
    if (!m_scroll)
        return {};
    return QRect(QPoint(m_scroll->horizontalScrollBar()->value(), 0), m_scroll->viewport()->size());
}

QRect ColumnsView::columnFrame(int index) const
{
    if (index < 0 || index >= m_columns.size())
        return {};
    for (const ColumnWidgets &widgets : m_columnWidgets) {
        if (widgets.id == m_columns[index].id)
            return widgets.box->geometry();
    }
    return {};
}

ColumnListView::Coordinator *ColumnsView::columnCoordinator(int index) const
{
    if (index < 0 || index >= m_columns.size())
        return nullptr;
    for (const ColumnWidgets &widgets : m_columnWidgets) {
        if (widgets.id == m_columns[index].id)
            return widgets.coordinator.get();
    }
    return nullptr;
}

} // namespace wf
