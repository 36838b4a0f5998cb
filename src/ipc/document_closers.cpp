/*
 * Keeps closers per document in a shared state, keyed by ids that count up from 1. Each
 * Registration holds a weak reference and its id, so dropping it erases its entry if the state
 * still exists. document_ended removes every matching entry before running any, so closers may add
 * or drop registrations while they run.
 */
#include "ipc/document_closers.h"

#include <utility>
#include <vector>

#include "support/thread_check.h"

namespace orvel::ipc {

DocumentClosers::Registration::Registration(Registration&& other) noexcept
    : state_(std::move(other.state_)), id_(std::exchange(other.id_, 0)) {}

DocumentClosers::Registration& DocumentClosers::Registration::operator=(
    Registration&& other) noexcept {
  if (this != &other) {
    forget();
    state_ = std::move(other.state_);
    id_ = std::exchange(other.id_, 0);
  }
  return *this;
}

DocumentClosers::Registration::~Registration() {
  forget();
}

void DocumentClosers::Registration::forget() noexcept {
  // The weak reference lets a registration outlive the closers. Id 0 marks an empty or moved-from
  // registration, since real ids start at 1.
  if (const auto state = state_.lock(); state && id_ != 0) state->open.erase(id_);
  state_.reset();
  id_ = 0;
}

DocumentClosers::Registration DocumentClosers::add(Document document, Close close) {
  support::assert_main_thread();
  const std::uint64_t id = state_->next++;
  state_->open.emplace(id, std::pair{std::move(document), std::move(close)});
  return {state_, id};
}

void DocumentClosers::document_ended(const Document& document) {
  support::assert_main_thread();
  // Taken out first: a closer completes its dialog at once, whose completion drops its
  // registration, and may open or close others.
  std::vector<Close> closing;
  for (auto it = state_->open.begin(); it != state_->open.end();) {
    if (it->second.first == document) {
      closing.push_back(std::move(it->second.second));
      it = state_->open.erase(it);
    } else {
      ++it;
    }
  }
  for (Close& close : closing) close();
}

}  // namespace orvel::ipc
