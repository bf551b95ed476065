#pragma once

#include <QtWidgets/QWidget>

class QToolButton;

namespace wf {

class ActivePaneLocation;
class AppState;
class WindowDragArea;

/// The title strip of the merged title row: the active pane's folder name, which pops up the
/// folder's ancestors (FolderAncestorMenu) and moves the pane to the one picked, over an area
/// that moves the window like a title bar. The toolbar beside it in the same row carries Back,
/// Start and Forward and the address bar, so the strip repeats none of them. GUI thread only.
class TitleRowStrip : public QWidget
{
    Q_OBJECT
public:
    explicit TitleRowStrip(AppState *app, QWidget *parent = nullptr);

    /// The strip's one width, whatever the name: the toolbar beside it keeps the rest of the
    /// row, so that its rows follow the window's width and never the folder shown.
    static constexpr int fixedWidth = 180;

    /// The whole name; the button shows it shortened in the middle when it is longer than the strip.
    QString title() const;
    /// The folder name as a button; disabled where the location has no ancestors.
    QToolButton *locationButton() const { return m_title; }
    WindowDragArea *dragArea() const { return m_dragArea; }

    /// The name's action: the ancestors of the active pane's location in a pop-up menu.
    void showLocationMenu();

private:
    void showTitle();
    void elideTitle();

    ActivePaneLocation *m_location;
    QToolButton *m_title;
    WindowDragArea *m_dragArea;
    QString m_fullTitle;
};

} // namespace wf
