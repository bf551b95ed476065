#pragma once

namespace wf {

/// Makes the account bridge at launch, so that sign-in callbacks and the activation upkeep are
/// handled from the start (making it reads no keyring), and installs what the account area
/// cannot reach from its floor: the notice for a sign-in kept until quitting, and the closing
/// of every browser window but the one focused last when a session ends. GUI thread.
void installAccountHooks();

/// Tells the person their sign-in is kept only until Wrenfold quits, where they look: with the
/// settings window in front (where a sign-in is begun), on its Account page, whose "Not kept
/// after quitting" row says it; else on the island.
void showMemoryOnlyNotice();

/// Asks every registered window but the one focused last to close, through its normal close,
/// so that a window whose own checks refuse (running terminal jobs, uploads) stays; brings the
/// last focused one forward. Nothing with one window or none.
void closeAllButLastFocusedWindow();

} // namespace wf
