#pragma once
// Filing a letter the add-in produced: the company's document folder, the ids the letter
// carries, and the filing itself (a DocumentHistory row, the letter saved under the
// row's id in the company's folder, "Db Filed" = "Yes") done all or nothing.

#include <QString>
#include <QtGlobal>

namespace platform::wordproc {
class Document;
}

namespace addin::office {

// The template, contact and company a produced letter records in its properties. A
// property that is missing or not a whole number counts as 0.
struct HistoryIds {
    qint32 templateId = 0;
    qint32 contactId = 0;
    qint32 companyId = 0;
};
HistoryIds DocumentHistoryIds(const platform::wordproc::Document& document);

// The company's folder in the Documents folder of the data set in use (corporate:
// CorporateDocumentsFolder/<company>; personal: UserDocumentsFolder/<user>/<company>),
// created with every missing level. A folder that cannot be made is still answered;
// filing into it then fails and says so.
QString CompanyDocumentFolder(qint32 companyId);

// Files the document: in one transaction a DocumentHistory row (today, the time as
// "HH:mm:ss", the description as typed, the ids, the user's own id, the corporate flag)
// numbered by its own id, "Db Filed" = "Yes", the document saved as "<folder>/<Id>.Doc"
// and the row's Location; then the current company learns it has history. On any
// failure the transaction is rolled back, "Db Filed" is "No" again, the document keeps
// its name and saved state, the statement and the database's errors are logged and a
// message says the history could not be written. Answers whether it was filed.
bool FileDocument(platform::wordproc::Document& document, const HistoryIds& ids, const QString& description,
                  const QString& folder);

// The word processor's ordinary save of the document; nothing goes to the history.
void SaveDocumentUnfiled(platform::wordproc::Document& document);

}  // namespace addin::office
