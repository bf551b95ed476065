/*
 * Draws the rounded box around the server sheet's entries and makes the entries and row labels
 * that go with it. Which field has the keyboard is kept in the model, not in the box:
 * eventFilter() writes it there, and the model's signals repaint the boxes, whose border() reads
 * it back. Blame for a failure is read from the model in the same way.
 */
#include "remote/widgets/ServerSheetFieldBox.h"

#include "remote/widgets/ServerSheetLabels.h"
#include "ui/ControlColors.h"
#include "ui/widgets/ControlFont.h"
#include "ui/widgets/ThemeRedisplay.h"

#include <QtGui/QPainter>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLineEdit>

namespace wf {

// The model is held by reference and must outlive the box. A box without a focus field reports no
// focus, and one without a culprit is not blamed.
ServerFieldBox::ServerFieldBox(ServerSheetModel &model, std::optional<Field> focus, std::optional<Culprit> culprit, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_focus(focus)
    , m_culprit(culprit)
    , m_row(new QHBoxLayout(this))
{
    setFixedHeight(kHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_row->setContentsMargins(kPadding, 0, kPadding - 4, 0);
    m_row->setSpacing(6);
    connect(&m_model, &ServerSheetModel::failureChanged, this, qOverload<>(&QWidget::update));
    connect(&m_model, &ServerSheetModel::focusedChanged, this, qOverload<>(&QWidget::update));
    followTheme(this);
}

void ServerFieldBox::add(QWidget *widget, int stretch)
{
    // Only line edits are watched, so focus on a button in the box does not count as the field's.
    m_row->addWidget(widget, stretch);
    if (qobject_cast<QLineEdit *>(widget))
        widget->installEventFilter(this);
}

bool ServerFieldBox::eventFilter(QObject *watched, QEvent *event)
{
    // A leaving entry clears the model's field only while the model still names it, so a focus
    // already handed to another field is kept.
    if (event->type() == QEvent::FocusIn && m_focus)
        m_model.setFocused(m_focus);
    else if (event->type() == QEvent::FocusOut && m_focus && m_model.focused() == m_focus)
        m_model.setFocused(std::nullopt);
    return QWidget::eventFilter(watched, event);
}

bool ServerFieldBox::isFocused() const
{
    // Without the first test, a box with no field would equal the model's empty focus and look
    // focused whenever nothing is.
    return m_focus && m_model.focused() == m_focus;
}

bool ServerFieldBox::isBlamed() const
{
    return m_culprit && m_model.failure() && m_model.failure()->culprit == m_culprit;
}

ServerFieldBox::Border ServerFieldBox::border() const
{
    // Blame is tested before focus, so a blamed box stays red while it is being edited.
    if (isBlamed())
        return {ControlColors::withOpacity(ControlColors::systemRed(), isFocused() ? 1.0 : 0.8), 1.5};
    if (isFocused())
        return {ControlColors::accent(), 1.5};
    const bool dark = ControlColors::scheme() == ColorScheme::dark;
    return {ControlColors::withOpacity(ControlColors::primary(), dark ? 0.07 : 0.16), 1};
}

QColor ServerFieldBox::fillColor() const
{
    if (ControlColors::scheme() == ColorScheme::dark)
        return ControlColors::withOpacity(ControlColors::primary(), 0.07);
    return ControlColors::content();
}

void ServerFieldBox::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Border line = border();
    // The pen is centred on its path: moved in by half its width, 0.75 px for a 1.5 px line, the
    // whole border falls inside the widget.
    const qreal inset = line.width / 2;
    const QRectF shape = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    painter.setPen(QPen(line.color, line.width));
    painter.setBrush(fillColor());
    painter.drawRoundedRect(shape, kRadius, kRadius);
}

QLineEdit *serverSheetEntry(const QString &objectName, QWidget *parent)
{
    auto *entry = new QLineEdit(parent);
    entry->setObjectName(objectName);
    entry->setFrame(false);
    entry->setFont(controlFont(13));
    entry->setAttribute(Qt::WA_MacShowFocusRect, false);
    // The box draws the shape; the entry only its text.
    entry->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; padding: 0; }"));
    return entry;
}

ServerSheetRowLabel::ServerSheetRowLabel(const QString &text, QWidget *parent)
    : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setFixedWidth(kWidth);
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    followTheme(this, [this] { setLabelColor(this, ControlColors::secondary()); });
    setLabelColor(this, ControlColors::secondary());
    setRowText(text);
}

void ServerSheetRowLabel::setRowText(const QString &text)
{
    setText(text);
    const auto fits = [&text](qreal pixels) { return QFontMetricsF(controlFont(pixels)).horizontalAdvance(text) <= kWidth; };
    // A text 90 px wide at 13 px measures about 73 at 10.5 px and fits on one line; one of 110 px
    // still needs about 89 and wraps.
    m_pixels = fits(13) ? 13 : 10.5;
    setFont(controlFont(m_pixels));
    // Set on each call, so a shorter text turns off the wrapping a longer one needed.
    setWordWrap(!fits(m_pixels));
}

} // namespace wf
