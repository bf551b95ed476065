#include "activity/widgets/ActivityDateMenu.h"

#include "activity/ActivityPlaceTexts.h"
#include "activity/widgets/ActivityFilterMenu.h"
#include "activity/widgets/ActivityMenuContent.h"
#include "browser/BrowserState.h"
#include "ui/ControlColors.h"
#include "ui/widgets/ControlFont.h"
#include "window/ActivityPageModel.h"
#include "window/widgets/ContextMenuPanel.h"

#include <QtCore/QLocale>
#include <QtCore/QTimer>

namespace wf {

namespace {
/// Between the button and the menu that opens under it.
constexpr int kMenuGap = 4;
} // namespace

ActivityDateMenu::ActivityDateMenu(ActivityPageModel *model, bool flat, QWidget *parent)
    : ChipButton(flat, parent)
    , m_model(model)
{
    setObjectName(QStringLiteral("activity.date"));
    setAccessibleName(activityAccessibleText(title()));
    connect(model, &ActivityPageModel::dateChanged, this, [this] {
        setAccessibleName(activityAccessibleText(title()));
        updateGeometry();
        update();
    });
    // Under the button, whether it was clicked or pressed from the keyboard.
    connect(this, &QAbstractButton::clicked, this, [this] { openAt(mapToGlobal(QPoint(0, height() + kMenuGap))); });
}

QString ActivityDateMenu::title() const
{
    if (m_model && m_model->date())
        return m_model->date()->title(true);
    return tr("Any Date");
}

bool ActivityDateMenu::isAccented() const { return m_model && m_model->date(); }

QList<ChipPiece> ActivityDateMenu::face() const
{
    const QColor color = isAccented() ? ControlColors::accent() : ControlColors::primary();
    return {ChipPiece::ofSymbol(QStringLiteral("calendar"), 12, color), ChipPiece::ofText(title(), controlFont(12, QFont::Medium), color),
            ChipPiece::ofSymbol(QStringLiteral("chevron.down"), 8, color)};
}

void ActivityDateMenu::paintBackground(QPainter &painter, const QRectF &capsule) const
{
    ChipButton::paintBackground(painter, capsule);
    if (isAccented())
        paintNarrowingCapsule(painter, capsule);
}

QList<ActivityMenuSection> ActivityDateMenu::sections(ActivityPageModel *model)
{
    const QPointer<ActivityPageModel> page = model;
    const std::optional<ActivitySpan::Kind> current = model->date() ? std::optional(model->date()->kind) : std::nullopt;
    const auto row = [&](const QString &title, const std::optional<ActivitySpan> &span, std::optional<qint64> count) {
        FileContextMenuRow::Action action = FileContextMenuRow::Action::make(
            QStringLiteral("activity.date.") + title, title, QStringLiteral("checkmark"), [page, span] {
                ContextMenuPanel::shared().dismiss();
                if (page)
                    page->setDate(span);
            });
        const std::optional<ActivitySpan::Kind> kind = span ? std::optional(span->kind) : std::nullopt;
        action.checked = kind == current;
        if (kind != current)
            action.customIcon = ActivityMenuContent::blankIcon();
        if (count)
            action.shortcut = QLocale().toString(*count);
        return action;
    };
    ActivityMenuSection fixed;
    ActivityMenuSection months;
    ActivityMenuSection years;
    fixed.rows.append(row(tr("Any Date"), std::nullopt, std::nullopt));
    for (const auto &choice : model->menu()) {
        switch (choice.span.kind.which) {
        case ActivitySpan::Kind::Case::month:
            months.rows.append(row(choice.span.title(true), choice.span, choice.count));
            break;
        case ActivitySpan::Kind::Case::year:
            years.rows.append(row(choice.span.title(true), choice.span, choice.count));
            break;
        default:
            fixed.rows.append(row(choice.span.title(true), choice.span, std::nullopt));
            break;
        }
    }
    QList<ActivityMenuSection> sections{fixed};
    if (!months.rows.isEmpty())
        sections.append(months);
    if (!years.rows.isEmpty())
        sections.append(years);
    return sections;
}

void ActivityDateMenu::openAt(const QPoint &globalPoint)
{
    QTimer::singleShot(0, this, [this, globalPoint] {
        if (m_model)
            ContextMenuPanel::shared().show(new ActivityMenuContent(sections(m_model)), globalPoint, false);
    });
}

} // namespace wf
