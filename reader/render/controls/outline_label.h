#pragma once
// A label whose text is drawn with an outline: nine copies in the shadow colour around
// the text, then the text in the font colour on top.

#include <QColor>
#include <QLabel>

namespace render {

class TOutlLabel : public QLabel {
    Q_OBJECT
    Q_PROPERTY(QColor ColourShadow READ ColourShadow WRITE SetColourShadow)
    Q_PROPERTY(bool Transparent READ Transparent WRITE SetTransparent)
public:
    explicit TOutlLabel(QWidget* parent = nullptr);

    QColor ColourShadow() const { return shadow_; }
    void SetColourShadow(const QColor& colour);
    // A label that is not transparent fills its area with its background colour first.
    bool Transparent() const { return transparent_; }
    void SetTransparent(bool transparent);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor shadow_{Qt::black};
    bool transparent_ = false;
};

}  // namespace render
