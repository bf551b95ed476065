/*
 * Draws one changed file as a card: a header with path, line counts and an open button over the
 * diff, whose lines are all painted by a single widget. A card begins with no child widgets, only
 * an estimated height, and makes its parts the first time something needs them. The card's state
 * decides which rows the body holds; the rows are first stacked at one line each, then wrapped for
 * the present width and stacked again. Until that wrapping is done the body paints no lines, and a
 * new width or a new set of rows undoes it.
 */
#include "terminal/widgets/TerminalDiffCard.h"

#include "terminal/widgets/ChangesPaneButton.h"
#include "terminal/widgets/ChangesPaneStyle.h"

#include "operations/FileOperations.h"
#include "platform/CountedText.h"
#include "platform/Paths.h"

#include <QtCore/QVariantAnimation>
#include <QtGui/QFontDatabase>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtGui/QPaintEvent>
#include <QtGui/QTextLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace wf {

using GitWorkingTree::Gap;
using GitWorkingTree::Line;

namespace {

using namespace changespane;

constexpr char kContext[] = "TerminalDiffCard";
// The heights here serve both the estimate and the real layout. They have to be shared, or a card
// would jump when it is built.
constexpr int kHeaderHeight = 36;
constexpr int kStripe = 3;
constexpr int kNumberSpace = 12;
constexpr int kTextTrail = 10;
constexpr int kGapHeight = 24;
constexpr int kColumnPadding = 4;

// A tab shows as four spaces; an empty line keeps one line's height.
QString shownText(const QString &text)
{
    if (text.isEmpty())
        return QStringLiteral(" ");
    QString shown = text;
    // A fixed swap with no tab stops: "a", tab, "b" always puts four spaces between the letters,
    // whatever the column.
    shown.replace(QLatin1Char('\t'), QLatin1String("    "));
    return shown;
}

// Counts decimal digits of a value that is not negative: 0 gives 1, and 1234 goes through 123, 12
// and 1 to give 4.
int digits(qsizetype value)
{
    int count = 1;
    while (value >= 10) {
        value /= 10;
        ++count;
    }
    return count;
}

// Counts the lines inside the hunks only, so a small change in a very long file stays a small
// number.
int diffLineCount(const GitWorkingTree::FileChange &file)
{
    int count = 0;
    for (const GitWorkingTree::Hunk &hunk : file.hunks)
        count += int(hunk.lines.size());
    return count;
}

} // namespace

// ---- The count badge ----------------------------------------------------------------------------

class TerminalDiffBadge : public QWidget
{
public:
    explicit TerminalDiffBadge(QWidget *parent) : QWidget(parent) { setFixedHeight(18); }

    // Measures with the font the badge has now, so the font must be set before this is called.
    void set(const GitWorkingTree::FileChange &file, const TerminalChrome &chrome)
    {
        m_chrome = chrome;
        m_parts.clear();
        if (file.isBinary) {
            //: Terminal changes pane: a changed file whose content is not text
            m_parts.append({TerminalDiffCard::tr("Binary"), faded(chrome.fg, 0.6)});
        } else {
            m_parts.append({QLatin1Char('+') + QString::number(file.addedLines()), chrome.green});
            m_parts.append({QStringLiteral("\u00B7"), faded(chrome.fg, 0.4)});
            m_parts.append({QStringLiteral("\u2212") + QString::number(file.removedLines()), chrome.red});
        }
        QStringList texts;
        for (const Part &part : std::as_const(m_parts))
            texts.append(part.text);
        setAccessibleName(texts.join(QLatin1Char(' ')));
        const QFontMetrics metrics(font());
        // 6 of padding on each side, then 4 between parts. Three parts 21, 7 and 14 wide make 12 +
        // 42 + 8 = 62. paintEvent() steps through the same numbers.
        int width = 12;
        for (const Part &part : std::as_const(m_parts))
            width += metrics.horizontalAdvance(part.text);
        width += 4 * int(m_parts.size() - 1);
        setFixedWidth(width);
        update();
    }

