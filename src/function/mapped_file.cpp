#include "mapped_file.hpp"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace velmaris {

FileMappingError::FileMappingError(int error_number, const std::string& path, const char* step)
    : std::system_error(error_number, std::generic_category(),
                        std::string("cannot ") + step + " " + path),
      path_(path) {}

MappedFile::Mapping::~Mapping() {
  munmap(const_cast<std::byte*>(address), size);
}

namespace {

// Closes the descriptor on every way out of the constructor.
struct Descriptor {
  int fd;
  ~Descriptor() {
    if (fd >= 0) close(fd);
  }
};

}  // namespace

MappedFile::MappedFile(const std::string& path) {
  const Descriptor file{open(path.c_str(), O_RDONLY | O_CLOEXEC)};
  if (file.fd < 0) throw FileMappingError(errno, path, "open");
  // The size by seeking, not fstat, whose symbol is newer than the glibc
  // the module keeps to (src/module/runtime_baseline.cpp).
  const off_t end = lseek(file.fd, 0, SEEK_END);
  if (end < 0) throw FileMappingError(errno, path, "measure");
  if (end == 0) throw std::invalid_argument("The fitted-field file is empty: " + path);
  const auto size = static_cast<std::size_t>(end);
  void* address = mmap(nullptr, size, PROT_READ, MAP_SHARED, file.fd, 0);
  if (address == MAP_FAILED) throw FileMappingError(errno, path, "map");
  try {
    mapping_ = std::make_shared<const Mapping>(address, size);
  } catch (...) {
    munmap(address, size);
    throw;
  }
}

}  // namespace velmaris
