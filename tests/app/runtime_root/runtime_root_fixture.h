// A per-test user home: the caches folder points into a fresh temporary
// folder, and a bundle folder is filled with an archive and its digest value.
#pragma once

#include <gtest/gtest.h>
#include <locale.h>
#include <sys/stat.h>

#include <QString>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/runtime_root/archive_names.h"
#include "app/runtime_root/bundle.h"
#include "app/runtime_root/runtime_root.h"
#include "tests/kit/bundle/kit_bundle.h"
#include "tests/kit/temp_folder.h"

// Sets an environment variable for one scope and puts the old value back.
class ScopedEnvironment {
  public:
    ScopedEnvironment(const char* name, const char* value) : name_(name) {
        const char* old = std::getenv(name);
        hadOld_ = old != nullptr;
        if (hadOld_) old_ = old;
        if (value != nullptr) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    }
    ~ScopedEnvironment() {
        if (hadOld_) {
            setenv(name_, old_.c_str(), 1);
        } else {
            unsetenv(name_);
        }
    }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

  private:
    const char* name_;
    bool hadOld_ = false;
    std::string old_;
};

// Sets the process locale (every category) for one scope and puts the old
// one back: the Qt test main has set it from the environment.
class ScopedProcessLocale {
  public:
    explicit ScopedProcessLocale(const char* name) : old_(setlocale(LC_ALL, nullptr)) {
        set_ = setlocale(LC_ALL, name) != nullptr;
    }
    ~ScopedProcessLocale() { setlocale(LC_ALL, old_.c_str()); }
    ScopedProcessLocale(const ScopedProcessLocale&) = delete;
    ScopedProcessLocale& operator=(const ScopedProcessLocale&) = delete;

    bool set() const { return set_; }

  private:
    std::string old_;
    bool set_ = false;
};

// The C locale of a minimal container or a service, where libarchive has no
// character set for an accented name, and a UTF-8 one.
inline constexpr const char* kProcessLocales[] = {"C", "C.UTF-8"};

// The archive is read as on a system without C.UTF-8 for one scope: the
// unpacker asks for a locale no system has.
class ScopedSystemWithoutCUtf8 {
  public:
    ScopedSystemWithoutCUtf8() { archive_names_locale_install("xx_NOWHERE.UTF-8"); }
    ~ScopedSystemWithoutCUtf8() { archive_names_locale_install(nullptr); }
    ScopedSystemWithoutCUtf8(const ScopedSystemWithoutCUtf8&) = delete;
    ScopedSystemWithoutCUtf8& operator=(const ScopedSystemWithoutCUtf8&) = delete;
};

class RuntimeRootTest : public TempFolderTest {
  protected:
    RuntimeRootTest() : caches_("XDG_CACHE_HOME", folder_.at("cache").c_str()) {
        folder_.make_folder("bundle");
    }

    // The caches folder "MazzleRidazo" as classic_runtime_root makes it.
    std::string base() const { return folder_.at("cache/MazzleRidazo"); }

    void put_bundle(const std::vector<uint8_t>& archive, const std::string& value) const {
        folder_.write_file("bundle/GameAssets.zip", archive);
        folder_.write_text("bundle/Info.json", "{\"MazzleAssetSHA256\": \"" + value + "\"}");
    }
    void put_bundle(const std::vector<uint8_t>& archive) const {
        put_bundle(archive, kit_bundle::sha256_hex(archive));
    }

    QString runtime_root(QString* error) const {
        return classic_runtime_root(Bundle(QString::fromStdString(folder_.at("bundle"))), error);
    }

    ScopedEnvironment caches_;
};

inline struct stat status_of(const std::string& path) {
    struct stat status {};
    lstat(path.c_str(), &status);
    return status;
}
