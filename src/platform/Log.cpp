/*
 * Holds the one definition behind lcPlatform's declaration in the header.
 */
#include "Log.h"

namespace wf::platform {
WF_DEFINE_LOG(lcPlatform, "platform")
}
