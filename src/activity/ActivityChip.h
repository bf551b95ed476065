#pragma once

#include <QtCore/QString>

namespace wf {

/// The small flag an activity row carries beside its summary: a failure, a rename made on
/// the way, problems to look at, or what became of the action since.
struct ActivityChip {
    enum class Kind { failed, renamed, problems, undone, cantUndo, moved, gone, changed, cancelled, interrupted, partlyPutBack };

    Kind kind = Kind::failed;
    int count = 0;   ///< failed: the failed items; problems: their number; partlyPutBack: the items left
    bool all = false; ///< failed: every item failed
    int of = 0;      ///< failed: the items in all; partlyPutBack: the items that went through
    QString name{};  ///< renamed: the new name

    /// Failures and problems stay in sight while the pointer is over a row; every other chip
    /// gives way to the row's buttons.
    bool reportsTrouble() const { return kind == Kind::failed || kind == Kind::problems; }
    /// Its label: "2 of 4 failed", "3 files failed", "Now named “b.pdf”", "Undone", "Can’t be
    /// undone", "722 of 2,000 can still be put back"… GUI thread (translated texts).
    QString title() const;

    friend bool operator==(const ActivityChip &, const ActivityChip &) = default;
};

} // namespace wf
