#include "rules/widgets/FolderRuleEditor.h"
#include "rules/widgets/SheetReturnKey.h"

#include "model/FileItemReader.h"
#include "platform/AlertService.h"
#include "platform/CountedText.h"
#include "platform/GuardedContinuation.h"
#include "platform/Paths.h"
#include "platform/TimeSource.h"
#include "rules/FolderRulesService.h"
#include "rules/RuleActionPicking.h"
#include "rules/RulePreview.h"
#include "rules/RuleWording.h"
#include "rules/ShortDelay.h"
#include "rules/widgets/RenamePatternField.h"
#include "rules/widgets/RuleActionChips.h"
#include "rules/widgets/RuleAddConditionMenu.h"
#include "rules/widgets/RuleChipLabel.h"
#include "rules/widgets/RuleChipMenu.h"
#include "rules/widgets/RuleConditionChip.h"
#include "rules/widgets/RulePopover.h"
#include "rules/widgets/RulePreviewItemsSheet.h"
#include "rules/widgets/RuleSentenceRow.h"
#include "rules/widgets/RuleTextLabel.h"
#include "rules/widgets/RulesPageHeader.h"
#include "rules/widgets/RulesSheetHeader.h"
#include "rules/widgets/SheetTextButton.h"
#include "ui/ControlColors.h"
#include "ui/widgets/FlowLayout.h"
#include "ui/widgets/GlassPillButton.h"
#include "ui/widgets/PlainTextButton.h"
#include "platform/ThreadPools.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QTimer>
#include <QtGui/QAccessible>
#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>

#include <tuple>

