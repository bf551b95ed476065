/*
 * Speaks SFTP version 3 over a libssh channel with many requests outstanding. open() sends the
 * hello and checks the server's version before it hands the pipe out. send() gives a request the
 * next id and files its handler under it; readArrived() gathers bytes in m_in, and dispatch() cuts
 * whole answers from them, finds each handler by id and runs it. A read or write error, or an
 * answer that fits no request, ends in failAll(), after which m_failed stays set and send()
 * refuses.
 */
#include "remote/ssh/SFTPPipe.h"

#include "platform/Log.h"
#include "remote/ssh/LibSshFunctions.h"

#include <QtCore/QtEndian>

#include <algorithm>
#include <vector>

namespace wf {

namespace {

WF_DEFINE_LOG(lcSftpPipe, "sftp.pipe")

constexpr std::uint8_t kInit = 1;
constexpr std::uint8_t kVersion = 2;
constexpr std::uint8_t kStatus = 101;
constexpr std::uint8_t kHandle = 102;
constexpr std::uint8_t kData = 103;
constexpr std::uint8_t kAttrs = 105;
// OpenSSH answers reads of up to 255 KiB; nothing we ask for comes in a bigger answer.
constexpr std::uint32_t kLargestAnswer = 256 * 1024 + 1024;

/// Reads the fields of one answer in order; any read past its end makes it bad.
class Fields
{
public:
    explicit Fields(QByteArrayView bytes) : m_bytes(bytes) {}
    bool bad() const { return m_bad; }
    std::uint32_t u32()
    {
        if (!take(4))
            return 0;
        return qFromBigEndian<quint32>(m_bytes.data() + m_at - 4);
    }
    std::uint64_t u64()
    {
        if (!take(8))
            return 0;
        return qFromBigEndian<quint64>(m_bytes.data() + m_at - 8);
    }
    QByteArrayView string()
    {
        const std::uint32_t length = u32();
        // A length of 3 read at offset 0 moves m_at to 4, then to 7, and the slice starts at 7 - 3
        // = 4. A length beyond the end gives an empty view and marks the answer bad.
        if (m_bad || !take(qsizetype(length)))
            return {};
        return m_bytes.sliced(m_at - qsizetype(length), qsizetype(length));
    }
    SFTPAttributes attributes()
    {
        SFTPAttributes attributes;
        // The flags say which fields follow, in this fixed order, so each one present must be read
        // even if unused. Flags 0x5 mean a size and permissions: 4 + 8 + 4 = 16 bytes in all.
        const std::uint32_t flags = u32();
        if (flags & 0x1)
            attributes.size = u64();
        if (flags & 0x2) {
            attributes.uid = u32();
            attributes.gid = u32();
        }
        if (flags & 0x4)
            attributes.permissions = u32();
        if (flags & 0x8) {
            (void)u32();
            attributes.mtime = u32();
        }
        if (flags & 0x80000000u) {
            const std::uint32_t count = u32();
            // The count is the server's word; stopping at the first bad read keeps a huge one from
            // spinning through billions of empty turns.
            for (std::uint32_t i = 0; i < count && !m_bad; ++i) {
                (void)string();
                (void)string();
            }
        }
        return attributes;
    }

private:
    bool take(qsizetype count)
    {
        // Compared by subtraction because m_at + count could overflow. One failure sticks, so
        // later reads give zero or empty and the caller need check bad() only once, at the end.
        if (m_bad || count < 0 || m_bytes.size() - m_at < count) {
            m_bad = true;
            return false;
        }
        m_at += count;
        return true;
    }

