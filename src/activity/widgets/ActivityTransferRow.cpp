#include "activity/widgets/ActivityTransferRow.h"

#include "activity/ActivityPlaceTexts.h"
#include "activity/ActivityRowValues.h"
#include "activity/widgets/ActivityColors.h"
#include "operations/FileTransferService.h"
#include "operations/TransferText.h"
#include "platform/CountedText.h"
#include "platform/Paths.h"
#include "ui/widgets/ControlFont.h"
#include "ui/widgets/PillButtonStyle.h"
#include "views/SymbolPixmap.h"

#include <QtCore/QLocale>
#include <QtGui/QPainter>
#include <QtWidgets/QBoxLayout>

#include <cmath>

namespace wf {

namespace {

constexpr int kControlsWidth = 140;

qint64 percentOf(double fraction) { return qint64(std::round(fraction * 100)); }

bool hasDestination(const FileTransferOperation &operation)
{
    return operation.kind != FileTransferKind::delete_ && operation.kind != FileTransferKind::emptyTrash
        && operation.destinationFolder.isLocalFile();
}

} // namespace

QString ActivityTransferRow::title(const FileTransferOperation &operation)
{
    const QString verb = wf::verb(operation.kind);
    QString what;
    if (operation.items.size() == 1)
        what = u'“' + activityIsolated(platform::displayText(platform::urlFileName(operation.items.first().destination))) + u'”';
    else
        //: Activity inspector: how many files; plural-aware
        what = platform::countedText("ActivityTransferRow", "%n files", "1 file", operation.items.size());
    if (!hasDestination(operation))
        return verb + u' ' + what;
    const QString folder = platform::localPathOrEmpty(operation.destinationFolder);
    //: Activity: before the folder one file went to, when it differs from the others
    return verb + u' ' + what + u' ' + QCoreApplication::translate("ActivityFilesTable", "to") + u' ' + activityDisplayName(folder);
}

double ActivityTransferRow::fraction(const FileTransferOperation &operation)
{
    qint64 total = 0;
    qint64 done = 0;
    for (const FileTransferItem &item : operation.items) {
        total += item.totalBytes;
        done += item.bytesTransferred;
    }
    if (total >= 1)
        return std::min(1.0, double(done) / double(total));
    return operation.status == FileTransferStatus::completed ? 1.0 : 0.0;
}

QString ActivityTransferRow::progressText(const FileTransferOperation &operation)
{
    const qint64 percent = percentOf(fraction(operation));
    if (operation.status == FileTransferStatus::paused)
        //: Activity: a transfer on hold, with how far it got
        return tr("Paused \u00B7 %1%").arg(percent);
    if (const std::optional<double> seconds = operation.estimatedSecondsRemaining())
        return QStringLiteral("%1% \u00B7 %2").arg(percent).arg(TransferText::remaining(*seconds));
    return QStringLiteral("%1%").arg(percent);
}

ActivityTransferRow::ActivityTransferRow(const FileTransferOperation &operation, int height, FileTransferService &service, QWidget *parent)
    : QWidget(parent)
    , m_operation(operation)
    , m_service(service)
    , m_height(height)
{
    setObjectName(QStringLiteral("activity.transfer"));
    setAttribute(Qt::WA_Hover);
    setFixedHeight(height + 6);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 8 + 10, 6);
    row->addStretch(1);
    auto *controls = new QWidget(this);
    controls->setFixedWidth(kControlsWidth);
    auto *buttons = new QHBoxLayout(controls);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(4);
    buttons->addStretch(1);
    const PillButtonStyle compact{.compact = true};
    m_pause = new PillStyleButton(QString(), compact, controls);
    m_pause->setObjectName(QStringLiteral("activity.transfer.pause"));
    //: Activity: cancel a running transfer
    m_stop = new PillStyleButton(tr("Stop"), compact, controls);
    m_stop->setObjectName(QStringLiteral("activity.transfer.stop"));
    buttons->addWidget(m_pause);
    buttons->addWidget(m_stop);
    row->addWidget(controls, 0, Qt::AlignVCenter);
    connect(m_pause, &QPushButton::clicked, this, [this] {
        // The row changes when the service says the status changed, not before.
        if (m_operation.status == FileTransferStatus::paused)
            m_service.resume(m_operation.id);
        else
            m_service.pause(m_operation.id);
    });
    connect(m_stop, &QPushButton::clicked, this, [this] { m_service.cancel(m_operation.id); });
    connect(&m_service, &FileTransferService::operationsChanged, this, [this] {
        if (const FileTransferOperation *now = m_service.operation(m_operation.id)) {
            m_operation = *now;
            refresh();
        }
    });
    refresh();
}

