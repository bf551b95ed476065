#include "terminal/widgets/TerminalRenderView.h"

#include "operations/FileClipboard.h"
#include "platform/Beep.h"
#include "platform/SymbolNames.h"
#include "terminal/TerminalBuffer.h"
#include "terminal/TerminalSession.h"

#include <QtCore/QMimeData>
#include <QtGui/QAccessible>
#include <QtGui/QClipboard>
#include <QtGui/QFontDatabase>
#include <QtGui/QFontMetricsF>
#include <QtGui/QGuiApplication>
#include <QtGui/QIcon>
#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtGui/QAction>
#include <QtWidgets/QAccessibleWidget>
#include <QtWidgets/QApplication>

#include <algorithm>
#include <cmath>

namespace wf {

namespace {

// Faster output than this is drawn once a frame.
constexpr int kFrameMs = 16;

bool isAscii(const TerminalCell &cell)
{
    return cell.scalar < 0x80 && cell.attached == 0;
}

int roundAway(double value)
{
    return int(std::lround(value));
}

constexpr int kAnnounceMs = 100;

/// The view as a screen reader reads it: a terminal whose text is the shown lines, the
/// cursor its caret, the selection its one selection. Read only: the shell owns the caret.
class TerminalViewAccessible final : public QAccessibleWidget, public QAccessibleTextInterface
{
public:
    explicit TerminalViewAccessible(TerminalRenderView *view) : QAccessibleWidget(view, QAccessible::Terminal) {}

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    void selection(int index, int *startOffset, int *endOffset) const override
    {
        const auto range = shown().selection;
        *startOffset = index == 0 && range ? range->first : 0;
        *endOffset = index == 0 && range ? range->second : 0;
    }
    int selectionCount() const override { return shown().selection ? 1 : 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return std::max(0, shown().caret); }
    void setCursorPosition(int) override {}
    QString text(int startOffset, int endOffset) const override
    {
        const QString all = shown().text;
        const int from = std::clamp(startOffset, 0, int(all.size()));
        const int to = endOffset < 0 ? int(all.size()) : std::clamp(endOffset, from, int(all.size()));
        return all.mid(from, to - from);
    }
    int characterCount() const override { return int(shown().text.size()); }
    QRect characterRect(int offset) const override
    {
        const TerminalRenderView::ShownText text = shown();
        const auto *terminal = view();
        for (int row = 0; row < text.lines.size(); ++row) {
            const auto [start, length] = text.lines[row];
            if (offset >= start && offset <= start + length) {
                const QPointF origin = terminal->cellOrigin(row, offset - start);
                const QRect local(origin.toPoint(), QSize(int(std::ceil(terminal->cellWidth())), int(std::ceil(terminal->cellHeight()))));
                return QRect(terminal->mapToGlobal(local.topLeft()), local.size());
            }
        }
        return {};
    }
    int offsetAtPoint(const QPoint &point) const override
    {
        const TerminalRenderView::ShownText text = shown();
        const auto *terminal = view();
        const QPointF local = terminal->mapFromGlobal(point);
        const int row = int(std::floor((local.y() - terminal->cellOrigin(0, 0).y()) / terminal->cellHeight()));
        if (row < 0 || row >= text.lines.size())
            return -1;
        const int col = int(std::floor((local.x() - terminal->cellOrigin(0, 0).x()) / terminal->cellWidth()));
        const auto [start, length] = text.lines[row];
        return start + std::clamp(col, 0, length);
    }
    void scrollToSubstring(int, int) override {}
    QString attributes(int offset, int *startOffset, int *endOffset) const override
    {
        *startOffset = offset;
        *endOffset = offset;
        return {};
    }

private:
    const TerminalRenderView *view() const { return static_cast<const TerminalRenderView *>(widget()); }
    TerminalRenderView::ShownText shown() const { return view()->shownText(); }
};

QAccessibleInterface *terminalViewAccessible(const QString &className, QObject *object)
{
    if (className == QLatin1String(TerminalRenderView::staticMetaObject.className()) && object && object->isWidgetType())
        return new TerminalViewAccessible(static_cast<TerminalRenderView *>(object));
    return nullptr;
}

// The text of a line's cells from `from` up to `to` (a wide character's right half adds
// nothing), and where each column starts in it.
QString cellsText(const TerminalBuffer &buffer, const TerminalLine &line, int to, QList<int> *starts = nullptr)
{
    QString text;
    for (int col = 0; col < to && col < int(line.cells.size()); ++col) {
        if (starts)
            starts->append(int(text.size()));
        const TerminalCell &cell = line.cells[std::size_t(col)];
        if (!cell.isWideTrailer)
            text += buffer.text(cell);
    }
    return text;
}

} // namespace

TerminalRenderView::TerminalRenderView(TerminalSession *session, double fontSize, QWidget *parent)
    : QWidget(parent), m_session(session), m_theme(TerminalThemeSpec::current())
{
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    static const bool accessibleInstalled = [] {
        QAccessible::installFactory(terminalViewAccessible);
        return true;
    }();
    Q_UNUSED(accessibleInstalled);
    setAccessibleName(tr("Terminal", "Accessible name of the built-in terminal's screen"));
    setCursor(Qt::IBeamCursor);

    m_regular = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    m_regular.setPixelSize(std::max(1, roundAway(fontSize)));
    m_regular.setStyleHint(QFont::Monospace);
    m_bold = m_regular;
    m_bold.setBold(true);
    m_italic = m_regular;
    m_italic.setItalic(true);
    m_boldItalic = m_bold;
    m_boldItalic.setItalic(true);
    const QFontMetricsF metrics(m_regular);
    m_cellWidth = std::max(1.0, metrics.horizontalAdvance(QStringLiteral("W")));
    m_ascent = metrics.ascent();
    const double lineHeight = std::ceil(metrics.ascent() + metrics.descent() + metrics.leading());
    m_cellHeight = lineHeight + 4;
    m_glyphYOffset = (m_cellHeight - lineHeight) / 2;

    m_frameTimer.setSingleShot(true);
    connect(&m_frameTimer, &QTimer::timeout, this, [this] {
        m_lastFrame.start();
        update();
    });
    m_announceTimer.setSingleShot(true);
    connect(&m_announceTimer, &QTimer::timeout, this, &TerminalRenderView::announce);
    if (session)
        connect(&session->emulator(), &TerminalEmulator::revisionChanged, this, &TerminalRenderView::frameDue);
    connect(&TerminalThemeSpec::changes(), &TerminalThemeSpec::Changes::changed, this, [this] {
        m_theme = TerminalTheme(TerminalThemeSpec::current());
        changed();
    });
}

TerminalRenderView::~TerminalRenderView() = default;

void TerminalRenderView::setOptionAsMeta(bool on)
{
    if (m_optionAsMeta == on)
        return;
    m_optionAsMeta = on;
    changed();
}

int TerminalRenderView::visibleColumns() const
{
    return TerminalGrid::visibleColumns(width(), m_cellWidth);
}

int TerminalRenderView::visibleRows() const
{
    return TerminalGrid::visibleRows(height(), m_cellHeight);
}

const TerminalBuffer *TerminalRenderView::buffer() const
{
    return m_session ? &m_session->emulator().screen() : nullptr;
}

qint64 TerminalRenderView::topLine() const
{
    const TerminalBuffer *shown = buffer();
    return shown ? TerminalGrid::topLine(TerminalGrid::totalLines(*shown), visibleRows(), m_scrollOffset) : 0;
}

QPointF TerminalRenderView::cellOrigin(int row, int col) const
{
    return {TerminalGrid::kPaddingLeft + col * m_cellWidth, TerminalGrid::kPaddingTop + row * m_cellHeight};
}

std::optional<std::pair<GridPoint, GridPoint>> TerminalRenderView::selectionRange() const
{
    const TerminalBuffer *shown = buffer();
    if (!shown || !m_selectionAnchor || !m_selectionHead)
        return std::nullopt;
    const quint64 dropped = shown->droppedLineCount();
    return TerminalGrid::orderedRange(TerminalGrid::shownPoint(*m_selectionAnchor, dropped),
                                      TerminalGrid::shownPoint(*m_selectionHead, dropped));
}

void TerminalRenderView::setSelection(GridPoint anchor, GridPoint head)
{
    const TerminalBuffer *shown = buffer();
    if (!shown)
        return;
    m_selectionAnchor = TerminalGrid::anchoredPoint(anchor, shown->droppedLineCount());
    m_selectionHead = TerminalGrid::anchoredPoint(head, shown->droppedLineCount());
    changed();
}

std::optional<QString> TerminalRenderView::selectedText() const
{
    const auto range = selectionRange();
    if (!range)
        return std::nullopt;
    return TerminalGrid::selectedText(*buffer(), range->first, range->second);
}

std::optional<GridPoint> TerminalRenderView::gridPoint(const QPointF &position) const
{
    if (!m_session)
        return std::nullopt;
    const int col = std::max(0, int(std::floor((position.x() - TerminalGrid::kPaddingLeft) / m_cellWidth)));
    const int row = std::max(0, int(std::floor((position.y() - TerminalGrid::kPaddingTop) / m_cellHeight)));
    return GridPoint{topLine() + row, col};
}

TerminalRenderView::ShownText TerminalRenderView::shownText() const
{
    ShownText result;
    const TerminalBuffer *shown = buffer();
    if (!shown)
        return result;
    const qint64 top = topLine();
    const int rows = visibleRows();
    const qint64 cursorLine = m_scrollOffset == 0 ? qint64(shown->scrollbackCount()) + shown->cursorRow() : -1;
    for (int row = 0; row < rows; ++row) {
        const qint64 number = top + row;
        const TerminalLine *line = TerminalGrid::lineAt(*shown, number);
        if (!line)
            break;
        if (row > 0)
            result.text += QLatin1Char('\n');
        const int start = int(result.text.size());
        QList<int> starts;
        QString text = cellsText(*shown, *line, int(line->cells.size()), &starts);
        const int cursorCol = number == cursorLine ? std::min(shown->cursorCol(), int(starts.size())) : -1;
        const int keepAtLeast = cursorCol >= 0 ? (cursorCol < starts.size() ? starts[cursorCol] : int(text.size())) : 0;
        qsizetype keep = text.size();
        while (keep > keepAtLeast && text[keep - 1] == QLatin1Char(' '))
            --keep;
        text.truncate(keep);
        result.text += text;
        result.lines.append({start, int(text.size())});
        if (cursorCol >= 0)
            result.caret = start + keepAtLeast;
        // Where the selection's ends fall on this line.
        if (const auto range = selectionRange()) {
            const auto offsetOf = [&](int col) {
                return start + std::min(int(text.size()), col < starts.size() ? starts[std::max(col, 0)] : int(text.size()));
            };
            if (range->first.line <= number && number <= range->second.line) {
                const int from = range->first.line == number ? offsetOf(range->first.col) : start;
                const int to = range->second.line == number ? offsetOf(range->second.col) : start + int(text.size());
                if (!result.selection)
                    result.selection = std::pair{from, to};
                else
                    result.selection->second = to;
            }
        }
    }
    return result;
}

void TerminalRenderView::announceSoon()
{
    if (!QAccessible::isActive() || m_announceTimer.isActive())
        return;
    m_announceTimer.start(kAnnounceMs);
}

void TerminalRenderView::announce()
{
    if (!QAccessible::isActive())
        return;
    const ShownText now = shownText();
    if (now.text != m_announced) {
        // Only the stretch that changed, between what stayed at the start and at the end.
        const QString &before = m_announced;
        qsizetype head = 0;
        while (head < before.size() && head < now.text.size() && before[head] == now.text[head])
            ++head;
        qsizetype tail = 0;
        while (tail < before.size() - head && tail < now.text.size() - head
               && before[before.size() - 1 - tail] == now.text[now.text.size() - 1 - tail])
            ++tail;
        QAccessibleTextUpdateEvent event(this, int(head), before.mid(head, before.size() - head - tail),
                                         now.text.mid(head, now.text.size() - head - tail));
        m_announced = now.text;
        m_announcedCaret = now.caret;
        QAccessible::updateAccessibility(&event);
    } else if (now.caret != m_announcedCaret && now.caret >= 0) {
        m_announcedCaret = now.caret;
        QAccessibleTextCursorEvent event(this, now.caret);
        QAccessible::updateAccessibility(&event);
    }
}

void TerminalRenderView::frameDue()
{
    announceSoon();
    if (m_frameTimer.isActive())
        return;
    const qint64 since = m_lastFrame.isValid() ? m_lastFrame.elapsed() : kFrameMs;
    if (since >= kFrameMs) {
        m_lastFrame.start();
        update();
    } else {
        m_frameTimer.start(int(kFrameMs - since));
    }
}

void TerminalRenderView::changed()
{
    announceSoon();
    update();
}

void TerminalRenderView::beforeInput()
{
    const bool redraw = m_scrollOffset != 0 || m_selectionAnchor || m_selectionHead;
    m_scrollOffset = 0;
    m_selectionAnchor.reset();
    m_selectionHead.reset();
    if (redraw)
        changed();
}

void TerminalRenderView::sendTyped(const QByteArray &bytes)
{
    if (!m_session || bytes.isEmpty())
        return;
    beforeInput();
    m_session->noteInput(bytes);
    m_session->pty().write(bytes);
}

// ---------------------------------------------------------------- clipboard and commands

void TerminalRenderView::copySelection()
{
    const std::optional<QString> text = selectedText();
    if (!text) {
        platform::beep();
        return;
    }
    QGuiApplication::clipboard()->setText(*text, QClipboard::Clipboard);
}

void TerminalRenderView::publishPrimarySelection()
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (!clipboard->supportsSelection())
        return;
    if (const std::optional<QString> text = selectedText())
        clipboard->setText(*text, QClipboard::Selection);
}