    QByteArrayView m_bytes;
    qsizetype m_at = 0;
    bool m_bad = false;
};

bool writeAll(ssh_channel channel, const QByteArray &bytes)
{
    qsizetype at = 0;
    while (at < bytes.size()) {
        // libssh may accept only part of the bytes, so the rest is offered again; zero counts as
        // failure, or the loop could turn forever.
        const int sent = libssh::api().ssh_channel_write(channel, bytes.constData() + at, uint32_t(bytes.size() - at));
        if (sent <= 0)
            return false;
        at += sent;
    }
    return true;
}

} // namespace

void SFTPPipe::putU32(QByteArray &into, std::uint32_t value)
{
    char bytes[4];
    qToBigEndian<quint32>(value, bytes);
    into.append(bytes, 4);
}

void SFTPPipe::putU64(QByteArray &into, std::uint64_t value)
{
    char bytes[8];
    qToBigEndian<quint64>(value, bytes);
    into.append(bytes, 8);
}

void SFTPPipe::putString(QByteArray &into, QByteArrayView bytes)
{
    putU32(into, std::uint32_t(bytes.size()));
    into.append(bytes);
}

void SFTPPipe::putPermissions(QByteArray &into, std::uint32_t mode)
{
    putU32(into, 0x4);
    putU32(into, mode);
}

void SFTPPipe::putTimes(QByteArray &into, std::uint32_t accessed, std::uint32_t modified)
{
    putU32(into, 0x8);
    putU32(into, accessed);
    putU32(into, modified);
}

void SFTPPipe::putNoAttributes(QByteArray &into)
{
    putU32(into, 0);
}

SFTPPipe::SFTPPipe(ssh_channel_struct *channel) : m_channel(channel) {}

SFTPPipe::~SFTPPipe()
{
    // Waiting handlers run here with null, so what they captured must still be alive when the pipe
    // goes.
    failAll();
    if (m_channel) {
        libssh::api().ssh_channel_close(m_channel);
        libssh::api().ssh_channel_free(m_channel);
    }
}

std::unique_ptr<SFTPPipe> SFTPPipe::open(ssh_session_struct *session)
{
    ssh_channel channel = libssh::api().ssh_channel_new(session);
    if (!channel)
        return nullptr;
    // From here the pipe owns the channel, so each early return below closes and frees it.
    std::unique_ptr<SFTPPipe> pipe(new SFTPPipe(channel));
    if (libssh::api().ssh_channel_open_session(channel) != SSH_OK || libssh::api().ssh_channel_request_subsystem(channel, "sftp") != SSH_OK)
        return nullptr;
    QByteArray hello;
    putU32(hello, 5);
    hello.append(char(kInit));
    putU32(hello, 3);
    if (!writeAll(channel, hello))
        return nullptr;
    // The server's version and extensions, read whole before anything else is sent.
    QByteArray answer;
    char buffer[4096];
    while (answer.size() < 4 || answer.size() < 4 + qsizetype(qFromBigEndian<quint32>(answer.constData()))) {
        if (answer.size() >= 4 && qFromBigEndian<quint32>(answer.constData()) > kLargestAnswer)
            return nullptr;
        const int got = libssh::api().ssh_channel_read(channel, buffer, sizeof buffer, 0);
        if (got <= 0)
            return nullptr;
        answer.append(buffer, got);
    }
    const std::uint32_t length = qFromBigEndian<quint32>(answer.constData());
    // The type sits at offset 4 and the version at 5, so a length under 5 could not hold both. A
    // server that answers below version 3 is refused.
    if (length < 5 || answer.at(4) != char(kVersion) || qFromBigEndian<quint32>(answer.constData() + 5) < 3)
        return nullptr;
    // Bytes read past the version answer belong to the stream and are kept for dispatch().
    pipe->m_in = answer.mid(4 + qsizetype(length));
    return pipe;
}

bool SFTPPipe::send(Request type, const QByteArray &body, Handler handler)
{
    if (m_failed)
        return false;
    const std::uint32_t id = m_nextId++;
    QByteArray packet;
    packet.reserve(9 + body.size());
    // The length counts type, id and body but not itself: a body of 10 bytes gives 15, in a packet
    // of 19.
    putU32(packet, std::uint32_t(5 + body.size()));
    packet.append(char(type));
    putU32(packet, id);
    packet.append(body);
    // Waiting before the bytes go: a write that blocks for window space reads answers meanwhile.
    m_waiting.emplace(id, std::move(handler));
    if (!writeAll(m_channel, packet)) {
        // Taken out first so that failAll() does not run it: the caller learns of this failure
        // from the false alone.
        m_waiting.erase(id);
        failAll();
        return false;
    }
    return true;
}

int SFTPPipe::readArrived()
{
    int ran = 0;
    if (m_failed)
        return ran;
    char buffer[64 * 1024];
    while (true) {
        const int got = libssh::api().ssh_channel_read_nonblocking(m_channel, buffer, sizeof buffer, 0);
        if (got < 0 || (got == 0 && libssh::api().ssh_channel_is_eof(m_channel))) {
            failAll();
            return ran;
        }
        if (got == 0)
            break;
        m_in.append(buffer, got);
        if (!dispatch(ran)) {
            failAll();
            return ran;
        }
    }
    return ran;
}

bool SFTPPipe::dispatch(int &ran)
{
    qsizetype at = 0;
    while (m_in.size() - at >= 4) {
        const std::uint32_t length = qFromBigEndian<quint32>(m_in.constData() + at);
        if (length < 5 || length > kLargestAnswer) {
            qCWarning(lcSftpPipe) << "an answer of" << length << "bytes";
            return false;
        }
        // An answer still incomplete stays in m_in for a later read. With 20 bytes held and a
        // first length of 9, 13 are consumed and the other 7 wait, as even the shortest answer
        // takes 9.
        if (m_in.size() - at - 4 < qsizetype(length))
            break;
        const QByteArrayView packet = QByteArrayView(m_in).sliced(at + 4, qsizetype(length));
        at += 4 + qsizetype(length);
        Reply reply;
        reply.type = std::uint8_t(packet.front());
        Fields fields(packet.sliced(1));
        const std::uint32_t id = fields.u32();
        switch (reply.type) {
        case kStatus:
            reply.status = fields.u32();
            // A version 3 server may end the answer after the code.
            if (packet.size() > 9)
                reply.message = QString::fromUtf8(fields.string());
            break;
        case kHandle:
        case kData:
            // Copied, since the view points into m_in, which changes as more arrives.
            reply.bytes = fields.string().toByteArray();
            break;
        case kAttrs:
            reply.attributes = fields.attributes();
            break;
        default:
            break;
        }
        const auto found = m_waiting.find(id);
        if (fields.bad() || found == m_waiting.end()) {
            qCWarning(lcSftpPipe) << "an answer of type" << reply.type << "that was not asked for or is cut";
            m_in.remove(0, at);
            return false;
        }
        // Moved out and erased before the call, because the handler may send and so change the
        // map.
        Handler handler = std::move(found->second);
        m_waiting.erase(found);
        ++ran;
        handler(&reply);
        if (m_failed)
            return true;
    }
    m_in.remove(0, at);
    return true;
}

void SFTPPipe::failAll()
{
    m_failed = true;
    // Handlers may send again (they are refused): each runs once, from a map no longer ours.
    while (!m_waiting.empty()) {
        std::unordered_map<std::uint32_t, Handler> waiting = std::move(m_waiting);
        m_waiting.clear();
        std::vector<std::pair<std::uint32_t, Handler>> ordered(std::make_move_iterator(waiting.begin()), std::make_move_iterator(waiting.end()));
        // The map has no order; ids rise with each send, so sorting runs the handlers in the order
        // of their requests.
        std::sort(ordered.begin(), ordered.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
        for (auto &[id, handler] : ordered)
            handler(nullptr);
    }
}

} // namespace wf
