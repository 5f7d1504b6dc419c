// The long-play check's state. The host keeps it (it outlives any one call
// and the failure path reports it); the check reaches it through these
// references, bound to the host's fields or, in tests, to a LongPlayStore.
#pragma once

#include <QJsonArray>
#include <cstdint>

struct LongPlayFields {
    QJsonArray& samples;         // one LongPlaySample per second
    uint64_t& sampleUS;          // elapsed time of the last sample
    uint64_t& actionUS;          // of the last action step
    uint64_t& launchUS;          // of the last title-menu click; 0 = none yet
    uint64_t& tickUS;            // of the previous call; 0 = none yet
    uint64_t& gameplayUS;        // time spent in active play
    uint32_t& games;             // games started
    uint32_t& deaths;            // lives lost
    uint32_t& gameOvers;         // games ended with 0 lives
    uint32_t& levels;            // level transitions
    uint32_t& foodCollected;     // food items eaten
    uint32_t& maxScore;          // highest score seen
    uint32_t& lastDirection;     // direction last posted, 0 none
    uint32_t& routeIndex;        // next corner of the recorded route, 0 to 41
    uint32_t& directionChanges;  // route events logged
    QJsonArray& routeEvents;     // the route events
    int32_t& lastLives;          // -1 = unknown
    int32_t& lastFood;
    int32_t& lastLevel;
    int32_t& lastScreen;
};

// Owned values to bind LongPlayFields to, for hosts without fields of their own.
struct LongPlayStore {
    QJsonArray samples;
    uint64_t sampleUS = 0, actionUS = 0, launchUS = 0, tickUS = 0, gameplayUS = 0;
    uint32_t games = 0, deaths = 0, gameOvers = 0, levels = 0, foodCollected = 0, maxScore = 0,
             lastDirection = 0, routeIndex = 0, directionChanges = 0;
    QJsonArray routeEvents;
    int32_t lastLives = 0, lastFood = 0, lastLevel = 0, lastScreen = 0;

    LongPlayFields fields() {
        return {samples,          sampleUS,    actionUS,  launchUS,      tickUS,    gameplayUS,    games,
                deaths,           gameOvers,   levels,    foodCollected, maxScore,  lastDirection, routeIndex,
                directionChanges, routeEvents, lastLives, lastFood,      lastLevel, lastScreen};
    }
};
