#include "operations/FileClipboard.h"

#include <utility>

namespace wf {

FileClipboard &FileClipboard::shared()
{
    static FileClipboard *clipboard = new FileClipboard; // lives as long as the process
    return *clipboard;
}

bool FileClipboard::cancelCut()
{
    return std::exchange(m_pendingCut, false);
}

} // namespace wf
