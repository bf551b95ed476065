#pragma once

#include "activity/ActivityReceipt.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

namespace wf {

/// What a receipt says, in the receipt view and its PDF. GUI thread (translated texts), or any
/// thread once the translators are installed.
namespace ActivityReceiptTexts {

/// The verdict line and whether it needs no attention.
struct Verdict {
    QString text;
    bool isGood = false;
    friend bool operator==(const Verdict &, const Verdict &) = default;
};

/// "120 files, 118 verified".
QString countsText(const ActivityReceipt &receipt);
/// An import: "3 files did not arrive" or "Every file arrived complete"; an offload: "Safe to
/// format the card" or "Don’t format the card yet".
Verdict verdict(const ActivityReceipt &receipt, int failed);
/// "5 already there from before" (when some were), how the copies were checked, and "No copy on
/// A and B: not connected" (when drives were missing).
QStringList detailLines(const ActivityReceipt &receipt);
/// "Receipt <source> <UTC date of the start>.pdf", with "/" and ":" as "-", control characters
/// and leading dots as "-", cut to 200 characters before ".pdf".
QString pdfFileName(const ActivityReceipt &receipt);

} // namespace ActivityReceiptTexts
} // namespace wf
