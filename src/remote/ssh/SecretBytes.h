#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QByteArrayView>

#include <openssl/crypto.h>

#include <algorithm>
#include <utility>

namespace wf {

/// A copy of secret bytes (a passphrase, a key file's text) that is wiped when it goes.
/// Move-only, and it hands out views, never a QByteArray that would share its buffer, so the wipe
/// reaches the one copy there is. Give it a freshly made array that nothing else shares.
class SecretBytes
{
public:
    SecretBytes() = default;
    explicit SecretBytes(QByteArray &&bytes) : m_bytes(std::move(bytes)) {}
    SecretBytes(SecretBytes &&other) noexcept : m_bytes(std::exchange(other.m_bytes, {})) {}
    SecretBytes &operator=(SecretBytes &&other) noexcept
    {
        if (this != &other) {
            wipe();
            m_bytes = std::exchange(other.m_bytes, {});
        }
        return *this;
    }
    SecretBytes(const SecretBytes &) = delete;
    SecretBytes &operator=(const SecretBytes &) = delete;
    ~SecretBytes() { wipe(); }

    QByteArrayView view() const { return m_bytes; }
    /// Zero-terminated, for C interfaces.
    const char *c_str() const { return m_bytes.constData(); }
    qsizetype size() const { return m_bytes.size(); }
    bool isEmpty() const { return m_bytes.isEmpty(); }

    /// Room for `capacity` bytes without moving them, for building up with append().
    static SecretBytes withCapacity(qsizetype capacity)
    {
        QByteArray bytes;
        bytes.reserve(capacity);
        return SecretBytes(std::move(bytes));
    }
    /// Appends within the room reserved; more would leave an unwiped copy behind, so it is cut.
    void append(QByteArrayView bytes)
    {
        m_bytes.append(bytes.first(std::min(bytes.size(), m_bytes.capacity() - m_bytes.size())));
    }

    void wipe()
    {
        if (m_bytes.capacity() > 0 && m_bytes.isDetached())
            OPENSSL_cleanse(m_bytes.data(), size_t(m_bytes.capacity()));
        m_bytes.clear();
    }

private:
    QByteArray m_bytes;
};

} // namespace wf
