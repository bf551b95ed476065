#pragma once

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QString>

namespace wf {

/// The folders of the Folder Rules page and what each row says, worked out from plain facts
/// about the rules (the page reads them from the rules service). Pure.
namespace BehaviorFolders {

/// What the page needs of one rule.
struct RuleFacts {
    QString folderPath;
    QString id;
    bool enabled = true;
};

/// One folder that has rules.
struct Folder {
    QString path;
    int ruleCount = 0;
    int enabledCount = 0;
    bool found = false; ///< its first rule's folder was found where it is now
    friend bool operator==(const Folder &, const Folder &) = default;
};

/// One row per distinct folder path (compared exactly), in the order each first occurs in
/// `rules`, counting all of its rules; found when the id of its first rule is a key of
/// `resolvedPaths`.
QList<Folder> folders(const QList<RuleFacts> &rules, const QHash<QString, QString> &resolvedPaths);

/// The folder's name: its path's last component.
QString name(const Folder &folder);
/// The line under the name: "3 rules, 2 on · ~/Work" for a found folder (its parent, the
/// home folder written "~" only where the parent is `home` or lies inside it), "Folder not
/// found · 3 rules" otherwise; the counts plural-aware. GUI thread (translations).
QString detail(const Folder &folder, const QString &home);

} // namespace BehaviorFolders
} // namespace wf
