// The session's preparation: the run's folders (when the launch has not
// claimed them yet), the runtime root, guest memory, the game's blocks, the session, both boot phases with
// the host's steps between them, live play, the user's level copies, audio and volume. Every step fails
// through require with the message naming it.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <cerrno>
#include <cstring>
#include <new>

#include "app/host/probe_folders.h"
#include "app/host/probe_host.h"
#include "app/host/probe_renderer.h"
#include "app/runtime_root/runtime_data_files.h"
#include "app/runtime_root/runtime_root.h"
#include "guest/core/guest_memory.h"
#include "guest/core/guest_memory_block.h"
#include "guest/game/address_map.h"
#include "guest/game/game_boot.h"
#include "guest/game/game_image.h"
#include "guest/game/import_stubs.h"
#include "guest/game/preferences_record.h"
#include "guest/music/plugin_address_map.h"
#include "guest/music/plugin_graph.h"
#include "platform/host_files.h"
#include "session/dispatch/dispatch.h"
#include "session/exploration.h"
#include "toolbox/files/preferences_file.h"

namespace {

// 16u << 20 is 16,777,216 bytes, the cap borrow passes to readData, so a larger file is refused
// from its size before any of it is read.
constexpr uint64_t kLargestDataFile = 16u << 20;  // nothing the runtime root holds is near this
// Opening pictures in raw RGBA, borrowed without a digest check and handed to the exploration's
// previews in prepare.
constexpr const char* kPicture1000 = "analysis/pef/live-images/1000.rgba";
constexpr const char* kPicture1 = "analysis/pef/live-images/1.rgba";
constexpr const char* kPicture0 = "analysis/pef/live-images/0.rgba";
// Byte offset into the native preferences record where connectAudio reads the game's volume as a
// signed 16-bit value.
constexpr uint32_t kGameVolumeOffset = 10;

// The runtime refuses a preferences file that is not one it wrote, and the
// game cannot start past it. Name the file (left as it was) instead of the
// generic refusal, so the user knows what to move aside.
void require_known_preferences(const GameBootOutcome& outcome, int dataFd, const QString& dataPath) {
    // Only a boot that stopped at the FSpOpenResFile stub points at the preferences file; any
    // other refusal keeps the caller's generic message.
    if (outcome.pc != game_stubs::FSpOpenResFile) return;
    require(preferences_file_kind(dataFd) != PreferencesFileKind::kUnrecognised,
            QStringLiteral("Arquivo de preferências danificado ou ilegível: %1/%2")
                .arg(dataPath, QString::fromLatin1(kPreferencesFileName)));
}

QString read_failure(const QString& name, const QString& reason) {
    return QStringLiteral("Falha ao ler %1: %2").arg(name, reason);
}

// An error of zero is reported as EIO, so the message never reads as the text for no error.
QString system_error(int error) {
    return QString::fromLocal8Bit(std::strerror(error != 0 ? error : EIO));
}

// The description of a refused open: a link or a FIFO in a file's place is
// named as what it is not.
QString open_failure(int result) {
    // Any other result falls back to errno, so this must run before another call can change it.
    if (result == kHostMissing) return system_error(ENOENT);
    if (result == kHostWrongKind) return QStringLiteral("Not a regular file or folder");
    return system_error(errno);
}

// Opens the folder `relative` (components split by '/') below `rootFd`
// without following a link; -1 with the reason in *reason.
int open_folder_below(int rootFd, const QString& relative, QString* reason) {
    // Works on a duplicate so each step can close the folder it leaves, root included; the caller
    // still owns and closes rootFd. An empty `relative` returns that duplicate, and "a/b" opens a,
    // closes the duplicate, opens b, closes a and returns b.
    int fd = fcntl(rootFd, F_DUPFD_CLOEXEC, 0);
    if (fd < 0) return *reason = system_error(errno), -1;
    for (const QString& component : relative.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        int child = -1;
        const int result =
            host_open_directory_at(fd, component.toUtf8().constData(), nullptr, &child, nullptr);
        // The parent is closed before the result is checked, so neither a failed nor a successful
        // step leaves it open.
        close(fd);
        if (result != kHostOpened) return *reason = open_failure(result), -1;
        fd = child;
    }
    return fd;
}

}  // namespace