void TerminalRenderView::pasteFrom(const QMimeData *data)
{
    if (!m_session) {
        platform::beep();
        return;
    }
    const std::optional<QString> text =
        data ? TerminalGrid::pasteText(data->hasText() ? data->text() : QString(), FileClipboard::fileURLs(data))
             : std::nullopt;
    if (!text) {
        platform::beep();
        return;
    }
    beforeInput();
    m_session->paste(*text);
}

void TerminalRenderView::pasteFromClipboard()
{
    pasteFrom(QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard));
}

void TerminalRenderView::selectAllText()
{
    const TerminalBuffer *shown = buffer();
    if (!shown)
        return;
    const std::optional<GridPoint> end = TerminalGrid::selectAllEnd(*shown);
    if (!end) {
        platform::beep();
        return;
    }
    setSelection({0, 0}, *end);
    publishPrimarySelection();
}

void TerminalRenderView::sendClear()
{
    if (!m_session)
        return;
    sendTyped(QByteArray(1, '\x0c'));
}

bool TerminalRenderView::handleCommand(CommandID command)
{
    switch (command) {
    case CommandID::newFolderWithSelection:
    case CommandID::openSelection:
    case CommandID::quickLook:
    case CommandID::rename:
    case CommandID::duplicate:
    case CommandID::getInfo:
    case CommandID::airDrop:
    case CommandID::moveToTrash:
    case CommandID::deleteImmediately:
    case CommandID::compress:
    case CommandID::extract:
    case CommandID::shareLink:
    case CommandID::undo:
    case CommandID::redo:
    case CommandID::cut:
    case CommandID::moveHere:
    case CommandID::copyToOtherPane:
    case CommandID::moveToOtherPane:
    case CommandID::deselectAll:
        // The pane's files are not what the person is working on while the terminal has focus.
        platform::beep();
        return true;
    case CommandID::copy:
        copySelection();
        return true;
    case CommandID::paste:
        pasteFromClipboard();
        return true;
    case CommandID::selectAll:
        selectAllText();
        return true;
    default:
        return false;
    }
}

