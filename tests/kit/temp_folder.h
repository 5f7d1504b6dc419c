// A temporary host folder for file tests: made fresh under $TMPDIR (or /tmp),
// open as a directory descriptor, and removed with everything in it at the end.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class TempFolder {
  public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    int fd() const { return fd_; }
    const std::string& path() const { return path_; }
    std::string at(const std::string& relative) const { return path_ + "/" + relative; }

    void write_file(const std::string& relative, const std::vector<uint8_t>& bytes) const;
    void write_text(const std::string& relative, const std::string& text) const;
    void make_folder(const std::string& relative) const;
    void make_symlink(const std::string& target, const std::string& relative) const;
    void make_fifo(const std::string& relative) const;
    void remove(const std::string& relative) const;
    std::vector<uint8_t> read_file(const std::string& relative) const;
    bool exists(const std::string& relative) const;
    // Names in a folder (not "." or ".."), sorted.
    std::vector<std::string> names(const std::string& relative = ".") const;
    // A directory descriptor of a subfolder; the caller closes it.
    int open_folder(const std::string& relative) const;

  private:
    std::string path_;
    int fd_ = -1;
};

// The number of descriptors this process holds (entries of /proc/self/fd).
int count_open_descriptors();

#include <gtest/gtest.h>

// Fixture of file tests: a fresh folder, and a check that the test left the
// process holding exactly as many descriptors as before it.
class TempFolderTest : public ::testing::Test {
  protected:
    void SetUp() override { descriptorsBefore_ = count_open_descriptors(); }
    void TearDown() override {
        EXPECT_EQ(count_open_descriptors(), descriptorsBefore_) << "descriptors leaked or closed by the test";
    }

    int descriptorsBefore_ = 0;
    TempFolder folder_;
};
