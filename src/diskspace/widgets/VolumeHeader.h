#pragma once

#include <QtCore/QUrl>
#include <QtWidgets/QWidget>

#include <memory>

class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;

namespace wf {

namespace platform {
class Timer;
}
class SymbolButton;
class SymbolGlyph;

/// The head of the Free Up Space page, read from the disk-space service: the volume's symbol
/// and name (a menu of the volumes when there are two or more), how much is used and
/// available, and how the check stands: "Checking…" with its progress, or when it was last
/// updated (moving on every 30 s) with a button to check again. GUI thread.
class VolumeHeader : public QWidget
{
    Q_OBJECT
public:
    explicit VolumeHeader(QWidget *parent = nullptr);
    ~VolumeHeader() override;

    /// Selects `volume` in the service; the page then refreshes it (chosen()).
    void choose(const QUrl &volume);

    // What shows, for tests.
    QString titleText() const;
    /// The menu of volumes, or none while there is only one.
    QMenu *volumeMenu() const;
    QString usageText() const;
    QString symbol() const;
    /// "Checking…", the "Updated" text, or "" when neither shows.
    QString statusText() const;
    /// The running check's bar, 0…1.
    double progress() const;
    QPushButton *titleButton() const { return m_titleButton; }
    SymbolButton *rescanButton() const { return m_rescan; }

Q_SIGNALS:
    /// A volume was chosen in the title's menu and is now the selected one.
    void chosen();

private:
    void showState();
    void rebuildMenu();
    void showUpdated();
    void tick();

    SymbolGlyph *m_symbol;
    QLabel *m_title;
    QPushButton *m_titleButton;
    QMenu *m_menu;
    QLabel *m_usage;
    QWidget *m_checking;
    QLabel *m_checkingText;
    QProgressBar *m_bar;
    QWidget *m_updated;
    QLabel *m_updatedText;
    SymbolButton *m_rescan;
    std::unique_ptr<platform::Timer> m_timer;
};

} // namespace wf
