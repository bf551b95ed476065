#pragma once

#include "model/SortKey.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QUrl>

namespace wf {

class BrowserState;

/// What the sort chip says and which keys every sort menu of a pane offers: pure functions of
/// the pane. The widgets are SortMenu and SortMenuItems (window/widgets). GUI thread (they read
/// the pane).
class SortMenuTexts
{
    Q_DECLARE_TR_FUNCTIONS(SortMenu)
public:
    /// "Best Match" while the results are in best-match order; else the sort key's title at
    /// the location, or "<key>, then <tie-breaker>" with a tie-breaker.
    static QString chipTitle(const BrowserState &pane);
    /// On the Mail Attachments page: date added, name, sender, subject, size, account,
    /// mailbox; elsewhere SortKeys::folderCases().
    static QList<SortKey> keys(const QUrl &location);
};

} // namespace wf
