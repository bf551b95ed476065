#include "platform/PlaceLookup.h"

#include <QtCore/QPromise>

namespace wf::platform {

QFuture<std::optional<QString>> PlaceLookup::name(double /*latitude*/, double /*longitude*/)
{
    QPromise<std::optional<QString>> promise;
    promise.start();
    promise.addResult(std::nullopt);
    promise.finish();
    return promise.future();
}

} // namespace wf::platform
