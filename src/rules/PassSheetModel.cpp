/*
 * Turns one pending pass of folder rules into the texts and rows of a preview, shown before the
 * rules run. The model holds the pass it was built with, and its const methods derive the title,
 * subtitle, notes and item rows from it on each call, so they need no set order. Whether an action
 * can be undone is decided in one place, which the subtitle and the caveat both follow. Names for
 * a rename are the exception: plannedNames() works them out apart from the pass, and the caller
 * hands the result to rows().
 */
#include "rules/PassSheetModel.h"

#include "platform/ByteCountFormatter.h"
#include "platform/CountedText.h"
#include "platform/Paths.h"
#include "rules/RuleDraft.h"
#include "rules/RuleSentence.h"
#include "rules/RuleWording.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QLocale>

#include <algorithm>

namespace wf {

namespace {

using Type = FolderRule::Action::Type;
using TextRun = PassSheetModel::TextRun;

// Must stay the same as the literal context in the QT_TRANSLATE_NOOP calls below: with another
// value the lookup finds no translation and the English text is shown.
constexpr const char *kContext = "PassSheetModel";

QString tr(const char *text)
{
    return QCoreApplication::translate(kContext, text);
}

/// The runs of a translated text with one "%1", the argument in semibold.
QList<TextRun> withSemiboldArgument(const QString &text, const QString &argument)
{
    const qsizetype at = text.indexOf(QLatin1StringView("%1"));
    // A translation that lost its placeholder is still shown, as one plain run without the
    // argument.
    if (at < 0)
        return {{text, false}};
    QList<TextRun> runs;
    if (at > 0)
        runs.append({text.left(at), false});
    runs.append({argument, true});
    // Skips the two characters of "%1". "but %1 cannot" gives "but ", the argument and " cannot";
    // a placeholder at either end adds no empty run.
    if (at + 2 < text.size())
        runs.append({text.mid(at + 2), false});
    return runs;
}

} // namespace

PassSheetModel::PassSheetModel(Pass pass)
    : m_pass(std::move(pass))
{
}

// An action that Ctrl+Z can't take back belongs in this list: any type left out lets subtitle()
// promise that a single undo covers the whole pass.
bool PassSheetModel::isOneWay(FolderRule::Action::Type type)
{
    return type == Type::upload || type == Type::openWith || type == Type::importToPhotos || type == Type::importToMusic;
}

qint64 PassSheetModel::usualCount(const FolderRule &rule)
{
    // Average items per run, in whole numbers: 50 items over 4 runs give 12. The inner bound
    // avoids dividing by zero for a rule that has not run, the outer one turns 3 items over 5 runs
    // into 1 instead of 0.
    return std::max<qint64>(rule.totalItemCount / std::max<qint64>(rule.runCount, 1), 1);
}

// When several rules spike, the first in pass order is the one returned.
std::optional<FolderRule> PassSheetModel::spikeRule() const
{
    for (const Match &match : m_pass.matches) {
        if (m_pass.spikes.contains(match.rule.id))
            return match.rule;
    }
    return std::nullopt;
}

QString PassSheetModel::title() const
{
    // A lone match can be described by its own action; several matches share only the total count.
    if (m_pass.matches.size() == 1)
        return ruleWording::passPreviewTitle(m_pass.matches.front().rule.action, m_pass.matches.front().items.size());
    return ruleWording::changeTitle(m_pass.itemCount());
}

bool PassSheetModel::hasOneWay() const
{
    return std::ranges::any_of(m_pass.matches, [](const Match &match) { return isOneWay(match.rule.action.type); });
}

QString PassSheetModel::subtitle() const
{
    // Asked before hasOneWay(), since an upload is one-way too and would otherwise get the general
    // sentence without its remote folder.
    if (m_pass.matches.size() == 1 && m_pass.matches.front().rule.action.type == Type::upload) {
        //: Rules preview subtitle for an upload; the remote folder
        return tr("Nothing has left this computer yet. Copies go to %1; your files stay here.")
            .arg(m_pass.matches.front().rule.action.remotePath);
    }
    // One such match among several is enough to drop the undo promise; oneWayCaveat() tells the
    // two cases apart.
    if (hasOneWay()) {
        //: Rules preview subtitle, irreversible
        return tr("Nothing has changed yet.");
    }
    //: Rules preview subtitle
    return tr("Nothing has changed yet. If you run it, a single Ctrl+Z undoes all of it.");
}

// Three runs that read as one sentence, so the first text has to keep its trailing space. A rule
// with 120 items over 10 runs is said to touch about 12.
QList<TextRun> PassSheetModel::spikeNote() const
{
    const std::optional<FolderRule> rule = spikeRule();
    if (!rule)
        return {};
    // Only a rule that runs without asking can spike, so the note names that setting.
    return {
        //: Rules preview spike warning, first half; the usual count
        {platform::countedText(kContext,
                               QT_TRANSLATE_NOOP("PassSheetModel", "That is far more than usual: this rule tends to touch about "
                                                                   "%n. So this time it asks, even though it is set to "),
                               "That is far more than usual: this rule tends to touch about 1. So this time it asks, even "
                               "though it is set to ",
                               usualCount(*rule)),
         false},
        {ruleWording::withoutAskingTitle(), true},
        {QStringLiteral("."), false},
    };
}

QList<TextRun> PassSheetModel::oneWayCaveat() const
{
    const auto oneWay = std::ranges::find_if(m_pass.matches, [](const Match &match) { return isOneWay(match.rule.action.type); });
    // Leaves early with no caveat, which also covers a pass without matches, where all_of below
    // would be true.
    if (oneWay == m_pass.matches.cend())
        return {};
    const bool allOneWay = std::ranges::all_of(m_pass.matches, [](const Match &match) { return isOneWay(match.rule.action.type); });
    if (allOneWay) {
        //: Rules preview caveat, everything one-way
        return {{tr("This cannot be undone with Ctrl+Z: what leaves stays where it went."), false}};
    }
    //: Rules preview caveat; the placeholder is a one-way action, e.g. 'upload to the server'
    return withSemiboldArgument(tr("Ctrl+Z will undo the rest, but %1 cannot be undone: what leaves stays where it went."),
                                oneWay->rule.action.summary());
}

QString PassSheetModel::footnote() const
{
    if (std::ranges::any_of(m_pass.matches, [](const Match &match) { return match.rule.notifyWhenDone; })) {
        //: Rules preview footnote
        return tr("You’ll be told when it finishes");
    }
    const QString folder = platform::displayText(platform::lastPathComponent(platform::localPathOrEmpty(m_pass.folder)));
    return folder + QStringLiteral(" · ") + FolderRulesHistory::title(m_pass.trigger);
}

QString PassSheetModel::confirmTitle() const
{
    if (m_pass.matches.size() == 1)
        return ruleWording::passConfirmTitle(m_pass.matches.front().rule.action, m_pass.matches.front().items.size());
    return ruleWording::runTitle();
}

// With a single match, the spiking rule can only be that match's, so it is clear which rule a
// pause is for.
bool PassSheetModel::offersPause() const
{
    return m_pass.matches.size() == 1 && spikeRule().has_value();
}

// True when the match just before this one lets matching go on after it. The first match has none
// before it, and an index out of range gives false.
bool PassSheetModel::followsOn(qsizetype index) const
{
    return index > 0 && index < m_pass.matches.size() && m_pass.matches.at(index - 1).rule.continueMatching;
}

bool PassSheetModel::offersStopAsking(qsizetype index) const
{
    if (index < 0 || index >= m_pass.matches.size())
        return false;
    const FolderRule &rule = m_pass.matches.at(index).rule;
    // A spiking rule is left out: it asks because of this pass's count, not because of its
    // setting.
    return rule.askBeforeRunning && rule.hasRunWithPreview && !m_pass.spikes.contains(rule.id);
}

// Never more than the match holds, so the hidden count in rows() can't go below zero.
qsizetype PassSheetModel::shownCount(const Match &match, bool expanded)
{
    return expanded ? match.items.size() : std::min(match.items.size(), kShownItems);
}

PassSheetModel::Rows PassSheetModel::rows(qsizetype index, bool expanded,
                                          const std::optional<QHash<QUrl, QString>> &plannedNames) const
{
    Rows rows;
    if (index < 0 || index >= m_pass.matches.size())
        return rows;
    const Match &match = m_pass.matches.at(index);
    const FolderRule &rule = match.rule;
    const qsizetype shown = shownCount(match, expanded);
    rows.hidden = match.items.size() - shown;
    for (qsizetype at = 0; at < shown; ++at) {
        const FileItem &item = match.items.at(at);
        ItemRow row;
        row.url = item.url;
        row.name = item.name;
        // Folders and items of unknown size keep the size unset, and rowName() then leaves that
        // part out.
        if (item.size && !item.isDirectory)
            row.size = platform::formattedByteCount(*item.size);
        switch (rule.action.type) {
        case Type::trash:
            //: Rule editor live preview destination
            row.destination = tr("→ Trash");
            row.toTrash = true;
            break;
        case Type::rename: {
            // Without planned names this iterator is only a filler: `known` tests the optional
            // first, so it is neither compared nor read. The row then shows "→ …", as it does for
            // an item the names don't hold.
            const auto planned = plannedNames ? plannedNames->constFind(item.url) : QHash<QUrl, QString>::const_iterator();
            const bool known = plannedNames && planned != plannedNames->cend();
            row.destination = QStringLiteral("→ ") + (known ? platform::displayText(*planned) : QStringLiteral("…"));
            break;
        }
        default: row.destination = QStringLiteral("→ ") + destinationText(rule, m_pass.folder, QDir::homePath()); break;
        }
        rows.shown.append(row);
    }
    return rows;
}

// A folder target inside the pass's folder goes by its short name, one elsewhere by its path, and
// other actions by the rule's own destination name.
QString PassSheetModel::destinationText(const FolderRule &rule, const QUrl &folder, const QString &home)
{
    const bool toAFolder = rule.action.type == Type::moveToFolder || rule.action.type == Type::copyToFolder
                        || rule.action.type == Type::makeAlias;
    if (!toAFolder || rule.action.path.isEmpty())
        return rule.destinationName();
    // Only the last name would hide where the items really go (a folder of that name anywhere).
    const QString inside = QDir::cleanPath(platform::localPathOrEmpty(folder)) + u'/';
    // The slash at the end of `inside` keeps siblings apart: for "/data/in", the path
    // "/data/in/old" is inside and "/data/inbox" is not.
    if (QDir::cleanPath(rule.action.path).startsWith(inside))
        return rule.destinationName();
    return RuleDraft::tildePath(rule.action.path, home);
}

QString PassSheetModel::moreText(qsizetype hidden)
{
    //: Rules preview: items not listed; plural-aware count
    return platform::countedText(kContext, QT_TRANSLATE_NOOP("PassSheetModel", "and %n more"), "and 1 more", hidden);
}

QString PassSheetModel::sectionName(qsizetype index) const
{
    if (index < 0 || index >= m_pass.matches.size())
        return {};
    const Match &match = m_pass.matches.at(index);
    // The count follows the person's locale, so 1200 reads "1,200" in US English.
    return RuleSentence::plain(match.rule) + QStringLiteral(", ") + QLocale().toString(qint64(match.items.size()));
}

// The row as one line, such as "a.txt, 2 KB, → Trash".
QString PassSheetModel::rowName(const ItemRow &row)
{
    QStringList parts{row.name};
    if (row.size)
        parts.append(*row.size);
    parts.append(row.destination);
    return parts.join(QStringLiteral(", "));
}

QString PassSheetModel::plainText(const QList<TextRun> &runs)
{
    QString text;
    for (const TextRun &run : runs)
        text += run.text;
    return text;
}

QHash<QUrl, QString> PassSheetModel::plannedNames(const FolderRule &rule, const QList<FileItem> &items, const QDateTime &now)
{
    QHash<QUrl, QString> names;
    // Starts with the present names, so an item that gets no plan still has an entry; the plans
    // then replace theirs by URL.
    for (const FileItem &item : items)
        names.insert(item.url, item.name);
    // The very plan the pass makes: counters from where the rule left off, a clash's " copy".
    const FolderRulesService::RenamePlanning planning =
        FolderRulesService::planRenames(rule.action.pattern, items, rule.nextCounter, now);
    for (const FileOperations::RenamePlan &plan : planning.plans)
        names.insert(plan.url, plan.newName);
    return names;
}

} // namespace wf
