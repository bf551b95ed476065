#pragma once

#include "settings/SettingsSection.h"

#include <QtCore/QAbstractListModel>
#include <QtCore/QList>

#include <functional>

namespace wf {

/// The rows of the settings window's section list: one per section shown, in order. Each row
/// answers its title as display text, its section and whether it needs the person's attention
/// (read as the row's description). GUI thread.
class SettingsSidebarModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Role {
        SectionRole = Qt::UserRole + 1, ///< the section's raw value
        SymbolRole,
        TintRole,
        AttentionRole, ///< bool: the row ends in the accent dot
    };

    using Attention = std::function<bool(SettingsSection)>;

    explicit SettingsSidebarModel(Attention attention, QObject *parent = nullptr);

    QList<SettingsSection> sections() const { return m_sections; }
    void setSections(const QList<SettingsSection> &sections);
    /// The row of `section`, or -1 when it is not shown.
    int row(SettingsSection section) const;
    SettingsSection section(int row) const { return m_sections.at(row); }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

    /// Reads every row's attention again.
    void attentionChanged();

    /// "Needs your attention", what the dot reads.
    static QString attentionText();

private:
    QList<SettingsSection> m_sections;
    Attention m_attention;
};

} // namespace wf
