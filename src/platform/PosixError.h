#pragma once

#include <QtCore/QString>

namespace wf::platform {

/// A failed system call, as the person sees it: the errno value and the system's own text
/// for it ("No such file or directory").
struct PosixError {
    int code = 0;
    QString description;

    static PosixError fromErrno(int code);
    /// The failure of work whose caller cancelled it (ECANCELED).
    static PosixError cancelled();

    bool isCancelled() const;

    friend bool operator==(const PosixError &, const PosixError &) = default;
};

} // namespace wf::platform
