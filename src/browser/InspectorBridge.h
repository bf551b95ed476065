#pragma once

#include "model/FileItem.h"

#include <QtCore/QList>
#include <QtCore/QUrl>

#include <functional>

namespace wf {

class BrowserState;

/// How a pane reaches Quick Look and the Get Info panels, which live in the UI layer above it:
/// the UI installs its presenters at start; until then (and in tests that install none) a call
/// is logged and shows nothing. GUI thread only.
class InspectorBridge
{
public:
    using QuickLookPresenter = std::function<void(const QList<QUrl> &urls, BrowserState *following)>;
    using PropertiesPresenter = std::function<void(const FileItem &item)>;

    /// Shows `urls` in Quick Look, following the selection of `following`.
    static void showQuickLook(const QList<QUrl> &urls, BrowserState *following);
    /// Opens (or brings forward) the Get Info panel of `item`.
    static void showProperties(const FileItem &item);

    /// Whether the UI installed each presenter: until then the commands that show them wait.
    static bool hasQuickLookPresenter();
    static bool hasPropertiesPresenter();

    static void setQuickLookPresenter(QuickLookPresenter presenter);
    static void setPropertiesPresenter(PropertiesPresenter presenter);
};

} // namespace wf
