#pragma once
// `TMyyFloating`: an independent frame, a nested frame set that shows another page of the
// book inside the page. A frame that would show its own page or a page that encloses it,
// or that lies deeper than eight frames, stays empty.

#include "reader/render/objects/visual.h"

#include <functional>

namespace render {

class TMyyFloating;

// Makes the nested frame set showing `page` inside `frame` (its parent); registered by
// the frame set. Without one an independent frame stays empty.
using FloatingFrameMaker = std::function<QWidget*(TMyyFloating& frame, qint32 page, bool autoJump)>;
void SetFloatingFrameMaker(FloatingFrameMaker maker);

class TMyyFloating : public TMyyVisual {
    Q_OBJECT
public:
    static constexpr int MaxNesting = 8;

    explicit TMyyFloating(QWidget* parent = nullptr);
    void RefreshObject() override;
    void ApplyObject() override;
    void SetAvailableWidth(int width) override;

    qint32 ShownPage() const { return page_; }
    bool AutoJump() const { return autoJump_; }
    QWidget* Nested() const { return nested_; }
    // How many independent frames hold this one.
    int Nesting() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    bool ShowsEnclosingPage() const;
    qint32 page_ = -1;
    bool autoJump_ = false;
    bool registered_ = false;
    QWidget* nested_ = nullptr;
};

}  // namespace render
