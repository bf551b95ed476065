#pragma once

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QUrl>

namespace wf {

class AppState;
class BrowserState;

/// Follows where a window's active tab is: a tab switch, a change of the tabs and the active
/// tab's navigation each emit changed() once. GUI thread only.
class ActiveTabLocation : public QObject
{
    Q_OBJECT
public:
    explicit ActiveTabLocation(AppState *app, QObject *parent = nullptr);

    /// The active tab's location; empty without a window state or a tab.
    QUrl url() const;

Q_SIGNALS:
    void changed();

private:
    void follow();

    QPointer<AppState> m_app;
    QPointer<BrowserState> m_followed;
    QMetaObject::Connection m_watch;
};

} // namespace wf
