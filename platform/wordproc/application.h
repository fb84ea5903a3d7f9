#pragma once
// The word processor's object model as the add-in sees it: the application with its
// caption, its command line and its command bars. Later parts of the add-in add to it.
//
// The host makes these objects and hands them to the add-ins. Their operations are
// virtual, like the interfaces of the original object model, so that an add-in's call
// always runs the host's code: a button an add-in adds is made by the host and stays
// valid after the add-in's library is unloaded.

#include "platform/wordproc/document.h"

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

namespace platform::dde {
class Client;
class Clock;
}  // namespace platform::dde

namespace platform::wordproc {

// A control of a command bar. Only plain buttons (control type 1) exist here.
class CommandBarButton : public QObject {
    Q_OBJECT
public:
    static constexpr int kTypeButton = 1;

    explicit CommandBarButton(bool temporary, QObject* parent = nullptr);
    ~CommandBarButton() override;

    virtual QString caption() const { return caption_; }
    virtual void setCaption(const QString& caption);
    virtual QString tag() const { return tag_; }
    virtual void setTag(const QString& tag);
    virtual int style() const { return style_; }
    virtual void setStyle(int style);
    virtual int faceId() const { return faceId_; }
    virtual void setFaceId(int face);
    virtual bool visible() const { return visible_; }
    virtual void setVisible(bool visible);
    // A disabled button shows greyed and its click does nothing.
    virtual bool enabled() const { return enabled_; }
    virtual void setEnabled(bool enabled);
    virtual bool temporary() const { return temporary_; }

    // What a click on the button does: raises clicked() when the button is enabled.
    virtual void execute();

signals:
    void clicked(platform::wordproc::CommandBarButton* button);
    void changed();

private:
    QString caption_;
    QString tag_;
    int style_ = 0;
    int faceId_ = 0;
    bool visible_ = true;
    bool enabled_ = true;
    bool temporary_ = false;
};

// One command bar (the host has "Menu Bar") and its controls, in order.
class CommandBar : public QObject {
    Q_OBJECT
public:
    explicit CommandBar(const QString& name, QObject* parent = nullptr);
    ~CommandBar() override;

    virtual QString name() const { return name_; }
    virtual int count() const { return int(controls_.size()); }
    // 1-based, as the controls collection counts.
    virtual CommandBarButton* control(int index) const;
    // Adds a control of the given type before the 1-based position (at the end when
    // before is 0 or beyond the end). Only type 1 (a button) is known; others give nothing.
    virtual CommandBarButton* add(int type, int before = 0, bool temporary = false);
    // The first control with this tag, or nothing.
    virtual CommandBarButton* findControl(const QString& tag) const;
    // The controls collection's look-up by caption (case as stored), or nothing.
    virtual CommandBarButton* controlByCaption(const QString& caption) const;
    // Deletes the control; false when it is not on this bar.
    virtual bool remove(CommandBarButton* control);
    // Deletes the temporary controls, as the word processor does when it ends.
    virtual void removeTemporary();

    // Where the host shows a control on the screen, in pixels: set by the host window,
    // asked by add-ins that drop a list down under their button. Empty when the control
    // is not shown (or no window shows the bar).
    using Locator = std::function<QRect(const CommandBarButton& control)>;
    void setLocator(Locator locator) { locator_ = std::move(locator); }
    virtual QRect screenRect(const CommandBarButton& control) const;

signals:
    void changed();

private:
    Locator locator_;
    QString name_;
    std::vector<QPointer<CommandBarButton>> controls_;
};

class Application : public QObject {
    Q_OBJECT
public:
    explicit Application(QStringList commandLine = {}, QObject* parent = nullptr);
    ~Application() override;

    virtual QString caption() const { return caption_; }
    virtual void setCaption(const QString& caption);
    // The text the window's status bar shows (the object model's StatusBar property).
    virtual QString statusBar() const { return statusBar_; }
    virtual void setStatusBar(const QString& text);
    // The host's whole command line, program first.
    virtual QStringList commandLine() const { return commandLine_; }
    // The command bar of that name (compared without regard to case), or nothing.
    virtual CommandBar* commandBar(const QString& name) const;
    virtual CommandBar* menuBar() const { return menuBar_; }

