/*
 * Presents the icon grid to screen readers as one flat list, translating between a child index and
 * a section header or tile position. Qt reaches the list interface through the factory that
 * install() registers, and the list makes its children on demand and caches their ids by index. A
 * child stores only a position and reads the view's model, selection and callbacks at each
 * question, so its answers follow the view. The cache relies on indexes keeping their meaning, so
 * a reload has to go through reset(), which empties it before announcing the change.
 */
#include "views/widgets/GridAccessibility.h"

#include "browser/BrowserState.h"
#include "platform/CountedText.h"
#include "ui/widgets/ItemViewAccessibility.h"
#include "views/FileCollectionItem.h"
#include "views/FileGridSectionHeader.h"
#include "views/ListingName.h"
#include "views/widgets/BackgroundContextCollectionView.h"
#include "window/widgets/SelectionActionPillView.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QHash>
#include <QtCore/QLocale>
#include <QtCore/QPointer>
#include <QtGui/QAccessible>
#include <QtWidgets/QAccessibleWidget>

#include <variant>

namespace wf {

namespace {

/// A child of the grid: a tile, or the header of a section.
using Element = std::variant<GridIndexPath, int>;

int sectionCount(const BackgroundContextCollectionView &view)
{
    return view.model() ? view.model()->rowCount() : 0;
}

// Tiles are the child rows of a section's top-level row. The model must be set; the loops here
// ensure that by running only up to sectionCount(), which is 0 without one.
int tileCount(const BackgroundContextCollectionView &view, int section)
{
    return view.model()->rowCount(view.model()->index(section, 0));
}

// A section counts as headed only when the view has a header callback and that callback gives a
// kind. All index arithmetic here uses this one test, so both directions agree on where headers
// sit.
bool hasHeader(const BackgroundContextCollectionView &view, int section)
{
    return view.sectionHeader && view.sectionHeader(section).kind.has_value();
}

// Two headed sections with 3 and 2 tiles give (1 + 3) + (1 + 2) = 7 children: header 0, tiles 1 to
// 3, header 4, tiles 5 and 6.
int childCount(const BackgroundContextCollectionView &view)
{
    int count = 0;
    for (int section = 0; section < sectionCount(view); ++section)
        count += (hasHeader(view, section) ? 1 : 0) + tileCount(view, section);
    return count;
}

/// The element at a child index; O(sections).
std::optional<Element> elementAt(const BackgroundContextCollectionView &view, int index)
{
    // A negative index would otherwise pass the "index < tiles" test below and yield a tile with a
    // negative item.
    if (index < 0)
        return std::nullopt;
    // Each pass takes the section's children off the index until it falls inside one. With headed
    // sections of 3 and 2 tiles, index 5 loses 1 and 3, then 1 for the second header, leaving 0:
    // the first tile of section 1.
    for (int section = 0; section < sectionCount(view); ++section) {
        if (hasHeader(view, section)) {
            if (index == 0)
                return Element(section);
            --index;
        }
        const int tiles = tileCount(view, section);
        if (index < tiles)
            return Element(GridIndexPath{section, index});
        index -= tiles;
    }
    return std::nullopt;
}

// The inverse of elementAt(): children of the earlier sections, plus the target's own header if it
// has one, plus the item. For tile 0 of section 1 after a headed section of 3 tiles, that is 4 + 1
// + 0 = 5.
int indexOfElement(const BackgroundContextCollectionView &view, const Element &element)
{
    int index = 0;
    const int target = std::holds_alternative<int>(element) ? std::get<int>(element) : std::get<GridIndexPath>(element).section;
    for (int section = 0; section < target; ++section)
        index += (hasHeader(view, section) ? 1 : 0) + tileCount(view, section);
    if (std::holds_alternative<int>(element))
        return index;
    return index + (hasHeader(view, target) ? 1 : 0) + std::get<GridIndexPath>(element).item;
}

// The kind is dereferenced unchecked, so callers must have established that the section has a
// header; text() does so through isValid().
QString headerLabel(const FileGridSectionHeader &header)
{
    const QString state = header.collapsed ? QCoreApplication::translate("GridAccessibility", "collapsed")
                                           : QCoreApplication::translate("GridAccessibility", "expanded");
    if (!header.showCounts || header.countText.isEmpty())
        return QCoreApplication::translate("GridAccessibility", "%1, %2").arg(title(*header.kind), state);
    // The count is filled in first, and both names then go in through a single arg() call, so a
    // "%2" inside the title is not taken for a placeholder.
    return platform::countedText("GridAccessibility", "%1, %n items, %2", "%1, 1 item, %2", header.countText.toInt())
        .arg(title(*header.kind), state);
}

class GridAccessible;

/// One child, a tile or a header, known by its element; it asks the view each time.
class GridChildAccessible : public ItemViewAccessibility::ItemAccessible<BackgroundContextCollectionView>, public QAccessibleActionInterface
{
public:
    GridChildAccessible(BackgroundContextCollectionView *view, Element element)
        : ItemAccessible(view)
        , m_element(element)
    {
    }

    // A child can outlive the row it stands for, so validity is worked out anew each time. The
    // other methods test it before they use the position.
    bool isValid() const override { return m_view && present(); }

