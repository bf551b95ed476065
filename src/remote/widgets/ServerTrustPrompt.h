#pragma once

#include <QtWidgets/QWidget>

class QCheckBox;
class QLabel;

namespace wf {

class ServerSheetModel;
class ServerStatusCard;

/// The server sheet's question whether to trust a server it has not seen, or whose key
/// changed: an orange card (red for a changed key) with the grouped fingerprint, selectable and
/// named "Fingerprint", then "Identity" and "Seen", then "Remember this fingerprint for <host>".
/// The card is announced as an alert when it appears. Follows the model's phase. GUI thread.
class ServerTrustPrompt : public QWidget
{
    Q_OBJECT
public:
    explicit ServerTrustPrompt(ServerSheetModel &model, QWidget *parent = nullptr);

    ServerStatusCard *card() const { return m_card; }
    QLabel *fingerprint() const;
    QCheckBox *remember() const { return m_remember; }

    void refresh();

private:
    ServerSheetModel &m_model;
    ServerStatusCard *m_card;
    QLabel *m_identity;
    QLabel *m_seen;
    QCheckBox *m_remember;
};

} // namespace wf