    QStringList texts() const
    {
        QStringList texts;
        for (const Part &part : m_parts)
            texts.append(part.text);
        return texts;
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(faded(m_chrome.fg, 0.07));
        painter.drawRoundedRect(QRectF(rect()), 5, 5);
        painter.setFont(font());
        const QFontMetrics metrics(font());
        int x = 6;
        for (const Part &part : std::as_const(m_parts)) {
            painter.setPen(part.color);
            const int advance = metrics.horizontalAdvance(part.text);
            painter.drawText(QRect(x, 0, advance, height()), Qt::AlignLeft | Qt::AlignVCenter, part.text);
            x += advance + 4;
        }
    }

private:
    struct Part {
        QString text;
        QColor color;
    };
    QList<Part> m_parts;
    TerminalChrome m_chrome;
};

// ---- The body: one painted widget for all lines ---------------------------------------------

class TerminalDiffBody : public QWidget
{
public:
    explicit TerminalDiffBody(TerminalDiffCard *card) : QWidget(card), m_card(card)
    {
        setFont(monospace(12));
        setAttribute(Qt::WA_OpaquePaintEvent, false);
    }

    /// The rows to show for the file and its opened gaps; drops the layout.
    void rebuild()
    {
        qDeleteAll(m_buttons);
        m_buttons.clear();
        m_rows.clear();
        const GitWorkingTree::FileChange &file = m_card->file();
        const QSet<int> &open = m_card->state().openGaps;
        for (const GitWorkingTree::Row &row : file.rows()) {
            if (const Line *line = std::get_if<Line>(&row)) {
                m_rows.push_back(Shown{.line = *line});
                continue;
            }
            const Gap gap = std::get<Gap>(row);
            // Without the file's current text there is nothing to fill the gap with, so it stays
            // folded even when marked open.
            if (open.contains(gap.first) && file.current) {
                for (int n = gap.first; n <= gap.last; ++n)
                    m_rows.push_back(Shown{.line = Line{Line::Kind::context, file.current->value(n - 1), n}});
                continue;
            }
            Shown shown;
            shown.gap = gap;
            auto *button = new ChangesPaneButton(this);
            //: Terminal changes pane: a folded stretch of lines the change did not touch; plural-aware
            const QString label = platform::countedText(kContext, QT_TRANSLATE_NOOP("TerminalDiffCard", "%n unmodified lines"),
                                                        "1 unmodified line", gap.last - gap.first + 1);
            button->setText(label);
            button->setAccessibleName(label);
            button->setSymbol(QStringLiteral("chevron.down"), 9, true);
            button->setPadding(22);
            button->setTextFont(uiFont(11));
            button->setColor(faded(m_chrome.fg, 0.45));
            // The gap's first line number is its key in openGaps, which is what the test above
            // looks up.
            const int first = gap.first;
            QObject::connect(button, &QAbstractButton::clicked, m_card, [card = m_card, first] { card->openGap(first); });
            button->show();
            shown.button = button;
            m_buttons.append(button);
            m_rows.push_back(std::move(shown));
        }
        m_gutter = m_card->gutterWidth();
        // No real width equals -1, so the new rows count as not laid out: placeRows() gives each
        // line a single line's height, and nothing is painted until ensureLaidOut() runs.
        m_laidOutWidth = -1;
        placeRows();
    }

    // Colours do not touch the wrapping, so the layout stays. The gap buttons hold their own
    // colour and have to be told.
    void setChrome(const TerminalChrome &chrome)
    {
        m_chrome = chrome;
        for (ChangesPaneButton *button : std::as_const(m_buttons))
            button->setColor(faded(chrome.fg, 0.45));
        update();
    }

    double gutter() const { return m_gutter; }
    // Wrapping is good for one exact width. A width of 0 never counts as laid out.
    bool laidOut() const { return m_laidOutWidth == width() && width() > 0; }

