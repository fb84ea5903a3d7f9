/*
 * Models the word processor for its add-ins: a menu bar of buttons, the open documents, and a DDE
 * client made on demand. The application owns the documents: openDocument, openCopy and
 * addDocument append to documents_, make the newcomer active and then signal, while closeDocument
 * asks the handlers, then the user, saves if wanted, and removes. Handlers may open or close
 * documents themselves, so closeDocument and quit check again what is still open after they have
 * run. Document and control indexes start at 1.
 */
#include "platform/wordproc/application.h"

#include "platform/dde/client.h"
#include "platform/dialogs/dialogs.h"

#include <QFileInfo>
#include <algorithm>

namespace platform::wordproc {

CommandBarButton::CommandBarButton(bool temporary, QObject* parent) : QObject(parent), temporary_(temporary) {}
CommandBarButton::~CommandBarButton() = default;

// Like the setters below, signals without comparing old and new, so setting the same value twice
// emits changed twice.
void CommandBarButton::setCaption(const QString& caption) {
    caption_ = caption;
    emit changed();
}
void CommandBarButton::setTag(const QString& tag) {
    tag_ = tag;
    emit changed();
}
void CommandBarButton::setStyle(int style) {
    style_ = style;
    emit changed();
}
void CommandBarButton::setFaceId(int face) {
    faceId_ = face;
    emit changed();
}
void CommandBarButton::setVisible(bool visible) {
    visible_ = visible;
    emit changed();
}
void CommandBarButton::setEnabled(bool enabled) {
    enabled_ = enabled;
    emit changed();
}
void CommandBarButton::execute() {
    if (enabled_) {
        emit clicked(this);
    }
}

CommandBar::CommandBar(const QString& name, QObject* parent) : QObject(parent), name_(name) {}
CommandBar::~CommandBar() = default;

QRect CommandBar::screenRect(const CommandBarButton& control) const {
    return locator_ ? locator_(control) : QRect();
}

CommandBarButton* CommandBar::control(int index) const {
    if (index < 1 || index > count()) {
        return nullptr;
    }
    return controls_[size_t(index - 1)];
}

// `before` counts from 1: with three controls, 2 inserts at offset 1, while 0 or 4 appends. Only
// buttons can be made; another type gives null.
CommandBarButton* CommandBar::add(int type, int before, bool temporary) {
    if (type != CommandBarButton::kTypeButton) {
        return nullptr;
    }
    auto* button = new CommandBarButton(temporary, this);
    connect(button, &CommandBarButton::changed, this, &CommandBar::changed);
    const auto at = (before >= 1 && before <= count()) ? controls_.begin() + (before - 1) : controls_.end();
    controls_.insert(at, button);
    emit changed();
    return button;
}

CommandBarButton* CommandBar::findControl(const QString& tag) const {
    for (const auto& c : controls_) {
        if (c && c->tag() == tag) {
            return c;
        }
    }
    return nullptr;
}

CommandBarButton* CommandBar::controlByCaption(const QString& caption) const {
    for (const auto& c : controls_) {
        if (c && c->caption() == caption) {
            return c;
        }
    }
    return nullptr;
}

// Deletes only a control found in this bar, and takes it out of the list first, so handlers of
// changed never meet it there.
bool CommandBar::remove(CommandBarButton* control) {
    const auto it = std::find(controls_.begin(), controls_.end(), control);
    if (!control || it == controls_.end()) {
        return false;
    }
    controls_.erase(it);
    delete control;
    emit changed();
    return true;
}

void CommandBar::removeTemporary() {
    // Collected first, because remove erases from controls_ and would invalidate the iterators of
    // a loop over it.
    std::vector<CommandBarButton*> doomed;
    for (const auto& c : controls_) {
        if (c && c->temporary()) {
            doomed.push_back(c);
        }
    }
    for (CommandBarButton* c : doomed) {
        remove(c);
    }
}

Application::Application(QStringList commandLine, QObject* parent)
    : QObject(parent), commandLine_(std::move(commandLine)), menuBar_(new CommandBar("Menu Bar", this)) {}
Application::~Application() = default;

void Application::setCaption(const QString& caption) {
    caption_ = caption;
    emit captionChanged(caption);
}

void Application::setStatusBar(const QString& text) {
    statusBar_ = text;
    emit statusBarChanged(text);
}

CommandBar* Application::commandBar(const QString& name) const {
    return name.compare(menuBar_->name(), Qt::CaseInsensitive) == 0 ? menuBar_ : nullptr;
}

// When a document with the same absolute path is open already, it is activated and returned, and
// readOnly has no effect on it.
Document* Application::openDocument(const QString& path, bool readOnly) {
    const QString full = QFileInfo(path).absoluteFilePath();
    for (const auto& open : documents_) {
        if (open->fullName() == full) {
            activate(open.get());
            return open.get();
        }
    }
    return opened(Document::open(full), readOnly);
}

Document* Application::openCopy(const Document& original) {
    return opened(original.copy(), false);
}

Document* Application::opened(std::unique_ptr<Document> opening, bool readOnly) {
    documents_.push_back(std::move(opening));
    // The list holds owning pointers, so this address stays valid when the vector grows because
    // handlers open more documents.
    Document* document = documents_.back().get();
    document->setReadOnly(readOnly);
    connect(document, &Document::changed, this, &Application::documentsChanged);
    active_ = document;
    emit documentsChanged();
    emit documentOpen(document);
    return document;
}

Document* Application::addDocument() {
    // The counter only rises here, so closing a document does not free its number.
    const QString name = QStringLiteral("Document") + QString::number(++untitledCount_);
    return addDocument(Document::fromPackage(Document::packageWithBody(QStringLiteral("<w:p/>")), name));
}

Document* Application::addDocument(std::unique_ptr<Document> made) {
    documents_.push_back(std::move(made));
    Document* document = documents_.back().get();
    connect(document, &Document::changed, this, &Application::documentsChanged);
    active_ = document;
    emit documentsChanged();
    emit newDocument(document);
    return document;
}

// Closes the documents one by one and stops at the first that stays open; the earlier ones are
// closed by then, and applicationQuit is not sent.
bool Application::quit(SaveChanges save) {
    // A handler may close or open documents while we walk: walk a snapshot and skip
    // what is gone already.
    std::vector<QPointer<Document>> snapshot;
    for (const auto& open : documents_) snapshot.emplace_back(open.get());
    for (const QPointer<Document>& document : snapshot) {
        if (!document || !isOpen(document)) continue;
        closeDocument(document, save);
        if (document && isOpen(document)) return false;
    }
    emit applicationQuit();
    return true;
}

// Compares addresses without reading through the pointer, so it can be asked about a document that
// was deleted meanwhile.
bool Application::isOpen(const Document* document) const {
    return std::any_of(documents_.begin(), documents_.end(),
                       [&](const std::unique_ptr<Document>& d) { return d.get() == document; });
}

Document* Application::document(int index) const {
    if (index < 1 || index > documentCount()) {
        return nullptr;
    }
    return documents_[size_t(index - 1)].get();
}

Document* Application::activeDocument() const {
    return active_;
}

// documentsChanged is sent on every call, windowActivate only when a different document, not null,
// becomes active.
void Application::activate(Document* document) {
    const bool changed = active_ != document;
    active_ = document;
    emit documentsChanged();
    if (changed && document) emit windowActivate(document);
}

void Application::closeDocument(Document* document, SaveChanges save) {
    if (!isOpen(document)) {
        throw DocumentError(QStringLiteral("the document is not open"));
    }
    const QPointer<Document> guard(document);
    // A handler that closes the document it is told about closes it without a second
    // event.
    if (std::find(closing_.begin(), closing_.end(), document) == closing_.end()) {
        closing_.push_back(document);
        bool cancel = false;
        try {
            emit documentBeforeClose(document, &cancel);
        } catch (...) {
            // Without this, a later close of the same document would skip its event. The entry is
            // searched again because nested closes may have changed the vector.
            closing_.erase(std::find(closing_.begin(), closing_.end(), document));
            throw;
        }
        closing_.erase(std::find(closing_.begin(), closing_.end(), document));
        if (cancel || !guard || !isOpen(document)) {
            return;  // kept open, or a handler closed it already
        }
    }
    // Searched only after the event, since handlers may have added or removed documents and moved
    // the entries.
    const auto it = std::find_if(documents_.begin(), documents_.end(),
                                 [&](const std::unique_ptr<Document>& d) { return d.get() == document; });
    // Cancel leaves the document open, Yes turns the request into a save, and any other answer
    // goes on to close without saving.
    if (save == PromptToSaveChanges && !document->saved()) {
        const dialogs::Button answer =
            dialogs::question(caption_.isEmpty() ? QStringLiteral("Word Processor") : caption_,
                              QStringLiteral("Do you want to save the changes to %1?").arg(document->name()), true);
        if (answer == dialogs::Button::Cancel) return;
        if (answer == dialogs::Button::Yes) save = SaveChangesYes;
    }
    // Saving comes before removal, so an exception from save leaves the document open.
    if (save == SaveChangesYes && !document->saved()) {
        document->save();
    }
    // Moved out before erasing, so the document still exists while documentsChanged runs, though
    // isOpen already denies it; it is destroyed on return.
    std::unique_ptr<Document> closing = std::move(*it);
    documents_.erase(it);
    if (active_ == document) {
        // The last document in the list takes over, whichever was active earlier, and
        // windowActivate is not sent.
        active_ = documents_.empty() ? nullptr : documents_.back().get();
    }
    emit documentsChanged();
}

void Application::printOut(Document* document) {
    // Null means the active document; with none open, or no print handler set, the call throws.
    if (!document) document = active_;
    if (!document) throw DocumentError(QStringLiteral("no document is open to be printed"));
    if (!printHandler_) throw DocumentError(QStringLiteral("%1: no printer is set up").arg(document->name()));
    printHandler_(*document);
}

Selection& Application::selection() const {
    if (!active_) {
        throw DocumentError(QStringLiteral("no document is open"));
    }
    return active_->selection();
}

// Builds the client at the first DDE call, with the timeout and clock set by then. The dde methods
// below all go through here, so even ddeTerminateAll makes a client when there is none.
dde::Client& Application::ddeClient() {
    if (!dde_) {
        dde_ = ddeClock_ ? std::make_unique<dde::Client>(ddeTimeoutMs_, *ddeClock_)
                         : std::make_unique<dde::Client>(ddeTimeoutMs_);
    }
    return *dde_;
}

// Drops the current client, so the new settings apply from the next DDE call. The clock is kept as
// a pointer and must still exist when that client is made.
void Application::setDdeTimeout(int ms, const dde::Clock* clock) {
    ddeTimeoutMs_ = ms;
    ddeClock_ = clock;
    dde_.reset();
}

int Application::ddeInitiate(const QString& service, const QString& topic) {
    return ddeClient().initiate(service, topic);
}
void Application::ddeExecute(int channel, const QString& command) {
    ddeClient().execute(channel, command);
}
void Application::ddePoke(int channel, const QString& item, const QString& data) {
    ddeClient().poke(channel, item, data);
}
void Application::ddeTerminate(int channel) {
    ddeClient().terminate(channel);
}
void Application::ddeTerminateAll() {
    ddeClient().terminateAll();
}

}  // namespace platform::wordproc
