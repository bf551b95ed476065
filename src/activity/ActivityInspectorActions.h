#pragma once

#include <QtCore/QString>

#include <functional>

namespace wf {

/// What the activity inspector's buttons ask of the Activity page, which builds one record
/// for each inspector it shows; the inspector only calls them, on the GUI thread. An empty
/// function does nothing.
struct ActivityInspectorActions {
    std::function<void()> show;                          ///< show the row's files in their folder
    std::function<void()> quickLook;                     ///< preview the row's files
    std::function<void()> undo;                          ///< undo the entry
    std::function<void()> undoAll;                       ///< undo every step of an assistant session
    std::function<void()> redo;                          ///< redo an undone entry
    std::function<void()> retry;                         ///< retry the failed items
    std::function<void()> copyElsewhere;                 ///< copy the failed items to another folder
    std::function<void(bool resolved)> resolve;          ///< mark the entry's problems dealt with
    std::function<void(const QString &folder)> folderActivity; ///< show that folder's activity
    std::function<void(const QString &ruleID)> editRule; ///< open the rule that made the entry
    std::function<void(qint64 entryID)> select;          ///< select another entry
    std::function<void()> close;                         ///< close the inspector
};

} // namespace wf
