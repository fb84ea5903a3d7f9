#pragma once
// What the main window needs of the widget that shows the open book's pages: the page
// view now, the frame set once it is on the window.

#include <functional>

class QWidget;

namespace engine {
class TAEHset;
}

namespace readerapp {

class BookView {
public:
    virtual ~BookView() = default;
    virtual QWidget* widget() = 0;
    virtual void setBook(engine::TAEHset* set) = 0;
    // Shows no page.
    virtual void clear() = 0;
    virtual int mainPage() const = 0;  // -1: none
    virtual void setMainPage(int page) = 0;
    virtual void showCover() = 0;
    virtual void showContents() = 0;
    virtual void setReadOnly(bool readOnly) = 0;
    // Called after the main page changed.
    std::function<void()> OnPageChanged;
};

}  // namespace readerapp
