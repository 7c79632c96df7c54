#pragma once

#include <QColor>
#include <QWidget>

#include "window/gauge.h"

QColor GaugeQColor(quav::GaugeColor color);

// A horizontal bar over white with the percentage centred on it, drawn in
// the inverse of whatever lies beneath each part of the text.
class GaugeWidget : public QWidget {
    Q_OBJECT
public:
    // Draws `shown` when given, whose owner then calls GaugeChanged when it
    // asks to be drawn again; otherwise a gauge of its own.
    explicit GaugeWidget(QWidget* parent = nullptr, quav::Gauge* shown = nullptr);
    ~GaugeWidget() override;

    quav::Gauge& gauge() { return *shown_; }
    const quav::Gauge& gauge() const { return *shown_; }

    // The gauge asked to be drawn again.
    void GaugeChanged();

    // Times the gauge asked to be drawn again; what the tests watch.
    int repaintRequests() const { return repaintRequests_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    quav::Gauge own_;
    quav::Gauge* shown_;
    int repaintRequests_ = 0;
};
