#pragma once

#include <QtWidgets/QWidget>

class QLabel;

namespace wf {

class ActivePaneLocation;
class AppState;

/// The title of the merged title row: the active tab's folder name. GUI thread only.
// TODO(stand-in): the strip's navigation buttons and location menu
class TitleRowStrip : public QWidget
{
    Q_OBJECT
public:
    explicit TitleRowStrip(AppState *app, QWidget *parent = nullptr);

    QString title() const;

private:
    void showTitle();

    ActivePaneLocation *m_location;
    QLabel *m_title;
};

} // namespace wf