void ActivityTransferRow::refresh()
{
    const bool paused = m_operation.status == FileTransferStatus::paused;
    //: Activity: continue a paused transfer
    m_pause->setText(paused ? tr("Resume") :
                              //: Activity: hold a running transfer
                              tr("Pause"));
    setAccessibleName(activityAccessibleText(wf::verb(m_operation.kind) + QStringLiteral(" \u00B7 ") + progressText(m_operation)));
    update();
}

QSize ActivityTransferRow::sizeHint() const { return {600, m_height + 6}; }

void ActivityTransferRow::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    m_hovered = true;
    update();
}

void ActivityTransferRow::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    m_hovered = false;
    update();
}

void ActivityTransferRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool paused = m_operation.status == FileTransferStatus::paused;
    const QRectF band = QRectF(rect()).adjusted(8, 0, -8, 0);
    painter.setPen(Qt::NoPen);
    painter.setBrush(ControlColors::withOpacity(ActivityColors::accent(), m_hovered ? 0.09 : 0.06));
    painter.drawRoundedRect(band, 9, 9);

    const int timeWidth = activityTimeColumnWidth();
    qreal x = 8 + 10 + 14 + 8;
    const qreal mid = m_height / 2.0;
    QFont timeFont = controlFont(12);
    painter.setFont(timeFont);
    painter.setPen(ActivityColors::secondary());
    const QDateTime started = m_operation.startedAt.value_or(QDateTime::currentDateTime()).toLocalTime();
    painter.drawText(QRectF(x, 0, timeWidth, m_height), Qt::AlignVCenter | Qt::AlignRight,
                     QLocale().toString(started.time(), QLocale::ShortFormat));
    x += timeWidth + 8;
    const QPixmap symbol = symbolPixmap(m_operation.kind == FileTransferKind::move ? QStringLiteral("tray.and.arrow.down")
                                                                                   : QStringLiteral("doc.on.doc"),
                                        13, ActivityColors::accent(), devicePixelRatioF());
    painter.drawPixmap(QPointF(x + (18 - symbol.deviceIndependentSize().width()) / 2, mid - symbol.deviceIndependentSize().height() / 2),
                       symbol);
    x += 18 + 8;
    const qreal titleLeft = x;

    const QString progress = progressText(m_operation);
    QFont progressFont = controlFont(12, QFont::Medium);
    const QFontMetricsF progressMetrics(progressFont);
    const qreal controlsLeft = width() - 8 - 10 - kControlsWidth;
    const qreal progressWidth = progressMetrics.horizontalAdvance(progress);
    painter.setFont(progressFont);
    painter.setPen(paused ? ActivityColors::secondary() : ActivityColors::accent());
    painter.drawText(QRectF(controlsLeft - 8 - progressWidth, 0, progressWidth + 1, m_height), Qt::AlignVCenter | Qt::AlignLeft, progress);

    QFont titleFont = controlFont(13);
    const QFontMetricsF titleMetrics(titleFont);
    painter.setFont(titleFont);
    painter.setPen(ActivityColors::text());
    const qreal titleRoom = std::max<qreal>(0, controlsLeft - 16 - progressWidth - titleLeft);
    painter.drawText(QRectF(titleLeft, 0, titleRoom, m_height), Qt::AlignVCenter | Qt::AlignLeft,
                     titleMetrics.elidedText(title(m_operation), Qt::ElideRight, titleRoom));

    // The bar: under the title, ending before the controls.
    const qreal barLeft = timeWidth + 66;
    const qreal barRight = width() - 158;
    if (barRight > barLeft) {
        const QRectF bar(barLeft, height() - 6 - 3, barRight - barLeft, 3);
        painter.setBrush(ControlColors::withOpacity(ActivityColors::text(), 0.08));
        painter.drawRoundedRect(bar, 1.5, 1.5);
        QRectF filled = bar;
        filled.setWidth(bar.width() * fraction(m_operation));
        painter.setBrush(paused ? ActivityColors::secondary() : ActivityColors::accent());
        if (filled.width() > 0)
            painter.drawRoundedRect(filled, 1.5, 1.5);
    }
}

} // namespace wf
