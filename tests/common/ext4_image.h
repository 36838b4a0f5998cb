#pragma once

#include <sys/mount.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace orvel::tests {

// A small ext4 file system of its own: an image file of `bytes`, made and loop-mounted at
// `mount_point` (an empty folder) for as long as the value lives. It has what the temporary
// folder's file system may lack (tmpfs, overlayfs): the immutable flag, ACLs, user attributes.
// Mounting needs the superuser; mkfs.ext4 is e2fsprogs'.
class Ext4Image {
 public:
  Ext4Image(const std::filesystem::path& image, const std::filesystem::path& mount_point,
            std::uintmax_t bytes) {
    std::ofstream(image).close();
    std::filesystem::resize_file(image, bytes);
    if (std::system(("mkfs.ext4 -q -F " + image.string() + " >/dev/null 2>&1").c_str()) != 0) {
      missing_ = "mkfs.ext4 (e2fsprogs)";
      return;
    }
    if (std::system(("mount -o loop " + image.string() + " " + mount_point.string()).c_str()) !=
        0) {
      missing_ = "a loop-mounted ext4 image (mount -o loop)";
      return;
    }
    mounted_ = mount_point;
  }
  ~Ext4Image() {
    if (!mounted_.empty()) (void)::umount2(mounted_.c_str(), MNT_DETACH);
  }
  Ext4Image(const Ext4Image&) = delete;
  Ext4Image& operator=(const Ext4Image&) = delete;

  // What was missing to make it, or empty once it is mounted.
  [[nodiscard]] const std::string& missing() const { return missing_; }

 private:
  std::filesystem::path mounted_;
  std::string missing_;
};

}  // namespace orvel::tests
