#include "operations/widgets/TransferCapsule.h"

#include "operations/FileTransferService.h"
#include "operations/widgets/ThroughputSparkline.h"
#include "operations/widgets/TransferGauges.h"
#include "ui/ControlColors.h"
#include "ui/widgets/ControlFont.h"
#include "ui/widgets/LineLimitedLabel.h"

#include <QtCore/QVariantAnimation>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QResizeEvent>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>

#include <algorithm>

namespace wf {

namespace {

constexpr int kInsetVertical = 7;
constexpr int kInsetLeading = 10;
constexpr int kInsetTrailingWithButtons = 7;
constexpr int kInsetTrailing = 14;
// A failure's reason wraps below this width, over at most this many lines, instead of being
// cut to one line at the window's edge.
constexpr int kFailureWidth = 440;
constexpr int kFailureLines = 4;
// What the row of islands keeps free on each side of a capsule in a narrow window.
constexpr int kWindowRoom = 16;
constexpr int kFillMilliseconds = 250;
constexpr double kFillOpacity = 0.22;

/// The "+2" of further transfers, on a faint capsule of the text colour.
class ExtraBadge : public QLabel
{
public:
    explicit ExtraBadge(QWidget *parent)
        : QLabel(parent)
    {
        setObjectName(QStringLiteral("island.extraCount"));
        setFont(controlFont(10, QFont::DemiBold));
        setContentsMargins(6, 2, 6, 2);
        setAlignment(Qt::AlignCenter);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(ControlColors::withOpacity(ControlColors::primary(), 0.08));
        const qreal radius = height() / 2.0;
        painter.drawRoundedRect(QRectF(rect()), radius, radius);
        painter.setPen(ControlColors::secondary());
        painter.setFont(font());
        painter.drawText(rect(), Qt::AlignCenter, text());
    }
};

} // namespace

QColor transferTintColor(TransferTint tint)
{
    switch (tint) {
    case TransferTint::accent: return ControlColors::accent();
    case TransferTint::secondary: return ControlColors::secondary();
    case TransferTint::red: return ControlColors::systemRed();
    case TransferTint::green: return ControlColors::systemGreen();
    }
    return ControlColors::accent();
}

TransferCapsule::TransferCapsule(FileTransferService &service, QWidget *parent)
    : GlassCapsule(parent)
    , m_service(&service)
    , m_row(new QHBoxLayout(this))
    , m_ring(new TransferRing(QStringLiteral("arrow.up"), ControlColors::accent(), this))
    , m_title(new LineLimitedLabel(QString(), 1, [] { return ControlColors::primary(); }, this))
    , m_subtitle(new LineLimitedLabel(QString(), 1, [] { return ControlColors::secondary(); }, this))
    , m_extra(new ExtraBadge(this))
    , m_sparkline(new ThroughputSparkline(ControlColors::accent(), 20, true, this))
    , m_buttons(new QWidget(this))
    , m_fill(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("island.capsule"));
    setAccessibleName(tr("Transfers"));
    setCursor(Qt::PointingHandCursor);
    m_row->setSpacing(10);
    m_row->addWidget(m_ring, 0, Qt::AlignVCenter);
    auto *texts = new QVBoxLayout;
    m_texts = texts;
    texts->setSpacing(1);
    m_title->setObjectName(QStringLiteral("island.title"));
    m_title->setFont(controlFont(13, QFont::DemiBold));
    m_subtitle->setObjectName(QStringLiteral("island.subtitle"));
    m_subtitle->setFont(controlFont(11));
    texts->addWidget(m_title);
    texts->addWidget(m_subtitle);
    m_row->addLayout(texts);
    m_row->addWidget(m_extra, 0, Qt::AlignVCenter);
    m_sparkline->setObjectName(QStringLiteral("island.sparkline"));
    m_sparkline->setFixedWidth(52);
    m_row->addWidget(m_sparkline, 0, Qt::AlignVCenter);
    auto *buttons = new QHBoxLayout(m_buttons);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(6);
    m_row->addWidget(m_buttons, 0, Qt::AlignVCenter);
    setFixedHeight(kContentHeight + 2 * kInsetVertical);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);

    m_fill->setDuration(kFillMilliseconds);
    m_fill->setEasingCurve(QEasingCurve::Linear);
    connect(m_fill, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_fillProgress = value.toDouble();
        update();
    });

    connect(&service, &FileTransferService::operationsChanged, this, &TransferCapsule::refresh);
    connect(&service, &FileTransferService::preparingCountChanged, this, &TransferCapsule::refresh);
    connect(&service, &FileTransferService::seenFailuresChanged, this, &TransferCapsule::refresh);
    refresh();
    m_fill->stop();
    m_fillProgress = m_summary.progress;
}

