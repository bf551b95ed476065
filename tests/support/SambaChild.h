#pragma once

// Runs a child test of this program on a private session bus beside a running smbd, and tells
// the child where that smbd is; the child starts gvfsd on that bus (GvfsSession).

#include "support/ChildTest.h"
#include "support/GvfsSession.h"
#include "support/PrivateBus.h"
#include "support/SambaServer.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace wf::test {

inline constexpr char kSambaPortVariable[] = "WF_TEST_SMB_PORT";
inline constexpr char kSambaGroupVariable[] = "WF_TEST_SMB_GROUP";
inline constexpr char kSambaUserVariable[] = "WF_TEST_SMB_USER";
inline constexpr char kSambaConfigVariable[] = "WF_TEST_SMB_CONFIG";

/// Runs the disabled test `childFilter` ("Suite.DISABLED_Name"), skipping the calling test
/// where smbd, GVfs or dbus-daemon is missing.
inline void runChildBesideSamba(const QString &childFilter, int timeoutMs = 280000)
{
    if (const QString missing = GvfsSession::missing(); !missing.isEmpty())
        GTEST_SKIP() << missing.toStdString();
    SambaServer samba;
    if (!samba.skipReason.isEmpty())
        GTEST_SKIP() << samba.skipReason.toStdString();
    PrivateBus bus;
    if (bus.address().isEmpty())
        GTEST_SKIP() << "no dbus-daemon";
    ScopedEnvironment environment;
    environment.set("DBUS_SESSION_BUS_ADDRESS", bus.address());
    environment.set(kSambaPortVariable, QString::number(samba.port()));
    environment.set(kSambaGroupVariable, QString::number(samba.processGroup()));
    environment.set(kSambaUserVariable, samba.user());
    environment.set(kSambaConfigVariable, samba.configPath());
    expectChildTestPasses(childFilter, {}, timeoutMs);
}

} // namespace wf::test
