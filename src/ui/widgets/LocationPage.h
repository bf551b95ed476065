#pragma once

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

class QString;

namespace wf {

class BrowserState;

/// Lays `page` out with `title` alone in its centre (object name "pageTitle"). GUI thread only.
void showPageTitle(QWidget *page, const QString &title);

/// A pane's page of its own (not a folder's listing), headed by the title of the pane's
/// location, which the page lays its content out around.
class LocationPage : public QWidget
{
    Q_OBJECT
public:
    LocationPage(BrowserState *state, const QString &objectName, QWidget *parent);

    BrowserState *state() const;

private:
    QPointer<BrowserState> m_state;
};

} // namespace wf
