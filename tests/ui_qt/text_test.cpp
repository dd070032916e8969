/*
 * Checks that text views draw exactly what layout measured, across sweeps of widths, sizes and
 * wrapping modes, and that very long texts stay bounded. In each sweep the view reads
 * State::version, a press of "next" increments it through next_step, and h.send(ButtonPressed{0})
 * makes that press, so every loop turn renders the next width. drawn_whole is the shared check:
 * the widest line must fit the width exactly, and lines times the line step must fit the height.
 */
#include "harness.hpp"

#include <QClipboard>
#include <QLineEdit>

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace velorin::ui::qt::testing {
namespace {

// Every press of "next" (the first handler) shows the next step of a test's sweep.
void next_step(State& s, const Msg& m) {
    if (std::holds_alternative<Pressed>(m)) ++s.version;
}

Element<Msg> with_next(Element<Msg> content) {
    // "next" is the first button in the column, which is why the sweeps' ButtonPressed{0} reaches
    // it.
    return column(button(text("next")).on_press(Msg{Pressed{1}}), std::move(content)).spacing(4);
}

// Whether a text view draws all its lines inside its box.
::testing::AssertionResult drawn_whole(TextView* t) {
    if (!t) return ::testing::AssertionFailure() << "no such text";
    // A 12 px font gives a line step of 12 × kLineHeightFactor.
    const float step = static_cast<float>(t->drawn_font().pixelSize()) * kLineHeightFactor;
    const float needs = static_cast<float>(t->drawn_lines()) * step;
    // Height gets half a pixel of slack for rounding, but width gets none, so any overhang of the
    // widest line fails.
    if (t->widest_line() > static_cast<float>(t->width()) || needs > static_cast<float>(t->height()) + 0.5f) {
        return ::testing::AssertionFailure() << t->drawn_lines() << " lines, widest " << t->widest_line() << ", in "
                                             << t->width() << "x" << t->height();
    }
    return ::testing::AssertionSuccess();
}

TEST(QtText, DrawsTheLinesLayoutMeasuredAtAnyFractionalWidth) {
    // A label in a filling button, at widths and offsets that are not whole
    // pixels: drawn in whole pixels, it must break where it was measured.
    const std::string label = "Editar / seleccionar servidores";
    Harness h([&](const State& s) -> Element<Msg> {
        // The offset cycles through sevenths of a pixel: version 3 puts the button 3/7 ≈ 0.43 px
        // in.
        const float offset = static_cast<float>(s.version % 7) / 7;
        // Width grows by 0.37 px per step, from 90 up to 90 + 399 × 0.37 ≈ 237.6 over the 400
        // steps.
        const float width = 90 + static_cast<float>(s.version) * 0.37f;
        return with_next(row(space().width(offset),
                             container(button(text(label).size(12)).width(Fill).padding(Padding(4, 6))).width(width)));
    }, next_step);
    for (int i = 0; i < 400; ++i) {
        SCOPED_TRACE(h.state().version);
        TextView* t = h.text(QString::fromStdString(label));
        ASSERT_TRUE(t);
        ASSERT_TRUE(drawn_whole(t));
        // The button holds the text whole.
        const QRect in_button(t->mapTo(t->parentWidget(), QPoint(0, 0)), t->size());
        // The text's rectangle in its parent's coordinates must lie inside the parent, so no part
        // of it spills out of the button.
        ASSERT_TRUE(t->parentWidget()->rect().contains(in_button));
        h.send(ButtonPressed{0});
    }
}

TEST(QtText, StepsDownToTheSizeLayoutChoseBeforeItIsCut) {
    const std::string label = "Switch to light";
    Harness h([&](const State& s) -> Element<Msg> {
        // Width shrinks by 2 px a step, from 150 down to 92 at the thirtieth step.
        const float width = 150 - static_cast<float>(s.version) * 2;
        return with_next(container(button(text(label).wrapping(Wrapping::None).min_size(14))).width(width));
    }, next_step);
    // Starts at 16 as the upper bound the first drawn size is held to.
    int drawn = 16;
    for (int i = 0; i < 30; ++i) {
        SCOPED_TRACE(h.state().version);
        TextView* t = h.text(QString::fromStdString(label));
        ASSERT_TRUE(t);
        const int size = t->drawn_font().pixelSize();
        // Smaller only as the room shrinks, and never below the least size.
        EXPECT_LE(size, drawn);
        EXPECT_GE(size, 14);
        drawn = size;
        // At the least size the text may be cut, so the whole-drawing check applies only above 14.
        if (size > 14) {
            EXPECT_TRUE(drawn_whole(t));
        }
        h.send(ButtonPressed{0});
    }
    // By the narrowest width the size must have come all the way down to its least value.
    EXPECT_EQ(drawn, 14);
}

TEST(QtText, AFirstLineLabelDrawsWholeWordsOrNothing) {
    // Breaks only at the space: Qt alone would also break after the colon.
    const QString host = "irc.nimbrel.net:6697";
    // Non-breaking spaces join the suffix, so the one place the label may break is the space after
    // the host.
    const QString label = host + QString::fromUtf8(" /\u00a0TLS\u00a0TCP");
    Harness h([&](const State& s) -> Element<Msg> {
        // Width falls by 5 px a step, to 260 − 49 × 5 = 15 at the last step, narrow enough to
        // leave nothing drawn.
        const float width = 260 - static_cast<float>(s.version) * 5;
        return with_next(
            container(text(label.toStdString()).size(12).wrapping(Wrapping::FirstLine).width(Fill)).width(width));
    }, next_step);
    std::set<QString> seen;
    for (int i = 0; i < 50; ++i) {
        SCOPED_TRACE(h.state().version);
        TextView* t = h.text(label);
        ASSERT_TRUE(t);
        ASSERT_LE(t->drawn_lines(), 1);
        ASSERT_TRUE(drawn_whole(t));
        const QString drawn = t->drawn_text();
        ASSERT_TRUE(drawn == label || drawn == host || drawn.isEmpty()) << drawn.toStdString();
        seen.insert(drawn);
        h.send(ButtonPressed{0});
    }
    // All three outcomes must appear over the sweep: the whole label, the host alone, and nothing.
    EXPECT_EQ(seen.size(), 3u);
}

TEST(QtText, AWordOfAMegabyteIsShownCutAndLaidOutInBoundedWork) {
    // 1 << 20 gives 1048576 copies of one letter, with no place to break between words.
    const std::string word(std::size_t{1} << 20, 'w');
    Harness h([&](const State&) -> Element<Msg> {
        return container(scrollable(column(text(word).font(Font::Monospace).size(13).width(Fill).wrapping(
                                               Wrapping::WordOrGlyph),
                                           text("after")))
                             .width(Fill)
                             .height(Fill))
            .width(Fill)
            .height(Fill);
    });
    std::vector<TextView*> views = h.all<TextView>();
    TextView* shown = nullptr;
    for (TextView* t : views) {
        // The last view whose text starts with the repeated letter is kept as the long one.
        if (t->text().startsWith(QLatin1String("www"))) shown = t;
    }
    ASSERT_TRUE(shown);
    // Cut with an ellipsis; the work is bounded by the cut text's length.
    EXPECT_EQ(static_cast<std::size_t>(shown->text().size()), kMaxShownTextLength + 1);
    EXPECT_TRUE(shown->text().endsWith(QChar(0x2026)));
    EXPECT_TRUE(drawn_whole(shown));
    EXPECT_GT(shown->drawn_lines(), 1);
    // Even broken glyph by glyph, the drawn lines cannot outnumber the characters kept.
    EXPECT_LE(static_cast<std::size_t>(shown->drawn_lines()), kMaxShownTextLength);
}

TEST(QtText, AnInputTakesAPastedTextWhole) {
    // Beyond QLineEdit's default limit of 32767 characters.
    const QString pasted(100000, QLatin1Char('p'));
    Harness h([](const State& s) -> Element<Msg> { return text_input("message", s.input).on_input(&typed); });
    QLineEdit* edit = h.input("message")->line_edit();
    edit->setFocus();
    QApplication::clipboard()->setText(pasted);
    // Ctrl+V pastes from the clipboard into the focused edit, which sends Typed through on_input.
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    // Both the state fed by Typed and the edit itself must hold all 100000 characters.
    EXPECT_EQ(h.state().input.size(), static_cast<std::size_t>(pasted.size()));
    EXPECT_EQ(edit->text().size(), pasted.size());
}

}  // namespace
}  // namespace velorin::ui::qt::testing
