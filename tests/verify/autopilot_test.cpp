#include <gtest/gtest.h>

#include "tests/verify/long_play_fixture.h"
#include "verify/verify_autopilot.h"

namespace {

class AutopilotTest : public ::testing::Test {
  protected:
    uint32_t direction() {
        uint32_t d = 99;
        EXPECT_EQ(autopilot_direction(&memory.state(), scene.actor(0), &d), 0);
        return d;
    }
    GuestMemoryFixture memory;
    GameScene scene{memory};
};

TEST_F(AutopilotTest, StandingOnFoodHeadsForOtherFood) {
    scene.place(0, 5, 5);
    scene.tile(5, 5, 46);
    scene.tile(7, 5, 47);
    EXPECT_EQ(direction(), 2u);
}

// Each row: the player's cell, one open way out, the food beyond the edge.
TEST_F(AutopilotTest, PathsRunThroughTheBoardEdges) {
    struct Row {
        int column, row, foodColumn, foodRow;
        uint32_t expected;
    } rows[] = {
        {0, 7, 19, 7, 1},  // left of column 0 is column 19
        {19, 7, 0, 7, 2},  // right of column 19 is column 0
        {5, 14, 5, 0, 3},  // below row 14 is row 0
        {5, 0, 5, 14, 4},  // above row 0 is row 14
    };
    for (const Row& row : rows) {
        GuestMemoryFixture fresh;
        GameScene s{fresh};
        for (int r = 0; r < 15; ++r)
            for (int c = 0; c < 20; ++c) s.tile(c, r, 1);
        s.tile(row.column, row.row, 0);
        s.tile(row.foodColumn, row.foodRow, 48);
        s.place(0, row.column, row.row);
        uint32_t d = 99;
        ASSERT_EQ(autopilot_direction(&fresh.state(), s.actor(0), &d), 0);
        EXPECT_EQ(d, row.expected) << "player at " << row.column << "," << row.row;
    }
}

TEST_F(AutopilotTest, GhostDistancesFoldAroundTheEdges) {
    // Food at column 0 is one step left, food at column 4 three steps right.
    // A ghost at column 19 stands next to column 0 once the board wraps.
    scene.place(0, 1, 5);
    scene.tile(0, 5, 46);
    scene.tile(4, 5, 46);
    EXPECT_EQ(direction(), 1u);
    scene.place(1, 19, 5);
    EXPECT_EQ(direction(), 2u);
    uint32_t cost = 0;
    ASSERT_EQ(autopilot_step_cost(&memory.state(), 5 * 20 + 0, &cost), 0);
    EXPECT_EQ(cost, 41u);
    scene.place(1, 19, 14);  // from cell (0, 0): one column and one row round the corner
    ASSERT_EQ(autopilot_step_cost(&memory.state(), 0, &cost), 0);
    EXPECT_EQ(cost, 1u + 10u);
}

TEST_F(AutopilotTest, StepCostsByGhost) {
    const uint32_t neighbour = 5 * 20 + 4;
    struct Row {
        const char* ghost;
        int column, flag, dead;
        bool linked;
        uint32_t expected;
    } rows[] = {
        {"on the cell", 4, 0, 0, true, 201}, {"one away", 3, 0, 0, true, 41}, {"two away", 2, 0, 0, true, 11},
        {"three away", 1, 0, 0, true, 1},    {"flagged", 4, 1, 0, true, 1},   {"dead", 4, 0, 1, true, 1},
        {"pointer 0", 4, 0, 0, false, 1},
    };
    for (const Row& row : rows) {
        GuestMemoryFixture fresh;
        GameScene s{fresh};
        s.place(2, row.column, 5);
        fresh.write16(s.actor(2) + 52, uint32_t(row.flag));
        fresh.write16(s.actor(2) + 54, uint32_t(row.dead));
        if (!row.linked) fresh.write32(game_globals::actors.address + 8, 0);
        uint32_t cost = 0;
        ASSERT_EQ(autopilot_step_cost(&fresh.state(), neighbour, &cost), 0);
        EXPECT_EQ(cost, row.expected) << row.ghost;
    }
}

TEST_F(AutopilotTest, AGhostBesideThePlayerTurnsItAway) {
    scene.place(0, 5, 5);
    scene.tile(3, 5, 46);  // two steps left
    scene.tile(8, 5, 46);  // three steps right
    EXPECT_EQ(direction(), 1u);
    scene.place(3, 4, 5);
    EXPECT_EQ(direction(), 2u);
    memory.write16(scene.actor(3) + 52, 1);  // the ghost can be eaten now
    EXPECT_EQ(direction(), 1u);
}

TEST_F(AutopilotTest, TiesGoToTheLowerCellAndTheFirstRoute) {
    scene.place(0, 5, 5);
    scene.tile(5, 3, 46);  // cell 65, two up
    scene.tile(5, 7, 46);  // cell 145, two down
    EXPECT_EQ(direction(), 4u);

    GuestMemoryFixture fresh;
    GameScene s{fresh};
    s.place(0, 5, 5);
    s.tile(7, 4, 46);  // cell 87: three steps, reached first through the cell above the player
    s.tile(3, 6, 46);  // cell 123: also three steps
    uint32_t d = 99;
    ASSERT_EQ(autopilot_direction(&fresh.state(), s.actor(0), &d), 0);
    EXPECT_EQ(d, 4u);
}

TEST_F(AutopilotTest, NothingToReachGivesNoDirection) {
    // Food walled in on all four sides.
    scene.place(0, 10, 13);
    scene.tile(10, 10, 46);
    scene.tile(9, 10, 1);
    scene.tile(11, 10, 75);
    scene.tile(10, 9, 49);
    scene.tile(10, 11, 45);
    EXPECT_EQ(direction(), 0u);
    scene.tile(10, 11, 76);  // now food itself, two steps up
    EXPECT_EQ(direction(), 4u);
    for (auto [column, row] : {std::pair{20, 5}, {-1, 5}, {5, 15}, {5, -1}}) {
        scene.place(0, column, row);
        EXPECT_EQ(direction(), 0u) << column << "," << row;
    }
}

TEST_F(AutopilotTest, AnUnreadablePlayerIsAFault) {
    uint32_t d = 7;
    EXPECT_EQ(autopilot_direction(&memory.state(), 0x0FFFFF00u, &d), 1);
    EXPECT_EQ(d, 7u);
}

}  // namespace
