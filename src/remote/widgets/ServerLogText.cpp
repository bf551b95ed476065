#include "remote/widgets/ServerLogText.h"

#include "platform/SafeNames.h"
#include "ui/ControlColors.h"
#include "ui/widgets/ControlFont.h"
#include "ui/widgets/ThemeRedisplay.h"

#include <QtGui/QAbstractTextDocumentLayout>
#include <QtGui/QFontDatabase>
#include <QtGui/QTextBlock>
#include <QtGui/QTextCursor>
#include <QtGui/QTextFrame>
#include <QtWidgets/QScrollBar>

namespace wf {

namespace {

constexpr int kInsetHorizontal = 10;
constexpr int kInsetVertical = 8;
constexpr int kLineSpacing = 2;
constexpr int kFontPixels = 11;
constexpr int kBottomSlack = 4;

QFont logFont()
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(kFontPixels);
    font.setWeight(QFont::Normal);
    return font;
}

} // namespace

ServerLogText::ServerLogText(QWidget *parent)
    : QTextEdit(parent)
{
    setObjectName(QStringLiteral("server.log"));
    setReadOnly(true);
    setAcceptRichText(false);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setFocusPolicy(Qt::StrongFocus);
    setTabChangesFocus(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setLineWrapMode(QTextEdit::WidgetWidth);
    // The card's surface shows through.
    QPalette clear = palette();
    clear.setColor(QPalette::Base, Qt::transparent);
    setPalette(clear);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    document()->setDocumentMargin(0);
    document()->setDefaultFont(logFont());
    QScrollBar *bar = verticalScrollBar();
    connect(bar, &QScrollBar::valueChanged, this, [this, bar] {
        if (!m_rendering)
            m_pinned = bar->value() >= bar->maximum() - kBottomSlack;
    });
    // A wider or narrower view wraps anew: the end stays in sight for a reader who was there.
    connect(bar, &QScrollBar::rangeChanged, this, [this, bar] {
        if (!m_rendering && m_pinned)
            bar->setValue(bar->maximum());
    });
    // A theme change recolours the times and texts.
    followTheme(this, [this] { render(); });
}

void ServerLogText::setLines(const QList<ServerActivityLog::Line> &lines)
{
    m_lines = lines;
    const std::optional<QUuid> lastID = lines.isEmpty() ? std::nullopt : std::optional(lines.constLast().id);
    if (m_count == lines.size() && m_lastID == lastID)
        return;
    render();
}

void ServerLogText::render()
{
    QScrollBar *bar = verticalScrollBar();
    const bool wasEmpty = m_count == 0;
    const bool atBottom = bar->value() >= bar->maximum() - kBottomSlack;
    const int kept = bar->value();
    m_rendering = true;
    m_count = m_lines.size();
    m_lastID = m_lines.isEmpty() ? std::nullopt : std::optional(m_lines.constLast().id);
    ++m_renders;

    QTextDocument *text = document();
    text->clear();
    QTextFrameFormat frame = text->rootFrame()->frameFormat();
    frame.setLeftMargin(kInsetHorizontal);
    frame.setRightMargin(kInsetHorizontal);
    frame.setTopMargin(kInsetVertical);
    frame.setBottomMargin(kInsetVertical);
    text->rootFrame()->setFrameFormat(frame);

    QTextBlockFormat block;
    block.setLeftMargin(kHangingIndent);
    block.setTextIndent(-kHangingIndent);
    block.setLineHeight(kLineSpacing, QTextBlockFormat::LineDistanceHeight);
    QTextCharFormat time;
    time.setFont(logFont());
    time.setForeground(ControlColors::secondary());
    QTextCharFormat plain = time;
    plain.setForeground(ControlColors::primary());
    QTextCharFormat error = time;
    error.setForeground(ControlColors::systemOrange());

    QTextCursor cursor(text);
    cursor.beginEditBlock();
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        const ServerActivityLog::Line &line = m_lines.at(i);
        if (i == 0)
            cursor.setBlockFormat(block);
        else
            cursor.insertBlock(block);
        cursor.insertText(serverLogTimeText(line.time) + QStringLiteral("  "), time);
        cursor.insertText(platform::displaySafeText(line.text), line.isError ? error : plain);
    }
    cursor.endEditBlock();

    // Lays the text out now, so that the scroll range is the new one.
    text->documentLayout()->documentSize();
    if (wasEmpty || atBottom)
        bar->setValue(bar->maximum());
    else
        bar->setValue(kept);
    m_pinned = bar->value() >= bar->maximum() - kBottomSlack;
    m_rendering = false;
}

} // namespace wf
