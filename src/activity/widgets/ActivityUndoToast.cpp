#include "activity/widgets/ActivityUndoToast.h"

#include "activity/ActivityPlaceTexts.h"
#include "activity/widgets/ActivityColors.h"
#include "activity/widgets/ActivityTitleElision.h"
#include "ui/ControlColors.h"
#include "ui/ThemeService.h"
#include "ui/widgets/ControlFont.h"
#include "ui/widgets/PillButtonStyle.h"
#include "views/SymbolPixmap.h"

#include <QtGui/QPainter>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QToolButton>

namespace wf {

namespace {

constexpr qreal kFontPixels = 12.5;

/// The check mark (a warning sign for an undo that ended part-way) and the one-line text, cut
/// in the middle.
class ToastText : public QWidget
{
public:
    ToastText(QString text, bool warns, QWidget *parent)
        : QWidget(parent), m_text(std::move(text)), m_warns(warns)
    {
        setFont(controlFont(kFontPixels));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setMinimumWidth(kSymbol + kGap + 60);
        setFixedHeight(std::max(fontMetrics().height(), kSymbol));
        setAccessibleName(activityAccessibleText(m_text));
    }
    QString shown() const { return activityTitleElided(m_text, QFontMetricsF(font()), width() - kSymbol - kGap); }
    QString symbol() const { return m_warns ? QStringLiteral("exclamationmark.triangle.fill") : QStringLiteral("checkmark.circle.fill"); }
    QSize sizeHint() const override { return {kSymbol + kGap + fontMetrics().horizontalAdvance(m_text) + 1, height()}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const std::optional<ThemeColors> colors = ThemeService::shared().colors();
        const QColor ink = m_warns ? ActivityColors::warning() : colors ? colors->success : ControlColors::systemGreen();
        const QPixmap mark = symbolPixmap(symbol(), kSymbol, ink, devicePixelRatioF());
        const QSizeF size = mark.deviceIndependentSize();
        painter.drawPixmap(QPointF(0, (height() - size.height()) / 2), mark);
        painter.setPen(ControlColors::primary());
        painter.drawText(QRect(kSymbol + kGap, 0, width() - kSymbol - kGap, height()), Qt::AlignLeft | Qt::AlignVCenter, shown());
    }

private:
    static constexpr int kSymbol = 14;
    static constexpr int kGap = 10;
    QString m_text;
    bool m_warns = false;
};

ShadowLook toastShadow()
{
    ShadowLook look;
    look.opacity = 0.14;
    look.radius = 14;
    look.reach = 22;
    look.offset = 4;
    return look;
}

} // namespace

ActivityUndoToast::ActivityUndoToast(ActivityEntry entry, std::function<void()> redo, std::function<void()> show,
                                     std::function<void()> close, QWidget *parent)
    : FloatingSurface(AnyInsettableShape::capsule(), parent)
    , m_entry(std::move(entry))
{
    setObjectName(QStringLiteral("activity.toast"));
    setShadowLook(toastShadow());
    setMaximumWidth(kMaximumWidth);
    setFont(controlFont(kFontPixels));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(14, 8, 10, 8);
    row->setSpacing(10);
    // An undo that ended part-way is shown by its own entry, which says how far it got.
    const bool partly = m_entry.undoes && !m_entry.undoneBy;
    //: the confirmation after an Undo; the placeholder is the action
    m_text = new ToastText(partly ? m_entry.summary() : tr("Undid “%1”").arg(m_entry.summary()), partly, this);
    m_text->setObjectName(QStringLiteral("activity.toast.text"));
    row->addWidget(m_text, 1);
    const PillButtonStyle compact{.compact = true};
    //: do an undone action again
    auto *redoButton = new PillStyleButton(tr("Redo"), compact, this);
    redoButton->setObjectName(QStringLiteral("activity.toast.redo"));
    redoButton->setVisible(!partly);
    connect(redoButton, &QPushButton::clicked, this, [redo] {
        if (redo)
            redo();
    });
    //: reveal the files of an action
    auto *showButton = new PillStyleButton(tr("Show"), compact, this);
    showButton->setObjectName(QStringLiteral("activity.toast.show"));
    connect(showButton, &QPushButton::clicked, this, [show] {
        if (show)
            show();
    });
    auto *closeButton = new QToolButton(this);
    closeButton->setObjectName(QStringLiteral("activity.toast.close"));
    //: Close the toast
    closeButton->setAccessibleName(tr("Close"));
    closeButton->setToolTip(tr("Close"));
    closeButton->setAutoRaise(true);
    closeButton->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
    closeButton->setIcon(QIcon(symbolPixmap(QStringLiteral("xmark"), 9, ControlColors::secondary(), devicePixelRatioF())));
    closeButton->setIconSize(QSize(9, 9));
    closeButton->setFixedSize(18, 18);
    connect(closeButton, &QToolButton::clicked, this, [close] {
        if (close)
            close();
    });
    row->addWidget(redoButton);
    row->addWidget(showButton);
    row->addWidget(closeButton);
}

QString ActivityUndoToast::shownText() const
{
    return static_cast<const ToastText *>(m_text)->shown();
}

QString ActivityUndoToast::symbol() const
{
    return static_cast<const ToastText *>(m_text)->symbol();
}

QSize ActivityUndoToast::sizeHint() const
{
    const QSize hint = FloatingSurface::sizeHint();
    return {std::min(hint.width(), kMaximumWidth), hint.height()};
}

QColor ActivityUndoToast::fillColor() const
{
    return ThemeService::floatingStyle();
}

QColor ActivityUndoToast::borderColor() const
{
    return ControlColors::withOpacity(ThemeService::separatorColor(), 0.6);
}

} // namespace wf
