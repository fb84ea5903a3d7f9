#pragma once
// What the main window needs of the widget that shows the open book's pages. The frame
// set implements it once it is on the window; until then `PlainBookView` shows which
// page is current.

#include <QLabel>
#include <functional>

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

class PlainBookView final : public QLabel, public BookView {
public:
    PlainBookView();
    QWidget* widget() override { return this; }
    void setBook(engine::TAEHset* set) override { set_ = set; }
    void clear() override;
    int mainPage() const override { return page_; }
    void setMainPage(int page) override;
    void showCover() override;
    void showContents() override;
    void setReadOnly(bool) override {}

private:
    engine::TAEHset* set_ = nullptr;
    int page_ = -1;
};

}  // namespace readerapp
