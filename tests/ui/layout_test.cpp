/*
 * Checks the layout pass against hand-computed rectangles, using FakeMeasurer so that each
 * character of 16-size text is 8 px wide and each line kLine16 high. Each test builds an element
 * tree, lowers a copy and lays it out in a window. It then compares child bounds, text sizes,
 * scrollbars and squeeze flags with values worked out in the cases. The areas covered are weighted
 * sharing in rows and columns, alignment, containers, stacks, scrollables, text wrapping and size
 * stepping, wrapping rows, growing containers and default widget sizes. The last two tests pass
 * the previous tree and layout back in and require the reused result to equal a fresh layout.
 */
#include "ui/element.hpp"
#include "ui/layout.hpp"

#include "ui/fake_measurer.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace velorin::ui {
namespace {

using testing::FakeMeasurer;

// A plain message type; layout never reads its values.
struct Msg {
    int id = 0;
    bool operator==(const Msg&) const = default;
};

// Uses a fresh measurer on each call, so nothing carries over between layouts; the window defaults
// to 1000 by 800.
LayoutNode lay(const Element<Msg>& e, Size window = {1000, 800}) {
    FakeMeasurer m;
    return layout(lower_copy(e), window, m);
}

// A block of an exact size, to see how containers place it.
Space block(float w, float h) { return space().width(w).height(h); }

// Height of one line of 16-size text, the size the tests assume for text without an explicit size.
constexpr float kLine16 = 16 * kLineHeightFactor;

TEST(Layout, RowSharesWhatIsLeftByWeight) {
    struct Case {
        const char* name;
        std::vector<Length> widths;
        float spacing;
        Padding padding;
        std::vector<Rect> expected;
    };
    // Window 1000 wide; every child is 10 high.
    const Case cases[] = {
        {"fixed then fill", {Length(100), Fill}, 0, {}, {{0, 0, 100, 10}, {100, 0, 900, 10}}},
        {"portions 1:3 after spacing", {FillPortion(1), FillPortion(3)}, 20, {}, {{0, 0, 245, 10}, {265, 0, 735, 10}}},
        {"fill counts as one", {Fill, FillPortion(2), Length(100)}, 0, {}, {{0, 0, 300, 10}, {300, 0, 600, 10}, {900, 0, 100, 10}}},
        {"padding inside", {Fill}, 0, Padding(5, 10), {{10, 5, 980, 10}}},
        {"fixed sizes hold when they overflow", {Length(700), Length(700), Fill}, 0, {}, {{0, 0, 700, 10}, {700, 0, 700, 10}, {1400, 0, 0, 10}}},
    };
    // With spacing 20, portions 1:3 share 980 as 245 and 735, the second at 245 + 20 = 265. Fill
    // weighs as one, so beside 100 fixed the 900 left splits 1:2 into 300 and 600. Fixed widths of
    // 1400 overflow the window, and the fill child gets 0 at x 1400.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Row<Msg> r;
        for (Length w : c.widths) r.push(space().width(w).height(10));
        LayoutNode out = lay(std::move(r).spacing(c.spacing).padding(c.padding));
        ASSERT_EQ(out.children.size(), c.expected.size());
        for (std::size_t i = 0; i < c.expected.size(); ++i) EXPECT_EQ(out.children[i].bounds, c.expected[i]) << i;
    }
}

TEST(Layout, RowAlignsOnTheCrossAxisAndFillTakesItAll) {
    struct Case {
        Alignment align;
        float expected_y;
    };
    for (Case c : {Case{Alignment::Start, 0}, Case{Alignment::Center, 20}, Case{Alignment::End, 40}}) {
        // In a row 50 high, the 10-high block sits at (50 − 10) / 2 = 20 when centred and at 40 at
        // the end. The fill-height child takes all 50 at x 10 + 10.
        LayoutNode out = lay(row(block(10, 50), block(10, 10), space().width(10).height(Fill)).align_y(c.align).height(50));
        EXPECT_EQ(out.bounds.height, 50);
        EXPECT_EQ(out.children[1].bounds.y, c.expected_y);
        EXPECT_EQ(out.children[2].bounds, (Rect{20, 0, 10, 50}));
    }
}

