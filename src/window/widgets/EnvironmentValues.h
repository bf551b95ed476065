#pragma once

#include "window/PaneMetrics.h"

#include <QtCore/QEvent>

class QWidget;

namespace wf {

/// Values that travel down the widget tree, so that widgets inside a pane adapt to where the
/// pane is shown without being handed the window's or the pane's state.
///
/// A value set on a widget applies to it and to every descendant; a read takes the value of
/// the nearest widget up the parentWidget() chain (itself included) that set it, else the
/// default. Setting a value that differs from the widget's own one sends one
/// EnvironmentChangeEvent to the widget and to every descendant whose value changed; setting
/// the same value again sends nothing. A widget reparented under a different value gets the
/// same event, and so do its descendants that take the value from above it. A reader repaints
/// or relayouts when the event arrives. GUI thread only.
class EnvironmentValues
{
public:
    enum class Key {
        paneChrome, ///< how much chrome the pane shows; default full
        miniLayout, ///< the pane is shown in the window's mini layout; default false
        treeBeside, ///< a folder tree is shown beside the pane; default false
        onBackdrop, ///< drawn on the window's backdrop surface; default false. The one flag themed surfaces read
    };

    static PaneChrome paneChrome(const QWidget *widget);
    static void setPaneChrome(QWidget *widget, PaneChrome chrome);

    static bool miniLayout(const QWidget *widget);
    static void setMiniLayout(QWidget *widget, bool mini);

    static bool treeBeside(const QWidget *widget);
    static void setTreeBeside(QWidget *widget, bool beside);
    /// Whether a pane's header and chips bar show: neither in the mini layout nor with the
    /// folder tree beside the pane.
    static bool showsPaneBars(const QWidget *widget) { return !miniLayout(widget) && !treeBeside(widget); }

    static bool onBackdrop(const QWidget *widget);
    static void setOnBackdrop(QWidget *widget, bool onBackdrop);
};

/// Sent to a widget whose environment value of key() has changed; read the new value from
/// EnvironmentValues.
class EnvironmentChangeEvent : public QEvent
{
public:
    explicit EnvironmentChangeEvent(EnvironmentValues::Key key);

    static QEvent::Type eventType();
    /// Whether `event` tells of a change of `key`.
    static bool isChangeOf(const QEvent *event, EnvironmentValues::Key key);
    EnvironmentValues::Key key() const { return m_key; }

private:
    EnvironmentValues::Key m_key;
};

} // namespace wf
