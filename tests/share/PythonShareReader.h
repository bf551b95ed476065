#pragma once

// The independent reader of what a link sends: Python's AESGCM opens the payload files and
// sealed blobs that ShareLinkCrypto made.

#include "share/ShareLinkCrypto.h"
#include "support/TestSupport.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

namespace wf::test {

// The key and the sealed bytes come on standard input (a first line of JSON, then the bytes),
// never as arguments. Prints a JSON report (a blob's text too, a file's plaintext written to
// "out" when given); exits 1 with the reason when something does not open.
inline constexpr char kPythonReader[] = R"PY(
import base64, hashlib, json, sys
from cryptography.exceptions import InvalidTag
from cryptography.hazmat.primitives.ciphers.aead import AESGCM
line, _, body = sys.stdin.buffer.read().partition(b"\n")
request = json.loads(line)
text = request["key"]
gcm = AESGCM(base64.urlsafe_b64decode(text + "=" * (-len(text) % 4)))
def opens(nonce, sealed, associated):
    try:
        return gcm.decrypt(nonce, sealed, associated)
    except InvalidTag:
        return None
if request["mode"] == "blob":
    plain = opens(body[:12], body[12:], request["context"].encode())
    if plain is None:
        print("refused"); sys.exit(1)
    print(json.dumps({"sha256": hashlib.sha256(plain).hexdigest(), "text": plain.decode("utf-8", "replace")})); sys.exit(0)
if body[:4] != b"WFE1":
    print("no magic"); sys.exit(1)
prefix, rest = body[4:8], body[8:]
size = 1048576 + 16
chunks = [rest[i:i + size] for i in range(0, len(rest), size)] or [b""]
count = len(chunks)
digest = hashlib.sha256()
out = open(request["out"], "wb") if request.get("out") else None
def nonce(i): return prefix + i.to_bytes(8, "big")
def associated(i, last): return i.to_bytes(8, "big") + bytes([1 if last else 0])
for i, chunk in enumerate(chunks):
    plain = opens(nonce(i), chunk, associated(i, i == count - 1))
    if plain is None:
        print("refused chunk", i); sys.exit(1)
    digest.update(plain)
    if out:
        out.write(plain)
if out:
    out.close()
first = chunks[0]
print(json.dumps({
    "sha256": digest.hexdigest(),
    "chunks": count,
    "wrongIndexOpens": opens(nonce(1), first, associated(1, count == 1)) is not None,
    "flippedFlagOpens": opens(nonce(0), first, associated(0, count != 1)) is not None,
}))
)PY";

struct PythonAnswer {
    bool opened = false;
    QJsonObject report;
    QByteArray text;
};

/// Opens `sealed` with `key`: a payload file without `context`, else a blob sealed with it.
/// A payload's plaintext goes to `out` when one is given.
inline PythonAnswer openInPython(const QByteArray &sealed, const ShareLinkKey &key, const QString &context = {}, const QString &out = {})
{
    QJsonObject request{{QStringLiteral("key"), key.text()}};
    request.insert(QStringLiteral("mode"), context.isEmpty() ? QStringLiteral("file") : QStringLiteral("blob"));
    request.insert(QStringLiteral("context"), context);
    if (!out.isEmpty())
        request.insert(QStringLiteral("out"), out);
    const QByteArray input = QJsonDocument(request).toJson(QJsonDocument::Compact) + '\n' + sealed;
    const ProcessResult result = run(QStringLiteral("python3"), {QStringLiteral("-c"), QString::fromLatin1(kPythonReader)}, 120000, input);
    PythonAnswer answer;
    answer.opened = result.exitCode == 0;
    answer.text = result.out + result.err;
    answer.report = QJsonDocument::fromJson(result.out).object();
    return answer;
}

inline bool hasPythonCryptography()
{
    return run(QStringLiteral("python3"), {QStringLiteral("-c"), QStringLiteral("import cryptography")}).exitCode == 0;
}

} // namespace wf::test
