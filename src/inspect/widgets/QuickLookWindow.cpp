#include "inspect/widgets/QuickLookWindow.h"

#include "inspect/QuickLookCoordinator.h"
#include "inspect/widgets/QuickLookPreview.h"
#include "inspect/widgets/VideoPreview.h"
#include "model/locations/LocationPredicates.h"
#include "platform/Paths.h"
#include "ui/ControlColors.h"
#include "ui/widgets/ControlFont.h"
#include "ui/widgets/SymbolButton.h"

#include <QtGui/QKeyEvent>
#include <QtGui/QScreen>
#include <QtGui/QWindow>
#include <QtWidgets/QApplication>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>

namespace wf {

QuickLookWindow &QuickLookWindow::shared()
{
    static QPointer<QuickLookWindow> window;
    if (!window)
        window = new QuickLookWindow;
    return *window;
}

void QuickLookWindow::install()
{
    QuickLookCoordinator::shared().setPresenter({
        [] { return QuickLookWindow::shared().isVisible(); },
        [](const QList<QUrl> &urls, QScreen *placeOn) { QuickLookWindow::shared().present(urls, placeOn); },
    });
}

QuickLookWindow::QuickLookWindow(QWidget *parent)
    : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("quickLookWindow"));
    setAttribute(Qt::WA_DeleteOnClose, false);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_header = new QWidget(this);
    m_header->setObjectName(QStringLiteral("quickLookHeader"));
    auto *row = new QHBoxLayout(m_header);
    row->setContentsMargins(8, 4, 8, 4);
    const auto color = [] { return ControlColors::primary(); };
    m_previous = new SymbolButton(QStringLiteral("chevron.left"), 12, 22, m_header, color);
    m_previous->setObjectName(QStringLiteral("quickLookPrevious"));
    //: Quick Look: the previous item
    m_previous->setToolTip(tr("Previous"));
    m_next = new SymbolButton(QStringLiteral("chevron.right"), 12, 22, m_header, color);
    m_next->setObjectName(QStringLiteral("quickLookNext"));
    //: Quick Look: the next item
    m_next->setToolTip(tr("Next"));
    m_counter = new QLabel(m_header);
    m_counter->setObjectName(QStringLiteral("quickLookCounter"));
    m_counter->setFont(controlFont(12, QFont::Medium));
    row->addStretch(1);
    row->addWidget(m_previous);
    row->addWidget(m_counter);
    row->addWidget(m_next);
    row->addStretch(1);
    column->addWidget(m_header);
    connect(m_previous, &QAbstractButton::clicked, this, [this] { setCurrentIndex(m_index - 1); });
    connect(m_next, &QAbstractButton::clicked, this, [this] { setCurrentIndex(m_index + 1); });
    m_header->hide();
}

void QuickLookWindow::present(const QList<QUrl> &urls, QScreen *placeOn)
{
    m_urls = urls;
    m_index = 0;
    showCurrent();
    if (isVisible())
        return;
    QScreen *screen = placeOn ? placeOn : QGuiApplication::primaryScreen();
    if (!m_sized) {
        m_sized = true;
        QSize size(800, 600);
        if (screen)
            size = size.boundedTo(screen->availableGeometry().size() * 0.8);
        resize(size);
    }
    if (screen) {
        // The compositor places windows on Wayland: only the size is asked for there.
        const QRect area = screen->availableGeometry();
        move(area.center() - QPoint(width() / 2, height() / 2));
    }
    show();
    raise();
    activateWindow();
}

QString QuickLookWindow::counterText() const
{
    if (m_urls.size() < 2)
        return {};
    //: Quick Look: the item shown, of how many
    return tr("%1 of %2").arg(m_index + 1).arg(m_urls.size());
}

void QuickLookWindow::setCurrentIndex(int index)
{
    if (m_urls.isEmpty())
        return;
    m_index = std::clamp(index, 0, int(m_urls.size()) - 1);
    showCurrent();
}

void QuickLookWindow::showCurrent()
{
    m_header->setVisible(m_urls.size() >= 2);
    m_counter->setText(counterText());
    m_previous->setEnabled(m_index > 0);
    m_next->setEnabled(m_index + 1 < m_urls.size());
    if (m_index < 0 || m_index >= m_urls.size()) {
        delete m_content;
        m_content = nullptr;
        setWindowTitle(QString());
        return;
    }
    const QUrl url = m_urls.at(m_index);
    setWindowTitle(platform::displayText(platform::lastPathComponent(platform::localPath(url).value_or(url.path()))));
    const bool media = isPlayableMedia(url);
    if (media) {
        auto *video = qobject_cast<VideoPreview *>(m_content);
        if (!video) {
            delete m_content;
            m_content = video = new VideoPreview(this);
            // What the person opened Quick Look to see is the one file that sounds.
            video->setInFront(true);
            layout()->addWidget(video);
        }
        video->setUrl(url);
    } else {
        auto *preview = qobject_cast<QuickLookPreview *>(m_content);
        if (!preview) {
            delete m_content;
            m_content = preview = new QuickLookPreview(this);
            layout()->addWidget(preview);
        }
        preview->setUrl(url);
    }
}

bool QuickLookWindow::handleKey(QKeyEvent *event)
{
    if (QuickLookCoordinator::shared().forwardKey(event))
        return true;
    switch (event->key()) {
    case Qt::Key_Left:
        if (m_urls.size() >= 2)
            setCurrentIndex(m_index - 1);
        return true;
    case Qt::Key_Right:
        if (m_urls.size() >= 2)
            setCurrentIndex(m_index + 1);
        return true;
    case Qt::Key_Space:
    case Qt::Key_Escape:
        close();
        return true;
    default:
        return false;
    }
}

bool QuickLookWindow::eventFilter(QObject *watched, QEvent *event)
{
    // Every key pressed in the window passes here first, whichever child has focus (a text
    // preview would otherwise keep the arrows).
    if (event->type() == QEvent::KeyPress) {
        auto *widget = qobject_cast<QWidget *>(watched);
        if (widget && widget->window() == this && handleKey(static_cast<QKeyEvent *>(event)))
            return true;
    }
    return QWidget::eventFilter(watched, event);
}

void QuickLookWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    qApp->installEventFilter(this);
}

void QuickLookWindow::hideEvent(QHideEvent *event)
{
    qApp->removeEventFilter(this);
    QWidget::hideEvent(event);
    QuickLookCoordinator::shared().noteClosed();
}

void QuickLookWindow::closeEvent(QCloseEvent *event)
{
    // The sound of a playing item stops with the window; the pane's selection stays as it is.
    delete m_content;
    m_content = nullptr;
    m_urls.clear();
    QWidget::closeEvent(event);
}

} // namespace wf
