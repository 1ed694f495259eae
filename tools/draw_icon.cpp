// Draws the loader's application icon at every size the program ships, as PNG files:
// 16, 24, 32 and 48 pixels in 16 and in 256 colours, and 256 pixels in full colour.
// Run once after changing the drawing; the PNG files are kept in app/icons/.
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cstdio>

static QImage Draw(int size) {
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 64.0, size / 64.0);
    // A controller board: a dark-blue rounded square with pins along two sides.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x1f, 0x4e, 0x8c));
    p.drawRoundedRect(QRectF(8, 8, 48, 48), 7, 7);
    p.setBrush(QColor(0xc8, 0xcf, 0xd8));
    for (int i = 0; i < 4; ++i) {
        p.drawRect(QRectF(14 + i * 10, 2, 5, 7));
        p.drawRect(QRectF(14 + i * 10, 55, 5, 7));
    }
    // A download arrow into the board, in amber.
    p.setBrush(QColor(0xf5, 0xa6, 0x23));
    QPainterPath arrow;
    arrow.moveTo(26, 16);
    arrow.lineTo(38, 16);
    arrow.lineTo(38, 31);
    arrow.lineTo(46, 31);
    arrow.lineTo(32, 47);
    arrow.lineTo(18, 31);
    arrow.lineTo(26, 31);
    arrow.closeSubpath();
    p.drawPath(arrow);
    return image;
}

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    const QString dir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    for (int size : {16, 24, 32, 48}) {
        const QImage full = Draw(size);
        full.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither)
            .save(QStringLiteral("%1/icon_%2_256colours.png")
                      .arg(dir)
                      .arg(size, 3, 10, QLatin1Char('0')));
        QImage indexed = full.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither);
        // Reduce to 16 colours: keep the 16 most used entries of the palette.
        QVector<QRgb> palette = indexed.colorTable();
        if (palette.size() > 16) {
            QVector<int> uses(palette.size(), 0);
            for (int y = 0; y < indexed.height(); ++y)
                for (int x = 0; x < indexed.width(); ++x)
                    ++uses[indexed.pixelIndex(x, y)];
            QVector<int> order(palette.size());
            for (int i = 0; i < order.size(); ++i)
                order[i] = i;
            std::sort(order.begin(), order.end(), [&](int a, int b) { return uses[a] > uses[b]; });
            QVector<QRgb> sixteen;
            for (int i = 0; i < 16; ++i)
                sixteen << palette[order[i]];
            indexed = full.convertToFormat(QImage::Format_Indexed8, sixteen, Qt::ThresholdDither);
        }
        indexed.save(
            QStringLiteral("%1/icon_%2_16colours.png").arg(dir).arg(size, 3, 10, QLatin1Char('0')));
    }
    Draw(256).save(QStringLiteral("%1/icon_256.png").arg(dir));
    std::puts("icons written");
    return 0;
}
