/*
 * Translates between the contact item's fields and the properties of a vCard. readField and
 * writeField pick a property for each field and pass the work to small helpers: one pair for whole
 * values, one for a component of N or ORG, and one for telephone numbers, which are told apart by
 * their TYPE parameters. Both directions look up a number through findTel, so a write changes the
 * same property that a read would have shown. The functions keep no state; everything lives in the
 * card they are given.
 */
#include "platform/mailclient/contact_fields.h"

namespace platform::mailclient::detail {

namespace {

// The kinds of number the item knows. They share the property name TEL, so only its types tell
// them apart.
enum class Tel { Home, Mobile, HomeFax };

// Requires the types to name the kind outright. Fax and cell take precedence over home: a number
// typed home and cell is the mobile number, one typed home and fax the home fax, and neither is
// the home number.
bool fitsStrictly(const VCardProperty& p, Tel kind) {
    const bool fax = p.hasType("fax"), cell = p.hasType("cell"), home = p.hasType("home");
    switch (kind) {
        case Tel::Home:
            return home && !fax && !cell && !p.hasType("pager");
        case Tel::Mobile:
            return cell && !fax;
        case Tel::HomeFax:
            return fax && home;
    }
    return false;
}

// Numbers that other programs wrote without saying whose: an untyped (or only "voice")
// number counts as the home number, a fax that is not a work fax as the home fax.
bool fitsLoosely(const VCardProperty& p, Tel kind) {
    // With no types at all the loop below finds nothing to object to, and the number counts as
    // home. "pref" states a preference, not a place, so it does not disqualify; "work" does.
    const QList<QByteArray> types = p.types();
    switch (kind) {
        case Tel::Home:
            for (const QByteArray& t : types)
                if (t != "voice" && t != "pref") return false;
            return true;
        case Tel::Mobile:
            // Nothing but an explicit "cell" marks a mobile number.
            return false;
        case Tel::HomeFax:
            return p.hasType("fax") && !p.hasType("work");
    }
    return false;
}

// Goes through the whole card strictly before trying loosely, so an untyped number standing first
// does not hide a later one typed home. The pointer leads into the card's own list, so use it
// before properties are added or removed.
VCardProperty* findTel(VCard& card, Tel kind) {
    for (VCardProperty& p : card.properties())
        if (p.name == "TEL" && fitsStrictly(p, kind)) return &p;
    for (VCardProperty& p : card.properties())
        if (p.name == "TEL" && fitsLoosely(p, kind)) return &p;
    return nullptr;
}

bool isTelUri(const VCardProperty& p) {
    return p.hasParam("VALUE", "uri") || p.value.startsWith("tel:") || p.value.startsWith("TEL:");
}

// Takes off the scheme only: "tel:+15550100" reads as "+15550100". A URI of another scheme is
// returned whole.
QString telNumber(const VCardProperty& p) {
    const QString text = p.text();
    if (isTelUri(p) && text.startsWith(QLatin1String("tel:"), Qt::CaseInsensitive)) return text.mid(4);
    return text;
}

// An empty number removes the property that a read would have found. An existing property keeps
// its types, so a home number written over an untyped TEL leaves it untyped, and the loose match
// finds it again.
void setTelNumber(VCard& card, Tel kind, const QString& number) {
    VCardProperty* p = findTel(card, kind);
    if (number.isEmpty()) {
        if (p) card.remove(p);
        return;
    }
    if (!p) {
        p = &card.append("TEL");
        const bool v4 = card.isVersion4();
        QList<QByteArray> types;
        // The types of a new property satisfy fitsStrictly for the same kind, so the next read
        // finds it in the first pass.
        switch (kind) {
            case Tel::Home:
                types = {"home", "voice"};
                break;
            case Tel::Mobile:
                types = {"cell"};
                break;
            case Tel::HomeFax:
                types = {"home", "fax"};
                break;
        }
        // Type names are written in capitals for cards before version 4, in small letters for
        // version 4.
        if (!v4)
            for (QByteArray& t : types) t = t.toUpper();
        p->params.push_back({"TYPE", types});
    }
    // A number that itself begins with "tel:" is written as a URI, so it reads back as given.
    const bool uri = isTelUri(*p) || number.startsWith(QLatin1String("tel:"), Qt::CaseInsensitive);
    // The prefix is added even to a number that has one: "tel:5" is stored as "tel:tel:5", and
    // telNumber takes off one prefix and gives back "tel:5". The parameter is added only once,
    // however often the number is rewritten.
    if (uri && !p->hasParam("VALUE", "uri")) p->params.push_back({"VALUE", {"uri"}});
    p->setText(uri ? "tel:" + number : number);
}

// Counts from User1, so User3 gives X-CARDORA-USER3. The four enumerators must stay consecutive
// and in order.
QByteArray userProperty(ContactField field) {
    return "X-CARDORA-USER" + QByteArray::number(static_cast<int>(field) - static_cast<int>(ContactField::User1) + 1);
}

// Other programs may write fewer components than the standard names, so one beyond the end reads
// as empty.
QString component(const VCard& card, const QByteArray& name, int index) {
    const VCardProperty* p = card.first(name);
    if (!p) return {};
    const QStringList parts = p->components();
    return index < parts.size() ? parts[index] : QString();
}

// Changes one component and leaves the others as they are. minimum must be greater than index,
// because the padding is what makes parts[index] exist: department "Sales" on a card without ORG
// is stored as an empty company followed by "Sales".
void setComponent(VCard& card, const QByteArray& name, int index, int minimum, const QString& value, bool keepEmpty) {
    VCardProperty* p = card.first(name);
    if (!p) {
        if (value.isEmpty() && !keepEmpty) return;
        p = &card.append(name);
    }
    QStringList parts = p->components();
    while (parts.size() < minimum) parts.append(QString());
    parts[index] = value;
    // An optional property goes only when its last filled component is cleared. Clearing the
    // company keeps ORG as long as a department is there.
    bool empty = true;
    for (const QString& part : parts) empty = empty && part.isEmpty();
    if (empty && !keepEmpty) {
        card.remove(p);
        return;
    }
    p->setComponents(parts);
}

// newTypes is used only for a property added here; an existing one keeps the parameters it has.
void setSingle(VCard& card, const QByteArray& name, const QString& value, bool keepEmpty,
               const QList<QByteArray>& newTypes = {}) {
    VCardProperty* p = card.first(name);
    if (value.isEmpty() && !keepEmpty) {
        if (p) card.remove(p);
        return;
    }
    if (!p) {
        p = &card.append(name);
        if (!newTypes.isEmpty()) p->params.push_back({"TYPE", newTypes});
    }
    p->setText(value);
}

QString single(const VCard& card, const QByteArray& name) {
    const VCardProperty* p = card.first(name);
    return p ? p->text() : QString();
}

}  // namespace

// A missing property and an empty one both read as an empty string, so callers cannot tell them
// apart.
QString readField(const VCard& card, ContactField field) {
    // findTel takes a changeable card because setTelNumber writes through the pointer it returns.
    VCard& c = const_cast<VCard&>(card);  // lookups only
    switch (field) {
        case ContactField::FirstName:
            return component(card, "N", 1);
        case ContactField::MiddleName:
            return component(card, "N", 2);
        case ContactField::LastName:
            return component(card, "N", 0);
        case ContactField::FullName:
            return single(card, "FN");
        case ContactField::JobTitle:
            return single(card, "TITLE");
        case ContactField::CompanyName:
            return component(card, "ORG", 0);
        case ContactField::Department:
            return component(card, "ORG", 1);
        case ContactField::HomeTelephoneNumber:
        case ContactField::MobileTelephoneNumber:
        case ContactField::HomeFaxNumber: {
            const Tel kind = field == ContactField::HomeTelephoneNumber     ? Tel::Home
                             : field == ContactField::MobileTelephoneNumber ? Tel::Mobile
                                                                            : Tel::HomeFax;
            const VCardProperty* p = findTel(c, kind);
            return p ? telNumber(*p) : QString();
        }
        case ContactField::Email1Address:
            return single(card, "EMAIL");
        case ContactField::User1:
        case ContactField::User2:
        case ContactField::User3:
        case ContactField::User4:
            return single(card, userProperty(field));
    }
    return {};
}

void writeField(VCard& card, ContactField field, const QString& value) {
    switch (field) {
        case ContactField::FirstName:
            // N has five components in a vCard (family, given, additional, prefixes, suffixes),
            // hence the 5 and the last name at index 0.
            return setComponent(card, "N", 1, 5, value, true);
        case ContactField::MiddleName:
            return setComponent(card, "N", 2, 5, value, true);
        case ContactField::LastName:
            return setComponent(card, "N", 0, 5, value, true);
        case ContactField::FullName:
            return setSingle(card, "FN", value, true);
        case ContactField::JobTitle:
            return setSingle(card, "TITLE", value, false);
        case ContactField::CompanyName:
            return setComponent(card, "ORG", 0, 1, value, false);
        case ContactField::Department:
            return setComponent(card, "ORG", 1, 2, value, false);
        case ContactField::HomeTelephoneNumber:
            return setTelNumber(card, Tel::Home, value);
        case ContactField::MobileTelephoneNumber:
            return setTelNumber(card, Tel::Mobile, value);
        case ContactField::HomeFaxNumber:
            return setTelNumber(card, Tel::HomeFax, value);
        case ContactField::Email1Address:
            // The type is given to a new address only, and only in cards before version 4.
            return setSingle(card, "EMAIL", value, false,
                             card.isVersion4() ? QList<QByteArray>{} : QList<QByteArray>{"INTERNET"});
        case ContactField::User1:
        case ContactField::User2:
        case ContactField::User3:
        case ContactField::User4:
            return setSingle(card, userProperty(field), value, false);
    }
}

// Groups are marked by KIND or, in cards of some address books, by the X- property. Either one is
// enough, and blanks and case are ignored, so " Group " counts. Any other value, or none, makes
// the card a contact.
int cardItemClass(const VCard& card) {
    for (const char* name : {"KIND", "X-ADDRESSBOOKSERVER-KIND"}) {
        const VCardProperty* p = card.first(name);
        if (p && p->text().trimmed().compare(QLatin1String("group"), Qt::CaseInsensitive) == 0)
            return ClassDistributionList;
    }
    return ClassContact;
}

QString cardUid(const VCard& card) {
    return single(card, "UID");
}

void setCardUid(VCard& card, const QString& uid) {
    // Keeps the property even for an empty uid, where setSingle would otherwise remove it.
    setSingle(card, "UID", uid, true);
}

}  // namespace platform::mailclient::detail
