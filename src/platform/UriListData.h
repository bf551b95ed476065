#pragma once

#include <QtCore/QList>
#include <QtCore/QMetaType>
#include <QtCore/QUrl>
#include <QtCore/QVariant>

namespace wf::platform {

/// The value a drag's "text/uri-list" answers for `files` when it is made on request: the
/// encoded lines ("\r\n" after each) when bytes are wanted, else the URLs as a list. Pure.
QVariant uriListValue(const QList<QUrl> &files, QMetaType wanted);

} // namespace wf::platform
