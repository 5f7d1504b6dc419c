// The kit game's preferences and Hall Of Fame: loadPreferencesRoutine reads
// 'Pref' 128 of "Mazzle Data" or, on a first run, makes the file with the
// defaults; gameSaveRoutine writes the record back through the same
// services; hallOfFameEntryRoutine enters a score and reads the name typed
// through GetNextEvent.
#include "session/dispatch/stubs.h"
#include "tests/kit/resource_fork_builder.h"
#include "tests/kit/synthetic_game_parts.h"

namespace synthetic_game {

namespace a = ppc_asm;
namespace st = dispatch_stubs;
namespace gg = game_globals;
namespace pf = preferences_fields;

namespace {

constexpr int16_t kResRef = 2;  // the preferences file's reference number
constexpr uint32_t kEventCharacter = 5;
constexpr uint32_t kKeyEvents = 0x28;  // key-down and auto-key
constexpr int16_t kNameField = 32;     // a record's name and the name being typed
constexpr int16_t kScoreField = 32;    // a record's score follows its name

// defaultPreferencesRoutine: a new cleared record with five distinct keys
// (the arrows and P), volume 21 and speed 30.
void defaults(GuestAssembler& g) {
    g.org(kDefaultsRegion.first, kDefaultsRegion.last);
    g.enter();
    g.emit(a::li(3, static_cast<int32_t>(kPreferencesRecordSize)));
    g.bl(st::NewHandleClear);
    g.stw(3, gg::preferencesHandle.address);
    g.emit(a::lwz(31, 0, 3));
    struct Field {
        PrefS16 field;
        int32_t value;
    };
    for (const Field& f :
         {Field{pf::leftKey, 28}, Field{pf::rightKey, 29}, Field{pf::downKey, 31}, Field{pf::upKey, 30},
          Field{pf::pauseKey, 80}, Field{pf::gameVolume, 21}, Field{pf::directCopy, 1},
          Field{pf::gameSpeed, 30}, Field{pf::playMode, 1}, Field{pf::soundEffects, 1},
          Field{pf::quietMusicInPlay, 1}, Field{pf::musicContinuation, 1}}) {
        g.emit(a::li(4, f.value));
        g.emit(a::sth(4, static_cast<int32_t>(f.field.offset), 31));
    }
    g.leave();
}

// loadPreferencesRoutine: the record from the file when it is there, else
// a new file holding a copy of the defaults; then framePeriod from the speed.
void load_preferences(GuestAssembler& g, Routines& r) {
    g.org(kLoadPreferencesRegion.first, kLoadPreferencesRegion.last);
    const Label first_run = g.label(), no_record = g.label(), close = g.label(), finish = g.label(),
                speed_ok = g.label();
    g.enter();
    g.emit(a::li(3, -32768));
    g.li32(4, fork_type("pref"));
    g.emit(a::li(5, 0));
    g.la(6, kFoundVRef);
    g.la(7, kFoundDirID);
    g.bl(st::FindFolder);
    g.lha(3, kFoundVRef);
    g.lwz(4, kFoundDirID);
    g.la(5, kPrefsName);
    g.la(6, gg::prefsSpec.address);
    g.bl(st::FSMakeFSSpec);
    g.la(3, gg::prefsSpec.address);
    g.emit(a::li(4, 1));
    g.bl(st::FSpOpenResFile);
    g.bl(st::ResError);
    g.emit(a::cmpwi(3, 0));
    g.bne(first_run);
    g.li32(3, fork_type("Pref"));
    g.emit(a::li(4, 128));
    g.bl(st::GetResource);
    g.emit(a::cmpwi(3, 0));
    g.beq(no_record);
    g.stw(3, gg::preferencesHandle.address);
    g.bl(st::DetachResource);
    g.b(close);
    g.bind(no_record);
    g.bl(r.defaults);
    g.bind(close);
    g.emit(a::li(3, kResRef));
    g.bl(st::CloseResFile);
    g.b(finish);

    g.bind(first_run);
    g.la(3, gg::prefsSpec.address);
    g.li32(4, fork_type("XMaz"));
    g.li32(5, fork_type("pref"));
    g.emit(a::li(6, 0));
    g.bl(st::FSpCreateResFile);
    g.la(3, gg::prefsSpec.address);
    g.emit(a::li(4, 2));
    g.bl(st::FSpOpenResFile);
    g.bl(r.defaults);
    // The file takes a copy, which closing it disposes of; the game keeps its own.
    g.lwz(3, gg::preferencesHandle.address);
    g.stw(3, kCopyHandle);
    g.la(3, kCopyHandle);
    g.bl(st::HandToHand);
    g.lwz(3, kCopyHandle);
    g.li32(4, fork_type("Pref"));
    g.emit(a::li(5, 128));
    g.emit(a::li(6, 0));
    g.bl(st::AddResource);
    g.emit(a::li(3, kResRef));
    g.bl(st::UpdateResFile);
    g.emit(a::li(3, kResRef));
    g.bl(st::CloseResFile);

    g.bind(finish);
    g.lwz(3, gg::preferencesHandle.address);
    g.emit(a::lwz(3, 0, 3));
    g.emit(a::lha(4, pf::gameSpeed.offset, 3));
    g.emit(a::addi(5, 4, -25));
    g.emit(a::cmplwi(5, 76));
    g.blt(speed_ok);
    g.emit(a::li(4, 30));
    g.emit(a::sth(4, pf::gameSpeed.offset, 3));
    g.bind(speed_ok);
    g.emit(a::li(5, 1000));
    g.emit(a::divwu(5, 5, 4));
    g.stw(5, kFramePeriod);
    g.emit(a::lwz(4, kHighScoresOffset + 32, 3));
    g.stw(4, gg::bestScore.address);
    g.leave();
}

// gameSaveRoutine: the whole record into the file's 'Pref' 128.
void save(GuestAssembler& g) {
    g.org(kSaveRegion.first, kSaveRegion.last);
    const Label close = g.label(), done = g.label();
    g.enter();
    g.la(3, gg::prefsSpec.address);
    g.emit(a::li(4, 2));
    g.bl(st::FSpOpenResFile);
    g.bl(st::ResError);
    g.emit(a::cmpwi(3, 0));
    g.bne(done);
    g.li32(3, fork_type("Pref"));
    g.emit(a::li(4, 128));
    g.bl(st::GetResource);
    g.emit(a::cmpwi(3, 0));
    g.beq(close);
    g.stw(3, kSaveHandle);
    g.lwz(3, gg::preferencesHandle.address);
    g.emit(a::lwz(3, 0, 3));
    g.lwz(4, kSaveHandle);
    g.emit(a::lwz(4, 0, 4));
    g.emit(a::li(5, static_cast<int32_t>(kPreferencesRecordSize)));
    g.bl(st::BlockMove);
    g.lwz(3, kSaveHandle);
    g.bl(st::ChangedResource);
    g.emit(a::li(3, kResRef));
    g.bl(st::UpdateResFile);
    g.bind(close);
    g.emit(a::li(3, kResRef));
    g.bl(st::CloseResFile);
    g.bind(done);
    g.leave();
}

// hallOfFameEntryRoutine(score): the first record the score beats takes
// it (the lower ones move down, the tenth is dropped), then the name typed:
// 8 deletes, 13 ends, anything else is appended.
void hall_of_fame_entry(GuestAssembler& g, Routines& r) {
    g.org(kEntryRegion.first, kEntryRegion.last);
    const Label find = g.label(), found = g.label(), shift = g.label(), fill = g.label(), measure = g.label(),
                measured = g.label(), wait = g.label(), append = g.label(), store = g.label(),
                redraw = g.label(), end = g.label(), done = g.label();
    g.enter();
    g.emit(a::mr(31, 3));
    g.lwz(30, gg::preferencesHandle.address);
    g.emit(a::lwz(30, 0, 30));
    g.emit(a::addi(30, 30, kHighScoresOffset));
    g.emit(a::li(29, 0));
    g.bind(find);
    g.emit(a::mulli(3, 29, kHighScoreRecordSize));
    g.emit(a::add(3, 3, 30));
    g.emit(a::lwz(4, kScoreField, 3));
    g.emit(a::cmpw(4, 31));
    g.blt(found);
    g.emit(a::addi(29, 29, 1));
    g.emit(a::cmpwi(29, static_cast<int32_t>(kHighScoreCount)));
    g.blt(find);
    g.b(done);

    g.bind(found);
    g.emit(a::li(28, static_cast<int32_t>(kHighScoreCount) - 2));
    g.bind(shift);
    g.emit(a::cmpw(28, 29));
    g.blt(fill);
    g.emit(a::mulli(3, 28, kHighScoreRecordSize));
    g.emit(a::add(3, 3, 30));
    g.emit(a::addi(4, 3, kHighScoreRecordSize));
    g.emit(a::li(5, kHighScoreRecordSize));
    g.bl(st::BlockMove);
    g.emit(a::addi(28, 28, -1));
    g.b(shift);
    g.bind(fill);
    g.emit(a::mulli(28, 29, kHighScoreRecordSize));
    g.emit(a::add(28, 28, 30));
    g.stw(28, kEntryRecord);
    g.emit(a::stw(31, kScoreField, 28));
    g.emit(a::li(3, 0));
    g.emit(a::stw(3, 38, 28));  // date
    g.lha(3, gg::levelNumber.address);
    g.emit(a::sth(3, 36, 28));
    g.lwz(4, gg::preferencesHandle.address);
    g.emit(a::lwz(4, 0, 4));
    g.emit(a::lha(3, pf::playMode.offset, 4));
    g.emit(a::sth(3, 42, 28));
    // The name typed last time is offered again.
    g.la(3, gg::playerName.address);
    g.emit(a::li(4, 0));
    g.bind(measure);
    g.emit(a::lbzx(5, 3, 4));
    g.emit(a::cmpwi(5, 0));
    g.beq(measured);
    g.emit(a::addi(4, 4, 1));
    g.emit(a::cmpwi(4, kNameField - 1));
    g.blt(measure);
    g.bind(measured);
    g.stw(4, kNameLength);
    g.bl(r.drawNameBox);

    g.bind(wait);
    g.emit(a::li(3, kKeyEvents));
    g.la(4, kNameEvent);
    g.bl(st::GetNextEvent);
    g.emit(a::cmpwi(3, 0));
    g.beq(wait);
    g.lbz(5, kNameEvent + kEventCharacter);
    g.lwz(6, kNameLength);
    g.la(7, gg::playerName.address);
    g.emit(a::cmpwi(5, 13));
    g.beq(end);
    g.emit(a::cmpwi(5, 8));
    g.bne(append);
    g.emit(a::cmpwi(6, 0));
    g.beq(redraw);
    g.emit(a::addi(6, 6, -1));
    g.emit(a::li(8, 0));
    g.emit(a::stbx(8, 7, 6));
    g.b(store);
    g.bind(append);
    g.emit(a::cmpwi(6, kNameField - 1));
    g.bge(redraw);
    g.emit(a::stbx(5, 7, 6));
    g.emit(a::addi(6, 6, 1));
    g.emit(a::li(8, 0));
    g.emit(a::stbx(8, 7, 6));
    g.bind(store);
    g.stw(6, kNameLength);
    g.bind(redraw);
    g.bl(r.drawNameBox);
    g.b(wait);

    g.bind(end);
    g.la(3, gg::playerName.address);
    g.lwz(4, kEntryRecord);
    g.emit(a::li(5, kNameField));
    g.bl(st::BlockMove);
    g.bind(done);
    g.leave();
}

}  // namespace

void place_preferences(GuestAssembler& g, Routines& r) {
    defaults(g);
    load_preferences(g, r);
    save(g);
    hall_of_fame_entry(g, r);
}

}  // namespace synthetic_game
