#pragma once

#include <cstdint>
#include <functional>

namespace quav {

enum class GaugeColor { Blue, Red };

// The progress gauge's contract, shared by every front end that draws one:
// the position stays within its bounds, a maximum of 0 is ignored, and a
// repaint is asked for only when what the gauge shows changes. Values are
// 64-bit so that byte counts up to the largest file never wrap.
class Gauge {
public:
    Gauge() = default;
    // Sets the maximum, then the minimum, then the position, in that order.
    Gauge(std::int64_t maxValue, std::int64_t minValue, std::int64_t progress);

    std::int64_t MinValue() const { return min_; }
    std::int64_t MaxValue() const { return max_; }
    std::int64_t Progress() const { return progress_; }
    GaugeColor ForeColor() const { return color_; }
    // Whole percent done; 0 when both bounds are equal.
    int Percent() const;

    void SetMinValue(std::int64_t value);
    void SetMaxValue(std::int64_t value);
    void SetProgress(std::int64_t value);
    void SetForeColor(GaugeColor color);

    // Called whenever the gauge must be drawn again.
    void SetRepaintHandler(std::function<void()> handler) { repaint_ = std::move(handler); }

private:
    void Repaint();

    std::int64_t min_ = 0;
    std::int64_t max_ = 100;
    std::int64_t progress_ = 0;
    GaugeColor color_ = GaugeColor::Blue;
    std::function<void()> repaint_;
};

}  // namespace quav
