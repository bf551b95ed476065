// A stand-in for wrenfold-mcp in tests: connects to the connector socket (the first argument),
// sends its standard input as it comes and prints every reply line. It ends when the app
// closes the connection, or once it has a reply for each line it sent after its input ended.
// "--quit-at-once" closes right after connecting; "--close-after-input" closes as soon as its
// input ended, without waiting for replies.

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: wf_cowork_peer SOCKET [--quit-at-once|--close-after-input]\n");
        return 2;
    }
    const std::string mode = argc > 2 ? argv[2] : "";
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, argv[1], sizeof address.sun_path - 1);
    if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
        std::printf("connect: %s\n", std::strerror(errno));
        std::fflush(stdout);
        return 3;
    }
    std::printf("connected\n");
    std::fflush(stdout);
    if (mode == "--quit-at-once")
        return 0;
    long sent = 0;
    long replies = 0;
    bool inputOpen = true;
    bool lineStarted = false;
    char buffer[65536];
    while (true) {
        pollfd fds[2] = {{fd, POLLIN, 0}, {inputOpen ? 0 : -1, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return 4;
        }
        if (fds[1].revents & (POLLIN | POLLHUP)) {
            const ssize_t got = ::read(0, buffer, sizeof buffer);
            if (got <= 0) {
                inputOpen = false;
                if (mode == "--close-after-input")
                    return 0;
            } else {
                for (ssize_t i = 0; i < got; ++i) {
                    if (buffer[i] == '\n') {
                        sent += lineStarted ? 1 : 0;
                        lineStarted = false;
                    } else {
                        lineStarted = true;
                    }
                }
                for (ssize_t done = 0; done < got;) {
                    const ssize_t written = ::send(fd, buffer + done, size_t(got - done), MSG_NOSIGNAL);
                    if (written <= 0) {
                        // The app closed its side: what it said before is still to be read.
                        inputOpen = false;
                        sent = 1L << 40; // wait for the app to close
                        break;
                    }
                    done += written;
                }
            }
        }
        if (fds[0].revents & (POLLIN | POLLHUP)) {
            const ssize_t got = ::read(fd, buffer, sizeof buffer);
            if (got <= 0) {
                std::printf("closed\n");
                return 0;
            }
            std::fwrite(buffer, 1, size_t(got), stdout);
            std::fflush(stdout);
            for (ssize_t i = 0; i < got; ++i)
                replies += buffer[i] == '\n';
        }
        if (!inputOpen && replies >= sent)
            return 0;
    }
}
