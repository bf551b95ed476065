#pragma once

#include "network/widgets/NetworkShareParts.h"

#include <QtWidgets/QAbstractButton>

namespace wf {

class NetworkEjectButton;
class NetworkShareMenuButton;
class SmallSpinner;

/// What a share's tile and row have in common: the share's parts, its object and accessible
/// names, a click that opens or connects it, Return and Space for the click, and its menu by
/// the Menu key, Shift+F10 or a right click.
class NetworkShareButton : public QAbstractButton
{
    Q_OBJECT
public:
    const NetworkShareParts &parts() const { return m_parts; }

protected:
    NetworkShareButton(NetworkShareParts parts, QWidget *parent);
    void showMenu(const QPoint &globalPosition);
    void contextMenuEvent(QContextMenuEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

    NetworkShareParts m_parts;
};

/// One share of the selected computer as a tile: its drive symbol (a spinner while it
/// connects), its name on one line and its size text, an eject button while mounted (a blank
/// of its size otherwise, so tiles line up) and a "…" menu in the top corner. 150 px high. A
/// click, Return or Space opens or connects it; the Menu key or a right click opens its menu.
/// Names come from the network and are drawn as plain text, elided. GUI thread.
class NetworkShareTile : public NetworkShareButton
{
    Q_OBJECT
public:
    static constexpr int kHeight = 150;
    static constexpr int kPadding = 10;

    explicit NetworkShareTile(NetworkShareParts parts, QWidget *parent = nullptr);

    QSize sizeHint() const override { return {200, kHeight}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    NetworkEjectButton *m_eject = nullptr;
    NetworkShareMenuButton *m_menu = nullptr;
    SmallSpinner *m_spinner = nullptr;
};

/// One share as a row of the List view: a 12 px symbol (a mini spinner while it connects), its
/// name and size text, a "…" button that shows only while hovered yet keeps its place, and the
/// eject button at 0.45 (1 while hovered). 28 px high. The same clicks, keys and menu as the
/// tile. GUI thread.
class NetworkShareRow : public NetworkShareButton
{
    Q_OBJECT
public:
    static constexpr int kHeight = 28;

    explicit NetworkShareRow(NetworkShareParts parts, QWidget *parent = nullptr);

    NetworkShareMenuButton *menuButton() const { return m_menu; }
    QSize sizeHint() const override { return {400, kHeight}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    NetworkEjectButton *m_eject = nullptr;
    NetworkShareMenuButton *m_menu = nullptr;
    SmallSpinner *m_spinner = nullptr;
};

} // namespace wf
