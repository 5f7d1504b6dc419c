// The game-parameters check ("--verify-parameters"): starts a game and proves
// that the running game uses the lives and extra-life scores the bundle
// names under "MazzleGameParameters" — in its variables, in its heads-up
// display, and in the extra lives its own scoring routine awards as points
// are added step by step around each award score.
#pragma once

#include <QJsonObject>
#include <cstdint>
#include <optional>

#include "verify/verify_host.h"

// The bundle's three parameters and the award scores derived from them.
struct GameParameters {
    uint32_t lives = 0;          // L
    uint32_t firstAward = 0;     // G
    uint32_t awardInterval = 0;  // H
    uint32_t secondAward = 0;    // I: H when G < H, else 2 x H
    uint32_t thirdAward() const { return secondAward + awardInterval; }
};

// The parameters of an information-dictionary entry: exactly the three keys,
// each an integral number that fits 32 bits unsigned, with 1 <= G < I and
// I + H below 2^32, so that every step of the award test is a real amount.
// Empty for anything else.
std::optional<GameParameters> game_parameters(const QJsonObject& entry);

// One call of the check, from the end of a frame tick.
void verify_game_parameters(VerifyHost& host, uint64_t elapsedUS);
