#pragma once

#include "model/FileItem.h"
#include "platform/CancelToken.h"
#include "rules/RuleDraft.h"
#include "rules/widgets/RenamePatternField.h"
#include "rules/widgets/RulePreviewItemsSheet.h"
#include "rules/widgets/RuleChipLabel.h"
#include "rules/widgets/RuleChipMenu.h"
#include "rules/widgets/RuleActionChips.h"
#include "rules/widgets/RulePopover.h"

#include <QtCore/QPointer>
#include <QtCore/QUrl>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QWidget>

#include <functional>
#include <memory>
#include <optional>

class QAbstractButton;
class QCheckBox;
class QLabel;
class QLineEdit;
class QVBoxLayout;

namespace wf {

class GlassPillButton;
class PlainTextButton;
class RenamePatternField;
class RuleActionChips;
class RuleAddConditionMenu;
class RuleConditionChip;
class RuleNoteCard;
class RulePopover;
class RuleSentenceRow;
class RuleValueChipLabel;
class RulesPageHeader;
class SheetTextButton;
class ShortDelay;

namespace platform {
class TimeSource;
} // namespace platform

/// The page that writes one folder rule as a sentence: "In" the scope, "If" the conditions,
/// "Then" the action (with the rename pattern and a note), "Also" the options and "When" the
/// triggers, over a footer with the preview line, Delete (an existing rule), Cancel and Save.
/// It edits a private draft (RuleDraft) and writes to FolderRulesService only on Save or
/// Delete; Save stays disabled, naming what is missing, until the rule is complete, and asks
/// first when the rule would take everything or send files far away. Leaving (Save, Cancel,
/// the header's back, Escape, Delete) runs `onBack`; `onSaved`, when given, runs after a
/// save. The folder's items are listed once, hidden ones left out. GUI thread.
class FolderRuleEditor : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kMinimumWidth = 380;
    static constexpr int kMaximumWidth = 560;

    FolderRuleEditor(const QUrl &folder, const std::optional<FolderRule> &existing,
                     const std::optional<FolderRule> &prefill, std::function<void()> onBack,
                     std::function<void()> onSaved = {}, QWidget *parent = nullptr);
    ~FolderRuleEditor() override;

    const RuleDraft &draft() const { return m_draft; }
    FolderRule editedRule() const { return m_draft.editedRule(); }
    bool isComplete() const;
    const QList<FileItem> &folderItems() const { return m_items; }
    bool hasListed() const { return m_listed; }
    /// What the rule would take today, in listing order; kept while a newer run computes.
    const QList<FileItem> &wouldTake() const { return m_wouldTake; }
    /// The condition in the way and what the rule would take without it.
    struct Blocker {
        QUuid id;
        qsizetype count = 0;
    };
    const std::optional<Blocker> &blocker() const { return m_blocker; }
    /// Whether a preview computation is running (one whose result will be used).
    bool isPreviewing() const { return m_previewing; }

    void save();
    void cancel();
    /// Asks, then deletes the existing rule.
    void deleteRule();

