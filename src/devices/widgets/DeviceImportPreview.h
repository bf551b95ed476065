#pragma once

#include <QtWidgets/QWidget>

#include <QtCore/QPointer>

class QVBoxLayout;

namespace wf {

class DeviceImportChoice;

/// What an Import New question will do, shown inside it: the destination folder on one line,
/// then either the folders the new photos go into with their counts (the grouping's caption
/// first, "Finding places…" while places are looked up) or, without folders, the first new
/// photos themselves. Follows the choice as it changes and never writes it. GUI thread.
class DeviceImportPreview : public QWidget
{
    Q_OBJECT
public:
    /// `shown`: how many rows are listed before a note tells how many more there are.
    DeviceImportPreview(DeviceImportChoice *choice, int shown, QWidget *parent = nullptr);

    /// Lets Import New's questions show this preview and the place note (at start).
    static void install();

private:
    void rebuild();

    QPointer<DeviceImportChoice> m_choice;
    int m_shown;
    QWidget *m_body = nullptr;
    QVBoxLayout *m_layout;
};

/// The note of an Import New question that sorts by place: where the photos were taken
/// leaves the computer to find their places. GUI thread.
class DeviceImportPlaceConsent : public QWidget
{
    Q_OBJECT
public:
    explicit DeviceImportPlaceConsent(QWidget *parent = nullptr);

    static QString text();

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace wf
