/*
 * Turns a template into a new letter: the template is opened, saved at once under a free merge
 * document name, marked with properties and then filled from the current contact and company. The
 * folders, the user and both records come from the shared state, which must be set up before. A
 * user id of -1 selects the shared folders; with another id, files live in a sub-folder named
 * after it.
 */
#include "addin/office/templates/documents.h"

#include "addin/core/records/company.h"
#include "addin/core/records/duruduz.h"
#include "addin/core/state/state.h"
#include "addin/core/ui/messages.h"
#include "addin/core/ui/strings.h"
#include "addin/office/templates/template_fields.h"
#include "platform/wordproc/application.h"

#include <QDir>
#include <QFileInfo>

namespace addin::office {

using platform::wordproc::Application;
using platform::wordproc::CustomProperty;
using platform::wordproc::Document;
using platform::wordproc::DocumentError;
using platform::wordproc::PropertyType;

namespace {

// In capitals because names are put in capitals before they are compared with it.
const QString kMergeDocument = QStringLiteral("MERGEDOCUMENT");

QString mergeFolder() {
    const QString folder = modRegistry().UserDocumentsFolder;
    const qint32 user = publieken().CurrentUserId;
    return user == -1 ? folder : folder + "/" + QString::number(user);
}

}  // namespace

QString DocumentFileName(const QString& folder, const QString& baseName, bool upperCaseExtension) {
    return folder + "/" + baseName + (upperCaseExtension ? ".DOC" : ".doc");
}

QString TemplateFileName(qint32 templateNumber) {
    const qint32 user = publieken().CurrentUserId;
    const QString id = QString::number(templateNumber);
    if (user == -1) {
        return DocumentFileName(modRegistry().CorporateTemplatesFolder, id);
    }
    return DocumentFileName(modRegistry().PersonalTemplatesFolder + "/" + QString::number(user), id);
}

// The name need only contain the word, so "Copy of MergeDocument3.doc" counts too. The cap keeps
// the narrowing to 16 bits from turning negative.
qint16 CountMergeDocuments() {
    Application& app = word();
    qint32 count = 0;
    for (int i = 1; i <= app.documentCount(); ++i) {
        if (app.document(i)->name().toUpper().contains(kMergeDocument)) {
            ++count;
        }
    }
    return qint16(std::min<qint32>(count, 32767));
}

// With documents 1 and 2 open and a closed MERGEDOCUMENT3.DOC in the folder, the search starts at
// 3, finds it taken and gives 4. Nothing is reserved: the name counts as taken only once the
// document is saved.
QString NextMergeDocumentName() {
    Application& app = word();
    const QString folder = mergeFolder();
    QStringList taken;
    for (const QString& file : QDir(folder).entryList(QDir::Files)) {
        taken.append(file.toUpper());
    }
    for (int i = 1; i <= app.documentCount(); ++i) {
        taken.append(app.document(i)->name().toUpper());
    }
    int n = CountMergeDocuments() + 1;
    while (taken.contains(kMergeDocument + QString::number(n) + ".DOC")) {
        ++n;
    }
    return DocumentFileName(folder, kMergeDocument + QString::number(n), true);
}

void NewDocumentFromTemplate(qint32& templateNumber, qint32 chosenTemplateId) {
    // Set before anything can throw, so the caller has the chosen number even when opening fails.
    templateNumber = chosenTemplateId;
    Application& app = word();
    const QString templatePath = TemplateFileName(templateNumber);
    Document* document = app.openDocument(templatePath);
    const QString target = NextMergeDocumentName();
    try {
        document->saveAs(target);
    } catch (const DocumentError&) {
        // The template must not stay open under its own name, where typing would end up
        // in the template.
        app.closeDocument(document, Application::DoNotSaveChanges);
        throw;
    }
    // Both records must be set before the call, even for a letter without a contact or company; an
    // id of 0 then stands for the empty record.
    const records::Duruduz& contact = *publieken().CurrentContact;
    const records::Company& company = *publieken().CurrentCompany;
    // IsDocumentFiled takes a document without this property as filed, so a new letter has to
    // carry it.
    document->setCustomProperty({kFiled, PropertyType::String, QStringLiteral("No"), false});
    document->setCustomProperty({kContactIdProperty, PropertyType::Number, contact.Contact_Id(), false});
    document->setCustomProperty({kSentAsEmail, PropertyType::String, QStringLiteral("No"), false});
    // The replacements start at the selection and do not wrap round, so the cursor must be at the
    // top before each merge.
    document->selection().homeKey();
    MergeContactFields(contact.Contact_Id() == 0, contact);
    document->selection().homeKey();
    MergeCompanyFields(company.lng_Company_Id() == 0, company);
    // Must follow both merges: placeholder marks inside inserted values stay guarded until here,
    // so that a company key cannot match text from a contact value.
    FinishMerge();
    document->setCustomProperty({kCompanyIdProperty, PropertyType::Number, company.lng_Company_Id(), false});
    for (const QString& name : document->bookmarkNames()) {
        if (name == kStartTyping) {
            const auto range = document->bookmarkRange(name);
            document->selection().setRange(range->start, range->end);
        }
    }
    document->setViewType(Document::kViewPrintLayout);
}

// Documents are numbered from 1. The changed ones are collected first, so that one question covers
// them all.
bool CloseAllDocuments() {
    Application& app = word();
    QStringList changed;
    for (int i = 1; i <= app.documentCount(); ++i) {
        if (!app.document(i)->saved()) {
            changed.append(app.document(i)->fullName());
        }
    }
    if (!changed.isEmpty()) {
        qint32 style = 256;
        // Text after the ids: the changed documents, then the question itself.
        if (!AskQuestion(style, 170, 0, 0, 0, changed.join("\r\n") + "\r\n" + LoadResString(171), true)) {
            return false;
        }
    }
    while (app.documentCount() > 0) {
        try {
            // Closes from the last one down and asks for the count anew each time. Changes are
            // dropped here, as the question above has already been answered.
            app.closeDocument(app.document(app.documentCount()), Application::DoNotSaveChanges);
        } catch (const DocumentError&) {
            break;  // nothing else to close
        }
    }
    return true;
}

}  // namespace addin::office