// ---------------------------------------------------------------- keys

namespace {

enum class OwnChord { none, copy, paste, selectAll, clear };

OwnChord ownChord(const QKeyEvent &event)
{
    const Qt::KeyboardModifiers mods = event.modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    if (mods == Qt::ShiftModifier && event.key() == Qt::Key_Insert)
        return OwnChord::paste;
    if (mods != (Qt::ControlModifier | Qt::ShiftModifier))
        return OwnChord::none;
    switch (event.key()) {
    case Qt::Key_C: return OwnChord::copy;
    case Qt::Key_V: return OwnChord::paste;
    case Qt::Key_A: return OwnChord::selectAll;
    case Qt::Key_K: return OwnChord::clear;
    default: return OwnChord::none;
    }
}

bool isControlShiftChord(const QKeyEvent &event)
{
    return event.modifiers().testFlag(Qt::ControlModifier) && event.modifiers().testFlag(Qt::ShiftModifier);
}

} // namespace

bool TerminalRenderView::event(QEvent *event)
{
    if (event->type() == QEvent::ShortcutOverride) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Everything reaches the shell but the desktop's Super chords and the window's chords,
        // which move to Ctrl+Shift while the terminal has focus; the view's own Ctrl+Shift
        // chords win over any action that shares them.
        const bool ours = ownChord(*key) != OwnChord::none;
        const bool windows = key->modifiers().testFlag(Qt::MetaModifier) || isControlShiftChord(*key);
        if (m_session && (ours || !windows)) {
            event->accept();
            return true;
        }
        return QWidget::event(event);
    }
    return QWidget::event(event);
}

