#pragma once

#include <QtCore/QByteArray>

#include <map>

namespace wf::platform {

/// This process's environment as names and values, both bytes: a variable that is not UTF-8
/// reaches a child unchanged. What a child is started with is built from it. Any thread.
std::map<QByteArray, QByteArray> processEnvironment();

} // namespace wf::platform
