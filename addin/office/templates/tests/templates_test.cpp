// Letters from templates on real documents: which keys a template lists, a letter made
// for the active contact and company, the names merge documents get, refused saves and
// damaged templates; LibreOffice and python-docx read the letters back.
#include "addin/core/records/company.h"
#include "addin/core/records/duruduz.h"
#include "addin/core/state/state.h"
#include "addin/office/templates/documents.h"
#include "addin/office/templates/template_fields.h"
#include "platform/testsupport/test_env.h"
#include "platform/wordproc/application.h"
#include "platform/wordproc/testing/docx_readers.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace addin;
using namespace addin::office;
using platform::dialogs::Button;
using platform::dialogs::Kind;
using platform::wordproc::Application;
using platform::wordproc::CustomProperty;
using platform::wordproc::Document;
using platform::wordproc::DocumentError;
using platform::wordproc::Package;
using platform::wordproc::PropertyType;
using platform::wordproc::TextRange;

namespace {

// The text goes into the XML as it stands, so a caller must pass it already escaped (no bare & or
// <). xml:space keeps the blanks at its ends, which Word XML readers may otherwise drop.
QString para(const QString& text) {
    return "<w:p><w:r><w:t xml:space=\"preserve\">" + text + "</w:t></w:r></w:p>";
}

// A file that can't be opened gives the same empty array as an empty file, so a comparison of two
// reads says something only about a file known to exist.
QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every test gets its own folder and its own records and word processor, reached by the add-in
// through the global state. The tests change contact_ and company_ after SetUp, and the routines
// see the change because the state shares the same objects.
class TemplatesTest : public ::testing::Test {
protected:
    void SetUp() override {
        resetState();
        // The folder carries the test's name because the next free merge document number depends
        // on which files already lie in the folder; letters of another test would shift it.
        root_ = testsupport::scratchDir() + "/" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        QDir().mkpath(root_);
        ModRegistry& reg = modRegistry();
        reg.CorporateTemplatesFolder = root_ + "/Corporate/Templates";
        reg.PersonalTemplatesFolder = root_ + "/Personal/Templates";
        reg.UserDocumentsFolder = root_ + "/Personal/Documents";
        // User 3 is why the paths below end in "/3". With -1, as in TemplateAndMergeDocumentNames,
        // templates come from the corporate folder and letters go to the documents folder itself.
        publieken().CurrentUserId = 3;
        publieken().WordApp = &app_;
        contact_ = std::make_shared<records::Duruduz>();
        company_ = std::make_shared<records::Company>();
        publieken().CurrentContact = contact_;
        publieken().CurrentCompany = company_;
        // Both folders must exist before a test begins: writeTemplate saves into the first, and
        // tests write letters straight into the second.
        QDir().mkpath(reg.PersonalTemplatesFolder + "/3");
        QDir().mkpath(reg.UserDocumentsFolder + "/3");
    }
    // Runs before the fixture's members are destroyed, so the state lets go of the pointer to app_
    // while app_ still exists.
    void TearDown() override { resetState(); }

    // Writes template `id` of user 3 with the given body and "Db " keys.
    QString writeTemplate(qint32 id, const QString& body, const QStringList& keys) {
        auto document = Document::fromPackage(Document::packageWithBody(body), "template");
        document->setCustomProperty({kTemplateNumber, PropertyType::Number, id, false});
        for (const QString& key : keys) {
            // The value is empty on purpose: a key counts as listed because its property exists,
            // not because of what the property holds.
            document->setCustomProperty({kPropertyPrefix + key, PropertyType::String, QString(), false});
        }
        // The path follows CurrentUserId, so call this while the user is still 3; otherwise the
        // template lands outside the folder SetUp made.
        const QString path = TemplateFileName(id);
        document->saveAs(path);
        return path;
    }

