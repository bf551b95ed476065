#pragma once

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QUrl>

namespace wf {

class AppState;
class BrowserState;

/// Follows where a window's active pane is (AppState::activeBrowser(): the focused pane of a
/// split, else the active tab, or its server companion while that side has the focus): a tab
/// switch, a change of the tabs or panes, a move of the focus between panes and the active
/// pane's navigation each emit changed(). GUI thread only.
class ActivePaneLocation : public QObject
{
    Q_OBJECT
public:
    explicit ActivePaneLocation(AppState *app, QObject *parent = nullptr);

    /// The active pane's location; empty without a window state or a pane.
    QUrl url() const;
    /// The active pane; none without a window state or a pane.
    BrowserState *pane() const;

Q_SIGNALS:
    void changed();
    /// Another pane became the active one (emitted before changed()).
    void paneChanged();

private:
    void follow();
    void watchSlots();

    QPointer<AppState> m_app;
    QPointer<BrowserState> m_followed;
    QPointer<BrowserState> m_base; ///< the focused slot's pane or the active tab
    QList<QMetaObject::Connection> m_watches;     ///< the followed and base panes'
    QList<QMetaObject::Connection> m_slotWatches; ///< the pane slots'
};

} // namespace wf
