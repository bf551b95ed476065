#include "operations/FolderChain.h"

#include <bit>
#include <iterator>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace wf {

namespace {

constexpr int kOpenFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

/// The levels nearest the walk's place that are never closed to make room: a walk works there.
constexpr std::size_t kKeptNearest = 8;

} // namespace

FolderChain::~FolderChain()
{
    for (Level &level : m_levels) {
        if (level.fd >= 0)
            ::close(level.fd);
    }
}

std::expected<void, int> FolderChain::start(int rootFd)
{
    struct stat status {};
    if (::fstat(rootFd, &status) != 0) {
        const int code = errno;
        ::close(rootFd);
        return std::unexpected(code);
    }
    m_levels.push_back(Level{QByteArray(), status.st_dev, status.st_ino, rootFd});
    return {};
}

std::expected<void, int> FolderChain::enter(const QByteArray &name)
{
    const std::expected<int, int> parent = deepest();
    if (!parent)
        return std::unexpected(parent.error());
    const int fd = ::openat(*parent, name.constData(), kOpenFlags);
    if (fd < 0)
        return std::unexpected(errno);
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        const int code = errno;
        ::close(fd);
        return std::unexpected(code);
    }
    m_levels.push_back(Level{name, status.st_dev, status.st_ino, -1});
    hold(m_levels.size() - 1, fd);
    return {};
}

void FolderChain::leave()
{
    if (m_levels.size() <= 1)
        return;
    close(m_levels.size() - 1);
    m_levels.pop_back();
}

std::expected<int, int> FolderChain::fd(std::size_t level)
{
    if (level >= m_levels.size())
        return std::unexpected(EINVAL);
    if (m_levels[level].fd >= 0)
        return m_levels[level].fd;
    std::size_t from = level;
    while (m_levels[from].fd < 0)
        --from; // the root is always open
    for (std::size_t step = from + 1; step <= level; ++step) {
        const int fd = ::openat(m_levels[step - 1].fd, m_levels[step].name.constData(), kOpenFlags);
        if (fd < 0)
            return std::unexpected(errno);
        struct stat status {};
        if (::fstat(fd, &status) != 0 || status.st_dev != m_levels[step].device || status.st_ino != m_levels[step].inode) {
            ::close(fd);
            return std::unexpected(ESTALE); // moved or replaced since it was entered
        }
        hold(step, fd);
    }
    return m_levels[level].fd;
}

QByteArray FolderChain::relativePath(std::size_t level) const
{
    QByteArray path;
    for (std::size_t i = 1; i <= level && i < m_levels.size(); ++i) {
        if (i > 1)
            path += '/';
        path += m_levels[i].name;
    }
    return path;
}

void FolderChain::hold(std::size_t level, int fd)
{
    m_levels[level].fd = fd;
    m_open.insert(level);
    if (m_open.size() <= kMaxOpen)
        return;
    // Room is made far from the walk's place. Of the levels there, those at round depths
    // (more trailing zero bits) are kept longest: going back up then reopens a short stretch
    // from the nearest of them instead of the whole path from the root.
    const std::size_t deepestOpen = *m_open.rbegin();
    std::size_t victim = 0;
    int fewest = 65;
    for (const std::size_t open : m_open) {
        if (open + kKeptNearest > deepestOpen || open == level)
            break;
        const int zeros = std::countr_zero(open);
        if (zeros < fewest) {
            fewest = zeros;
            victim = open;
        }
    }
    if (victim == 0)
        victim = *m_open.begin() != level ? *m_open.begin() : *std::next(m_open.begin());
    close(victim);
}

void FolderChain::close(std::size_t level)
{
    if (m_levels[level].fd < 0)
        return;
    ::close(m_levels[level].fd);
    m_levels[level].fd = -1;
    m_open.erase(level);
}

} // namespace wf