    // Each value strains a different part of the merge: XML special characters, a character
    // outside the basic plane (two QChars), a line break, text that looks like a placeholder, and
    // an empty string. The ids are set as well, since a record left without one is treated as
    // empty.
    void fillRecords() {
        contact_->setContact_Id(12);
        contact_->setStrLastName("O'Brien & <Sons>");
        contact_->setStrFirstName("Ana\U0001F600");
        contact_->setStrAttentionOf("first line\nsecond line");
        // cName is a key the same letter merges, so searching inserted values again would turn
        // this into "Acme".
        contact_->setStrFunction(kPlaceholderOpen + "cName" + kPlaceholderClose);  // must stay text
        contact_->setStrEmail("");
        company_->setLng_Company_Id(5);
        company_->setStrBedrijfsnaam("Acme");
    }

    Application app_;
    QString root_;
    std::shared_ptr<records::Duruduz> contact_;
    std::shared_ptr<records::Company> company_;
};

// «cName» is split over three runs, with a spelling mark between them and one run in bold, so a
// search within single runs would miss it. The empty StartTyping bookmark stands right after it,
// so its position shifts when the placeholders before it change length.
const QString kLetterBody =
    para("Dear \u00AB1stName\u00BB \u00ABlName\u00BB,") + para("Attn: \u00ABAttn\u00BB") +
    para("Role: \u00ABFunct\u00BB") + para("Mail: [\u00ABEmail\u00BB] Fax: \u00ABFax\u00BB") +
    "<w:p><w:r><w:t xml:space=\"preserve\">At \u00ABc</w:t></w:r><w:proofErr w:type=\"spellStart\"/><w:r><w:rPr><w:b/>"
    "</w:rPr><w:t>Na</w:t></w:r><w:r><w:t xml:space=\"preserve\">me\u00BB, </w:t></w:r>"
    "<w:bookmarkStart w:id=\"1\" w:name=\"StartTyping\"/><w:bookmarkEnd w:id=\"1\"/></w:p>" +
    para("Kind regards");

}  // namespace

TEST_F(TemplatesTest, ListTemplateFieldsRenewsOnlyTheKeyProperties) {
    // lName occurs twice but must give one property. "phone" differs from the key "Phone" in its
    // first letter's case, so it must give none.
    Package package = Document::packageWithBody(para("\u00ABlName\u00BB and \u00ABlName\u00BB") +
                                                para("at \u00ABcName\u00BB; \u00ABphone\u00BB is not a key"));
    package.setPart("word/header1.xml", "<w:hdr><w:p><w:r><w:t>\u00ABFax\u00BB</w:t></w:r></w:p></w:hdr>");
    const QString path = root_ + "/t.doc";
    // The package goes through bytes to disk because ListTemplateFields works on the active
    // document, which the test gets by opening a file.
    Package::fromBytes(package.toBytes(), path).saveTo(path);
    Document* document = app_.openDocument(path);
    document->setCustomProperty({kTemplateNumber, PropertyType::Number, 4, false});
    // A leftover from an earlier listing. Fax now stands in the header alone, which isn't
    // searched, so this property must go and not come back.
    document->setCustomProperty({"Db Fax", PropertyType::String, QString(), false});
    // This name starts with "Db " too, so the listing removes it along with the old keys.
    document->setCustomProperty({kIsTemplate, PropertyType::String, "Yes", false});
    document->setCustomProperty({"Reviewer", PropertyType::String, "Kim", false});
    ListTemplateFields();
    QStringList names;
    for (const CustomProperty& property : document->customProperties()) {
        names << property.name;
    }
    // The kept properties come first in their old order, then the found keys in the order of
    // fieldKeys(), where contact keys such as lName precede company keys such as cName.
    EXPECT_EQ(names, (QStringList{kTemplateNumber, "Reviewer", "Db lName", "Db cName"}));
    EXPECT_TRUE(DocumentContainsField("cName"));
    EXPECT_FALSE(DocumentContainsField("Fax"));  // only in the header
}

