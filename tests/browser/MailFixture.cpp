// The mail store fixture of the model tests, for the Mail Attachments page of a pane.
#include "../model/MailFixture.cpp"
