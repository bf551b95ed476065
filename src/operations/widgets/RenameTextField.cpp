#include "RenameTextField.h"

#include "ui/ThemeService.h"
#include "ui/widgets/ControlFont.h"

#include <QtCore/QTextBoundaryFinder>
#include <QtCore/QTimer>
#include <QtGui/QKeyEvent>

#include <functional>

namespace wf {

namespace {

/// Turns leaving the field into a commit: Tab, and the focus going while the field is still
/// shown. The field's own context menu takes the focus for a moment; the edit goes on. A
/// field that is hidden first is being taken down by its host (a model reset makes it again
/// from the draft): that is no commit either.
class LeaveSensor : public QObject
{
public:
    LeaveSensor(RenameTextField *field, std::function<void()> commit) : QObject(field), m_field(field), m_commit(std::move(commit)) {}

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != m_field)
            return false;
        if (event->type() == QEvent::FocusOut) {
            if (static_cast<QFocusEvent *>(event)->reason() != Qt::PopupFocusReason && m_field->isVisible())
                m_commit();
        } else if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if ((key == Qt::Key_Tab || key == Qt::Key_Backtab) && m_field->isVisible())
                m_commit();
        }
        return false;
    }

private:
    RenameTextField *m_field;
    std::function<void()> m_commit;
};

} // namespace

RenameTextField::RenameTextField(QWidget *parent) : QLineEdit(parent)
{
    m_leaveSensor = new LeaveSensor(this, [this] { end(true); });
    setFrame(false);
    setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    // 12 device-independent pixels whatever the screen's dots per inch, like the cells it covers.
    setFont(controlFont(12));
    applyLook();
}

void RenameTextField::applyLook()
{
    const std::optional<ThemeColors> colors = ThemeService::shared().colors();
    const QColor accent = colors ? colors->accent : palette().color(QPalette::Highlight);
    setStyleSheet(QStringLiteral("QLineEdit { background: palette(base); border: 1px solid %1; border-radius: 4px; padding: 0px 2px; }")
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
                                                                    bool splitsExtension, qsizetype clicked)
{
    const std::optional<qsizetype> dot = stemLength(name, splitsExtension);
    const qsizetype end = start + length;
    if (!dot || *dot < start || *dot >= end)
        return {start, length};
    if (start < *dot && (clicked < 0 || clicked < *dot))
        return {start, *dot - start};
    // On the dot itself, or in the extension: the part after the dot.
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
        // A key the field has no use for is still typed into it: the file view around the
        // field must not take F5, Delete, Alt+Left or Ctrl+Down as its commands.
        event->accept();
    }
}

void RenameTextField::mouseDoubleClickEvent(QMouseEvent *event)
{
    QLineEdit::mouseDoubleClickEvent(event);
    if (!hasSelectedText())
        return;
    const qsizetype start = selectionStart();
    const qsizetype length = selectionLength();
    // Word boundaries here keep "name.ext" as one word: which side of the dot was clicked
    // decides which part stays. The character under the pointer is the one left of the
    // nearest cursor position when the pointer is left of that position.
    const int x = event->position().toPoint().x();
    const int boundary = cursorPositionAt(event->position().toPoint());
    setCursorPosition(boundary);
    const qsizetype clicked = x < cursorRect().center().x() ? boundary - 1 : boundary;
    auto [clampedStart, clampedLength] = clampWordSelection(text(), start, length, m_splitsExtension, clicked);
    if (clampedLength == 0 && clampedStart < text().size()) {
        // The dot alone was the word: the word after it, the extension, is what was meant.
        QTextBoundaryFinder words(QTextBoundaryFinder::Word, text());
        words.setPosition(int(clampedStart));
        if (const qsizetype next = words.toNextBoundary(); next > clampedStart)
            clampedLength = next - clampedStart;
    }
    setSelection(int(clampedStart), int(clampedLength));
}

void RenameTextField::showEvent(QShowEvent *event)
{
    QLineEdit::showEvent(event);
    // The filter installed last runs first: ahead of whatever the host installed since.
    removeEventFilter(m_leaveSensor);
    installEventFilter(m_leaveSensor);
    // At the next turn the field is in its window and can take the focus.
    const QPointer<RenameTextField> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self)
            self->applyInitialSelection();
    });
}

} // namespace wf
