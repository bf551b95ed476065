#pragma once

#include "rules/FolderRule.h"

#include <QtCore/QList>
#include <QtCore/QUrl>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QWidget>

#include <functional>
#include <optional>

namespace wf {

class RulesPageHeader;
class SheetTextButton;

/// One example rule on the samples page: the sample's symbol on a 32 px tile, the title, the
/// made rule's sentence dimmed on one line and a chevron. A row whose rule could not be made
/// shows only its title and is disabled. Named by the title, described by the sentence.
/// GUI thread.
class RuleSampleRow : public QAbstractButton
{
    Q_OBJECT
public:
    RuleSampleRow(const QString &title, const QString &symbol, const std::optional<FolderRule> &rule, QWidget *parent = nullptr);

    const std::optional<FolderRule> &rule() const { return m_rule; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    std::optional<FolderRule> m_rule;
    QString m_symbol;
    QString m_sentence;
    bool m_hovered = false;
};

/// "New rule": start from an example rule of the rules service, in its order, each made anew
/// for `folder` as the page is built, or blank. Picking a row runs `onPick` with its rule;
/// "Start blank" runs `onBlank`; "Cancel" and the header's back run `onBack`. Up and Down move
/// between the rows. GUI thread; blocks on disk as the rows are made (bookmarks).
class RuleSamplesView : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kMinimumWidth = 380;
    static constexpr int kMaximumWidth = 560;

    RuleSamplesView(const QUrl &folder, std::function<void(const FolderRule &)> onPick, std::function<void()> onBlank,
                    std::function<void()> onBack, QWidget *parent = nullptr);

    QList<RuleSampleRow *> rows() const { return m_rows; }
    SheetTextButton *blankButton() const { return m_blank; }
    SheetTextButton *cancelButton() const { return m_cancel; }
    RulesPageHeader *header() const { return m_header; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QList<RuleSampleRow *> m_rows;
    RulesPageHeader *m_header;
    SheetTextButton *m_blank;
    SheetTextButton *m_cancel;
};

} // namespace wf
