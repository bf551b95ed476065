// The mail store fixture of the model tests, for the Mail Attachments page's filter.
#include "../model/MailFixture.cpp"
