#pragma once

#include <QtCore/QUrl>

#include <functional>

class QObject;

namespace wf::platform {

/// The one way Wrenfold opens a web page: an http or https URL goes to the desktop's browser.
/// Anything else (a file, a program's scheme, a relative or broken URL) is refused, so that no
/// text that ends up in a link can run a handler the person did not ask for. Tests replace
/// the desktop with setOpenerForTesting() and read what would have opened. GUI thread.
namespace UrlOpener {

/// Whether `url` is a web page open() hands on: absolute, valid, http or https, with a host.
bool isWebPage(const QUrl &url);

/// Hands a web page to the desktop (or to the test's opener). Answers false, and opens
/// nothing, for a URL that is no web page or that the desktop could not open.
bool open(const QUrl &url);

/// Hands a web page to the desktop and tells `done`, on the GUI thread while `context` lives,
/// whether it opened: false at once for a URL that is no web page, false later when the
/// desktop's opener (xdg-open) ends in failure, as it does with no browser installed, which a
/// started launch never shows. A launch still running is not waited for.
void openThen(const QUrl &url, QObject *context, std::function<void(bool opened)> done);

/// Replaces the desktop for this process; an empty function puts the desktop back. The
/// replacement receives only web pages and answers whether it opened them.
void setOpenerForTesting(std::function<bool(const QUrl &url)> opener);

} // namespace UrlOpener
} // namespace wf::platform
