#include "platform/SigpipeBlock.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace wf::platform;

namespace {

bool sigpipePending()
{
    sigset_t pending;
    sigemptyset(&pending);
    sigpending(&pending);
    return sigismember(&pending, SIGPIPE) == 1;
}

} // namespace

// A library that writes to a socket whose peer went away, as libimobiledevice does when a
// phone is unplugged while its session ends: without the block the signal ends the process.
TEST(SigpipeBlock, AWriteToAClosedPeerFailsWithEpipeAndLeavesNoSignalBehind)
{
    std::thread writer([] {
        int ends[2];
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
        close(ends[1]);
        int error = 0;
        {
            const SigpipeBlock block;
            const char byte = 'x';
            EXPECT_EQ(write(ends[0], &byte, 1), -1);
            error = errno;
            EXPECT_TRUE(sigpipePending()) << "the signal waits on the thread while blocked";
        }
        EXPECT_EQ(error, EPIPE);
        EXPECT_FALSE(sigpipePending());
        sigset_t mask;
        pthread_sigmask(SIG_SETMASK, nullptr, &mask);
        EXPECT_EQ(sigismember(&mask, SIGPIPE), 0) << "the thread's mask is as it was";
        close(ends[0]);
    });
    writer.join();
}

TEST(SigpipeBlock, AThreadThatAlreadyBlockedTheSignalKeepsItBlocked)
{
    std::thread writer([] {
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &set, nullptr);
        { const SigpipeBlock block; }
        sigset_t mask;
        pthread_sigmask(SIG_SETMASK, nullptr, &mask);
        EXPECT_EQ(sigismember(&mask, SIGPIPE), 1);
    });
    writer.join();
}