bool TerminalRenderView::focusNextPrevChild(bool)
{
    // Tab and Shift+Tab belong to the shell (completion).
    return false;
}

bool TerminalRenderView::triggerUnshiftedAction(const QKeyEvent &event)
{
    const QKeySequence unshifted(QKeyCombination(event.modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier | Qt::GroupSwitchModifier),
                                                 Qt::Key(event.key())));
    QWidget *top = window();
    if (!top)
        return false;
    QList<QAction *> actions = top->actions();
    actions += top->findChildren<QAction *>();
    for (QAction *action : std::as_const(actions)) {
        if (!action->isEnabled() || !action->shortcuts().contains(unshifted))
            continue;
        action->trigger();
        return true;
    }
    return false;
}

void TerminalRenderView::keyPressEvent(QKeyEvent *event)
{
    event->accept();
    if (!m_session)
        return;
    switch (ownChord(*event)) {
    case OwnChord::copy:
        copySelection();
        return;
    case OwnChord::paste:
        pasteFromClipboard();
        return;
    case OwnChord::selectAll:
        selectAllText();
        return;
    case OwnChord::clear:
        sendClear();
        return;
    case OwnChord::none:
        break;
    }
    if (event->modifiers().testFlag(Qt::MetaModifier)) {
        event->ignore();
        return;
    }
    // No window action took this Ctrl+Shift chord: the window's chord without Shift is meant.
    if (isControlShiftChord(*event) && triggerUnshiftedAction(*event))
        return;
    const std::optional<QByteArray> bytes = TerminalEmulator::keyBytes(
        {event->key(), event->modifiers(), event->text()}, m_session->emulator().applicationCursorKeys(), m_optionAsMeta);
    if (bytes)
        sendTyped(*bytes);
}

