// The game view: keys and mouse as classic records through synthetic Qt
// events, the queue's rules, the pointer's scale, the 4:3 layout, the click
// hook and the drawing counters.
#include <gtest/gtest.h>

#include <QApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>

#include "app/view/probe_key_table.h"
#include "tests/app/host/probe_test_support.h"

namespace {

class ViewTest : public ::testing::Test {
  protected:
    // The window is built with a callable that does nothing and then shown at 640x480, so the
    // picture and the view start at the same size and pointer positions need no scaling until a
    // test resizes.
    ViewTest() : window([] {}) {
        window.setContentSize(QSize(640, 480));
        window.show();
    }
    ProbeView& view() { return *window.view(); }

    // Key events go through QCoreApplication::sendEvent, so the view's own event dispatch runs,
    // with its modifier, repeat and text handling.
    void press(int key, Qt::KeyboardModifiers modifiers, const QString& text, bool repeat = false) {
        QKeyEvent event(QEvent::KeyPress, key, modifiers, text, repeat);
        QCoreApplication::sendEvent(&view(), &event);
    }
    void release(int key, bool repeat = false) {
        QKeyEvent event(QEvent::KeyRelease, key, Qt::NoModifier, QString(), repeat);
        QCoreApplication::sendEvent(&view(), &event);
    }
    // Unlike the keys, clicks and moves call the view's mouseDown and mouseMoved directly. This
    // skips the button and active-window filters that
    // MovesAreIgnoredWhileAButtonIsHeldOrTheWindowIsInactive reaches through sendEvent.
    void click(QPointF at) {
        QMouseEvent event(QEvent::MouseButtonPress, at, view().mapToGlobal(at), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        view().mouseDown(&event);
    }
    void move(QPointF at) {
        QMouseEvent event(QEvent::MouseMove, at, view().mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                          Qt::NoModifier);
        view().mouseMoved(&event);
    }
    // Unpacks the newest record into its fields. Callers must first make sure the queue is not
    // empty, because back() on an empty container is undefined.
    classic_event::Fields last() { return classic_event::unpack(view().events.back().data()); }

    ProbeWindow window;
};

TEST_F(ViewTest, ShiftLeftArrowIsAKeyDownWithTheClassicArrowCharacter) {
    // A fractional pointer is set before the press, so the exact expected record also pins down
    // how a key record takes the pointer's position.
    view().pointer = QPointF(300.7, 200.2);
    press(Qt::Key_Left, Qt::ShiftModifier | Qt::KeypadModifier, QString());
    ASSERT_EQ(view().events.size(), 1u);
    const ClassicRecord expected = {0x00, 0x03, 0x00, 0x00, 0x7B, 0x1C, 0,    0,
                                    0,    0,    0x00, 200,  0x01, 0x2C, 0x02, 0x80};
    EXPECT_EQ(view().events[0], expected);
}

// One synthetic key press. When queued is false, no new record is expected and keyCode, character
// and modifierBits are left at zero and never read.
struct KeyRow {
    const char* name;
    int key;
    Qt::KeyboardModifiers modifiers;
    QString text;
    bool queued;
    uint8_t keyCode;
    uint8_t character;
    uint16_t modifierBits;
};

// Rows with text are set against rows without it. A character with no Mac Roman form, or one above
// 255, queues nothing. Keys that type nothing still queue when the table knows them, and then
// carry character 0.
TEST_F(ViewTest, KeysBecomeRecordsByTheTable) {
    const KeyRow rows[] = {
        {"Ctrl+A", Qt::Key_A, Qt::ControlModifier, QStringLiteral("\x01"), true, 0, 'a', 0x0180},
        {"Ctrl+Shift+A", Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier, QString(), true, 0, 'A', 0x0380},
        {"Alt+Meta+1", Qt::Key_1, Qt::AltModifier | Qt::MetaModifier, QString(), true, 18, '1', 0x1880},
        {"a key the table lacks", Qt::Key_F13, Qt::NoModifier, QStringLiteral("T"), true, 0, 'T', 0x0080},
        {"Return", Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"), true, 36, 0x0D, 0x0080},
        {"Space", Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "), true, 49, ' ', 0x0080},
        {"Escape", Qt::Key_Escape, Qt::NoModifier, QStringLiteral("\x1b"), true, 53, 0x1B, 0x0080},
        {"é as Mac Roman", Qt::Key_Eacute, Qt::NoModifier, QStringLiteral("é"), true, 0, 0x8E, 0x0080},
        {"shifted 1", Qt::Key_Exclam, Qt::ShiftModifier, QStringLiteral("!"), true, 18, '!', 0x0280},
        {"¼ has no Mac Roman form", Qt::Key_onequarter, Qt::NoModifier, QStringLiteral("¼"), false, 0, 0, 0},
        {"€ is above 255", Qt::Key_unknown, Qt::NoModifier, QStringLiteral("€"), false, 0, 0, 0},
        {"a modifier alone", Qt::Key_Shift, Qt::ShiftModifier, QString(), false, 0, 0, 0},
        // Keys that type nothing: only those of the table keep their codes.
        {"F1 types nothing", Qt::Key_F1, Qt::NoModifier, QString(), false, 0, 0, 0},
        {"Ctrl+F12 types nothing", Qt::Key_F12, Qt::ControlModifier, QString(), false, 0, 0, 0},
        {"Home types nothing", Qt::Key_Home, Qt::NoModifier, QString(), false, 0, 0, 0},
        {"Insert types nothing", Qt::Key_Insert, Qt::NoModifier, QString(), false, 0, 0, 0},
        {"a dead key types nothing", Qt::Key_Dead_Acute, Qt::NoModifier, QString(), false, 0, 0, 0},
        {"up arrow without text", Qt::Key_Up, Qt::NoModifier, QString(), true, 126, 0x1E, 0x0080},
        {"Return without text", Qt::Key_Return, Qt::NoModifier, QString(), true, 36, 0, 0x0080},
        {"Tab without text", Qt::Key_Tab, Qt::NoModifier, QString(), true, 48, 0, 0x0080},
        {"Tab", Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t"), true, 48, 0x09, 0x0080},
        {"Shift+Tab", Qt::Key_Backtab, Qt::ShiftModifier, QString(), true, 48, 0, 0x0280},
        {"Escape without text", Qt::Key_Escape, Qt::NoModifier, QString(), true, 53, 0, 0x0080},
        {"Backspace without text", Qt::Key_Backspace, Qt::NoModifier, QString(), true, 51, 0, 0x0080},
        {"keypad Enter without text", Qt::Key_Enter, Qt::KeypadModifier, QString(), true, 76, 0, 0x0080},
        {"A without text", Qt::Key_A, Qt::NoModifier, QString(), true, 0, 0, 0x0080},
        {"7 without text", Qt::Key_7, Qt::NoModifier, QString(), true, 26, 0, 0x0080},
        {"comma without text", Qt::Key_Comma, Qt::NoModifier, QString(), true, 43, 0, 0x0080},
    };
    for (const KeyRow& row : rows) {
        SCOPED_TRACE(row.name);
        view().events.clear();
        view().enqueue(5, std::nullopt, ProbeKey{0x7B, 0x1C, 0, true});  // a repeat every new press removes
        press(row.key, row.modifiers, row.text);
        // A row that queues nothing must also empty the queue, since the press removed the seeded
        // repeat. Shift alone is the exception: it leaves the seeded repeat as the single record.
        if (!row.queued) {
            EXPECT_TRUE(view().events.empty() || row.key == Qt::Key_Shift);
            if (row.key != Qt::Key_Shift) continue;
            EXPECT_EQ(view().events.size(), 1u) << "a modifier alone changes nothing";
            continue;
        }
        // Exactly one record means the seeded auto-key was removed and the press took its place.
        ASSERT_EQ(view().events.size(), 1u);
        const classic_event::Fields record = last();
        EXPECT_EQ(record.what, 3);
        // key_message joins the key code and the character. For example, the Return row expects
        // code 36 with character 0x0D, while Return without text keeps code 36 with character 0.
        EXPECT_EQ(record.message, classic_event::key_message(row.keyCode, row.character));
        EXPECT_EQ(record.modifiers, row.modifierBits);
    }
}

TEST_F(ViewTest, EachCommittedInputMethodCharacterIsAKeyDown) {
    // The view must opt in to input-method events, or committed text from composition would never
    // reach it.
    EXPECT_TRUE(view().testAttribute(Qt::WA_InputMethodEnabled));
    struct Typed {
        uint8_t keyCode;
        uint8_t character;  // Mac Roman
    };
    struct Row {
        const char* name;
        QString preedit;
        QString commit;
        std::vector<Typed> typed;
    };
    const Row rows[] = {
        {"a dead key's é", QString(), QStringLiteral("é"), {{0, 0x8E}}},
        {"a composed word", QString(), QStringLiteral("Não"), {{45, 'N'}, {0, 0x8B}, {31, 'o'}}},
        {"e with a combining acute", QString(), QStringLiteral("e\u0301"), {{0, 0x8E}}},
        {"ç beside the digit 7", QString(), QStringLiteral("ç7"), {{0, 0x8D}, {26, '7'}}},
        {"a character above 255", QString(), QStringLiteral("€"), {}},
        {"text still being composed", QStringLiteral("´"), QString(), {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        view().events.clear();
        view().enqueue(5, std::nullopt, ProbeKey{0x7B, 0x1C, 0, true});  // a repeat that typing removes
        // A preedit with an empty commit stands for text still being composed.
        QInputMethodEvent event(row.preedit, {});
        event.setCommitString(row.commit);
        QCoreApplication::sendEvent(&view(), &event);
        // Only an empty commit keeps the seeded repeat. The € row commits text that cannot be
        // converted, expects zero records, and so shows that the repeat is removed even when
        // nothing is typed.
        if (row.commit.isEmpty()) {
            ASSERT_EQ(view().events.size(), 1u) << "nothing typed, the repeat stays";
            continue;
        }
        ASSERT_EQ(view().events.size(), row.typed.size());
        for (size_t i = 0; i < row.typed.size(); ++i) {
            const classic_event::Fields record = classic_event::unpack(view().events[i].data());
            EXPECT_EQ(record.what, 3);
            EXPECT_EQ(record.message,
                      classic_event::key_message(row.typed[i].keyCode, row.typed[i].character))
                << i;
            // Input-method records all carry the bare 0x0080 modifiers; nothing of the keyboard
            // state at commit time is added.
            EXPECT_EQ(record.modifiers, 0x0080);
        }
    }
}

TEST_F(ViewTest, RepeatsAreAutoKeysAndAReleaseRemovesOnlyThatKeysRepeats) {
    press(Qt::Key_Left, Qt::NoModifier, QString());
    // A press flagged as a repeat becomes an auto-key (what 5) rather than a second key-down.
    press(Qt::Key_Left, Qt::NoModifier, QString(), true);
    EXPECT_EQ(last().what, 5);
    EXPECT_EQ(last().message, 0x7B1Cu);
    // Another key's repeat is queued, so the release below can be seen to remove only the repeats
    // of the key released.
    view().enqueue(5, std::nullopt, ProbeKey{kClassicKeyRight, 0, 0, true});
    release(Qt::Key_Left, true);  // X11's release before a repeat: the key is still down
    // The queue still holds three records: the key-down, the left auto-key and the right auto-key.
    EXPECT_EQ(view().events.size(), 3u);
    release(Qt::Key_Left);
    // After the real release, the key-down (what byte 3) and the right arrow's repeat remain, in
    // their original order.
    ASSERT_EQ(view().events.size(), 2u);
    EXPECT_EQ(view().events[0][1], 3);
    EXPECT_EQ(view().events[1][1], 5);
    EXPECT_EQ(view().events[1][4], kClassicKeyRight);
}

TEST_F(ViewTest, TenMovesLeaveOneNullRecordAtTheTail) {
    press(Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    // Each move lands on a null record at the tail and updates it in place. The last move is (10 +
    // 9, 20 + 9), giving the (19, 29) checked below.
    for (int i = 0; i < 10; ++i) move(QPointF(10 + i, 20 + i));
    ASSERT_EQ(view().events.size(), 2u);
    EXPECT_EQ(last().what, 0);
    EXPECT_EQ(last().whereH, 19);
    EXPECT_EQ(last().whereV, 29);
    EXPECT_EQ(last().modifiers, 0x0080);
}

TEST_F(ViewTest, MovesAreIgnoredWhileAButtonIsHeldOrTheWindowIsInactive) {
    // A move with the left button held is ignored.
    QMouseEvent held(QEvent::MouseMove, QPointF(5, 5), QPointF(5, 5), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(&view(), &held);
    // The test never activates the window, so a move with no buttons is ignored too.
    QMouseEvent inactive(QEvent::MouseMove, QPointF(5, 5), QPointF(5, 5), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
    ASSERT_FALSE(view().isActiveWindow());
    QCoreApplication::sendEvent(&view(), &inactive);
    EXPECT_TRUE(view().events.empty());
    QMouseEvent right(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::RightButton,
                      Qt::RightButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&view(), &right);
    EXPECT_TRUE(view().events.empty()) << "only the left button counts";
}

// The queue holds 64 records. Key-downs with codes 0 to 63 fill it, and the 65th evicts the
// oldest, which leaves code 1 at the front and 99 at the back.
TEST_F(ViewTest, AFullQueueEvictsForPressesAndDropsTheRest) {
    const ProbeKey a{0, 'a', 0, false};
    for (int i = 0; i < 64; ++i)
        view().enqueue(3, std::nullopt, ProbeKey{static_cast<uint8_t>(i), 'a', 0, false});
    view().enqueue(3, std::nullopt, ProbeKey{99, 'b', 0, false});
    ASSERT_EQ(view().events.size(), 64u);
    EXPECT_EQ(view().events.front()[4], 1) << "the oldest went";
    EXPECT_EQ(view().events.back()[4], 99);
    // With the queue full, an auto-key and a null record are dropped rather than evicting
    // anything.
    view().enqueue(5, std::nullopt, a);
    view().enqueue(0, QPointF(1, 1));
    EXPECT_EQ(view().events.size(), 64u);
    EXPECT_EQ(view().events.back()[4], 99) << "an auto-key and a null are dropped";
    view().events.back()[1] = 0;  // a null tail
    // A null record arriving at a null tail overwrites it, so the size stays 64 and whereH becomes
    // 64.
    view().enqueue(0, QPointF(64, 48));
    EXPECT_EQ(view().events.size(), 64u);
    EXPECT_EQ(last().whereH, 64) << "a null replaces a null tail";
    // A mouse-down (what 1) evicts like a key press, so it lands at the tail while the size stays
    // 64.
    view().enqueue(1, QPointF(1, 1));
    EXPECT_EQ(last().what, 1);
    EXPECT_EQ(view().events.size(), 64u);
}

// At 1280x960 the view is twice the 640x480 picture. (640, 480) maps to (320, 240), the far corner
// is clamped to (639, 479), and negative points are clamped to (0, 0). The pointer keeps fractions
// such as (320.5, 1.5), while the record truncates them to whole numbers.
TEST_F(ViewTest, PointerScalesToThePictureAndStaysInside) {
    window.setContentSize(QSize(1280, 960));
    ASSERT_EQ(view().size(), QSize(1280, 960));
    const struct {
        QPointF at;
        QPointF expected;
    } rows[] = {
        {{640, 480}, {320, 240}}, {{1280, 960}, {639, 479}}, {{-8, -3}, {0, 0}}, {{641, 3}, {320.5, 1.5}}};
    for (const auto& row : rows) {
        view().events.clear();
        // With no click hook, every press is queued, so last() is always this click's record.
        view().nativeClick = nullptr;
        click(row.at);
        EXPECT_EQ(view().pointer, row.expected);
        EXPECT_EQ(last().whereH, static_cast<int16_t>(row.expected.x()));
        EXPECT_EQ(last().whereV, static_cast<int16_t>(row.expected.y()));
    }
}

TEST_F(ViewTest, TheViewIsTheLargestCentredFourByThreeRectangle) {
    // For 1000x600 the height limits: the width is 600 * 4 / 3 = 800, placed at x = (1000 - 800) /
    // 2 = 100. For 640x700 the width limits: the height is 480, placed at y = (700 - 480) / 2 =
    // 110.
    EXPECT_EQ(ProbeFrame::viewRect(QSize(1000, 600)), QRect(100, 0, 800, 600));
    EXPECT_EQ(ProbeFrame::viewRect(QSize(640, 700)), QRect(0, 110, 640, 480));
    window.setContentSize(QSize(1000, 600));
    EXPECT_EQ(view().geometry(), QRect(100, 0, 800, 600));
    // The frame fills the whole content size, and the view is the inset rectangle inside it.
    EXPECT_EQ(window.frame()->size(), QSize(1000, 600));
}

// The hook gets the press in picture coordinates. At the fixture's 640x480 these match the view
// point. A null record is queued first either way, and the mouse-down follows only when the hook
// returns false.
TEST_F(ViewTest, TheClickHookTakesThePressOrLetsTheGameHaveIt) {
    for (const bool taken : {true, false}) {
        SCOPED_TRACE(taken);
        view().events.clear();
        QPointF offered;
        view().nativeClick = [&](QPointF point) {
            offered = point;
            return taken;
        };
        click(QPointF(210.5, 276.25));
        EXPECT_EQ(offered, QPointF(210.5, 276.25));
        ASSERT_EQ(view().events.size(), taken ? 1u : 2u);
        EXPECT_EQ(classic_event::unpack(view().events[0].data()).what, 0);
        if (!taken) {
            EXPECT_EQ(last().what, 1);
            // The mouse-down carries modifiers 0, unlike the 0x0080 of the key and null records.
            EXPECT_EQ(last().modifiers, 0);
            EXPECT_EQ(last().whereH, 210);
        }
    }
}

TEST_F(ViewTest, DrawCountersFollowTheRendererAsReadBeforeTheDraw) {
    FakeRenderer renderer;
    view().hdRenderer = &renderer;
    // The counters add up across rows. Only a supported and enabled renderer adds an hd draw, only
    // a supported but disabled one adds a classic draw, and an unsupported renderer adds neither.
    // The renderer's own draw count still reaches 4.
    const struct {
        bool supported, enabled;
        uint64_t hd, classic;
    } rows[] = {{false, true, 0, 0}, {true, true, 1, 0}, {true, false, 1, 1}, {false, false, 1, 1}};
    for (const auto& row : rows) {
        renderer.supported = row.supported;
        renderer.isEnabled = row.enabled;
        view().grab();
        EXPECT_EQ(view().hdDrawCount, row.hd);
        EXPECT_EQ(view().classicDrawCount, row.classic);
    }
    EXPECT_EQ(renderer.draws, 4);
    view().pointer = QPointF(12, 34);
    view().grab();
    // The renderer receives the current pointer as part of the draw.
    EXPECT_EQ(renderer.lastPointer, QPointF(12, 34));
}

// At scale 2, picture pixel (1, 0) covers view pixels x 2 to 3 and y 0 to 1. Black at x 1 and x 4
// next to pure white shows that no blending happened at the edges.
TEST_F(ViewTest, ThePictureIsStretchedWithoutSmoothing) {
    window.setContentSize(QSize(1280, 960));
    view().bitmap.fill(Qt::black);
    view().bitmap.setPixelColor(1, 0, Qt::white);
    const QImage shown = view().grab().toImage();
    EXPECT_EQ(shown.pixelColor(1, 0), QColor(Qt::black));
    EXPECT_EQ(shown.pixelColor(2, 1), QColor(Qt::white));
    EXPECT_EQ(shown.pixelColor(3, 1), QColor(Qt::white));
    EXPECT_EQ(shown.pixelColor(4, 1), QColor(Qt::black));
}

TEST_F(ViewTest, KeyTableAndItsInverseAgree) {
    // Each classic code from 0 to 127 that maps to a Qt key must map back to itself. Codes without
    // a Qt key, where the function returns 0, are skipped.
    for (int code = 0; code < 128; ++code) {
        const int key = qt_key_for_classic_code(static_cast<uint8_t>(code));
        if (key != 0) {
            EXPECT_EQ(classic_key_code(key), code) << code;
        }
    }
    EXPECT_EQ(classic_key_code(Qt::Key_Enter), 76);
    EXPECT_EQ(classic_key_code(Qt::Key_Backspace), 51);
    EXPECT_EQ(classic_key_code(Qt::Key_Up), 126);
    // Keys outside the table, such as F13, get 0.
    EXPECT_EQ(classic_key_code(Qt::Key_F13), 0);
}

TEST_F(ViewTest, PostTestClickPressesAtTheScaledPoint) {
    TestHost t;
    // At 1280x960 the picture is scaled by 2. postTestClick takes picture coordinates, and the
    // hook is given those same coordinates back.
    t.open(QSize(1280, 960));
    QPointF offered;
    t.view().nativeClick = [&](QPointF point) {
        offered = point;
        return false;
    };
    t.host->postTestClick(QPointF(320, 215));
    EXPECT_EQ(offered, QPointF(320, 215));
    // Both records are queued because the hook declined: the null record first and the mouse-down
    // second.
    ASSERT_EQ(t.view().events.size(), 2u);
    EXPECT_EQ(classic_event::unpack(t.view().events[1].data()).what, 1);
    // The press arrived at view point (640, 430): the pointer maps it back exactly.
    EXPECT_EQ(t.view().pointer * 2, QPointF(640, 430));
}

}  // namespace
