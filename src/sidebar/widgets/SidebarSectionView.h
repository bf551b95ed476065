#pragma once

#include "sidebar/SidebarSections.h"
#include "sidebar/widgets/CollapsibleSidebarSection.h"

#include <QtCore/QList>
#include <QtWidgets/QWidget>

#include <functional>

namespace wf {

class AppState;
class SidebarRow;

/// One section of the sidebar model as rows: a CollapsibleSidebarSection with a SidebarRow per
/// item, 1 px apart. A click on a row selects it (the column opens it); a pinned row takes a
/// dragged favourite before itself and is itself dragged to reorder (unless `reorderable` is
/// off, as in the icon rail); in Favorites every row pins dropped files at its edge; rows of
/// favourites, saved searches, servers and places have their menus (sidebarRowMenu()), and a
/// middle click opens a row's place in a new tab (sidebarRowNewTabLocation()). Row i of n
/// forwards section drags to the section's top edge when i < n / 2, else to its bottom edge.
/// GUI thread only.
class SidebarSectionView : public QWidget
{
    Q_OBJECT
public:
    using IsActive = std::function<bool(const SidebarItem &)>;
    using Select = std::function<void(const SidebarItem &)>;

    SidebarSectionView(AppState &app, const SidebarSection &section, IsActive isActive, Select onSelect,
                       CollapsibleSidebarSection::ReorderDrop onReorderDrop, bool reorderable = true,
                       QWidget *parent = nullptr);

    /// The frame: header, collapse, section drops.
    CollapsibleSidebarSection *frame() const { return m_frame; }
    const SidebarSection &section() const { return m_section; }
    const QList<SidebarRow *> &rows() const { return m_rows; }
    /// Re-asks which row is active (after the window's selection changed).
    void refreshActive();

    /// The edge a section drag over row `index` of `count` lands on.
    static SidebarRowDrop::Edge rowSectionEdge(int index, int count);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *makeRows(const std::optional<SectionDropProxy> &proxy);
    void pinFiles(int index, const QList<QUrl> &urls, SidebarRowDrop::Edge edge);

    AppState &m_app;
    SidebarSection m_section;
    IsActive m_isActive;
    Select m_onSelect;
    bool m_reorderable;
    CollapsibleSidebarSection *m_frame = nullptr;
    QList<SidebarRow *> m_rows;
    QPoint m_pressPosition;
    bool m_pressed = false;
};

} // namespace wf
