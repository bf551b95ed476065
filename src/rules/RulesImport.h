#pragma once

#include "rules/FolderRule.h"

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QUrl>

#include <QCoro/QCoroTask>

#include <expected>

namespace wf {

/// Adds the rules of a rules file (".wfrules") opened from outside to a folder the person
/// picks: asks for the folder ("Add rules"), then tells in one alert what was added, that
/// everything was there already, or why nothing could be. A folder that is not a local one
/// ends it silently. The window stays where it was. Returns at once. GUI thread.
void importRulesFile(const QUrl &url);
/// The same as a task, for tests that wait for its end.
QCoro::Task<> importOpenedRulesFile(QUrl url);

/// The bytes of a rules file, at most FolderRulesService::kMostRulesFileBytes and one more
/// (so that the import can tell a file that is larger); the reason as a sentence when it
/// cannot be read. Blocks on disk.
std::expected<QByteArray, QString> readRulesFile(const QUrl &file);
/// Writes `data` whole to `path` or not at all (a file replaced only once the new one is
/// complete); the reason as a sentence on failure. Blocks on disk.
std::expected<void, QString> writeRulesFile(const QString &path, const QByteArray &data);

/// Asks where to save `rules` of the folder named `folderName` (proposing "<folder> rule.wfrules"
/// or "<folder> rules.wfrules") and writes them there as a rules file, version 1, indented,
/// keys sorted. A write that fails says why in "Couldn’t export the rules". `window` is what
/// the dialogs are modal to. GUI thread.
QCoro::Task<> exportRules(QList<FolderRule> rules, QString folderName, QPointer<QObject> window = {});

/// Asks whether to add the rules an import held back because they send items outside home:
/// the question lists each with its full destination. "Add Them" adds them; "Not Now", the
/// default button and Escape's, adds none. Answers how many were added. GUI thread.
QCoro::Task<qsizetype> askToAddHeldRules(QList<FolderRule> held, QUrl folder, QPointer<QObject> window = {});
/// The question askToAddHeldRules() shows for `held` rules of `folder`, its buttons and text.
struct HeldRulesQuestion {
    QString title;
    QString message;
    QStringList buttons; ///< "Not Now" first: the default
};
HeldRulesQuestion heldRulesQuestion(const QList<FolderRule> &held, const QUrl &folder, const QString &home);

/// The name filter of the rules dialogs: "Wrenfold rules (*.wfrules)".
QString rulesFileNameFilter();

} // namespace wf
