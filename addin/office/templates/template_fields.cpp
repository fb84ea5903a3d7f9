#include "addin/office/templates/template_fields.h"

#include "addin/core/records/company.h"
#include "addin/core/records/duruduz.h"
#include "addin/core/state/state.h"
#include "platform/wordproc/application.h"

namespace addin::office {

using platform::wordproc::CustomProperty;
using platform::wordproc::Document;
using platform::wordproc::DocumentError;
using platform::wordproc::Find;
using records::Company;
using records::Duruduz;

namespace {

FieldKey contactKey(const char* key, QString (Duruduz::*get)() const) {
    return {QString::fromLatin1(key), false, [get](const Duruduz& d) { return (d.*get)(); }, {}};
}
FieldKey companyKey(const char* key, QString (Company::*get)() const) {
    return {QString::fromLatin1(key), true, {}, [get](const Company& c) { return (c.*get)(); }};
}

Document& activeDocument() {
    Document* document = word().activeDocument();
    if (!document) {
        throw DocumentError(QStringLiteral("no document is open"));
    }
    return *document;
}

QString placeholder(const QString& key) {
    return kPlaceholderOpen + key + kPlaceholderClose;
}

// While a merge runs, the placeholder marks inside inserted values are held as these
// private-use characters, so a later key's search cannot find a value's text.
const QChar kGuardedOpen(0xE0AB);
const QChar kGuardedClose(0xE0BB);

void mergeFields(bool recordIsEmpty, bool company, const std::function<QString(const FieldKey&)>& value) {
    // The property list is read once: the replacements do not change it.
    const std::vector<CustomProperty> properties = activeDocument().customProperties();
    for (const CustomProperty& property : properties) {
        const QStringView name(property.name);
        if (!name.startsWith(kPropertyPrefix)) continue;
        for (const FieldKey& field : fieldKeys()) {
            // The name is "Db " and the key; compared in place, as no property name is made per key.
            if (field.company == company && name.mid(kPropertyPrefix.size()) == field.key) {
                QString key = field.key;
                ReplacePlaceholder(key, value(field), recordIsEmpty);
            }
        }
    }
}

}  // namespace

platform::wordproc::Application& word() {
    platform::wordproc::Application* app = publieken().WordApp;
    if (!app) {
        throw DocumentError(QStringLiteral("the word processor is not available"));
    }
    return *app;
}

const std::vector<FieldKey>& fieldKeys() {
    static const std::vector<FieldKey> keys = {
        contactKey("1stName", &Duruduz::strFirstName),
        contactKey("mName", &Duruduz::strMiddleName),
        contactKey("lName", &Duruduz::strLastName),
        contactKey("fName", &Duruduz::StrFullName),
        contactKey("Attn", &Duruduz::strAttentionOf),
        contactKey("Salut", &Duruduz::StrSalutation),
        contactKey("Funct", &Duruduz::strFunction),
        contactKey("Dept", &Duruduz::strDepartment),
        contactKey("Phone", &Duruduz::strPhone),
        contactKey("Mob", &Duruduz::strMobile),
        contactKey("Fax", &Duruduz::strFax),
        contactKey("Email", &Duruduz::strEmail),
        companyKey("cName", &Company::strBedrijfsnaam),
        companyKey("cbAddress", &Company::strZakelijkAdres),
        companyKey("cbZip", &Company::strZakelijkPostCode),
        companyKey("cbCity", &Company::strZakelijkPlaats),
        companyKey("csAddress", &Company::strPostAdres),
        companyKey("csZip", &Company::strPostPostCode),
        companyKey("csCity", &Company::strPostPlaats),
        companyKey("cPhone", &Company::strTelefoonNummer),
        companyKey("cFax", &Company::strFaxNummer),
        companyKey("Vat", &Company::strBtwNummer),
        companyKey("District", &Company::strDistrict),
        companyKey("Country", &Company::strLand),
    };
    return keys;
}

void ListTemplateFields() {
    Document& document = activeDocument();
    // Only the add-in's own "Db " properties are renewed; "TemplateNumber" and the
    // user's properties stay.
    for (const CustomProperty& property : document.customProperties()) {
        if (property.name.startsWith(kPropertyPrefix)) {
            document.deleteCustomProperty(property.name);
        }
    }
    for (const FieldKey& field : fieldKeys()) {
        if (DocumentContainsField(field.key)) {
            document.setCustomProperty({field.property(), platform::wordproc::PropertyType::String, QString(), false});
        }
    }
}

bool DocumentContainsField(const QString& key) {
    Document& document = activeDocument();
    Find& find = document.contentFind();
    find.text = placeholder(key);
    find.forward = true;
    find.format = true;
    // Listed keys must be the ones a merge replaces: letter case matched, whatever the
    // user last searched for.
    find.matchCase = true;
    find.matchWholeWord = false;
    find.matchWildcards = false;
    return find.execute();
}

void ReplacePlaceholder(QString& key, const QString& value, bool recordIsEmpty) {
    QString replacement = (value.isEmpty() || recordIsEmpty) ? QString() : value;
    replacement.replace(kPlaceholderOpen, kGuardedOpen).replace(kPlaceholderClose, kGuardedClose);
    key = placeholder(key);
    Find& find = word().selection().find();
    find.text = key;
    find.replacementText = replacement;
    find.wrap = Find::WrapStop;
    find.format = false;
    find.forward = true;
    // A merge must not depend on the user's last search.
    find.matchCase = true;
    find.matchWholeWord = false;
    find.matchWildcards = false;
    find.execute(Find::ReplaceAll);
}

void FinishMerge() {
    Document& document = activeDocument();
    Find options;
    options.matchCase = true;
    for (const auto& [guarded, mark] :
         {std::pair{kGuardedOpen, kPlaceholderOpen}, {kGuardedClose, kPlaceholderClose}}) {
        document.replaceAll(QString(guarded), mark, options, document.contentRange());
    }
    // A letter states its paper, so that another word processor lays it out on the pages
    // the add-in prints and faxes it on, not on a paper of its own choosing.
    if (!document.pageSize()) document.setPageSize(platform::wordproc::localePageSize());
}

void MergeContactFields(bool recordIsEmpty, const Duruduz& contact) {
    mergeFields(recordIsEmpty, false, [&](const FieldKey& field) { return field.contactValue(contact); });
}

void MergeCompanyFields(bool recordIsEmpty, const Company& company) {
    mergeFields(recordIsEmpty, true, [&](const FieldKey& field) { return field.companyValue(company); });
}

bool IsDocumentFiled(const Document& document) {
    return !document.customProperty(kFiled).has_value();
}

bool IsTemplateDocument(const Document& document) {
    const auto property = document.customProperty(kIsTemplate);
    return property && property->value.toString() == QLatin1String("Yes");
}

}  // namespace addin::office
