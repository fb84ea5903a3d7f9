#pragma once
// A panel that does not erase its background while `Transparent`, so a page drawn on it
// does not flicker; with a margin it paints its face (a black-framed rectangle of its
// colour and its caption) around the inset client area.

#include <QColor>
#include <QString>
#include <QWidget>

#include <functional>

class QPainter;

namespace render::splitter {

class TNoBgPaintPanel : public QWidget {
    Q_OBJECT
    Q_PROPERTY(bool Transparent READ Transparent WRITE SetTransparent)
    Q_PROPERTY(int Margin READ Margin WRITE SetMargin)
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)

public:
    explicit TNoBgPaintPanel(QWidget* parent = nullptr);

    bool Transparent() const { return transparent_; }
    void SetTransparent(bool transparent);
    int Margin() const { return margin_; }
    // Insets the client area on all sides; a margin makes the panel paint its face.
    void SetMargin(int margin);
    QString Caption() const { return caption_; }
    void SetCaption(const QString& caption);
    QColor Color() const { return colour_; }
    void SetColor(const QColor& colour);
    // The client area: the panel less the margin.
    QRect ClientRect() const;

    std::function<void(TNoBgPaintPanel*, QPainter&)> OnPaint;  // after the panel's own painting
    std::function<void(TNoBgPaintPanel*)> OnMyClick;           // left-button press

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    bool transparent_ = true;
    int margin_ = 0;
    QString caption_;
    QColor colour_;
};

}  // namespace render::splitter
