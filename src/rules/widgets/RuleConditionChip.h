#pragma once

#include "model/FileItem.h"
#include "rules/RuleConditionEditing.h"
#include "rules/widgets/RuleChipLabel.h"

#include <QtCore/QPointer>
#include <QtCore/QUrl>

#include <functional>

class QLineEdit;

namespace wf {

class CapsuleSegments;
class MenuPopupWindow;
class RuleCheckRow;
class RulePopover;
class RuleTagPicker;

/// What the condition chip's popover holds: the editor of the condition's case (the kinds, a
/// text field with its title and note, the date editor, the size editor or the tag picker),
/// then "Remove". Every edit writes the whole condition at once through the binding; numbers
/// below 1 store 1, and amounts are kept within what the rule's days can hold. Up and Down move
/// over the kind, date and tag rows. GUI thread.
class RuleConditionEditor : public QWidget
{
    Q_OBJECT
public:
    RuleConditionEditor(RuleBinding<FolderRule::Condition> condition, QList<FileItem> folderItems,
                        std::function<void()> onRemove, QWidget *parent = nullptr);

    /// The first field, which takes the focus when the editor shows; none.
    QWidget *firstField() const;
    /// The rows of the kinds, or of the dates' bases; empty when not shown.
    QList<RuleCheckRow *> kindRows() const { return m_kindRows; }
    QList<RuleCheckRow *> basisRows() const { return m_basisRows; }
    QLineEdit *textField() const { return m_text; }
    QLineEdit *amountField() const { return m_amount; }
    CapsuleSegments *moreOrLess() const { return m_moreOrLess; }
    CapsuleSegments *unitSegments() const { return m_units; }
    RuleTagPicker *tagPicker() const { return m_tags; }
    QAbstractButton *removeButton() const { return m_remove; }

    /// Shows the condition as it is now (after a write).
    void refresh();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildKinds(QLayout *into);
    void buildText(QLayout *into, const QString &title, const QString &placeholder, const QString &note);
    void buildDate(QLayout *into);
    void buildSize(QLayout *into);
    void write(const FolderRule::Condition &condition);

    RuleBinding<FolderRule::Condition> m_condition;
    QList<FileItem> m_items;
    QList<RuleCheckRow *> m_kindRows;
    QList<RuleCheckRow *> m_basisRows;
    QLineEdit *m_text = nullptr;
    QLineEdit *m_amount = nullptr;
    QLineEdit *m_megabytes = nullptr;
    CapsuleSegments *m_moreOrLess = nullptr;
    CapsuleSegments *m_units = nullptr;
    RuleTagPicker *m_tags = nullptr;
    QAbstractButton *m_remove = nullptr;
};

/// A condition of the rule being written, as a chip: its summary with a chevron, outlined when
/// asked, tinted with the tag's colour for a colour tag. A click, Space or Return sets
/// `isEditing`, which opens the editor in a popover 280 wide below the chip; closing it (a
/// press outside, Escape) clears `isEditing` and gives the chip the focus back. "Remove" closes
/// the popover, then runs `onRemove` once, on the next turn. The chip keeps no copy of the
/// condition: the host holds it and the chip reads it through the binding. Screen readers read
/// a button named by the summary, described "Condition". GUI thread.
class RuleConditionChip : public RuleChipLabel
{
    Q_OBJECT
public:
    static constexpr int kPopoverWidth = 280;

    RuleConditionChip(RuleBinding<FolderRule::Condition> condition, QUrl folder, QList<FileItem> folderItems,
                      bool outlined, std::function<void()> onRemove, RuleBinding<bool> isEditing,
                      QWidget *parent = nullptr);

    /// The tint of a condition's chip: a colour tag's colour; none.
    static std::optional<QColor> tint(const FolderRule::Condition &condition);

    /// Reads the condition and `isEditing` again: the face follows, and the popover opens or
    /// closes to match.
    void refresh();
    /// Draws the chip outlined (the condition in the way) or plain.
    void setOutlined(bool outlined);

    MenuPopupWindow *popover() const;
    RuleConditionEditor *editor() const { return m_editor; }

private:
    void openPopover();
    void closePopover();
    void popoverClosed();
    void showFace();

    RuleBinding<FolderRule::Condition> m_condition;
    QUrl m_folder;
    QList<FileItem> m_items;
    bool m_outlined;
    std::function<void()> m_onRemove;
    RuleBinding<bool> m_editing;
    QPointer<RulePopover> m_popover;
    QPointer<RuleConditionEditor> m_editor;
};

} // namespace wf