const FileTransferOperation *TransferCapsule::reportedFailure() const
{
    if (!m_service || m_service->preparingCount() > 0)
        return nullptr;
    for (const FileTransferOperation &operation : m_service->operations()) {
        if (!isFinished(operation.status))
            return nullptr;
    }
    return m_service->unseenFailure();
}

void TransferCapsule::refresh()
{
    if (!m_service)
        return;
    const FileTransferOperation *failure = reportedFailure();
    m_summary = TransferSummary::make(m_service->operations(), m_service->preparingCount() > 0, failure, m_service->preparesOnlyLinks());
    const QColor tint = transferTintColor(m_summary.tint);
    m_ring->setSymbol(m_summary.symbol);
    m_ring->setTint(tint);
    m_ring->setIndeterminate(m_summary.isIndeterminate);
    m_ring->setProgress(m_summary.progress);
    m_title->setText(m_summary.title);
    m_subtitle->setText(m_summary.subtitle);
    m_extra->setText(QStringLiteral("+%1").arg(m_summary.extraCount));
    m_extra->setVisible(m_summary.extraCount >= 1);
    m_sparkline->setVisible(m_summary.samples.has_value());
    if (m_summary.samples)
        m_sparkline->setSamples(*m_summary.samples);
    setButtons(m_summary.control, !m_summary.control && failure, m_summary.cancelsPreparing);
    fitToReason(failure != nullptr);
    if (m_fill->endValue().toDouble() != m_summary.progress || m_fill->state() != QAbstractAnimation::Running) {
        m_fill->stop();
        m_fill->setStartValue(m_fillProgress);
        m_fill->setEndValue(m_summary.progress);
        m_fill->start();
    }
    update();
}

void TransferCapsule::setButtons(const std::optional<TransferSummary::Control> &control, bool failure, bool cancelsPreparing)
{
    if (m_shownButtons && *m_shownButtons == std::tuple(control, failure, cancelsPreparing))
        return;
    m_shownButtons = std::tuple(control, failure, cancelsPreparing);
    qDeleteAll(m_buttons->findChildren<QWidget *>(Qt::FindDirectChildrenOnly));
    auto *layout = static_cast<QHBoxLayout *>(m_buttons->layout());
    const auto add = [&](const char *name, const QString &symbol, const QString &help, std::optional<QColor> tint,
                         auto action) {
        auto *button = new IslandCircleButton(symbol, help, tint, m_buttons);
        button->setObjectName(QLatin1String(name));
        connect(button, &QAbstractButton::clicked, this, action);
        layout->addWidget(button);
    };
    QPointer<FileTransferService> service = m_service;
    if (control) {
        const QUuid id = control->id;
        if (control->pauseable) {
            if (control->paused)
                add("island.resume", QStringLiteral("play.fill"), tr("Resume"), ControlColors::systemGreen(),
                    [service, id] { if (service) service->resume(id); });
            else
                add("island.pause", QStringLiteral("pause.fill"), tr("Pause"), ControlColors::systemOrange(),
                    [service, id] { if (service) service->pause(id); });
        }
        add("island.cancel", QStringLiteral("xmark"), tr("Cancel"), ControlColors::systemRed(),
            [service, id] { if (service) service->cancel(id); });
    } else if (cancelsPreparing) {
        add("island.cancel", QStringLiteral("xmark"), tr("Cancel"), ControlColors::systemRed(),
            [service] { if (service) service->cancelPreparing(); });
    } else if (failure) {
        add("island.closeFailure", QStringLiteral("xmark"), tr("Close"), std::nullopt,
            [service] { if (service) service->dismissIsland(); });
    }
    const bool any = control || failure || cancelsPreparing;
    m_buttons->setVisible(any);
    m_row->setContentsMargins(kInsetLeading, kInsetVertical, any ? kInsetTrailingWithButtons : kInsetTrailing,
                              kInsetVertical);
}

