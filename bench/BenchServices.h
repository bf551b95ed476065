#pragma once

// The shared services the file-operation benchmarks reach for: settings in memory and a
// transfer queue on the system clock, installed for the life of this object.

#include "operations/FileTransferService.h"
#include "platform/DefaultsStore.h"
#include "platform/TimeSource.h"

namespace wf::bench {

struct BenchServices {
    BenchServices()
    {
        platform::DefaultsStore::setShared(&defaults);
        FileTransferService::setShared(&service);
    }
    ~BenchServices()
    {
        FileTransferService::setShared(nullptr);
        platform::DefaultsStore::setShared(nullptr);
    }
    BenchServices(const BenchServices &) = delete;
    BenchServices &operator=(const BenchServices &) = delete;

    platform::MemoryDefaultsStore defaults;
    FileTransferService service{platform::TimeSource::system()};
};

} // namespace wf::bench
