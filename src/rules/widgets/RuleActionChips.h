#pragma once

#include "model/FileItem.h"
#include "rules/RuleActionPicking.h"
#include "rules/RuleConditionEditing.h"

#include <QtCore/QPointer>
#include <QtCore/QUrl>
#include <QtWidgets/QWidget>

#include <functional>

class QLabel;
class QLineEdit;

namespace wf {

class RuleChipBase;
class RuleChipLabel;
class RuleChipMenu;
class RulePopover;
class RuleValueChipLabel;

/// The subfolder popover: "Subfolder", a field (placeholder "Images") that reports the text as
/// typed, up to 6 of the folder's subfolders to pick, and "It is created if it does not
/// exist.". A name no rule can use ("/", NUL, "." or "..") is marked by a red line saying why.
/// GUI thread.
class RuleSubfolderNameEditor : public QWidget
{
    Q_OBJECT
public:
    RuleSubfolderNameEditor(const QString &name, const QList<FileItem> &folderItems,
                            std::function<void(const QString &)> onChange, QWidget *parent = nullptr);

    QLineEdit *field() const { return m_field; }
    QList<RuleValueChipLabel *> suggestions() const { return m_suggestions; }
    /// The red line's text; empty while the name is usable.
    QString problem() const;

private:
    void check(const QString &name);

    QLineEdit *m_field;
    QLabel *m_problem;
    QList<RuleValueChipLabel *> m_suggestions;
};

/// The upload popover: "Folder on the server", a field (placeholder "/uploads") that reports
/// each edit with a leading "/", and "A copy is uploaded; your files stay here.". GUI thread.
class RuleRemotePathEditor : public QWidget
{
    Q_OBJECT
public:
    RuleRemotePathEditor(const QString &path, std::function<void(const QString &)> onChange, QWidget *parent = nullptr);

    QLineEdit *field() const { return m_field; }

private:
    QLineEdit *m_field;
};

/// A rule's action as two chips: the prominent action chip, whose menu (260 wide) chooses the
/// action, and the chip of the action's value: the subfolder, the folder (its chooser), the tag
/// (the tag picker), the server and its folder (a menu and the path editor) or the app (its
/// chooser). Every change writes a whole new action through the binding; the chips keep no
/// copy. An action this computer cannot carry out still shows, with "Not available on this
/// computer.". A chooser never opens inside a closing popup. GUI thread.
class RuleActionChips : public QWidget
{
    Q_OBJECT
public:
    using Action = FolderRule::Action;

    RuleActionChips(RuleBinding<Action> action, QUrl folder, QList<FileItem> folderItems, QWidget *parent = nullptr);

    RuleChipLabel *actionChip() const { return m_actionChip; }
    RuleChipMenu *actionMenu() const { return m_actionMenu; }
    /// The value's chip; none for an action without a value.
    RuleChipBase *valueChip() const { return m_valueChip; }
    /// The upload chip's server menu; none for another action.
    RuleChipMenu *uploadMenu() const { return m_uploadMenu; }
    /// The open value popover; none.
    RulePopover *popover() const { return m_popover; }
    bool isEditingValue() const { return m_popover; }
    /// The note under an action this computer cannot carry out; none.
    QLabel *unavailableNote() const { return m_note; }

    /// Reads the action again: the chips follow.
    void refresh();

    /// Whether the folder an action puts items in can no longer be found.
    static bool isFolderMissing(const Action &action);
    /// Whether the app of an open-with action is no longer an installed desktop entry.
    static bool isAppMissing(const Action &action);

private:
    void write(const Action &action);
    void choose(Action::Type type);
    void runFolderChooser(Action::Type type);
    void runAppChooser();
    void rebuildValueChip();
    void updateValueChip();
    void openSubfolderEditor();
    void openTagPicker();
    void openPathEditor();
    void showPopover(QWidget *content, int width, QWidget *focus);

    RuleBinding<Action> m_action;
    QUrl m_folder;
    QList<FileItem> m_items;
    RuleChipLabel *m_actionChip;
    RuleChipMenu *m_actionMenu;
    QPointer<RuleChipBase> m_valueChip;
    QPointer<RuleChipMenu> m_uploadMenu;
    QPointer<RulePopover> m_popover;
    QLabel *m_note;
    std::optional<Action::Type> m_valueType;
};

} // namespace wf
