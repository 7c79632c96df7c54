#pragma once

#include <functional>

namespace quav {

enum class GaugeColor { Blue, Red };

// The progress gauge's contract, shared by every front end that draws one:
// the position stays within its bounds, a maximum of 0 is ignored, and a
// repaint is asked for only when what the gauge shows changes.
class Gauge {
public:
    Gauge() = default;
    // Sets the maximum, then the minimum, then the position, in that order.
    Gauge(int maxValue, int minValue, int progress);

    int MinValue() const { return min_; }
    int MaxValue() const { return max_; }
    int Progress() const { return progress_; }
    GaugeColor ForeColor() const { return color_; }
    // Whole percent done; 0 when both bounds are equal.
    int Percent() const;

    void SetMinValue(int value);
    void SetMaxValue(int value);
    void SetProgress(int value);
    void SetForeColor(GaugeColor color);

    // Called whenever the gauge must be drawn again.
    void SetRepaintHandler(std::function<void()> handler) { repaint_ = std::move(handler); }

private:
    void Repaint();

    int min_ = 0;
    int max_ = 100;
    int progress_ = 0;
    GaugeColor color_ = GaugeColor::Blue;
    std::function<void()> repaint_;
};

}  // namespace quav
