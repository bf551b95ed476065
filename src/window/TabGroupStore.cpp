#include "window/TabGroupStore.h"

namespace wf {

TabGroupStore &TabGroupStore::shared()
{
    static TabGroupStore *store = new TabGroupStore; // lives as long as the process
    return *store;
}

} // namespace wf
