// The input routes on the real game view: when a record reaches the view's
// queue, where a click lands, and which key code and character it carries.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "app/host/probe_test_input.h"
#include "app/view/probe_view.h"
#include "verify/verify_host.h"

namespace {

// Unpacks the newest record in the view's event list.
classic_event::Fields last_record(const ProbeView& view) {
    return classic_event::unpack(view.events.back().data());
}

// The key code is in bits 8 to 15 of the message and the character is in its low byte. For
// example, a message of 0x241D gives key code 0x24 and character 0x1D.
uint8_t key_code_of(const classic_event::Fields& record) {
    return uint8_t(record.message >> 8);
}

uint8_t character_of(const classic_event::Fields& record) {
    return uint8_t(record.message);
}

class RoutesTest : public ::testing::Test {
  protected:
    // 640 × 480 is the game's own size, so points pass through unscaled until a test resizes the
    // view.
    RoutesTest() { view_.resize(640, 480); }
    ProbeView view_;
};

// Queued posts reach the view's records only through sendPostedEvents. The arrow sent with 0xF700
// arrives as character 30, which the view picks from key code 126.
TEST_F(RoutesTest, AQueuedEventArrivesOnlyOnceEventsAreProcessed) {
    post_queued_key(view_, 126, QString(QChar(0xF700)));
    post_queued_mouse_down(view_, QPointF(320, 215));
    EXPECT_TRUE(view_.events.empty());
    QCoreApplication::sendPostedEvents();
    ASSERT_EQ(view_.events.size(), 3u);  // the key, then the click's pointer move and press
    const classic_event::Fields key = classic_event::unpack(view_.events.front().data());
    EXPECT_EQ(key.what, classic_event::kKeyDown);
    EXPECT_EQ(key_code_of(key), 126);
    EXPECT_EQ(character_of(key), 30) << "the view gives an arrow its character by key code";
    EXPECT_EQ(last_record(view_).what, classic_event::kMouseDown);
}

// Window sends append records synchronously, so the record is there as soon as the call returns.
TEST_F(RoutesTest, AWindowEventIsQueuedBeforeTheCallReturns) {
    send_window_key(view_, 36, QStringLiteral("\r"), false, false);
    ASSERT_EQ(view_.events.size(), 1u);
    EXPECT_EQ(character_of(last_record(view_)), 13);
    send_window_mouse_down(view_, QPointF(320, 255));
    EXPECT_EQ(last_record(view_).what, classic_event::kMouseDown);
}

// At 960 × 720, 1.5 times the game size, both routes take game points, and the records carry them
// unchanged: 320 and 215 stay 320 and 215.
TEST_F(RoutesTest, ClicksAreGamePointsScaledToTheView) {
    view_.resize(960, 720);
    send_window_mouse_down(view_, QPointF(320, 215));
    EXPECT_EQ(last_record(view_).whereH, 320);
    EXPECT_EQ(last_record(view_).whereV, 215);
    post_queued_mouse_down(view_, QPointF(320, 405));
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(last_record(view_).whereH, 320);
    EXPECT_EQ(last_record(view_).whereV, 405);
}

// Rows without text use test_key_text for their code. Key 123 gets no text from it yet still hands
// the game 28, so arrows get their character from the key code. Key code 0 with a letter passes
// the letter itself.
TEST_F(RoutesTest, TestKeysCarryTheirTextAndComeBackWithTheirKeyCode) {
    struct Row {
        uint8_t keyCode;
        QString text;       // as the scripts send it; null: postTestKey's own text
        uint8_t character;  // what the view hands the game
    };
    const Row rows[] = {
        {53, {}, 0x1B},
        {36, {}, 13},
        {123, {}, 28},
        {124, {}, 29},
        {125, {}, 31},
        {126, {}, 30},
        {51, QString(QChar(8)), 8},
        {0, QStringLiteral("T"), 'T'},
        {0, QStringLiteral("E"), 'E'},
    };
    for (const Row& row : rows) {
        view_.events.clear();
        const QString text = row.text.isNull() ? test_key_text(row.keyCode) : row.text;
        send_window_key(view_, row.keyCode, text, false, false);
        ASSERT_EQ(view_.events.size(), 1u) << int(row.keyCode);
        EXPECT_EQ(key_code_of(last_record(view_)), row.keyCode);
        EXPECT_EQ(character_of(last_record(view_)), row.character) << int(row.keyCode);
    }
    EXPECT_TRUE(test_key_text(123).isEmpty());
}

// With the third argument set, the key 125 queues a kAutoKey record. The same key with the fourth
// argument set removes that record, leaving the list empty.
TEST_F(RoutesTest, AKeyUpQueuesNothingAndEndsTheKeysRepeats) {
    send_window_key(view_, 125, {}, true, false);
    ASSERT_EQ(view_.events.size(), 1u);
    EXPECT_EQ(last_record(view_).what, classic_event::kAutoKey);
    send_window_key(view_, 125, {}, false, true);
    EXPECT_TRUE(view_.events.empty()) << "the key-up takes the queued repeat away";
}

}  // namespace