void TerminalRenderView::inputMethodEvent(QInputMethodEvent *event)
{
    event->accept();
    if (!m_session)
        return;
    if (!event->commitString().isEmpty())
        sendTyped(event->commitString().toUtf8());
    if (m_preedit != event->preeditString()) {
        m_preedit = event->preeditString();
        changed();
    }
}

QVariant TerminalRenderView::inputMethodQuery(Qt::InputMethodQuery query) const
{
    switch (query) {
    case Qt::ImEnabled:
        return m_session != nullptr;
    case Qt::ImCursorRectangle: {
        const TerminalBuffer *shown = buffer();
        if (!shown)
            return QRectF();
        const int row = int(shown->scrollbackCount() + shown->cursorRow() - topLine());
        return QRectF(cellOrigin(row, shown->cursorCol()), QSizeF(m_cellWidth, m_cellHeight));
    }
    case Qt::ImFont:
        return m_regular;
    case Qt::ImHints:
        return int(Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
    default:
        return QWidget::inputMethodQuery(query);
    }
}

// ---------------------------------------------------------------- mouse and wheel

void TerminalRenderView::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    if (!m_session)
        return;
    setFocus(Qt::MouseFocusReason);
    if (event->button() == Qt::MiddleButton) {
        QClipboard *clipboard = QGuiApplication::clipboard();
        if (clipboard->supportsSelection())
            pasteFrom(clipboard->mimeData(QClipboard::Selection));
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    if (const std::optional<GridPoint> point = gridPoint(event->position())) {
        const quint64 dropped = buffer()->droppedLineCount();
        m_selectionAnchor = TerminalGrid::anchoredPoint(*point, dropped);
        m_selectionHead = m_selectionAnchor;
        m_selecting = true;
        changed();
    }
}

void TerminalRenderView::mouseMoveEvent(QMouseEvent *event)
{
    event->accept();
    if (!m_session || !m_selecting || !event->buttons().testFlag(Qt::LeftButton))
        return;
    if (const std::optional<GridPoint> point = gridPoint(event->position())) {
        m_selectionHead = TerminalGrid::anchoredPoint(*point, buffer()->droppedLineCount());
        changed();
    }
}

void TerminalRenderView::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    if (!m_session || event->button() != Qt::LeftButton || !m_selecting)
        return;
    m_selecting = false;
    if (!m_selectionAnchor || !m_selectionHead || *m_selectionAnchor == *m_selectionHead) {
        m_selectionAnchor.reset();
        m_selectionHead.reset();
        changed();
        return;
    }
    publishPrimarySelection();
}