    QAccessible::Role role() const override { return isTile() ? QAccessible::ListItem : QAccessible::Button; }

    QString text(QAccessible::Text kind) const override
    {
        if (!isValid())
            return {};
        if (!isTile()) {
            if (kind != QAccessible::Name)
                return {};
            return headerLabel(m_view->sectionHeader(std::get<int>(m_element)));
        }
        const QModelIndex index = m_view->indexOf(std::get<GridIndexPath>(m_element));
        switch (kind) {
        case QAccessible::Name:
            return index.data(Qt::DisplayRole).toString();
        case QAccessible::Description:
            return informationLine(index).value_or(QString());
        default:
            return {};
        }
    }

    QRect rect() const override
    {
        if (!isValid())
            return {};
        const QRect local = isTile() ? m_view->visualRect(m_view->indexOf(std::get<GridIndexPath>(m_element)))
                                     : m_view->visualRect(m_view->model()->index(std::get<int>(m_element), 0));
        // visualRect() is in viewport coordinates, while accessibility rectangles are in screen
        // coordinates. Only the corner needs mapping; the size carries over.
        return QRect(m_view->viewport()->mapToGlobal(local.topLeft()), local.size());
    }

    QAccessible::State state() const override
    {
        QAccessible::State state;
        if (!isValid()) {
            state.invalid = true;
            return state;
        }
        const QRect local = isTile() ? m_view->visualRect(m_view->indexOf(std::get<GridIndexPath>(m_element)))
                                     : m_view->visualRect(m_view->model()->index(std::get<int>(m_element), 0));
        // A child scrolled out of the viewport remains valid and is merely flagged, so a reader
        // can still list it and ask for its name.
        if (!local.intersects(m_view->viewport()->rect())) {
            state.invisible = true;
            state.offscreen = true;
        }
        if (!isTile())
            return state;
        const QModelIndex index = m_view->indexOf(std::get<GridIndexPath>(m_element));
        state.selectable = true;
        state.focusable = true;
        state.selected = m_view->selectionModel() && m_view->selectionModel()->isSelected(index);
        // Focus belongs to a tile only while the view itself has keyboard focus, and the current
        // tile is matched by URL, not by position.
        state.focused = m_view->hasFocus() && m_view->currentURL() == index.data(BackgroundContextCollectionView::UrlRole).toUrl();
        return state;
    }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        // The cast matters: this class has two bases, and the caller reads the returned void
        // pointer as the action interface, so it must point at that base. Tiles offer no actions.
        if (type == QAccessible::ActionInterface && !isTile())
            return static_cast<QAccessibleActionInterface *>(this);
        return nullptr;
    }

    QStringList actionNames() const override { return isTile() ? QStringList() : QStringList{pressAction()}; }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }
    void doAction(const QString &action) override
    {
        if (isValid() && !isTile() && action == pressAction() && m_view->onHeaderClick)
            m_view->onHeaderClick(std::get<int>(m_element));
    }

    const Element &element() const { return m_element; }

private:
    bool isTile() const { return std::holds_alternative<GridIndexPath>(m_element); }
    // Checks upper bounds only, since elementAt() never produces negative positions. The section
    // is tested first because tileCount() needs an existing one.
    bool present() const
    {
        if (isTile()) {
            const GridIndexPath &path = std::get<GridIndexPath>(m_element);
            return path.section < sectionCount(*m_view) && path.item < tileCount(*m_view, path.section);
        }
        const int section = std::get<int>(m_element);
        return section < sectionCount(*m_view) && hasHeader(*m_view, section);
    }

    /// The tile's information line: its record's when one is kept, else one filled for the
    /// question and thrown away.
    std::optional<QString> informationLine(const QModelIndex &index) const
    {
        const QUrl url = index.data(BackgroundContextCollectionView::UrlRole).toUrl();
        // A kept record is used only if it has a cell and its item still carries this tile's URL;
        // otherwise its line could describe another file. Failing that, a temporary record is
        // configured for the position.
        if (FileCollectionItem *kept = m_view->recordFor(url); kept && kept->gridCell && kept->fileItem && kept->fileItem->url == url)
            return kept->gridCell->informationLine();
        if (!m_view->configureItem)
            return std::nullopt;
        FileCollectionItem probe;
        m_view->configureItem(probe, std::get<GridIndexPath>(m_element));
        return probe.gridCell ? probe.gridCell->informationLine() : std::nullopt;
    }

    Element m_element;
};

/// The grid itself: a list whose children are made on demand and kept by index.
class GridAccessible : public QAccessibleWidget
{
public:
    explicit GridAccessible(BackgroundContextCollectionView *view)
        : QAccessibleWidget(view, QAccessible::List)
    {
    }
    ~GridAccessible() override { forget(); }

    BackgroundContextCollectionView *view() const { return static_cast<BackgroundContextCollectionView *>(widget()); }

    QString text(QAccessible::Text kind) const override
    {
        if (kind != QAccessible::Name)
            return QAccessibleWidget::text(kind);
        const BrowserState *state = view()->paneState();
        return state ? listingName(state->currentURL()) : QAccessibleWidget::text(kind);
    }

