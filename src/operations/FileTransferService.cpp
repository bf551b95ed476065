#include "operations/FileTransferService.h"

namespace wf {

FileTransferService &FileTransferService::shared()
{
    static FileTransferService service;
    return service;
}

} // namespace wf
