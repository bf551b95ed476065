#pragma once

#include "remote/ssh/SFTPEntries.h"

#include <QtCore/QByteArray>
#include <QtCore/QByteArrayView>
#include <QtCore/QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>

struct ssh_session_struct;
struct ssh_channel_struct;

namespace wf {

/// One SFTP (version 3) channel spoken by us rather than by libssh, so that any number of
/// requests are in flight at once: libssh waits for each open, write and close before the next.
/// Many files share it, their opens, reads, writes and closes overlapped. A request's answer
/// runs its handler, in the order the server answers; a pipe that fails runs every handler still
/// waiting with none. The link's thread only.
class SFTPPipe
{
public:
    /// SSH_FXP_* request types.
    enum Request : std::uint8_t {
        openFile = 3,
        closeFile = 4,
        readFile = 5,
        writeFile = 6,
        lstatPath = 7,
        setstatPath = 9,
        removePath = 13,
        statPath = 17,
        renamePath = 18,
    };
    /// SSH_FXF_* open flags.
    enum OpenFlag : std::uint32_t { forReading = 0x01, forWriting = 0x02, creating = 0x08, truncating = 0x10 };

    struct Reply {
        std::uint8_t type = 0;   ///< SSH_FXP_STATUS (101), HANDLE, DATA, NAME or ATTRS (105)
        std::uint32_t status = 0; ///< a STATUS reply's SSH_FX_* code
        QString message;          ///< a STATUS reply's text
        QByteArray bytes;         ///< a HANDLE reply's handle, a DATA reply's data
        SFTPAttributes attributes; ///< an ATTRS reply's attributes

        bool isStatus() const { return type == 101; }
        bool isOk() const { return isStatus() && status == 0; }
        bool isEndOfFile() const { return isStatus() && status == 1; }
    };
    /// The answer, or null when the pipe failed first.
    using Handler = std::function<void(const Reply *)>;

    /// Opens the channel, asks for the "sftp" subsystem and agrees on version 3; null on any
    /// failure (the session's error tells why). Blocks.
    static std::unique_ptr<SFTPPipe> open(ssh_session_struct *session);
    ~SFTPPipe();
    SFTPPipe(const SFTPPipe &) = delete;
    SFTPPipe &operator=(const SFTPPipe &) = delete;

    /// Sends a request of `type` whose body follows the request id. False, and the handler is
    /// never run, once the pipe has failed (or fails sending it).
    bool send(Request type, const QByteArray &body, Handler handler);
    /// Reads what has arrived and runs the handlers of every whole answer in it; answers how
    /// many ran. On a failure the pipe is failed: every waiting handler ran with null.
    int readArrived();
    /// Runs every waiting handler with null; later sends fail.
    void failAll();

    bool failed() const { return m_failed; }
    std::size_t waiting() const { return m_waiting.size(); }

    static void putU32(QByteArray &into, std::uint32_t value);
    static void putU64(QByteArray &into, std::uint64_t value);
    static void putString(QByteArray &into, QByteArrayView bytes);
    /// An attributes block with the permission bits alone, or with the access and modification
    /// times alone, or with nothing.
    static void putPermissions(QByteArray &into, std::uint32_t mode);
    static void putTimes(QByteArray &into, std::uint32_t accessed, std::uint32_t modified);
    static void putNoAttributes(QByteArray &into);

private:
    explicit SFTPPipe(ssh_channel_struct *channel);
    /// Takes the whole answers at the front of what came; false on an answer no server sends.
    bool dispatch(int &ran);

    ssh_channel_struct *m_channel;
    std::uint32_t m_nextId = 1;
    std::unordered_map<std::uint32_t, Handler> m_waiting;
    QByteArray m_in;
    bool m_failed = false;
};

} // namespace wf
