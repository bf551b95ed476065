#pragma once

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

namespace wf {

class AppState;
class BrowserState;

/// Two panes of a window compared side by side, with a gutter between the two lists.
/// GUI thread only.
// TODO(stand-in): the comparison bar, the two listings with their statuses, the ribbons and
// the copies; it names the two folders compared
class ComparisonView : public QWidget
{
    Q_OBJECT
public:
    ComparisonView(BrowserState *left, BrowserState *right, AppState *app, double gutter, QWidget *parent = nullptr);

    BrowserState *left() const;
    BrowserState *right() const;
    double gutter() const { return m_gutter; }

private:
    QPointer<BrowserState> m_left;
    QPointer<BrowserState> m_right;
    QPointer<AppState> m_app;
    double m_gutter;
};

} // namespace wf