namespace wf {

namespace {

constexpr int kIndent = 72;

// The footer's round dot: green while the rule would take something, else dimmed ink.
class PreviewDot : public QWidget
{
public:
    explicit PreviewDot(QWidget *parent)
        : QWidget(parent)
    {
        setFixedSize(7, 7);
    }
    bool takes = false;
    void setTakes(bool on)
    {
        if (takes != on) {
            takes = on;
            update();
        }
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(takes ? ControlColors::systemGreen() : ControlColors::withOpacity(ControlColors::secondary(), 0.4));
        painter.drawEllipse(QRectF(rect()));
    }
};

QCheckBox *checkBox(const QString &text, bool checked, QWidget *parent)
{
    auto *box = new QCheckBox(text, parent);
    box->setFont(rulePixelFont(box->font(), 12.5, QFont::Normal));
    box->setChecked(checked);
    return box;
}

QLabel *indentedNote(const QString &text, QWidget *parent)
{
    QLabel *note = ruleSheetLabel(text, 11, QFont::Normal, true, parent);
    note->setWordWrap(true);
    note->setContentsMargins(20, 0, 0, 0);
    return note;
}

void announceName(QWidget *widget)
{
    QAccessibleEvent event(widget, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&event);
}

} // namespace

FolderRuleEditor::FolderRuleEditor(const QUrl &folder, const std::optional<FolderRule> &existing,
                                   const std::optional<FolderRule> &prefill, std::function<void()> onBack,
                                   std::function<void()> onSaved, QWidget *parent)
    : QWidget(parent)
    , m_folder(folder)
    , m_existing(existing)
    , m_onBack(std::move(onBack))
    , m_onSaved(std::move(onSaved))
    , m_draft(RuleDraft::make(folder, existing, prefill))
    , m_time(platform::TimeSource::system())
{
    setObjectName(QStringLiteral("folderRuleEditor"));
    m_folderName = QFileInfo(folder.path()).fileName();
    if (m_folderName.isEmpty())
        m_folderName = folder.path();
    setMinimumWidth(kMinimumWidth);
    setMaximumWidth(kMaximumWidth);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_header = new RulesPageHeader(RuleDraft::title(bool(existing)), tr("Rules", "Back button to the rules list"),
                                   [this] { cancel(); }, this);
    auto *headerBox = new QWidget(this);
    auto *headerLayout = new QVBoxLayout(headerBox);
    headerLayout->setContentsMargins(18, 16, 18, 14);
    headerLayout->addWidget(m_header);
    column->addWidget(headerBox);

    auto *body = new QWidget(this);
    m_body = new QVBoxLayout(body);
    m_body->setContentsMargins(18, 14, 18, 0);
    m_body->setSpacing(14);
    column->addWidget(body, 1);

    // In: the scope.
    auto *inRow = new RuleSentenceRow(tr("In", "Rule editor: where the rule looks"), Qt::AlignVCenter, body);
    m_scopeChip = new RuleValueChipLabel(QString(), QStringLiteral("folder"), true, inRow);
    m_scopeChip->setObjectName(QStringLiteral("ruleScopeChip"));
    new RuleChipMenu(300, [this] {
        return RuleDraft::scopeMenuEntries(m_draft.draft.scope, m_folderName,
                                           [this](const FolderRule::Scope &scope) { setScope(scope); },
                                           [this] {
                                               // The popover opens once the menu has gone.
                                               m_delay = ShortDelay::after(m_time, [this] { openSubfolderPopover(); });
                                           });
    }, m_scopeChip);
    inRow->insertChip(m_scopeChip);
    m_body->addWidget(inRow);

    // If: the conditions (built by buildConditions(), at index 1).
    buildConditions();

    // The hint naming the condition in the way, between "If" and "Then".
    m_hintBox = new QWidget(body);
    auto *hintLayout = new QHBoxLayout(m_hintBox);
    hintLayout->setContentsMargins(kIndent, 0, 0, 0);
    m_removeBlocker = new GlassPillButton(tr("Remove it", "Rule editor hint button"),
                                          {.size = GlassPillButton::ControlSize::small}, m_hintBox);
    m_removeBlocker->setObjectName(QStringLiteral("ruleRemoveBlocker"));
    connect(m_removeBlocker, &QAbstractButton::clicked, this, [this] {
        if (!m_blocker)
            return;
        m_draft.removeCondition(m_blocker->id);
        buildConditions();
        changed();
        (m_addMenu ? static_cast<QWidget *>(m_addMenu) : m_scopeChip)->setFocus(Qt::TabFocusReason);
    });
    m_hintCard = new RuleNoteCard(QString(), ControlColors::systemOrange(), m_removeBlocker, m_hintBox);
    m_hintCard->setObjectName(QStringLiteral("ruleBlockerHint"));
    hintLayout->addWidget(m_hintCard);
    m_hintBox->hide();
    m_body->addWidget(m_hintBox);

    // Then: the action, its pattern, its note and the flags.
    auto *section = new QWidget(body);
    m_actionSection = new QVBoxLayout(section);
    m_actionSection->setContentsMargins(0, 0, 0, 0);
    m_actionSection->setSpacing(8);
    m_thenRow = new RuleSentenceRow(tr("Then", "Rule editor: before the action"), Qt::AlignVCenter, section);
    m_actionSection->addWidget(m_thenRow);
    buildActionChips();
    m_actionNote = ruleSheetLabel(QString(), 11.5, QFont::Normal, true, section);
    m_actionNote->setObjectName(QStringLiteral("ruleActionNote"));
    m_actionNote->setWordWrap(true);
    m_actionNote->setContentsMargins(kIndent, 0, 0, 0);
    m_actionSection->addWidget(m_actionNote);
    m_flagCard = new RuleNoteCard(QString(), ControlColors::systemOrange(), nullptr, section);
    m_flagCard->setObjectName(QStringLiteral("ruleFlagNote"));
    auto *flagBox = new QWidget(section);
    auto *flagLayout = new QHBoxLayout(flagBox);
    flagLayout->setContentsMargins(kIndent, 0, 0, 0);
    flagLayout->addWidget(m_flagCard);
    m_actionSection->addWidget(flagBox);
    m_body->addWidget(section);

    // Also and When: a word over a column of lines, 6 apart, lined up with the rows above.
    const auto columnRow = [body](const QString &word) {
        auto *row = new RuleSentenceRow(word, Qt::AlignTop, body);
        auto *column = new QWidget(row);
        auto *lines = new QVBoxLayout(column);
        lines->setContentsMargins(0, 0, 0, 0);
        lines->setSpacing(6);
        return std::tuple{row, column, lines};
    };
    const auto [alsoRow, also, alsoColumn] = columnRow(tr("Also", "Rule editor: the options that are not actions"));
    // Each option writes its flag of the draft; a note under one is also its description.
    const auto option = [&](const QString &text, bool checked, std::function<void(bool)> write, const QString &note) {
        QCheckBox *box = checkBox(text, checked, also);
        connect(box, &QCheckBox::toggled, this, [this, write = std::move(write)](bool on) {
            write(on);
            changed();
        });
        if (note.isEmpty()) {
            alsoColumn->addWidget(box);
            return box;
        }
        auto *group = new QVBoxLayout;
        group->setSpacing(2);
        group->addWidget(box);
        group->addWidget(indentedNote(note, also));
        box->setAccessibleDescription(note);
        alsoColumn->addLayout(group);
        return box;
    };
    m_notify = option(tr("Notify me when it finishes", "Rule editor checkbox"), m_draft.draft.notifyWhenDone,
                      [this](bool on) { m_draft.draft.notifyWhenDone = on; }, QString());
    m_continue = option(tr("Let the rules below see these files too", "Rule editor checkbox"), m_draft.draft.continueMatching,
                        [this](bool on) { m_draft.draft.continueMatching = on; },
                        tr("Otherwise the first rule that matches keeps the file.", "Rule editor checkbox note"));
    if (existing && existing->hasRunWithPreview) {
        m_runWithoutAsking = option(tr("Run without asking", "Rule editor toggle"), !m_draft.draft.askBeforeRunning,
                                    [this](bool on) { m_draft.draft.askBeforeRunning = !on; },
                                    tr("Every pass is still one Ctrl+Z, and name conflicts ask just like a manual move.",
                                       "Rule editor toggle subtitle"));
    }
    alsoRow->insertChip(also);
    alsoRow->levelWordWith(m_notify);
    m_body->addWidget(alsoRow);

    // When: the triggers.
    const auto [whenRow, when, whenColumn] = columnRow(tr("When", "Rule editor: when the rule runs"));
    QLabel *always = ruleSheetLabel(tr("When this folder opens", "Rule editor: the always-on trigger"), 13, QFont::Medium, false, when);
    whenColumn->addWidget(always);
    m_launch = checkBox(tr("Also when Wrenfold opens", "Rule editor checkbox"), m_draft.draft.runAtLaunch, when);
    connect(m_launch, &QCheckBox::toggled, this, [this](bool on) {
        m_draft.draft.runAtLaunch = on;
        changed();
    });
    whenColumn->addWidget(m_launch);
    whenRow->insertChip(when);
    whenRow->levelWordWith(always);
    m_body->addWidget(whenRow);
    // The rows keep their own heights, their words level with their chips; the room the sheet
    // has to spare stays below them.
    m_body->addStretch(1);

    // The footer.
    auto *footer = new QWidget(this);
    auto *footerRow = new QHBoxLayout(footer);
    footerRow->setContentsMargins(18, 12, 18, 12);
    footerRow->setSpacing(8);
    m_previewDot = new PreviewDot(footer);
    footerRow->addWidget(m_previewDot, 0, Qt::AlignVCenter);
    m_previewText = ruleSheetLabel(QString(), 12, QFont::Normal, true, footer);
    m_previewText->setObjectName(QStringLiteral("rulePreviewText"));
    footerRow->addWidget(m_previewText, 0, Qt::AlignVCenter);
    QFont seeFont = rulePixelFont(font(), 12, QFont::Medium);
    m_see = new PlainTextButton(tr("See", "Rule editor: show the files the rule would take"), seeFont,
                                [] { return ControlColors::accent(); }, footer);
    m_see->setObjectName(QStringLiteral("rulePreviewSee"));
    m_see->hide();
    connect(m_see, &QAbstractButton::clicked, this, [this] { showTaken(); });
    footerRow->addWidget(m_see, 0, Qt::AlignVCenter);
    footerRow->addStretch(1);
    if (existing) {
        m_delete = new SheetTextButton(tr("Delete", "Rule row menu"), SheetTextButton::Role::destructive, footer);
        connect(m_delete, &QAbstractButton::clicked, this, [this] { deleteRule(); });
        footerRow->addWidget(m_delete);
    }
    m_cancel = new SheetTextButton(tr("Cancel", "Cancel button"), SheetTextButton::Role::none, footer);
    connect(m_cancel, &QAbstractButton::clicked, this, [this] { cancel(); });
    footerRow->addWidget(m_cancel);
    m_save = new GlassPillButton(tr("Save", "Rule editor confirm button"), {.prominent = true}, footer);
    m_save->setObjectName(QStringLiteral("ruleSaveButton"));
    connect(m_save, &QAbstractButton::clicked, this, [this] { save(); });
    footerRow->addWidget(m_save);
    column->addWidget(footer);

    showScope();
    changed();
    listFolder();
}

FolderRuleEditor::~FolderRuleEditor()
{
    m_listing.cancel();
    m_preview.cancel();
}

QList<RuleSentenceRow *> FolderRuleEditor::sentenceRows() const
{
    // In the order they read: the body's rows, the action section's among them.
    QList<RuleSentenceRow *> rows;
    for (int at = 0; at < m_body->count(); ++at) {
        QWidget *widget = m_body->itemAt(at)->widget();
        if (auto *row = qobject_cast<RuleSentenceRow *>(widget))
            rows.append(row);
        else if (widget && widget->isAncestorOf(m_thenRow))
            rows.append(m_thenRow);
    }
    return rows;
}

void FolderRuleEditor::orderTabs()
{
    // Rows are drawn again as they change; Tab still walks them as they read.
    QList<QWidget *> chain{m_header->backButton(), m_scopeChip};
    for (RuleConditionChip *chip : std::as_const(m_conditionChips))
        chain << chip;
    if (m_addMenu)
        chain << m_addMenu;
    // The hint stands between the conditions and the action.
    chain << m_removeBlocker;
    if (m_actionChips) {
        chain << m_actionChips->actionChip();
        if (m_actionChips->valueChip())
            chain << m_actionChips->valueChip();
        if (m_actionChips->uploadMenu() && m_actionChips->uploadMenu()->label() != m_actionChips->valueChip())
            chain << m_actionChips->uploadMenu()->label();
    }
    if (m_pattern) {
        for (qsizetype at = 0; m_pattern->pieceWidget(at); ++at)
            chain << m_pattern->pieceWidget(at);
        chain << m_pattern->addChip();
    }
    chain << m_notify << m_continue;
    if (m_runWithoutAsking)
        chain << m_runWithoutAsking;
    chain << m_launch << m_see;
    if (m_delete)
        chain << m_delete;
    chain << m_cancel << m_save;
    for (qsizetype at = 1; at < chain.size(); ++at)
        setTabOrder(chain[at - 1], chain[at]);
}

bool FolderRuleEditor::isComplete() const
{
    return RuleDraft::isComplete(editedRule());
}

void FolderRuleEditor::listFolder()
{
    m_listing = platform::CancelToken();
    const platform::CancelToken token = m_listing;
    platform::whenFinished(FileItemReader::listFolder(m_folder, false, false, token), this,
                           [this, token](const FileItemReader::Listing &listing) {
                               if (token.isCancelled())
                                   return;
                               // A folder that cannot be read simply offers nothing.
                               m_items.clear();
                               if (listing) {
                                   for (const FileItem &item : *listing) {
                                       if (!item.isHidden)
                                           m_items.append(item);
                                   }
                               }
                               m_listed = true;
                               // The chips take the items for their suggestions; redraw them
                               // unless one is being edited.
                               const bool editing = m_editingCondition || (m_actionChips && m_actionChips->isEditingValue());
                               if (!editing) {
                                   buildConditions();
                                   buildActionChips();
                               }
                               changed();
                               Q_EMIT listed();
                           });
}

void FolderRuleEditor::buildConditions()
{
    const int index = m_ifRow ? m_body->indexOf(m_ifRow) : 1;
    if (m_ifRow) {
        m_body->removeWidget(m_ifRow);
        m_ifRow->hide();
        m_ifRow->deleteLater();
    }
    m_conditionChips.clear();
    m_addMenu = nullptr;
    auto *row = new RuleSentenceRow(tr("If", "Rule editor: starts the conditions"), Qt::AlignVCenter, m_body->parentWidget());
    m_ifRow = row;
    for (qsizetype at = 0; at < m_draft.conditions.size(); ++at) {
        const QUuid id = m_draft.conditions[at].id;
        if (at > 0) {
            QLabel *andWord = ruleSheetLabel(tr("and", "Rule editor: joins conditions"), 12.5, QFont::Normal, true, row);
            row->insertChip(andWord);
        }
        RuleBinding<FolderRule::Condition> binding{
            [this, id] { return m_draft.condition(id); },
            [this, id](const FolderRule::Condition &condition) {
                m_draft.setCondition(id, condition);
                changed();
            },
        };
        RuleBinding<bool> editing{
            [this, id] { return m_editingCondition == id; },
            [this, id](const bool &on) {
                if (on)
                    m_editingCondition = id;
                else if (m_editingCondition == id)
                    m_editingCondition.reset();
            },
        };
        auto *chip = new RuleConditionChip(binding, m_folder, m_items, false, [this, id] {
            m_draft.removeCondition(id);
            buildConditions();
            changed();
            (m_addMenu ? static_cast<QWidget *>(m_addMenu) : m_scopeChip)->setFocus(Qt::TabFocusReason);
        }, editing, row);
        // The row is already read as "If"; the chip keeps saying what it is.
        row->insertChip(chip);
        chip->setAccessibleDescription(tr("Condition", "Rule condition chip, for screen readers"));
        m_conditionChips.append(chip);
    }
    if (m_draft.conditions.size() <= RuleDraft::kMaxConditionsForAdd) {
        m_addMenu = new RuleAddConditionMenu([this](const FolderRule::Condition &condition) {
            m_editingCondition = m_draft.addCondition(condition);
            buildConditions();
            changed();
        }, row);
        row->insertChip(m_addMenu);
        m_addMenu->setAccessibleDescription(QString());
    }
    m_body->insertWidget(index, row);
    row->show();
    // A new condition opens its editor at once.
    for (RuleConditionChip *chip : std::as_const(m_conditionChips)) {
        QPointer<RuleConditionChip> guarded = chip;
        QTimer::singleShot(0, this, [guarded] {
            if (guarded)
                guarded->refresh();
        });
    }
}

void FolderRuleEditor::buildActionChips()
{
    if (m_actionChips) {
        m_thenRow->flow()->removeWidget(m_actionChips);
        m_actionChips->hide();
        m_actionChips->deleteLater();
    }
    RuleBinding<FolderRule::Action> binding{
        [this] { return m_draft.draft.action; },
        [this](const FolderRule::Action &action) {
            const bool wasRename = m_draft.draft.action.type == FolderRule::Action::Type::rename;
            m_draft.draft.action = action;
            if (wasRename != (action.type == FolderRule::Action::Type::rename) || (m_pattern && wasRename))
                rebuildPatternField();
            changed();
            // The chips draw their new value chip once this write is over.
            QTimer::singleShot(0, this, [this] { orderTabs(); });
        },
    };
    m_actionChips = new RuleActionChips(binding, m_folder, m_items, m_thenRow);
    m_thenRow->insertChip(m_actionChips);
    m_actionChips->show();
    rebuildPatternField();
}

void FolderRuleEditor::rebuildPatternField()
{
    const bool isRename = m_draft.draft.action.type == FolderRule::Action::Type::rename;
    if (m_pattern && isRename) {
        m_pattern->refresh();
        return;
    }
    if (m_pattern) {
        m_actionSection->removeWidget(m_pattern);
        m_pattern->hide();
        m_pattern->deleteLater();
        m_pattern = nullptr;
    }
    if (!isRename)
        return;
    RuleBinding<FolderRuleRenamePattern> binding{
        [this] { return m_draft.draft.action.pattern; },
        [this](const FolderRuleRenamePattern &pattern) {
            m_draft.draft.action = FolderRule::Action::rename(pattern);
            changed();
        },
    };
    m_pattern = new RenamePatternField(binding, RuleDraft::renameSample({}, m_items), m_actionSection->parentWidget());
    m_pattern->setContentsMargins(kIndent, 0, 0, 0);
    m_actionSection->insertWidget(1, m_pattern);
}

void FolderRuleEditor::setScope(const FolderRule::Scope &scope)
{
    m_draft.draft.scope = scope;
    showScope();
    changed();
}

void FolderRuleEditor::showScope()
{
    const QString text = RuleDraft::scopeChipText(m_draft.draft.scope, m_folderName);
    m_scopeChip->setValue(text, QStringLiteral("folder"));
    m_scopeChip->setAccessibleName(tr("Scope: %1", "Rule scope chip, for screen readers").arg(text));
}

void FolderRuleEditor::openSubfolderPopover()
{
    if (m_subfolderPopover)
        return;
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(ruleSheetLabel(tr("Subfolder", "Rule subfolder popover title"), 11, QFont::DemiBold, true, content));
    auto *field = new QLineEdit(content);
    field->setObjectName(QStringLiteral("ruleScopeSubfolderField"));
    field->setPlaceholderText(tr("Invoices", "Rule scope subfolder placeholder"));
    field->setAccessibleName(tr("Subfolder", "Rule subfolder popover title"));
    if (m_draft.draft.scope.type == FolderRule::Scope::Type::subfolder)
        field->setText(m_draft.draft.scope.name);
    // A name that would reach outside the folder is marked at once, as the action's is.
    QLabel *problem = ruleTextLabel(QString(), 11, QFont::Normal, [] { return ControlColors::systemRed(); }, content);
    problem->setWordWrap(true);
    const auto check = [problem](const QString &name) {
        const QString why = ruleActionPicking::subfolderNameProblem(name);
        problem->setText(why);
        problem->setVisible(!why.isEmpty());
    };
    check(field->text());
    connect(field, &QLineEdit::textEdited, this, [this, check](const QString &text) {
        check(text);
        setScope(FolderRule::Scope::subfolder(text));
    });
    column->addWidget(field);
    column->addWidget(problem);
    m_subfolderField = field;
    m_suggestionChips.clear();
    const QStringList names = ruleActionPicking::subfolderSuggestions(m_items);
    if (!names.isEmpty()) {
        auto *chips = new QWidget(content);
        auto *flow = new FlowLayout(chips, 6, 6);
        flow->setContentsMargins(0, 0, 0, 0);
        for (const QString &name : names) {
            auto *chip = new RuleValueChipLabel(name, QStringLiteral("folder"), false, chips);
            connect(chip, &QAbstractButton::clicked, this, [this, name] {
                setScope(FolderRule::Scope::subfolder(name));
                if (m_subfolderPopover)
                    m_subfolderPopover->close();
            });
            flow->addWidget(chip);
            m_suggestionChips.append(chip);
        }
        column->addWidget(chips);
    }
    m_subfolderPopover = RulePopover::show(m_scopeChip, RulePopover::onSurface(content, 260, 14), [this] {
        m_subfolderPopover = nullptr;
        m_suggestionChips.clear();
    }, field);
}

void FolderRuleEditor::changed()
{
    const FolderRule rule = editedRule();
    const QString missing = RuleDraft::missing(rule);
    m_save->setEnabled(missing.isEmpty());
    m_save->setToolTip(missing);
    m_save->setAccessibleDescription(missing);

    const QString note = RuleDraft::actionNote(rule.action.type);
    m_actionNote->setText(note);
    m_actionNote->setVisible(!note.isEmpty());

    refreshPreview(rule);
    showFlags(RuleDraft::flags(rule, m_folder, QDir::homePath(), takesEveryCandidate()));

    if (m_pattern)
        m_pattern->setSample(RuleDraft::renameSample({}, m_items));

    showPreview();
    orderTabs();
    Q_EMIT edited();
}

bool FolderRuleEditor::takesEveryCandidate() const
{
    return m_candidates >= 2 && m_wouldTake.size() == m_candidates;
}

void FolderRuleEditor::refreshPreview(const FolderRule &rule)
{
    std::pair<FolderRule, qsizetype> key{rule, m_items.size()};
    if (m_previewKey == key)
        return;
    m_previewKey = key;
    m_preview.cancel();
    m_preview = platform::CancelToken();
    if (!RulePreview::needsComputation(rule)) {
        // Nothing to judge: no background work at all.
        m_previewing = false;
        m_wouldTake.clear();
        m_blocker.reset();
        m_candidates = 0;
        return;
    }
    // The ids as they stand now: the result is used only while this key is current, so the
    // index it answers names the same listed condition.
    QList<QUuid> ids;
    for (const RuleDraft::EditableCondition &listed : std::as_const(m_draft.conditions))
        ids << listed.id;
    const platform::CancelToken token = m_preview;
    m_previewing = true;
    const QDateTime now = QDateTime::currentDateTime();
    // What an undone pass put back the rule leaves alone: the preview counts only what a pass
    // would take. Saved with another folder, conditions, action or scope the rule is another one
    // and may take them again: then only the marks of every rule hold.
    const bool sameRule = m_existing && m_existing->folderPath == rule.folderPath && m_existing->conditions == rule.conditions
                          && m_existing->action == rule.action && m_existing->scope == rule.scope;
    const QString ruleID = sameRule ? m_existing->id : QString();
    auto future = platform::ThreadPools::run(platform::ThreadPools::userInitiated(),
                                             [items = m_items, rule, now, token, ruleID] {
                                                 RulePreview::Result result = RulePreview::compute(items, rule, now, token);
                                                 const QList<rulesLeftAlone::Mark> marks =
                                                     result.taken.isEmpty() ? QList<rulesLeftAlone::Mark>() : rulesLeftAlone::stored(now.toUTC());
                                                 if (marks.isEmpty())
                                                     return result;
                                                 const auto leftAlone = [&](const FileItem &item) {
                                                     const std::optional<rulesLeftAlone::Identity> identity =
                                                         rulesLeftAlone::identityOf(platform::localPathOrEmpty(item.url));
                                                     return identity && rulesLeftAlone::leavesAlone(marks, ruleID, *identity);
                                                 };
                                                 const qsizetype before = result.taken.size();
                                                 result.taken.removeIf(leftAlone);
                                                 result.candidates -= before - result.taken.size();
                                                 return result;
                                             });
    platform::whenFinished(future, this, [this, token, ids](const RulePreview::Result &result) {
        if (token.isCancelled() || result.cancelled)
            return;
        m_previewing = false;
        m_wouldTake = result.taken;
        m_candidates = result.candidates;
        m_blocker.reset();
        if (result.blocker && result.blocker->index < ids.size())
            m_blocker = Blocker{ids[result.blocker->index], result.blocker->count};
        const FolderRule rule = editedRule();
        const RuleDraft::Flags flags = RuleDraft::flags(rule, m_folder, QDir::homePath(), takesEveryCandidate());
        showFlags(flags);
        showPreview();
        Q_EMIT previewed();
    });
}

void FolderRuleEditor::showPreview()
{
    const FolderRule rule = editedRule();
    const bool takes = !m_wouldTake.isEmpty();
    static_cast<PreviewDot *>(m_previewDot)->setTakes(takes);
    const QString preview = takes ? ruleWording::livePreviewTitle(rule.action, m_wouldTake.size())
                                  : RuleDraft::idlePreviewText(rule);
    if (preview != m_previewText->text()) {
        m_previewText->setText(preview);
        m_previewText->setAccessibleName(preview);
        announceName(m_previewText);
    }
    m_see->setVisible(takes);

    // A blocker whose condition is gone counts as none.
    const RuleDraft::EditableCondition *blocking = nullptr;
    if (m_blocker) {
        for (const RuleDraft::EditableCondition &listed : std::as_const(m_draft.conditions)) {
            if (listed.id == m_blocker->id)
                blocking = &listed;
        }
    }
    if (blocking) {
        const QString summary = blocking->condition.summary();
        const QString folder = m_folderName;
        // One text with its pieces as placeholders, so that a translation may order them.
        //: Rule editor hint: nothing meets every condition; the folder name, the condition in the way (bold) and how many items would match without it
        const QString text = platform::countedText("FolderRuleEditor",
                                                   QT_TRANSLATE_NOOP("FolderRuleEditor",
                                                                     "Today nothing in %1 meets all of it at once. Without %2, it would take %n items."),
                                                   "Today nothing in %1 meets all of it at once. Without %2, it would take 1 item.",
                                                   m_blocker->count);
        const QString plain = text.arg(folder, summary);
        const QString html = text.toHtmlEscaped().arg(folder.toHtmlEscaped(),
                                                      QStringLiteral("<b>") + summary.toHtmlEscaped() + QStringLiteral("</b>"));
        if (plain != m_hintCard->text()) {
            m_hintCard->setRichText(html, plain);
            m_hintCard->setAccessibleName(plain);
            announceName(m_hintCard);
        }
    }
    m_hintBox->setVisible(blocking != nullptr);
    for (qsizetype at = 0; at < m_conditionChips.size() && at < m_draft.conditions.size(); ++at)
        m_conditionChips[at]->setOutlined(blocking && blocking->id == m_draft.conditions[at].id);
}

void FolderRuleEditor::showTaken()
{
    if (m_wouldTake.isEmpty() || m_itemsSheet)
        return;
    m_itemsSheet = new RulePreviewItemsSheet(editedRule(), m_wouldTake, this);
    m_itemsSheet->setAttribute(Qt::WA_DeleteOnClose);
    m_itemsSheet->open();
}

void FolderRuleEditor::showFlags(const RuleDraft::Flags &flags)
{
    const QString flagText = flags.sentences.join(QStringLiteral("\n"));
    if (flagText != m_flagCard->text()) {
        m_flagCard->setRichText(flagText.toHtmlEscaped().replace(u'\n', QStringLiteral("<br>")), flagText);
        m_flagCard->setAccessibleName(flagText);
        announceName(m_flagCard);
    }
    m_flagCard->parentWidget()->setVisible(!flags.isEmpty());
}

void FolderRuleEditor::save()
{
    if (m_left || !isComplete())
        return;
    const RuleDraft::Flags flags = RuleDraft::flags(editedRule(), m_folder, QDir::homePath(), takesEveryCandidate());
    if (!flags.asks) {
        store();
        return;
    }
    platform::Alert alert;
    alert.style = platform::Alert::Style::Warning;
    alert.title = tr("Save this rule?", "Rule editor: save a rule that is flagged");
    alert.message = flags.sentences.join(QStringLiteral("\n\n"));
    alert.buttons = {tr("Save", "Rule editor confirm button"), tr("Keep Editing", "Rule editor: go back to the rule")};
    alert.cancelButton = 1;
    alert.window = window();
    platform::AlertService::shared().show(alert, this, [this](int button) {
        if (button == 0)
            store();
    });
}

void FolderRuleEditor::store()
{
    if (m_left || !isComplete())
        return;
    FolderRule rule = editedRule();
    FolderRulesService &rules = FolderRulesService::shared();
    if (m_existing) {
        rules.update(rule);
    } else {
        // A new rule asks before its first run, whatever it was started from.
        rule.askBeforeRunning = true;
        rules.add(rule);
    }
    if (m_onSaved)
        m_onSaved();
    leave();
}

void FolderRuleEditor::cancel()
{
    leave();
}

void FolderRuleEditor::deleteRule()
{
    if (!m_existing || m_left)
        return;
    platform::Alert alert;
    alert.style = platform::Alert::Style::Warning;
    alert.title = tr("Delete this rule?", "Rule delete confirmation");
    alert.buttons = {tr("Delete", "Rule row menu"), tr("Cancel", "Cancel button")};
    alert.cancelButton = 1;
    alert.window = window();
    platform::AlertService::shared().show(alert, this, [this](int button) {
        if (button != 0 || m_left)
            return;
        FolderRulesService::shared().remove(m_existing->id);
        leave();
    });
}

void FolderRuleEditor::leave()
{
    if (m_left)
        return;
    m_left = true;
    m_listing.cancel();
    m_preview.cancel();
    if (m_onBack)
        m_onBack();
}

void FolderRuleEditor::keyPressEvent(QKeyEvent *event)
{
    switch (sheetReturn(this, event)) {
    case SheetReturn::other: break;
    case SheetReturn::pressedFocused: event->accept(); return;
    case SheetReturn::forDefault:
        // Save is the default button, and does nothing while it is off.
        if (m_save->isEnabled())
            save();
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        cancel();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace wf
