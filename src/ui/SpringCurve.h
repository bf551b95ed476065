#pragma once

namespace wf::SpringCurve {

/// A damped spring's progress towards its target after `seconds`, for a spring of `response`
/// seconds and `damping` fraction (below 1): 0 at the start, 1 at rest. Pure.
double progress(double seconds, double response, double damping);

} // namespace wf::SpringCurve
