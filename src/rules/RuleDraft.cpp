/*
 * Splits a rule into a draft and a list of conditions with ids, and joins them again when the rule
 * is needed whole. make() fills both parts, the id-based methods edit the list, and editedRule()
 * writes the list back over the draft's stale conditions. The static checks take a whole rule, so
 * they see the edits once that joined rule is passed to them. missing() names the first gap that
 * blocks saving, and flags() collects warnings that do not block it. The remaining functions turn
 * scopes, actions and rename patterns into menu entries and translated texts without touching the
 * draft.
 */
#include "rules/RuleDraft.h"

#include "model/FileItem.h"
#include "platform/UserFolders.h"
#include "rules/RuleActionPicking.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>

#include <algorithm>
#include <cmath>

namespace wf {

namespace {

// Qt looks a translation up by context, source text and comment together, so changing any of the
// three for a string loses its existing translation.
QString tr(const char *text, const char *comment)
{
    return QCoreApplication::translate("FolderRuleEditor", text, comment);
}

// A path ending in a slash has no file name in QFileInfo, so "/" or "/a/b/" is shown as the whole
// path instead of as nothing.
QString folderNameOf(const QUrl &folder)
{
    const QString name = QFileInfo(folder.path()).fileName();
    return name.isEmpty() ? folder.path() : name;
}

// Whether `path` is `root` or lies under it, by path (the destination is a stored canonical
// path, and so is the rule's folder).
bool isWithin(const QString &path, const QString &root)
{
    // An unknown root or path counts as outside, which makes flags() warn when the home folder is
    // empty.
    if (root.isEmpty() || path.isEmpty())
        return false;
    // Both sides are cleaned first, so a trailing slash or a ".." segment cannot change the
    // answer. This works on the text alone and resolves no symbolic links.
    const QString cleanRoot = QDir::cleanPath(root);
    const QString cleanPath = QDir::cleanPath(path);
    if (cleanPath == cleanRoot)
        return true;
    // The slash keeps siblings apart: "/a/Docs2" starts with "/a/Docs" but not with "/a/Docs/".
    // The root "/" already ends in one, and a second would give "//", which no cleaned path below
    // it starts with.
    const QString prefix = cleanRoot.endsWith(u'/') ? cleanRoot : cleanRoot + u'/';
    return cleanPath.startsWith(prefix);
}

} // namespace

// An existing rule wins over a prefill when both are given.
RuleDraft RuleDraft::make(const QUrl &folder, const std::optional<FolderRule> &existing,
                          const std::optional<FolderRule> &prefill)
{
    RuleDraft made;
    if (existing) {
        made.draft = *existing;
    } else if (prefill) {
        // Built anew for this folder, not copied, so the prefill's own folder and any field not
        // set below stay behind.
        made.draft = FolderRule(folder, prefill->conditions, prefill->action);
        made.draft.scope = prefill->scope;
        made.draft.continueMatching = prefill->continueMatching;
        made.draft.notifyWhenDone = prefill->notifyWhenDone;
        made.draft.runAtLaunch = prefill->runAtLaunch;
    } else {
        made.draft = FolderRule(folder, {}, Action::moveToSubfolder(QString()));
    }
    // Ids are made afresh at each opening, so they identify a condition within this draft and not
    // across two of them.
    for (const Condition &condition : std::as_const(made.draft.conditions))
        made.conditions.append({QUuid::createUuid(), condition});
    return made;
}

FolderRule RuleDraft::editedRule() const
{
    // Starts from the draft so that fields the list does not cover, such as scope and options, are
    // kept.
    FolderRule rule = draft;
    rule.conditions.clear();
    for (const EditableCondition &entry : conditions)
        rule.conditions.append(entry.condition);
    return rule;
}

RuleDraft::Condition RuleDraft::condition(const QUuid &id) const
{
    for (const EditableCondition &entry : conditions) {
        if (entry.id == id)
            return entry.condition;
    }
    return Condition::ofKind(KindFilter::images);
}

void RuleDraft::setCondition(const QUuid &id, const Condition &condition)
{
    for (EditableCondition &entry : conditions) {
        if (entry.id == id) {
            entry.condition = condition;
            return;
        }
    }
}

QUuid RuleDraft::addCondition(const Condition &condition)
{
    // Two equal conditions still get different ids, so editing or removing one leaves the other
    // alone.
    const QUuid id = QUuid::createUuid();
    conditions.append({id, condition});
    return id;
}

void RuleDraft::removeCondition(const QUuid &id)
{
    conditions.removeIf([&](const EditableCondition &entry) { return entry.id == id; });
}

// Blank text and zero or negative numbers count as not filled in. A kind is a choice with no text
// or number to enter, so it is complete from the start. An extension is judged after normalizing,
// so text that normalizes to nothing is refused too.
bool RuleDraft::isFilled(const Condition &condition)
{
    using Type = Condition::Type;
    switch (condition.type) {
    case Type::kind: return true;
    case Type::fileExtension: return !FolderRule::normalizedExtension(condition.text).isEmpty();
    case Type::olderThan:
    case Type::newerThan: return condition.days > 0;
    case Type::largerThan: return condition.megabytes > 0;
    case Type::nameContains:
    case Type::hasTag:
    case Type::downloadedFrom:
    case Type::contentContains:
    case Type::commentContains: return !condition.text.trimmed().isEmpty();
    }
    // Reached only by a value outside the enumeration. Leaving out a default lets the compiler
    // warn when a new type is not handled above.
    return false;
}

QString RuleDraft::actionProblem(const Action &action)
{
    using Type = Action::Type;
    switch (action.type) {
    case Type::moveToSubfolder:
        if (action.text.trimmed().isEmpty())
            return tr("Name the subfolder.", "Rule editor: why Save is off");
        // ".." would send the files to the parent, "a/b" somewhere else again.
        return ruleActionPicking::subfolderNameProblem(action.text);
    case Type::rename: {
        // Blank text alone cannot make a name, but a date, counter or original name piece can. A
        // pattern of one " " piece is refused, while " " followed by a counter passes. Since
        // newPiece() starts a text piece as one space, adding just that leaves the rule
        // incomplete.
        const bool anyPiece = std::ranges::any_of(action.pattern.pieces, [](const Pattern::Piece &piece) {
            return piece.type != Pattern::Piece::Type::text || !piece.text.trimmed().isEmpty();
        });
        return anyPiece ? QString() : tr("Add a piece to the new name.", "Rule editor: why Save is off");
    }
    case Type::addTag:
        return action.text.trimmed().isEmpty() ? tr("Choose a tag.", "Rule editor: why Save is off") : QString();
    case Type::upload:
        return action.serverID.isEmpty() ? tr("Choose a server.", "Rule editor: why Save is off") : QString();
    case Type::moveToFolder:
    case Type::copyToFolder:
    case Type::makeAlias:
        return action.path.isEmpty() ? tr("Choose a folder.", "Rule editor: why Save is off") : QString();
    case Type::openWith:
        return action.appName.isEmpty() ? tr("Choose an app.", "Rule editor: why Save is off") : QString();
    case Type::hideExtension:
    case Type::lock:
    case Type::compress:
    case Type::extract:
    case Type::importToPhotos:
    case Type::importToMusic:
    case Type::trash: return {};
    }
    return {};
}

QString RuleDraft::missing(const FolderRule &rule)
{
    // Tested on its own because all_of is true for an empty list, which would let a rule without
    // conditions through the next test.
    if (rule.conditions.isEmpty())
        return tr("Add a condition.", "Rule editor: why Save is off");
    if (!std::ranges::all_of(rule.conditions, &RuleDraft::isFilled))
        return tr("Fill in every condition.", "Rule editor: why Save is off");
    if (QString problem = actionProblem(rule.action); !problem.isEmpty())
        return problem;
    // An empty subfolder name is allowed (the person may still be typing); one that names a
    // place outside the folder is not.
    if (rule.scope.type == Scope::Type::subfolder && !rule.scope.name.isEmpty()) {
        if (QString problem = ruleActionPicking::subfolderNameProblem(rule.scope.name); !problem.isEmpty())
            return problem;
    }
    // Comes last, so gaps in the rule's own content are reported before a folder without a
    // bookmark.
    if (rule.folderBookmark.isEmpty())
        return tr("The folder can’t be found.", "Rule editor: why Save is off");
    return {};
}

QString RuleDraft::tildePath(const QString &path, const QString &home)
{
    if (!home.isEmpty() && isWithin(path, home)) {
        // Both paths are cleaned so that the length cut off matches the prefix compared. With home
        // "/home/u/", cleaned to 7 characters, "/home/u/Docs" becomes "~/Docs" and home itself
        // becomes "~".
        const QString rest = QDir::cleanPath(path).mid(QDir::cleanPath(home).size());
        return u'~' + rest;
    }
    return path;
}

// The two warnings are independent, so one rule can collect both. For a folder
// "/home/u/Downloads", a move to "/home/u/Docs" adds a sentence without asking, unless that lies
// in the app's data area; a move to "/mnt/x" adds the sentence and asks.
RuleDraft::Flags RuleDraft::flags(const FolderRule &rule, const QUrl &folder, const QString &home, bool previewTakesAll)
{
    Flags made;
    const QString name = folderNameOf(folder);
    // The emptiness test matters because all_of holds for an empty list, and an unfinished rule
    // would then be reported as taking everything.
    const bool takesAll = !rule.conditions.isEmpty() && std::ranges::all_of(rule.conditions, [](const Condition &c) {
        return c.type == Condition::Type::kind && c.kind == KindFilter::all;
    });
    if (takesAll || previewTakesAll) {
        made.sentences << tr("Every item in “%1” meets this rule today. Check the conditions before you save it.",
                             "Rule editor warning; the folder name")
                              .arg(name);
        made.asks = true;
    }
    // Copies and shortcuts are left out because the original file stays in the folder.
    if (rule.action.type == Action::Type::moveToFolder && !rule.action.path.isEmpty()) {
        // The stored folder path is preferred because it is canonical like the destination; the
        // URL's path stands in when none is stored.
        const QString root = rule.folderPath.isEmpty() ? folder.toLocalFile() : rule.folderPath;
        const QString destination = rule.action.path;
        if (!isWithin(destination, root)) {
            // Passing both values to one arg() call substitutes them together, so a "%2" inside
            // the folder name is not taken for a placeholder.
            made.sentences << tr("Matching files will leave “%1” for %2.",
                                 "Rule editor warning; the folder name and where the files go")
                                  .arg(name, tildePath(destination, home));
            // Within home the note is enough; elsewhere, or into the app's own data, ask.
            if (!isWithin(destination, home) || platform::isInAppDataArea(destination, home))
                made.asks = true;
        }
    }
    return made;
}

QString RuleDraft::scopeChipText(const Scope &scope, const QString &folderName)
{
    switch (scope.type) {
    case Scope::Type::folder: return folderName;
    case Scope::Type::includingSubfolders:
        return tr("%1 and its subfolders", "Rule scope chip; the folder name").arg(folderName);
    case Scope::Type::subfolder:
        if (scope.name.isEmpty())
            return tr("a subfolder…", "Rule scope chip, unnamed");
        return folderName + u'/' + scope.name;
    }
    return folderName;
}

// The callbacks are captured by value because the items run after this function has returned, when
// references to its parameters could be dangling.
QList<RuleMenuEntry> RuleDraft::scopeMenuEntries(const Scope &scope, const QString &folderName,
                                                 const std::function<void(const Scope &)> &choose,
                                                 const std::function<void()> &openSubfolder)
{
    QList<RuleMenuEntry> entries;
    RuleMenuItem only;
    only.title = tr("Only in %1", "Rule scope; the folder name").arg(folderName);
    only.checked = scope.type == Scope::Type::folder;
    only.action = [choose] { choose(Scope::of(Scope::Type::folder)); };
    entries << RuleMenuEntry::item(only);

    RuleMenuItem all;
    all.title = tr("In %1 and all its subfolders", "Rule scope; the folder name").arg(folderName);
    all.checked = scope.type == Scope::Type::includingSubfolders;
    all.action = [choose] { choose(Scope::of(Scope::Type::includingSubfolders)); };
    entries << RuleMenuEntry::item(all);

    RuleMenuItem sub;
    sub.title = tr("Only in the subfolder…", "Rule scope");
    sub.checked = scope.type == Scope::Type::subfolder;
    // The scope is handed over before the subfolder is opened, so openSubfolder runs after choose
    // has received a subfolder scope. The captured scope is the one the menu was built with.
    sub.action = [choose, openSubfolder, scope] {
        choose(subfolderChosen(scope));
        openSubfolder();
    };
    entries << RuleMenuEntry::item(sub);
    entries << RuleMenuEntry::divider();
    entries << RuleMenuEntry::note(tr("Folders your rules move things into are never checked.", "Rule scope menu footnote"));
    return entries;
}

RuleDraft::Scope RuleDraft::subfolderChosen(const Scope &current)
{
    // Picking the item again while it is already checked keeps the name typed so far; coming from
    // another scope starts with an empty one.
    return current.type == Scope::Type::subfolder ? current : Scope::subfolder(QString());
}

QString RuleDraft::actionNote(Action::Type type)
{
    using Type = Action::Type;
    switch (type) {
    case Type::makeAlias: return tr("The file stays; a shortcut to it appears there.", "Rule action note");
    case Type::upload: return tr("A copy is uploaded; your files stay here.", "Rule upload note");
    case Type::compress: return tr("Each file becomes its own .zip; the original stays.", "Rule action note");
    case Type::extract: return tr("The original archive stays where it is.", "Rule action note");
    case Type::importToPhotos: return tr("A copy goes into Photos; your files stay here.", "Rule action note");
    case Type::importToMusic: return tr("Music adds them to its library; your files stay here.", "Rule action note");
    case Type::trash: return tr("Recoverable with Ctrl+Z", "Rule editor note next to the trash action");
    default: return {};
    }
}

// Completeness is the same test that allows saving, so a missing folder bookmark also shows the
// "Finish the rule" text.
QString RuleDraft::idlePreviewText(const FolderRule &rule)
{
    return isComplete(rule) ? tr("Today it would touch nothing · the rule will wait", "Rule editor live preview, no match")
                            : tr("Finish the rule to see what it would take", "Rule editor live preview, rule incomplete");
}

QString RuleDraft::title(bool existing)
{
    return existing ? tr("Edit rule", "Rule editor title") : tr("New rule", "Rule editor title");
}

int RuleDraft::textPieceMaxWidth(qsizetype length)
{
    // Rounds to whole units, with halves going up. Three characters give 34.5, so 35, which the
    // minimum raises to 40; four give 42; five give 49.5, so 50.
    return std::max(kTextPieceMinWidth, int(std::lround(12 + 7.5 * double(length))));
}

QString RuleDraft::extensionText(const std::optional<FileItem> &sample)
{
    if (!sample)
        return QStringLiteral(".jpg");
    // The suffix is what follows the last dot, so "a.tar.gz" shows ".gz".
    const QString suffix = QFileInfo(sample->name).suffix();
    // A leading-dot name (".profile") has no extension of its own.
    if (suffix.isEmpty() || sample->name.lastIndexOf(u'.') <= 0)
        return {};
    return u'.' + suffix;
}

// A directory is skipped among the folder's items but not among the taken ones, whose first entry
// is used as it is. Without a sample, extensionText() falls back to ".jpg".
std::optional<FileItem> RuleDraft::renameSample(const QList<FileItem> &wouldTake, const QList<FileItem> &folderItems)
{
    if (!wouldTake.isEmpty())
        return wouldTake.first();
    for (const FileItem &item : folderItems) {
        if (!item.isDirectory)
            return item;
    }
    return std::nullopt;
}

RuleDraft::Pattern::Piece RuleDraft::newPiece(AddedPiece piece)
{
    switch (piece) {
    case AddedPiece::date: return Pattern::Piece::ofDate(Pattern::DateSource::added, Pattern::DateFormat::iso);
    case AddedPiece::counter: return Pattern::Piece::ofCounter(3, Pattern::CounterMode::increment);
    case AddedPiece::originalName: return Pattern::Piece::ofOriginalName();
    case AddedPiece::text: return Pattern::Piece::ofText(QStringLiteral(" "));
    }
    return Pattern::Piece::ofText(QStringLiteral(" "));
}

bool RuleDraft::hasCounter(const Pattern &pattern)
{
    return std::ranges::any_of(pattern.pieces, [](const Pattern::Piece &p) { return p.type == Pattern::Piece::Type::counter; });
}

// The pattern is taken by value, so the caller's own is unchanged and must be replaced with the
// result.
RuleDraft::Pattern RuleDraft::replaced(Pattern pattern, qsizetype index, const Pattern::Piece &piece)
{
    if (index >= 0 && index < pattern.pieces.size())
        pattern.pieces[index] = piece;
    return pattern;
}

RuleDraft::Pattern RuleDraft::removed(Pattern pattern, qsizetype index)
{
    if (index >= 0 && index < pattern.pieces.size())
        pattern.pieces.removeAt(index);
    return pattern;
}

QString RuleDraft::formatName(Pattern::DateFormat format)
{
    // Shared by the format names below so that they stay in one translation comment.
    const char *comment = "Rename pattern date format, for screen readers";
    switch (format) {
    case Pattern::DateFormat::iso: return tr("ISO", comment);
    case Pattern::DateFormat::dayMonthYear: return tr("day, month, year", comment);
    case Pattern::DateFormat::longDate: return tr("long", comment);
    case Pattern::DateFormat::yearMonth: return tr("year and month", comment);
    case Pattern::DateFormat::year: return tr("year", comment);
    }
    return {};
}

QString RuleDraft::pieceName(const Pattern::Piece &piece)
{
    using Type = Pattern::Piece::Type;
    switch (piece.type) {
    case Type::text: return tr("Text", "Rename pattern piece, for screen readers");
    case Type::date: return Pattern::title(piece.source) + QStringLiteral(", ") + formatName(piece.format);
    case Type::counter:
        return tr("Number, %1 digits", "Rename pattern piece, for screen readers").arg(piece.digits);
    case Type::originalName: return tr("Original name", "Rename pattern chip");
    }
    return {};
}

} // namespace wf
