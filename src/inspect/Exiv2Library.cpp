/*
 * Sets up libexiv2 once per process through a function-local static, giving its XMP toolkit a
 * callback that locks and unlocks one shared mutex.
 */
#include "inspect/Exiv2Library.h"

#include <exiv2/exiv2.hpp>

#include <mutex>

namespace wf {

namespace {

std::mutex xmpToolkitLock;

void lockXmpToolkit(void *, bool lock)
{
    if (lock)
        xmpToolkitLock.lock();
    else
        xmpToolkitLock.unlock();
}

} // namespace

void prepareExiv2()
{
    [[maybe_unused]] static const bool ready = [] {
        Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
        return Exiv2::XmpParser::initialize(lockXmpToolkit, nullptr);
    }();
}

} // namespace wf
