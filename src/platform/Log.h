#pragma once

#include <QtCore/QLoggingCategory>

/// Logging categories are named "com.fenwickery.wrenfold.<category>", one per feature.
///
///   // Foo.h (or the .cpp when only one file logs)
///   WF_DECLARE_LOG(lcFolderViews)
///   // Foo.cpp
///   WF_DEFINE_LOG(lcFolderViews, "folderviews")
///
/// Debug output is off unless QT_LOGGING_RULES turns it on. Never log secrets.
#define WF_DECLARE_LOG(name) Q_DECLARE_LOGGING_CATEGORY(name)
#define WF_DEFINE_LOG(name, category) \
    Q_LOGGING_CATEGORY(name, "com.fenwickery.wrenfold." category, QtInfoMsg)

namespace wf::platform {
WF_DECLARE_LOG(lcPlatform)
}
