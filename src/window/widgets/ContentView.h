#pragma once

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

class QLabel;

namespace wf {

class ActiveTabLocation;
class AppState;

/// The content of a browser window. GUI thread only.
// TODO(stand-in): the sidebar, tab bar, toolbar, split panes, island and sheets; it shows the
// active tab's location as text
class ContentView : public QWidget
{
    Q_OBJECT
public:
    explicit ContentView(AppState *app, QWidget *parent = nullptr);

    AppState *app() const;
    /// "Wrenfold.settings.forceCompactLayout", read when the view is built.
    bool forceCompact() const { return m_forceCompact; }
    /// The location text shown.
    QString locationText() const;

private:
    void showLocation();

    QPointer<AppState> m_app;
    ActiveTabLocation *m_activeTab;
    QLabel *m_location;
    bool m_forceCompact;
    double m_titleRowHeight = 0;
    bool m_roomForMergedRow = false;
};

} // namespace wf
