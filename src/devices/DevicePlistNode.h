#pragma once

// Only the files of src/devices that talk to libplist and libimobiledevice include this: the
// libraries' headers reach no other file, and no precompiled header.

#include "devices/LibPlist.h"

#include <QtCore/QVariant>

#include <memory>

namespace wf::DevicePlist {

struct NodeDeleter {
    // A node is only ever made by libplist, so the library is there to free it.
    void operator()(plist_t node) const { LibPlist::get()->free(node); }
};
/// A plist node that frees itself.
using Node = std::unique_ptr<void, NodeDeleter>;

QVariant fromNode(plist_t node);
/// A new node for `value`; null for a QVariant type property lists do not have, or when libplist
/// cannot be loaded.
plist_t toNode(const QVariant &value);

} // namespace wf::DevicePlist
