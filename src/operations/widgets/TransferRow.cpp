#include "operations/widgets/TransferRow.h"

#include "model/icons/FileIcons.h"
#include "operations/FileTransferService.h"
#include "operations/TransferText.h"
#include "operations/widgets/TransferGauges.h"
#include "platform/Paths.h"
#include "platform/ThreadPools.h"
#include "ui/ControlColors.h"
#include "ui/widgets/ControlFont.h"
#include "views/SymbolPixmap.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QMimeDatabase>
#include <QtCore/QPointer>
#include <QtGui/QPainter>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>

namespace wf {

namespace {

constexpr int kIconSize = 30;

/// A one-line label that cuts its text to the width it gets, in the middle by default.
class ElidedLabel : public QLabel
{
public:
    ElidedLabel(const QString &text, const QFont &font, QWidget *parent)
        : QLabel(parent)
        , m_full(text)
    {
        setFont(font);
        setToolTip(text);
        setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("a\u2026z")));
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override { return {fontMetrics().horizontalAdvance(m_full) + 1, fontMetrics().height()}; }
    QString fullText() const { return m_full; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setPen(palette().color(foregroundRole()));
        painter.setFont(font());
        painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter,
                         fontMetrics().elidedText(m_full, Qt::ElideMiddle, width()));
    }

private:
    QString m_full;
};

void setTextColor(QWidget *widget, const QColor &color)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    widget->setPalette(palette);
}

QLabel *symbolLabel(const QString &symbol, int points, const QColor &color, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setPixmap(symbolPixmap(symbol, points, color, parent->devicePixelRatioF()));
    label->setFixedSize(points, points);
    return label;
}

QBoxLayout *paddedRow(QWidget *row)
{
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(14, 10, 14, 10);
    layout->setSpacing(12);
    return layout;
}

bool isDeletion(FileTransferKind kind)
{
    return kind == FileTransferKind::delete_ || kind == FileTransferKind::emptyTrash;
}

} // namespace

PreparingRow::PreparingRow(QWidget *parent)
    : QWidget(parent)
{
    QBoxLayout *layout = paddedRow(this);
    auto *frame = new QWidget(this);
    frame->setFixedWidth(kIconSize);
    auto *frameLayout = new QHBoxLayout(frame);
    frameLayout->setContentsMargins(0, 0, 0, 0);
    frameLayout->addWidget(new SmallSpinner(frame), 0, Qt::AlignCenter);
    layout->addWidget(frame, 0, Qt::AlignVCenter);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(3);
    //: Transfer row while dropped items are being read
    auto *title = new QLabel(tr("Preparing\u2026"), this);
    title->setFont(controlFont(13, QFont::Medium));
    //: Transfer row detail while dropped items are being read
    auto *detail = new QLabel(tr("Reading the dropped items"), this);
    detail->setFont(controlFont(11));
    setTextColor(detail, ControlColors::secondary());
    texts->addWidget(title);
    texts->addWidget(detail);
    layout->addLayout(texts);
    layout->addStretch(1);
}

QUrl TransferRow::iconUrl(const FileTransferOperation &operation)
{
    if (operation.items.isEmpty())
        return operation.destinationFolder;
    const FileTransferItem &first = operation.items.first();
    if (operation.kind == FileTransferKind::move && first.status == FileTransferItemStatus::completed)
        return first.destination;
    return first.source;
}