TEST_F(TemplatesTest, ALetterIsFilledFromTheActiveContactAndCompany) {
    fillRecords();
    // The list differs from the text on purpose: Fax is in the text but not listed, so it stays;
    // Phone is listed but not in the text, so it must do no harm.
    const QString templatePath =
        writeTemplate(7, kLetterBody, {"1stName", "lName", "Attn", "Funct", "Email", "cName", "Phone"});
    const QByteArray templateBytes = readFile(templatePath);
    // A user's last search must not change a merge.
    app_.openDocument(templatePath);
    app_.selection().find().matchWildcards = true;
    app_.selection().find().matchWholeWord = true;
    app_.closeDocument(app_.activeDocument());
    // An unfiled letter from an earlier session keeps its file.
    QFile earlier(modRegistry().UserDocumentsFolder + "/3/mergedocument1.doc");
    // This file isn't a real document and isn't open in app_. Its name on disk, though in lower
    // case, is enough to take number 1, so the letter below becomes MERGEDOCUMENT2.DOC.
    ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
    earlier.write("earlier letter");
    earlier.close();

    qint32 number = 0;
    NewDocumentFromTemplate(number, 7);
    EXPECT_EQ(number, 7);
    Document* letter = app_.activeDocument();
    ASSERT_NE(letter, nullptr);
    const QString letterPath = modRegistry().UserDocumentsFolder + "/3/MERGEDOCUMENT2.DOC";
    EXPECT_EQ(letter->fullName(), QFileInfo(letterPath).absoluteFilePath());
    EXPECT_EQ(readFile(templatePath), templateBytes);
    EXPECT_EQ(readFile(earlier.fileName()), "earlier letter");
    // In content(), \r ends a paragraph and \v is a line break within one, so the contact's "first
    // line\nsecond line" stays in a single paragraph. The empty e-mail address leaves "[]".
    const QString expected = QStringLiteral(
        "Dear Ana\U0001F600 O'Brien & <Sons>,\rAttn: first line\vsecond line\r"
        "Role: \u00ABcName\u00BB\rMail: [] Fax: \u00ABFax\u00BB\rAt Acme, \rKind regards\r");
    EXPECT_EQ(letter->content(), expected);
    const TextRange startTyping = *letter->bookmarkRange(kStartTyping);
    EXPECT_EQ(letter->selection().range(), startTyping);
    // The text before the bookmark is cut at its last \r, leaving the start of the bookmark's own
    // paragraph. "At Acme, " shows that the bookmark moved along with the replaced text.
    EXPECT_EQ(letter->content().left(startTyping.start).section('\r', -1), "At Acme, ");
    EXPECT_EQ(letter->viewType(), Document::kViewPrintLayout);
    EXPECT_EQ(letter->customPropertyValue(kFiled).toString(), "No");
    EXPECT_EQ(letter->customPropertyValue(kSentAsEmail).toString(), "No");
    EXPECT_EQ(letter->customPropertyValue(kContactIdProperty).toInt(), 12);
    EXPECT_EQ(letter->customPropertyValue(kCompanyIdProperty).toInt(), 5);
    EXPECT_EQ(letter->customPropertyValue(kTemplateNumber).toInt(), 7);
    // "Db Filed" is present with the value "No"; its presence alone makes the answer false.
    EXPECT_FALSE(IsDocumentFiled(*letter));
    EXPECT_FALSE(IsTemplateDocument(*letter));
    // The readers below open the file from disk, so the letter must be saved first.
    letter->save();

    // Programs we did not write read the letter.
    const auto reading = platform::wordproc::testing::readWithPythonDocx(letterPath);
    ASSERT_TRUE(reading.error.isEmpty()) << reading.error.toStdString();
    EXPECT_EQ(reading.paragraphs.value(0), "Dear Ana\U0001F600 O'Brien & <Sons>,");
    EXPECT_EQ(reading.paragraphs.value(4), "At Acme, ");
    EXPECT_EQ(reading.bookmarks, QStringList{kStartTyping});
    EXPECT_EQ(reading.properties.value(kContactIdProperty), "12");
    EXPECT_EQ(reading.properties.value(kFiled), "No");
    // The template states no paper; the letter does (A4 in this locale), so that another
    // word processor lays it out on the pages the add-in prints.
    EXPECT_EQ(reading.pageWidthMm, 210.0);
    EXPECT_EQ(reading.pageHeightMm, 297.0);
    const QString out = root_ + "/odt";
    QDir().mkpath(out);
    const QString converted =
        platform::wordproc::testing::convertWithLibreOffice({letterPath, templatePath}, "odt", out);
    ASSERT_TRUE(converted.isEmpty()) << converted.toStdString();
    const auto meta = platform::wordproc::testing::odfUserProperties(out + "/MERGEDOCUMENT2.odt");
    EXPECT_EQ(meta.value(kCompanyIdProperty), "5");
    EXPECT_EQ(meta.value(kSentAsEmail), "No");
    EXPECT_TRUE(meta.contains("Db lName"));
    // The template is converted along with the letter to show that the merge put its own
    // properties on the letter and not on the template.
    EXPECT_FALSE(platform::wordproc::testing::odfUserProperties(out + "/7.odt").contains(kFiled));
}

