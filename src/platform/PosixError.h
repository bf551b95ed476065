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

/// The number Darwin gives the error a Linux errno names, so that a support code built from an
/// error number reads the same on every system ("WF-NET-61" is a refused connection). 1 to 34
/// agree on both but for EAGAIN and EDEADLK, which trade places; a Linux number without a
/// Darwin twin becomes 1000 + the number, so no number ever stands for two errors. Pure.
int darwinErrorNumber(int linuxErrno);

} // namespace wf::platform
