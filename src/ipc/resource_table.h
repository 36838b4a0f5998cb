#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "ipc/arguments.h"
#include "support/mutex.h"

namespace orvel::ipc {

enum class ResourceKind {
  open_file,
  line_reader,
  image,
  menu,
  submenu,
  menu_item,
  check_menu_item,
  icon_menu_item,
  predefined_menu_item,
};

// Native objects that the page names by number: one table per web view, per window and for the
// application. Ids come from the operating system's random generator, so the page cannot guess the
// ids of objects it was not given.
class ResourceTable {
 public:
  static constexpr std::string_view kServiceName = "resource table";
  // Enters `object`; the id is unique within this table while the entry lives.
  [[nodiscard]] std::uint32_t add(std::shared_ptr<void> object, ResourceKind kind);

  // The object under `id` if it is of `kind`; otherwise fails with "The resource id {} is
  // invalid.".
  template <class T>
  [[nodiscard]] support::Result<std::shared_ptr<T>> get(std::uint32_t id, ResourceKind kind) const {
    auto object = get_raw(id, kind);
    if (!object) return std::move(object).error();
    return std::static_pointer_cast<T>(std::move(object).value());
  }

  // Removes the entry; the object itself lives on while others hold it.
  [[nodiscard]] support::Status close(std::uint32_t id);
  // Removes the entry only if it is of `kind`.
  [[nodiscard]] bool remove(std::uint32_t id, ResourceKind kind);
  void clear();
  [[nodiscard]] std::size_t size() const;

  [[nodiscard]] static std::string invalid_id_message(std::uint32_t id);

 private:
  struct Entry {
    std::shared_ptr<void> object;
    ResourceKind kind;
  };
  [[nodiscard]] support::Result<std::shared_ptr<void>> get_raw(std::uint32_t id,
                                                               ResourceKind kind) const;

  mutable support::Mutex mutex_;
  std::map<std::uint32_t, Entry> entries_ ORVEL_GUARDED_BY(mutex_);
};

}  // namespace orvel::ipc
