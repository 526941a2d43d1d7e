#pragma once
// Credentials found by how they are written rather than by what they look
// like alone: the value after a label ("password:", "API_KEY=", "Bearer"),
// the user and password of a URL, words that begin as a published key does,
// private key blocks, and addresses as a reading of screen pixels gives
// them. Text read from a screen splits and misreads such values, so a value
// whose label or prefix was read is taken whole: to the end of its word,
// and over the pieces the reader split off it. Positions count
// user-perceived characters. Every finder takes time linear in its text.
#include <string_view>
#include <vector>

#include "Core/AI/CharacterRange.h"
#include "Core/AI/SensitiveMatch.h"

namespace pictrove::SensitiveShapes {

// The value after a label such as "password:", "secret=", "token:",
// "api_key=", "GITHUB_TOKEN=", "Authorization: Bearer"; after a label
// without ":" or "=", only a long word of mixed letters and digits. A name
// says secret when one of its words is a password, secret, token or key
// word; an assignment of such a name that begins a line (".env" style) is
// hidden to the line's end.
std::vector<CharacterRange> labelledValues(std::string_view text);

// The user and password of a URL or connection string of any scheme
// ("postgres://app:pw@db", "https://user:pass@host", "redis://:pw@cache").
std::vector<CharacterRange> urlCredentials(std::string_view text);

// Words that begin with a published key prefix, an AWS key id or a JSON web
// token's header, from the prefix to the word's end and over split pieces.
std::vector<CharacterRange> prefixedValues(std::string_view text);

// Words (or the value an assignment in a word gives) of 20 or more key
// characters, no slash, with at least three capitals, three small letters
// and three digits: a key whose prefix the reader lost.
std::vector<CharacterRange> randomWords(std::string_view text);

// Digits grouped as a card prints them (4-4-4-4 or 4-6-5), or in the four
// or five groups of three to five a reader makes of them, hidden whether or
// not the check digit holds: a reader misreads digits, too.
std::vector<CharacterRange> cardShapes(std::string_view text);

// The body of each PEM private key block, to the end of the text when its
// end line is missing.
std::vector<CharacterRange> privateKeyBlocks(std::string_view text);

// Addresses with commas read for periods, with a name the reader split at a
// space ("maria.kel ler@..."), and with the "@" read as a letter
// ("maria.kellerGexample.com").
std::vector<CharacterRange> readAddresses(std::string_view text);

// Everything the finders above find, with its kind, in no particular order,
// and among it the URLs' users and passwords (an address the text seems to
// hold there is a URL's password and host); the text is taken apart into
// characters once.
struct Found {
  std::vector<SensitiveMatch> matches;
  std::vector<CharacterRange> credentials;  // sorted
};
Found all(std::string_view text);

// A piece the reader may have split off a key: two or more key characters
// with a digit or a capital past its first.
bool isKeyPiece(std::string_view piece);

}  // namespace pictrove::SensitiveShapes
