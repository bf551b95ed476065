#pragma once

#include <QtCore/QPoint>
#include <QtWidgets/QAbstractButton>

#include <functional>
#include <optional>

class QVariantAnimation;

namespace wf {

/// The thin accent caret that marks where a dropped item lands: a capsule 26 px high that
/// widens to 3 px and turns opaque while active, and narrows to nothing while not, easing out
/// over 120 ms. GUI thread.
class InsertionBar : public QWidget
{
    Q_OBJECT
public:
    explicit InsertionBar(QWidget *parent = nullptr);

    bool isActive() const { return m_active; }
    void setActive(bool active);
    /// Where the caret stands in its animation: 0 hidden, 1 fully shown.
    qreal shownAmount() const { return m_amount; }

    static constexpr int kHeight = 26;
    static constexpr int kWidth = 3;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_active = false;
    qreal m_amount = 0;
    QVariantAnimation *m_animation;
};

/// What both kinds of chip share: an item of an action layout editor that carries its id as
/// plain text when dragged, hands its keys and its context menu to its editor, and eases its
/// hover look in over 120 ms. A mouse click does nothing; the keys and assistive tools act
/// through the editor. GUI thread.
class ActionLayoutChip : public QAbstractButton
{
    Q_OBJECT
public:
    ActionLayoutChip(const QString &id, const QString &symbol, const QString &label, QWidget *parent = nullptr);

    QString id() const { return m_id; }
    QString symbol() const { return m_symbol; }
    QString label() const { return m_label; }
    /// Whether the pointer is over it (never for a chip that does not react).
    bool isHovering() const { return m_hovering; }
    /// The hover look's progress: 0 at rest, 1 hot.
    qreal hotAmount() const { return m_hot; }

    /// Called for each key pressed on the chip; answers whether it was used.
    std::function<bool(ActionLayoutChip *, QKeyEvent *)> onKey;
    /// Called to open the chip's menu at a global position.
    std::function<void(ActionLayoutChip *, QPoint)> onMenu;
    /// Called around a drag started from the chip (true when it starts, false when it ended),
    /// so that the editor keeps the chip alive while the drag runs.
    std::function<void(bool)> onDragging;

protected:
    /// Whether the pointer's hovering counts.
    virtual bool reactsToPointer() const { return true; }

    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

    /// Whether it has the focus and got it by keyboard.
    bool showsFocusRing() const { return hasFocus() && m_keyboardFocus; }

private:
    void setHovering(bool hovering);

    QString m_id;
    QString m_symbol;
    QString m_label;
    bool m_hovering = false;
    bool m_keyboardFocus = false;
    qreal m_hot = 0;
    QVariantAnimation *m_hotAnimation;
    std::optional<QPoint> m_pressedAt;
};

/// One item of the row: an icon button of 32 × 28 px (radius 7, the symbol at 12 px) with
/// 4 px of gap before it, over which its InsertionBar stands. Hot it turns the accent (symbol,
/// a 14 % fill and a 70 % border) and grows to 1.07; the fixed "More" chip is one that is not
/// interactive: it takes no focus, never drags and never turns hot. GUI thread.
class LayoutChip : public ActionLayoutChip
{
    Q_OBJECT
public:
    LayoutChip(const QString &id, const QString &symbol, const QString &label, bool interactive,
               QWidget *parent = nullptr);

    bool isInteractive() const { return m_interactive; }
    InsertionBar *insertionBar() const { return m_bar; }
    /// The drawn chip inside the widget, which is also where it takes the pointer.
    QRectF shape() const;

    static constexpr int kGap = 4;
    static constexpr QSize kChipSize{32, 28};

    QSize sizeHint() const override;

protected:
    bool reactsToPointer() const override { return m_interactive; }
    bool hitButton(const QPoint &pos) const override;
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_interactive;
    InsertionBar *m_bar;
};

/// One item of the pool: its symbol, its name and, under the pointer, a grip, on a faint
/// rounded fill (radius 8) that brightens and takes an accent border while hovered. GUI thread.
class PoolChip : public ActionLayoutChip
{
    Q_OBJECT
public:
    PoolChip(const QString &id, const QString &symbol, const QString &label, QWidget *parent = nullptr);

    static constexpr int kMinimumWidth = 130;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace wf
