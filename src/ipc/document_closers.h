#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string_view>
#include <utility>

#include "ipc/documents.h"
#include "support/unique_function.h"

namespace orvel::ipc {

// What a document has opened that must not outlive it (its dialogs): each is closed when the
// document ends, so that nothing it asked for stays over the next page. Main thread only.
class DocumentClosers {
 public:
  static constexpr std::string_view kServiceName = "document closers";
  using Close = support::UniqueFunction<void()>;

 private:
  struct State {
    std::map<std::uint64_t, std::pair<Document, Close>> open;
    std::uint64_t next = 1;
  };

 public:
  // One closer of `add`: dropping it forgets the closer (the thing has closed by itself). Safe to
  // outlive the DocumentClosers.
  class Registration {
   public:
    Registration() = default;
    Registration(Registration&& other) noexcept;
    Registration& operator=(Registration&& other) noexcept;
    Registration(const Registration&) = delete;
    Registration& operator=(const Registration&) = delete;
    ~Registration();

   private:
    friend class DocumentClosers;
    Registration(std::weak_ptr<State> state, std::uint64_t id)
        : state_(std::move(state)), id_(id) {}
    void forget() noexcept;
    std::weak_ptr<State> state_;
    std::uint64_t id_ = 0;
  };

  // One thing a document opened that may close by itself before its closer is known (a dialog
  // that cannot be shown completes at once): `closed()` when it closes, `opened(...)` once its
  // closer is known, in either order.
  class Tracked {
   public:
    void closed() noexcept {
      closed_ = true;
      registration_ = {};
    }
    void opened(DocumentClosers* closers, Document document, Close close) {
      if (closers && !closed_) registration_ = closers->add(std::move(document), std::move(close));
    }

   private:
    Registration registration_;
    bool closed_ = false;
  };

  // `close` runs when `document` ends, unless the registration is dropped first.
  [[nodiscard]] Registration add(Document document, Close close);
  // `document` has ended: runs, once, every closer registered for it.
  void document_ended(const Document& document);

 private:
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace orvel::ipc
