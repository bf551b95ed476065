/*
 * Forwards each request to a callback held in a function-local static, one per kind of panel. The
 * setters fill those slots, and the show calls test them first, since calling an empty
 * std::function throws.
 */
#include "browser/InspectorBridge.h"

#include "platform/Log.h"

namespace wf {

WF_DEFINE_LOG(lcInspector, "inspect")

namespace {
InspectorBridge::QuickLookPresenter &quickLook()
{
    // Built empty on the first call, so it is ready however early a presenter is set.
    static InspectorBridge::QuickLookPresenter presenter;
    return presenter;
}
InspectorBridge::PropertiesPresenter &properties()
{
    static InspectorBridge::PropertiesPresenter presenter;
    return presenter;
}
} // namespace

void InspectorBridge::showQuickLook(const QList<QUrl> &urls, BrowserState *following)
{
    if (quickLook())
        quickLook()(urls, following);
    else
        qCInfo(lcInspector) << "no Quick Look panel for" << urls.size() << "items";
}

void InspectorBridge::showProperties(const FileItem &item)
{
    if (properties())
        properties()(item);
    else
        qCInfo(lcInspector) << "no Get Info panel for" << item.url;
}

bool InspectorBridge::hasQuickLookPresenter()
{
    return bool(quickLook());
}

bool InspectorBridge::hasPropertiesPresenter()
{
    return bool(properties());
}

void InspectorBridge::setQuickLookPresenter(QuickLookPresenter presenter)
{
    // Replaces the earlier presenter; an empty one puts the bridge back to logging.
    quickLook() = std::move(presenter);
}

void InspectorBridge::setPropertiesPresenter(PropertiesPresenter presenter)
{
    properties() = std::move(presenter);
}

} // namespace wf
