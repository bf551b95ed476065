#pragma once

#include "operations/FileTransferRecords.h"

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QUuid>

#include <optional>

namespace wf {

/// The colour a summary draws in, resolved by the view against the theme in force.
enum class TransferTint { accent, secondary, red, green };

/// What the transfer island says about the whole queue: the focused operation's words and
/// controls, the progress over every active operation and the combined speed. Made fresh on
/// every redraw, in every window, so it reads nothing but its arguments (and the byte
/// formatter): no disk, no service.
struct TransferSummary {
    /// What the pause, resume and cancel buttons act on.
    struct Control {
        QUuid id;
        bool paused = false;    ///< the button offers Resume
        bool pauseable = false; ///< a pause or resume button is offered at all
        friend bool operator==(const Control &, const Control &) = default;
    };

    QString title;
    QString subtitle;
    double progress = 0; ///< 0…1
    QString symbol;
    TransferTint tint = TransferTint::accent;
    bool isIndeterminate = false;
    int extraCount = 0; ///< active operations besides the focused one
    std::optional<QList<ThroughputSample>> samples; ///< none hides the sparkline
    std::optional<Control> control;                 ///< none hides the buttons
    bool cancelsPreparing = false;                  ///< a link is prepared: a cancel button stops it
    QString totalSpeedLine; ///< "12 MB/s in total", empty when nothing moves

    /// The summary of `operations` (queue order): the first running operation, else the first
    /// paused, else the first queued one is focused. With nothing active: "Preparing…" while
    /// `preparing` (reading the dropped items, or with `preparingLink` the link), empty texts
    /// when nothing is listed, else `failure` (or the last operation) told as a result.
    static TransferSummary make(const QList<FileTransferOperation> &operations, bool preparing,
                                const FileTransferOperation *failure, bool preparingLink = false);
};

} // namespace wf
