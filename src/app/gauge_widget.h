#pragma once

#include <QColor>
#include <QWidget>

#include "download/gauge.h"

QColor GaugeQColor(quav::GaugeColor color);

// A horizontal bar over white with the percentage centred on it, drawn in
// the inverse of whatever lies beneath each part of the text.
class GaugeWidget : public QWidget {
    Q_OBJECT
public:
    explicit GaugeWidget(QWidget* parent = nullptr);
    ~GaugeWidget() override;

    quav::Gauge& gauge() { return gauge_; }
    const quav::Gauge& gauge() const { return gauge_; }

    // Times the gauge asked to be drawn again; what the tests watch.
    int repaintRequests() const { return repaintRequests_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    quav::Gauge gauge_;
    int repaintRequests_ = 0;
};
