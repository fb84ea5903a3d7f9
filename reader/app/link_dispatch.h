#pragma once
// What a clicked link does. The dispatcher reads the link's document object and answers
// the action for the window to carry out; program links and addresses it starts or opens
// itself through the shell.

#include "reader/app/shell.h"

#include <QString>

namespace engine {
class TAEHoggetto;
class TAEHtesto;
class TAEHset;
}  // namespace engine

namespace readerapp {

// Which control raised the link.
enum class LinkSource { TextBox, PageControl, Zone, FrameSet, PageWindow, Other };

struct LinkEvent {
    LinkSource source = LinkSource::TextBox;
    engine::TAEHoggetto* link = nullptr;          // the link's document object
    engine::TAEHtesto* containingText = nullptr;  // the text that holds the link
    bool boxKnown = false;                        // a text box raised it or holds the control
    int boxPage = -1;                             // the page of that box
    quint64 boxId = 0;                            // that box's id in the view, 0 none
    QString frameBook;                            // the book of the frame set that raised it
    bool inMainWindow = true;
    bool readOnly = true;  // the frame set is read-only
    int anchor = -1;       // given with the link; -1: none
};

struct LinkAction {
    enum class Type {
        None,
        ShowPage,           // page in the book open now (in the raising frame, else main)
        OpenBook,           // file
        FollowBookLink,     // text: a "vexo:" link
        ShowInBoxFrame,     // target page in the frame that holds the box's page
        ShowInNamedFrame,   // name: a frame or secondary window, else a new window
        ShowInNamedWindow,  // name: a secondary window of that name
        ShowInNewWindow,
        ShowPopup,
        ScrollMain,  // anchor on the main frame set's page
        HideMain,
        CloseWindow,  // name
        KeywordSearch,
        ShowEmbeddedFile,  // object
        SetMainPage,       // page
    };
    Type type = Type::None;
    QString file;
    QString text;
    QString name;
    int page = -1;
    int anchor = -1;
    bool frameFlag = false;
    engine::TAEHoggetto* object = nullptr;
};

class LinkDispatcher {
public:
    LinkDispatcher(engine::TAEHset& set, Shell& shell) : set_(set), shell_(shell) {}
    LinkAction Dispatch(const LinkEvent& event);

private:
    LinkAction DispatchObject(const LinkEvent& event, engine::TAEHoggetto* link, int depth);
    LinkAction Action(const LinkEvent& event, engine::TAEHoggetto* link, int depth);
    void ProgramLink(const QString& text, engine::TAEHoggetto* link);
    QString WriteParams(const QString& name, engine::TAEHoggetto* link);

    engine::TAEHset& set_;
    Shell& shell_;
};

}  // namespace readerapp