TEST(Layout, ColumnStacksWithSpacingAndAligns) {
    LayoutNode out =
        lay(column(block(100, 20), block(50, 30), space().width(Fill).height(5)).spacing(4).padding(6).align_x(Alignment::End));
    // A fill child makes the shrinking column fill the window's width.
    EXPECT_EQ(out.bounds, (Rect{0, 0, 1000, 6 + 20 + 4 + 30 + 4 + 5 + 6}));
    // The inner width is 1000 − 2 × 6 = 988, so the 100-wide block ends at the right edge: x = 6 +
    // 888. The y values step as 6, then 6 + 20 + 4 = 30, then 30 + 30 + 4 = 64.
    EXPECT_EQ(out.children[0].bounds, (Rect{6 + 888, 6, 100, 20}));
    EXPECT_EQ(out.children[1].bounds, (Rect{6 + 938, 30, 50, 30}));
    EXPECT_EQ(out.children[2].bounds, (Rect{6, 64, 988, 5}));
}

TEST(Layout, ShrinkingParentsWrapTheirChildren) {
    LayoutNode out = lay(container(row(block(30, 10), block(20, 14)).spacing(5)).padding(Padding(2, 3)));
    // Width is 30 + 5 + 20 plus 3 of padding on each side; height is the taller block, 14, plus 2
    // above and 2 below.
    EXPECT_EQ(out.bounds, (Rect{0, 0, 30 + 5 + 20 + 6, 14 + 4}));
    EXPECT_EQ(out.children[0].bounds, (Rect{3, 2, 55, 14}));
}

TEST(Layout, ContainerCentresAFixedCardWhateverTheWindow) {
    for (Size window : {Size{1280, 820}, Size{980, 620}, Size{500, 300}}) {
        LayoutNode out = lay(container(container(block(1, 1)).width(660).height(440)).width(Fill).height(Fill).center(),
                             window);
        EXPECT_EQ(out.bounds, (Rect{0, 0, window.width, window.height}));
        // The card sits at half the leftover room. At 500 by 300 the leftover is negative, giving
        // −80 and −70, so the card overhangs the window on every side.
        EXPECT_EQ(out.children[0].bounds,
                  (Rect{(window.width - 660) / 2, (window.height - 440) / 2, 660, 440}));
    }
}

TEST(Layout, ChildrenAreInWindowCoordinates) {
    LayoutNode out = lay(container(column(block(10, 10), row(block(5, 5), block(7, 7)).spacing(3)).spacing(2)).padding(8));
    const LayoutNode& r = out.children[0].children[1];
    // The column starts at the padding, 8, and the row follows the 10-high block and a gap of 2 at
    // y 20. The row's second block is at x 8 + 5 + 3 = 16.
    EXPECT_EQ(r.bounds, (Rect{8, 20, 15, 7}));
    EXPECT_EQ(r.children[1].bounds, (Rect{16, 20, 7, 7}));

    // The form the backend keeps: each rectangle relative to its parent's.
    FakeMeasurer m;
    LayoutNode rel = layout_relative(lower_copy(Element<Msg>(container(column(block(10, 10), row(block(5, 5), block(7, 7)).spacing(3)).spacing(2)).padding(8))),
                                     {1000, 800}, m);
    // Relative to its parent, the row is 12 below the column's top and at its left edge; the
    // second block is 5 + 3 = 8 into the row.
    EXPECT_EQ(rel.children[0].children[1].bounds, (Rect{0, 12, 15, 7}));
    EXPECT_EQ(rel.children[0].children[1].children[1].bounds, (Rect{8, 0, 7, 7}));
}

