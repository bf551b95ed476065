#include "operations/FileClipboard.h"

namespace wf {

FileClipboard &FileClipboard::shared()
{
    static FileClipboard *clipboard = new FileClipboard; // lives as long as the process
    return *clipboard;
}

} // namespace wf
