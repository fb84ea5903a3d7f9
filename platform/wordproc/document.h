#pragma once
// An open word-processing document: its main text as the word processor's ranges see
// it (each paragraph followed by "\r"; text in field codes, deleted text, text boxes,
// headers, footers and the fallback of alternate content left out; hyperlinks, content
// controls, table cells and field results counted), find and replace on that text,
// bookmarks, the selection and the custom document properties. Everything is kept in
// the package's own XML, so parts and elements we do not know survive a save.

#include "platform/wordproc/docx_package.h"

#include <QObject>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <optional>
#include <vector>

namespace pugi {
class xml_document;
}

namespace platform::wordproc {

struct TextRange {
    int start = 0;
    int end = 0;
    bool operator==(const TextRange&) const = default;
};

// The word processor's custom property types.
enum class PropertyType { Number = 1, Boolean = 2, Date = 3, String = 4, Float = 5 };

struct CustomProperty {
    QString name;
    PropertyType type = PropertyType::String;
    QVariant value;
    bool linkToContent = false;
};

class Document;

// The settings of one search and what it replaces, as a range or the selection keeps
// them between searches.
class Find {
public:
    enum Replace { ReplaceNone = 0, ReplaceOne = 1, ReplaceAll = 2 };
    // Settings alone, for Document::find and replaceAll; executing them raises.
    Find() = default;
    enum Wrap { WrapStop = 0, WrapContinue = 1 };

    QString text;
    QString replacementText;
    int wrap = WrapStop;
    bool format = false;
    bool forward = true;
    bool matchCase = false;
    bool matchWholeWord = false;
    bool matchWildcards = false;

    // A range's search looks inside the range; the selection's goes on after the
    // selection (before it, backwards); replacing all runs from the start of either to
    // the end of the document. Found text selects it (the selection's search) or
    // becomes the range (a range's search). Replacement text is
    // put in literally and never searched again. Wildcard patterns are not supported
    // and raise DocumentError.
    bool execute(Replace replace = ReplaceNone);

private:
    friend class Document;
    friend class Selection;
    Find(Document& document, TextRange* range, bool withinRange)
        : document_(&document), range_(range), withinRange_(withinRange) {}
    Document* document_ = nullptr;
    TextRange* range_ = nullptr;
    bool withinRange_ = false;  // a range's search stays in the range; the selection's goes on
};

class Selection {
public:
    int start() const { return range_.start; }
    int end() const { return range_.end; }
    TextRange range() const { return range_; }
    void setRange(int start, int end);
    // Start of the document (the word processor's HomeKey with the story unit).
    void homeKey() { setRange(0, 0); }
    // The selection's GoTo by line: the start of the first or of the last line (the
    // last paragraph), collapsed.
    enum GoToWhich { GoToFirst = 1, GoToLast = -1 };
    void goToLine(GoToWhich which);
    QString text() const;
    // Typing over the selection (the selection's Text): the text replaces the selected
    // text and is then selected. A selection that crosses a paragraph end, or text that
    // would end a paragraph, raises DocumentError with nothing changed.
    void setText(const QString& text);
    // Collapses the selection to its end (the cursor after what was typed).
    void collapseToEnd() { range_.start = range_.end; }
    Find& find() { return find_; }

private:
    friend class Document;
    explicit Selection(Document& document) : document_(document), find_(document, &range_, false) {}
    Document& document_;
    TextRange range_;
    Find find_;
};

class Document : public QObject {
    Q_OBJECT
public:
    static constexpr int kViewPrintLayout = 3;

    // Opens a file; a missing, damaged or unreadable one raises DocumentError naming it.
    static std::unique_ptr<Document> open(const QString& path);
    static std::unique_ptr<Document> fromPackage(Package package, const QString& fullName);
    // A package holding only a main document part whose body is `bodyXml` (paragraphs
    // and tables in the main document namespace, prefix "w").
    static Package packageWithBody(const QString& bodyXml);
    // A new document holding what this one holds now (text, parts, properties) under the
    // same name, as a file that was just opened: saved, writable, selection at the start.
    // Reading a template once and copying it per letter saves reading the file again.
    std::unique_ptr<Document> copy() const;
    ~Document() override;

    QString fullName() const { return fullName_; }
    QString name() const;
    bool saved() const { return saved_; }
    void setSaved(bool saved) { saved_ = saved; }
    // Saves where the document came from, or under a new name (which it takes on).
    // A failure raises DocumentError and changes neither the file nor the name.
    void save();
    void saveAs(const QString& path);
    // Gives the document back the name it had before a saveAs whose purpose failed (the
    // caller removes the file written under the new name); nothing is written.
    void restoreName(const QString& fullName, bool readOnly);
    // A document opened read-only refuses save() under its own name; saveAs gives it
    // a new name and makes it writable.
    bool readOnly() const { return readOnly_; }
    void setReadOnly(bool readOnly) { readOnly_ = readOnly; }

