#include "settings/BehaviorFolders.h"

#include "model/locations/LocationNames.h"
#include "platform/Paths.h"

#include <QtCore/QCoreApplication>

namespace wf::BehaviorFolders {

QList<Folder> folders(const QList<RuleFacts> &rules, const QHash<QString, QString> &resolvedPaths)
{
    QList<Folder> listed;
    QHash<QString, qsizetype> rowOf;
    for (const RuleFacts &rule : rules) {
        auto row = rowOf.constFind(rule.folderPath);
        if (row == rowOf.cend()) {
            row = rowOf.insert(rule.folderPath, listed.size());
            listed.append({rule.folderPath, 0, 0, resolvedPaths.contains(rule.id)});
        }
        Folder &folder = listed[*row];
        ++folder.ruleCount;
        if (rule.enabled)
            ++folder.enabledCount;
    }
    return listed;
}

QString name(const Folder &folder)
{
    return platform::lastPathComponent(folder.path);
}

QString detail(const Folder &folder, const QString &home)
{
    if (!folder.found) {
        //: Folder Rules settings: a folder with rules that is not where it was; %n counts its rules.
        return QCoreApplication::translate("BehaviorSettings", "Folder not found · %n rules", nullptr, folder.ruleCount);
    }
    const QString parent = abbreviatingWithTilde(platform::deletingLastPathComponent(folder.path), home);
    //: Folder Rules settings: %n counts the folder's rules, %1 those switched on, %2 is the folder it lies in.
    return QCoreApplication::translate("BehaviorSettings", "%n rules, %1 on · %2", nullptr, folder.ruleCount)
        .arg(QString::number(folder.enabledCount), platform::displayText(parent));
}

} // namespace wf::BehaviorFolders
