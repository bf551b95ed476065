#include "devices/widgets/DeviceLockedView.h"

#include "operations/DeviceImportRun.h"
#include "ui/ControlColors.h"
#include "ui/widgets/ControlFont.h"
#include "views/SymbolPixmap.h"

#include <QtGui/QPainter>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>

namespace wf {

namespace {

/// The lock in a circle of the text colour at 7 %.
class LockBadge : public QWidget
{
public:
    explicit LockBadge(QWidget *parent)
        : QWidget(parent)
    {
        setFixedSize(36, 36);
        setObjectName(QStringLiteral("deviceLocked.symbol"));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(ControlColors::withOpacity(ControlColors::primary(), 0.07));
        painter.drawEllipse(rect());
        const QPixmap lock = symbolPixmap(QStringLiteral("lock.fill"), 15, ControlColors::secondary(), devicePixelRatioF(), true);
        const QSizeF size = lock.deviceIndependentSize();
        painter.drawPixmap(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), lock);
    }
};

/// A 5 px dot of the secondary text colour at 50 %.
class Dot : public QWidget
{
public:
    explicit Dot(QWidget *parent)
        : QWidget(parent)
    {
        setFixedSize(5, 5);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(ControlColors::withOpacity(ControlColors::secondary(), 0.5));
        painter.drawEllipse(rect());
    }
};

QLabel *label(const QString &text, const QFont &font, bool secondary, QWidget *parent)
{
    auto *shown = new QLabel(text, parent);
    shown->setFont(font);
    shown->setTextFormat(Qt::PlainText);
    shown->setAlignment(Qt::AlignHCenter);
    if (secondary) {
        QPalette palette = shown->palette();
        palette.setColor(QPalette::WindowText, ControlColors::secondary());
        shown->setPalette(palette);
    }
    return shown;
}

} // namespace

QString DeviceLockedView::title(const MobileDevice &device)
{
    //: The page of a locked device; the device kind ("iPhone")
    return tr("Unlock your %1").arg(DeviceImport::kindWord(device.deviceClass));
}

QString DeviceLockedView::explanation(const MobileDevice &device)
{
    //: The page of a locked device; the device kind twice
    return tr("Wrenfold can only see your photos and files while the %1 is unlocked and trusts this computer.")
        .arg(DeviceImport::kindWord(device.deviceClass));
}

QString DeviceLockedView::note()
{
    //: The page of a locked device, under the explanation
    return tr("This page changes on its own as soon as you unlock it.");
}

DeviceLockedView::DeviceLockedView(const MobileDevice &device, QWidget *parent)
    : QWidget(parent)
    , m_device(device)
{
    setObjectName(QStringLiteral("deviceLocked"));
    auto *outer = new QVBoxLayout(this);
    outer->addStretch(1);
    auto *column = new QVBoxLayout;
    column->setSpacing(10);
    column->addWidget(new LockBadge(this), 0, Qt::AlignHCenter);
    column->addSpacing(4);
    QLabel *heading = label(title(device), controlFont(17, QFont::DemiBold), false, this);
    heading->setObjectName(QStringLiteral("deviceLocked.title"));
    column->addWidget(heading, 0, Qt::AlignHCenter);
    QLabel *why = label(explanation(device), controlFont(12.5), true, this);
    why->setObjectName(QStringLiteral("deviceLocked.explanation"));
    why->setWordWrap(true);
    why->setMaximumWidth(360);
    why->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Between stretches rather than aligned, so that it wraps at its width and is as tall as that needs.
    auto *whyRow = new QHBoxLayout;
    whyRow->addStretch(1);
    whyRow->addWidget(why, 100);
    whyRow->addStretch(1);
    column->addLayout(whyRow);
    auto *noteRow = new QHBoxLayout;
    noteRow->setSpacing(6);
    noteRow->addStretch(1);
    noteRow->addWidget(new Dot(this), 0, Qt::AlignVCenter);
    QLabel *changes = label(note(), controlFont(11), true, this);
    changes->setObjectName(QStringLiteral("deviceLocked.note"));
    noteRow->addWidget(changes);
    noteRow->addStretch(1);
    column->addLayout(noteRow);
    outer->addLayout(column);
    outer->addStretch(1);
    setAccessibleName(title(device));
}

} // namespace wf