    // Inserts the main text of the document file `path` (its paragraphs and tables, not
    // its section settings) before the paragraph that holds `position`. Pictures and
    // hyperlinks it refers to come along under new relationship ids; a bookmark whose
    // name this document has already is left out. A missing or damaged file raises
    // DocumentError naming it and changes nothing.
    void insertFile(const QString& path, int position);
    // The same for a document in memory (as it stands, unsaved changes included), so a
    // letter need not be saved and read back to be joined. Inserting a document into
    // itself raises DocumentError.
    void insertDocument(const Document& source, int position);
    // Inserts a paragraph holding a page break (shown as "\f") before the paragraph
    // that holds `position`.
    void insertPageBreak(int position);
    // The package as it would be saved.
    Package package() const;

    // The main text: every paragraph followed by "\r".
    QString content() const;
    int length() const;
    QString text(TextRange range) const;
    // Each paragraph's text with its character formats (bold, italic, underline) as
    // runs, for showing the document.
    struct Run {
        QString text;
        bool bold = false;
        bool italic = false;
        bool underline = false;
    };
    std::vector<std::vector<Run>> formattedParagraphs() const;

    // The whole main text as a range with its own search settings.
    Find& contentFind();
    TextRange contentRange() const { return {0, length()}; }
    Selection& selection() { return *selection_; }

    std::optional<TextRange> find(const QString& text, const Find& options, TextRange within) const;
    // Replaces every match in `within` (inserted text is never searched again) and
    // returns how many were replaced.
    int replaceAll(const QString& text, const QString& replacement, const Find& options, TextRange within);

    // Replaces a range inside one paragraph by text (typing, deleting); the text keeps
    // the format of the run it goes into. False, with nothing changed, for a range that
    // crosses a paragraph end. Line breaks and tabs in the text become break and tab
    // marks.
    bool replaceRange(TextRange range, const QString& text);
    // Ends the paragraph at `position` (Enter): what follows goes into a new paragraph
    // with the same paragraph properties, and the selection to its start. A position at a
    // paragraph's end makes an empty paragraph after it.
    void splitParagraph(int position);

    // Bookmarks in the order their starts appear.
    QStringList bookmarkNames() const;
    std::optional<TextRange> bookmarkRange(const QString& name) const;
    // Adds a bookmark over the range (empty for a place between two characters); a
    // bookmark of that name is replaced. Raises DocumentError for an empty name.
    void addBookmark(const QString& name, TextRange range);
    // Removes the bookmark; false when the document has none of that name.
    bool deleteBookmark(const QString& name);

    std::vector<CustomProperty> customProperties() const;
    std::optional<CustomProperty> customProperty(const QString& name) const;
    // Reading a property the document lacks raises DocumentError.
    QVariant customPropertyValue(const QString& name) const;
    // Adds the property, or sets it when one of that name (any letter case) exists.
    void setCustomProperty(const CustomProperty& property);
    bool deleteCustomProperty(const QString& name);

    // The page size the document states for its body (the body's section settings,
    // w:sectPr/w:pgSz), width and height in twentieths of a point; nothing when it states
    // none, and other word processors then lay it out on a paper of their own choosing.
    std::optional<QSize> pageSize() const;
    // States the page size (section settings made when missing, their other settings
    // kept; a landscape orientation follows the size). Marks the document changed.
    void setPageSize(QSize twips);

    int viewType() const { return viewType_; }
    void setViewType(int type) { viewType_ = type; }

signals:
    void changed();

private:
    friend class Selection;
    struct Impl;
    Document(std::unique_ptr<Impl> impl, const QString& fullName);
    void touch();
    void insertMainText(const Package& source, const pugi::xml_document& sourceMain, const QString& origin,
                        int position);

    std::unique_ptr<Impl> impl_;
    std::unique_ptr<Selection> selection_;
    std::unique_ptr<Find> contentFind_;
    TextRange contentRange_;
    QString fullName_;
    bool saved_ = true;
    bool readOnly_ = false;
    int viewType_ = 1;
};

// The paper of the user's locale (LC_PAPER) in twentieths of a point: US Letter
// (12240 x 15840) where the locale says so, else A4 (11906 x 16838).
QSize localePageSize();
// The same choice from a paper's width and height in millimetres.
QSize pageSizeForPaper(int widthMm, int heightMm);

}  // namespace platform::wordproc