    void ensureLaidOut()
    {
        if (laidOut() || width() <= 0)
            return;
        const QFontMetricsF metrics(font());
        // What is left beside the numbers: 400 wide with text starting at 41.5 leaves 400 - 41.5 -
        // 10 = 348.5. The floor of 10 keeps a very narrow card from getting a zero or negative
        // line width.
        const double textWidth = std::max(10.0, width() - textX() - kTextTrail);
        QTextOption option;
        // Breaks between words where it can, and inside a word that is longer than the whole line.
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        const double charWidth = metrics.horizontalAdvance(QLatin1Char('0'));
        for (Shown &row : m_rows) {
            if (row.gap)
                continue;
            const QString text = shownText(row.line.text);
            // Most lines fit on one row: those are drawn as they are, with no layout kept.
            const bool ascii = std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() >= 0x20 && c.unicode() < 0x7f; });
            // In a fixed-width font plain ASCII needs no measuring: at 7.2 a character, 40
            // characters take 288 and fit into 348.5, while 60 take 432 and wrap. Other text is
            // measured, since its characters may be wider.
            const double advance = ascii ? charWidth * double(text.size()) : metrics.horizontalAdvance(text);
            if (advance <= textWidth) {
                // paintEvent() tells a wrapped line by its having a layout, so one left from an
                // earlier width must go.
                row.layout.reset();
                row.textHeight = metrics.height();
                continue;
            }
            row.layout = std::make_unique<QTextLayout>(text, font());
            row.layout->setTextOption(option);
            row.layout->setCacheEnabled(true);
            row.layout->beginLayout();
            double height = 0;
            for (QTextLine line = row.layout->createLine(); line.isValid(); line = row.layout->createLine()) {
                line.setLineWidth(textWidth);
                // Positions are relative to the row's own top, so the row can move later without
                // being wrapped again.
                line.setPosition(QPointF(0, height));
                height += line.height();
            }
            row.layout->endLayout();
            row.textHeight = std::max(height, metrics.height());
        }
        // Set before placeRows(), which asks laidOut() whether to use the measured heights or one
        // line each.
        m_laidOutWidth = width();
        placeRows();
        update();
    }

    // Folded gaps are left out. The rectangles are in the body's coordinates, and until the body
    // is laid out they have one line's height.
    QList<TerminalDiffCard::ShownLine> shownLines() const
    {
        QList<TerminalDiffCard::ShownLine> lines;
        for (const Shown &row : m_rows) {
            if (!row.gap)
                lines.append({row.line.number, shownText(row.line.text), row.line.kind, QRectF(0, row.y, width(), row.height)});
        }
        return lines;
    }
    QList<QAbstractButton *> buttons() const
    {
        QList<QAbstractButton *> list;
        for (ChangesPaneButton *button : m_buttons)
            list.append(button);
        return list;
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        // Layouts hold for one width: the pane lays this card out again once it is near the
        // visible area.
        if (event->oldSize().width() != width()) {
            for (Shown &row : m_rows)
                row.layout.reset();
            m_laidOutWidth = -1;
            // This may change the height and bring another resize event. Its width is the same, so
            // the test above ends it there and a finished layout is not dropped by its own change
            // of height.
            placeRows();
        }
    }

    void paintEvent(QPaintEvent *event) override
    {
        // Rows not yet wrapped would be drawn at the wrong heights. The gap buttons are widgets of
        // their own and show all the same.
        if (!laidOut())
            return;
        QPainter painter(this);
        const QRect dirty = event->rect();
        // Finds the first row that reaches down to the dirty area, so a repaint costs what it
        // shows and not the length of the file. The search relies on the rows standing in order of
        // y, as placeRows() leaves them. With rows ending at 24, 44 and 64 and a dirty top of 30,
        // it starts at the second.
        const auto first = std::lower_bound(m_rows.cbegin(), m_rows.cend(), dirty.top(),
                                            [](const Shown &row, int top) { return row.y + row.height < top; });
        const QFontMetricsF metrics(font());
        const double textLeft = textX();
        for (auto row = first; row != m_rows.cend() && row->y <= dirty.bottom(); ++row) {
            if (row->gap)
                continue;
            const QRectF area(0, row->y, width(), row->height);
            const Line::Kind kind = row->line.kind;
            if (kind != Line::Kind::context) {
                const QColor tint = kind == Line::Kind::added ? m_chrome.green : m_chrome.red;
                // The pale tint goes over the whole row first, then the stripe over its left edge
                // in the full colour.
                painter.fillRect(area, faded(tint, 0.16));
                painter.fillRect(QRectF(0, row->y, kStripe, row->height), tint);
            }
            painter.setFont(font());
            if (row->line.number) {
                painter.setPen(faded(m_chrome.fg, 0.35));
                // Each row is 3 taller than its text: the 1.5 here is the half above, and the
                // number and the text share it to stay level.
                painter.drawText(QRectF(kStripe, row->y + 1.5, m_gutter, metrics.height()), Qt::AlignRight | Qt::AlignTop,
                                 QString::number(*row->line.number));
            }
            painter.setPen(faded(m_chrome.fg, kind == Line::Kind::context ? 0.85 : 1.0));
            // A layout is drawn from its top left corner but plain text from its baseline, hence
            // the ascent in the second case.
            if (row->layout)
                row->layout->draw(&painter, QPointF(textLeft, row->y + 1.5));
            else
                painter.drawText(QPointF(textLeft, row->y + 1.5 + metrics.ascent()), shownText(row->line.text));
        }
    }