    /// The tiles and headers, then the pills floating over the grid.
    int childCount() const override { return wf::childCount(*view()) + int(pills().size()); }

    // Indexes past the tiles and headers belong to the pills: with 7 elements, index 7 is the
    // first pill. Pills use their own widget interfaces and are not cached here.
    QAccessibleInterface *child(int index) const override
    {
        if (const int elements = wf::childCount(*view()); index >= elements) {
            const QList<SelectionActionPillView *> shown = pills();
            return index - elements < shown.size() ? QAccessible::queryAccessibleInterface(shown.at(index - elements)) : nullptr;
        }
        // A cached child is returned without comparing its element to elementAt(), so the cache
        // must be emptied whenever indexes shift.
        if (const auto found = m_children.constFind(index); found != m_children.cend())
            if (QAccessibleInterface *made = QAccessible::accessibleInterface(*found); made && made->isValid())
                return made;
        const std::optional<Element> element = elementAt(*view(), index);
        if (!element)
            return nullptr;
        auto *made = new GridChildAccessible(view(), *element);
        // Registering hands the interface to Qt's registry and gives back an id. The list keeps
        // that id, not a pointer, and later removes the child through it.
        m_children.insert(index, QAccessible::registerAccessibleInterface(made));
        return made;
    }

    int indexOfChild(const QAccessibleInterface *child) const override
    {
        if (const auto *ours = dynamic_cast<const GridChildAccessible *>(child))
            return indexOfElement(*view(), ours->element());
        const qsizetype pill = child ? pills().indexOf(qobject_cast<SelectionActionPillView *>(child->object())) : -1;
        return pill < 0 ? -1 : wf::childCount(*view()) + int(pill);
    }

    // Goes through child(), so a hit test and a walk by index hand out the same cached interface.
    // A point on neither a tile nor a header gives null.
    QAccessibleInterface *childAt(int x, int y) const override
    {
        const QPoint point = view()->viewport()->mapFromGlobal(QPoint(x, y));
        if (const std::optional<GridIndexPath> tile = view()->tileAt(point))
            return child(indexOfElement(*view(), *tile));
        if (const std::optional<int> header = view()->headerAt(point))
            return child(indexOfElement(*view(), *header));
        return nullptr;
    }

    /// Drops the children made so far.
    void forget()
    {
        // These children have no QObject whose destruction would remove them, so they must be
        // deleted explicitly through their ids.
        for (const QAccessible::Id id : std::as_const(m_children))
            QAccessible::deleteAccessibleInterface(id);
        m_children.clear();
    }
    int made() const { return int(m_children.size()); }

private:
    QList<SelectionActionPillView *> pills() const { return SelectionActionPillView::shownOver(view()); }

    // Mutable because child() is const in Qt's interface yet fills the cache.
    mutable QHash<int, QAccessible::Id> m_children;
};

QAccessibleInterface *gridAccessible(const QString &className, QObject *object)
{
    // Qt tries a widget's class name and then its base classes' names, so an exact match also
    // serves subclasses. Null leaves the object to other factories.
    if (className == QLatin1String(BackgroundContextCollectionView::staticMetaObject.className()))
        return new GridAccessible(static_cast<BackgroundContextCollectionView *>(object));
    return nullptr;
}

/// The view's interface (Qt keeps one per widget).
GridAccessible *existing(BackgroundContextCollectionView *view)
{
    if (!view)
        return nullptr;
    // The query creates the interface if the view has none yet, so this is more than a lookup. The
    // cast gives null for an interface of another type.
    return dynamic_cast<GridAccessible *>(QAccessible::queryAccessibleInterface(view));
}

} // namespace

namespace GridAccessibility {

void install()
{
    static const bool installed = [] {
        QAccessible::installFactory(gridAccessible);
        return true;
    }();
    Q_UNUSED(installed);
}

void reset(BackgroundContextCollectionView *view)
{
    GridAccessible *grid = existing(view);
    if (!grid)
        return;
    // Children go before the event is sent, so a reader that responds by asking for them gets new
    // ones.
    grid->forget();
    QAccessibleTableModelChangeEvent event(view, QAccessibleTableModelChangeEvent::ModelReset);
    QAccessible::updateAccessibility(&event);
}

void currentChanged(BackgroundContextCollectionView *view, const GridIndexPath &tile)
{
    if (!existing(view))
        return;
    QAccessibleEvent event(view, QAccessible::Focus);
    // Qt resolves this number through the list's child(), so it must count headers as well as
    // tiles.
    event.setChild(indexOfElement(*view, tile));
    QAccessible::updateAccessibility(&event);
}

void selectionChanged(BackgroundContextCollectionView *view)
{
    if (!existing(view))
        return;
    // No child is named; tiles read their selected state from the selection model when asked.
    QAccessibleEvent event(view, QAccessible::Selection);
    QAccessible::updateAccessibility(&event);
}

int madeChildren(BackgroundContextCollectionView *view)
{
    GridAccessible *grid = existing(view);
    return grid ? grid->made() : 0;
}

} // namespace GridAccessibility

} // namespace wf
