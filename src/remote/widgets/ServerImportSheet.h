#pragma once

#include "remote/ServerImport.h"
#include "ui/widgets/WindowSheet.h"

#include <QtCore/QSet>

#include <functional>

class QAbstractButton;
class QCheckBox;
class QLabel;

namespace wf {

class PillStyleButton;

/// One server the import sheet offers: its badge, its name over its address, where it was
/// found, and a box without a visible label ("Import <name>" to screen readers). Names and
/// addresses come from other programs' files and are drawn as plain text, made safe to show.
/// GUI thread.
class ServerImportRow : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kPaddingX = 14;
    static constexpr int kPaddingY = 12;
    static constexpr int kSpacing = 12;

    ServerImportRow(const ServerImport::Candidate &candidate, QWidget *parent = nullptr);

    const ServerImport::Candidate &candidate() const { return m_candidate; }
    QCheckBox *box() const { return m_box; }
    /// The name and address as drawn.
    QString nameText() const { return m_name; }
    QString addressText() const { return m_address; }
    QString sourceText() const { return m_source; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    ServerImport::Candidate m_candidate;
    QString m_name;
    QString m_address;
    QString m_source;
    QCheckBox *m_box;
};

/// The sheet that offers the servers found in FileZilla and the SSH configuration, 480 px
/// wide: "Import Servers", what becomes of FileZilla's passwords (and how many entries were
/// left out), one row per candidate in the importer's order (scrolling above 320 px), every box
/// ticked at first, then "Cancel" (Escape) and "Import %n" (Return; disabled at 0). Import hands
/// the ticked candidates, in list order, to `onImport` and closes; every other way out closes
/// without it. GUI thread.
class ServerImportSheet : public WindowSheet
{
    Q_OBJECT
public:
    static constexpr int kWidth = 480;
    static constexpr int kListHeight = 320;

    using ImportAction = std::function<void(const QList<ServerImport::Candidate> &)>;

    /// `storePasswords` and `keyringRuns` choose the sentence about FileZilla's passwords.
    ServerImportSheet(const QList<ServerImport::Candidate> &candidates, int skipped, ImportAction onImport, bool storePasswords,
                      bool keyringRuns, QWidget *parent = nullptr);

    QList<ServerImportRow *> rows() const { return m_rows; }
    QLabel *textLabel() const { return m_text; }
    PillStyleButton *importButton() const { return m_import; }
    PillStyleButton *cancelButton() const { return m_cancel; }
    /// The ticked candidates, in list order.
    QList<ServerImport::Candidate> chosen() const;
    /// What Import does: hands chosen() to onImport and closes. Nothing while none is ticked.
    void importSelected();

private:
    void updateImportButton();

    QList<ServerImportRow *> m_rows;
    ImportAction m_onImport;
    QLabel *m_text;
    PillStyleButton *m_cancel;
    PillStyleButton *m_import;
};

} // namespace wf