private:
    // One row of the body: either a line, or a folded gap with its button, in which case `line`
    // has no meaning.
    struct Shown {
        Line line;
        std::optional<Gap> gap{};
        ChangesPaneButton *button = nullptr;
        // Set only for a line that wraps. It makes a row movable but not copyable, so rows are
        // moved into the vector.
        std::unique_ptr<QTextLayout> layout{};
        // Measured by ensureLaidOut(), and to be read only while laidOut() holds.
        double textHeight = 0;
        int y = 0;
        int height = 0;
    };

    // Where the text begins, after the stripe, the numbers and a space: with a gutter of 26.5 that
    // is 3 + 26.5 + 12 = 41.5.
    double textX() const { return kStripe + m_gutter + kNumberSpace; }

    // Stacks the rows: laid-out heights where known, else one line's height each.
    void placeRows()
    {
        const double lineHeight = QFontMetricsF(font()).height();
        const bool known = laidOut();
        double y = kColumnPadding;
        for (Shown &row : m_rows) {
            row.y = int(std::round(y));
            if (row.gap) {
                row.height = kGapHeight;
                if (row.button)
                    row.button->setGeometry(0, row.y, width(), kGapHeight);
            } else {
                // Rounded up to whole pixels, so that rows meet without a seam. A line height of
                // 15.2 gives ceil(18.2) = 19, and the rows stand at 4, 23 and 42.
                row.height = int(std::ceil((known ? row.textHeight : lineHeight) + 3));
            }
            y = row.y + row.height;
        }
        const int total = m_rows.empty() ? 2 * kColumnPadding : int(std::ceil(y)) + kColumnPadding;
        // Setting the height makes the layouts above measure again, so it is left alone when
        // nothing changed.
        if (height() != total || minimumHeight() != total)
            setFixedHeight(total);
    }

    TerminalDiffCard *m_card;
    TerminalChrome m_chrome;
    std::vector<Shown> m_rows;
    // The same buttons the folded rows point to. Both lists have to be emptied together, or
    // placeRows() would move a deleted button.
    QList<ChangesPaneButton *> m_buttons;
    // What gutterWidth() gives for a single digit, 7.5 + 4; rebuild() replaces it.
    double m_gutter = 11.5;
    int m_laidOutWidth = -1;

    friend class TerminalDiffCard;
};

// ---- The card -----------------------------------------------------------------------------------

TerminalDiffCard::TerminalDiffCard(const GitWorkingTree::FileChange &file, const QUrl &root, const TerminalChrome &chrome,
                                   QWidget *parent)
    : QWidget(parent), m_file(file), m_root(root), m_chrome(chrome), m_state(initialState(file))
{
    setObjectName(QStringLiteral("terminal.diffCard"));
    setAccessibleName(file.path);
    // Until it is built, the card stands in at the height its rows will take unwrapped.
    setFixedHeight(estimatedHeight());
}

TerminalDiffCard::~TerminalDiffCard() = default;