TEST(Layout, StackLayersOverTheBaseAndOverlaysFillTheWindow) {
    LayoutNode out = lay(stack(container(block(300, 200)).width(Fill).height(Fill),
                               container(block(100, 50)).width(Fill).height(Fill).center()),
                         {800, 600});
    EXPECT_EQ(out.bounds, (Rect{0, 0, 800, 600}));
    EXPECT_EQ(out.children[0].bounds, (Rect{0, 0, 800, 600}));
    // The base fills the 800 × 600 window, and the overlay centres its 100 × 50 block at (800 −
    // 100) / 2 and (600 − 50) / 2.
    EXPECT_EQ(out.children[1].children[0].bounds, (Rect{350, 275, 100, 50}));
}

TEST(Layout, ScrollableLaysItsContentOutUnbounded) {
    Column<Msg> lines;
    for (int i = 0; i < 100; ++i) lines.push(text("line").width(Fill));
    LayoutNode out = lay(column(block(10, 40), scrollable(std::move(lines).spacing(2)).height(Fill)), {400, 300});
    const LayoutNode& s = out.children[1];
    // The scrollable takes the 300 − 40 height below the block. Its content is measured without a
    // height bound and overflows, so a scrollbar shows and takes width from the content.
    EXPECT_EQ(s.bounds, (Rect{0, 40, 400, 260}));
    EXPECT_TRUE(s.scrollbar);
    EXPECT_EQ(s.content.width, 400 - kScrollbarWidth);
    EXPECT_NEAR(s.content.height, 100 * kLine16 + 99 * 2, 0.01);
    EXPECT_NEAR(s.children[0].children[99].bounds.y, 40 + 99 * (kLine16 + 2), 0.01);

    LayoutNode short_list = lay(scrollable(column(text("a"), text("b"))).height(210));
    // Two lines fit in 210, so there is no scrollbar; the scrollable keeps its fixed 210 while its
    // content is two lines high.
    EXPECT_EQ(short_list.children[0].bounds.height, 2 * kLine16);
    EXPECT_EQ(short_list.bounds.height, 210);
    EXPECT_FALSE(short_list.scrollbar);
}

