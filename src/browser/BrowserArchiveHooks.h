#pragma once

namespace wf {

/// Gives the archives what they ask of the pane that started their work
/// (archives/ArchivePaneHooks.h): its placeholder row, its reload with the result selected, its
/// key window's undo manager and its moves. Called at start.
void installArchivePaneHooks();

} // namespace wf
