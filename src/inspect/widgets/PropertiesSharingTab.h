#pragma once

#include "inspect/PropertiesSharingModel.h"
#include "model/FileItem.h"

#include <QtWidgets/QWidget>

class QLabel;
class QToolButton;
class QVBoxLayout;

namespace wf {

class AccessRow;
class AdvancedPermissionsSection;
class ACLRow;
class AddPersonPopover;

/// The Sharing tab of a Get Info window: draws a PropertiesSharingModel and hands it the
/// person's choices. Changes are written at once; there is no Apply. The local read starts
/// when the tab is first shown. GUI thread.
class PropertiesSharingTab : public QWidget
{
    Q_OBJECT
public:
    explicit PropertiesSharingTab(const FileItem &item, QWidget *parent = nullptr);
    ~PropertiesSharingTab() override;

    const FileItem &item() const { return m_item; }
    PropertiesSharingModel &model() { return m_model; }

    /// The owner, group and everyone rows (nullptr where the content has none).
    AccessRow *accessRow(int shift) const;
    QList<ACLRow *> entryRows() const;
    /// The texts of the warnings shown, in order.
    QStringList warningTexts() const;
    /// The banner's text; empty while it is hidden.
    QString bannerText() const;
    /// The note shown instead of the rows; empty when there is none.
    QString noteText() const;
    QToolButton *addPersonButton() const { return m_addPerson; }
    /// The raw grid, while "Wrenfold.settings.devtools.chmodAdvanced" is on; else nullptr.
    AdvancedPermissionsSection *advancedSection() const { return m_advanced; }
    /// "Apply to enclosed…": shown for a local folder once its attributes are read.
    QToolButton *applyToEnclosedButton() const { return m_applyToEnclosed; }
    /// The banner's tooltip (what Apply to enclosed could not change).
    QString bannerToolTip() const;
    /// Asks, then gives everything inside the folder its permissions.
    void confirmApplyToEnclosed();
    AddPersonPopover *addPersonPopover() const { return m_popover; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void buildRows(bool withEntries);
    void buildNote(const QString &symbol, const QString &text);
    void rebuild();
    void redrawRows();
    void redrawEntries();
    void redrawAddPerson();
    void redrawWarnings();
    void redrawBanner();
    void openAddPerson();
    void placeAdvanced();
    void redrawApplyToEnclosed();

    FileItem m_item;
    PropertiesSharingModel m_model;
    QVBoxLayout *m_column;
    QWidget *m_content = nullptr;
    AccessRow *m_rows[3] = {nullptr, nullptr, nullptr};
    QVBoxLayout *m_entries = nullptr;
    QList<ACLRow *> m_entryRows;
    QVBoxLayout *m_warnings = nullptr;
    QWidget *m_banner = nullptr;
    QLabel *m_bannerText = nullptr;
    QLabel *m_note = nullptr;
    QToolButton *m_addPerson = nullptr;
    QToolButton *m_applyToEnclosed = nullptr;
    QVBoxLayout *m_advancedPlace = nullptr;
    AdvancedPermissionsSection *m_advanced = nullptr;
    AddPersonPopover *m_popover = nullptr;
    bool m_loaded = false;
};

} // namespace wf
