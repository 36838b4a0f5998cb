#include "ipc/documents.h"

#include <gtest/gtest.h>

namespace orvel::ipc {
namespace {

TEST(Documents, NumbersGrowWithEachEndedDocumentAndARequestOfAnotherOriginIsFromAnEarlierOne) {
  Documents documents;
  // Before the first document, with its origin unknown, a request is from the current one.
  EXPECT_EQ(documents.current("main"), 0u);
  EXPECT_EQ(documents.sender("main", "https://any.example"), 0u);

  EXPECT_EQ(documents.end_current("main", "https://app.example"), 1u);
  EXPECT_EQ(documents.end_current("other", "https://app.example"), 1u);  // each web view its own
  EXPECT_EQ(documents.sender("main", "https://app.example"), 1u);
  EXPECT_EQ(documents.sender("main", "https://late.example"), 0u);
  EXPECT_TRUE(documents.is_current({"main", 1}));
  EXPECT_FALSE(documents.is_current({"main", 0}));

  // Closed, or its web process gone: the next document's origin is not known yet.
  EXPECT_EQ(documents.end_current("main"), 2u);
  EXPECT_EQ(documents.shown("main").origin, "");
  EXPECT_EQ(documents.sender("main", "https://late.example"), 2u);
  EXPECT_EQ(documents.current_document("main"), (Document{"main", 2}));
}

}  // namespace
}  // namespace orvel::ipc
