#pragma once

#include "network/SmbTools.h"

#include <QCoro/QCoroTask>

#include <optional>

namespace wf {

class BonjourBrowser;

/// The shares of a computer as the Network page names it, reached through what discovery
/// learned about it. GUI thread.
namespace SmbShareListing {

/// The host to address for a computer's name: the browser's resolved host; else the name
/// itself when it is ASCII without blanks; else a resolution of the announced SMB service
/// ("_smb._tcp." in "local."), or the name when that gives nothing. A trailing ":port" is
/// kept on whatever is returned.
QCoro::Task<QString> resolveSMBHost(QString name, BonjourBrowser *browser = nullptr);

/// The computer's disk shares (see SmbTools::listSMBShares()), with the address discovery
/// found for it when there is one.
QCoro::Task<std::optional<QList<NetworkShare>>> listSMBShares(QString host, QString user, QString password,
                                                              BonjourBrowser *browser = nullptr);

} // namespace SmbShareListing
} // namespace wf
