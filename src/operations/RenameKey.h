#pragma once

#include <QtCore/QString>

namespace wf {

/// A name as its folder tells names apart: in NFC, and case-folded where the folder ignores
/// letter case (`foldsCase`). Both run by run around the bytes that are not UTF-8, so that two
/// names that differ only in such a byte keep two keys. The batch rename orders its renames by
/// this key and its sheet finds its conflicts by it, so that both agree. Pure; any thread.
QString renameKey(const QString &name, bool foldsCase);

} // namespace wf
