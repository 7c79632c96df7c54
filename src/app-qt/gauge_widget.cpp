/*
 * Paints a percentage as a filled bar with its text centred, reading colour and value from the
 * gauge in shown_ at each paint. Its own gauge reaches GaugeChanged through a repaint handler.
 */
#include "gauge_widget.h"

#include <QPainter>

namespace {

QColor Inverse(const QColor& color)
{
    return QColor(255 - color.red(), 255 - color.green(), 255 - color.blue());
}

}  // namespace

QColor GaugeQColor(quav::GaugeColor color)
{
    return color == quav::GaugeColor::Red ? QColor(255, 0, 0) : QColor(0, 0, 255);
}

GaugeWidget::GaugeWidget(QWidget* parent, quav::Gauge* shown) : QWidget(parent), shown_(shown ? shown : &own_)
{
    // Qt does not clear the background then, so bar and rest together must cover the whole widget.
    setAttribute(Qt::WA_OpaquePaintEvent);
    if (!shown)
        own_.SetRepaintHandler([this] { GaugeChanged(); });
}

GaugeWidget::~GaugeWidget()
{
    // The handler captures this, so it is dropped before the widget goes.
    own_.SetRepaintHandler({});
}

void GaugeWidget::GaugeChanged()
{
    ++repaintRequests_;
    update();
}

void GaugeWidget::paintEvent(QPaintEvent*)
{
    const QColor back(255, 255, 255);
    const QColor fore = GaugeQColor(shown_->ForeColor());
    const int percent = shown_->Percent();
    const QRect area = rect();
    // The division rounds down: 150 pixels at 33 percent fill 4950 / 100 = 49, and rest takes the
    // other 101.
    const int filled = area.width() * percent / 100;
    const QRect bar(area.left(), area.top(), filled, area.height());
    const QRect rest(area.left() + filled, area.top(), area.width() - filled, area.height());

    QPainter painter(this);
    painter.fillRect(rest, back);
    painter.fillRect(bar, fore);

    // The text is drawn twice, each time clipped to one part, so every part
    // of it is in the inverse of the colour beneath.
    const QString text = QString::number(percent) + QLatin1Char('%');
    painter.setFont(font());
    painter.setClipRect(bar);
    painter.setPen(Inverse(fore));
    painter.drawText(area, Qt::AlignCenter, text);
    painter.setClipRect(rest);
    painter.setPen(Inverse(back));
    painter.drawText(area, Qt::AlignCenter, text);
}
