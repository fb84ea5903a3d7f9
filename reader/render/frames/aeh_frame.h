#pragma once
// The frames of a frame set: `TAEHFramePanel`, what frame set and frame share (bar
// thickness and stripes, read-only state, the face drawn when nothing covers it), and
// `TAEHFrame`, one frame. A frame keeps its 58-byte record as stored; its children are
// sized from their records when the frame is laid out (working sizes only: the records
// keep the author's values), placed with a bar after each member of a row or column,
// and re-placed when a bar is dragged. A leaf holds the widget that shows its page.

#include "reader/render/frames/frame_arrange.h"
#include "reader/render/frames/frame_map.h"
#include "reader/render/splitter/no_bg_paint_panel.h"
#include "reader/render/splitter/wzd_split.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <vector>

namespace render::frames {

class TAEHFramePanel : public QWidget {
    Q_OBJECT

public:
    explicit TAEHFramePanel(QWidget* parent = nullptr);

    int BarWidth() const { return barWidth_; }
    virtual void SetBarWidth(int width);
    int LineStep() const { return lineStep_; }
    // Values of 0 or less are refused silently.
    virtual void SetLineStep(int step);
    bool ReadOnly() const { return readOnly_; }
    virtual void SetReadOnly(bool readOnly);
    bool ShowFramesOnly() const { return framesOnly_; }
    virtual void SetShowFramesOnly(bool on);

protected:
    void paintEvent(QPaintEvent* event) override;

    int barWidth_ = 10;
    int lineStep_ = 10;
    bool readOnly_ = false;
    bool framesOnly_ = false;
};

class TAEHFrame : public TAEHFramePanel {
    Q_OBJECT

public:
    explicit TAEHFrame(QWidget* parent = nullptr);
    ~TAEHFrame() override;

    // A frame tree built from a map read into memory.
    static TAEHFrame* FromMap(const MapFrame& map, QWidget* parent, bool readOnly);
    // Frees the children (and a leaf's page widget when `map` has children), takes the
    // record of `map` and builds its children in this frame's place.
    void ReplaceChildren(const MapFrame& map);
    // The tree as a map again (records as kept, children in order), for writing.
    MapFrame ToMap() const;

    const FrameRecord& Record() const { return record_; }
    FrameRecord& Record() { return record_; }
    QByteArray Name() const { return record_.name(); }
    bool IsTop() const { return record_.parentId() == -1 && !parentFrame(); }
    const std::vector<TAEHFrame*>& Children() const { return children_; }
    render::splitter::TAEHSplit* SplitterAfter() const { return splitterAfter_; }
    render::splitter::TNoBgPaintPanel* InnerPanel() const { return inner_; }
    // The page window's scroll mode: 3 with scroll bars when read-only, else 0.
    int ScrollMode() const { return record_.scrollBars() ? 3 : 0; }

    // The widget that shows the leaf's page; placed over the inner panel's client area.
    QWidget* PageWidget() const { return page_; }
    void SetPageWidget(QWidget* page);

    // Caption, the page window's border, bar colours and draggability, bar thickness
    // between children, then the children's sizes.
    void ApplyFrameRecord();
    // Sizes the children from their records (working sizes) and places them.
    void ArrangeChildFrames();
    // Places the inner panel, the page and the children for the frame's current size.
    void Relayout();
    // The child sizes along the arranging axis as last placed.
    std::vector<int> ChildSizes() const { return sizes_; }

    // This frame when its name matches (letter case ignored), else each child's subtree in
    // order, else for a leaf the frame sets nested in its page (`NestedLookup`).
    TAEHFrame* FindFrameByName(const QByteArray& name);
    std::function<TAEHFrame*(TAEHFrame* leaf, const QByteArray& name)> NestedLookup;

    void SetReadOnly(bool readOnly) override;
    void SetShowFramesOnly(bool on) override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    TAEHFrame* parentFrame() const;
    void buildFrom(const MapFrame& map);
    void placeChildren();
    void barReleased(render::splitter::TWZdSplit* bar);
    void placePage();
    void applyPageBorder();

    FrameRecord record_ = NewFrameRecord("Frame000000");
    std::vector<TAEHFrame*> children_;
    render::splitter::TNoBgPaintPanel* inner_ = nullptr;
    render::splitter::TAEHSplit* splitterAfter_ = nullptr;
    QPointer<QWidget> page_;
    std::vector<int> sizes_;
    ArrangeAxis axis_ = ArrangeAxis::None;
    int barBetween_ = 3;
    bool userSized_ = false;  // a bar was dragged: keep the working sizes
};

}  // namespace render::frames
