#pragma once

#include <QtCore/QObject>

namespace wf {

/// The tab groups of all windows. GUI thread only.
// TODO(stand-in): the groups, their folders and owners, and saving them (tab groups in a window)
class TabGroupStore : public QObject
{
    Q_OBJECT
public:
    static TabGroupStore &shared();

private:
    using QObject::QObject;
};

} // namespace wf
