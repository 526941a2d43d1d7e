#include <gtest/gtest.h>

#include "Core/AI/CopiedTextNotice.h"

namespace pictrove {
namespace {

// The notice quotes the first line of what was copied, tidied and cut to a
// glance, and counts the lines when there are more.
TEST(CopiedTextNotice, QuotesTheFirstLineAndCountsTheRest) {
  struct Case {
    std::string text;
    std::string sentence;
  };
  const Case cases[] = {
      {"Invoice 2041 due Friday", "Copied \u201CInvoice 2041 due Friday\u201D"},
      {"  Invoice\t 2041   due Friday \n", "Copied \u201CInvoice 2041 due Friday\u201D"},
      {"Invoice 2041\n\nTotal 120.00\nDue Friday", "Copied 3 lines, from \u201CInvoice 2041\u201D"},
      {"\n\n  \nTotal 120.00\n", "Copied \u201CTotal 120.00\u201D"},
      {std::string(48, 'a'), "Copied \u201C" + std::string(48, 'a') + "\u201D"},
      {std::string(49, 'a'), "Copied \u201C" + std::string(47, 'a') + "\u2026\u201D"},
      // Cut between user-perceived characters, never inside one.
      {std::string(46, 'a') + " e\u0301e\u0301e\u0301", "Copied \u201C" + std::string(46, 'a') + "\u2026\u201D"},
      {"Grüße aus Köln 👋🏽", "Copied \u201CGrüße aus Köln 👋🏽\u201D"},
      {"   \n\t", "Copied the text"},
      // A secret never shows on the screen, cut or whole.
      {"token ghp_R8xK2mQ9vL4tZ7nB1cW5yH3jF6dS0aP2eG8k\nnext", "Copied 2 lines, from \u201Ctoken [hidden]\u201D"},
      {"export DATABASE_URL=postgres://app:Pg7mQv2LxW9rTk@db.internal:5432/main",
       "Copied \u201Cexport DATABASE_URL=postgres://[hidden]@db.inte\u2026\u201D"},
  };
  for (const Case& c : cases) EXPECT_EQ(CopiedTextNotice::sentence(c.text), c.sentence) << c.text;
}

}  // namespace
}  // namespace pictrove
