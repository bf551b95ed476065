#include "operations/widgets/TrashSpaceStrip.h"

#include "browser/BrowserState.h"
#include "diskspace/DiskSpaceService.h"
#include "platform/ByteCountFormatter.h"
#include "ui/ControlColors.h"
#include "model/SystemColors.h"
#include "ui/ThemeService.h"
#include "ui/widgets/ControlFont.h"
#include "ui/widgets/PlainTextButton.h"

#include <QtCore/QPropertyAnimation>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtGui/QFontMetricsF>
#include <QtWidgets/QGraphicsOpacityEffect>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>

#include <algorithm>
#include <cmath>

namespace wf {

namespace {

constexpr int kFadeMs = 200;

/// The capacity bar: the used space that is not Trash in gray, the Trash in orange, the rest
/// in the text colour at 8 %, in a capsule.
class CapacityBar : public QWidget
{
public:
    explicit CapacityBar(QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("trashSpaceBar"));
        setFixedSize(TrashSpaceStrip::kBarWidth, TrashSpaceStrip::kBarHeight);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const DiskSpaceService &service = DiskSpaceService::shared();
        const std::optional<DiskSpaceService::Capacity> capacity = service.bootCapacity();
        if (!capacity)
            return;
        const TrashSpaceStrip::Segments widths =
            TrashSpaceStrip::segments(width(), capacity->total, capacity->available, service.trashBytes().value_or(0));
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath capsule;
        const double radius = height() / 2.0;
        capsule.addRoundedRect(QRectF(rect()), radius, radius);
        painter.setClipPath(capsule);
        const std::optional<ThemeColors> theme = ThemeService::shared().colors();
        const QColor remainder = theme ? theme->text : palette().color(QPalette::Text);
        // Whole pixels, so that neighbouring segments never blend into each other.
        const int usedEnd = int(std::lround(widths.used));
        const int trashStart = usedEnd + 1;
        const int trashEnd = trashStart + int(std::lround(widths.trash));
        const int freeStart = trashEnd + 1;
        painter.fillRect(QRect(0, 0, usedEnd, height()),
                         ControlColors::withOpacity(SystemColors::gray.in(ControlColors::scheme()), 0.55));
        painter.fillRect(QRect(trashStart, 0, trashEnd - trashStart, height()), ControlColors::systemOrange());
        if (freeStart < width())
            painter.fillRect(QRect(freeStart, 0, width() - freeStart, height()), ControlColors::withOpacity(remainder, 0.08));
    }
};

} // namespace

TrashSpaceStrip::Segments TrashSpaceStrip::segments(double width, qint64 total, qint64 available, qint64 trash)
{
    const double whole = std::max(double(total), 1.0);
    const double rest = std::max(whole - double(available) - double(trash), 0.0);
    Segments result;
    result.used = width * rest / whole;
    result.trash = std::max(width * double(std::max<qint64>(trash, 0)) / whole, 2.0);
    result.free = std::max(width - result.used - result.trash - 2.0, 0.0);
    return result;
}

TrashSpaceStrip::TrashSpaceStrip(BrowserState *state, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("trashSpaceStrip"));
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    m_row = new QWidget(this);
    m_row->setObjectName(QStringLiteral("trashSpaceRow"));
    auto *row = new QHBoxLayout(m_row);
    row->setContentsMargins(14, 6, 14, 6);
    row->setSpacing(12);
    m_bar = new CapacityBar(m_row);
    row->addWidget(m_bar, 0, Qt::AlignVCenter);
    m_text = new QLabel(m_row);
    m_text->setObjectName(QStringLiteral("trashSpaceText"));
    m_text->setTextFormat(Qt::RichText);
    m_text->setFont(controlFont(12));
    m_text->setWordWrap(false);
    // fitText() picks the sentence that fits whole; the label may still give way, so that
    // the line never makes its hosts wider than they are.
    m_text->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    m_text->setMinimumWidth(1);
    row->addWidget(m_text, 0, Qt::AlignVCenter);
    m_link = new PlainTextButton(tr("See what’s using space"), controlFont(12), [] { return ControlColors::accent(); }, m_row);
    m_link->setObjectName(QStringLiteral("trashSpaceLink"));
    m_link->setCursor(Qt::PointingHandCursor);
    row->addWidget(m_link, 0, Qt::AlignVCenter);
    row->addStretch(1);
    outer->addWidget(m_row);

    m_opacity = new QGraphicsOpacityEffect(m_row);
    m_opacity->setOpacity(0);
    m_row->setGraphicsEffect(m_opacity);
    m_row->hide();
    m_fade = new QPropertyAnimation(m_opacity, "opacity", this);
    m_fade->setDuration(kFadeMs);
    m_fade->setEasingCurve(QEasingCurve::InOutQuad);
    connect(m_fade, &QPropertyAnimation::finished, this, [this] {
        if (!m_showsRow)
            m_row->hide();
    });

    connect(m_link, &QAbstractButton::clicked, this, [this] {
        if (m_state)
            m_state->navigate(DiskSpaceService::pageURL(), true, false);
    });
    DiskSpaceService &service = DiskSpaceService::shared();
    connect(&service, &DiskSpaceService::trashBytesChanged, this, &TrashSpaceStrip::applyValues);
    connect(&service, &DiskSpaceService::bootCapacityChanged, this, &TrashSpaceStrip::applyValues);
    connect(&ThemeService::shared(), &ThemeService::colorsChanged, this, &TrashSpaceStrip::applyValues);
    connect(&ThemeService::shared(), &ThemeService::colorSchemeChanged, this, &TrashSpaceStrip::applyValues);
    setState(state);
    applyValues();
}

