/*
 * Tests the element builders and the runtime built on them, with a five-way message variant as the
 * tree's message type. One group checks that built trees compare equal only when every label,
 * style key, value, selection, anchor and message placement matches. It also checks that the
 * layout digest moves with sizes and text but not with colour or messages. Another group checks
 * that lowering turns a tree's messages into a handler list that each node indexes into. The last
 * drives a Program over a small counter application, where each handled event either becomes a
 * message that updates the state and yields a new frame, or yields nothing.
 */
#include "ui/application.hpp"
#include "ui/element.hpp"

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

namespace velorin::ui {
namespace {

// Defaulted equality on every alternative lets whole messages, and trees holding them, be compared
// with EXPECT_EQ.
struct Send {
    bool operator==(const Send&) const = default;
};
struct Typed {
    std::string text;
    bool operator==(const Typed&) const = default;
};
struct Picked {
    int index = 0;
    bool operator==(const Picked&) const = default;
};
struct Tick {
    bool operator==(const Tick&) const = default;
};
struct Key {
    KeyEvent event;
    bool operator==(const Key&) const = default;
};
using Msg = std::variant<Send, Typed, Picked, Tick, Key>;

// Passed by address to on_input, so an edited text becomes a Typed message holding that text.
Msg typed(std::string text) { return Typed{std::move(text)}; }

// Style function stored in the button's style; the tests vary only the key given alongside it.
ButtonAppearance look(const Theme&, Status, StyleKey) { return {}; }

// The defaults give the base tree; each case below changes one field through a designated
// initializer and keeps the rest.
struct View {
    std::string label = "Send";
    bool enabled = true;
    int style_kind = 1;
    std::string input = "hi";
    std::size_t selected = 0;
};

// The children are button, text input and pick list, in that order, and the lowering test reads
// them as children 0, 1 and 2. With enabled false the button gets no press message.
Element<Msg> build(const View& v) {
    std::vector<PickOption<Msg>> options{{"one", Picked{0}}, {"two", Picked{1}}};
    return column(button(text(v.label)).style(ButtonStyle{&look, {0, v.style_kind}}).on_press_if(v.enabled, Msg{Send{}}),
                  text_input("message", v.input).on_input(&typed).on_submit(Msg{Send{}}),
                  pick_list(std::move(options), v.selected).placeholder("choose"))
        .spacing(4);
}

TEST(ElementTree, EqualTreesCompareEqualAndAnyDifferenceShows) {
    EXPECT_EQ(build({}), build({}));
    struct Case {
        const char* name;
        View view;
    };
    View base;
    const Case changed[] = {
        {"label", {.label = "Sent"}},
        {"message dropped", {.enabled = false}},
        {"style key", {.style_kind = 2}},
        {"input value", {.input = "hi!"}},
        {"selection", {.selected = 1}},
    };
    for (const Case& c : changed) {
        SCOPED_TRACE(c.name);
        // Each case differs from the base in exactly one field, so every field is shown to reach
        // the comparison.
        EXPECT_NE(build(c.view), build(base));
    }
    // The same messages on other buttons make another tree.
    auto two = [](Msg first, Msg second) -> Element<Msg> {
        return row(button(text("a")).on_press(first), button(text("b")).on_press(second));
    };
    EXPECT_EQ(two(Send{}, Picked{1}), two(Send{}, Picked{1}));
    // Swapping which button sends which message must change the tree, so equality follows each
    // message to its own node.
    EXPECT_NE(two(Send{}, Picked{1}), two(Picked{1}, Send{}));
    // Where a scrollable keeps to is part of the tree.
    auto anchored = scrollable(text("a"));
    // Called on the lvalue in place with its result dropped; the check below expects it to set the
    // same anchor as anchor(ScrollAnchor::End).
    anchored.anchor_bottom();
    EXPECT_EQ(Element<Msg>(anchored), Element<Msg>(scrollable(text("a")).anchor(ScrollAnchor::End)));
    EXPECT_NE(Element<Msg>(scrollable(text("a")).anchor_bottom()), Element<Msg>(scrollable(text("a"))));
}

// Layout takes a subtree with last frame's digest as unchanged, so the digest
// must follow every size, length and text, and may ignore looks and messages.
TEST(ElementTree, DigestFollowsWhatLayoutReads) {
    struct Shape {
        std::string word = "a";
        float size = 12;
        Length width = Fill;
        float spacing = 3;
        Padding padding{2};
        std::string input = "x";
        Color color{1, 1, 1, 1};
        bool enabled = true;
        float min_size = 0;
        bool wraps = false;
        bool grows = false;
    };
    // Builds a container holding a column of text, button, input and a wrapping row, and returns
    // only the root node's digest.
    auto digest = [](const Shape& s) {
        auto word = text(s.word).size(s.size).width(s.width).color(s.color).min_size(s.min_size);
        return Element<Msg>(container(column(std::move(word), button(text("b")).on_press_if(s.enabled, Msg{Send{}}),
                                             text_input("p", s.input).on_input(&typed), row(text("r")).wraps(s.wraps))
                                          .spacing(s.spacing))
                                .padding(s.padding)
                                .grows(s.grows))
            .node()
            .digest;
    };
    const std::uint64_t base = digest({});
    // Zero is what the layout tests write into nodes to stand for a tree without digests, so a
    // real digest must differ from it.
    EXPECT_NE(base, 0u);
    EXPECT_EQ(digest({}), base);
    struct Case {
        const char* name;
        Shape shape;
        bool differs;
    };
    const Case cases[] = {
        {"text", {.word = "ab"}, true},
        {"text size", {.size = 13}, true},
        {"width", {.width = Fixed(1)}, true},
        {"fill weight", {.width = FillPortion(2)}, true},
        {"spacing", {.spacing = 4}, true},
        {"padding", {.padding = Padding(2, 3)}, true},
        {"input value", {.input = "xy"}, true},
        {"least text size", {.min_size = 10}, true},
        {"wrapping row", {.wraps = true}, true},
        {"growing container", {.grows = true}, true},
        {"colour", {.color = Color{0, 0, 0, 1}}, false},
        {"message", {.enabled = false}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every change that layout reads must move the digest, while a colour change or a dropped
        // message must leave it as it was.
        EXPECT_EQ(digest(c.shape) != base, c.differs);
    }
    // Child order and node kind both enter the digest: the same two texts swapped, or placed in a
    // column instead of a row, give another value.
    EXPECT_NE(Element<Msg>(row(text("a"), text("b"))).node().digest,
              Element<Msg>(row(text("b"), text("a"))).node().digest);
    EXPECT_NE(Element<Msg>(row(text("a"), text("b"))).node().digest,
              Element<Msg>(column(text("a"), text("b"))).node().digest);
}

TEST(ElementTree, LoweringCollectsTheMessagesInOrder) {
    std::vector<Handler<Msg>> handlers;
    // lower fills the vector with one handler per widget that carries messages, and stores that
    // handler's index in the node's handler field.
    Node root = lower(build({}), handlers);
    ASSERT_EQ(root.children.size(), 3u);
    ASSERT_EQ(handlers.size(), 3u);
    EXPECT_TRUE(root.children[0].as<ButtonProps>().enabled);
    EXPECT_EQ(handlers[root.children[0].handler].press, Msg{Send{}});
    // The input's handler holds the on_input function, so calling it with "abc" gives
    // Typed{"abc"}.
    EXPECT_EQ(handlers[root.children[1].handler].input("abc"), Msg{Typed{"abc"}});
    EXPECT_EQ(handlers[root.children[1].handler].submit, Msg{Send{}});
    EXPECT_EQ(root.children[2].as<PickListProps>().labels, (std::vector<std::string>{"one", "two"}));
    // options holds one message per pick option, at the option's index.
    EXPECT_EQ(handlers[root.children[2].handler].options[1], Msg{Picked{1}});

    // Without a message a button is disabled and sends nothing; an input without
    // an input function is read-only.
    handlers.clear();
    Node off = lower(Element<Msg>(column(button(text("x")), text_input("p", "v"))), handlers);
    EXPECT_FALSE(off.children[0].as<ButtonProps>().enabled);
    // kNoHandler marks a node that has no entry in the handlers vector.
    EXPECT_EQ(off.children[0].handler, kNoHandler);
    EXPECT_FALSE(off.children[1].as<TextInputProps>().enabled);
}

TEST(ElementTree, NestedWidgetsKeepTheirOwnMessages) {
    // Subtrees built apart and joined: each node still finds its own message.
    auto entry = [](int i) -> Element<Msg> {
        // Two buttons per entry with messages Picked{i} and Picked{100 + i}, all distinct, so any
        // mix-up between nodes would show.
        return row(button(text("open " + std::to_string(i))).on_press(Msg{Picked{i}}),
                   button(text("close " + std::to_string(i))).on_press(Msg{Picked{100 + i}}));
    };
    Column<Msg> list;
    // Each subtree is built on its own and moved into the list, which is then joined into the
    // tree.
    for (int i = 0; i < 4; ++i) list.push(entry(i));
    Element<Msg> tree(container(column(text_input("filter", "").on_input(&typed), std::move(list))));
    for (int i = 0; i < 4; ++i) {
        // find_button looks up a button by its label text; tree.handler then returns a pointer to
        // that node's handler.
        const Node* open = find_button(tree.node(), "open " + std::to_string(i));
        const Node* close = find_button(tree.node(), "close " + std::to_string(i));
        ASSERT_TRUE(open && close);
        EXPECT_EQ(tree.handler(*open)->press, Msg{Picked{i}});
        EXPECT_EQ(tree.handler(*close)->press, Msg{Picked{100 + i}});
    }
    // The filter field is the only text input in this tree.
    const Node* input = find_all(tree.node(), NodeKind::TextInput).front();
    EXPECT_EQ(tree.handler(*input)->input("x"), Msg{Typed{"x"}});
}

TEST(ElementTree, MessageFreeWidgetsFitAnyTree) {
    // A row of texts and a disabled button, pushed into a tree of Msg.
    Column<Msg> c;
    c.push(row(text("a"), text("b")).spacing(3));
    c.push(button(text("off")));
    c.push(button(row(text("in"), text("side"))).on_press(Msg{Send{}}));
    Element<Msg> e(std::move(c));
    std::vector<Handler<Msg>> handlers;
    // Only the third child carries a message; the text row and the bare button add no handler, so
    // the list holds exactly one.
    Node n = lower(std::move(e), handlers);
    EXPECT_EQ(n.children[0].kind(), NodeKind::Row);
    EXPECT_EQ(n.children[0].as<RowProps>().spacing, 3);
    // The path is the third child (the button), then its content row, then that row's second text.
    EXPECT_EQ(n.children[2].children[0].children[1].as<TextProps>().content, "side");
    EXPECT_EQ(handlers.size(), 1u);
}

// State of the counter application: presses counts Send messages, input mirrors the field, keys
// records key events, and ticking turns false at the first Tick.
struct Counter {
    int presses = 0;
    std::string input;
    int ticks = 0;
    std::vector<KeyEvent> keys;
    bool ticking = true;
};

// update dispatches on the message alternative, and Picked changes nothing. The view's children
// are the count text, the + button and the field, which is how the runtime test indexes them.
Application<Counter, Msg> counter_app() {
    return Application<Counter, Msg>{
        .boot = [] { return Counter{}; },
        .update =
            [](Counter& s, Msg m) {
                std::visit(
                    [&](auto&& v) {
                        using V = std::remove_cvref_t<decltype(v)>;
                        if constexpr (std::is_same_v<V, Send>) ++s.presses;
                        if constexpr (std::is_same_v<V, Typed>) s.input = v.text;
                        if constexpr (std::is_same_v<V, Tick>) {
                            ++s.ticks;
                            s.ticking = false;
                        }
                        if constexpr (std::is_same_v<V, Key>) s.keys.push_back(v.event);
                    },
                    m);
            },
        .view = [](const Counter& s) -> Element<Msg> {
            return column(text(std::to_string(s.presses)), button(text("+")).on_press(Msg{Send{}}),
                          text_input("", s.input).on_input(&typed));
        },
        .title = [](const Counter& s) { return "count " + std::to_string(s.presses); },
        .theme = [](const Counter&) { return Theme{"plain", {}}; },
        .subscription =
            [](const Counter& s) {
                // Keyboard events are wanted only before the first press, and the 200 ms tick only
                // while ticking holds.
                Subscription sub{.keyboard = s.presses == 0, .tick = std::nullopt};
                if (s.ticking) sub.tick = std::chrono::milliseconds(200);
                return sub;
            },
        .tick = [] { return Msg{Tick{}}; },
        .key_event = [](KeyEvent e) { return Msg{Key{std::move(e)}}; },
        .window = {},
    };
}

TEST(ProgramRuntime, EventsBecomeMessagesAndEachMessageANewFrame) {
    Program<Counter, Msg> program(counter_app());
    // start builds the first frame from boot's state; the handler indices read from it are reused
    // for the events below.
    Frame first = program.start();
    EXPECT_EQ(first.title, "count 0");
    EXPECT_TRUE(first.subscription.keyboard);
    const std::uint32_t plus = first.root.children[1].handler;
    const std::uint32_t field = first.root.children[2].handler;

    KeyEvent tab{.key = ui::Key::Tab, .text = "", .modifiers = {}, .repeat = false};
    // handle returns a frame when the event became a message, and nothing when it did not.
    ASSERT_TRUE(program.handle(KeyPressed{tab}));
    EXPECT_EQ(program.state()->keys, std::vector<KeyEvent>{tab});

    std::optional<Frame> after = program.handle(ButtonPressed{plus});
    ASSERT_TRUE(after);
    EXPECT_EQ(after->title, "count 1");
    // After Send the state holds one press, so the view, title and subscription are all rebuilt
    // from it.
    EXPECT_EQ(after->root.children[0].as<TextProps>().content, "1");
    // The subscription now ignores the keyboard: a key press maps to no message.
    EXPECT_FALSE(after->subscription.keyboard);
    // presses is now 1, so keyboard is off and the same Tab maps to no message.
    EXPECT_FALSE(program.handle(KeyPressed{tab}));

    // The UTF-8 text reaches the state byte for byte.
    ASSERT_TRUE(program.handle(InputEdited{field, "héllo"}));
    EXPECT_EQ(program.state()->input, "héllo");

    // The tick runs while asked for and stops with the subscription.
    ASSERT_TRUE(program.handle(TimerTicked{}));
    // The first Tick set ticking to false, so the subscription no longer asks for ticks and the
    // second tick is dropped.
    EXPECT_FALSE(program.handle(TimerTicked{}));
    EXPECT_EQ(program.state()->ticks, 1);

    // A stale or wrong handler sends nothing.
    EXPECT_FALSE(program.handle(ButtonPressed{999}));
    // The field has no on_submit in this view and the + button has no options, so neither event
    // sends a message and presses stays 1.
    EXPECT_FALSE(program.handle(InputSubmitted{field}));
    EXPECT_FALSE(program.handle(OptionChosen{plus, 0}));
    EXPECT_EQ(program.state()->presses, 1);
}

TEST(ProgramRuntime, IconMustMatchItsPixels) {
    // 256 × 256 pixels at four bytes each is 262144 bytes. One byte short fails, and so does an
    // empty icon.
    EXPECT_TRUE((Icon{256, 256, std::vector<std::uint8_t>(262144)}).valid());
    EXPECT_FALSE((Icon{256, 256, std::vector<std::uint8_t>(262143)}).valid());
    EXPECT_FALSE((Icon{0, 0, {}}).valid());
}

}  // namespace
}  // namespace velorin::ui
