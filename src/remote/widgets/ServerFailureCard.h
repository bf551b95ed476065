#pragma once

#include <QtWidgets/QWidget>

namespace wf {

class ServerSheetDisclosure;
class ServerSheetModel;
class ServerStatusCard;

/// The sheet's failure: a red error card with the failure's title and advice, and while the
/// technical detail is open, the technical text, " · " and the support code on its detail
/// line; under it, 8 px down, "Show technical detail" or "Hide technical detail". Follows the
/// model's failure and showTechnical. GUI thread.
class ServerFailureCard : public QWidget
{
    Q_OBJECT
public:
    explicit ServerFailureCard(ServerSheetModel &model, QWidget *parent = nullptr);

    ServerStatusCard *card() const { return m_card; }
    ServerSheetDisclosure *disclosure() const { return m_disclosure; }

private:
    void refresh();

    ServerSheetModel &m_model;
    ServerStatusCard *m_card;
    ServerSheetDisclosure *m_disclosure;
};

} // namespace wf
