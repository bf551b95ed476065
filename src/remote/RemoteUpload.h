#pragma once

#include "remote/RemoteError.h"
#include "remote/RemoteSession.h"

#include <QtCore/QDateTime>
#include <QtCore/QString>
#include <QtCore/QUrl>

#include <QCoro/QCoroTask>

#include <expected>
#include <memory>
#include <optional>

namespace wf {

/// How an upload is put in place on its server.
struct UploadPlacement {
    /// Whether a file already at the path is replaced; without it the upload fails with
    /// alreadyExists and both files stay.
    bool mayReplace = false;
    /// Names the temporary file: the same token for the same upload makes a cut upload's
    /// leftover the place the next attempt writes over. Empty: 8 random hex digits.
    QString token;
    /// Where the upload continues the temporary file (a resumed upload); 0 writes it anew.
    qint64 offset = 0;
    /// Whether a cut upload's temporary file stays for a later try to continue (the caller
    /// then removes it should none finish it); without it every failed upload removes it.
    bool keepsCutUpload = false;
    /// Set on the uploaded file when given.
    std::optional<QDateTime> modificationDate;
    TransferOptions options;
    /// The server activity log's key and server name for the line about a file saved in
    /// place; no line when the key is empty.
    QString logKey;
    QString logName;
};

/// The temporary name of an upload to `path` with `token`: "<folder>/.<name>.wrenfold-upload-<token>".
QString uploadTemporaryPath(const QString &path, const QString &token);

/// Uploads `localFile` to `path` so that the server holds either the old file or the new one,
/// never part of one: the bytes go to a temporary name beside it, which then takes the final
/// name (a rename without `mayReplace`; the session's replace() where it swaps in one step;
/// else the old file renamed aside, the new one in, the old one removed, and the old one put
/// back should the second rename fail). A failed upload leaves the final name untouched and
/// removes the temporary file in the background, unless it was cut (not cancelled) and
/// `keepsCutUpload` keeps it for a resume. When `mayReplace` and a file is at `path`, its permission bits go to the
/// new one. A folder that refuses new files (SFTP status 3, FTP 550 or 553 on the first write)
/// gets an existing file written in place, with a line in the server activity log. GUI thread.
QCoro::Task<std::expected<void, RemoteError>> uploadViaTemporaryName(std::shared_ptr<RemoteSession> session, QUrl localFile,
                                                                     QString path, UploadPlacement placement);

} // namespace wf