// Works out from the diff alone how tall the card will be, without making a widget. This lets a
// long column have about its right length before its cards are built.
int TerminalDiffCard::estimatedHeight() const
{
    if (m_state.collapsed)
        return kHeaderHeight;
    const QFontMetrics ui(uiFont(12));
    // The 24 is the note's margin of 12 above and below its one line of text.
    if (m_file.isBinary)
        return kHeaderHeight + 24 + ui.height();
    // Has to match the row height in placeRows() for a line that does not wrap.
    const int lineHeight = int(std::ceil(QFontMetricsF(monospace(12)).height() + 3));
    int lines = 0;
    int gaps = 0;
    for (const GitWorkingTree::Row &row : m_file.rows()) {
        // An opened gap counts with all its lines, a folded one as a single button row.
        if (const Gap *gap = std::get_if<Gap>(&row))
            m_state.openGaps.contains(gap->first) ? lines += gap->last - gap->first + 1 : ++gaps;
        else
            ++lines;
    }
    // 100 lines of 19 with 2 folded gaps come to 36 + 8 + 1900 + 48 = 1992. Lines that wrap make
    // the built card taller than this.
    return kHeaderHeight + 2 * kColumnPadding + lines * lineHeight + gaps * kGapHeight;
}

// Const, so that the const accessors can build the card when first asked. The header is the sign
// that it is done, so the parts are made only once.
void TerminalDiffCard::build() const
{
    if (m_header)
        return;
    const_cast<TerminalDiffCard *>(this)->buildParts();
}

void TerminalDiffCard::buildParts()
{
    // Lifts the fixed estimate; from here on the layout's size hint says how tall the card is.
    setMinimumHeight(0);
    setMaximumHeight(QWIDGETSIZE_MAX);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_header = new QWidget(this);
    m_header->setFixedHeight(kHeaderHeight);
    auto *row = new QHBoxLayout(m_header);
    row->setContentsMargins(12, 0, 12, 0);
    row->setSpacing(8);
    auto *collapse = new ChangesPaneButton(m_header);
    collapse->setText(m_file.path);
    collapse->setAccessibleName(m_file.path);
    collapse->setExpandable(true);
    collapse->setTextFont(monospace(12, QFont::Bold));
    collapse->setSymbolSlot(12);
    collapse->setElideMiddle(true);
    collapse->setFixedHeight(24);
    collapse->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(collapse, &QAbstractButton::clicked, this, [this] {
        setCollapsed(!m_state.collapsed);
        // Sent after the state has changed, because the pane reads state() when it hears it.
        // setCollapsed() emits nothing itself, so a caller that folds a card in code gets no
        // signal.
        Q_EMIT stateChanged();
    });
    m_collapse = collapse;
    row->addWidget(collapse, 1);
    m_badge = new TerminalDiffBadge(m_header);
    m_badge->setFont(monospace(11, QFont::DemiBold));
    row->addWidget(m_badge);
    row->addSpacing(8);
    auto *open = new ChangesPaneButton(m_header);
    open->setSymbol(QStringLiteral("arrow.up.forward.square"), 12, false);
    open->setFixedSize(22, 22);
    //: Terminal changes pane: open the changed file in its app
    open->setToolTip(tr("Open"));
    open->setAccessibleName(tr("Open"));
    // A deleted file has nothing left to open.
    open->setEnabled(!m_file.isDeleted);
    connect(open, &QAbstractButton::clicked, this, [this] {
        // The path is relative to the root: /work/repo and src/a.cpp give /work/repo/src/a.cpp. If
        // the root has no local path, a click does nothing.
        if (const std::optional<QString> root = platform::localPath(m_root))
            FileOperations::openInWorkspace(platform::fileUrl(platform::appendingPathComponent(*root, m_file.path)));
    });
    m_open = open;
    row->addWidget(open);
    column->addWidget(m_header);

    // Only a binary file's card has the note.
    if (m_file.isBinary) {
        //: Terminal changes pane: in place of the diff of a binary file
        m_note = new QLabel(tr("This file is not text."), this);
        m_note->setFont(uiFont(12));
        m_note->setContentsMargins(12, 12, 12, 12);
        column->addWidget(m_note);
    }
    m_body = new TerminalDiffBody(this);
    column->addWidget(m_body);
    // Both calls need the parts above. The colours go first, so that the gap buttons updateBody()
    // makes are coloured from the start.
    applyChrome();
    updateBody();
    // The card may already be on screen, and then a new child stays hidden until it is shown.
    m_header->show();
}

