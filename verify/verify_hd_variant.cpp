/*
 * Ends the HD long-play run once the renderer supports the frame and play has eaten and scored
 * enough, or fails it once the time limit passes. It optionally dumps guest memory, hashes it,
 * captures the classic and HD pictures at a fixed window size, and requires the hash unchanged
 * after drawing. probe_copy then feeds the renderer a private copy of memory with the level and
 * play flag changed, and LiveStateAgain points it back at the live game when that probe ends.
 */
#include "verify/verify_hd_variant.h"

#include <QCryptographicHash>
#include <memory>
#include <new>

#include "app/host/probe_folders.h"
#include "app/host/probe_host.h"
#include "guest/core/guest_memory.h"
#include "guest/game/game_globals.h"
#include "verify/verify_session_report.h"

namespace {

// Only this byte changes in the copy, so the level differs while all other memory stays as live
// play left it.
constexpr uint32_t kLevelLowByte = game_globals::levelNumber.address + 1;
const QSize kCheckWindow{960, 720};

// Points the renderer back at the live game however the probes end: it must
// never keep reading a copy that is about to be freed.
class LiveStateAgain {
  public:
    LiveStateAgain(ProbeRenderer& renderer, const GuestState& live) : renderer_(renderer), live_(live) {}
    ~LiveStateAgain() { renderer_.updateWithState(&live_); }

  private:
    ProbeRenderer& renderer_;
    const GuestState& live_;
};

void probe_copy(VerifyHost& host, ProbeRenderer& renderer) {
    const GuestState& live = host.guest();
    // nothrow makes an allocation failure a named require failure instead of an exception.
    std::unique_ptr<uint8_t[]> bytes(new (std::nothrow) uint8_t[live.size]);
    require(bytes != nullptr, QStringLiteral("Memória de teste HD indisponível"));
    std::copy(live.bytes, live.bytes + live.size, bytes.get());
    // The copy keeps the live state's other fields; only its bytes point at the private buffer, so
    // the stores below never reach the game.
    GuestState copy = live;
    copy.bytes = bytes.get();

    // Declared after bytes, so it is destroyed first: the renderer returns to live memory before
    // the buffer is freed.
    LiveStateAgain restore(renderer, live);
    ppc_store8(&copy, kLevelLowByte, 1);
    renderer.updateWithState(&copy);
    require(renderer.supportedFrame(), QStringLiteral("Outro nível perdeu o desenho HD"));
    ppc_store8(&copy, kLevelLowByte, 0);
    ppc_store8(&copy, game_globals::inPlay.address, 0);
    renderer.updateWithState(&copy);
    require(renderer.supportedFrame(), QStringLiteral("Transição perdeu a apresentação HD"));
}

}  // namespace

QByteArray guest_memory_digest(const GuestState& state) {
    return QCryptographicHash::hash(QByteArrayView(state.bytes, qsizetype(state.size)),
                                    QCryptographicHash::Sha256);
}

bool verify_hd_end(VerifyHost& host, uint64_t elapsedUS) {
    const LongPlayFields play = host.longPlay();
    ProbeRenderer* renderer = host.hdRenderer();
    const bool supported = renderer != nullptr && renderer->supportedFrame();
    const bool exercised = play.foodCollected > 50 && play.maxScore > 500;
    // Before the limit an unready session just waits: at 30 s with 40 items eaten it returns
    // false, while at 51 s the require below fails.
    if (!(supported && exercised) && elapsedUS <= kHDVariantLimitUS) return false;
    require(supported && exercised, QStringLiteral("A sessão HD não exercitou o labirinto e a coleta"));

    const GuestState& live = host.guest();
    if (host.environment("MAZZLE_HD_DUMP_STATE") == "1") {
        const QString dump = QStringLiteral("hd-state.bin");
        require(host.writeReport(dump, QByteArray::fromRawData(reinterpret_cast<const char*>(live.bytes),
                                                               qsizetype(live.size))),
                report_not_written(dump));
    }
    const QByteArray before = guest_memory_digest(live);

    host.setWindowContentSize(kCheckWindow);
    renderer->setEnabled(false);
    host.redisplayView();
    host.captureNamed(QStringLiteral("hd-classic.png"));
    renderer->setEnabled(true);
    host.redisplayView();
    host.captureNamed(QStringLiteral("hd-gameplay.png"));
    // Drawing from the live state must not write to it; the digest taken before is compared right
    // after.
    renderer->updateWithState(&live);
    require(guest_memory_digest(live) == before, QStringLiteral("O desenho HD alterou o estado do jogo"));

    probe_copy(host, *renderer);
    write_session_report(host, QStringLiteral("hd-verified.json"), elapsedUS);
    host.terminate();
    return true;
}