// Opens root, walks to the file's folder without following links, opens the file, checks its size
// against maxBytes, reads it whole and, when a digest is given, compares its SHA-256. Every
// failure throws through require or MazzleProbe, with tooLarge replacing the size message when
// given.
std::vector<uint8_t> ProbeHost::readData(const QString& root, const QString& name,
                                         const std::optional<QString>& digest, uint64_t maxBytes,
                                         const std::optional<QString>& tooLarge) {
    const int rootFd = open(root.toUtf8().constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    require(rootFd >= 0, read_failure(name, system_error(errno)));
    // The name splits at its last slash: "analysis/pef/live-images/1.rgba" gives folder
    // "analysis/pef/live-images" and file "1.rgba"; with no slash, slash is -1, the folder is the
    // root itself and mid(0) is the whole name.
    const int slash = name.lastIndexOf(QLatin1Char('/'));
    QString reason;
    const int folderFd = open_folder_below(rootFd, slash < 0 ? QString() : name.left(slash), &reason);
    close(rootFd);
    require(folderFd >= 0, read_failure(name, reason));
    int fd = -1;
    struct stat status {};
    const int opened = host_open_file_at(folderFd, name.mid(slash + 1).toUtf8().constData(), O_RDONLY,
                                         nullptr, &fd, &status);
    // The reason is built before close(folderFd), which can change errno.
    const QString openReason = open_failure(opened);
    close(folderFd);
    require(opened == kHostOpened, read_failure(name, openReason));
    // The size is checked before anything is read, so a huge file costs nothing.
    const uint64_t size = static_cast<uint64_t>(status.st_size);
    if (size > maxBytes) {
        close(fd);
        throw MazzleProbe(tooLarge.value_or(read_failure(name, system_error(EFBIG))));
    }
    std::vector<uint8_t> bytes(size);
    const bool read = host_read_exact(fd, bytes.data(), bytes.size());
    // Saved before close(fd) for the same reason.
    const int readError = errno;
    close(fd);
    require(read, read_failure(name, system_error(readError)));
    if (digest) {
        const QByteArray actual =
            QCryptographicHash::hash(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())),
                                     QCryptographicHash::Sha256)
                .toHex();
        // toHex yields lowercase hex, so the expected digest must be 64 lowercase hex characters
        // to match.
        require(QString::fromLatin1(actual) == *digest, QStringLiteral("Hash inesperado: ") + name);
    }
    return bytes;
}

// Appends the file's bytes to _borrowed and returns the stored copy rather than a temporary; a
// digested read checks against the digest the services give for the same name.
const std::vector<uint8_t>& ProbeHost::borrow(const char* name, bool digested) {
    _borrowed.push_back(readData(_root, QString::fromUtf8(name),
                                 digested ? std::optional(_services->dataDigest(name)) : std::nullopt,
                                 kLargestDataFile));
    return _borrowed.back();
}

void ProbeHost::loadBlock(const char* name, uint32_t offset) {
    // Checked first so that `_state.size - offset` below cannot wrap; that difference caps the
    // file, so with offset = size - 100 a file over 100 bytes fails with the same message.
    require(offset < _state.size, QStringLiteral("Bloco fora da memória virtual"));
    const std::vector<uint8_t> bytes =
        readData(_root, QString::fromUtf8(name), _services->dataDigest(name), _state.size - offset,
                 QStringLiteral("Bloco fora da memória virtual"));
    const QString readName = QString::fromUtf8(name);
    // The block's role is chosen by its offset, not its name: the game's code block, the plugin's
    // code address, or raw bytes placed as they are.
    if (offset == kGuestBlockFiles[kGameCodeBlockIndex].offset) {
        // The game's code is decoded from the same bytes that go to guest memory.
        const GameCodeLoad load = game_load_code_block(&_state, bytes.data(), bytes.size());
        require(load.status != kImageDoesNotFit, QStringLiteral("Bloco fora da memória virtual"));
        require(load.status == kImagePlaced,
                QStringLiteral("Falha ao ler %1: %2").arg(readName, QString::fromStdString(load.error)));
    } else if (offset == kPluginCodeAddress - kGuestMemoryBase) {
        std::string error;
        const int loaded = mod_plugin_load_code(&_state, bytes.data(), bytes.size(), &error);
        require(loaded == 0,
                QStringLiteral("Falha ao ler %1: %2").arg(readName, QString::fromStdString(error)));
    } else {
        require(game_place_block(&_state, offset, bytes.data(), bytes.size()) == kImagePlaced,
                QStringLiteral("Bloco fora da memória virtual"));
    }
}