bool TerminalDiffCard::isBuilt() const
{
    return m_header != nullptr;
}

TerminalDiffCard::State TerminalDiffCard::initialState(const GitWorkingTree::FileChange &file)
{
    // Exactly kCollapsedAbove lines still start open; one more starts collapsed. No gap starts
    // open.
    return {diffLineCount(file) > kCollapsedAbove, {}};
}

// Takes over a saved state at once, with no animation and no signal. A card not yet built stays
// that way and only gets a new estimate, which is the case when the pane restores states after a
// refresh.
void TerminalDiffCard::setState(const State &state)
{
    if (m_state == state)
        return;
    m_state = state;
    if (isBuilt())
        updateBody();
    else
        setFixedHeight(estimatedHeight());
}

void TerminalDiffCard::setCollapsed(bool collapsed, bool animated)
{
    if (m_state.collapsed == collapsed)
        return;
    build();
    // Read before anything changes. If an earlier animation is still running, this is the height
    // it has reached, so a click halfway turns back from there.
    const int from = height();
    m_state.collapsed = collapsed;
    updateCollapseButton();
    if (!m_animation) {
        m_animation = new QVariantAnimation(this);
        m_animation->setDuration(kAnimationMs);
        m_animation->setEasingCurve(QEasingCurve::InOutQuad);
        // The animation moves only the maximum height. Each step makes the parent place its cards
        // again, and it keeps the card within that maximum, so the cards below follow.
        connect(m_animation, &QVariantAnimation::valueChanged, this,
                [this](const QVariant &value) { setMaximumHeight(int(value.toDouble())); });
        connect(m_animation, &QVariantAnimation::finished, this, [this] {
            setMaximumHeight(QWIDGETSIZE_MAX);
            updateBody();
        });
    }
    m_animation->stop();
    // Nobody would see the animation of a hidden card, so the change is made in one step.
    if (!animated || !isVisible()) {
        updateBody();
        return;
    }
    // Expanding shows the body first, so that its height is known to grow to; collapsing
    // hides it once the card has shrunk.
    if (!collapsed) {
        updateBody();
        m_body->ensureLaidOut();
    }
    const int to = collapsed ? kHeaderHeight : sizeHint().height();
    // The body already shows in full when expanding, so the hint is at its final height. This cap
    // holds the card at the old one, say 36, until the animation raises it to 300.
    setMaximumHeight(from);
    m_animation->setStartValue(double(from));
    m_animation->setEndValue(double(to));
    m_animation->start();
}

// `first` is the number of the gap's first line. A gap that is already open is left alone and
// sends no signal.
void TerminalDiffCard::openGap(int first)
{
    if (m_state.openGaps.contains(first))
        return;
    build();
    m_state.openGaps.insert(first);
    m_body->rebuild();
    // Rebuilding dropped the wrapping of the whole card. Doing it again here lets the lines show
    // at the next paint, without waiting for the pane's pass.
    ensureLaidOut();
    Q_EMIT stateChanged();
}

void TerminalDiffCard::setChrome(const TerminalChrome &chrome)
{
    m_chrome = chrome;
    // A card not yet built only stores the colours; buildParts() applies them. The repaint below
    // is needed either way, as the card paints its own frame.
    if (isBuilt())
        applyChrome();
    update();
}

void TerminalDiffCard::applyChrome()
{
    m_badge->set(m_file, m_chrome);
    auto *collapse = static_cast<ChangesPaneButton *>(m_collapse);
    collapse->setColor(faded(m_chrome.fg, 0.6));
    collapse->setTextColor(m_chrome.fg);
    static_cast<ChangesPaneButton *>(m_open)->setColor(faded(m_chrome.fg, 0.6));
    if (m_note) {
        QPalette palette = m_note->palette();
        palette.setColor(QPalette::WindowText, faded(m_chrome.fg, 0.5));
        m_note->setPalette(palette);
    }
    m_body->setChrome(m_chrome);
}

double TerminalDiffCard::gutterWidth() const
{
    // The numbers must fit up to the last line of the current file; without its text the number of
    // rows stands in. 250 lines have 3 digits, so the width is 7.5 * 3 + 4 = 26.5.
    const qsizetype lines = m_file.current ? m_file.current->size() : m_file.rows().size();
    return 7.5 * digits(lines) + 4;
}

