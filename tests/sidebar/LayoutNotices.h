/*
 * Registers an observer with the shared notification center on construction and removes it on
 * destruction, so the public count covers just the notices posted in between.
 */
#pragma once

#include "platform/NotificationCenter.h"
#include "sidebar/SidebarSections.h"

#include <QtCore/QObject>

namespace wf::test {

/// Counts "Wrenfold.sidebarLayoutDidChange" while it lives.
class LayoutNotices
{
public:
    LayoutNotices()
    {
        m_id = platform::NotificationCenter::shared().addObserver(QLatin1String(kSidebarLayoutDidChange), &m_context,
                                                                  [this](const platform::Notification &) { ++count; });
    }
    ~LayoutNotices() { platform::NotificationCenter::shared().removeObserver(m_id); }
    // Not copyable: the observer's callback holds this object's address, and a copy would remove
    // the same id again.
    LayoutNotices(const LayoutNotices &) = delete;
    LayoutNotices &operator=(const LayoutNotices &) = delete;
    int count = 0;

private:
    QObject m_context;
    platform::NotificationCenter::ObserverId m_id = 0;
};

} // namespace wf::test
