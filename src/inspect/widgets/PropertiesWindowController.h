#pragma once

#include "model/FileItem.h"

#include <QtCore/QHash>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QRect>
#include <QtCore/QUrl>

#include <memory>

class QScreen;
class QWidget;

namespace wf {

namespace platform {
class Timer;
} // namespace platform

/// The Get Info windows: one ordinary top-level window per item (keyed by its canonical URL),
/// 360 px wide, titled with the item's name, each at the frame saved for its item
/// ("Wrenfold.properties.v2.<16 hex digits>"), placed on the screen the person works on, as
/// high as its content within the screen, and closed by Escape. GUI thread.
class PropertiesWindowController : public QObject
{
    Q_OBJECT
public:
    static constexpr int kWidth = 360;
    static constexpr int kInitialHeight = 560;
    static constexpr int kMinimumHeight = 200;

    static PropertiesWindowController &shared();
    /// Makes the panes' Get Info open windows here. Called once at start.
    static void install();

    /// Opens the window of `item`, or raises the open one. An item in mail storage: one beep.
    void show(const FileItem &item);
    /// Hides and forgets the window of `key` (a canonical URL).
    void close(const QUrl &key);
    /// The open window of `key`, or null.
    QWidget *window(const QUrl &key) const;
    int openCount() const { return int(m_windows.size()); }

    /// The canonical key of an item's URL.
    static QUrl keyOf(const QUrl &url);
    /// "Wrenfold.properties.v2." and the first 8 bytes of the SHA-256 of the canonical path's
    /// bytes (platform::nativePath), in lower-case hex.
    static QString frameKey(const QUrl &key);
    /// The height for content `contentHeight` high on a screen whose available height is
    /// `available` (none: 900 is the bound): clamp(contentHeight, 200, available − 40), the
    /// upper bound winning below 200. Pure.
    static int fittedHeight(double contentHeight, std::optional<int> available);
    /// The window's frame for a content height: the top edge stays; a change of 0.5 px or less
    /// keeps the frame. Pure.
    static QRect fittedFrame(const QRect &frame, double contentHeight, std::optional<int> available);
    /// A frame that does not meet `visible` is centred on it, keeping its size; then it is
    /// kept on the screen (windowFrame::clampToScreen). Pure.
    static QRect placedFrame(const QRect &frame, const QRect &visible);

    /// Tests: forgets the once-per-process removal of old frame keys.
    static void resetLegacyRemovalForTesting();

private:
    PropertiesWindowController() = default;
    void removeLegacyFrameKeys();
    void saveFrame(const QUrl &key);

    struct Entry {
        QPointer<QWidget> window;
        std::unique_ptr<platform::Timer> saveTimer;
    };
    QHash<QUrl, std::shared_ptr<Entry>> m_windows;
};

} // namespace wf
