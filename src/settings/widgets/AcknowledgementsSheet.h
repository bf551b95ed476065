#pragma once

#include "settings/Acknowledgement.h"
#include "ui/widgets/WindowSheet.h"

#include <optional>

class QAbstractButton;
class QLabel;
class QTextDocument;
class QTextEdit;

namespace wf {

class PillStyleButton;

/// The sheet of the open-source components Wrenfold is built with, 640 px wide: the title and
/// subtitle, a box holding the list of components (name over "version · licence") beside the
/// chosen one's licence text, and a footer with the component's home page and "Done" (Return).
/// With no records the box says the licences could not be loaded and the footer holds only
/// "Done". Each sheet starts on the first record; Escape closes it as Done does. Tab reaches the
/// row shown, Up and Down move through the list, and the text can be selected and copied.
/// GUI thread.
class AcknowledgementsSheet : public WindowSheet
{
    Q_OBJECT
public:
    static constexpr int kWidth = 640;
    static constexpr int kBoxHeight = 340;
    static constexpr int kListWidth = 190;

    AcknowledgementsSheet(QList<Acknowledgement> entries, QWidget *parent);

    const QList<Acknowledgement> &entries() const { return m_entries; }
    /// The name of the record chosen, none until a row is clicked.
    const std::optional<QString> &selection() const { return m_selection; }
    /// The first record named by the selection, else the first record; none without records.
    std::optional<Acknowledgement> selectedEntry() const;
    static std::optional<Acknowledgement> selectedEntry(const QList<Acknowledgement> &entries,
                                                        const std::optional<QString> &selection);
    /// Chooses the record named `name`, as a click on its row does.
    void select(const QString &name);

    /// The list's rows, in order (none without records); a selected one is checked.
    QList<QAbstractButton *> rows() const { return m_rows; }
    /// The paragraphs the detail shows now.
    QStringList shownParagraphs() const;
    QTextEdit *detail() const { return m_detail; }
    /// The home page link; none without records.
    QAbstractButton *link() const { return m_link; }
    PillStyleButton *doneButton() const { return m_done; }
    /// The message shown instead of the list when there are no records, else none.
    QLabel *failureMessage() const { return m_failure; }

private:
    QWidget *makeBox();
    void showSelection();

    QList<Acknowledgement> m_entries;
    std::optional<QString> m_selection;
    QList<QAbstractButton *> m_rows;
    QTextEdit *m_detail = nullptr;
    QTextDocument *m_shownDocument = nullptr; ///< the record's text, owned by the sheet
    QAbstractButton *m_link = nullptr;
    PillStyleButton *m_done = nullptr;
    QLabel *m_failure = nullptr;
};

} // namespace wf
