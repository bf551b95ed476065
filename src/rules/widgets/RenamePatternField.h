#pragma once

#include "model/FileItem.h"
#include "rules/RuleConditionEditing.h"

#include <QtCore/QDateTime>
#include <QtCore/QPointer>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QWidget>
#include "rules/widgets/RulePopover.h"
#include "ui/widgets/CapsuleSegments.h"

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;

namespace wf {

class CapsuleSegments;
class FlowLayout;
class RuleChipBase;
class RuleChipLabel;
class RulePlusLabel;
class RulePopover;

/// A choice of the counter popover: the round mark, the title over its note, on accent at 8 %
/// when chosen. Screen readers read a radio button. GUI thread.
class RenameCounterOption : public QAbstractButton
{
    Q_OBJECT
public:
    RenameCounterOption(const QString &title, const QString &note, bool selected, QWidget *parent = nullptr);
    QString note() const { return m_note; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void nextCheckState() override {}

private:
    QString m_note;
};

/// The pattern of a rule's rename as a row of chips in a rounded box: a field per text piece,
/// a chip per date (its format and source in a menu), the "Number" chip (its digits and mode
/// in a popover) and "Original name", then the extension the rename keeps and the chip that
/// adds a piece; under the box, the sample's name and its new name. Every edit writes the
/// whole pattern through the binding at once; the field keeps no copy. Return in an empty
/// text piece removes it. GUI thread.
class RenamePatternField : public QWidget
{
    Q_OBJECT
public:
    using Pattern = FolderRuleRenamePattern;

    RenamePatternField(RuleBinding<Pattern> pattern, std::optional<FileItem> sample, QWidget *parent = nullptr);

    /// Shows the sample line for another file (none: no line).
    void setSample(const std::optional<FileItem> &sample);
    /// Reads the pattern again and draws its pieces anew.
    void refresh();

    /// The widget of piece `index` (a QLineEdit for text, a chip otherwise); none.
    QWidget *pieceWidget(qsizetype index) const;
    RulePlusLabel *addChip() const { return m_add; }
    QLabel *extensionLabel() const { return m_extension; }
    /// The sample line's new name; empty without a sample.
    QString sampleNewName() const;
    QWidget *sampleLine() const { return m_sampleLine; }
    RulePopover *counterPopover() const { return m_counterPopover; }
    CapsuleSegments *counterDigits() const { return m_digits; }
    QList<RenameCounterOption *> counterModes() const { return m_modes; }

    /// The wall clock the sample and the format menu read (tests).
    void setClockForTesting(std::function<QDateTime()> now) { m_now = std::move(now); }

Q_SIGNALS:
    /// The field wrote the pattern.
    void patternEdited();

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void write(const Pattern &pattern, bool redraw);
    QWidget *makePiece(qsizetype index, const FolderRuleRenamePattern::Piece &piece);
    void openCounter(qsizetype index);
    void updateSample();
    void fitTextField(QLineEdit *field);

    RuleBinding<Pattern> m_pattern;
    std::optional<FileItem> m_sample;
    std::function<QDateTime()> m_now;
    QWidget *m_box;
    FlowLayout *m_flow;
    QList<QWidget *> m_pieces;
    QLabel *m_extension;
    RulePlusLabel *m_add;
    QWidget *m_sampleLine;
    QLabel *m_sampleName;
    QLabel *m_sampleNew;
    QPointer<RulePopover> m_counterPopover;
    QPointer<CapsuleSegments> m_digits;
    QList<RenameCounterOption *> m_modes;
};

} // namespace wf
