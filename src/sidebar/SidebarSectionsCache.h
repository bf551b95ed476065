#pragma once

#include "SidebarSections.h"

#include <QtCore/QObject>

namespace wf {

/// The built sidebar sections that the sidebar views draw, one instance for the process.
///
/// GUI thread only. Every assignment to `sections` is one observed change: sectionsChanged()
/// is emitted once per setSections() call, so that views redraw after each rebuild.
class SidebarSectionsCache : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QList<wf::SidebarSection> sections READ sections WRITE setSections NOTIFY sectionsChanged)
public:
    static SidebarSectionsCache &shared();

    QList<SidebarSection> sections() const { return m_sections; }
    void setSections(const QList<SidebarSection> &sections);

Q_SIGNALS:
    void sectionsChanged();

private:
    explicit SidebarSectionsCache(QObject *parent = nullptr);
    QList<SidebarSection> m_sections;
};

} // namespace wf
