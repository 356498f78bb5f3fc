#pragma once
// A whole file mapped read-only and shared, as one plain value: copies share
// the one mapping, which is unmapped when the last copy goes. The file's
// descriptor is closed once mapped, so the mapping outlives both it and the
// file's name (a deleted file stays readable through it).

#include <cstddef>
#include <memory>
#include <string>
#include <system_error>

namespace velmaris {

// A file that cannot be opened, measured or mapped: the system's error, with
// the file's path.
class FileMappingError : public std::system_error {
 public:
  FileMappingError(int error_number, const std::string& path, const char* step);
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

class MappedFile {
 public:
  // Throws FileMappingError; an empty file throws std::invalid_argument, as
  // there is nothing to map.
  explicit MappedFile(const std::string& path);

  const std::byte* data() const { return mapping_->address; }
  std::size_t size() const { return mapping_->size; }

 private:
  struct Mapping {
    const std::byte* address;
    std::size_t size;
    Mapping(const void* address_, std::size_t size_)
        : address(static_cast<const std::byte*>(address_)), size(size_) {}
    Mapping(const Mapping&) = delete;
    Mapping& operator=(const Mapping&) = delete;
    ~Mapping();
  };
  std::shared_ptr<const Mapping> mapping_;
};

}  // namespace velmaris
