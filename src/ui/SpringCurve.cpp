/*
 * Evaluates the closed formula of an underdamped spring that starts at rest; nothing is stepped or
 * stored between calls.
 */
#include "ui/SpringCurve.h"

#include <cmath>
#include <numbers>

namespace wf::SpringCurve {

double progress(double seconds, double response, double damping)
{
    if (seconds <= 0)
        return 0;
    const double omega = 2 * std::numbers::pi / response;
    const double decay = damping * omega;
    // Reaches zero at damping 1, where the sine term would divide by it.
    const double damped = omega * std::sqrt(1 - damping * damping);
    return 1 - std::exp(-decay * seconds) * (std::cos(damped * seconds) + decay / damped * std::sin(damped * seconds));
}

} // namespace wf::SpringCurve