void TransferCapsule::fitToReason(bool failure)
{
    m_fitsReason = failure;
    m_subtitle->setMaxLines(failure ? kFailureLines : 1);
    if (!failure) {
        setMinimumWidth(0);
        setMaximumWidth(QWIDGETSIZE_MAX);
        setFixedHeight(kContentHeight + 2 * kInsetVertical);
        return;
    }
    // As wide as the texts on one line, up to the failure's width (the row around the island
    // narrows it further in a narrow window); as tall as the reason needs at that width. The
    // texts' own layout keeps its measures of the text before until told.
    m_texts->invalidate();
    m_row->invalidate();
    int widest = kFailureWidth;
    if (QWidget *shownIn = window(); shownIn != this) {
        widest = std::min(widest, shownIn->width() - 2 * kWindowRoom);
        if (m_watchedWindow != shownIn) {
            // A narrower window later narrows the capsule again.
            if (m_watchedWindow)
                m_watchedWindow->removeEventFilter(this);
            m_watchedWindow = shownIn;
            shownIn->installEventFilter(this);
        }
    }
    const int natural = m_row->sizeHint().width();
    setMaximumWidth(std::max(std::min(natural, widest), m_row->minimumSize().width()));
    fitHeight(maximumWidth());
}

void TransferCapsule::fitHeight(int width)
{
    m_texts->invalidate();
    const int needed = std::max(kContentHeight + 2 * kInsetVertical, m_row->heightForWidth(width));
    if (needed != height() || minimumHeight() != needed)
        setFixedHeight(needed);
}

double TransferCapsule::fillWidth() const
{
    return width() * m_summary.progress;
}

bool TransferCapsule::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_watchedWindow && event->type() == QEvent::Resize && m_fitsReason)
        fitToReason(true);
    return GlassCapsule::eventFilter(watched, event);
}

void TransferCapsule::showEvent(QShowEvent *event)
{
    GlassCapsule::showEvent(event);
    // Shown in a window only now: measured against it.
    if (m_fitsReason)
        fitToReason(true);
}

void TransferCapsule::resizeEvent(QResizeEvent *event)
{
    GlassCapsule::resizeEvent(event);
    // Narrowed by the row in a narrow window: the reason takes more lines.
    if (m_fitsReason && event->size().width() != event->oldSize().width())
        fitHeight(event->size().width());
    update();
}

void TransferCapsule::paintEvent(QPaintEvent *event)
{
    GlassCapsule::paintEvent(event);
    if (m_fillProgress <= 0)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setClipPath(shape().path(QRectF(rect())));
    painter.fillRect(QRectF(0, 0, width() * std::min(m_fillProgress, 1.0), height()),
                     ControlColors::withOpacity(transferTintColor(m_summary.tint), kFillOpacity));
}

void TransferCapsule::mousePressEvent(QMouseEvent *event)
{
    m_pressed = event->button() == Qt::LeftButton && shape().path(QRectF(rect())).contains(event->position());
    event->setAccepted(m_pressed);
}

void TransferCapsule::mouseReleaseEvent(QMouseEvent *event)
{
    const bool clicked = m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    m_pressed = false;
    if (clicked && m_service)
        m_service->setIslandExpanded(true);
}

} // namespace wf
