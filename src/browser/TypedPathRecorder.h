#pragma once

#include <QtCore/QString>

namespace wf {

/// Where a pane reports the folders it moved to, for the address bar's history of typed paths.
/// The address bar implements it and installs itself at start; until then nothing is recorded.
/// GUI thread.
class TypedPathRecorder
{
public:
    virtual ~TypedPathRecorder() = default;

    /// Records a path in the typed-path history (the recorder decides what it keeps).
    virtual void recordTypedPath(const QString &path) = 0;

    /// The installed recorder, or nullptr.
    static TypedPathRecorder *shared();
    /// Installs a recorder (not owned); nullptr uninstalls.
    static void setShared(TypedPathRecorder *recorder);
};

} // namespace wf
