// wrenfold-open-in: what the desktop's file managers run for "Open in Wrenfold". It turns the
// items it is given into the folders to show and hands each to the app as a wrenfold: URL,
// through the desktop's handler of that scheme, so that the running app (or a new one) shows it.

#include "OpenInRequest.h"

#include "finder-extension/OpenInConfig.h"

#include <QtCore/QByteArray>
#include <QtCore/QList>

#include <cerrno>
#include <cstdlib>
#include <ctime>

#include <limits.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

using namespace wf::openin;

/// How long a handler may run before it counts as having taken the URL: the desktop's generic
/// opener runs the app itself in the foreground when no copy of it runs yet.
constexpr int kHandlerWaitMs = 3000;

QByteArray currentFolder()
{
    char buffer[PATH_MAX];
    return ::getcwd(buffer, sizeof buffer) ? QByteArray(buffer) : QByteArray("/");
}

QByteArray programOnPath(const char *name)
{
    const char *path = std::getenv("PATH");
    if (!path)
        return {};
    for (const QByteArray &folder : QByteArray(path).split(':')) {
        if (folder.isEmpty())
            continue;
        const QByteArray candidate = folder + '/' + name;
        if (::access(candidate.constData(), X_OK) == 0)
            return candidate;
    }
    return {};
}

std::optional<pid_t> spawn(const QByteArray &program, const QList<QByteArray> &arguments)
{
    QList<QByteArray> words{program};
    words += arguments;
    std::vector<char *> argv;
    for (QByteArray &word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (::posix_spawn(&pid, program.constData(), nullptr, nullptr, argv.data(), environ) != 0)
        return std::nullopt;
    return pid;
}

/// Whether the handler took the URL: it ended well, or it still runs after the wait.
bool handedOver(pid_t pid)
{
    const timespec step{0, 20 * 1000 * 1000};
    for (int waited = 0; waited < kHandlerWaitMs; waited += 20) {
        int status = 0;
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid)
            return WIFEXITED(status) && WEXITSTATUS(status) == 0;
        if (done < 0 && errno != EINTR)
            return false;
        ::nanosleep(&step, nullptr);
    }
    return true;
}

QByteArray siblingApp()
{
    char buffer[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (length <= 0)
        return {};
    const QByteArray self(buffer, length);
    return self.left(self.lastIndexOf('/')) + '/' + WF_OPEN_IN_APP_RELATIVE;
}

} // namespace

int main(int argc, char **argv)
{
    const QByteArray here = currentFolder();
    QList<QByteArray> paths;
    for (int i = 1; i < argc; ++i) {
        if (const std::optional<QByteArray> path = pathOfArgument(QByteArray(argv[i]), here))
            paths.append(*path);
    }
    // GNOME Files runs a script with no arguments for the window's own folder.
    if (argc <= 1) {
        if (const char *uri = std::getenv("NAUTILUS_SCRIPT_CURRENT_URI")) {
            if (const std::optional<QByteArray> path = pathOfArgument(QByteArray(uri), here))
                paths.append(*path + '/');
        }
    }
    if (paths.isEmpty())
        return 0;

    QList<QByteArray> urls;
    for (const QByteArray &folder : foldersFor(paths))
        urls.append(openUrl(folder));

    QList<QByteArray> notTaken;
    if (const QByteArray opener = programOnPath("xdg-open"); !opener.isEmpty()) {
        for (const QByteArray &url : std::as_const(urls)) {
            const std::optional<pid_t> pid = spawn(opener, {url});
            if (!pid || !handedOver(*pid))
                notTaken.append(url);
        }
    } else {
        notTaken = urls;
    }
    if (notTaken.isEmpty())
        return 0;
    // Without the desktop's opener, or where it failed, the app next to this helper takes them
    // all in one start.
    const QByteArray app = siblingApp();
    if (app.isEmpty() || !spawn(app, notTaken))
        return 1;
    return 0;
}
