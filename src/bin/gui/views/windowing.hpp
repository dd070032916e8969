#pragma once

#include "ui/element.hpp"
#include "ui/node.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>

namespace velorin::gui {

// Builds a long scrolled column only near what shows. The view goes through
// its entries in order, telling each one's height as the layout will give it
// (near enough); entries far from the view (more than a view's height above
// it or below it) are not built but stood for by spaces of their height, so
// the column keeps its length and the scroll bar its place. Where the column
// stands comes from the scrollable's own reports; before the first one the
// window is taken to be a tall view at the top.
class ColumnWindow {
public:
    // What a view that has not reported yet is taken to show.
    static constexpr float assumed_viewport = 1500;

    ColumnWindow(ui::ScrollPosition at, float spacing) : spacing_(spacing) {
        const float viewport = at.viewport > 0 ? at.viewport : assumed_viewport;
        from_ = at.offset - viewport;
        to_ = at.offset + 2 * viewport;
    }

    // Whether the next entry, `height` high, is to be built into `column`
    // (then push it straight after); when not, it is counted into a space.
    template <class Msg>
    bool take(float height, ui::Column<Msg>& column) {
        const double top = y_;
        y_ += height + spacing_;
        if (top + height < from_ || top > to_) {
            skipped_ += height + spacing_;
            ++skipped_count_;
            return false;
        }
        flush(column);
        return true;
    }

    // For a run of `count` entries of one height: the positions [first, last)
    // of those to build, pushed by the caller straight after; the others are
    // counted into spaces without being gone through one by one.
    template <class Msg>
    std::pair<std::size_t, std::size_t> take_run(float height, std::size_t count, ui::Column<Msg>& column) {
        const double step = height + spacing_;
        const auto clamp = [&](double position) {
            return static_cast<std::size_t>(std::clamp(position, 0.0, static_cast<double>(count)));
        };
        // An entry is built when its bottom reaches `from_` and its top not past `to_`.
        std::size_t first = clamp(std::ceil((from_ - height - y_) / step));
        const std::size_t last = std::max(first, clamp(std::floor((to_ - y_) / step) + 1));
        skip(first, step);
        if (first < last) flush(column);
        skip(count - last, step);
        y_ += static_cast<double>(count) * step;
        return {first, last};
    }

    // Ends the column: the space for the entries after the last one built.
    template <class Msg>
    void finish(ui::Column<Msg>& column) {
        flush(column);
    }

    [[nodiscard]] std::size_t skipped() const { return skipped_total_; }

private:
    void skip(std::size_t entries, double step) {
        skipped_ += static_cast<double>(entries) * step;
        skipped_count_ += entries;
    }

    template <class Msg>
    void flush(ui::Column<Msg>& column) {
        if (skipped_count_ == 0) return;
        // The column puts its own spacing after the space.
        column.push(ui::space().height(ui::Fixed(static_cast<float>(skipped_ - spacing_))));
        skipped_total_ += skipped_count_;
        skipped_ = 0;
        skipped_count_ = 0;
    }

    // Sums of tens of thousands of heights: kept in double.
    double spacing_ = 0;
    double from_ = 0;
    double to_ = 0;
    double y_ = 0;
    double skipped_ = 0;
    std::size_t skipped_count_ = 0;
    std::size_t skipped_total_ = 0;
};

}  // namespace velorin::gui
