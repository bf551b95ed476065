#pragma once

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

class QString;

namespace wf {

class BrowserState;

/// Lays `page` out with `title` alone in its centre (object name "standInTitle"): what a page
/// shows until it is built. GUI thread only.
void showStandInTitle(QWidget *page, const QString &title);

/// A pane's page that is not built yet: it shows the title of the pane's location.
class StandInPage : public QWidget
{
    Q_OBJECT
public:
    StandInPage(BrowserState *state, const QString &objectName, QWidget *parent);

    BrowserState *state() const;

private:
    QPointer<BrowserState> m_state;
};

} // namespace wf
