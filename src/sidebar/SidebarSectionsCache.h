#pragma once

#include "SidebarSections.h"

#include "platform/NotificationCenter.h"

#include <QtCore/QObject>

namespace wf {

/// The built sidebar sections that the sidebar views of every window draw, one instance for
/// the process.
///
/// GUI thread only. It is made with a full build, so no reader sees it empty. It rebuilds
/// itself after every mount, unmount, change of the cloud providers and change of the
/// connected devices: one rebuild per notice, on the next turn of the event loop after the
/// notice was delivered, and none once the cache is gone. Whoever else changes what the
/// sidebar shows assigns a fresh build. Every assignment to `sections` is one observed change:
/// sectionsChanged() is emitted once per setSections() call, also for an equal list.
class SidebarSectionsCache : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QList<wf::SidebarSection> sections READ sections WRITE setSections NOTIFY sectionsChanged)
public:
    /// The shared cache, made on first use.
    static SidebarSectionsCache &shared();

    /// A cache of its own, built and observing like the shared one (tests).
    explicit SidebarSectionsCache(QObject *parent = nullptr);
    ~SidebarSectionsCache() override;

    QList<SidebarSection> sections() const { return m_sections; }
    void setSections(const QList<SidebarSection> &sections);

Q_SIGNALS:
    void sectionsChanged();

private:
    QList<SidebarSection> m_sections;
    QList<platform::NotificationCenter::ObserverId> m_observers;
};

} // namespace wf