TransferRow::TransferRow(const FileTransferOperation &operation, FileTransferService &service, QWidget *parent)
    : QWidget(parent)
    , m_operation(operation)
    , m_icon(new QLabel(this))
{
    QBoxLayout *layout = paddedRow(this);
    m_icon->setFixedSize(kIconSize, kIconSize);
    m_icon->setObjectName(QStringLiteral("icon"));
    layout->addWidget(m_icon, 0, Qt::AlignVCenter);
    showIcon(iconUrl(operation), operation.items.isEmpty());

    auto *texts = new QVBoxLayout;
    texts->setSpacing(3);
    auto *titleLine = new QHBoxLayout;
    titleLine->setSpacing(4);
    auto *label = new ElidedLabel(TransferText::itemLabel(operation), controlFont(13, QFont::Medium), this);
    label->setObjectName(QStringLiteral("itemLabel"));
    titleLine->addWidget(label);
    if (!isDeletion(operation.kind)) {
        QLabel *arrow = symbolLabel(QStringLiteral("arrow.right"), 9, ControlColors::secondary(), this);
        arrow->setObjectName(QStringLiteral("arrow"));
        titleLine->addWidget(arrow, 0, Qt::AlignVCenter);
        auto *destination =
            new ElidedLabel(platform::displayText(platform::urlFileName(operation.destinationFolder)), controlFont(13, QFont::Medium), this);
        destination->setObjectName(QStringLiteral("destination"));
        titleLine->addWidget(destination);
    }
    titleLine->addStretch(1);
    texts->addLayout(titleLine);
    auto *detail = new ElidedLabel(TransferText::detail(operation), controlFont(11), this);
    detail->setObjectName(QStringLiteral("detail"));
    setTextColor(detail, operation.status == FileTransferStatus::failed ? ControlColors::systemRed()
                                                                         : ControlColors::secondary());
    texts->addWidget(detail);
    const bool active =
        operation.status == FileTransferStatus::running || operation.status == FileTransferStatus::paused;
    if (active) {
        m_track = new ProgressTrack(this);
        m_track->setObjectName(QStringLiteral("progress"));
        m_track->setPaused(operation.status == FileTransferStatus::paused);
        m_track->setProgress(ProgressTrack::progressOf(operation));
        texts->addWidget(m_track);
    }
    layout->addLayout(texts, 1);
    layout->addSpacing(8);

    const QUuid id = operation.id;
    QPointer<FileTransferService> target(&service);
    const auto cancelButton = [&] {
        //: Transfer row action
        auto *cancel = new IslandCircleButton(QStringLiteral("xmark"), tr("Cancel"), ControlColors::systemRed(), this);
        cancel->setObjectName(QStringLiteral("cancel"));
        connect(cancel, &QAbstractButton::clicked, this, [target, id] {
            if (target)
                target->cancel(id);
        });
        return cancel;
    };
    switch (operation.status) {
    case FileTransferStatus::queued:
        layout->addWidget(cancelButton(), 0, Qt::AlignVCenter);
        break;
    case FileTransferStatus::running:
    case FileTransferStatus::paused: {
        auto *controls = new QHBoxLayout;
        controls->setSpacing(6);
        const bool paused = operation.status == FileTransferStatus::paused;
        IslandCircleButton *toggle =
            paused ? new IslandCircleButton(QStringLiteral("play.fill"), tr("Resume"), ControlColors::systemGreen(), this)
                   : new IslandCircleButton(QStringLiteral("pause.fill"), tr("Pause"), ControlColors::systemOrange(),
                                            this);
        toggle->setObjectName(paused ? QStringLiteral("resume") : QStringLiteral("pause"));
        connect(toggle, &QAbstractButton::clicked, this, [target, id, paused] {
            if (!target)
                return;
            if (paused)
                target->resume(id);
            else
                target->pause(id);
        });
        controls->addWidget(toggle);
        controls->addWidget(cancelButton());
        layout->addLayout(controls);
        break;
    }
    case FileTransferStatus::completed: {
        const bool deletion = isDeletion(operation.kind);
        QLabel *done = symbolLabel(deletion ? QStringLiteral("trash.circle.fill") : QStringLiteral("checkmark.circle.fill"),
                                   18, deletion ? ControlColors::systemRed() : ControlColors::systemGreen(), this);
        done->setObjectName(QStringLiteral("done"));
        layout->addWidget(done, 0, Qt::AlignVCenter);
        break;
    }
    case FileTransferStatus::failed:
    case FileTransferStatus::cancelled:
        if (!operation.isExternal || service.externalRetries().contains(id)) {
            //: Transfer row action for a failed or cancelled transfer
            auto *retry = new QPushButton(tr("Retry"), this);
            retry->setObjectName(QStringLiteral("retry"));
            retry->setFlat(true);
            retry->setFont(controlFont(11, QFont::Medium));
            retry->setCursor(Qt::ArrowCursor);
            const QColor fill = ControlColors::withOpacity(ControlColors::primary(), 0.08);
            const int height = retry->fontMetrics().height() + 10;
            retry->setStyleSheet(QStringLiteral("QPushButton { padding: 5px 10px; border: none; border-radius: %1px;"
                                                " background: %2; color: %3; }")
                                     .arg(height / 2)
                                     .arg(fill.name(QColor::HexArgb), ControlColors::primary().name(QColor::HexArgb)));
            connect(retry, &QAbstractButton::clicked, this, [target, id] {
                if (target)
                    target->retry(id);
            });
            layout->addWidget(retry, 0, Qt::AlignVCenter);
        }
        break;
    }
}

void TransferRow::showIcon(const QUrl &url, bool isDirectory)
{
    const QUrl key = platform::canonicalUrl(url);
    const auto draw = [this](const IconImage &image) {
        m_icon->setPixmap(image.toIcon().pixmap(QSize(kIconSize, kIconSize), devicePixelRatioF()));
    };
    if (std::optional<IconImage> cached = FileIcons::cachedIcon(key)) {
        draw(*cached);
        return;
    }
    // The type icon at once, from the name alone; the real one may read a remote disk.
    const QString type =
        isDirectory ? QStringLiteral("inode/directory")
                    : QMimeDatabase().mimeTypeForFile(key.fileName(), QMimeDatabase::MatchExtension).name();
    draw(FileIcons::icon(type, isDirectory));
    QPointer<TransferRow> row(this);
    platform::ThreadPools::utility()->start([key, row] {
        FileIcons::MadeIcon made = FileIcons::makeIcon(key, false, std::nullopt);
        if (made.cacheable)
            FileIcons::storeIcon(made.icon, key);
        QMetaObject::invokeMethod(QCoreApplication::instance(), [row, icon = std::move(made.icon)] {
            if (row && !icon.isNull())
                row->m_icon->setPixmap(icon.toIcon().pixmap(QSize(kIconSize, kIconSize), row->devicePixelRatioF()));
        });
    });
}

} // namespace wf
