#pragma once

#include "app/KeyboardOwningView.h"
#include "terminal/TerminalGrid.h"
#include "terminal/TerminalSession.h"
#include "terminal/TerminalTheme.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QHash>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtGui/QFont>
#include <QtGui/QPixmap>
#include <QtWidgets/QWidget>

#include <functional>
#include <optional>

class QMimeData;
class QPainter;

namespace wf {

class TerminalBuffer;

/// Shows one running terminal and types into it: the session's screen drawn as a grid of cells
/// in the terminal theme, scrolling back through the scrollback, mouse selection, copy and
/// paste (also the X11 primary selection), and keys encoded for the shell. While it has the
/// focus, Ctrl is the shell's Control key: the window's own chords move to Ctrl+Shift, and the
/// commands that would act on the pane's files only beep. Without a session it draws nothing
/// and takes no input. GUI thread only.
class TerminalRenderView : public QWidget, public KeyboardOwningView
{
    Q_OBJECT
public:
    TerminalRenderView(TerminalSession *session, double fontSize, QWidget *parent = nullptr);
    ~TerminalRenderView() override;

    TerminalSession *session() const { return m_session.data(); }

    bool optionAsMeta() const { return m_optionAsMeta; }
    void setOptionAsMeta(bool on);
    /// Told the grid's size after every change of the view's size.
    std::function<void(int cols, int rows)> onResize;

    double cellWidth() const { return m_cellWidth; }
    double cellHeight() const { return m_cellHeight; }
    int visibleColumns() const;
    int visibleRows() const;
    const TerminalTheme &theme() const { return m_theme; }

    /// Lines scrolled back from the live bottom; 0 shows the live screen.
    int scrollOffset() const { return m_scrollOffset; }
    /// The selection's ends as lines of the buffer now; none when nothing is selected.
    std::optional<std::pair<GridPoint, GridPoint>> selectionRange() const;
    /// Sets the selection's ends, given as lines of the buffer now.
    void setSelection(GridPoint anchor, GridPoint head);
    std::optional<QString> selectedText() const;
    /// The top-left corner of a cell of the view's rows.
    QPointF cellOrigin(int row, int col) const;

    void copySelection();
    void pasteFromClipboard();
    void selectAllText();
    void sendClear();

    /// What a screen reader reads of the view: its shown lines, blanks at their ends cut
    /// (but the cursor's line kept up to the cursor), one line feed between them; the offset
    /// of the cursor in it (-1 when it is not shown) and of the selection's shown part.
    struct ShownText {
        QString text;
        int caret = -1;
        std::optional<std::pair<int, int>> selection;
        /// Where each shown line starts in `text`, and its length there.
        QList<std::pair<int, int>> lines;
    };
    ShownText shownText() const;

    bool handleCommand(CommandID command) override;

    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    const TerminalBuffer *buffer() const;
    qint64 topLine() const;
    std::optional<GridPoint> gridPoint(const QPointF &position) const;
    void frameDue();
    void changed();
    void beforeInput();
    void sendTyped(const QByteArray &bytes);
    void pasteFrom(const QMimeData *data);
    void publishPrimarySelection();
    bool triggerUnshiftedAction(const QKeyEvent &event);

    void drawLine(QPainter &painter, const TerminalLine &line, int count, qint64 number,
                  const std::optional<std::pair<GridPoint, GridPoint>> &selection, double top);
    void drawRun(QPainter &painter, const TerminalLine &line, const TerminalGrid::Run &run, double top);
    /// One cell's text (a character and what is attached to it) within its cells.
    void drawCluster(QPainter &painter, const QString &text, const QRectF &cells, double baseline);
    void drawPowerline(QPainter &painter, TerminalGrid::Powerline shape, int col, const QColor &color, double top);
    void drawSymbol(QPainter &painter, const QString &name, int col, const QColor &color, double top);
    void drawCursor(QPainter &painter, const TerminalBuffer &buffer, qint64 top, int rows, int cols);
    const QFont &faceFor(CellAttributes attrs) const;

    QPointer<TerminalSession> m_session;
    bool m_optionAsMeta = false;
    TerminalTheme m_theme;
    int m_scrollOffset = 0;
    QFont m_regular;
    QFont m_bold;
    QFont m_italic;
    QFont m_boldItalic;
    double m_cellWidth = 8;
    double m_cellHeight = 16;
    double m_ascent = 12;
    double m_glyphYOffset = 0;
    // Kept as lines counted from the first line the buffer ever had (see TerminalGrid).
    std::optional<GridPoint> m_selectionAnchor;
    std::optional<GridPoint> m_selectionHead;
    bool m_selecting = false;
    QHash<QString, QPixmap> m_symbolCache;
    QString m_preedit;
    QTimer m_frameTimer;
    QElapsedTimer m_lastFrame;
    /// Text changes go to screen readers at most once per tick, so a flood of output costs
    /// no more than one announcement every 100 ms.
    QTimer m_announceTimer;
    QString m_announced;
    int m_announcedCaret = -1;
    void announceSoon();
    void announce();
    bool m_focusAsked = false;
};

} // namespace wf