TEST_F(TemplatesTest, WithoutActiveRecordsEveryListedPlaceholderGoes) {
    // The contact has a name but its id was never set, so it counts as no contact: «lName» must be
    // removed, not filled with this name. Keys the template doesn't list stay in the text.
    contact_->setStrLastName("stale name of no contact");
    writeTemplate(2, kLetterBody, {"lName", "cName"});
    qint32 number = 0;
    NewDocumentFromTemplate(number, 2);
    Document* letter = app_.activeDocument();
    EXPECT_EQ(letter->content(),
              "Dear \u00AB1stName\u00BB ,\rAttn: \u00ABAttn\u00BB\rRole: \u00ABFunct\u00BB\r"
              "Mail: [\u00ABEmail\u00BB] Fax: \u00ABFax\u00BB\rAt , \rKind regards\r");
    EXPECT_EQ(letter->customPropertyValue(kContactIdProperty).toInt(), 0);
    EXPECT_EQ(letter->customPropertyValue(kCompanyIdProperty).toInt(), 0);
}

TEST_F(TemplatesTest, TemplateAndMergeDocumentNames) {
    EXPECT_EQ(TemplateFileName(7), root_ + "/Personal/Templates/3/7.doc");
    publieken().CurrentUserId = -1;
    EXPECT_EQ(TemplateFileName(7), root_ + "/Corporate/Templates/7.doc");
    EXPECT_EQ(NextMergeDocumentName(), root_ + "/Personal/Documents/MERGEDOCUMENT1.DOC");
    publieken().CurrentUserId = 3;
    const QString docs = root_ + "/Personal/Documents/3/";
    // The second name is in lower case, so both the count of open letters and the choice of the
    // next number must ignore case.
    for (const QString name : {"MERGEDOCUMENT1.DOC", "mergedocument2.doc"}) {
        Document::fromPackage(Document::packageWithBody(para("x")), docs + name)->saveAs(docs + name);
        app_.openDocument(docs + name);
    }
    EXPECT_EQ(CountMergeDocuments(), 2);
    EXPECT_EQ(NextMergeDocumentName(), docs + "MERGEDOCUMENT3.DOC");
    // A closed one is counted no more, but its file keeps its number taken.
    app_.closeDocument(app_.document(1));
    EXPECT_EQ(CountMergeDocuments(), 1);
    EXPECT_EQ(NextMergeDocumentName(), docs + "MERGEDOCUMENT3.DOC");
}

