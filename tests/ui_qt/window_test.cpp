/*
 * Tests of the Qt window: each builds a Harness from a view function (and sometimes its own
 * update), drives the widgets with QTest clicks, keys, pastes, wheel events and scroll-bar moves,
 * and checks the logged messages, widget state, renderer counters or sampled pixels. Many tests
 * share `form` and `styled`, the widget trees they build; the style functions give each status its
 * own colour so a pixel shows which status was drawn. PaintRecorder watches every paint in the
 * application, QtBlink shortens the cursor blink and restores it afterwards, and growing_list,
 * shown_in and wheel serve the tests of bottom-anchored scrolling lists.
 */
#include "harness.hpp"
#include "ui/qt/cursor_rest.hpp"

#include <QClipboard>
#include <QLineEdit>
#include <QPaintEvent>
#include <QStyleHints>
#include <QCursor>
#include <QMenu>
#include <QScrollBar>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace velorin::ui::qt::testing {
namespace {

Element<Msg> form(const State& s) {
    // Options are listed in order, so choosing the second one sends Chose{1}.
    std::vector<PickOption<Msg>> options{{"TLS TCP", Chose{0}}, {"WSS", Chose{1}}};
    // "Go" sends Pressed{1}; "Off" has no message, and the pick list starts with nothing chosen,
    // showing its placeholder.
    return container(column(row(button(text("Go")).on_press(Msg{Pressed{1}}), button(text("Off")),
                                pick_list(std::move(options), std::nullopt).placeholder("transport"))
                                .spacing(6),
                            text_input("message", s.input).on_input(&typed).on_submit(Msg{Submitted{}}),
                            text("version " + std::to_string(s.version)))
                         .spacing(8))
        .padding(10)
        .width(Fill)
        .height(Fill);
}

TEST(QtWindow, ButtonsSendTheirMessageAndWithoutOneAreDisabled) {
    Harness h(form);
    ButtonView* go = h.button("Go");
    ButtonView* off = h.button("Off");
    ASSERT_TRUE(go && off);
    // A button built without on_press is drawn and reported as Disabled.
    EXPECT_EQ(off->status(), Status::Disabled);
    QTest::mouseClick(go, Qt::LeftButton);
    QTest::mouseClick(off, Qt::LeftButton);
    QTest::mouseClick(go, Qt::LeftButton);
    // The click on "Off" adds nothing, so only the two clicks on "Go" are logged.
    EXPECT_EQ(h.log(), (std::vector<Msg>{Pressed{1}, Pressed{1}}));
    EXPECT_EQ(h.window().windowTitle(), "Test 2");
}

TEST(QtWindow, TypingSendsEveryEditAndEnterSubmits) {
    Harness h(form);
    InputView* in = h.input("message");
    ASSERT_TRUE(in);
    in->line_edit()->setFocus();
    // Each keystroke sends the field's whole text, not just the added character, as the expected
    // log shows.
    QTest::keyClicks(in->line_edit(), "hi");
    // Non-ASCII characters one at a time: keyClicks cannot send them.
    for (QChar c : QString::fromUtf8("é日")) {
        // Key_unknown with the character as the event's text lets the line edit insert it from the
        // text alone.
        QTest::sendKeyEvent(QTest::Click, in->line_edit(), Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
    QTest::keyClick(in->line_edit(), Qt::Key_Return);
    EXPECT_EQ(h.log(), (std::vector<Msg>{Typed{"h"}, Typed{"hi"}, Typed{"hié"}, Typed{"hié日"}, Submitted{}}));
    EXPECT_EQ(in->line_edit()->text(), QString::fromUtf8("hié日"));
}

TEST(QtWindow, TheInputShowsTheValueTheApplicationKeeps) {
    // An application that refuses digits: the field keeps showing its value.
    Harness h(form, [](State& s, const Msg& m) {
        if (auto* t = std::get_if<Typed>(&m); t && t->text.find_first_of("0123456789") != std::string::npos) {
            s.input = "no digits";
        }
    });
    InputView* in = h.input("message");
    in->line_edit()->setFocus();
    QTest::keyClicks(in->line_edit(), "a1");
    // After "a1" the line edit shows what the application keeps, not what was typed.
    EXPECT_EQ(in->line_edit()->text(), "no digits");
}

TEST(QtWindow, KeysNoWidgetConsumedReachTheApplication) {
    Harness h(form);
    InputView* in = h.input("message");
    in->line_edit()->setFocus();
    // Lets the focus change settle before the first key is sent.
    QApplication::processEvents();
    struct Case {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        std::optional<KeyEvent> expected;
    };
    // Builds the KeyEvent the application should get; its last field is false in every case here.
    auto ev = [](ui::Key k, std::string text, Modifiers m) { return KeyEvent{k, std::move(text), m, false}; };
    const Case cases[] = {
        {"tab passes the input", Qt::Key_Tab, Qt::NoModifier, ev(ui::Key::Tab, "", {})},
        {"ctrl+tab", Qt::Key_Tab, Qt::ControlModifier, ev(ui::Key::Tab, "", {.control = true})},
        {"shift+tab", Qt::Key_Backtab, Qt::ShiftModifier, ev(ui::Key::Tab, "", {.shift = true})},
        {"up", Qt::Key_Up, Qt::NoModifier, ev(ui::Key::Up, "", {})},
        {"down", Qt::Key_Down, Qt::NoModifier, ev(ui::Key::Down, "", {})},
        {"escape", Qt::Key_Escape, Qt::NoModifier, ev(ui::Key::Escape, "", {})},
        {"ctrl+k names its letter", Qt::Key_K, Qt::ControlModifier, ev(ui::Key::Character, "k", {.control = true})},
        {"a letter is the input's", Qt::Key_X, Qt::NoModifier, std::nullopt},
        {"backspace is the input's", Qt::Key_Backspace, Qt::NoModifier, std::nullopt},
        {"left is the input's", Qt::Key_Left, Qt::NoModifier, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t before = h.log().size();
        // Sent to whatever has the focus, so each case also checks that the previous key left the
        // focus on the input.
        QTest::keyClick(QApplication::focusWidget(), c.key, c.modifiers);
        std::vector<Msg> keys;
        // Only KeyMsg entries logged after `before` count, because keys the input handles also log
        // Typed messages.
        for (std::size_t i = before; i < h.log().size(); ++i) {
            if (std::holds_alternative<KeyMsg>(h.log()[i])) keys.push_back(h.log()[i]);
        }
        if (c.expected) {
            // A key with an expectation must arrive as exactly one KeyMsg, no more.
            EXPECT_EQ(keys, std::vector<Msg>{KeyMsg{*c.expected}});
        } else {
            EXPECT_TRUE(keys.empty());
        }
        // Tab never moves the focus away from the input.
        EXPECT_EQ(QApplication::focusWidget(), in->line_edit());
    }

    // Without focus in an input, the window gets the keys.
    in->line_edit()->clearFocus();
    // With the focus on the window, F5 and the letter q reach the application; q arrives as
    // Character "q".
    h.window().setFocus();
    QTest::keyClick(&h.window(), Qt::Key_F5);
    QTest::keyClick(&h.window(), Qt::Key_Q);
    const std::size_t n = h.log().size();
    ASSERT_GE(n, 2u);
    EXPECT_EQ(h.log()[n - 2], Msg{KeyMsg{ev(ui::Key::F5, "", {})}});
    EXPECT_EQ(h.log()[n - 1], Msg{KeyMsg{ev(ui::Key::Character, "q", {})}});
}

TEST(QtWindow, EnterIsTheInputsOnlyWhenItSubmits) {
    // Enter goes to an input only when it has on_submit; the plain input passes Enter on to the
    // application as a KeyMsg.
    Harness h([](const State& s) -> Element<Msg> {
        return column(text_input("submits", s.input).on_input(&typed).on_submit(Msg{Submitted{}}),
                      text_input("plain", "").on_input(&typed));
    });
    QTest::keyClick(h.input("submits")->line_edit(), Qt::Key_Return);
    QTest::keyClick(h.input("plain")->line_edit(), Qt::Key_Return);
    EXPECT_EQ(h.log(), (std::vector<Msg>{Submitted{}, KeyMsg{KeyEvent{ui::Key::Enter, "", {}, false}}}));
}

TEST(QtWindow, AnInputTakesNoMoreThanItsMaximumLength) {
    // The bound follows the tree: 5 until "go" is typed, then none.
    Harness h(
        [](const State& s) -> Element<Msg> {
            auto in = text_input("bounded", s.input).on_input(&typed);
            // The bound is 5 while version is 0; typing exactly "go" sets version to 1, and the
            // next view has no bound.
            if (s.version == 0) in.max_length(5);
            return column(std::move(in));
        },
        [](State& s, const Msg& m) {
            if (const auto* t = std::get_if<Typed>(&m); t && t->text == "go") s.version = 1;
            // Typing exactly "long" makes the state hold a 10-character value, which the bounded
            // field must show cut.
            if (const auto* t = std::get_if<Typed>(&m); t && t->text == "long") s.input = "long value";
        });
    QLineEdit* edit = h.input("bounded")->line_edit();
    edit->setFocus();
    struct Case {
        const char* name;
        QString pasted;
        std::string value;
    };
    const Case cases[] = {
        {"a long paste is cut", "abcdefgh", "abcde"},
        {"line breaks reach the application", "a\nb\r\nc", "a\nb\r\n"},
        {"never between the halves of a character", QString::fromUtf8("abcd\xF0\x9F\x98\x80"), "abcd"},
        {"a character that fits whole", QString::fromUtf8("abc\xF0\x9F\x98\x80"), "abc\xF0\x9F\x98\x80"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each paste starts from an empty field, so the bound applies to the pasted text alone.
        edit->clear();
        QApplication::clipboard()->setText(c.pasted);
        edit->paste();
        ASSERT_FALSE(h.log().empty());
        // The message sent is the cut text, so the application never sees more than the bound.
        EXPECT_EQ(h.log().back(), Msg{Typed{c.value}});
        EXPECT_EQ(edit->text().toStdString(), c.value);
        EXPECT_LE(edit->text().size(), 5);
    }
    // Typing stops at the bound too, and a longer value shows cut.
    edit->clear();
    QTest::keyClicks(edit, "1234567");
    // Seven typed digits stop at the fifth.
    EXPECT_EQ(edit->text(), "12345");
    edit->clear();
    QTest::keyClicks(edit, "long");
    // Typing "long" makes the state hold "long value"; the field shows its first five units, "long
    // ".
    EXPECT_EQ(edit->text(), "long ");

    edit->clear();
    // "go" lifts the bound, so the 100000-character paste that follows is taken whole.
    QTest::keyClicks(edit, "go");
    edit->clear();
    QApplication::clipboard()->setText(QString(100000, QChar(u'x')));
    edit->paste();
    EXPECT_EQ(edit->text().size(), 100000);
}

TEST(QtWindow, KeysAreDroppedWhileTheSubscriptionIgnoresThem) {
    Harness h(form, [](State& s, const Msg& m) {
        // The first press turns keyboard off in the state, after which keys must not be logged.
        if (std::holds_alternative<Pressed>(m)) s.keyboard = false;
    });
    QTest::mouseClick(h.button("Go"), Qt::LeftButton);
    QTest::keyClick(&h.window(), Qt::Key_Escape);
    // Escape would log a KeyMsg if keys were still listened to; only the press is logged.
    EXPECT_EQ(h.log(), std::vector<Msg>{Pressed{1}});
}

TEST(QtWindow, AnEqualTreeTouchesNothingAndStateSurvivesUpdates) {
    Harness h(form);
    InputView* in = h.input("message");
    QLineEdit* edit = in->line_edit();
    edit->setFocus();
    QTest::keyClicks(edit, "hello world");
    edit->setSelection(2, 5);
    // Renderer counters taken after the typing and the selection, to compare once the next frames
    // are rendered.
    const std::size_t created = h.window().renderer().widgets_created();
    const std::size_t writes = h.window().renderer().widget_writes();
    ButtonView* go = h.button("Go");

    // A message whose view is equal to the last one: nothing is created or written.
    h.send(TimerTicked{});  // maps to no message while not ticking
    // ButtonPressed{0} is delivered as the first button's message, Pressed{1}, as the check below
    // shows.
    h.send(ButtonPressed{0});
    EXPECT_EQ(h.log().back(), Msg{Pressed{1}});
    EXPECT_EQ(h.window().renderer().widgets_created(), created);
    EXPECT_EQ(h.window().renderer().widget_writes(), writes);

    // The widgets, the focus and the selection are those of before.
    EXPECT_EQ(h.button("Go"), go);
    EXPECT_EQ(QApplication::focusWidget(), edit);
    // The selection from 2 covers five characters of "hello world", which are "llo w".
    EXPECT_EQ(edit->selectionStart(), 2);
    EXPECT_EQ(edit->selectedText(), "llo w");
}

// Every paint after it starts: which widget, and what part of it.
class PaintRecorder final : public QObject {
public:
    // Installed on the application object, so paints of every widget pass through it; the
    // destructor removes it again.
    PaintRecorder() { QCoreApplication::instance()->installEventFilter(this); }
    ~PaintRecorder() override { QCoreApplication::instance()->removeEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The rect is the region to repaint, which lets a test tell a cursor blink from a paint of
        // the whole widget.
        if (event->type() == QEvent::Paint) paints.push_back({watched, static_cast<QPaintEvent*>(event)->rect()});
        return false;
    }
    struct Paint {
        QObject* widget;
        QRect rect;
    };
    [[nodiscard]] std::ptrdiff_t paints_of(const QObject* widget) const {
        // Counts the recorded paints aimed at the given object.
        return std::count_if(paints.begin(), paints.end(), [&](const Paint& p) { return p.widget == widget; });
    }
    std::vector<Paint> paints;
};

// A quick blink for the tests that watch it; the platform's is given back.
class QtBlink : public ::testing::Test {
protected:
    void SetUp() override {
        flash_ = hints()->cursorFlashTime();
        // Sets the cursor flash time to 60 ms so blinks come quickly; TearDown restores the value
        // saved here.
        hints()->setCursorFlashTime(60);
    }
    void TearDown() override { hints()->setCursorFlashTime(flash_); }

    static QStyleHints* hints() { return QGuiApplication::styleHints(); }
    // The form's message input, once it has the focus.
    static QLineEdit* focused_message(Harness& h) {
        QLineEdit* edit = h.input("message")->line_edit();
        edit->setFocus();
        // Waits up to 2 s for the focus to land, since a focus change may take effect only once
        // events are handled.
        EXPECT_TRUE(QTest::qWaitFor([&] { return edit->hasFocus(); }, 2000));
        return edit;
    }

private:
    int flash_ = 0;
};

TEST_F(QtBlink, ABlinkingCursorRepaintsItsInputAloneAndNotTheWindowUnderIt) {
    Harness h(form);
    QLineEdit* edit = focused_message(h);
    // Lets the paints caused by the focus change pass before recording starts.
    QTest::qWait(100);
    PaintRecorder recorder;
    // At least four paints of the input are waited for, so the blink has run several times before
    // the paints are checked.
    ASSERT_TRUE(QTest::qWaitFor([&] { return recorder.paints_of(edit) >= 4; }, 5000)) << "the cursor did not blink";
    for (const PaintRecorder::Paint& p : recorder.paints) {
        EXPECT_EQ(p.widget, edit) << "the blink repainted a " << p.widget->metaObject()->className();
        // A repaint narrower than half the input covers the cursor area, not the whole field.
        EXPECT_LT(p.rect.width(), edit->width() / 2) << "more than the cursor was repainted";
    }
}

TEST_F(QtBlink, TheCursorRestsWithoutInputAndBlinksAgainAtTheNextKey) {
    {
        Harness h(form);
        QLineEdit* edit = focused_message(h);
        // Made with 300 ms; the test expects it to be resting some time after input stops and no
        // longer resting after a key.
        CursorRest rest(std::chrono::milliseconds(300));
        PaintRecorder recorder;
        const auto blinks = [&] { return recorder.paints_of(edit); };
        ASSERT_TRUE(QTest::qWaitFor([&] { return blinks() >= 2; }, 5000)) << "the cursor did not blink";

        ASSERT_TRUE(QTest::qWaitFor([&] { return rest.resting(); }, 5000));
        // Waits 100 ms for a paint already under way, then expects no new paint of the input in
        // the next 400 ms.
        QTest::qWait(100);
        const auto rested = blinks();
        QTest::qWait(400);
        EXPECT_EQ(blinks(), rested) << "the cursor blinked while the user was away";

        QTest::keyClick(edit, Qt::Key_A);
        EXPECT_FALSE(rest.resting());
        // After the key, the flash time is 60 ms again and the blink must come back within 5 s.
        EXPECT_EQ(hints()->cursorFlashTime(), 60);
        const auto typed = blinks();
        EXPECT_TRUE(QTest::qWaitFor([&] { return blinks() >= typed + 2; }, 5000)) << "the blink did not come back";
        EXPECT_EQ(edit->text(), "a");

        // Away again, then gone: the platform's blink is given back.
        ASSERT_TRUE(QTest::qWaitFor([&] { return rest.resting(); }, 5000));
        // While resting, the flash time is set to 0.
        EXPECT_EQ(hints()->cursorFlashTime(), 0);
    }
    // Once the block's CursorRest and Harness are gone, the flash time is back at 60 ms, though
    // the rest had set it to 0.
    EXPECT_EQ(hints()->cursorFlashTime(), 60);
}

TEST(QtWindow, ChangedTextIsWrittenInPlace) {
    Harness h([](const State& s) -> Element<Msg> {
        return column(text_input("message", s.input).on_input(&typed),
                      text("lines " + std::to_string(s.log.size())), button(text("Go")).on_press(Msg{Pressed{1}}));
    });
    QLineEdit* edit = h.input("message")->line_edit();
    edit->setFocus();
    QTest::keyClicks(edit, "abcd");
    edit->setCursorPosition(2);
    const std::size_t created = h.window().renderer().widgets_created();
    QTest::keyClick(edit, Qt::Key_X);  // typed in the middle
    EXPECT_EQ(edit->text(), "abxcd");
    EXPECT_EQ(edit->cursorPosition(), 3);
    ASSERT_TRUE(h.text("lines 5"));
    // Typing in the middle keeps the cursor after the new character and creates no new widget.
    EXPECT_EQ(h.window().renderer().widgets_created(), created);
}

// "Ask" raises the focus request of the "asks" input; typing into "other"
// rebuilds "asks" inside a container, a widget made anew with the same request.
Element<Msg> focus_form(const State& s) {
    // The request's value is the state's version, so each "Ask" press (Pressed{1}) raises a new
    // request.
    auto asks = text_input("asks", "").on_input(&typed).focus_request(static_cast<std::uint64_t>(s.version));
    // Once "other" holds text, "asks" sits inside a container, which makes its widget anew with
    // the same request value.
    Element<Msg> last = s.input.empty() ? Element<Msg>(std::move(asks)) : Element<Msg>(container(std::move(asks)));
    return column(text_input("other", s.input).on_input(&typed), button(text("Ask")).on_press(Msg{Pressed{1}}),
                  button(text("Other")).on_press(Msg{Pressed{2}}), std::move(last))
        .spacing(8);
}

TEST(QtWindow, AnInputTakesTheFocusOnceForEachNewRequest) {
    Harness h(focus_form, [](State& s, const Msg& m) {
        // Only "Ask" raises the version; "Other" sends Pressed{2} and leaves it as it was.
        if (m == Msg{Pressed{1}}) ++s.version;
    });
    QLineEdit* other = h.input("other")->line_edit();
    QTest::mouseClick(other, Qt::LeftButton);
    ASSERT_EQ(QApplication::focusWidget(), other);

    QTest::mouseClick(h.button("Ask"), Qt::LeftButton);
    EXPECT_EQ(QApplication::focusWidget(), h.input("asks")->line_edit());

    // The user's own click elsewhere stands through later frames, and through
    // the input being made again.
    QTest::mouseClick(other, Qt::LeftButton);
    // "Other" makes a new frame without a new request, so the focus the user gave "other" must
    // stay.
    QTest::mouseClick(h.button("Other"), Qt::LeftButton);
    InputView* before = h.input("asks");
    QTest::keyClicks(other, "typed");
    QApplication::processEvents();
    // Typing into "other" has moved "asks" into a container, so it is a new InputView, still with
    // the old request.
    ASSERT_NE(h.input("asks"), before);
    EXPECT_EQ(QApplication::focusWidget(), other);
    EXPECT_EQ(other->text(), "typed");

    // A new request reaches the new widget.
    QTest::mouseClick(h.button("Ask"), Qt::LeftButton);
    // A raised version is a new request, and the new widget takes the focus.
    EXPECT_EQ(QApplication::focusWidget(), h.input("asks")->line_edit());
}

TEST(QtWindow, MarkupIsShownAsPlainText) {
    // Tags, an image reference and an entity: any of them read as rich text would change the width
    // or the text shown.
    const std::string markup = "<b>x</b> <img src=\"file:///etc/passwd\"> &amp;";
    Harness h([&](const State&) -> Element<Msg> {
        return column(text(markup).wrapping(Wrapping::None), text_input("p", markup).on_input(&typed));
    });
    TextView* t = h.text(QString::fromStdString(markup));
    ASSERT_TRUE(t);
    // Laid out and drawn as the literal characters: as wide as they measure.
    QFontMetricsF metrics(t->drawn_font());
    // The text widget is as wide as the literal characters measure in its drawn font, within 2 px.
    EXPECT_NEAR(t->width(), metrics.horizontalAdvance(QString::fromStdString(markup)), 2.0);
    EXPECT_EQ(h.input("p")->line_edit()->text().toStdString(), markup);
}

TEST(QtWindow, DrawnTextSizesAreClampedAndTheStoredSizeKept) {
    struct Case {
        float size;
        int drawn;
    };
    // Cases: size 0 is drawn at 6 px, a huge size at 96 px and 13 as given, so the drawn size
    // stays between 6 and 96 px.
    for (Case c : {Case{0, 6}, Case{4294967295.0f, 96}, Case{13, 13}}) {
        SCOPED_TRACE(c.size);
        Harness h([c](const State&) -> Element<Msg> {
            return column(text("sized").size(c.size), text_input("in", "").size(c.size).on_input(&typed),
                          pick_list(std::vector<PickOption<Msg>>{{"a", Chose{0}}}, 0).size(c.size));
        });
        EXPECT_EQ(h.text("sized")->drawn_font().pixelSize(), c.drawn);
        EXPECT_EQ(h.input("in")->line_edit()->font().pixelSize(), c.drawn);
        // The window still renders with each of these sizes.
        EXPECT_EQ(h.window().grab().isNull(), false);
    }
}

// Each status gets its own background, so one sampled pixel shows which status was drawn; Disabled
// also dims the text.
ButtonAppearance status_look(const Theme&, Status status, StyleKey) {
    ButtonAppearance a;
    a.border = Border{Color::hex(0x263140), 1, 5};
    a.text_color = kWhite;
    switch (status) {
        case Status::Hovered: a.background = Color::hex(0x00ff00); break;
        case Status::Pressed: a.background = Color::hex(0x0000ff); break;
        case Status::Disabled:
            a.background = Color::hex(0x808080);
            a.text_color = Color::hex(0x667386);
            break;
        default: a.background = Color::hex(0xff0000); break;
    }
    return a;
}

TextInputAppearance input_look(const Theme&, Status status, StyleKey) {
    TextInputAppearance a;
    a.background = Color::hex(0x0d141d);
    const bool focused = status == Status::Focused || status == Status::FocusedHovered;
    // Only the focused statuses change the border colour; everything else is the same for all
    // statuses.
    a.border = Border{focused ? Color::hex(0x7c5cff) : Color::hex(0x263140), 1, 5};
    a.placeholder = Color::hex(0x667386);
    a.value = Color::hex(0xe6eaf2);
    a.selection = Color::hex(0x2a234e);
    return a;
}

PickListAppearance pick_look(const Theme&, Status status, StyleKey) {
    PickListAppearance a;
    a.background = Color::hex(0x0d141d);
    // Any status other than Active, such as Hovered or Open, gets the bright border.
    a.border = Border{status == Status::Active ? Color::hex(0x263140) : Color::hex(0x7c5cff), 1, 5};
    a.text = Color::hex(0xe6eaf2);
    a.placeholder = Color::hex(0x667386);
    a.handle = Color::hex(0x9da7b7);
    return a;
}

ContainerAppearance card_look(const Theme&, StyleKey) {
    // The shadow is offset 10 px down with a 24 px radius, so it shows below the card and not 40
    // px to its side.
    return ContainerAppearance{.text_color = Color::hex(0xffff00),
                               .background = Color::hex(0x1a212c),
                               .border = Border{Color::hex(0x3b4657), 1, 6},
                               .shadow = Shadow{kBlack.with_alpha(0.24f), Point{0, 10}, 24}};
}

Element<Msg> styled(const State&) {
    std::vector<PickOption<Msg>> options{{"one", Chose{0}}, {"two", Chose{1}}};
    // "On" has a message and "Off" none, so the two buttons start as Active and Disabled under the
    // same style function.
    return container(column(row(button(text("On")).padding(10).style(ButtonStyle{&status_look, {}}).on_press(Msg{Pressed{1}}),
                                button(text("Off")).padding(10).style(ButtonStyle{&status_look, {}})),
                            text_input("styled", "").on_input(&typed).style(TextInputStyle{&input_look, {}}).width(200),
                            pick_list(std::move(options), 0).style(PickListStyle{&pick_look, {}}).width(160),
                            container(text("inside").size(20)).style(ContainerStyle{&card_look, {}}).padding(20).width(200).height(80))
                         .spacing(30))
        .padding(30)
        .width(Fill)
        .height(Fill);
}

TEST(QtWindow, WidgetsLookAsTheirStyleSaysForEachStatus) {
    Harness h(styled);
    ButtonView* on = h.button("On");
    ButtonView* off = h.button("Off");
    // Three pixels down lies inside the 1 px border and above the label, so the pixel is
    // background.
    const QPoint centre(on->width() / 2, 3);  // inside the border, above the label
    EXPECT_EQ(pixel(on, centre), rgb(0xff0000));
    // The leftmost column is the border.
    EXPECT_EQ(pixel(on, QPoint(0, on->height() / 2)), rgb(0x263140));
    EXPECT_EQ(pixel(off, centre), rgb(0x808080));
    EXPECT_EQ(h.text("Off")->drawn_color(), rgb(0x667386));
    EXPECT_EQ(h.text("On")->drawn_color(), QColor(Qt::white));

    QTest::mouseMove(on, QPoint(on->width() / 2, on->height() / 2));
    QApplication::processEvents();
    EXPECT_EQ(on->status(), Status::Hovered);
    EXPECT_EQ(pixel(on, centre), rgb(0x00ff00));
    // While held down the button draws as Pressed; the release completes the click and sends
    // Pressed{1}.
    QTest::mousePress(on, Qt::LeftButton, {}, QPoint(on->width() / 2, on->height() / 2));
    EXPECT_EQ(pixel(on, centre), rgb(0x0000ff));
    QTest::mouseRelease(on, Qt::LeftButton, {}, QPoint(on->width() / 2, on->height() / 2));
    EXPECT_EQ(h.log(), std::vector<Msg>{Pressed{1}});

    InputView* in = h.input("styled");
    // Moving the focus to the window leaves the input Active, with its unfocused border.
    h.window().setFocus();
    QApplication::processEvents();
    EXPECT_EQ(in->status(), Status::Active);
    const QPoint border(0, in->height() / 2);
    EXPECT_EQ(pixel(in, border), rgb(0x263140));
    // Two pixels down is inside the border, so the sample shows the field's background.
    EXPECT_EQ(pixel(in, QPoint(in->width() / 2, 2)), rgb(0x0d141d));
    in->line_edit()->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(in->status(), Status::Focused);
    EXPECT_EQ(pixel(in, border), rgb(0x7c5cff));
    EXPECT_EQ(in->line_edit()->palette().color(QPalette::PlaceholderText), rgb(0x667386));
    EXPECT_EQ(in->line_edit()->palette().color(QPalette::Text), rgb(0xe6eaf2));

    PickListView* pick = h.all<PickListView>().front();
    EXPECT_EQ(pixel(pick, QPoint(0, pick->height() / 2)), rgb(0x263140));
    pick->open_menu();
    QApplication::processEvents();
    EXPECT_EQ(pick->status(), Status::Open);
    // With the menu open the list is Open, which takes the bright border.
    EXPECT_EQ(pixel(pick, QPoint(0, pick->height() / 2)), rgb(0x7c5cff));
    pick->menu()->hide();

    ContainerView* card = nullptr;
    for (ContainerView* c : h.all<ContainerView>()) {
        // Picks the container whose only text is "inside"; the outer container holds several texts
        // and is skipped.
        if (c->findChildren<TextView*>().size() == 1 && c->findChildren<TextView*>().front()->text() == "inside") card = c;
    }
    ASSERT_TRUE(card);
    EXPECT_EQ(pixel(card, QPoint(card->width() / 2, 5)), rgb(0x1a212c));
    EXPECT_EQ(pixel(card, QPoint(card->width() / 2, 0)), rgb(0x3b4657));
    EXPECT_EQ(h.text("inside")->drawn_color(), rgb(0xffff00));
    // The shadow darkens the window below the card.
    QColor below = pixel(card, QPoint(card->width() / 2, card->height() + 4));
    QColor background = rgb(0x0b1118);
    // Just below the card, the shadow makes the pixel darker than the window background.
    EXPECT_LT(below.lightness(), background.lightness());
    // Forty pixels to the right is past the shadow's reach and shows the plain background.
    EXPECT_EQ(pixel(card, QPoint(card->width() + 40, card->height() / 2)), background);
}

TEST(QtWindow, PickListSendsTheChosenOption) {
    Harness h(form);
    PickListView* pick = h.all<PickListView>().front();
    QTest::mouseClick(pick, Qt::LeftButton);
    ASSERT_TRUE(pick->menu() && pick->menu()->isVisible());
    ASSERT_EQ(pick->menu()->actions().size(), 2);
    EXPECT_EQ(pick->menu()->actions()[1]->text(), "WSS");
    // Triggering the second action stands for choosing "WSS", which sends the option's Chose{1}.
    pick->menu()->actions()[1]->trigger();
    pick->menu()->hide();
    EXPECT_EQ(h.log(), std::vector<Msg>{Chose{1}});
}

TEST(QtWindow, APickListReturnsToItsRestingBorderAfterAChoice) {
    Harness h(styled);
    PickListView* pick = h.all<PickListView>().front();
    const QPoint border(0, pick->height() / 2);
    QTest::mouseMove(pick, pick->rect().center());
    QApplication::processEvents();
    ASSERT_EQ(pick->status(), Status::Hovered);
    QTest::mouseClick(pick, Qt::LeftButton, {}, pick->rect().center());
    QMenu* menu = pick->menu();
    ASSERT_TRUE(menu && menu->isVisible());
    // The pointer goes down onto the menu's second entry and chooses it. The
    // open menu holds the pointer (as an X11 grab does): the list gets no
    // leave event and Qt keeps it marked as under the mouse.
    struct HeldPointer : QObject {
        // Swallows Leave events for the widget it watches.
        bool eventFilter(QObject*, QEvent* e) override { return e->type() == QEvent::Leave; }
    } held;
    pick->installEventFilter(&held);
    QAction* second = menu->actions().at(1);
    QCursor::setPos(menu->mapToGlobal(menu->actionGeometry(second).center()));
    // Marks the list as under the mouse, as Qt leaves it when no Leave arrives.
    pick->setAttribute(Qt::WA_UnderMouse, true);
    second->trigger();
    menu->hide();
    QApplication::processEvents();
    pick->removeEventFilter(&held);
    EXPECT_EQ(h.log().back(), Msg{Chose{1}});
    // With the pointer over the menu, the list must come back to Active even though it still
    // carries WA_UnderMouse and saw no Leave.
    EXPECT_EQ(pick->status(), Status::Active);
    EXPECT_EQ(pixel(pick, border), rgb(0x263140));

    // Chosen with the pointer back over the list, it stays hovered.
    QTest::mouseClick(pick, Qt::LeftButton, {}, pick->rect().center());
    QCursor::setPos(pick->mapToGlobal(pick->rect().center()));
    pick->menu()->actions().at(0)->trigger();
    pick->menu()->hide();
    QApplication::processEvents();
    // With the pointer over the list when the choice is made, it stays Hovered.
    EXPECT_EQ(pick->status(), Status::Hovered);
}

TEST(QtWindow, TheTickRunsOnlyWhileAskedFor) {
    Harness h(form, [](State& s, const Msg& m) {
        // Each press toggles ticking; a tick seen when the count is already 2 or more stops it.
        if (std::holds_alternative<Pressed>(m)) s.ticking = !s.ticking;
        if (std::holds_alternative<TickMsg>(m) && s.ticks >= 2) s.ticking = false;
    });
    EXPECT_FALSE(h.window().tick_timer().isActive());
    QTest::mouseClick(h.button("Go"), Qt::LeftButton);
    EXPECT_TRUE(h.window().tick_timer().isActive());
    // The timer runs at 200 ms while the state asks for ticks.
    EXPECT_EQ(h.window().tick_timer().interval(), 200);
    EXPECT_TRUE(QTest::qWaitFor([&] { return h.state().ticks >= 2; }, 3000));
    EXPECT_EQ(h.state().ticks, 2);
    // Exactly two ticks are applied, then the timer stops once the state no longer asks for them.
    EXPECT_FALSE(h.window().tick_timer().isActive());
}

TEST(QtWindow, TextWithoutColourTakesTheThemesAndTheWindowItsBackground) {
    Harness h([](const State&) -> Element<Msg> { return column(text("plain"), space().height(40)); });
    EXPECT_EQ(h.text("plain")->drawn_color(), rgb(0xe6eaf2));
    // The point lies below the content, so it shows the window's own background.
    EXPECT_EQ(pixel(&h.window(), QPoint(300, 300)), rgb(0x0b1118));
}

TEST(QtWindow, LongListsGetWidgetsOnlyNearTheVisibleRows) {
    Harness h([](const State&) -> Element<Msg> {
        Column<Msg> lines;
        for (int i = 0; i < 1240; ++i) {
            lines.push(row(text("12:00").width(58), text("nick").width(110), text("line " + std::to_string(i)).width(Fill))
                           .spacing(7));
        }
        return container(scrollable(std::move(lines).spacing(3)).height(Fill)).width(Fill).height(Fill);
    });
    // 1240 rows of three texts each would be 3720 widgets; fewer than 400 means only rows near the
    // view get one.
    EXPECT_LT(h.all<TextView>().size(), 400u);
    ASSERT_TRUE(h.text("line 0"));
    EXPECT_FALSE(h.text("line 1239"));
    ScrollView* scroll = h.all<ScrollView>().front();
    EXPECT_TRUE(scroll->bar()->isVisible());
    // At the bottom, the last row gets a widget and the first loses its own.
    scroll->bar()->setValue(scroll->bar()->maximum());
    QApplication::processEvents();
    TextView* last = h.text("line 1239");
    ASSERT_TRUE(last);
    EXPECT_FALSE(h.text("line 0"));
    // The last row is drawn inside the visible window.
    QPoint in_window = last->mapTo(&h.window(), QPoint(0, 0));
    EXPECT_GE(in_window.y(), 0);
    EXPECT_LE(in_window.y() + last->height(), h.window().height());
}

TEST(QtWindow, ScrollPositionSurvivesUpdates) {
    Harness h([](const State& s) -> Element<Msg> {
        Column<Msg> lines;
        // Each logged message adds a row, so the press changes the tree under the scroll area.
        for (std::size_t i = 0; i < 200 + s.log.size(); ++i) lines.push(text("line " + std::to_string(i)));
        return column(button(text("Go")).on_press(Msg{Pressed{1}}), scrollable(std::move(lines)).height(Fill)).height(Fill);
    });
    ScrollView* scroll = h.all<ScrollView>().front();
    scroll->bar()->setValue(500);
    QTest::mouseClick(h.button("Go"), Qt::LeftButton);
    EXPECT_EQ(scroll, h.all<ScrollView>().front());
    EXPECT_EQ(scroll->bar()->value(), 500);
    ASSERT_TRUE(h.text("line 30"));
}

// Rows "line 0" .. under a button; each message adds one row at the end.
ViewFn growing_list(std::size_t first) {
    return [first](const State& s) -> Element<Msg> {
        Column<Msg> lines;
        // With no messages there are `first` rows; each message adds the next one at the end.
        for (std::size_t i = 0; i < first + s.log.size(); ++i) lines.push(text("line " + std::to_string(i)));
        return column(button(text("Go")).on_press(Msg{Pressed{1}}),
                      scrollable(std::move(lines)).anchor_bottom().width(Fill).height(Fill))
            .width(Fill)
            .height(Fill);
    };
}

QString line(std::size_t i) { return QStringLiteral("line %1").arg(i); }

// Whether the whole widget lies in the visible part of the scroll area.
bool shown_in(QWidget* w, ScrollView* scroll) {
    // False when the widget is null; otherwise its whole rectangle, mapped into the scroll area,
    // must lie inside the area's rect.
    return w && scroll->rect().contains(QRect(w->mapTo(scroll, QPoint(0, 0)), w->size()));
}

void wheel(QWidget* w, int angle) {
    // A vertical wheel turn of `angle`; 120 is one common wheel step, and a positive value scrolls
    // up, away from the end.
    QWheelEvent e(QPointF(10, 10), QPointF(w->mapToGlobal(QPoint(10, 10))), QPoint(), QPoint(0, angle),
                  Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    // Sent at once, not posted, so the scroll has happened when this returns.
    QApplication::sendEvent(w, &e);
}

TEST(QtWindow, AnchoredListOpensAtItsEndAndFollowsNewRows) {
    struct Case {
        std::size_t first;
        int presses;
    };
    // A list that starts short and outgrows the view, and a long one.
    for (const Case& c : {Case{20, 20}, Case{1240, 4}}) {
        SCOPED_TRACE(c.first);
        Harness h(growing_list(c.first));
        ScrollView* scroll = h.all<ScrollView>().front();
        QScrollBar* bar = scroll->bar();
        EXPECT_EQ(bar->value(), bar->maximum());
        EXPECT_TRUE(shown_in(h.text(line(c.first - 1)), scroll));
        for (int i = 0; i < c.presses; ++i) {
            const int before = bar->maximum();
            QTest::mouseClick(h.button("Go"), Qt::LeftButton);
            const std::size_t last = c.first + static_cast<std::size_t>(i);
            SCOPED_TRACE(last);
            EXPECT_EQ(bar->value(), bar->maximum());
            // While the list still fits there is no scroll range, so growth of the maximum is
            // checked only once there is one.
            if (before > 0) {
                EXPECT_GT(bar->maximum(), before);
            }
            EXPECT_TRUE(shown_in(h.text(line(last)), scroll));
        }
        EXPECT_TRUE(bar->isVisible());
        EXPECT_GT(bar->maximum(), 0);
    }
}

TEST(QtWindow, AnchoredLongListKeepsWidgetsNearTheEndOnly) {
    Harness h(growing_list(1240));
    ScrollView* scroll = h.all<ScrollView>().front();
    EXPECT_LT(h.all<TextView>().size(), 400u);
    EXPECT_FALSE(h.text("line 0"));
    EXPECT_TRUE(shown_in(h.text("line 1239"), scroll));
    QTest::mouseClick(h.button("Go"), Qt::LeftButton);
    EXPECT_LT(h.all<TextView>().size(), 400u);
    EXPECT_TRUE(shown_in(h.text("line 1240"), scroll));

    // A smaller window still shows the end, with rows made for it.
    h.window().resize(640, 240);
    QApplication::processEvents();
    ASSERT_EQ(h.window().height(), 240);
    EXPECT_EQ(scroll->bar()->value(), scroll->bar()->maximum());
    EXPECT_TRUE(shown_in(h.text("line 1240"), scroll));

    // Scrolled to the top, the first rows get widgets and the last ones lose theirs.
    scroll->bar()->setValue(0);
    QApplication::processEvents();
    EXPECT_TRUE(shown_in(h.text("line 0"), scroll));
    // At the top, the newest row has lost its widget.
    EXPECT_FALSE(h.text("line 1240"));
}

TEST(QtWindow, AnchoredListKeepsAUserScrollUntilBackAtTheEnd) {
    Harness h(growing_list(300));
    ScrollView* scroll = h.all<ScrollView>().front();
    QScrollBar* bar = scroll->bar();
    // Five steps up leave the view more than 100 px above the end.
    for (int i = 0; i < 5; ++i) wheel(scroll, 120);
    const int kept = bar->value();
    ASSERT_LT(kept, bar->maximum() - 100);
    TextView* top = h.text("line 280");
    ASSERT_TRUE(shown_in(top, scroll));
    const QPoint top_at = top->mapTo(scroll, QPoint(0, 0));

    const int before = bar->maximum();
    QTest::mouseClick(h.button("Go"), Qt::LeftButton);
    QTest::mouseClick(h.button("Go"), Qt::LeftButton);
    EXPECT_GT(bar->maximum(), before);
    EXPECT_EQ(bar->value(), kept);
    EXPECT_EQ(h.text("line 280"), top);
    EXPECT_EQ(top->mapTo(scroll, QPoint(0, 0)), top_at);
    EXPECT_FALSE(shown_in(h.text("line 301"), scroll));

    // Back at the end (within a pixel): it follows again.
    bar->setValue(bar->maximum() - 1);
    QTest::mouseClick(h.button("Go"), Qt::LeftButton);
    EXPECT_EQ(bar->value(), bar->maximum());
    EXPECT_TRUE(shown_in(h.text("line 302"), scroll));
}

TEST(QtWindow, NewContentOpensAtItsAnchorInsteadOfTheOldOffset) {
    // Each press shows the other of two lists of 300 rows, as switching chat buffers does.
    Harness h([](const State& s) -> Element<Msg> {
        // The list shown alternates with each press, and its parity is the content id.
        const std::uint64_t shown = s.log.size() % 2;
        Column<Msg> lines;
        for (std::size_t i = 0; i < 300; ++i) {
            lines.push(text((shown ? "other " : "line ") + std::to_string(i)));
        }
        return column(button(text("Go")).on_press(Msg{Pressed{1}}),
                      scrollable(std::move(lines)).anchor_bottom().content_id(shown).width(Fill).height(Fill))
            .width(Fill)
            .height(Fill);
    });
    ScrollView* scroll = h.all<ScrollView>().front();
    QScrollBar* bar = scroll->bar();
    for (int i = 0; i < 5; ++i) wheel(scroll, 120);
    ASSERT_LT(bar->value(), bar->maximum() - 100);

    QTest::mouseClick(h.button("Go"), Qt::LeftButton);
    EXPECT_EQ(scroll, h.all<ScrollView>().front());
    // A new content id opens at the bottom anchor, in the same ScrollView, not at the old
    // position.
    EXPECT_EQ(bar->value(), bar->maximum());
    EXPECT_TRUE(shown_in(h.text("other 299"), scroll));

    // The same content keeps a user's scroll, as before.
    for (int i = 0; i < 5; ++i) wheel(scroll, 120);
    const int kept = bar->value();
    ASSERT_LT(kept, bar->maximum() - 100);
    h.window().resize(640, 470);
    QApplication::processEvents();
    // A resize with the same content keeps the user's position.
    EXPECT_EQ(bar->value(), kept);
}

TEST(QtWindow, WindowTakesItsSettings) {
    State s;
    Program<State, Msg> program(Application<State, Msg>{
        .boot = [] { return State{}; },
        .update = [](State&, Msg) {},
        .view = [](const State&) -> Element<Msg> { return text("x"); },
        .title = [](const State&) { return std::string("VelorinIRC — Nimbrel / #ayuda"); },
        .theme = [](const State&) { return plain_theme(); },
        .subscription = [](const State&) { return Subscription{}; },
        .tick = [] { return Msg{TickMsg{}}; },
        .key_event = [](KeyEvent e) { return Msg{KeyMsg{std::move(e)}}; },
        .window = {},
    });
    // 256 × 256 pixels of 4 bytes each fill the icon exactly.
    std::vector<std::uint8_t> pixels(256 * 256 * 4, 0x80);
    Window good(program, WindowSettings{.size = {1280, 820}, .min_size = Size{980, 620}, .icon = Icon{256, 256, pixels}});
    good.start();
    EXPECT_EQ(good.size(), QSize(1280, 820));
    EXPECT_EQ(good.minimumSize(), QSize(980, 620));
    EXPECT_FALSE(good.windowIcon().isNull());
    // The non-ASCII title passes through unchanged as UTF-8.
    EXPECT_EQ(good.windowTitle(), QString::fromUtf8("VelorinIRC — Nimbrel / #ayuda"));
    // One byte short, so the data no longer matches 256 × 256 × 4; the window must end up with a
    // null icon or one without sizes.
    pixels.pop_back();
    Window bad(program, WindowSettings{.size = {1280, 820}, .min_size = std::nullopt, .icon = Icon{256, 256, pixels}});
    EXPECT_TRUE(bad.windowIcon().isNull() || bad.windowIcon().availableSizes().empty());
}

TEST(QtWindow, Screenshot) {
    Harness h(styled, {}, {1280, 820});
    QImage shot = h.window().grab().toImage();
    EXPECT_EQ(shot.size(), QSize(1280, 820));
    // Saves the 1280 × 820 grab of `styled` into the working directory.
    EXPECT_TRUE(shot.save("ui_qt_screenshot.png"));
}

}  // namespace
}  // namespace velorin::ui::qt::testing
