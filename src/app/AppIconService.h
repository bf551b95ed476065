#pragma once

#include <QtCore/QHash>
#include <QtCore/QString>
#include <QtGui/QImage>

namespace wf {

/// The app icon the person chose.
// TODO(stand-in): the icon choice and its images; until they exist, apply() is only recorded,
// choice() answers "noBackground2" and image() answers a null image.
class AppIconService
{
public:
    static AppIconService &shared();

    /// Shows the chosen icon as the application's icon. GUI thread.
    void apply();

    /// The identifier of the icon the person picked: "classic", "noBackground2", or another
    /// choice's identifier.
    QString choice() const { return m_choice; }
    /// The picture of a choice; null when it has none.
    QImage image(const QString &choice) const { return m_images.value(choice); }

    void setChoiceForTesting(const QString &choice, const QImage &image = {})
    {
        m_choice = choice;
        m_images.insert(choice, image);
    }

private:
    AppIconService() = default;
    QString m_choice = QStringLiteral("noBackground2");
    QHash<QString, QImage> m_images;
};

} // namespace wf
