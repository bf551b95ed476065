#pragma once

#include <QtWidgets/QWidget>

namespace wf {

class WindowRegistry;

/// The window and tab switcher ("Switch Window"). GUI thread only.
// TODO(stand-in): the list of windows and tabs, the search field and choosing a row
class SwitcherView : public QWidget
{
    Q_OBJECT
public:
    explicit SwitcherView(WindowRegistry &registry, QWidget *parent = nullptr);

    WindowRegistry &registry() const { return m_registry; }
    QString query;
    int selectedIndex = 0;
    bool searchFocused = false;

private:
    WindowRegistry &m_registry;
};

} // namespace wf
