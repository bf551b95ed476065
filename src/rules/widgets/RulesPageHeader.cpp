#include "rules/widgets/RulesPageHeader.h"

#include "ui/ControlColors.h"
#include "ui/widgets/ThemeRedisplay.h"
#include "views/SymbolPixmap.h"

#include <QtGui/QPainter>
#include <QtGui/QShortcut>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QLabel>

namespace wf {

namespace {

// The back capsule: the chevron and the title on ink at 7 %, the whole capsule the hit area.
class BackCapsule : public QAbstractButton
{
public:
    BackCapsule(const QString &title, QWidget *parent)
        : QAbstractButton(parent)
    {
        setText(title);
        QFont font = this->font();
        font.setPixelSize(12);
        font.setWeight(QFont::Medium);
        setFont(font);
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        followTheme(this);
    }

    QSize sizeHint() const override
    {
        const QFontMetrics metrics(font());
        return {9 + 10 + 3 + metrics.horizontalAdvance(text()) + 9, std::max(metrics.height(), 10) + 10};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor ink = ControlColors::primary();
        const qreal radius = height() / 2.0;
        painter.setPen(Qt::NoPen);
        painter.setBrush(ControlColors::withOpacity(ink, 0.07));
        painter.drawRoundedRect(QRectF(rect()), radius, radius);
        const double ratio = devicePixelRatioF();
        const QPixmap chevron = symbolPixmap(QStringLiteral("chevron.left"), 10, ink, ratio, true);
        painter.drawPixmap(QPointF(9, (height() - chevron.height() / ratio) / 2), chevron);
        painter.setPen(ink);
        painter.drawText(QRect(9 + 10 + 3, 0, width() - 22 - 9, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
        if (hasFocus() && !underMouse()) {
            painter.setPen(QPen(ControlColors::accent(), 2));
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), radius - 1, radius - 1);
        }
    }
};

} // namespace

RulesPageHeader::RulesPageHeader(const QString &title, const QString &backTitle, std::function<void()> onBack,
                                 QWidget *parent)
    : QWidget(parent)
    , m_back(new BackCapsule(backTitle, this))
    , m_title(new QLabel(title, this))
{
    QFont font = m_title->font();
    font.setPixelSize(14);
    font.setWeight(QFont::DemiBold);
    m_title->setFont(font);
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setTextFormat(Qt::PlainText);
    m_back->setAccessibleName(backTitle);
    connect(m_back, &QAbstractButton::clicked, this, [onBack] { onBack(); });
    // Escape belongs to the page while its header is shown: a hidden header's shortcut is
    // not active, so a page pushed away no longer answers it.
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, m_back, &QAbstractButton::click);
    setMinimumHeight(m_back->sizeHint().height());
}

void RulesPageHeader::resizeEvent(QResizeEvent *)
{
    m_title->setGeometry(rect());
    const QSize back = m_back->sizeHint();
    m_back->setGeometry(QRect(QPoint(0, (height() - back.height()) / 2), back));
}

QSize RulesPageHeader::sizeHint() const
{
    const QSize back = m_back->sizeHint();
    const QSize title = m_title->sizeHint();
    return {2 * back.width() + title.width() + 16, std::max(back.height(), title.height())};
}

} // namespace wf
