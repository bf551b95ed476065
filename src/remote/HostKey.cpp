#include "remote/HostKey.h"

#include <openssl/evp.h>

namespace wf {

QString HostKey::fingerprint() const
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(blob.constData(), size_t(blob.size()), digest, &length, EVP_sha256(), nullptr) != 1)
        return {};
    const QByteArray base64 = QByteArray(reinterpret_cast<const char *>(digest), int(length))
                                  .toBase64(QByteArray::Base64Encoding | QByteArray::OmitTrailingEquals);
    return QStringLiteral("SHA256:") + QString::fromLatin1(base64);
}

} // namespace wf
