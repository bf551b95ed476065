#pragma once

// Only the files of src/devices that talk to libplist and libimobiledevice include this: the
// libraries' headers reach no other file, and no precompiled header.

#include <plist/plist.h>

#include <QtCore/QVariant>

#include <memory>

namespace wf::DevicePlist {

struct NodeDeleter {
    void operator()(plist_t node) const { plist_free(node); }
};
/// A plist node that frees itself.
using Node = std::unique_ptr<void, NodeDeleter>;

QVariant fromNode(plist_t node);
/// A new node for `value`; null for a QVariant type property lists do not have.
plist_t toNode(const QVariant &value);

} // namespace wf::DevicePlist