TEST(Layout, TextWrapsAtTheWidthItIsGiven) {
    const std::string words = "aaaa bbbb cccc dddd";  // 19 characters of 8 px at size 16
    struct Case {
        const char* name;
        Element<Msg> element;
        Size expected;
    };
    // At 8 px a character: at 80 px (10 a line) "aaaa bbbb" fills one line and the rest a second.
    // At 50 px (6 a line) each word takes its own line. WordOrGlyph cuts 12 letters at 40 px into
    // 5, 5 and 2. Three one-letter paragraphs are 8 wide and three lines high.
    const Case cases[] = {
        {"shrinks to one line when it fits", text(words), {19 * 8, kLine16}},
        {"fixed width wraps at it", text(words).width(80), {80, 2 * kLine16}},
        {"wraps inside a narrow column", container(text(words)).width(50), {50, 4 * kLine16}},
        {"no wrapping stays one line", container(text(words).wrapping(Wrapping::None)).width(50), {50, kLine16}},
        {"a long word breaks only when asked", container(text("abcdefghijkl").wrapping(Wrapping::WordOrGlyph)).width(40),
         {40, 3 * kLine16}},
        {"line breaks count", text("a\nb\nc"), {8, 3 * kLine16}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LayoutNode out = lay(c.element);
        EXPECT_FLOAT_EQ(out.bounds.width, c.expected.width);
        EXPECT_FLOAT_EQ(out.bounds.height, c.expected.height);
    }
}

TEST(Layout, FillingTextInARowTakesTheRestAndWraps) {
    // A chat line: timestamp 58, nick 110, body filling the rest.
    LayoutNode out = lay(row(text("12:00:00").size(11).width(58), text("alice").width(110),
                             text(std::string(100, 'x') + " " + std::string(10, 'y')).width(Fill))
                             .spacing(7),
                         {700, 500});
    // The body starts after 58 + 7 + 110 + 7 = 182 and fills 700 − 182 = 518, which is 64
    // characters a line. The 100-x word stays whole on the first line, and the 10 y's go to a
    // second line.
    EXPECT_EQ(out.children[2].bounds.x, 58 + 7 + 110 + 7);
    EXPECT_EQ(out.children[2].bounds.width, 700 - 182);
    EXPECT_FLOAT_EQ(out.children[2].bounds.height, 2 * kLine16);
    EXPECT_FLOAT_EQ(out.bounds.height, 2 * kLine16);
}

TEST(Layout, TextBoxesAreWholePixelsAndTextsAreMeasuredAtTheirBox) {
    // Measures in whole pixels (like the backend) and notes the widths it wrapped at.
    class WholeMeasurer final : public TextMeasurer {
    public:
        // Forwards to FakeMeasurer, rounds the width up to a whole pixel, and records each max
        // width it is asked to wrap at.
        Size measure(std::string_view text, Font font, float size, std::optional<float> max_width,
                     Wrapping wrapping) const override {
            if (max_width) wrapped_at.push_back(*max_width);
            Size s = fake.measure(text, font, size, max_width, wrapping);
            return {std::ceil(s.width), s.height};
        }
        FakeMeasurer fake;
        mutable std::vector<float> wrapped_at;
    };
    struct Case {
        const char* name;
        Element<Msg> element;
        float width;
    };
    // Offered 100.6 pixels: a filling text takes 100, a squeezed one too, a
    // fitting one keeps its own width.
    const Case cases[] = {
        {"filling", row(space().width(0.4f), text("aaaa bbbb").width(Fill)), 100},
        {"squeezed", row(space().width(0.4f), text(std::string(20, 'a'))), 100},
        {"fitting", row(space().width(0.4f), text("aaaa")), 32},
        {"fixed keeps its width", row(space().width(0.4f), text("aaaa").width(Length(57.5f))), 57.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WholeMeasurer m;
        // The 101-wide window less the 0.4 spacer leaves 100.6. Whole-pixel boxes give the filling
        // text 100, and 20 a's (160 px) are squeezed to the same 100. "aaaa" keeps its 32, and a
        // fixed 57.5 stays fractional.
        LayoutNode out = layout(lower_copy(c.element), {101, 100}, m);
        EXPECT_EQ(out.children[1].bounds.width, c.width);
        // Every width the text was wrapped at must be a whole number, and the first must be no
        // larger than the room beside the spacer.
        for (float at : m.wrapped_at) EXPECT_EQ(at, std::floor(at));
        EXPECT_LE(m.wrapped_at.front(), 100.6f - 0.4f);
    }
}

TEST(Layout, TextStepsDownToItsLeastSizeBeforeItIsSqueezed) {
    const std::string label(20, 'a');  // 160 px at 16, 150 at 15, 140 at 14
    struct Case {
        float room;
        float size;
        float width;
        bool squeezed;
    };
    // 20 characters are 160 px at size 16. With 155 of room the text steps down to 15 (150 px),
    // and with 140 to 14. With 120 it cannot go below its least size of 14 (140 px), so it is
    // squeezed to 120.
    for (Case c : {Case{200, 16, 160, false}, Case{155, 15, 150, false}, Case{140, 14, 140, false},
                   Case{120, 14, 120, true}}) {
        SCOPED_TRACE(c.room);
        LayoutNode out = lay(container(text(label).wrapping(Wrapping::None).min_size(14)).width(c.room));
        const LayoutNode& t = out.children[0];
        EXPECT_EQ(t.text_size, c.size);
        EXPECT_EQ(t.bounds.width, c.width);
        EXPECT_EQ(t.squeezed(), c.squeezed);
        EXPECT_EQ(out.squeezed(), c.squeezed);
    }
    // Without a least size it keeps its size and is squeezed.
    LayoutNode plain = lay(container(text(label).wrapping(Wrapping::None)).width(155));
    EXPECT_EQ(plain.children[0].text_size, 16);
    // need keeps the 160 px the text wanted, even though its box is only 155.
    EXPECT_EQ(plain.children[0].need.width, 160);
}

TEST(Layout, AFirstLineLabelShowsWholeWordsOrNothing) {
    const std::string words = "aaaa bbbb cccc";  // 8 px a character
    struct Case {
        float room;
        float width;
    };
    // Following FakeMeasurer's first line: all 14 characters fit in 200, "aaaa bbbb" (9) in 100
    // and "aaaa" in 60. No whole word fits in 30, which gives width 0 without a squeeze.
    for (Case c : {Case{200, 14 * 8}, Case{100, 9 * 8}, Case{60, 4 * 8}, Case{30, 0}}) {
        SCOPED_TRACE(c.room);
        LayoutNode out = lay(container(text(words).wrapping(Wrapping::FirstLine)).width(c.room));
        const LayoutNode& t = out.children[0];
        EXPECT_EQ(t.bounds.width, c.width);
        EXPECT_FLOAT_EQ(t.bounds.height, kLine16);
        EXPECT_FALSE(t.squeezed());
    }
}

TEST(Layout, WrappingRowFlowsOntoLinesOnlyWhenOneCannotHoldIt) {
    // Two fixed groups of 300 after a filling label: one line when there is room.
    auto bar = [](float wide) {
        // The fixed part is 300 + 300 plus two gaps of 10, 620 in all, beside the filling label.
        return row(text("label").width(Fill), block(300, 20), block(wide, 30)).spacing(10).wraps(true);
    };
    LayoutNode one = lay(bar(300), {700, 100});
    EXPECT_EQ(one.bounds, (Rect{0, 0, 700, 30}));
    // At 700 the label gets 700 − 620 = 80, so the first block is at 80 + 10 = 90 and the second
    // at 90 + 300 + 10 = 400. The line is as high as the taller block, 30.
    EXPECT_EQ(one.children[1].bounds, (Rect{700 - 610, 0, 300, 20}));
    EXPECT_EQ(one.children[2].bounds.x, 400);
    EXPECT_FALSE(one.squeezed());
    // Equal to a row that does not wrap.
    LayoutNode plain = lay(row(text("label").width(Fill), block(300, 20), block(300, 30)).spacing(10), {700, 100});
    EXPECT_EQ(one.children[2].bounds, plain.children[2].bounds);

    // Too narrow: what does not fit moves to the next line (the first is as
    // high as the label), which keeps to the end as it stood after the filling
    // label; the row grows downwards.
    LayoutNode two = lay(bar(300), {500, 100});
    EXPECT_EQ(two.children[0].bounds.y, 0);
    EXPECT_EQ(two.children[1].bounds, (Rect{500 - 300, 0, 300, 20}));
    // At 500 the 620 of fixed width does not fit, so the second block drops below the first line's
    // height plus 10 of spacing, at x 500 − 300 = 200.
    EXPECT_EQ(two.children[2].bounds, (Rect{500 - 300, kLine16 + 10, 300, 30}));
    EXPECT_FLOAT_EQ(two.bounds.height, kLine16 + 10 + 30);
    EXPECT_FALSE(two.squeezed());
    // A row that does not wrap squeezes instead.
    LayoutNode squeezed = lay(row(text("label").width(Fill), block(300, 20), block(300, 30)).spacing(10), {500, 100});
    EXPECT_TRUE(squeezed.squeezed());

    // A child wider than the line stays alone on its line, squeezed.
    LayoutNode wide = lay(bar(600), {500, 100});
    // A 600-wide block cannot fit in 500 even on a line of its own.
    EXPECT_EQ(wide.children[2].bounds.y, kLine16 + 10);
    EXPECT_TRUE(wide.squeezed());
}

TEST(Layout, GrowingContainerTakesWhatItsContentNeedsUpToTheSpaceOffered) {
    struct Case {
        const char* name;
        Size content;
        Size window;
        Size expected;
    };
    // The fixed 100 by 50 is the least size. Content of 150 by 80 widens it, 1500 by 900 is capped
    // at the 1000 by 800 window, and content under a pixel over, 100.8 by 50.8, keeps the fixed
    // size.
    const Case cases[] = {
        {"content fits: the fixed size", {80, 40}, {1000, 800}, {100, 50}},
        {"less than a pixel more: the fixed size", {100.8f, 50.8f}, {1000, 800}, {100, 50}},
        {"wider and taller", {150, 80}, {1000, 800}, {150, 80}},
        {"up to the window", {1500, 900}, {1000, 800}, {1000, 800}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A row of one fixed block needs the block, whatever it is offered.
        auto content = row(block(c.content.width, c.content.height));
        LayoutNode out = lay(container(std::move(content)).width(100).height(50).grows(true), c.window);
        EXPECT_EQ((Size{out.bounds.width, out.bounds.height}), c.expected);
    }
    // A filling child is laid out again at the grown size.
    LayoutNode card =
        lay(container(row(block(200, 20), space().width(Fill).height(Fill))).width(100).height(50).grows(true));
    // The container grows to the 200-wide block, and the filling space is laid out again inside
    // the grown box, taking the full 50.
    EXPECT_EQ(card.bounds.width, 200);
    EXPECT_EQ(card.children[0].children[1].bounds.height, 50);
    // Without growing, the fixed size holds and the content is squeezed.
    LayoutNode fixed = lay(container(row(block(150, 80))).width(100).height(50));
    EXPECT_EQ(fixed.bounds.width, 100);
    // Content of 150 × 80 in a fixed 100 × 50 box marks the container as squeezed.
    EXPECT_TRUE(fixed.squeezed());
}

TEST(Layout, DrawnTextSizeIsClamped) {
    struct Case {
        float size;
        float drawn;
    };
    // The drawn size is clamped to the range 6 to 96: 0, 4 and −1 draw at 6, the float near 2^32
    // draws at 96, and 13 draws as given. The width is two characters at the drawn advance.
    for (Case c : {Case{0, 6}, Case{4, 6}, Case{4294967295.0f, 96}, Case{13, 13}, Case{-1, 6}}) {
        SCOPED_TRACE(c.size);
        LayoutNode out = lay(text("ab").size(c.size).wrapping(Wrapping::None));
        EXPECT_FLOAT_EQ(out.bounds.height, c.drawn * kLineHeightFactor);
        EXPECT_FLOAT_EQ(out.bounds.width, 2 * FakeMeasurer::advance(c.drawn));
    }
    // The value in the tree stays as given.
    EXPECT_EQ(text("a").size(0).props().size, 0);
}

TEST(Layout, WidgetDefaults) {
    LayoutNode b = lay(button(text("Send")));
    // "Send" is 4 × 8 wide, and the button adds its padding around the text, whose x is the left
    // padding.
    EXPECT_EQ(b.bounds, (Rect{0, 0, 4 * 8 + kButtonPadding.horizontal(), kLine16 + kButtonPadding.vertical()}));
    EXPECT_EQ(b.children[0].bounds.x, kButtonPadding.left);

    // Inputs fill the width by default; their height is one line plus padding.
    LayoutNode in = lay(row(text_input("message", "").on_input(+[](std::string) { return Msg{}; }), button(text("Send"))),
                        {600, 400});
    // The input fills whatever the button leaves of the 600 width.
    EXPECT_EQ(in.children[0].bounds.width, 600 - b.bounds.width);
    EXPECT_FLOAT_EQ(in.children[0].bounds.height, kLine16 + kTextInputPadding.vertical());
    LayoutNode fixed = lay(text_input("Nick", "").width(126).size(13));
    EXPECT_FLOAT_EQ(fixed.bounds.width, 126);
    EXPECT_FLOAT_EQ(fixed.bounds.height, 13 * kLineHeightFactor + kTextInputPadding.vertical());

    // A shrinking pick list is as wide as its longest label, the padding and the arrow.
    std::vector<PickOption<Msg>> options{{"TLS TCP", Msg{1}}, {"WSS", Msg{2}}};
    LayoutNode pick = lay(pick_list(options, 0));
    // The widest label, "TLS TCP", is 7 characters; add the padding and an arrow 16 ×
    // kPickListHandleFactor wide at size 16.
    EXPECT_FLOAT_EQ(pick.bounds.width, 7 * 8 + kPickListPadding.horizontal() + 16 * kPickListHandleFactor);
    EXPECT_FLOAT_EQ(pick.bounds.height, kLine16 + kPickListPadding.vertical());
    EXPECT_FLOAT_EQ(lay(pick_list(options, 0).width(160)).bounds.width, 160);
}

TEST(Layout, WindowFrameLikeTheApplicationsHolds) {
    // Bars of fixed height around a filling middle, inside a padded container.
    const float g = 8;
    auto bar = [](float h) { return container(space()).width(Fill).height(h); };
    LayoutNode out =
        lay(container(column(bar(48), row(container(space()).width(220).height(Fill),
                                          column(bar(46), container(space()).width(Fill).height(Fill)).spacing(g).width(FillPortion(5)),
                                          container(space()).width(284).height(Fill))
                                          .spacing(g),
                             bar(28))
                          .spacing(g))
                .padding(g)
                .width(Fill)
                .height(Fill),
            {1280, 820});
    const LayoutNode& main = out.children[0];
    // The inner width is 1280 − 2 × 8 = 1264, and the bottom bar ends 8 above the window's bottom.
    EXPECT_EQ(main.children[0].bounds, (Rect{8, 8, 1264, 48}));
    EXPECT_EQ(main.children[2].bounds, (Rect{8, 820 - 8 - 28, 1264, 28}));
    const LayoutNode& middle = main.children[1];
    // The middle row starts at 8 + 48 + 8 = 64 and fills the height left: 820 minus two paddings,
    // both bars and two gaps of 8.
    EXPECT_EQ(middle.bounds, (Rect{8, 64, 1264, 820 - 16 - 48 - 28 - 16}));
    // Its middle column fills what the 220 and 284 sides and two gaps leave, starting at 8 + 220 +
    // 8; the right side ends at 1272.
    EXPECT_EQ(middle.children[1].bounds, (Rect{8 + 220 + 8, 64, 1264 - 220 - 284 - 16, middle.bounds.height}));
    EXPECT_EQ(middle.children[2].bounds.x, 1272 - 284);
}

TEST(Layout, UnchangedSubtreesAreTakenFromThePreviousFrame) {
    auto tree = [](const std::string& input, float window_width) {
        Column<Msg> lines;
        for (int i = 0; i < 50; ++i) lines.push(row(text("12:00").width(58), text("line " + std::to_string(i)).width(Fill)));
        Node n = lower_copy(Element<Msg>(column(scrollable(std::move(lines)).height(Fill),
                                                text_input("msg", input).on_input(+[](std::string) { return Msg{}; }),
                                                text(input).width(Fill))));
        // Returns the lowered tree together with the width, so each call gives a separate tree of
        // the same shape.
        return std::pair(n, window_width);
    };
    FakeMeasurer m;
    auto [first, w1] = tree("a", 400);
    LayoutNode previous = layout(first, {w1, 300}, m);
    auto [second, w2] = tree("ab", 400);
    m.calls = 0;
    // The first tree and its layout are passed back, and subtrees whose digest matches are taken
    // from the previous layout instead of being measured again.
    LayoutNode reused = layout(second, {w2, 300}, m, &first, &previous);
    // Only what changed was measured again (the input and the text below it).
    EXPECT_LE(m.calls, 2);
    FakeMeasurer fresh;
    // Reuse must give exactly what a layout with a fresh measurer gives.
    EXPECT_EQ(reused, layout(second, {w2, 300}, fresh));

    // Offered another width, the same tree is laid out anew.
    LayoutNode again = reused;
    // The tree is the same as the previous one but laid out 500 wide, and the result must still
    // equal a fresh layout.
    LayoutNode wider = layout(second, {500, 300}, m, &second, &again);
    EXPECT_EQ(wider, layout(second, {500, 300}, fresh));
    EXPECT_EQ(wider.children[0].bounds.width, 500);
}

// One row of a long list changes (or only its colour), then the window narrows:
// the digest-guided reuse must give what a fresh layout gives.
TEST(Layout, ReuseByDigestMatchesAFreshLayout) {
    struct Case {
        const char* name;
        std::string content;
        Length width;
        float spacing;
        Color color;
        bool measures;
    };
    const Color plain{0.5f, 0.5f, 0.5f, 1};
    const Case cases[] = {
        {"nothing changed", "line 7", Fill, 4, plain, false},
        {"only a colour", "line 7", Fill, 4, Color{1, 0, 0, 1}, false},
        {"a text", "line 7 is now much longer and wraps", Fill, 4, plain, true},
        {"a width", "line 7", Fixed(90), 4, plain, true},
        {"a spacing", "line 7", Fill, 9, plain, true},
    };
    // Only row 7 takes the case's text, width, spacing and colour; every other row is the same as
    // in the first tree.
    auto tree = [](const std::string& seventh, Length width, float spacing, Color color, bool by_hand) {
        Column<Msg> lines;
        for (int i = 0; i < 30; ++i) {
            const bool changed = i == 7;
            lines.push(row(text("12:00").width(58),
                           text(changed ? seventh : "line " + std::to_string(i)).width(changed ? width : Fill).color(
                               changed ? color : Color{0.5f, 0.5f, 0.5f, 1}))
                           .spacing(changed ? spacing : 4));
        }
        Node n = lower_copy(Element<Msg>(container(scrollable(std::move(lines)).height(Fill)).padding(5)));
        if (by_hand) {
            // As a tree made without the builders: no digests anywhere.
            std::vector<Node*> all{&n};
            // Breadth-first: each visited node's children are appended to the list, so the loop
            // reaches and zeroes every node.
            for (std::size_t i = 0; i < all.size(); ++i) {
                all[i]->digest = 0;
                for (Node& c : all[i]->children) all.push_back(&c);
            }
        }
        return n;
    };
    for (bool by_hand : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (by_hand ? " (no digests)" : ""));
            FakeMeasurer m;
            const Node first = tree("line 7", Fill, 4, plain, by_hand);
            LayoutNode previous = layout(first, {400, 300}, m);
            const Node second = tree(c.content, c.width, c.spacing, c.color, by_hand);
            m.calls = 0;
            LayoutNode reused = layout(second, {400, 300}, m, &first, &previous);
            // Without digests a colour counts as a change, as props compare whole.
            if (!by_hand) {
                // With digests, measuring happens only when row 7 changed something layout reads;
                // a colour change alone is reused.
                EXPECT_EQ(m.calls > 0, c.measures);
            }
            FakeMeasurer fresh;
            EXPECT_EQ(reused, layout(second, {400, 300}, fresh));
            // The reused layout then serves as the previous layout for a narrower window, and the
            // result must match a fresh layout at 250.
            LayoutNode narrower = layout(second, {250, 300}, m, &second, &reused);
            EXPECT_EQ(narrower, layout(second, {250, 300}, fresh));
        }
    }
}

}  // namespace
}  // namespace velorin::ui
