#include "activity/widgets/ActivityCopyablePath.h"

#include "activity/ActivityPlaceTexts.h"
#include "activity/widgets/ActivityTextLabel.h"
#include "platform/Paths.h"
#include "platform/TimeSource.h"
#include "ui/ControlColors.h"
#include "ui/ThemeService.h"
#include "views/SymbolPixmap.h"

#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QGraphicsOpacityEffect>
#include <QtWidgets/QToolButton>

namespace wf {

namespace {
constexpr int kButtonSize = 20;
constexpr int kSymbolPoints = 11;
constexpr int kSpacing = 6;
} // namespace

ActivityCopyablePath::ActivityCopyablePath(const QString &path, QWidget *content, QWidget *parent,
                                           std::shared_ptr<platform::TimeSource> clock)
    : QWidget(parent)
    , m_path(path)
    , m_clock(clock ? std::move(clock) : platform::TimeSource::system())
{
    // Shown made safe and as typed; the copy is the path as stored.
    setToolTip(activityPlainToolTip(activityDisplaySafe(platform::displayText(path))));
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(kSpacing);
    if (content) {
        content->setParent(this);
        content->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(content, 1, Qt::AlignLeft | Qt::AlignVCenter);
    } else {
        row->addStretch(1);
    }
    m_button = new QToolButton(this);
    m_button->setObjectName(QStringLiteral("activity.inspector.copyPath"));
    //: Activity inspector: copy a path to the clipboard
    const QString copyPath = tr("Copy Path");
    m_button->setToolTip(copyPath);
    m_button->setAccessibleName(activityAccessibleText(copyPath));
    m_button->setAutoRaise(true);
    m_button->setFixedSize(kButtonSize, kButtonSize);
    m_button->setIconSize(QSize(kSymbolPoints, kSymbolPoints));
    m_button->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
    // Kept in the layout while hidden, so that the row never shifts under the pointer.
    m_button->setGraphicsEffect(new QGraphicsOpacityEffect(m_button));
    connect(m_button, &QToolButton::clicked, this, &ActivityCopyablePath::copy);
    row->addWidget(m_button, 0, Qt::AlignVCenter);
    refreshButton();
}

ActivityCopyablePath::~ActivityCopyablePath() = default;

void ActivityCopyablePath::copy()
{
    if (QClipboard *clipboard = QGuiApplication::clipboard()) {
        clipboard->clear();
        clipboard->setText(m_path);
    }
    m_copied = true;
    refreshButton();
    // Each copy has a reset of its own: the mark goes 1.5 s after the copy that set it.
    std::unique_ptr<platform::Timer> reset = m_clock->makeTimer();
    platform::Timer *timer = reset.get();
    m_resets.push_back(std::move(reset));
    timer->start(kCopiedFor, [this, timer] {
        m_copied = false;
        refreshButton();
        std::erase_if(m_resets, [timer](const std::unique_ptr<platform::Timer> &each) { return each.get() == timer; });
    });
}

void ActivityCopyablePath::refreshButton()
{
    QColor color;
    if (m_copied) {
        const std::optional<ThemeColors> colors = ThemeService::shared().colors();
        color = colors ? colors->success : ControlColors::systemGreen();
    } else {
        color = ControlColors::secondary();
    }
    m_button->setIcon(QIcon(symbolPixmap(m_copied ? QStringLiteral("checkmark") : QStringLiteral("doc.on.doc"), kSymbolPoints, color,
                                         devicePixelRatioF())));
    static_cast<QGraphicsOpacityEffect *>(m_button->graphicsEffect())->setOpacity(m_hovering || m_copied ? 1.0 : 0.0);
}

void ActivityCopyablePath::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    m_hovering = true;
    refreshButton();
}

void ActivityCopyablePath::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    m_hovering = false;
    refreshButton();
}

void ActivityCopyablePath::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        copy();
        event->accept();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

} // namespace wf
