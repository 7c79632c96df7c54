#include "window/gauge.h"

#include <algorithm>

namespace quav {

Gauge::Gauge(std::int64_t maxValue, std::int64_t minValue, std::int64_t progress)
{
    SetMaxValue(maxValue);
    SetMinValue(minValue);
    SetProgress(progress);
}

int Gauge::Percent() const
{
    if (max_ == min_)
        return 0;
    return static_cast<int>(100 * (progress_ - min_) / (max_ - min_));
}

void Gauge::SetMinValue(std::int64_t value)
{
    if (value > max_ || value == min_)
        return;
    min_ = value;
    progress_ = std::max(progress_, min_);
    Repaint();
}

void Gauge::SetMaxValue(std::int64_t value)
{
    if (value == 0 || value < min_)
        return;
    max_ = value;
    progress_ = std::min(progress_, max_);
    Repaint();
}

void Gauge::SetProgress(std::int64_t value)
{
    const int before = Percent();
    progress_ = std::clamp(value, min_, max_);
    if (Percent() != before)
        Repaint();
}

void Gauge::SetForeColor(GaugeColor color)
{
    color_ = color;
    Repaint();
}

void Gauge::Repaint()
{
    if (repaint_)
        repaint_();
}

}  // namespace quav
