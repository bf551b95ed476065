/*
 * Builds a pane's icon-grid view: the header and the filter chips stacked above a file collection
 * that fills the remaining height. User actions in the collection come back through closures that
 * act on the pane's state. Bar visibility is taken from the environment once during construction
 * and again at each environment change event.
 */
#include "views/widgets/GridView.h"

#include "browser/BrowserState.h"
#include "browser/PaneDrop.h"
#include "operations/widgets/BottomIslandRow.h"
#include "views/widgets/FileCollectionView.h"
#include "views/widgets/FileViewMenus.h"
#include "window/widgets/BrowserHeader.h"
#include "window/widgets/EnvironmentValues.h"
#include "window/widgets/FilterChipsBar.h"

#include <QtWidgets/QVBoxLayout>

namespace wf {

GridView::GridView(BrowserState *state, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
{
    setObjectName(QStringLiteral("gridView"));
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    m_header = new BrowserHeader(state, false, std::nullopt, this);
    m_chips = new FilterChipsBar(state, std::nullopt, this);
    stack->addWidget(m_header);
    stack->addWidget(m_chips);

    // The closures hold a guarded pointer, so opening or renaming does nothing once the pane's
    // state is destroyed.
    const QPointer<BrowserState> pane(state);
    FileCollectionView::Closures closures;
    closures.onActivate = [pane](const FileItem &item) {
        if (pane)
            pane->open(item);
    };
    closures.onSlowDoubleClick = [pane](const FileItem &item) {
        if (pane)
            pane->setRenamingURL(item.url);
    };
    closures.onDrop = [pane](const QUrl &destination, const QList<QUrl> &urls, FileDropOperation operation) {
        // The drop operation is reduced to a flag: true for copy, false for any other operation.
        startDrop(pane, urls, destination, operation == FileDropOperation::copy);
    };
    closures.buildContextMenu = [pane](const FileItem &item) { FileViewMenus::showItemMenu(pane, item); };
    closures.buildBackgroundMenu = [pane] { FileViewMenus::showFolderMenu(pane); };
    m_collection = new FileCollectionView(state, std::move(closures), this);
    stack->addWidget(m_collection, 1);
    new CapsuleClearance(this);
    applyEnvironment();
}

GridView::~GridView()
{
    // Deleted here, while this object's members still exist; QWidget's destructor would delete it
    // only after they are gone. A deleted child leaves its parent, so it is not deleted twice.
    delete m_collection;
}

BrowserHeader *GridView::header() const
{
    return m_header;
}

FilterChipsBar *GridView::chipsBar() const
{
    return m_chips;
}

bool GridView::event(QEvent *event)
{
    // The event still goes on to QWidget after the bars are updated.
    if (event->type() == EnvironmentChangeEvent::eventType())
        applyEnvironment();
    return QWidget::event(event);
}

void GridView::applyEnvironment()
{
    const bool bars = EnvironmentValues::showsPaneBars(this);
    if (m_header)
        m_header->setVisible(bars);
    if (m_chips)
        m_chips->setVisible(bars);
}

} // namespace wf
