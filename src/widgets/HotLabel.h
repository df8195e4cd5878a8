#pragma once
#include <QColor>
#include <QLabel>

namespace quillory {

// A label that looks and behaves like a web link: blue underlined text on a clear
// background with the hand cursor, red while a mouse button is held down on it. What a
// click does is the owner's: connect to clicked(). The keyboard reaches it as well: Space
// or Enter on the focused label clicks it.
class THotLabel : public QLabel {
    Q_OBJECT
    Q_PROPERTY(QColor ColorLink READ ColorLink WRITE setColorLink)
    Q_PROPERTY(QColor ColorALink READ ColorALink WRITE setColorALink)
    Q_PROPERTY(bool UnderlineLink READ UnderlineLink WRITE setUnderlineLink)
    Q_PROPERTY(bool Transparent READ Transparent WRITE setTransparent)

public:
    explicit THotLabel(QWidget* parent = nullptr);

    // Text colour at rest and after a click; taken at the next mouse event.
    QColor ColorLink() const { return colorLink_; }
    void setColorLink(const QColor& color) { colorLink_ = color; }
    // Text colour while a mouse button is pressed on the label; taken at the next press.
    QColor ColorALink() const { return colorALink_; }
    void setColorALink(const QColor& color) { colorALink_ = color; }
    // Underlines the caption at once (other style flags stay).
    bool UnderlineLink() const { return underlineLink_; }
    void setUnderlineLink(bool underline);
    // A transparent label lets its parent show through; otherwise it fills its
    // rectangle with its colour (the palette's window colour) before the text.
    bool Transparent() const { return transparent_; }
    void setTransparent(bool transparent);

    // The colour the text is drawn in now.
    QColor FontColor() const;

signals:
    // A mouse button released over the label after it was pressed there, or Space or
    // Enter pressed while it has the focus.
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void SetFontColor(const QColor& color);
    void Click();

    QColor colorLink_{0, 0, 255};
    QColor colorALink_{255, 0, 0};
    bool underlineLink_ = true;
    bool transparent_ = true;
    bool pressed_ = false;
};

}  // namespace quillory
