#pragma once

#include <QtCore/QMargins>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QRect>
#include <QtCore/QUuid>

#include <optional>

class QWidget;

namespace wf {

class PaneHost;

/// What a browser window learns about its own top-level window. Windows keep the decorations
/// the window manager draws: no title-bar styling and no key-view loop here.
class WindowAccessor
{
public:
    /// Feeds the window registry from the top-level widget it watches and gives the window its
    /// frame. The first time the window is shown while it holds no entry id it registers it
    /// (and keeps the id), gives it a 480 × 360 minimum and its frame (the remembered one or
    /// the default, cascaded from the most recently focused other visible browser window and,
    /// past the right or bottom edge, put at the visible area's corner title bar first) and
    /// reports the content width. The entry is stamped when the window becomes active and
    /// removed when it closes (a close the widget refused keeps it); the stamp and the removal
    /// run at the next event-loop turn, so the entry outlives the close by one turn. A closing
    /// window also cancels its workspace sync, syncs an auto-syncing workspace and gives up the
    /// tab session. Moves and resizes are saved from 0.25 s after the first show; every resize
    /// reports the content width. A window already full screen when shown keeps its size.
    /// A child of the watched widget. GUI thread only.
    class TrackingView : public QObject
    {
    public:
        TrackingView(QWidget *topLevel, PaneHost *appState);

        std::optional<QUuid> entryID() const { return m_entryID; }
        /// The first 0.25 s are over: frames are saved from now on.
        bool sizingSettled() const { return m_sizingSettled; }

        /// Whether windows may place themselves: false on Wayland, where only sizes are
        /// restored and nothing cascades or clamps.
        static bool positionsSupported();
        /// Replaces the platform probe; none puts it back.
        static void setPositionsSupportedForTesting(std::optional<bool> supported);
        /// The frame a new window is given as it shows (the stored one, else the default on the
        /// primary screen) before any cascade, which moves it but keeps its size; none without
        /// a primary screen.
        static std::optional<QRect> restoredFrame();

    protected:
        bool eventFilter(QObject *watched, QEvent *event) override;

    private:
        void attach();
        /// Keeps the window's minimum within its screen's visible frame, whichever screen it is on.
        void followScreen();
        void applyMinimum();
        void applyFrame();
        void replaceClampedFrame();
        void reapplyFrame();
        void saveFrame();
        void reportContentWidth();
        void closed();

        QWidget *m_topLevel;
        QPointer<PaneHost> m_appState;
        std::optional<QUuid> m_entryID;
        bool m_sizingSettled = false;
        std::optional<QRect> m_appliedFrame; ///< the frame sizing gave the window, for the re-apply
        std::optional<QRect> m_clampedTo;    ///< the visible frame whose corner took the window
        QMargins m_clampMargins;             ///< the decorations that corner was worked out with
        QMetaObject::Connection m_screenWatch; ///< to the present screen's visible frame
    };
};

} // namespace wf