void TrashSpaceStrip::setState(BrowserState *state)
{
    m_state = state;
}

void TrashSpaceStrip::setNarrow(bool narrow)
{
    if (narrow == m_narrow)
        return;
    m_narrow = narrow;
    applyValues();
}

void TrashSpaceStrip::finishFade()
{
    if (m_fade->state() == QAbstractAnimation::Running)
        m_fade->setCurrentTime(m_fade->duration()); // ends it, which reports finishing
}

void TrashSpaceStrip::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    fitText();
}

void TrashSpaceStrip::fitText()
{
    if (m_size.isEmpty())
        return;
    //: The Trash page's space line; %1 is the size the Trash takes
    const QString whole = tr("Trash is using %1. Empty it to get that space back.");
    //: The Trash page's space line where the whole one does not fit; %1 is the size the Trash takes
    const QString brief = tr("Trash is using %1.");
    const QFont plain = controlFont(12);
    const QFont bold = controlFont(12, QFont::DemiBold);
    const auto widthOf = [&](const QString &sentence) {
        const QStringList around = sentence.split(QStringLiteral("%1"));
        return std::ceil(QFontMetricsF(plain).horizontalAdvance(around.value(0)) + QFontMetricsF(bold).horizontalAdvance(m_size)
                         + QFontMetricsF(plain).horizontalAdvance(around.value(1))) + 1;
    };
    // What the row holds besides the text: its margins, the bar and the link, 12 px apart.
    const QMargins margins = m_row->layout()->contentsMargins();
    const int spacing = static_cast<QBoxLayout *>(m_row->layout())->spacing();
    const double row = width() - margins.left() - margins.right() - (m_bar->isVisibleTo(m_row) ? m_bar->width() + spacing : 0);
    const double link = spacing + m_link->sizeHint().width();
    // The whole sentence, else the short one, else the short one without the link beside it.
    QString sentence = brief;
    bool keepsLink = true;
    if (widthOf(whole) + link <= row)
        sentence = whole;
    else if (widthOf(brief) + link > row)
        keepsLink = false;
    const QStringList around = sentence.split(QStringLiteral("%1"));
    m_text->setText(around.value(0).toHtmlEscaped() + QStringLiteral("<span style=\"font-weight:600\">%1</span>").arg(m_size.toHtmlEscaped())
                    + around.value(1).toHtmlEscaped());
    m_link->setVisible(keepsLink);
}

void TrashSpaceStrip::applyValues()
{
    const DiskSpaceService &service = DiskSpaceService::shared();
    const std::optional<qint64> bytes = service.trashBytes();
    const bool shows = bytes && *bytes > 0;
    if (shows) {
        m_size = platform::formattedByteCount(*bytes);
        QPalette palette = m_text->palette();
        palette.setColor(QPalette::WindowText, ControlColors::secondary());
        m_text->setPalette(palette);
        m_bar->setVisible(service.bootCapacity().has_value() && !m_narrow);
        m_bar->update();
        fitText();
    }
    if (shows == m_showsRow)
        return;
    m_showsRow = shows;
    m_fade->stop();
    m_fade->setStartValue(m_opacity->opacity());
    m_fade->setEndValue(shows ? 1.0 : 0.0);
    if (shows)
        m_row->show();
    m_fade->start();
}

} // namespace wf
