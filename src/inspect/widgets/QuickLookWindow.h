#pragma once

#include <QtCore/QList>
#include <QtCore/QUrl>
#include <QtWidgets/QWidget>

class QLabel;
class QScreen;

namespace wf {

class SymbolButton;

/// The app's one Quick Look window: the current item in a QuickLookPreview (a VideoPreview for
/// playable media, the player in front: the other previews pause for it), titled with its name, with "‹ 2 of 3 ›" over it when it shows several.
/// 800 × 600 at first and at most 80 % of its screen; the size it was given is kept for the
/// run. Left and Right move between the items; Space and Escape close it. Arrow keys that
/// belong to a followed pane go to it first (QuickLookCoordinator::forwardKey()). GUI thread.
class QuickLookWindow : public QWidget
{
    Q_OBJECT
public:
    static QuickLookWindow &shared();
    /// Makes the coordinator show its items in the shared window. Called once at start.
    static void install();

    /// Takes `urls`; a hidden window opens centred on `placeOn`.
    void present(const QList<QUrl> &urls, QScreen *placeOn);

    const QList<QUrl> &items() const { return m_urls; }
    int currentIndex() const { return m_index; }
    void setCurrentIndex(int index);
    /// "2 of 3"; empty with fewer than 2 items.
    QString counterText() const;
    QWidget *content() const { return m_content; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    explicit QuickLookWindow(QWidget *parent = nullptr);
    void showCurrent();
    bool handleKey(QKeyEvent *event);

    QList<QUrl> m_urls;
    int m_index = 0;
    bool m_sized = false;
    QWidget *m_header;
    QLabel *m_counter;
    SymbolButton *m_previous;
    SymbolButton *m_next;
    QWidget *m_content = nullptr;
};

} // namespace wf
