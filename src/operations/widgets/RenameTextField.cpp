#include "RenameTextField.h"

#include "ui/ThemeService.h"

#include <QtCore/QTimer>
#include <QtGui/QKeyEvent>

namespace wf {

RenameTextField::RenameTextField(QWidget *parent) : QLineEdit(parent)
{
    setFrame(false);
    setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    QFont font = this->font();
    font.setPointSizeF(12);
    setFont(font);
    applyLook();
}

void RenameTextField::applyLook()
{
    const std::optional<ThemeColors> colors = ThemeService::shared().colors();
    const QColor accent = colors ? colors->accent : palette().color(QPalette::Highlight);
    setStyleSheet(QStringLiteral("QLineEdit { background: palette(base); border: 1px solid %1; border-radius: 4px; }")
                      .arg(accent.name(QColor::HexArgb)));
}

std::optional<qsizetype> RenameTextField::stemLength(const QString &name, bool splitsExtension)
{
    if (!splitsExtension)
        return std::nullopt;
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot <= 0 || dot == name.size() - 1)
        return std::nullopt;
    return dot;
}

std::pair<qsizetype, qsizetype> RenameTextField::clampWordSelection(const QString &name, qsizetype start, qsizetype length,
                                                                    bool splitsExtension)
{
    const std::optional<qsizetype> dot = stemLength(name, splitsExtension);
    const qsizetype end = start + length;
    if (!dot || *dot < start || *dot >= end)
        return {start, length};
    if (start < *dot)
        return {start, *dot - start};
    // On the dot itself: the word after it.
    return {*dot + 1, std::max<qsizetype>(0, end - *dot - 1)};
}

void RenameTextField::applyInitialSelection()
{
    if (!window() || !isVisible())
        return;
    setFocus(Qt::OtherFocusReason);
    const std::optional<qsizetype> stem = stemLength(text(), m_splitsExtension);
    if (m_initialSelection == InitialSelection::stemOnly && stem)
        setSelection(0, int(*stem));
    else
        selectAll();
}

void RenameTextField::end(bool commit)
{
    if (m_ended)
        return;
    m_ended = true;
    if (commit)
        Q_EMIT committed();
    else
        Q_EMIT cancelled();
}

bool RenameTextField::event(QEvent *event)
{
    // Escape belongs to the field while it edits: a window shortcut must not take it first.
    if (event->type() == QEvent::ShortcutOverride && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        event->accept();
        return true;
    }
    return QLineEdit::event(event);
}

void RenameTextField::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        event->accept();
        end(true);
        return;
    case Qt::Key_Escape:
        event->accept();
        end(false);
        return;
    default:
        QLineEdit::keyPressEvent(event);
    }
}

void RenameTextField::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    // The field's own context menu takes the focus for a moment; the edit goes on.
    if (event->reason() != Qt::PopupFocusReason)
        end(true);
}

void RenameTextField::mouseDoubleClickEvent(QMouseEvent *event)
{
    QLineEdit::mouseDoubleClickEvent(event);
    if (!hasSelectedText())
        return;
    const auto [start, length] = clampWordSelection(text(), selectionStart(), selectionLength(), m_splitsExtension);
    if (start != selectionStart() || length != selectionLength())
        setSelection(int(start), int(length));
}

void RenameTextField::showEvent(QShowEvent *event)
{
    QLineEdit::showEvent(event);
    // At the next turn the field is in its window and can take the focus.
    const QPointer<RenameTextField> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self)
            self->applyInitialSelection();
    });
}

} // namespace wf
