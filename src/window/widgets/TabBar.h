#pragma once

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

namespace wf {

class AppState;

/// The window's tabs. GUI thread only.
// TODO(stand-in): the tab strip's layout, groups, drags and menus; one plain button per tab
// that makes it active
class TabBar : public QWidget
{
    Q_OBJECT
public:
    explicit TabBar(AppState *app, QWidget *parent = nullptr);

private:
    void rebuild();

    QPointer<AppState> m_app;
    QList<QMetaObject::Connection> m_watches;
};

} // namespace wf
