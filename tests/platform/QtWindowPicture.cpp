// On Qt: the window's widget rendered as it paints itself, and a click of the mouse.
#include "../../platform/windows/qt/window_handle.h"
#include "PaintWindow.h"

#include <QImage>
#include <QTest>

Picture PaintedPicture(CWnd& window) {
    Picture picture;
    QWidget* widget = WidgetOf(window);
    if (widget == nullptr) {
        return picture;
    }
    const QImage image = widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
    picture.width = image.width();
    picture.height = image.height();
    picture.pixels.reserve(static_cast<std::size_t>(image.width() * image.height()));
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            picture.pixels.push_back(RGB(static_cast<BYTE>(qRed(pixel)),
                                         static_cast<BYTE>(qGreen(pixel)),
                                         static_cast<BYTE>(qBlue(pixel))));
        }
    }
    return picture;
}

// At the control's left end, where a check box has its box: its middle can lie past a
// short label, where a click does nothing.
void ClickControl(CWnd& control) {
    if (QWidget* widget = WidgetOf(control)) {
        const int middle = widget->height() / 2;
        QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, QPoint(middle, middle));
    }
}
