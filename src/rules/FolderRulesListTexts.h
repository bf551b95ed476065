#pragma once

#include "rules/FolderRule.h"

#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtCore/QString>

#include <optional>

namespace wf::rulesList {

// What the rules list and its rows show, decided from plain values so that every case reads as
// a table in the tests. The widgets ask the services for the values and draw what these say.

/// Which sentence stands under the list: when the rules are checked.
enum class Subtitle {
    checkedOnOpen,     ///< only when the folder opens (no background tidying, or nothing enabled)
    checkedOnChange,   ///< whenever the folder changes, the app closed too
    outsideHome,       ///< only while the app runs: a rule reaches outside the home folder
    needsApp,          ///< only while the app runs: one rule's action needs it
};

struct SubtitleChoice {
    Subtitle kind = Subtitle::checkedOnOpen;
    QString actionSummary; ///< needsApp: the action that needs the app
    friend bool operator==(const SubtitleChoice &, const SubtitleChoice &) = default;
};

/// The subtitle for a folder's `rules`: tidying in the background off, or no rule enabled, gives
/// checkedOnOpen; else a folder the background agent may tidy gives checkedOnChange; else the
/// rule keeping it out decides: an action only the app can carry out (copies, uploads, opening,
/// archives, imports) gives needsApp with its summary, anything else outsideHome.
SubtitleChoice subtitleChoice(const QList<FolderRule> &rules, bool tidiesInBackground, bool runsInBackground,
                              const std::optional<FolderRule> &keepingOut);
/// Its sentence for the folder named `folderName`. GUI thread (translations).
QString subtitleText(const SubtitleChoice &choice, const QString &folderName);

/// One entry of the list's own menu.
struct MenuEntry {
    enum class Command { runNow, pauseAll, resumeAll, divider, importRules, exportRules };
    Command command = Command::divider;
    QString title;
    QString symbol;
    bool disabled = false;
    friend bool operator==(const MenuEntry &, const MenuEntry &) = default;
};
/// The list's menu: "Run now" with a pane (disabled with nothing enabled), "Pause all rules"
/// while one is enabled or "Resume all rules" while all are paused, a divider, "Import rules…"
/// and the export of the folder's rules (disabled without rules).
QList<MenuEntry> menuEntries(const QList<FolderRule> &rules, bool hasPane, const QString &folderName);

/// The last two components of a path ("/" counting as the first of an absolute one) joined by
/// " › ": "/", "/ › a", "Downloads" after "a". Pure.
QString shortFolderPath(const QString &path);
/// The search count line: "3 rules", or across folders "3 rules in 2 folders".
QString countLine(qsizetype rules, std::optional<qsizetype> folders);

/// The three looks of a rule row.
enum class RowLook { folderNotFound, destinationMissing, normal };
/// A rule whose folder is not found looks so whatever its destination; a found one with a
/// missing destination gets the warning look.
RowLook rowLook(bool folderFound, bool destinationMissing);

/// One command of a row's menus.
struct RowCommand {
    enum class Kind { edit, duplicate, copyToFolder, exportRule, divider, pause, resume, deleteRule };
    Kind kind = Kind::divider;
    QString title;
    bool disabled = false;
    bool destructive = false;
    friend bool operator==(const RowCommand &, const RowCommand &) = default;
};
/// "Edit", "Duplicate" (when offered), "Copy to another folder…" (the three disabled while the
/// folder is not found), "Export this rule…", a divider, "Pause" or "Resume", "Delete…".
QList<RowCommand> rowCommands(bool enabled, bool folderFound, bool offersDuplicate);

/// "Paused", or "Paused since 5 Mar" with the day and abbreviated month.
QString pausedText(const std::optional<QDateTime> &since);
/// Under a row's big number: "12 items · 3 times".
QString statsText(qint64 items, qint64 times);
/// The second line of a row for `look`, as a screen reader reads it: the missing texts, or the
/// detail items joined by ", " ("Asks first, last today, 9:41 AM"). GUI thread.
QString detailText(const FolderRule &rule, RowLook look, bool showsFolder, const QDateTime &now);
/// What a missing look says in words, for screen readers: "Folder not found" or "Destination
/// not found"; empty for the normal look.
QString lookName(RowLook look);
/// The folder name of a stored folder path, as shown.
QString folderName(const QString &folderPath);

/// How an import ended, told in one alert or none.
struct ImportOutcome {
    bool shows = false;
    bool isError = false;
    QString title;
    QString message;
    friend bool operator==(const ImportOutcome &, const ImportOutcome &) = default;
};
/// The list's import: an error, or nothing added, is "Couldn’t import the rules" with the reason
/// (nothing new: "Every rule in that file is already here."; only unreadable rules: their
/// count); rules added with some unreadable tell how many were left out; else nothing shows.
ImportOutcome listImportOutcome(const std::optional<QString> &error, qsizetype added, int unreadable);
/// A rules file opened from outside, into the folder named `folderName`: the error; "3 rules
/// added to Inbox" (and the count left out); or "Every rule in that file is already in Inbox.".
ImportOutcome openedImportOutcome(const std::optional<QString> &error, qsizetype added, int unreadable,
                                  const QString &folderName);

/// The name an export proposes: "Desktop rule.wfrules" for one rule, "Desktop rules.wfrules"
/// otherwise.
QString exportFileName(const QString &folderName, qsizetype ruleCount);

} // namespace wf::rulesList