void TerminalRenderView::wheelEvent(QWheelEvent *event)
{
    event->accept();
    const TerminalBuffer *shown = buffer();
    if (!shown)
        return;
    const int scrollback = shown->scrollbackCount();
    if (scrollback == 0)
        return;
    int lines = 0;
    if (!event->pixelDelta().isNull())
        lines = roundAway(event->pixelDelta().y() / m_cellHeight);
    else
        lines = roundAway(event->angleDelta().y() / 120.0 * QApplication::wheelScrollLines());
    const int offset = m_scrollOffset + lines;
    if (offset > 0) {
        const int capped = std::min(offset, scrollback);
        if (capped != m_scrollOffset) {
            m_scrollOffset = capped;
            changed();
        }
    } else if (m_scrollOffset != 0) {
        m_scrollOffset = 0;
        changed();
    }
}

// ---------------------------------------------------------------- focus and size

void TerminalRenderView::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    changed();
}

void TerminalRenderView::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    changed();
}

void TerminalRenderView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_focusAsked)
        return;
    m_focusAsked = true;
    QTimer::singleShot(0, this, [this] {
        if (m_session && isVisible())
            setFocus(Qt::OtherFocusReason);
    });
}

void TerminalRenderView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (onResize)
        onResize(visibleColumns(), visibleRows());
}

// ---------------------------------------------------------------- drawing

const QFont &TerminalRenderView::faceFor(CellAttributes attrs) const
{
    const bool bold = attrs.contains(CellAttribute::bold);
    const bool italic = attrs.contains(CellAttribute::italic);
    return bold && italic ? m_boldItalic : italic ? m_italic : bold ? m_bold : m_regular;
}

void TerminalRenderView::paintEvent(QPaintEvent *)
{
    const TerminalBuffer *shown = buffer();
    if (!shown)
        return;
    QPainter painter(this);
    painter.fillRect(rect(), m_theme.background);
    const int rows = visibleRows();
    const int cols = visibleColumns();
    const qint64 total = TerminalGrid::totalLines(*shown);
    const qint64 top = TerminalGrid::topLine(total, rows, m_scrollOffset);
    const auto selection = selectionRange();
    for (int i = 0; i < rows; ++i) {
        const qint64 number = top + i;
        if (number >= total)
            break;
        drawLine(painter, *TerminalGrid::lineAt(*shown, number), cols, number, selection, cellOrigin(i, 0).y());
    }
    drawCursor(painter, *shown, top, rows, cols);
}

void TerminalRenderView::drawLine(QPainter &painter, const TerminalLine &line, int count, qint64 number,
                                  const std::optional<std::pair<GridPoint, GridPoint>> &selection, double top)
{
    const int n = std::min<int>(count, int(line.cells.size()));
    // Backgrounds: one rectangle per run of equal fill.
    int groupStart = 0;
    std::optional<QColor> groupFill;
    const auto flush = [&](int end) {
        if (groupFill && end > groupStart)
            painter.fillRect(QRectF(cellOrigin(0, groupStart).x(), top, (end - groupStart) * m_cellWidth, m_cellHeight), *groupFill);
    };
    for (int c = 0; c < n; ++c) {
        const std::optional<QColor> fill =
            TerminalGrid::cellFill(line.cells[std::size_t(c)], TerminalGrid::isSelected(selection, number, c), m_theme);
        if (c == 0 || fill != groupFill) {
            flush(c);
            groupStart = c;
            groupFill = fill;
        }
    }
    flush(n);

    // Shapes and symbols, then text runs.
    const TerminalBuffer &shown = *buffer();
    for (int c = 0; c < n; ++c) {
        const TerminalCell &cell = line.cells[std::size_t(c)];
        if (cell.isWideTrailer || cell.attached != 0)
            continue;
        if (const auto shape = TerminalGrid::powerlineShape(cell.scalar); shape != TerminalGrid::Powerline::none)
            drawPowerline(painter, shape, c, TerminalGrid::shapeColor(cell.fg, m_theme), top);
        else if (const QString name = TerminalGrid::symbolName(cell.scalar); !name.isEmpty())
            drawSymbol(painter, name, c, TerminalGrid::shapeColor(cell.fg, m_theme), top);
    }
    for (const TerminalGrid::Run &run : TerminalGrid::runs(shown, line, n))
        drawRun(painter, line, run, top);
}

