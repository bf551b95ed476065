#include "browser/IslandNotices.h"

namespace wf {

namespace {

IslandNotices *g_notices = nullptr;

} // namespace

IslandNotices *IslandNotices::shared()
{
    return g_notices;
}

void IslandNotices::setShared(IslandNotices *notices)
{
    g_notices = notices;
}

} // namespace wf
