#pragma once

#include <functional>

namespace wf {

/// What a row of the Activity list asks of the page, which gives the closures: unfold or fold the
/// row, select it, reveal its files, undo it, retry its failures. An empty one does nothing.
struct ActivityRowActions {
    std::function<void()> toggle;
    std::function<void()> select;
    std::function<void()> show;
    std::function<void()> undo;
    std::function<void()> retry;
};

} // namespace wf
