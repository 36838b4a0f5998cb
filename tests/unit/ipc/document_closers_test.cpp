#include "ipc/document_closers.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace orvel::ipc {
namespace {

TEST(DocumentClosers, AnEndedDocumentClosesWhatItOpenedOnceAndNothingElse) {
  DocumentClosers closers;
  std::vector<std::string> closed;
  auto a = closers.add({"main", 1}, [&] { closed.push_back("a"); });
  auto b = closers.add({"main", 1}, [&] { closed.push_back("b"); });
  auto before = closers.add({"main", 0}, [&] { closed.push_back("before"); });
  auto side = closers.add({"side", 1}, [&] { closed.push_back("side"); });
  auto gone = closers.add({"main", 1}, [&] { closed.push_back("gone"); });
  gone = {};  // closed by itself

  closers.document_ended({"main", 1});
  EXPECT_EQ(closed, (std::vector<std::string>{"a", "b"}));
  closers.document_ended({"main", 1});
  EXPECT_EQ(closed.size(), 2u);
  closers.document_ended({"side", 1});
  EXPECT_EQ(closed.back(), "side");
}

TEST(DocumentClosers, AClosingMayDropRegistrationsAndOneMayOutliveTheClosers) {
  std::optional<DocumentClosers::Registration> kept;
  {
    DocumentClosers closers;
    // As a dialog's completion runs from its closer and drops its own registration and others.
    std::optional<DocumentClosers::Registration> second;
    int runs = 0;
    auto first = closers.add({"main", 1}, [&] {
      ++runs;
      second.reset();
    });
    second = closers.add({"main", 1}, [&] { ++runs; });
    closers.document_ended({"main", 1});
    EXPECT_EQ(runs, 2);  // both were taken before either ran
    kept = closers.add({"main", 2}, [] {});
  }
  kept.reset();  // after its closers are gone: forgets nothing, harms nothing
}

}  // namespace
}  // namespace orvel::ipc