void TerminalRenderView::drawRun(QPainter &painter, const TerminalLine &line, const TerminalGrid::Run &run, double top)
{
    if (run.attrs.contains(CellAttribute::hidden))
        return;
    QFont face = faceFor(run.attrs);
    if (run.attrs.contains(CellAttribute::underline))
        face.setUnderline(true);
    if (run.attrs.contains(CellAttribute::strikethrough))
        face.setStrikeOut(true);
    painter.setFont(face);
    painter.setPen(TerminalGrid::runTextColor(run.fg, run.bg, run.attrs, m_theme));
    const double baseline = top + m_glyphYOffset + m_ascent;
    const TerminalBuffer &shown = *buffer();
    // Plain ASCII stretches are drawn whole; any other character at its own cell, so that a
    // fallback font's other advance never moves the text off the grid.
    int c = run.col;
    while (c < run.end) {
        const TerminalCell &cell = line.cells[std::size_t(c)];
        if (cell.isWideTrailer) {
            ++c;
            continue;
        }
        if (isAscii(cell)) {
            int end = c;
            QString text;
            while (end < run.end && isAscii(line.cells[std::size_t(end)]) && !line.cells[std::size_t(end)].isWideTrailer) {
                text += QChar(char16_t(line.cells[std::size_t(end)].scalar));
                ++end;
            }
            painter.drawText(QPointF(cellOrigin(0, c).x(), baseline), text);
            c = end;
        } else {
            const bool wide = std::size_t(c) + 1 < line.cells.size() && line.cells[std::size_t(c) + 1].isWideTrailer;
            drawCluster(painter, shown.text(cell), QRectF(cellOrigin(0, c).x(), top, (wide ? 2 : 1) * m_cellWidth, m_cellHeight),
                        baseline);
            ++c;
        }
    }
}

void TerminalRenderView::drawCluster(QPainter &painter, const QString &text, const QRectF &cells, double baseline)
{
    // VS16 asks for the emoji presentation: the colour font first, where the text font would
    // draw a plain symbol.
    static const QString emojiFamily = [] {
        const QStringList families = QFontDatabase::families();
        const auto colour = std::ranges::find_if(families, [](const QString &f) { return f.contains(u"Color Emoji", Qt::CaseInsensitive); });
        if (colour != families.cend())
            return *colour;
        const auto any = std::ranges::find_if(families, [](const QString &f) { return f.contains(u"Emoji", Qt::CaseInsensitive); });
        return any != families.cend() ? *any : QString();
    }();
    const bool emoji = text.contains(QChar(0xFE0F)) && !emojiFamily.isEmpty();
    const QFont base = painter.font();
    QFont face = base;
    if (emoji)
        face.setFamilies(QStringList{emojiFamily} + base.families());
    const double advance = QFontMetricsF(face).horizontalAdvance(text);
    if (!emoji && advance <= cells.width() + 0.5) {
        painter.drawText(QPointF(cells.left(), baseline), text);
        return;
    }
    // A joined cluster the font has no one glyph for comes out as its parts side by side:
    // made smaller about the cells' middle until it fits them, never drawn over the next cell.
    painter.save();
    painter.setFont(face);
    painter.setClipRect(cells, Qt::IntersectClip);
    const double scale = advance > cells.width() ? cells.width() / advance : 1.0;
    painter.translate(cells.left(), cells.center().y());
    painter.scale(scale, scale);
    painter.drawText(QPointF(0, baseline - cells.center().y()), text);
    painter.restore();
}