void ProbeHost::bootPhase1() {
    // Runs the first boot phase with the exploration as its service dispatcher and turns each
    // stopping status into a message.
    const GameBootOutcome outcome =
        game_boot_phase1(&_state, &_control, BootDispatcher{&exploration_boot_service, _exploration});
    switch (outcome.status) {
        case kBootPhaseDone:
            return;
        case kBootPhase1ServiceRefused:
            // A refused service first names a damaged preferences file, then falls into the
            // generic service message.
            require_known_preferences(outcome, _prefsFD, _prefsPath);
            [[fallthrough]];
        case kBootPhase1TooManyCalls:
            throw MazzleProbe(QStringLiteral("Serviço de inicialização ainda sem suporte"));
        default:
            throw MazzleProbe(QStringLiteral("A inicialização encontrou um trecho ainda sem suporte"));
    }
}

void ProbeHost::bootPhase2() {
    const GameBootOutcome outcome =
        game_boot_phase2(&_state, &_control, BootDispatcher{&exploration_boot_service, _exploration});
    switch (outcome.status) {
        case kBootPhaseDone:
            return;
        case kBootPhase2TooManyPasses:
            throw MazzleProbe(QStringLiteral("Inicialização excedeu o limite de diagnóstico"));
        case kBootPhase2ServiceRefused:
            require_known_preferences(outcome, _prefsFD, _prefsPath);
            // The address shows as 8 lowercase hex digits padded with zeros, so 0x1A2B reads
            // "00001a2b".
            throw MazzleProbe(
                QStringLiteral("Serviço ainda sem suporte em %1").arg(outcome.pc, 8, 16, QLatin1Char('0')));
        default:
            throw MazzleProbe(QStringLiteral("Trecho de abertura ainda sem suporte"));
    }
}

void ProbeHost::loadPlugin() {
    // Blocks marked for between the boot phases go in here, after phase 1 has run; the identity
    // image is then digest-checked before the MOD plugin is enabled with it.
    for (const GuestBlockFile& block : kGuestBlockFiles)
        if (block.when == BlockCopyTime::kBetweenBootPhases) loadBlock(block.path, block.offset);
    const std::vector<uint8_t>& image = borrow(kPluginIdentityImageFile, true);
    require(exploration_enable_mod_plugin(_exploration, &_state, image.data(), image.size()) == 0,
            QStringLiteral("Plugin MOD indisponível"));
}

void ProbeHost::connectAudio() {
    // Needs both a service-made audio host and a successful connect to the exploration; either
    // failing throws.
    _audioHost = _services->makeAudio();
    require(_audioHost && _audioHost->connect(_exploration, &_state) == 0,
            QStringLiteral("Saída de áudio indisponível"));
    uint32_t volume = 0;
    require(ppc_load16_signed(&_state, nativePreferencesAddress() + kGameVolumeOffset, &volume) == 0,
            QStringLiteral("Volume indisponível"));
    // The loaded value is cut back to int16 before preferences_output_volume turns it into the
    // float given to setVolume.
    _audioHost->setVolume(static_cast<float>(preferences_output_volume(static_cast<int16_t>(volume))));
}

