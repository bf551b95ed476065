#pragma once

#include "rules/BackgroundTidy.h"

#include <QtCore/QFuture>
#include <QtCore/QJsonArray>
#include <QtCore/QString>
#include <QtCore/QUrl>
#include <QtCore/QVariant>

#include <functional>
#include <optional>

namespace wf {

namespace platform {
class DefaultsStore;
}

/// What the rules store and the rules history share: a list kept as data holding a compact JSON
/// array under one settings key, written only by changes of that array which the store applies
/// again to what is on disk, and the canonical path rules compare folders by.
namespace ruleStore {

/// The canonical path of a folder URL (a local one's exact bytes), as every rule query compares.
QString folderPath(const QUrl &folder);

/// The file type and mode of what is at `path` itself (lstat: a link is a link); none when
/// nothing is there. Blocks on the disk.
std::optional<unsigned> modeWithoutFollowingLinks(const QString &path);

/// The array a stored value holds; empty for any other value.
QJsonArray storedArray(const QVariant &value);
/// Whether a stored value holds an array.
bool isStoredArray(const QVariant &value);

/// Changes the array under `key` by `change` (a pure function: it runs again on what is on disk
/// when the store writes), after keeping a value that holds no array aside once; tells the other
/// process through the notice of `announced` once the change is on disk, even when the caller
/// is gone by then. The future finishes after the notice went, on the GUI thread (never wait
/// for it there without turning the event loop). GUI thread.
QFuture<bool> update(platform::DefaultsStore &defaults, const QString &key, std::function<QJsonArray(QJsonArray)> change,
                     BackgroundTidy::Change announced);

} // namespace ruleStore
} // namespace wf