void TerminalRenderView::drawPowerline(QPainter &painter, TerminalGrid::Powerline shape, int col, const QColor &color, double top)
{
    using TerminalGrid::Powerline;
    const QRectF r(cellOrigin(0, col).x(), top, m_cellWidth, m_cellHeight);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    switch (shape) {
    case Powerline::rightTriangle:
        path.moveTo(r.left(), r.top());
        path.lineTo(r.right(), r.center().y());
        path.lineTo(r.left(), r.bottom());
        path.closeSubpath();
        painter.fillPath(path, color);
        break;
    case Powerline::leftTriangle:
        path.moveTo(r.right(), r.top());
        path.lineTo(r.left(), r.center().y());
        path.lineTo(r.right(), r.bottom());
        path.closeSubpath();
        painter.fillPath(path, color);
        break;
    case Powerline::rightChevron:
    case Powerline::leftChevron: {
        const bool right = shape == Powerline::rightChevron;
        const double outer = right ? r.left() + 1 : r.right() - 1;
        const double tip = right ? r.right() - 1 : r.left() + 1;
        path.moveTo(outer, r.top() + 2);
        path.lineTo(tip, r.center().y());
        path.lineTo(outer, r.bottom() - 2);
        painter.strokePath(path, QPen(color, 1.3));
        break;
    }
    case Powerline::rightHalfDisc:
    case Powerline::leftHalfDisc: {
        const double w = r.width();
        const double h = r.height();
        const double edge = shape == Powerline::rightHalfDisc ? r.left() : r.right();
        const double radius = std::min(h / 2, w);
        painter.setClipRect(r);
        path.addRoundedRect(QRectF(edge - w, r.top(), 2 * w, h), radius, radius);
        painter.fillPath(path, color);
        break;
    }
    case Powerline::none:
        break;
    }
    painter.restore();
}

void TerminalRenderView::drawSymbol(QPainter &painter, const QString &name, int col, const QColor &color, double top)
{
    const int size = roundAway(m_regular.pixelSize() * 0.72);
    const QString key = name + QLatin1Char('|') + QString::number(size) + QLatin1Char('|') + color.name(QColor::HexArgb);
    auto found = m_symbolCache.constFind(key);
    if (found == m_symbolCache.constEnd()) {
        const QString icon = platform::SymbolNames::themeIconName(name);
        QPixmap tinted;
        if (!icon.isEmpty()) {
            const QPixmap source = QIcon::fromTheme(icon).pixmap(QSize(size, size), devicePixelRatioF());
            if (!source.isNull()) {
                tinted = source;
                QPainter tint(&tinted);
                tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
                tint.fillRect(tinted.rect(), color);
            }
        }
        found = m_symbolCache.insert(key, tinted);
    }
    if (found->isNull())
        return;
    const QSizeF shown = found->deviceIndependentSize();
    const QPointF centre(cellOrigin(0, col).x() + m_cellWidth, top + m_cellHeight / 2);
    painter.drawPixmap(QRectF(centre - QPointF(shown.width() / 2, shown.height() / 2), shown), *found, QRectF(found->rect()));
}

void TerminalRenderView::drawCursor(QPainter &painter, const TerminalBuffer &shown, qint64 top, int rows, int cols)
{
    if (m_scrollOffset != 0 || !m_session->emulator().cursorVisible())
        return;
    const qint64 row = shown.scrollbackCount() + shown.cursorRow() - top;
    if (row < 0 || row >= rows || shown.cursorCol() >= cols)
        return;
    const QRectF cell(cellOrigin(int(row), shown.cursorCol()), QSizeF(m_cellWidth, m_cellHeight));
    const double baseline = cell.top() + m_glyphYOffset + m_ascent;
    if (!m_preedit.isEmpty()) {
        // Text being composed sits at the cursor, underlined, until the input method commits it.
        QFont face = m_regular;
        face.setUnderline(true);
        painter.setFont(face);
        painter.setPen(m_theme.foreground);
        painter.fillRect(QRectF(cell.topLeft(), QSizeF(QFontMetricsF(face).horizontalAdvance(m_preedit), m_cellHeight)),
                         m_theme.background);
        painter.drawText(QPointF(cell.left(), baseline), m_preedit);
        return;
    }
    if (hasFocus()) {
        painter.fillRect(cell, m_theme.cursor);
        const TerminalCell *under = shown.cell(shown.cursorRow(), shown.cursorCol());
        if (under && !(under->scalar == U' ' && under->attached == 0)) {
            painter.setFont(m_regular);
            painter.setPen(m_theme.background);
            painter.drawText(QPointF(cell.left(), baseline), shown.text(*under));
        }
        return;
    }
    painter.save();
    painter.setPen(QPen(m_theme.cursor, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(cell.adjusted(0.5, 0.5, -0.5, -0.5));
    painter.restore();
}

} // namespace wf
