#include "workspaces/widgets/WorkspaceNameSection.h"

#include "platform/UserFolders.h"
#include "ui/ControlColors.h"
#include "ui/widgets/ControlFont.h"
#include "ui/widgets/ThemeRedisplay.h"
#include "views/SymbolPixmap.h"
#include "workspaces/WorkspaceLocation.h"
#include "workspaces/WorkspaceLook.h"
#include "workspaces/widgets/WorkspaceAccessibility.h"
#include "workspaces/widgets/WorkspaceChoiceRow.h"
#include "workspaces/widgets/WorkspaceEditorSheet.h"
#include "workspaces/widgets/WorkspaceSectionTitle.h"
#include "workspaces/widgets/WorkspaceSymbolView.h"
#include "workspaces/widgets/WorkspaceTabBarPreview.h"
#include "workspaces/widgets/WorkspaceText.h"

#include <QtGui/QPainter>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QVBoxLayout>

namespace wf {

namespace {

/// A 24 px colour swatch with its selection ring 4 outside, in a 32 px square.
class ColorSwatch : public WorkspaceChoice
{
public:
    ColorSwatch(WorkspaceColor color, QWidget *parent)
        : WorkspaceChoice(parent)
        , m_color(color)
    {
        setFixedSize(32, 32);
        followTheme(this);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QPointF centre(16, 16);
        const QColor text = ControlColors::primary();
        const bool none = m_color == WorkspaceColor::none;
        painter.setPen(Qt::NoPen);
        painter.setBrush(none ? ControlColors::withOpacity(text, 0.06) : workspaceTint(m_color));
        painter.drawEllipse(centre, 12, 12);
        if (none) {
            painter.setBrush(Qt::NoBrush);
            painter.setPen(QPen(ControlColors::withOpacity(text, 0.25), 1));
            painter.drawEllipse(centre, 11.5, 11.5);
            painter.setPen(QPen(ControlColors::secondary(), 1.2));
            const double half = 11 / std::sqrt(2.0);
            painter.drawLine(centre + QPointF(-half, half), centre + QPointF(half, -half));
        } else if (isChosen()) {
            painter.drawPixmap(centre - QPointF(5.5, 5.5),
                               symbolPixmap(QStringLiteral("checkmark"), 11, Qt::white, devicePixelRatioF()));
        }
        if (isChosen()) {
            painter.setBrush(Qt::NoBrush);
            painter.setPen(QPen(none ? text : workspaceTint(m_color), 2));
            painter.drawEllipse(centre, 15, 15);
        }
        if (showsFocus()) {
            painter.setBrush(Qt::NoBrush);
            painter.setPen(QPen(ControlColors::withOpacity(ControlColors::accent(), 0.5), 1));
            painter.drawEllipse(centre, 15.5, 15.5);
        }
    }

private:
    WorkspaceColor m_color;
};

/// A symbol in a 30 px circle, in the chosen colour when it is the chosen symbol.
class SymbolChoice : public WorkspaceChoice
{
public:
    SymbolChoice(WorkspaceSymbol symbol, std::function<WorkspaceColor()> color, QWidget *parent)
        : WorkspaceChoice(parent)
        , m_symbol(symbol)
        , m_color(std::move(color))
    {
        setFixedSize(30, 30);
        followTheme(this);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor tint = workspaceTint(m_color());
        const QRectF circle(0.75, 0.75, 28.5, 28.5);
        painter.setPen(isChosen() ? QPen(tint, 1.5) : QPen(Qt::NoPen));
        painter.setBrush(isChosen() ? ControlColors::withOpacity(tint, 0.18)
                                    : ControlColors::withOpacity(ControlColors::primary(), 0.06));
        painter.drawEllipse(circle);
        painter.drawPixmap(QPointF(8.5, 8.5), symbolPixmap(workspaceSymbolImage(m_symbol), 13,
                                                           isChosen() ? tint : ControlColors::secondary(), devicePixelRatioF()));
        if (showsFocus()) {
            painter.setBrush(Qt::NoBrush);
            painter.setPen(QPen(ControlColors::withOpacity(ControlColors::accent(), 0.6), 2));
            painter.drawEllipse(QRectF(1, 1, 28, 28));
        }
    }

private:
    WorkspaceSymbol m_symbol;
    std::function<WorkspaceColor()> m_color;
};

/// The label column of the grid: 13 px, secondary, 74 wide, at the trailing edge.
WorkspaceText *rowLabel(const QString &text, QWidget *parent)
{
    auto *label = new WorkspaceText(text, 13, QFont::Normal, &ControlColors::secondary, parent);
    label->setFixedWidth(74);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

} // namespace

WorkspaceNameSection::WorkspaceNameSection(WorkspaceEditorSheet *sheet)
    : QWidget(nullptr)
    , m_sheet(sheet)
    , m_name(new QLineEdit(this))
    , m_note(new QWidget(this))
    , m_noteSymbol(new WorkspaceSymbolView(QStringLiteral("info.circle"), 11, 14, &ControlColors::secondary, m_note))
    , m_noteText(new WorkspaceText(QString(), 11.5, QFont::Normal, &ControlColors::secondary, m_note))
    , m_colors(new WorkspaceChoiceRow(tr("Color"), 2, this))
    , m_symbols(new WorkspaceChoiceRow(tr("Symbol"), 6, this))
    , m_preview(new WorkspaceTabBarPreview(this))
{
    setObjectName(QStringLiteral("workspace.nameSection"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    //: Section of the workspace editor
    column->addWidget(new WorkspaceSectionTitle(tr("Name and look"), std::nullopt, nullptr, this));
    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(10);
    column->addLayout(grid);

    m_name->setObjectName(QStringLiteral("workspace.name"));
    //: Placeholder of the workspace editor's name field
    m_name->setPlaceholderText(tr("e.g. Client hand-off"));
    m_name->setMinimumHeight(28);
    connect(m_name, &QLineEdit::textEdited, this, [this](const QString &text) {
        if (m_sheet)
            m_sheet->typeName(text);
    });
    auto *noteRow = new QHBoxLayout(m_note);
    noteRow->setContentsMargins(0, 0, 0, 0);
    noteRow->setSpacing(4);
    noteRow->addWidget(m_noteSymbol, 0, Qt::AlignTop);
    m_noteText->setWordWrap(true);
    noteRow->addWidget(m_noteText, 1);
    auto *nameColumn = new QVBoxLayout;
    nameColumn->setSpacing(5);
    nameColumn->addWidget(m_name);
    nameColumn->addWidget(m_note);
    //: Row label of the workspace editor's name field
    grid->addWidget(rowLabel(tr("Name"), this), 0, 0, Qt::AlignTop | Qt::AlignRight);
    grid->addLayout(nameColumn, 0, 1);

    const auto colors = allCases<WorkspaceColor>();
    m_colors->setContentsMargins(4, 0, 0, 0);
    for (qsizetype i = 0; i < qsizetype(colors.size()); ++i) {
        auto *swatch = new ColorSwatch(colors[size_t(i)], m_colors);
        swatch->setToolTip(colorTitle(int(i)));
        swatch->setAccessibleName(colorTitle(int(i)));
        m_colors->addChoice(swatch);
    }
    connect(m_colors, &WorkspaceChoiceRow::chosen, this, [this, colors](int index) {
        if (!m_sheet)
            return;
        WorkspaceDraft draft = m_sheet->draft();
        draft.color = colors[size_t(index)];
        m_sheet->setDraft(draft);
    });
    auto *colorHolder = new QHBoxLayout;
    colorHolder->addWidget(m_colors);
    colorHolder->addStretch(1);
    //: Row label of the workspace editor's colour swatches
    grid->addWidget(rowLabel(tr("Color"), this), 1, 0);
    grid->addLayout(colorHolder, 1, 1);

    const auto symbols = allCases<WorkspaceSymbol>();
    for (qsizetype i = 0; i < qsizetype(symbols.size()); ++i) {
        auto *choice = new SymbolChoice(symbols[size_t(i)], [this] {
            return m_sheet ? m_sheet->draft().color : WorkspaceColor::blue;
        }, m_symbols);
        choice->setToolTip(symbolTitle(int(i)));
        choice->setAccessibleName(symbolTitle(int(i)));
        m_symbols->addChoice(choice);
    }
    connect(m_symbols, &WorkspaceChoiceRow::chosen, this, [this, symbols](int index) {
        if (!m_sheet)
            return;
        WorkspaceDraft draft = m_sheet->draft();
        draft.symbol = symbols[size_t(index)];
        m_sheet->setDraft(draft);
    });
    auto *symbolHolder = new QHBoxLayout;
    symbolHolder->addWidget(m_symbols);
    symbolHolder->addStretch(1);
    //: Row label of the workspace editor's symbols
    grid->addWidget(rowLabel(tr("Symbol"), this), 2, 0);
    grid->addLayout(symbolHolder, 2, 1);

    //: Row label of the workspace editor's tab bar preview
    grid->addWidget(rowLabel(tr("Preview"), this), 3, 0);
    grid->addWidget(m_preview, 3, 1, Qt::AlignLeft);
    grid->setColumnStretch(1, 1);

    connect(sheet, &WorkspaceEditorSheet::changed, this, &WorkspaceNameSection::refresh);
    refresh();
}

QString WorkspaceNameSection::colorTitle(int index)
{
    //: Colour of a workspace
    static const char *const titles[] = {QT_TR_NOOP("No Color"), QT_TR_NOOP("Blue"), QT_TR_NOOP("Purple"), QT_TR_NOOP("Green"),
                                         QT_TR_NOOP("Orange"), QT_TR_NOOP("Red"), QT_TR_NOOP("Teal")};
    return index >= 0 && index < int(std::size(titles)) ? tr(titles[index]) : QString();
}

QString WorkspaceNameSection::symbolTitle(int index)
{
    //: Symbol of a workspace
    static const char *const titles[] = {QT_TR_NOOP("Stack"), QT_TR_NOOP("Work"), QT_TR_NOOP("Code"), QT_TR_NOOP("Creative"),
                                         QT_TR_NOOP("Tag"), QT_TR_NOOP("Archive"), QT_TR_NOOP("Home"), QT_TR_NOOP("Remote"),
                                         QT_TR_NOOP("Photos"), QT_TR_NOOP("Reading")};
    return index >= 0 && index < int(std::size(titles)) ? tr(titles[index]) : QString();
}

void WorkspaceNameSection::refresh()
{
    if (!m_sheet)
        return;
    const WorkspaceDraft &draft = m_sheet->draft();
    // The field shows the draft's name; a text cut to 80 characters is put back cut.
    if (m_name->text() != draft.name) {
        const int cursor = m_name->cursorPosition();
        m_name->setText(draft.name);
        m_name->setCursorPosition(std::min(cursor, int(draft.name.size())));
    }

    const std::optional<QString> excluding =
        m_sheet->request().editing ? std::optional(m_sheet->request().editing->id) : std::nullopt;
    const std::optional<WorkspaceDraft::NameIssue> issue = draft.nameIssue(WorkspacesService::shared().workspaces(), excluding);
    using Kind = WorkspaceDraft::NameIssue::Kind;
    QString text;
    bool error = false;
    if (issue && issue->kind == Kind::taken) {
        //: Note under the workspace name field; %1 is the typed name
        text = tr("Another workspace is called “%1”. Both are kept; Wrenfold shows each one’s home folder to tell them apart.")
                   .arg(issue->name);
    } else if (issue && issue->kind == Kind::tooLong) {
        //: Note under the workspace name field
        text = tr("Long names are shortened in the tab bar. The full name shows on hover.");
    } else if (issue && issue->kind == Kind::empty && (m_sheet->nameTouched() || m_sheet->triedToContinue())) {
        //: Note under the workspace name field
        text = tr("Enter a name for the workspace.");
        error = true;
    } else if ((!issue || issue->kind == Kind::empty) && m_sheet->nameSuggested()) {
        //: Note under the workspace name field
        text = tr("Suggested from the home folder. Type to change it.");
    }
    m_noteText->setText(text);
    m_noteText->setColor(error ? std::function<QColor()>(&ControlColors::error) : std::function<QColor()>(&ControlColors::secondary));
    m_noteSymbol->setSymbol(error ? QStringLiteral("exclamationmark.circle.fill") : QStringLiteral("info.circle"));
    m_noteSymbol->setColor(error ? std::function<QColor()>(&ControlColors::error) : std::function<QColor()>(&ControlColors::secondary));
    m_note->setVisible(!text.isEmpty());

    const auto colors = allCases<WorkspaceColor>();
    m_colors->setChosenIndex(int(std::find(colors.begin(), colors.end(), draft.color) - colors.begin()));
    const auto symbols = allCases<WorkspaceSymbol>();
    m_symbols->setChosenIndex(int(std::find(symbols.begin(), symbols.end(), draft.symbol) - symbols.begin()));
    for (WorkspaceChoice *choice : m_symbols->choices())
        choice->update();
    static_cast<WorkspaceTabBarPreview *>(m_preview)->setDraft(draft);
}

QString WorkspaceNameSection::noteText() const
{
    return m_note->isVisibleTo(this) ? m_noteText->text() : QString();
}

QColor WorkspaceNameSection::noteColor() const
{
    return m_noteText->color();
}

QString WorkspaceNameSection::noteSymbol() const
{
    return m_noteSymbol->symbol();
}

QStringList WorkspaceNameSection::previewTexts() const
{
    return static_cast<WorkspaceTabBarPreview *>(m_preview)->texts();
}

void WorkspaceNameSection::focusName()
{
    m_name->setFocus(Qt::OtherFocusReason);
}

QList<QWidget *> WorkspaceNameSection::tabChain() const
{
    return {m_name, m_colors, m_symbols};
}

} // namespace wf
