#pragma once

#include <QtWidgets/QDialog>

class QVBoxLayout;

namespace wf {

/// A sheet of a window: a window-modal dialog with its title at the top and a Close button at
/// the bottom. Escape, the Close button and the window manager's close all reject it, so that
/// whoever opened it learns of every dismissal through finished(). Open it with open(); the
/// sheet's content goes in content(), between the title and the button. GUI thread.
class WindowSheet : public QDialog
{
    Q_OBJECT
public:
    WindowSheet(const QString &title, QWidget *parent);

protected:
    /// A sheet that draws its own header and buttons: content() is all of it, without margins,
    /// and nothing but Escape and the window manager dismisses it until it says so.
    struct OwnChrome {};
    WindowSheet(const QString &title, OwnChrome, QWidget *parent);

    QVBoxLayout *content() const { return m_content; }

protected:
    /// Fills the sheet with the theme's window colour, kept when the theme changes: for a sheet
    /// with its own chrome, which draws on that colour.
    void fillWithWindowStyle();

private:
    QVBoxLayout *m_content;
};

} // namespace wf
