#pragma once

#include <csignal>

#include <spawn.h>

namespace wf::platform {

/// posix_spawn attributes for a child that starts clean: every signal at its default and an
/// empty mask (whatever this process ignores or blocks, the child must not inherit), plus
/// `flags` (POSIX_SPAWN_SETSID for a session of its own). Header only: wrenfold-mcp uses it
/// as well.
class SpawnAttributes
{
public:
    explicit SpawnAttributes(short flags = 0)
    {
        posix_spawnattr_init(&m_attributes);
        sigset_t all;
        sigfillset(&all);
        sigset_t none;
        sigemptyset(&none);
        posix_spawnattr_setsigdefault(&m_attributes, &all);
        posix_spawnattr_setsigmask(&m_attributes, &none);
        posix_spawnattr_setflags(&m_attributes, short(flags | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK));
    }
    ~SpawnAttributes() { posix_spawnattr_destroy(&m_attributes); }
    SpawnAttributes(const SpawnAttributes &) = delete;
    SpawnAttributes &operator=(const SpawnAttributes &) = delete;

    const posix_spawnattr_t *get() const { return &m_attributes; }

private:
    posix_spawnattr_t m_attributes;
};

} // namespace wf::platform
