#pragma once

#include <QtCore/QDateTime>
#include <QtCore/QString>
#include <QtGui/QColor>

namespace wf {

/// One line of a file's own history: when, a symbol and a tint, what happened and who did it.
/// A value; memberwise equality.
struct ActivityFileEvent {
    qint64 id = 0; ///< the action's id
    QDateTime date;
    QString symbol;
    QColor tint;
    QString title;
    QString who;

    friend bool operator==(const ActivityFileEvent &, const ActivityFileEvent &) = default;
};

} // namespace wf
