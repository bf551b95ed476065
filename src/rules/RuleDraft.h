#pragma once

#include "rules/FolderRule.h"
#include "rules/RuleMenuEntry.h"

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QUrl>
#include <QtCore/QUuid>

#include <functional>
#include <optional>

namespace wf {

struct FileItem;

/// The rule being written in the rule editor, apart from its widgets: the private copy of the
/// rule, its conditions as the editor lists them, and what the editor asks of them (is it
/// complete, what is missing, what to warn of before saving). GUI thread for the texts, which
/// are translated; otherwise pure.
struct RuleDraft {
    using Condition = FolderRule::Condition;
    using Action = FolderRule::Action;
    using Scope = FolderRule::Scope;
    using Pattern = FolderRuleRenamePattern;

    /// A listed condition: the id keeps a chip the same chip while others come and go; it is
    /// never stored.
    struct EditableCondition {
        QUuid id;
        Condition condition;
        friend bool operator==(const EditableCondition &, const EditableCondition &) = default;
    };

    FolderRule draft;                    ///< its `conditions` are stale: `conditions` is current
    QList<EditableCondition> conditions; ///< in order

    /// The draft of an editor opened on `folder`: a copy of `existing`; else a new rule with the
    /// prefill's conditions, action, scope and three options; else a new rule with no
    /// conditions that moves into a subfolder not yet named. Blocks on disk (the bookmark).
    static RuleDraft make(const QUrl &folder, const std::optional<FolderRule> &existing,
                          const std::optional<FolderRule> &prefill);

    /// The draft with the listed conditions, in order: what Save stores.
    FolderRule editedRule() const;

    /// The listed condition `id`; the kind "images" when it is gone (a chip drawn after its
    /// removal).
    Condition condition(const QUuid &id) const;
    /// Writes the listed condition `id` in its place; nothing when it is gone.
    void setCondition(const QUuid &id, const Condition &condition);
    /// Appends `condition` with a new id, which it answers.
    QUuid addCondition(const Condition &condition);
    /// Removes every entry with that id, keeping the others in order.
    void removeCondition(const QUuid &id);
    /// The editor offers the add menu while at most this many are listed.
    static constexpr int kMaxConditionsForAdd = 4;

    // ---- Complete --------------------------------------------------------------------------

    static bool isFilled(const Condition &condition);
    /// Why the action cannot run as it is ("Name the subfolder.", a name's own reason); empty
    /// when it can.
    static QString actionProblem(const Action &action);
    /// The first thing that keeps `rule` from being saved, empty when it can be: the
    /// conditions, the action, the scope's subfolder name, then the folder.
    static QString missing(const FolderRule &rule);
    static bool isComplete(const FolderRule &rule) { return missing(rule).isEmpty(); }

    // ---- Flags before saving ---------------------------------------------------------------

    struct Flags {
        QStringList sentences; ///< one for each flag, in order
        bool asks = false;     ///< Save asks before storing
        bool isEmpty() const { return sentences.isEmpty(); }
    };
    /// What to warn of before `rule` of `folder` is saved: every condition takes everything,
    /// or the preview takes every item it could (`previewTakesAll`); a move out of the
    /// folder's tree (asked about when it leaves `home`, or goes into the app's own data).
    static Flags flags(const FolderRule &rule, const QUrl &folder, const QString &home, bool previewTakesAll = false);
    /// `path` with `home` written "~".
    static QString tildePath(const QString &path, const QString &home);

    // ---- Scope -----------------------------------------------------------------------------

    static QString scopeChipText(const Scope &scope, const QString &folderName);
    /// The scope menu: the three scopes (the current one checked), a divider and the note.
    /// `choose` gets the scope an item picks; `openSubfolder` runs after the subfolder item.
    static QList<RuleMenuEntry> scopeMenuEntries(const Scope &scope, const QString &folderName,
                                                 const std::function<void(const Scope &)> &choose,
                                                 const std::function<void()> &openSubfolder);
    /// The subfolder choosing "Only in the subfolder…" writes: the current one, or one not named.
    static Scope subfolderChosen(const Scope &current);

    // ---- Texts -----------------------------------------------------------------------------

    /// The note under the action ("Recoverable with Ctrl+Z"); empty for most actions.
    static QString actionNote(Action::Type type);
    /// The footer's line while the rule takes nothing.
    static QString idlePreviewText(const FolderRule &rule);
    static QString title(bool existing);

    // ---- Rename pattern ----------------------------------------------------------------------

    /// The widest a text piece of `length` characters is drawn: 12 + 7.5 a character, 40 at least.
    static int textPieceMaxWidth(qsizetype length);
    static constexpr int kTextPieceMinWidth = 40;
    /// The extension shown after the pieces: ".jpg" without a sample, else the sample's own
    /// (none when its name has none).
    static QString extensionText(const std::optional<FileItem> &sample);
    /// The file the pattern's sample line renames: the first taken, else the first listed file.
    static std::optional<FileItem> renameSample(const QList<FileItem> &wouldTake, const QList<FileItem> &folderItems);
    /// The piece a title of the add menu appends.
    enum class AddedPiece { date, counter, originalName, text };
    static Pattern::Piece newPiece(AddedPiece piece);
    /// Whether the add menu's "Number" is disabled.
    static bool hasCounter(const Pattern &pattern);
    /// `pattern` with piece `index` replaced or removed; unchanged for an index it lacks.
    static Pattern replaced(Pattern pattern, qsizetype index, const Pattern::Piece &piece);
    static Pattern removed(Pattern pattern, qsizetype index);
    /// The screen-reader name of a piece: "Text", "Date added, ISO", "Number, 3 digits".
    static QString pieceName(const Pattern::Piece &piece);
    static QString formatName(Pattern::DateFormat format);
};

} // namespace wf
