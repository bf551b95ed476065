#include "inspect/widgets/PropertiesWindowController.h"

#include "app/WindowFrame.h"
#include "browser/InspectorBridge.h"
#include "inspect/widgets/PropertiesContent.h"
#include "model/mail/MailAttachmentsService.h"
#include "platform/Beep.h"
#include "platform/DefaultsStore.h"
#include "platform/Paths.h"
#include "platform/TimeSource.h"
#include "ui/widgets/SurfaceBackground.h"
#include "ui/widgets/ThemedRoot.h"

#include <QtCore/QCryptographicHash>
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtGui/QShortcut>
#include <QtGui/QWindow>
#include <QtWidgets/QApplication>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QScrollArea>

#include <algorithm>
#include <cmath>
#include <memory>

namespace wf {

namespace {

bool &legacyRemoved()
{
    static bool removed = false;
    return removed;
}

/// One Get Info window: its content on the floating surface; it reports moves, resizes and
/// closing to the controller.
class PropertiesWindow final : public SurfaceBackground
{
public:
    PropertiesWindow(std::function<void()> changed, std::function<void()> closed)
        : SurfaceBackground(Kind::floating, nullptr)
        , m_changed(std::move(changed))
        , m_closed(std::move(closed))
    {
        setWindowFlag(Qt::Window);
        setAttribute(Qt::WA_DeleteOnClose);
    }

protected:
    void moveEvent(QMoveEvent *event) override
    {
        SurfaceBackground::moveEvent(event);
        if (m_changed)
            m_changed();
    }
    void resizeEvent(QResizeEvent *event) override
    {
        SurfaceBackground::resizeEvent(event);
        if (m_changed)
            m_changed();
    }
    void closeEvent(QCloseEvent *event) override
    {
        if (m_closed)
            m_closed();
        SurfaceBackground::closeEvent(event);
    }

private:
    std::function<void()> m_changed;
    std::function<void()> m_closed;
};

std::optional<int> availableHeight(const QWidget *window)
{
    QScreen *screen = window && window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    return screen ? std::optional<int>(screen->availableGeometry().height()) : std::nullopt;
}

} // namespace

PropertiesWindowController &PropertiesWindowController::shared()
{
    static auto *controller = new PropertiesWindowController;
    return *controller;
}

void PropertiesWindowController::install()
{
    InspectorBridge::setPropertiesPresenter([](const FileItem &item) { PropertiesWindowController::shared().show(item); });
}

void PropertiesWindowController::resetLegacyRemovalForTesting()
{
    legacyRemoved() = false;
}

QUrl PropertiesWindowController::keyOf(const QUrl &url)
{
    if (const std::optional<QString> path = platform::localPath(url))
        return platform::fileUrl(platform::canonicalPath(*path));
    return url.adjusted(QUrl::NormalizePathSegments | QUrl::StripTrailingSlash);
}

QString PropertiesWindowController::frameKey(const QUrl &key)
{
    const std::optional<QString> path = platform::localPath(key);
    const QByteArray bytes = path ? platform::nativePath(*path).value_or(path->toUtf8()) : key.toString(QUrl::FullyEncoded).toUtf8();
    const QByteArray digest = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
    return QStringLiteral("Wrenfold.properties.v2.") + QString::fromLatin1(digest.left(8).toHex());
}

int PropertiesWindowController::fittedHeight(double contentHeight, std::optional<int> available)
{
    const double upper = available ? *available - 40 : 900;
    return int(std::lround(std::min(std::max(contentHeight, double(kMinimumHeight)), upper)));
}

QRect PropertiesWindowController::fittedFrame(const QRect &frame, double contentHeight, std::optional<int> available)
{
    const double upper = available ? *available - 40 : 900;
    const double target = std::min(std::max(contentHeight, double(kMinimumHeight)), upper);
    if (std::fabs(target - frame.height()) <= 0.5)
        return frame;
    return QRect(frame.topLeft(), QSize(frame.width(), int(std::lround(target))));
}

QRect PropertiesWindowController::placedFrame(const QRect &frame, const QRect &visible)
{
    QRect placed = frame;
    if (!frame.intersects(visible))
        placed.moveCenter(visible.center());
    return windowFrame::clampToScreen(placed, visible);
}

void PropertiesWindowController::removeLegacyFrameKeys()
{
    if (legacyRemoved())
        return;
    legacyRemoved() = true;
    platform::DefaultsStore &defaults = platform::DefaultsStore::shared();
    for (const QString &key : defaults.keys()) {
        if (key.startsWith(QLatin1String("Wrenfold.properties.")) && !key.startsWith(QLatin1String("Wrenfold.properties.v2.")))
            defaults.remove(key);
    }
}

QWidget *PropertiesWindowController::window(const QUrl &key) const
{
    const auto found = m_windows.constFind(keyOf(key));
    return found == m_windows.constEnd() ? nullptr : found.value()->window.data();
}

void PropertiesWindowController::saveFrame(const QUrl &key)
{
    const auto found = m_windows.constFind(key);
    if (found == m_windows.constEnd() || !found.value()->window)
        return;
    platform::DefaultsStore::shared().setString(frameKey(key), windowFrame::toString(found.value()->window->geometry()));
}

void PropertiesWindowController::show(const FileItem &item)
{
    if (isInMailStorage(item.url)) {
        platform::beep();
        return;
    }
    const QUrl key = keyOf(item.url);
    if (QWidget *open = window(key)) {
        open->show();
        open->raise();
        open->activateWindow();
        return;
    }
    removeLegacyFrameKeys();

    auto entry = std::make_shared<Entry>();
    std::weak_ptr<Entry> weak = entry;
    auto *window = new PropertiesWindow(
        [this, key, weak] {
            // Moved or resized: written at most twice a second.
            const std::shared_ptr<Entry> alive = weak.lock();
            if (!alive)
                return;
            if (!alive->saveTimer)
                alive->saveTimer = platform::TimeSource::system()->makeTimer();
            if (!alive->saveTimer->isActive())
                alive->saveTimer->start(std::chrono::milliseconds(500), [this, key] { saveFrame(key); });
        },
        [this, key] {
            saveFrame(key);
            m_windows.remove(key);
        });
    window->setObjectName(QStringLiteral("propertiesWindow"));
    window->setWindowTitle(platform::displayText(item.name));
    window->setFixedWidth(kWidth);
    auto *column = new QVBoxLayout(window);
    column->setContentsMargins(0, 0, 0, 0);
    auto *content = new PropertiesContent(item, [this, key] { close(key); });
    auto *root = new ThemedRoot(content, true, window);
    auto *scroll = new QScrollArea(window);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The window is as high as its content within the screen: a scroll bar only past that.
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setWidget(root);
    column->addWidget(scroll);

    // Escape closes this window only: a shortcut of the window, not of the application.
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), window, nullptr, nullptr, Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, window, [window] { window->close(); });

    // Fit height: the top edge stays. Once the person has switched tabs the window no longer
    // shrinks below the height it had then, so the switcher and what stands under it do not
    // jump from tab to tab; it still grows for a taller tab.
    QPointer<QWidget> guard(window);
    struct Fit {
        PropertiesContent::Tab tab;
        int floor = 0;
    };
    auto fit = std::make_shared<Fit>(Fit{content->selectedTab()});
    connect(content, &PropertiesContent::heightChanged, window, [guard, content, fit] {
        if (!guard)
            return;
        if (content->selectedTab() != fit->tab) {
            fit->tab = content->selectedTab();
            fit->floor = std::max(fit->floor, guard->height());
        }
        const int wanted = content->heightForWidth(kWidth) > 0 ? content->heightForWidth(kWidth) : content->sizeHint().height();
        const QRect fitted = fittedFrame(guard->geometry(), std::max(wanted, fit->floor), availableHeight(guard));
        if (fitted != guard->geometry())
            guard->setGeometry(fitted);
    });

    const std::optional<int> available = availableHeight(window);
    window->setMinimumHeight(kMinimumHeight);
    if (available)
        window->setMaximumHeight(std::max(kMinimumHeight, *available - 40));
    window->resize(kWidth, kInitialHeight);

    // The screen of the active window, else the primary one.
    QScreen *screen = nullptr;
    if (QWindow *active = QGuiApplication::focusWindow())
        screen = active->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const std::optional<QRect> stored = windowFrame::fromString(platform::DefaultsStore::shared().stringValue(frameKey(key)).value_or(QString()));
    QRect frame = stored ? *stored : QRect(QPoint(), window->size());
    if (screen) {
        const QRect visible = screen->availableGeometry();
        if (!stored)
            frame.moveCenter(visible.center());
        frame = placedFrame(frame, visible);
    }
    frame.setWidth(kWidth);
    entry->window = window;
    m_windows.insert(key, entry);
    // On Wayland the compositor places windows: only the size counts there.
    window->setGeometry(frame);
    window->show();
    window->raise();
    window->activateWindow();
}

void PropertiesWindowController::close(const QUrl &key)
{
    saveFrame(keyOf(key));
    const std::shared_ptr<Entry> entry = m_windows.take(keyOf(key));
    if (entry && entry->window) {
        entry->window->hide();
        entry->window->deleteLater();
    }
}

} // namespace wf
