#include "browser/TypedPathRecorder.h"

namespace wf {

namespace {

TypedPathRecorder *g_recorder = nullptr;

} // namespace

TypedPathRecorder *TypedPathRecorder::shared()
{
    return g_recorder;
}

void TypedPathRecorder::setShared(TypedPathRecorder *recorder)
{
    g_recorder = recorder;
}

} // namespace wf
