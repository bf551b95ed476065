#include "inspect/PreviewAvailability.h"

namespace wf {

namespace {

// TODO(stand-in): true once the preview panel shows previews and properties.
bool &built()
{
    static bool value = false;
    return value;
}

} // namespace

bool previewPanelIsBuilt()
{
    return built();
}

void setPreviewPanelBuiltForTesting(bool value)
{
    built() = value;
}

} // namespace wf
