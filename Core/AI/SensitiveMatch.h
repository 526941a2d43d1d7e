/*
 * Pairs a character range with the kind of sensitive text it holds, and ties each kind to a name
 * through the enum table.
 */
#pragma once
#include "Core/AI/CharacterRange.h"
#include "Core/Base/EnumTable.h"

namespace pictrove {

// One sensitive stretch of a text.
struct SensitiveMatch {
  enum class Kind { email, secret, cardNumber };

  Kind kind = Kind::email;
  CharacterRange range;

  friend bool operator==(const SensitiveMatch&, const SensitiveMatch&) = default;
};

template <>
struct EnumTraits<SensitiveMatch::Kind> {
  // A kind added to the enum needs a row here too.
  static constexpr std::array cases{EnumCase{SensitiveMatch::Kind::email, "email"},
                                    EnumCase{SensitiveMatch::Kind::secret, "secret"},
                                    EnumCase{SensitiveMatch::Kind::cardNumber, "cardNumber"}};
};

}  // namespace pictrove
