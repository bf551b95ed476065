#include "operations/UndoSentinel.h"

namespace wf {

UndoSentinel &UndoSentinel::shared()
{
    static UndoSentinel *sentinel = new UndoSentinel; // never destroyed: outlives every undo manager
    return *sentinel;
}

} // namespace wf
