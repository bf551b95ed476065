#pragma once

namespace wf::platform {

/// The system's style for application icons. Some desktops tint every application icon, or
/// draw it as a clear outline, and then want an application's own icon rather than one the
/// person decorated.
///
/// No Linux desktop has such a style, so the system probe always answers false. The rules that
/// depend on it stay whole, and tests drive them with a fake probe. GUI thread.
class IconStyleProbe
{
public:
    virtual ~IconStyleProbe();

    /// The process's probe, or the one a test installed.
    static IconStyleProbe &shared();
    /// Replaces the process's probe (not owned); nullptr goes back to the system's.
    static void setShared(IconStyleProbe *probe);

    /// Whether the system draws application icons tinted or clear. The system probe: false.
    virtual bool isTintedOrClear() const;
};

} // namespace wf::platform
