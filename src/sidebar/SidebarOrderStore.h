#pragma once

#include <QtCore/QObject>
#include <QtCore/QStringList>

namespace wf {

/// The order of the sidebar's sections, one for the whole app. The order may hold ids no
/// section has at the moment, lack some, or hold one twice: nothing normalises it.
/// GUI thread only.
// TODO(stand-in): kept in memory only; stored under "Wrenfold.Sidebar.sectionOrder.v1", moving
// one section and merging the order with the sections present come with the sidebar model
class SidebarOrderStore : public QObject
{
    Q_OBJECT
public:
    /// Starts with knownSections().
    explicit SidebarOrderStore(QObject *parent = nullptr);
    static SidebarOrderStore &shared();

    /// The ten section ids the sidebar knows, in their default order.
    static QStringList knownSections();

    const QStringList &order() const { return m_order; }
    /// Replaces the order with the known ids of `order`, in its order, duplicates kept. A
    /// result equal to the order in force changes nothing and announces nothing; otherwise
    /// the change is announced with "Wrenfold.sidebarLayoutDidChange".
    void setOrder(const QStringList &order);

Q_SIGNALS:
    void orderChanged();

private:
    QStringList m_order;
};

} // namespace wf
