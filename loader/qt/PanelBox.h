// A group box that keeps its drawn frame and title and copies them when a
// part of it is repainted.  A text that changes inside a panel repaints the
// panel behind the text, and the style draws the whole box every time.
#pragma once

#include <QGroupBox>
#include <QPixmap>
#include <QStyle>

class PanelBox : public QGroupBox {
public:
    using QGroupBox::QGroupBox;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // What the drawing depends on.
    struct Look {
        QStyle::State state;
        QString title;
        QSize size;
        qint64 palette = 0;
        QString font;
        qreal pixelRatio = 0;
        const QStyle* style = nullptr;
        bool operator==(const Look&) const = default;
    };
    QPixmap drawn_;
    Look drawnLook_;
};
