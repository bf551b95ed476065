#pragma once

#include "ui/widgets/FloatingSurface.h"

#include <QtCore/QUrl>
#include <QtGui/QPixmap>
#include <QtWidgets/QWidget>

#include <functional>
#include <optional>

class QVBoxLayout;

namespace wf {

class DrawerService;
class HuggingScroll;

/// One row of the Drawer's places tree, 26 px high: the disclosure (a chevron turned down
/// while unfolded; only room for one when the folder has no subfolders), a 16 px icon and the
/// name. Selected: the selection fill and semibold on-accent text; hovered: the text colour at
/// 7 %; keyed (the keyboard highlight): a 1.5 px ring, on-accent at 70 % on a selected row,
/// else the accent. A click anywhere chooses the row; on the disclosure it only toggles.
///
/// Reads to a screen reader as one button named by the row, selected while selected, with the
/// default action "choose" and the action "Unfold". Object name "drawer.treeRow". GUI thread.
class DrawerTreeRow : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kHeight = 26;
    static constexpr int kIndent = 14;

    struct Look {
        QString name;
        QPixmap icon;
        int depth = 0;
        std::optional<bool> unfolds; ///< none: no disclosure; false: folded; true: unfolded
        bool selected = false;
        bool keyed = false;
    };

    DrawerTreeRow(const QUrl &url, QWidget *parent = nullptr);

    const QUrl &url() const { return m_url; }
    const Look &look() const { return m_look; }
    void setLook(const Look &look);
    void setKeyed(bool keyed);
    void setActions(std::function<void()> toggle, std::function<void()> choose);
    void toggle();
    void choose();
    bool isHovered() const { return m_hovered; }

    /// Where the disclosure sits, and where the row's content begins.
    QRect disclosureRect() const;
    int leadingPadding() const { return m_look.depth * kIndent + 2; }
    /// The ring's colour now; transparent while not keyed.
    QColor ringColor() const;

    static QString unfoldActionName();
    QSize sizeHint() const override { return {200, kHeight}; }

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QUrl m_url;
    Look m_look;
    bool m_hovered = false;
    bool m_pressedOnDisclosure = false;
    std::function<void()> m_toggle;
    std::function<void()> m_choose;
};

/// The tree of places on a radius-24 card as tall as its rows: Recents, then each place with
/// its unfolded subfolders one level deeper each. The keyboard highlight is kept in view,
/// except as it was when the card first showed. GUI thread.
class DrawerTreeModule : public SolidSurface
{
    Q_OBJECT
public:
    explicit DrawerTreeModule(DrawerService &drawer, QWidget *parent = nullptr);

    QList<DrawerTreeRow *> rows() const { return m_rows; }
    DrawerTreeRow *row(const QUrl &url) const;
    HuggingScroll *scroll() const { return m_scroll; }

private:
    void watchTree();
    void rebuild();
    void appendGroup(const QUrl &url, int depth);
    void followHighlight();

    DrawerService &m_drawer;
    QWidget *m_content;
    QVBoxLayout *m_stack;
    HuggingScroll *m_scroll;
    QList<DrawerTreeRow *> m_rows;
    QList<QMetaObject::Connection> m_treeConnections;
};

} // namespace wf
