/*
 * Builds the rows of one section and turns raw mouse events on them into selections, new tabs,
 * reorder drags and menus. The frame gets makeRows() as a callback, and each row made there has
 * this view as its event filter, so eventFilter() sees the events first. A left press is
 * remembered in m_pressed until a long enough move or a release ends it, so one press gives either
 * a drag or a click. Files dropped on a Favorites row come back through pinFiles().
 */
#include "sidebar/widgets/SidebarSectionView.h"

#include "sidebar/FavoritesDrop.h"
#include "app/AppState.h"
#include "sidebar/PinnedItemsService.h"
#include "sidebar/widgets/SidebarRow.h"
#include "sidebar/widgets/SidebarRowMenus.h"

#include <QtCore/QMimeData>
#include <QtGui/QContextMenuEvent>
#include <QtGui/QDrag>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMenu>
#include <QtWidgets/QVBoxLayout>

namespace wf {

namespace {

const QString kFavorites = QStringLiteral("favorites");

} // namespace

SidebarSectionView::SidebarSectionView(AppState &app, const SidebarSection &section, IsActive isActive, Select onSelect,
                                       CollapsibleSidebarSection::ReorderDrop onReorderDrop, bool reorderable, QWidget *parent)
    : QWidget(parent)
    , m_app(app)
    , m_section(section)
    , m_isActive(std::move(isActive))
    , m_onSelect(std::move(onSelect))
    , m_reorderable(reorderable)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The callback reads m_section, m_isActive and m_rows, which are all initialised by now, so it
    // can run even while the frame is being constructed.
    m_frame = new CollapsibleSidebarSection(app, section.id, section.title, section.id == kFavorites, std::move(onReorderDrop),
                                            [this](const std::optional<SectionDropProxy> &proxy) { return makeRows(proxy); }, this);
    layout->addWidget(m_frame);
}

SidebarRowDrop::Edge SidebarSectionView::rowSectionEdge(int index, int count)
{
    // Integer division gives the odd row to the bottom half: of 5 rows, 0 and 1 go to the top edge
    // and 2, 3 and 4 to the bottom. A single row goes to the bottom, as 0 < 0 is false.
    return index < count / 2 ? SidebarRowDrop::Edge::top : SidebarRowDrop::Edge::bottom;
}

QWidget *SidebarSectionView::makeRows(const std::optional<SectionDropProxy> &proxy)
{
    // Made without a parent: the caller takes it over, and the rows go with it as its children.
    auto *content = new QWidget;
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    const int count = int(m_section.items.size());
    const bool favorites = m_section.id == kFavorites;
    for (int i = 0; i < count; ++i) {
        const SidebarItem &item = m_section.items.at(i);
        // Stays empty for rows that are not pins, so the row is given nothing to reorder with.
        std::function<void(const QUrl &)> reorder;
        if (item.id.startsWith(QLatin1String("pin:"))) {
            const QUrl target = item.url;
            reorder = [target](const QUrl &dragged) { PinnedItemsService::shared().move(dragged, target); };
        }
        std::optional<SidebarRow::SectionDrop> sectionDrop;
        if (proxy)
            sectionDrop = SidebarRow::SectionDrop{rowSectionEdge(i, count), proxy->hover, proxy->perform};
        std::function<void(const QList<QUrl> &, SidebarRowDrop::Edge)> pin;
        // The row is captured by its index into m_section.items, which nothing here changes after
        // construction.
        if (favorites)
            pin = [this, i](const QList<QUrl> &urls, SidebarRowDrop::Edge edge) { pinFiles(i, urls, edge); };
        auto *row = new SidebarRow(m_app, item, m_isActive && m_isActive(item), reorder, sectionDrop, favorites, pin, content);
        row->installEventFilter(this);
        layout->addWidget(row);
        m_rows << row;
    }
    return content;
}

void SidebarSectionView::refreshActive()
{
    for (SidebarRow *row : std::as_const(m_rows))
        row->setActive(m_isActive && m_isActive(row->item()));
}

void SidebarSectionView::pinFiles(int index, const QList<QUrl> &urls, SidebarRowDrop::Edge edge)
{
    const QList<QUrl> candidates = newPinCandidates(urls);
    if (candidates.isEmpty())
        return;
    // Both neighbours are read before anything is pinned, and no member is read after that. On the
    // last of 4 rows, index + 1 is 4, so there is no next item.
    std::optional<QUrl> next;
    if (index + 1 < m_section.items.size())
        next = m_section.items.at(index + 1).url;
    const QUrl target = m_section.items.at(index).url;
    pinDroppedURLs(candidates);
    placeDroppedPins(candidates, edge, next, target);
}

bool SidebarSectionView::eventFilter(QObject *watched, QEvent *event)
{
    auto *row = qobject_cast<SidebarRow *>(watched);
    if (!row)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton) {
            m_pressed = true;
            m_pressPosition = mouse->position().toPoint();
        }
        return false;
    }
    case QEvent::MouseMove: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        // The distance is the sum of both axes: 6 px across and 5 px down make 11, enough for a
        // start distance of 10.
        if (!m_pressed || !(mouse->buttons() & Qt::LeftButton)
            || (mouse->position().toPoint() - m_pressPosition).manhattanLength() < QApplication::startDragDistance())
            return false;
        // Cleared before asking whether the row can be dragged, so a long move on a fixed row also
        // keeps the release from counting as a click.
        m_pressed = false;
        if (!m_reorderable || !row->item().id.startsWith(QLatin1String("pin:")))
            return false;
        auto *data = new QMimeData;
        data->setUrls({PinnedItemsService::favoriteURL(row->item().url)});
        QDrag drag(row);
        drag.setMimeData(data);
        drag.setPixmap(row->grab());
        // The pixmap is the whole row and the press was in row coordinates, so the image stays
        // under the pointer where it was grabbed.
        drag.setHotSpot(m_pressPosition);
        drag.exec(Qt::MoveAction);
        return true;
    }
    case QEvent::MouseButtonRelease: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::MiddleButton && row->rect().contains(mouse->position().toPoint())) {
            // A middle click opens the place in a new tab, as in the file views.
            if (const std::optional<QUrl> location = sidebarRowNewTabLocation(row->item())) {
                m_app.addTab(*location);
                return true;
            }
            return false;
        }
        // Worked out before m_pressed is cleared, and kept in a local so that nothing of this view
        // is read once m_onSelect() has returned.
        const bool click = m_pressed && mouse->button() == Qt::LeftButton && row->rect().contains(mouse->position().toPoint());
        m_pressed = false;
        if (click && m_onSelect)
            m_onSelect(row->item());
        return click;
    }
    case QEvent::ContextMenu: {
        auto *request = static_cast<QContextMenuEvent *>(event);
        if (std::unique_ptr<QMenu> menu = sidebarRowMenu(row->item(), m_app, sidebarMenuParent(row))) {
            // Nothing of the row or the section is touched afterwards: both may be gone.
            execSidebarMenu(std::move(menu), request->globalPos());
            return true;
        }
        return false;
    }
    default: return false;
    }
}

} // namespace wf
