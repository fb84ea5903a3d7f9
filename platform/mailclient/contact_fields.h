#pragma once
// How the contact item's fields sit in a vCard: standard properties where one exists
// (N, FN, TITLE, ORG, TEL, EMAIL), extension properties X-CARDORA-USER1 to -USER4 for
// the four user fields. Reading takes the first property that fits, whatever program
// wrote it; writing changes that property in place (keeping its parameters) or adds one.

#include "platform/mailclient/mailclient.h"
#include "platform/mailclient/vcard.h"

namespace platform::mailclient::detail {

QString readField(const VCard& card, ContactField field);
// An empty value removes an optional property (N and FN stay, as vCard 3.0 needs them).
void writeField(VCard& card, ContactField field, const QString& value);
int cardItemClass(const VCard& card);
QString cardUid(const VCard& card);
void setCardUid(VCard& card, const QString& uid);

}  // namespace platform::mailclient::detail