    // The documents collection. Opening a file that is open already activates it; the
    // opened document becomes the active one. Failures raise DocumentError.
    enum SaveChanges { DoNotSaveChanges = 0, SaveChangesYes = -1, PromptToSaveChanges = -2 };
    virtual Document* openDocument(const QString& path, bool readOnly = false);
    // Opens a copy of a document read before (Document::copy) as openDocument opens its
    // file, without reading the file again: always a new document, also when one of
    // that name is open.
    virtual Document* openCopy(const Document& original);
    virtual int documentCount() const { return int(documents_.size()); }
    // 1-based, as the collection counts; nothing when out of range.
    virtual Document* document(int index) const;
    virtual Document* activeDocument() const;
    virtual void activate(Document* document);
    // Closes the document, saving it first when asked; a failed save raises and leaves
    // it open. documentBeforeClose comes first; a handler that cancels keeps it open.
    // PromptToSaveChanges asks, after the event, about a document still unsaved: Yes
    // saves, No drops the changes, Cancel keeps it open.
    virtual void closeDocument(Document* document, SaveChanges save = DoNotSaveChanges);
    // A new empty document "Document<n>", made the active one (the collection's Add).
    virtual Document* addDocument();
    // A document made in memory, added as a new document under its own name and made the
    // active one, as addDocument adds an empty one.
    virtual Document* addDocument(std::unique_ptr<Document> document);
    // The word processor ends: each open document is closed (its documentBeforeClose
    // first, unsaved changes dropped), then applicationQuit is raised. False, with the
    // remaining documents open and no applicationQuit, when a handler cancelled a close.
    virtual bool quit(SaveChanges save = DoNotSaveChanges);
    // The active document's selection; raises DocumentError when no document is open.
    virtual Selection& selection() const;

    // Prints the document (the active one when none is given) through the print
    // handler the host window installs; without a handler or a document it raises
    // DocumentError. Background printing is the only kind here: the call returns when
    // the job has been handed to the printer.
    virtual void printOut(Document* document = nullptr);
    using PrintHandler = std::function<void(Document& document)>;
    void setPrintHandler(PrintHandler handler) { printHandler_ = std::move(handler); }

    // DDE conversations the application's macro calls open (channels are this
    // application's); failures raise platform::dde::Error.
    virtual int ddeInitiate(const QString& service, const QString& topic);
    virtual void ddeExecute(int channel, const QString& command);
    virtual void ddePoke(int channel, const QString& item, const QString& data);
    virtual void ddeTerminate(int channel);
    virtual void ddeTerminateAll();
    // Tests answer quickly: the time-out and clock of later conversations.
    void setDdeTimeout(int ms, const dde::Clock* clock = nullptr);

signals:
    void captionChanged(const QString& caption);
    void statusBarChanged(const QString& text);
    void documentsChanged();
    // The application events, raised synchronously on the thread that caused them.
    // Handlers may open and close documents. Before every close, whoever closes: a
    // handler may set *cancel to keep the document open.
    void documentBeforeClose(platform::wordproc::Document* document, bool* cancel);
    void documentOpen(platform::wordproc::Document* document);
    void newDocument(platform::wordproc::Document* document);
    void windowActivate(platform::wordproc::Document* document);
    void applicationQuit();

private:
    dde::Client& ddeClient();
    bool isOpen(const Document* document) const;
    Document* opened(std::unique_ptr<Document> document, bool readOnly);

    QString caption_;
    QString statusBar_;
    QStringList commandLine_;
    CommandBar* menuBar_;
    std::vector<std::unique_ptr<Document>> documents_;
    Document* active_ = nullptr;
    int untitledCount_ = 0;
    std::vector<Document*> closing_;  // documents whose documentBeforeClose is running
    std::unique_ptr<dde::Client> dde_;
    PrintHandler printHandler_;
    int ddeTimeoutMs_ = 5000;
    const dde::Clock* ddeClock_ = nullptr;
};

}  // namespace platform::wordproc
