#include "browser/GivenLocation.h"

#include "browser/BrowserState.h"
#include "platform/Paths.h"

namespace wf {

namespace {

// Kept on the pane itself, so that it goes with the pane.
constexpr char kProperty[] = "wrenfoldGivenLocation";

} // namespace

void setGivenLocation(BrowserState *pane, const std::optional<QUrl> &url)
{
    pane->setProperty(kProperty, url ? QVariant(platform::canonicalUrl(*url)) : QVariant());
}

std::optional<QUrl> givenLocation(const BrowserState *pane)
{
    const QVariant value = pane->property(kProperty);
    return value.isValid() ? std::optional(value.toUrl()) : std::nullopt;
}

} // namespace wf