TEST_F(TemplatesTest, BadTemplatesAndRefusedSavesLeaveNothingOpen) {
    const QString templatePath = writeTemplate(9, kLetterBody, {"lName"});
    const QByteArray templateBytes = readFile(templatePath);
    qint32 number = 0;
    try {
        NewDocumentFromTemplate(number, 8);
        ADD_FAILURE() << "a missing template opened";
    } catch (const DocumentError& error) {
        EXPECT_TRUE(error.message().contains("8.doc")) << error.what();
    }
    QFile damaged(TemplateFileName(10));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    // The file begins with the ZIP signature, so a check of the first bytes alone would accept it;
    // the failure has to come from reading the package.
    damaged.write("PK\x03\x04 not really");
    damaged.close();
    EXPECT_THROW(NewDocumentFromTemplate(number, 10), DocumentError);
    EXPECT_EQ(app_.documentCount(), 0);

    // The user's documents folder is taken by a file: nothing can be saved there.
    const QString folder = modRegistry().UserDocumentsFolder + "/3";
    // A file put where the folder was makes saving fail even for a user whose rights override
    // folder permissions. Template 9 had to be written before this and lies in another folder.
    ASSERT_TRUE(QDir(folder).removeRecursively());
    QFile blocker(folder);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    try {
        NewDocumentFromTemplate(number, 9);
        ADD_FAILURE() << "saved into a read-only folder";
    } catch (const DocumentError& error) {
        EXPECT_TRUE(error.message().contains(folder)) << error.what();
    }
    // The template had been opened by the time saving failed, so the unfinished letter must be
    // closed again before the error reaches the caller.
    EXPECT_EQ(app_.documentCount(), 0);
    EXPECT_EQ(readFile(templatePath), templateBytes);
}

TEST_F(TemplatesTest, CloseAllDocumentsAsksBeforeLosingChanges) {
    const QString path = writeTemplate(1, para("\u00ABlName\u00BB"), {"lName"});
    writeTemplate(2, para("b"), {});
    app_.openDocument(path);
    app_.openDocument(TemplateFileName(2));
    EXPECT_TRUE(CloseAllDocuments());  // nothing changed: no question
    EXPECT_EQ(app_.documentCount(), 0);

    app_.openDocument(TemplateFileName(2));
    // Opened last so that it is the active document, the one ReplacePlaceholder changes; template
    // 2 stays unchanged.
    Document* changed = app_.openDocument(path);
    // A variable is needed because ReplacePlaceholder takes the key by reference and rewrites it
    // with its marks.
    QString key = "lName";
    ReplacePlaceholder(key, "Smith", false);
    EXPECT_EQ(key, "\u00ABlName\u00BB");
    {
        // Each script lives in its own block, so the dialogs seen and the answer given belong to
        // one call. The single question must name the changed document and not the unchanged one.
        testsupport::ScriptedDialogs dialogs;
        dialogs.expect(Kind::Question, Button::No);
        EXPECT_FALSE(CloseAllDocuments());
        ASSERT_EQ(dialogs.seen().size(), 1u);
        EXPECT_TRUE(dialogs.seen()[0].text.contains(changed->fullName()));
        EXPECT_FALSE(dialogs.seen()[0].text.contains(TemplateFileName(2)));
    }
    // Answering No keeps both documents open, including the one without changes.
    EXPECT_EQ(app_.documentCount(), 2);
    {
        testsupport::ScriptedDialogs dialogs;
        dialogs.expect(Kind::Question, Button::Yes);
        EXPECT_TRUE(CloseAllDocuments());
    }
    EXPECT_EQ(app_.documentCount(), 0);
}

TEST_F(TemplatesTest, FiledAndTemplateTests) {
    struct Case {
        std::vector<CustomProperty> properties;
        bool filed;
        bool isTemplate;
    };
    // "Db Filed" set to "Yes" still gives false, because the test is whether the property is
    // missing. "Db IsTemplate" is judged by its value, so "No" and a missing property give the
    // same answer.
    const std::vector<Case> cases = {
        {{}, true, false},
        {{{kFiled, PropertyType::String, "No", false}}, false, false},
        {{{kFiled, PropertyType::String, "Yes", false}}, false, false},
        {{{kIsTemplate, PropertyType::String, "Yes", false}}, true, true},
        {{{kIsTemplate, PropertyType::String, "No", false}}, true, false},
    };
    for (const Case& c : cases) {
        // A new document for each case keeps one case's properties from reaching the next.
        auto document = Document::fromPackage(Document::packageWithBody(para("x")), "x.doc");
        for (const CustomProperty& property : c.properties) {
            document->setCustomProperty(property);
        }
        EXPECT_EQ(IsDocumentFiled(*document), c.filed);
        EXPECT_EQ(IsTemplateDocument(*document), c.isTemplate);
    }
}
