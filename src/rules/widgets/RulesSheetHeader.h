#pragma once

#include <QtWidgets/QWidget>

class QLabel;

namespace wf {

/// The header of the rules sheet: "folder.badge.gearshape" at 24 in accent in a 34 px column,
/// then the title in 15 semibold over the subtitle in 12 secondary, which wraps and is never
/// cut. GUI thread.
class RulesSheetHeader : public QWidget
{
    Q_OBJECT
public:
    RulesSheetHeader(const QString &title, const QString &subtitle, QWidget *parent = nullptr);
};

/// A note on a tinted card: "info.circle" in the tone, the wrapping text in 12, and the
/// caller's trailing control at the right, padded 12 × 10 on the tone at 13 %, radius 10.
/// GUI thread.
class RuleNoteCard : public QWidget
{
    Q_OBJECT
public:
    RuleNoteCard(const QString &text, const QColor &tone, QWidget *trailing = nullptr, QWidget *parent = nullptr);

    /// Shows `html` (escaped by the caller) in place of the text; screen readers read `plain`.
    void setRichText(const QString &html, const QString &plain);
    QString text() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    /// Keeps the card at least as high as its text wrapped at its width.
    void fitHeight();

    QColor m_tone;
    QLabel *m_note;
};

} // namespace wf
