#pragma once
// Letters from templates: where template files live, the names of merge documents and
// making a new document from a template for the active contact and company.

#include <QString>
#include <QtGlobal>

namespace addin::office {

// The file of a template: "<id>.doc" in the corporate templates folder, or in the
// user's sub-folder of the personal templates folder. The content is a word-processing
// package whatever the extension.
QString TemplateFileName(qint32 templateNumber);
// The name every document file of the add-in gets: the base name and ".doc" or ".DOC".
QString DocumentFileName(const QString& folder, const QString& baseName, bool upperCaseExtension = false);

// Open documents whose name, in capitals, holds "MERGEDOCUMENT".
qint16 CountMergeDocuments();
// "MERGEDOCUMENT<n>.DOC" in the user's documents folder (below the user id's folder in
// a personal data set), with n the first number above the open merge documents that
// neither an open document nor a file in that folder (any letter case) already has.
QString NextMergeDocumentName();

// Opens the template, saves it at once as the next merge document (the template file
// stays as it was), records the template's contact and company in the document's
// properties, fills its placeholders and puts the cursor on "StartTyping". Raises
// platform::wordproc::DocumentError (naming the file) when the template cannot be
// opened or the copy cannot be saved; the template is then not left open.
void NewDocumentFromTemplate(qint32& templateNumber, qint32 chosenTemplateId);

// Closes every open document. When some hold unsaved changes, one question (always
// asked) names them; No closes nothing and gives false, so the caller stops.
bool CloseAllDocuments();

}  // namespace addin::office
