#pragma once

#include "settings/ActionLayoutDropState.h"

#include <QtCore/QPointer>
#include <QtCore/QStringList>
#include <QtWidgets/QWidget>

#include <functional>
#include <optional>

class QLabel;
class QMenu;
class QVariantAnimation;

namespace wf {

class ActionLayoutPoolArea;
class ActionLayoutRowArea;
class LayoutChip;
class PillStyleButton;
class PoolChip;

/// A bar of action buttons that the person arranges: the row (the bar as it will look, then
/// the fixed "More" chip) and the pool (the items not on the bar), items dragged between and
/// within them; then a reset button. The same moves have keys, for a person without a mouse:
/// Left and Right move along the row, Ctrl+Left and Ctrl+Right move the item, Delete or
/// Backspace takes it off, Space or Return in the pool puts an item at the end; the menu key
/// opens the same choices as a menu. Afterwards the focus stays on the moved item.
///
/// The editor holds no layout of its own: every drop or key becomes one call to its owner,
/// which changes its store and hands the editor new inputs (setInputs()). Drops take any plain
/// text (another editor's, another program's); the owner ignores what it does not know. A
/// new `version` eases the changed chips in over 160 ms. GUI thread.
class ActionLayoutEditor : public QWidget
{
    Q_OBJECT
public:
    struct Inputs {
        QString sectionTitle;                             ///< shown in capitals
        QStringList visible;                              ///< the row, left to right
        QStringList pool;                                 ///< the items not on the bar, in the owner's order
        std::function<QString(const QString &)> symbol;   ///< an item's symbol name
        std::function<QString(const QString &)> label;    ///< an item's name
        qint64 version = 0;                               ///< changes with every change of the owner's layout
        /// Put an item before another, or last when the second is none.
        std::function<void(const QString &, const std::optional<QString> &)> onMove;
        std::function<void(const QString &)> onHide;      ///< take an item off the bar
        std::function<void()> onReset;
        QString resetTitle;
        bool canReset = false;                            ///< the reset button is enabled only while true
        QString emptyPoolText;
        /// How assistive tools place a row item: "%1 of %2 on the toolbar".
        QString positionText;
    };

    explicit ActionLayoutEditor(Inputs inputs, QWidget *parent = nullptr);
    ~ActionLayoutEditor() override;

    /// Shows the owner's new lists; the chips are made again only when a list, a name or a
    /// symbol changed, and ease in when the version changed too.
    void setInputs(Inputs inputs);
    const Inputs &inputs() const { return m_inputs; }

    /// Where a drag over the editor stands.
    const ActionLayoutDropState &dropState() const { return m_drop; }
    /// Whether a drag started from one of its chips is still running.
    bool isDragRunning() const { return m_dragsRunning > 0; }

    QLabel *heading() const { return m_heading; }
    QWidget *rowArea() const;
    QWidget *poolArea() const;
    QList<LayoutChip *> rowChips() const { return m_rowChips; }
    LayoutChip *moreChip() const { return m_more; }
    QList<PoolChip *> poolChips() const { return m_poolChips; }
    LayoutChip *rowChip(const QString &id) const;
    PoolChip *poolChip(const QString &id) const;
    QLabel *emptyRowLabel() const { return m_emptyRow; }
    QLabel *emptyPoolLabel() const { return m_emptyPool; }
    PillStyleButton *resetButton() const { return m_reset; }
    /// The menu a chip opened, while it is open.
    QMenu *openMenu() const;

    static constexpr int kSettleMilliseconds = 160;

private:
    friend class ActionLayoutRowArea;
    friend class ActionLayoutPoolArea;

    void rebuild(bool settle);
    void retire(QWidget *chip);
    void deleteRetired();
    void showDropState();

    // Drags over the row and the pool, at a position of the row area.
    void rowDragAt(const QPoint &position, bool entering);
    void rowDragLeft();
    bool rowDropped(const QPoint &position, const std::optional<QString> &text);
    void poolDragEntered();
    void poolDragLeft();
    bool poolDropped(const std::optional<QString> &text);
    /// The interactive row chip whose place `position` lies in, if any.
    std::optional<QString> rowItemAt(const QPoint &position) const;

    bool rowKey(LayoutChip *chip, QKeyEvent *event);
    bool poolKey(PoolChip *chip, QKeyEvent *event);
    void showMenu(const QString &id, bool inRow, const QPoint &globalPosition);
    void moveLeft(const QString &id);
    void moveRight(const QString &id);
    void hideItem(const QString &id);
    void addItem(const QString &id);
    /// Runs `change` with the focus to follow `id` into the rebuilt editor.
    void keepingFocusOn(const QString &id, const std::function<void()> &change);

    Inputs m_inputs;
    ActionLayoutDropState m_drop;
    std::optional<QString> m_overItem; ///< the row chip the drag is over now
    std::optional<QString> m_focusID;  ///< the item a change made from the keyboard moves
    QStringList m_versionRow;  ///< the row as the current version first showed it
    QStringList m_versionPool;
    int m_dragsRunning = 0;
    QList<QPointer<QWidget>> m_retired;
    QPointer<QMenu> m_menu;

    QLabel *m_heading = nullptr;
    ActionLayoutRowArea *m_row = nullptr;
    ActionLayoutPoolArea *m_pool = nullptr;
    QLabel *m_emptyRow = nullptr;
    QLabel *m_emptyPool = nullptr;
    LayoutChip *m_more = nullptr;
    QList<LayoutChip *> m_rowChips;
    QList<PoolChip *> m_poolChips;
    PillStyleButton *m_reset = nullptr;
};

} // namespace wf
