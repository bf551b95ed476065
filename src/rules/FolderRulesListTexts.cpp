#include "rules/FolderRulesListTexts.h"

#include "platform/CountedText.h"
#include "platform/LocalizedDate.h"
#include "platform/Paths.h"
#include "rules/RuleWording.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QLocale>
#include <QtCore/QTimeZone>

#include <algorithm>

namespace wf::rulesList {

namespace {

struct Text {
    Q_DECLARE_TR_FUNCTIONS(FolderRulesList)
};

struct RowText {
    Q_DECLARE_TR_FUNCTIONS(FolderRuleRow)
};

using AT = FolderRule::Action::Type;

/// The actions only the app can carry out, whatever folder they name.
bool needsTheApp(AT type)
{
    switch (type) {
    case AT::copyToFolder:
    case AT::upload:
    case AT::openWith:
    case AT::compress:
    case AT::extract:
    case AT::importToPhotos:
    case AT::importToMusic: return true;
    default: return false;
    }
}

} // namespace

SubtitleChoice subtitleChoice(const QList<FolderRule> &rules, bool tidiesInBackground, bool runsInBackground,
                              const std::optional<FolderRule> &keepingOut)
{
    const bool anyEnabled = std::ranges::any_of(rules, &FolderRule::enabled);
    if (!tidiesInBackground || !anyEnabled)
        return {Subtitle::checkedOnOpen, {}};
    if (runsInBackground)
        return {Subtitle::checkedOnChange, {}};
    if (keepingOut && needsTheApp(keepingOut->action.type))
        return {Subtitle::needsApp, keepingOut->action.summary()};
    return {Subtitle::outsideHome, {}};
}

QString subtitleText(const SubtitleChoice &choice, const QString &folderName)
{
    switch (choice.kind) {
    case Subtitle::checkedOnOpen:
        //: Rules list subtitle; the folder name
        return Text::tr("Checked when %1 opens, top to bottom. Drag to change the order.").arg(folderName);
    case Subtitle::checkedOnChange:
        //: Rules list subtitle when the rules also run in the background; the folder name
        return Text::tr("Checked whenever %1 changes, even with Wrenfold closed, top to bottom. Drag to change the order.")
            .arg(folderName);
    case Subtitle::outsideHome:
        //: Rules list subtitle when the folder or a destination is outside the home folder; the folder name
        return Text::tr("Checked when %1 opens, top to bottom. Only while Wrenfold is open, because these rules reach "
                        "outside your home folder.")
            .arg(folderName);
    case Subtitle::needsApp:
        //: Rules list subtitle when one rule keeps the folder out of the background; the folder name, then the rule's action
        return Text::tr("Checked when %1 opens, top to bottom. Only while Wrenfold is open, because “%2” needs it.")
            .arg(folderName, choice.actionSummary);
    }
    return {};
}

QList<MenuEntry> menuEntries(const QList<FolderRule> &rules, bool hasPane, const QString &folderName)
{
    using C = MenuEntry::Command;
    const bool anyEnabled = std::ranges::any_of(rules, &FolderRule::enabled);
    QList<MenuEntry> entries;
    if (hasPane)
        //: Folder rules menu
        entries.append({C::runNow, Text::tr("Run now"), QStringLiteral("play"), !anyEnabled});
    if (anyEnabled)
        //: Folder rules menu
        entries.append({C::pauseAll, Text::tr("Pause all rules"), QStringLiteral("pause"), false});
    else if (!rules.isEmpty())
        //: Folder rules menu
        entries.append({C::resumeAll, Text::tr("Resume all rules"), QStringLiteral("play"), false});
    entries.append({C::divider, {}, {}, false});
    //: Folder rules menu
    entries.append({C::importRules, Text::tr("Import rules…"), QStringLiteral("square.and.arrow.down"), false});
    //: Folder rules menu; the folder name
    entries.append({C::exportRules, Text::tr("Export the rules of %1…").arg(folderName), QStringLiteral("square.and.arrow.up"),
                    rules.isEmpty()});
    return entries;
}

QString shortFolderPath(const QString &path)
{
    QStringList components = path.split(u'/', Qt::SkipEmptyParts);
    if (path.startsWith(u'/'))
        components.prepend(QStringLiteral("/"));
    if (components.size() > 2)
        components = components.mid(components.size() - 2);
    return components.join(QStringLiteral(" › "));
}

QString countLine(qsizetype rules, std::optional<qsizetype> folders)
{
    //: Rules search footer; plural-aware count
    const QString ruleCount = platform::countedText("FolderRulesList", QT_TRANSLATE_NOOP("FolderRulesList", "%n rules"), "1 rule", rules);
    if (!folders)
        return ruleCount;
    //: Rules search footer across folders: the count of rules, then the count of folders
    return Text::tr("%1 in %2").arg(ruleCount, platform::countedText("FolderRulesList", QT_TRANSLATE_NOOP("FolderRulesList", "%n folders"), "1 folder", *folders));
}

RowLook rowLook(bool folderFound, bool destinationMissing)
{
    if (!folderFound)
        return RowLook::folderNotFound;
    return destinationMissing ? RowLook::destinationMissing : RowLook::normal;
}

QList<RowCommand> rowCommands(bool enabled, bool folderFound, bool offersDuplicate)
{
    using K = RowCommand::Kind;
    QList<RowCommand> commands;
    //: Rule row menu
    commands.append({K::edit, RowText::tr("Edit"), !folderFound, false});
    if (offersDuplicate)
        //: Rule row menu
        commands.append({K::duplicate, RowText::tr("Duplicate"), !folderFound, false});
    //: Rule row menu
    commands.append({K::copyToFolder, RowText::tr("Copy to another folder…"), !folderFound, false});
    //: Rule row menu
    commands.append({K::exportRule, RowText::tr("Export this rule…"), false, false});
    commands.append({K::divider, {}, false, false});
    if (enabled)
        //: Rule row menu
        commands.append({K::pause, RowText::tr("Pause"), false, false});
    else
        //: Rule row menu
        commands.append({K::resume, RowText::tr("Resume"), false, false});
    //: Rule row menu
    commands.append({K::deleteRule, RowText::tr("Delete…"), false, true});
    return commands;
}

QString pausedText(const std::optional<QDateTime> &since)
{
    if (!since)
        //: Rule row detail when paused
        return RowText::tr("Paused");
    const QTimeZone zone = QTimeZone::systemTimeZone();
    const QString day = platform::localizedDate(since->toMSecsSinceEpoch(), u"dMMM", zone.id())
                            .value_or(QLocale().toString(since->toTimeZone(zone).date(), QStringLiteral("d MMM")));
    //: Rule row detail when paused; the date
    return RowText::tr("Paused since %1").arg(day);
}

QString statsText(qint64 items, qint64 times)
{
    //: Rule row stats under the big number: the noun for that number, then how many times the rule ran
    return RowText::tr("%1 · %2").arg(platform::countedText("FolderRuleRow", QT_TRANSLATE_NOOP("FolderRuleRow", "%n items"), "1 item", items),
                                      platform::countedText("FolderRuleRow", QT_TRANSLATE_NOOP("FolderRuleRow", "%n times"), "1 time", times));
}

QString folderName(const QString &folderPath)
{
    return platform::displayText(platform::lastPathComponent(folderPath));
}

QString detailText(const FolderRule &rule, RowLook look, bool showsFolder, const QDateTime &now)
{
    switch (look) {
    case RowLook::folderNotFound:
        //: Rule row detail when its folder is gone
        return RowText::tr("Folder “%1” not found · not running").arg(folderName(rule.folderPath));
    case RowLook::destinationMissing:
        //: Rule row detail when its destination folder is gone; the folder name
        return RowText::tr("Can’t find “%1”. The rule waits until you pick another.").arg(rule.destinationName());
    case RowLook::normal: break;
    }
    QStringList parts;
    if (showsFolder)
        parts << folderName(rule.folderPath);
    if (rule.enabled) {
        if (const std::optional<ruleWording::StatusChip> chip = ruleWording::statusChip(rule))
            parts << chip->text;
        if (rule.runAtLaunch)
            //: Rule row detail
            parts << RowText::tr("also when Wrenfold opens");
        if (const std::optional<QString> last = ruleWording::lastRunText(rule, now))
            parts << *last;
    } else {
        parts << pausedText(rule.pausedSince);
    }
    return parts.join(QStringLiteral(", "));
}

QString lookName(RowLook look)
{
    switch (look) {
    //: Rule row, read by screen readers: the rule's folder is gone
    case RowLook::folderNotFound: return RowText::tr("Folder not found");
    //: Rule row, read by screen readers: the rule's destination folder is gone
    case RowLook::destinationMissing: return RowText::tr("Destination not found");
    case RowLook::normal: break;
    }
    return {};
}

namespace {

QString importErrorTitle()
{
    //: Rules import error title
    return Text::tr("Couldn’t import the rules");
}

QString unreadableLine(int unreadable)
{
    //: Rules import: rules of the file left out, from a newer version or naming folders outside their own
    return platform::countedText("FolderRulesList", QT_TRANSLATE_NOOP("FolderRulesList", "%n rules in this file couldn’t be read."),
                                 "1 rule in this file couldn’t be read.", unreadable);
}

} // namespace

ImportOutcome listImportOutcome(const std::optional<QString> &error, qsizetype added, int unreadable)
{
    if (error)
        return {true, true, importErrorTitle(), *error};
    if (added == 0 && unreadable > 0)
        return {true, true, importErrorTitle(), unreadableLine(unreadable)};
    if (added == 0)
        //: Rules import: nothing new
        return {true, true, importErrorTitle(), Text::tr("Every rule in that file is already here.")};
    if (unreadable > 0)
        return {true, false, unreadableLine(unreadable), {}};
    return {};
}

ImportOutcome openedImportOutcome(const std::optional<QString> &error, qsizetype added, int unreadable,
                                  const QString &folderName)
{
    if (error)
        return {true, true, importErrorTitle(), *error};
    if (added == 0 && unreadable > 0)
        return {true, true, importErrorTitle(), unreadableLine(unreadable)};
    if (added == 0)
        //: Rules import result; the folder name
        return {true, false, Text::tr("Every rule in that file is already in %1.").arg(folderName), {}};
    //: Rules import result; plural-aware count and the folder name
    QString title = added == 1 ? Text::tr("1 rule added to %1").arg(folderName)
                               : platform::countedText("FolderRulesList", QT_TRANSLATE_NOOP("FolderRulesList", "%n rules added to %1"),
                                                       "1 rule added to %1", added)
                                     .arg(folderName);
    //: Rules import result detail
    QString message = Text::tr("They ask before their first pass, like any new rule.");
    if (unreadable > 0)
        message += u'\n' + unreadableLine(unreadable);
    return {true, false, std::move(title), std::move(message)};
}

QString exportFileName(const QString &folderName, qsizetype ruleCount)
{
    const QString suffix = QStringLiteral("wfrules");
    return ruleCount == 1 ? folderName + QStringLiteral(" rule.") + suffix : folderName + QStringLiteral(" rules.") + suffix;
}

} // namespace wf::rulesList
