#pragma once

class QWidget;

namespace wf {

class SettingsRow;

/// The General page's Activity row, "Keep activity": the retention picker ("for 30 Days",
/// "for 1 Year"; a stored value other than 365 shows as 30 days and is kept until a pick)
/// and "Clear Activity…", which asks first. A pick trims the history at once; clearing empties
/// it. Files are never touched. GUI thread.
SettingsRow *makeGeneralActivityRow(QWidget *parent);

} // namespace wf
