/*
 * Turns a path into its native bytes and percent-encodes them one at a time, with keptAsIs()
 * deciding which stay as they are.
 */
#include "platform/FileUri.h"

#include "platform/Paths.h"

#include <optional>

namespace wf::platform {

namespace {

bool keptAsIs(unsigned char c)
{
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
        return true;
    static constexpr char kKept[] = "-_.!~*'()/:@&=+$,";
    // The loop also visits the array's closing NUL, which must not count as a kept character.
    for (const char k : kKept)
        if (k != 0 && c == static_cast<unsigned char>(k))
            return true;
    return false;
}

} // namespace

QByteArray glibFileUri(const QString &path)
{
    const std::optional<QByteArray> bytes = nativePath(path);
    if (!bytes || !bytes->startsWith('/'))
        return {};
    static constexpr char kHex[] = "0123456789ABCDEF";
    QByteArray uri = QByteArrayLiteral("file://");
    // Three characters per byte is the worst case, so the text never has to grow again.
    uri.reserve(uri.size() + bytes->size() * 3);
    for (const char byte : *bytes) {
        // Plain char may be signed, and a negative value would index outside kHex. Byte 0xC3 gives
        // 12 and 3, hence "%C3".
        const auto c = static_cast<unsigned char>(byte);
        if (keptAsIs(c)) {
            uri += char(c);
        } else {
            uri += '%';
            uri += kHex[c >> 4];
            uri += kHex[c & 0xF];
        }
    }
    return uri;
}

} // namespace wf::platform
