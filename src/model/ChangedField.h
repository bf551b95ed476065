#pragma once

namespace wf {

/// Stores `value` in `field`; true when that changed it, so that a model tells its observers
/// only of real changes (lists compared element by element, as their == does).
template<typename T>
bool assignChanged(T &field, const T &value)
{
    if (field == value)
        return false;
    field = value;
    return true;
}

} // namespace wf