    // The parts, for tests and the sheet around it.
    RulesPageHeader *header() const { return m_header; }
    RuleValueChipLabel *scopeChip() const { return m_scopeChip; }
    QList<RuleConditionChip *> conditionChips() const { return m_conditionChips; }
    RuleAddConditionMenu *addConditionMenu() const { return m_addMenu; }
    RuleActionChips *actionChips() const { return m_actionChips; }
    RenamePatternField *patternField() const { return m_pattern; }
    QLabel *actionNote() const { return m_actionNote; }
    RuleNoteCard *flagNote() const { return m_flagCard; }
    QCheckBox *notifyBox() const { return m_notify; }
    QCheckBox *continueBox() const { return m_continue; }
    QCheckBox *runWithoutAskingBox() const { return m_runWithoutAsking; }
    QCheckBox *launchBox() const { return m_launch; }
    QLabel *previewText() const { return m_previewText; }
    QWidget *previewDot() const { return m_previewDot; }
    PlainTextButton *seeButton() const { return m_see; }
    /// The hint naming the condition in the way (hidden while there is none).
    RuleNoteCard *blockerHint() const { return m_hintCard; }
    GlassPillButton *removeBlockerButton() const { return m_removeBlocker; }
    /// The items sheet "See" opened, while it is open.
    RulePreviewItemsSheet *itemsSheet() const { return m_itemsSheet; }
    /// Opens the items sheet over the taken items (what "See" does).
    void showTaken();
    SheetTextButton *deleteButton() const { return m_delete; }
    SheetTextButton *cancelButton() const { return m_cancel; }
    GlassPillButton *saveButton() const { return m_save; }
    RulePopover *subfolderPopover() const { return m_subfolderPopover; }
    QLineEdit *subfolderField() const { return m_subfolderField; }
    QList<RuleValueChipLabel *> subfolderSuggestions() const { return m_suggestionChips; }
    QList<RuleSentenceRow *> sentenceRows() const;

    /// The clock of the wait before the subfolder popover opens (tests).
    void setTimeSourceForTesting(std::shared_ptr<platform::TimeSource> time) { m_time = std::move(time); }

Q_SIGNALS:
    /// The draft changed (any edit).
    void edited();
    /// The folder's listing arrived (or failed, leaving none).
    void listed();
    /// A preview computation's result was shown.
    void previewed();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void buildConditions();
    void buildActionChips();
    void rebuildPatternField();
    void setScope(const FolderRule::Scope &scope);
    void showScope();
    void openSubfolderPopover();
    void changed();
    void orderTabs();
    void store();
    void leave();
    void listFolder();
    void refreshPreview(const FolderRule &rule);
    void showPreview();
    void showFlags(const RuleDraft::Flags &flags);
    bool takesEveryCandidate() const;

    QUrl m_folder;
    QString m_folderName;
    std::optional<FolderRule> m_existing;
    std::function<void()> m_onBack;
    std::function<void()> m_onSaved;
    RuleDraft m_draft;
    std::optional<QUuid> m_editingCondition;
    QList<FileItem> m_items;
    bool m_listed = false;
    bool m_left = false;
    platform::CancelToken m_listing;
    QList<FileItem> m_wouldTake;
    std::optional<Blocker> m_blocker;
    qsizetype m_candidates = 0;
    std::optional<std::pair<FolderRule, qsizetype>> m_previewKey;
    platform::CancelToken m_preview;
    bool m_previewing = false;
    std::shared_ptr<platform::TimeSource> m_time;
    std::unique_ptr<ShortDelay> m_delay;

    RulesPageHeader *m_header;
    QVBoxLayout *m_body;
    RuleValueChipLabel *m_scopeChip;
    QPointer<RuleSentenceRow> m_ifRow;
    QList<RuleConditionChip *> m_conditionChips;
    RuleAddConditionMenu *m_addMenu = nullptr;
    RuleSentenceRow *m_thenRow;
    QPointer<RuleActionChips> m_actionChips;
    QVBoxLayout *m_actionSection;
    QPointer<RenamePatternField> m_pattern;
    QLabel *m_actionNote;
    RuleNoteCard *m_flagCard;
    QCheckBox *m_notify;
    QCheckBox *m_continue;
    QCheckBox *m_runWithoutAsking = nullptr;
    QCheckBox *m_launch;
    QWidget *m_previewDot;
    QLabel *m_previewText;
    PlainTextButton *m_see;
    QWidget *m_hintBox;
    RuleNoteCard *m_hintCard;
    GlassPillButton *m_removeBlocker;
    QPointer<RulePreviewItemsSheet> m_itemsSheet;
    SheetTextButton *m_delete = nullptr;
    SheetTextButton *m_cancel;
    GlassPillButton *m_save;
    QPointer<RulePopover> m_subfolderPopover;
    QPointer<QLineEdit> m_subfolderField;
    QList<RuleValueChipLabel *> m_suggestionChips;
};

} // namespace wf
