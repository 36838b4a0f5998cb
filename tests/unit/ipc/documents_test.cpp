#include "ipc/documents.h"

#include <gtest/gtest.h>

namespace orvel::ipc {
namespace {

TEST(Documents, NumbersGrowWithEachEndedDocumentAndOnlyANamedOneIsTakenAsTheSender) {
  Documents documents;
  // Before the first document nothing is known, and no request is any document's.
  EXPECT_EQ(documents.current("main"), 0u);
  EXPECT_EQ(documents.sender("main", "https://any.example"), kNoDocument);

  EXPECT_EQ(documents.end_current("main"), 1u);
  EXPECT_EQ(documents.end_current("other"), 1u);  // each web view its own
  // Committed, not named yet: a request is taken for the document before.
  EXPECT_EQ(documents.sender("main", "https://app.example"), 0u);
  documents.identify("main", "t1", "https://app.example");
  EXPECT_EQ(documents.sender("main", "https://app.example"), 1u);
  EXPECT_EQ(documents.sender("main", "https://late.example"), 0u);
  EXPECT_TRUE(documents.is_current({"main", 1}));
  EXPECT_FALSE(documents.is_current({"main", 0}));

  // Closed, or its web process gone: the next document is not known until it is named.
  EXPECT_EQ(documents.end_current("main"), 2u);
  EXPECT_FALSE(documents.shown("main").known());
  EXPECT_EQ(documents.sender("main", "https://app.example"), 1u);
  EXPECT_EQ(documents.current_document("main"), (Document{"main", 2}));
  // An opaque document's requests say "null", which names no document.
  documents.identify("main", "t2", "null");
  EXPECT_EQ(documents.sender("main", "null"), 2u);
}

TEST(Documents, AMessageIsTheDocumentItsTokenNames) {
  Documents documents;
  EXPECT_EQ(documents.poster("main", "t0"), kNoDocument);
  documents.identify("main", "t0", "https://app.example");
  EXPECT_EQ(documents.poster("main", "t0"), 0u);
  for (DocumentNumber n = 1; n <= Documents::kEndedKept + 1; ++n) {
    documents.end_current("main");
    documents.identify("main", "t" + std::to_string(n), "https://app.example");
  }
  const DocumentNumber last = Documents::kEndedKept + 1;
  EXPECT_EQ(documents.poster("main", "t" + std::to_string(last)), last);
  EXPECT_EQ(documents.poster("main", "t" + std::to_string(last - 1)), last - 1);
  EXPECT_EQ(documents.poster("main", "t1"), 1u);  // the oldest one still recognised
  EXPECT_EQ(documents.poster("main", "t0"), kNoDocument);
  EXPECT_EQ(documents.poster("main", ""), kNoDocument);
  EXPECT_EQ(documents.poster("other", "t1"), kNoDocument);  // tokens are per web view
  // A document that ended before it was named leaves no token behind to push another out.
  documents.end_current("main");  // the last named one ends: "t1" goes
  documents.end_current("main");
  EXPECT_EQ(documents.poster("main", "t1"), kNoDocument);
  EXPECT_EQ(documents.poster("main", "t2"), 2u);
}

}  // namespace
}  // namespace orvel::ipc