void TerminalDiffCard::ensureLaidOut()
{
    build();
    // A collapsed or binary card is built but has no lines to wrap.
    if (!m_state.collapsed && !m_file.isBinary)
        m_body->ensureLaidOut();
}

// Unlike the accessors below, this does not build the card: the pane asks it of cards that may
// still be far from view.
bool TerminalDiffCard::isLaidOut() const
{
    return isBuilt() && m_body->laidOut();
}

QAbstractButton *TerminalDiffCard::collapseButton() const
{
    build();
    return m_collapse;
}

QAbstractButton *TerminalDiffCard::openButton() const
{
    build();
    return m_open;
}

QStringList TerminalDiffCard::badgeTexts() const
{
    build();
    return m_badge->texts();
}

QString TerminalDiffCard::noteText() const
{
    build();
    // isVisibleTo() asks whether the note would show if the card did, so the answer is right for a
    // card that is itself hidden.
    return m_note && m_note->isVisibleTo(this) ? m_note->text() : QString();
}

QList<TerminalDiffCard::ShownLine> TerminalDiffCard::shownLines() const
{
    build();
    // Rows from an earlier expansion may still be in the hidden body, so its visibility decides,
    // not whether it has rows.
    return m_body->isVisibleTo(this) ? m_body->shownLines() : QList<ShownLine>();
}

QList<QAbstractButton *> TerminalDiffCard::gapButtons() const
{
    build();
    return m_body->isVisibleTo(this) ? m_body->buttons() : QList<QAbstractButton *>();
}

void TerminalDiffCard::updateCollapseButton()
{
    auto *collapse = static_cast<ChangesPaneButton *>(m_collapse);
    collapse->setSymbol(m_state.collapsed ? QStringLiteral("chevron.right") : QStringLiteral("chevron.down"), 10, true);
    collapse->setExpanded(!m_state.collapsed);
}

// Brings the chevron, the note and the rows in line with the state. The rows come out unwrapped,
// so a caller that needs them painted has to see to ensureLaidOut().
void TerminalDiffCard::updateBody()
{
    updateCollapseButton();
    const bool expanded = !m_state.collapsed;
    if (m_note)
        m_note->setVisible(expanded);
    const bool showsLines = expanded && !m_file.isBinary;
    // A collapsed card lays out nothing, and builds no rows.
    if (showsLines)
        m_body->rebuild();
    m_body->setVisible(showsLines);
}

void TerminalDiffCard::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    const QRect dirty = event->rect();
    constexpr int radius = 10;
    const QColor fill = faded(m_chrome.fg, 0.035);
    const QColor outline = faded(m_chrome.fg, 0.09);
    // A tall card is mostly its straight middle: there plain rectangles do, and only the
    // rounded ends are drawn as a shape (a large antialiased path costs a frame on a scroll).
    const QRect middle(0, kHeaderHeight, width(), height() - kHeaderHeight - radius);
    // Only a dirty area wholly inside takes the short way; one that touches the header or the
    // bottom corners draws the full shape.
    if (middle.contains(dirty)) {
        // The fill stops one pixel short on each side, where the outline goes, so that the two do
        // not lie over each other.
        painter.fillRect(dirty.intersected(middle.adjusted(1, 0, -1, 0)), fill);
        painter.fillRect(QRect(0, dirty.top(), 1, dirty.height()), outline);
        painter.fillRect(QRect(width() - 1, dirty.top(), 1, dirty.height()), outline);
        return;
    }
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a pixel in, a pen of width 1 covers whole pixels and the outline stays sharp.
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(frame, radius, radius);
    painter.fillPath(shape, fill);
    painter.save();
    // Keeps the header's square band inside the rounded corners. The clip is lifted again before
    // the outline, whose outer half it would cut off.
    painter.setClipPath(shape);
    painter.fillRect(QRectF(0, 0, width(), kHeaderHeight), faded(m_chrome.fg, 0.03));
    painter.restore();
    painter.setPen(QPen(outline, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(shape);
}

} // namespace wf
