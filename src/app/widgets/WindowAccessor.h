#pragma once

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QUuid>

#include <optional>

class QWidget;

namespace wf {

class PaneHost;

/// What a browser window learns about its own top-level window.
// TODO(stand-in): the window frame, its title bar and the window's close handling; only the
// tracking of the registry is here
class WindowAccessor
{
public:
    /// Feeds the window registry from the top-level widget it watches: registers the window
    /// the first time it is shown while it holds no entry id (and keeps the id), stamps the
    /// entry when the window becomes active and removes it when the window closes (a close the
    /// widget refused keeps it). The stamp and the removal run at the next event-loop turn, so
    /// the entry outlives the close by one turn. A child of the watched widget. GUI thread only.
    class TrackingView : public QObject
    {
    public:
        TrackingView(QWidget *topLevel, PaneHost *appState);

        std::optional<QUuid> entryID() const { return m_entryID; }

    protected:
        bool eventFilter(QObject *watched, QEvent *event) override;

    private:
        QWidget *m_topLevel;
        QPointer<PaneHost> m_appState;
        std::optional<QUuid> m_entryID;
    };
};

} // namespace wf