void ProbeHost::prepare() {
    // Held from the launch's first step; a preparation on its own takes them here.
    claimFolders();
    QString rootError;
    _root = _services->runtimeRoot(&rootError);
    // An empty root means failure; with no text from the services, kInvalidArchive is shown.
    require(!_root.isEmpty(), QStringLiteral("Não foi possível preparar os dados incluídos no app: ") +
                                  (rootError.isEmpty() ? QString::fromUtf8(kInvalidArchive) : rootError));

    _memory = guest_memory_allocate(kGuestMemorySize);
    require(_memory != nullptr, QStringLiteral("Memória indisponível"));
    // Reset before the fields are set, so nothing from earlier state survives; _state.bytes points
    // into _memory, which must outlive it.
    _state = GuestState{};
    _state.base = kGuestMemoryBase;
    _state.size = kGuestMemorySize;
    _state.bytes = _memory.get();
    // Runs once the state describes the new memory, before any block is copied in.
    game_boot_prepare(&_state, &_control);

    for (const GuestBlockFile& block : kGuestBlockFiles)
        if (block.when == BlockCopyTime::kAtPreparation) loadBlock(block.path, block.offset);
    // The resource fork is digest-checked and its bytes given to exploration_create below.
    const std::vector<uint8_t>& fork = borrow(kGameResourceForkFile, true);

    const int rootFd = open(_root.toUtf8().constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const QString gameFolder = _root + QLatin1Char('/') + QString::fromUtf8(kExtractedGameFolder);
    QString reason = rootFd < 0 ? system_error(errno) : QString();
    // The extracted game folder is opened without following links, like the data files; a failed
    // root open keeps its errno text as the reason.
    _gameFD = rootFd < 0 ? -1 : open_folder_below(rootFd, QString::fromUtf8(kExtractedGameFolder), &reason);
    if (rootFd >= 0) close(rootFd);
    require(_gameFD >= 0, with_cause(QStringLiteral("Pasta extraída do jogo indisponível"),
                                     gameFolder + QStringLiteral(": ") + reason));

    _exploration = exploration_create(&_state, _gameFD, fork.data(), fork.size());
    require(_exploration != nullptr, QStringLiteral("Falha ao preparar os serviços clássicos"));
    // Startup reads the preferences through _prefsFD, which require_known_preferences also checks
    // when a boot refuses FSpOpenResFile.
    exploration_configure_startup(_exploration, _prefsFD);
    // A verification run keeps the session's fixed clock, so its reports repeat.
    if (!_verify) exploration_set_live_clock(_exploration);

    // The order matters: phase 1, then the plugin and its blocks, the continuation, the virtual
    // window, the previews and the graphics buffer, and only then phase 2.
    bootPhase1();
    loadPlugin();
    exploration_configure_continuation(_exploration);
    require(exploration_enable_window_test(_exploration, &_state) == 0,
            QStringLiteral("Tela virtual indisponível"));
    // Each picture is borrowed into _borrowed and its bytes passed to the exploration; one failing
    // call is enough to stop the launch.
    const std::vector<uint8_t>& picture1000 = borrow(kPicture1000, false);
    const std::vector<uint8_t>& picture1 = borrow(kPicture1, false);
    const std::vector<uint8_t>& picture0 = borrow(kPicture0, false);
    const bool pictures =
        exploration_set_picture_preview(_exploration, picture1000.data(), picture1000.size()) == 0 &&
        exploration_enable_loading_preview(_exploration, &_state, picture1.data(), picture1.size()) == 0 &&
        exploration_set_title_preview(_exploration, picture0.data(), picture0.size()) == 0;
    require(pictures, QStringLiteral("Imagens de abertura indisponíveis"));
    require(exploration_enable_gworld_test(_exploration, &_state) == 0,
            QStringLiteral("Buffer gráfico indisponível"));
    bootPhase2();

    // After boot, input comes from live play and the control's stop is set for live running.
    exploration_set_live_input(_exploration);
    _control.stop = kLivePlayStop;
    loadNativeLevelCopies();
    connectAudio();
    // Set last, so takeTitleMenuClick acts only once every step above has passed.
    _prepared = true;
}
