#pragma once
// Letter templates: «key» placeholders for fields of the active contact and company,
// and the custom document properties that record which keys a template uses, which
// template, contact and company a document was made from and whether it was filed.
// Every routine works on the word processor's active document unless it takes one.

#include <QString>
#include <functional>
#include <vector>

namespace platform::wordproc {
class Application;
class Document;
}  // namespace platform::wordproc
namespace addin::records {
class Duruduz;
class Company;
}  // namespace addin::records

namespace addin::office {

inline const QString kPlaceholderOpen = QStringLiteral("\u00AB");
inline const QString kPlaceholderClose = QStringLiteral("\u00BB");
inline const QString kPropertyPrefix = QStringLiteral("Db ");
inline const QString kTemplateNumber = QStringLiteral("TemplateNumber");
inline const QString kIsTemplate = QStringLiteral("Db IsTemplate");
inline const QString kFiled = QStringLiteral("Db Filed");
inline const QString kContactIdProperty = QStringLiteral("Db Contact_Id");
inline const QString kCompanyIdProperty = QStringLiteral("Db Company_Id");
inline const QString kSentAsEmail = QStringLiteral("Db SentAsEmail");
inline const QString kStartTyping = QStringLiteral("StartTyping");

struct FieldKey {
    QString key;
    bool company;  // the value comes from the company, else from the contact
    std::function<QString(const records::Duruduz&)> contactValue;
    std::function<QString(const records::Company&)> companyValue;
    QString property() const { return kPropertyPrefix + key; }
};

// The word processor the add-in is connected to; raises DocumentError when there is none.
platform::wordproc::Application& word();

// The 24 keys: the twelve contact keys first, then the twelve company keys.
const std::vector<FieldKey>& fieldKeys();

// Records in the active document's properties which keys its text uses: removes the
// add-in's "Db " properties and adds one for each key found, keeping "TemplateNumber"
// and every property the user made.
void ListTemplateFields();
// Whether the active document's main text holds «key».
bool DocumentContainsField(const QString& key);
// Replaces every «key» in the active document from the selection on by the value, or
// removes it when the value is empty or the record is empty; `key` becomes «key».
// Replacement text is put in literally, with letter case matched, never whole words or
// patterns, whatever the user last searched for.
void ReplacePlaceholder(QString& key, const QString& value, bool recordIsEmpty);
// Ends a merge: placeholder marks that came with inserted values become text again.
// Until then no value's text is searched by a later replacement.
void FinishMerge();
// Replace the placeholders whose "Db " property the active document lists.
void MergeContactFields(bool recordIsEmpty, const records::Duruduz& contact);
void MergeCompanyFields(bool recordIsEmpty, const records::Company& company);
// True when the document lacks "Db Filed" (it was not made by the add-in).
bool IsDocumentFiled(const platform::wordproc::Document& document);
// True when "Db IsTemplate" is "Yes".
bool IsTemplateDocument(const platform::wordproc::Document& document);

}  // namespace addin::office
