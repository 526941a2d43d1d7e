#include <gtest/gtest.h>

#include "Core/AI/SensitiveTextDetector.h"

namespace pictrove {
namespace {

using Kind = SensitiveMatch::Kind;
namespace D = SensitiveTextDetector;

struct MatchCase {
  const char* name;
  std::string text;
  std::vector<SensitiveMatch> expected;
};

// Ranges count user-perceived characters.
TEST(SensitiveTextDetector, FindsEachKindWithExactRanges) {
  const std::string highEntropy32 = "Q7mZp2Lx9VtR4kWc8NbJ3sHd6GfY1aEu";  // 32 distinct characters
  const std::vector<MatchCase> cases{
      {"empty", "", {}},
      {"address between words", "mail jo.doe+x@mail.example.org now", {{Kind::email, {5, 30}}}},
      {"address before a period and a digit", "a@b.co.9", {{Kind::email, {0, 6}}}},
      {"combining mark is no ASCII letter", "user\xCC\x81@example.com", {}},
      {"address after a combined letter", "use\xCC\x81r@example.com", {{Kind::email, {3, 16}}}},
      {"card in four groups", "card 4111 1111 1111 1111 end", {{Kind::cardNumber, {5, 24}}}},
      {"card without separators", "4111111111111111", {{Kind::cardNumber, {0, 16}}}},
      {"double spaces split the run", "4111  1111  1111  1111", {}},
      {"fifth group left out", "4111 1111 1111 1111 2222", {{Kind::cardNumber, {0, 19}}}},
      {"twenty digits in one group", "41111111111111110000", {}},
      {"failing Luhn", "4111111111111112", {}},
      {"twelve digits", "411111111111", {}},
      {"card inside a word", "ab4111111111111111cd", {{Kind::cardNumber, {2, 18}}}},
      {"known prefix", "token ghp_aaaaaaaaaaaaaaaaaaaa", {{Kind::secret, {6, 30}}}},
      {"known prefix one short", "ghp_aaaaaaaaaaaaaaaaaaa", {}},
      {"known prefix with a plus in the rest", "ghp_aaaaaaaaaa+aaaaaaaaaa", {}},
      {"AWS key before a full stop", "id AKIAIOSFODNN7EXAMPLE.", {{Kind::secret, {3, 23}}}},
      {"entropy token of 32", highEntropy32, {{Kind::secret, {0, 32}}}},
      {"padding stays inside", highEntropy32 + "==", {{Kind::secret, {0, 34}}}},
      {"slash needs 40", "Q7mZp2Lx9VtR4kWc8NbJ3sHd6GfY1aEu/Kq5Tn0", {}},
      {"slash with 40", "Q7mZp2Lx9VtR4kWc8NbJ3sHd6GfY1aEu/Kq5Tn0P", {{Kind::secret, {0, 40}}}},
      {"lowercase and digits only", "q7mzp2lx9vtr4kwc8nbj3shd6gfy1aeuo5ikq0tn", {}},
      {"address wins over its token", "ghp_aaaaaaaaaaaaaaaaaaaa@example.com", {{Kind::email, {0, 36}}}},
      {"touching kinds are both kept",
       "a@b.co4111111111111111",
       {{Kind::email, {0, 6}}, {Kind::cardNumber, {6, 22}}}},
  };
  for (const auto& c : cases) EXPECT_EQ(D::matches(c.text), c.expected) << c.name;
}

TEST(SensitiveTextDetector, RedactsEachMatchOnce) {
  EXPECT_EQ(D::redacted("", "[hidden]"), "");
  EXPECT_FALSE(D::containsSensitive("nothing here"));
  EXPECT_EQ(D::redacted("Mail a@b.co or pay 4111 1111 1111 1111 now, caf\xC3\xA9", "[hidden]"),
            "Mail [hidden] or pay [hidden] now, caf\xC3\xA9");
  EXPECT_EQ(D::redacted("x a@b.co", " "), "x  ");
  EXPECT_TRUE(D::containsSensitive("AKIAIOSFODNN7EXAMPLE"));
}

TEST(SensitiveTextDetector, EntropyAndLuhn) {
  EXPECT_EQ(D::entropy(""), 0);
  EXPECT_DOUBLE_EQ(D::entropy("aaaa"), 0);
  EXPECT_DOUBLE_EQ(D::entropy("abcd"), 2);
  EXPECT_TRUE(D::luhnValid("4242424242424242"));
  EXPECT_FALSE(D::luhnValid("0"));
  EXPECT_TRUE(D::luhnValid("00"));
  EXPECT_FALSE(D::luhnValid("4242 4242"));
  EXPECT_FALSE(D::isSecret("sk-aaaaaaaaaaaaaaaa@x"));
  EXPECT_TRUE(D::isSecret("sk-aaaaaaaaaaaaaaaa"));
  EXPECT_FALSE(D::isAWSAccessKey("akiaiosfodnn7example"));
  // One short is no key id by itself (matches still hides it as a misread one).
  EXPECT_FALSE(D::isAWSAccessKey("AKIAIOSFODNN7EXAMPL"));
}

}  // namespace
}  // namespace pictrove
