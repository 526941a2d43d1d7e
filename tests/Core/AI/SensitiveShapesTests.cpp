// Hiding every well-known credential shape from text, also as a screen
// reading gives it: split at a space, a character misread, a period read as
// a comma.
#include <gtest/gtest.h>

#include "Core/AI/SensitiveShapes.h"
#include "Core/AI/SensitiveTextDetector.h"

namespace pictrove {
namespace {

namespace D = SensitiveTextDetector;

struct HidingCase {
  const char* name;
  std::string text;
  std::string hidden;  // the text as an agent or an engine gets it
};

const std::string random36 = "R8xK2mQ9vL4tZ7nB1cW5yH3jF6dS0aP2eG8k";

std::string hidden(std::string_view text) { return D::redacted(text, "[hidden]"); }

TEST(SensitiveShapes, HidesEachCredentialShapeWhole) {
  const std::string jwt =
      "eyJhbGciOiJIUzI1NiIsInR5cCI6IkpXVCJ9.eyJzdWIiOiIxMjM0NTY3ODkwIn0.dozjgNryP4J3jVmNHl0w5N_XgL0n3I9PlFUP0THsR8U";
  const std::vector<HidingCase> cases{
      {"address", "git config user.email maria.keller@example.com", "git config user.email [hidden]"},
      {"card with spaces", "card 4111 1111 1111 1111 exp 12/29", "card [hidden] exp 12/29"},
      {"GitHub classic", "ghp_" + random36, "[hidden]"},
      {"GitHub OAuth", "auth gho_" + random36, "auth [hidden]"},
      {"GitHub user-to-server", "ghu_" + random36 + ",", "[hidden],"},
      {"GitHub server-to-server", "(ghs_" + random36 + ")", "([hidden])"},
      {"GitHub refresh", "ghr_" + random36, "[hidden]"},
      {"GitHub fine-grained", "github_pat_11ABCDEFG0" + random36 + "_" + random36, "[hidden]"},
      {"AWS key id", "aws_access_key_id AKIAIOSFODNN7EXAMPLE", "aws_access_key_id [hidden]"},
      {"AWS temporary key id", "ASIAY34FZKBOKMUTVV7A is temporary", "[hidden] is temporary"},
      {"AWS secret after its label", "aws_secret_access_key = wJalrXUtnFEMI/K7MDENG/bPxRfiCYEXAMPLEKEY",
       "aws_secret_access_key = [hidden]"},
      // The assignment reads as one random token, its name included.
      {"OpenAI project key", "export OPENAI_API_KEY=sk-proj-4f9Kx2LmQ8vTwZr3NbY6pHs1dJc", "export [hidden]"},
      {"OpenAI project key alone", "key sk-proj-4f9Kx2LmQ8vTwZr3NbY6pHs1dJc.", "key [hidden]."},
      {"Slack bot token", "xoxb-123456789012-1234567890123-AbCdEfGhIjKlMnOpQrStUvWx", "[hidden]"},
      {"Slack token of another letter", "SLACK xoxe-1-My0xLTEyMzQ1Njc4OTAxMjM0", "SLACK [hidden]"},
      {"Stripe live secret", "key sk_live_4eC39HqLyjWDarjtT1zdp7dc", "key [hidden]"},
      {"Stripe restricted", "rk_live_51H8xYzAbCdEf0123456789", "[hidden]"},
      {"Google API key", "AIzaSyA-9fT3kLmQ8vTwZr3NbY6pHs1dJcXw", "[hidden]"},
      {"JWT", "cookie " + jwt + " set", "cookie [hidden] set"},
      {"Bearer header", "Authorization: Bearer abc123.def456-ghi789", "Authorization: Bearer [hidden]"},
      {"curl header in quotes", "curl -H \"Authorization: Bearer " + jwt + "\" api", "curl -H \"Authorization: Bearer [hidden]\" api"},
      {"password after a colon", "password: hunter2", "password: [hidden]"},
      {"passwd after an equals sign", "db_passwd=Tr0ub4dor&3", "db_passwd=[hidden]"},
      {"secret in JSON", R"({"client_secret": "abc def"})", R"({"client_secret": "[hidden]"})"},
      {"token in YAML", "  token: 1234-5678", "  token: [hidden]"},
      {"api_key", "api_key=abcd1234", "api_key=[hidden]"},
      {"any _KEY=", "STRIPE_WEBHOOK_KEY=whsec_abc", "STRIPE_WEBHOOK_KEY=[hidden]"},
      {"any _TOKEN=", "NPM_TOKEN=abc", "NPM_TOKEN=[hidden]"},
      {"API key in words", "API key: Zm9vYmFy", "API key: [hidden]"},
      {"private key block",
       "-----BEGIN RSA PRIVATE KEY-----\nMIIEowIBAAKCAQEA7b3\nq9Xr2ENDw==\n-----END RSA PRIVATE KEY-----\nnext",
       "-----BEGIN RSA PRIVATE KEY-----\n[hidden]\n-----END RSA PRIVATE KEY-----\nnext"},
      {"private key block cut off", "-----BEGIN OPENSSH PRIVATE KEY-----\nb3BlbnNzaC1rZXktdjEAAAAA",
       "-----BEGIN OPENSSH PRIVATE KEY-----\n[hidden]"},
  };
  for (const auto& c : cases) EXPECT_EQ(hidden(c.text), c.hidden) << c.name;
}

// What a reader of screen pixels makes of them: nothing of the value stays.
TEST(SensitiveShapes, HidesValuesTheReaderSplitOrMisread) {
  const std::vector<HidingCase> cases{
      {"a letter read as an at sign", "API token: ghp_R8xK2mQ9vL4tZ7nB1cW5y@cEShI", "API token: [hidden]"},
      {"a prefixed key split at a space", "export API_KEY=sk-proj-4f9Kx2 LmQ8vTwZr3NbY6pHs1dJc",
       "export API_KEY=[hidden]"},
      {"a key split twice", "ghp_R8xK2mQ9 vL4tZ7nB1c W5yH3jF6dS0aP2eG8k now", "[hidden] now"},
      {"a misread character inside", "xoxb-1234567890<12-AbCdEfGhIjKl", "[hidden]"},
      {"a key id read one short", "id AKIAIOSFODNN7EXAMPL", "id [hidden]"},
      {"a labelled value split", "password: Xk9 Qm2Lp", "password: [hidden]"},
      {"a long random word after a label", "API token R8xK2mQ9vL4tZ7nB1cW5yH3", "API token [hidden]"},
      {"commas for periods", "mail maria.keller@example,com", "mail [hidden]"},
      {"a name split at a space", "maria.kel ler@example.com", "[hidden]"},
      {"a stray @ in a key's prefix", "g@ho_N4rT8wO2zX6cV1bMSKL9 now", "g@[hidden] now"},
      {"the @ read as a G", "user.email maria.kellerGexample.com", "user.email [hidden]"},
      {"a long prefix read with a capital", "stripe rk Live 62)9ZAbXcDeFOgHiJkLm1NoPq", "stripe [hidden]"},
      {"a token right after its label", "token:ghp_R8xK2mQ9vL4tZ7nB1cW5", "token:[hidden]"},
      // Readings of xterm's type by the finder's own reader.
      {"a letter read beyond ASCII", "gh ghp_R8xK2mQ9vL4tZ7nB1cW5yH3j F6\xC3\xA9" "dSOaP2eG8k", "gh [hidden]"},
      {"a key split short after its prefix", "gho_N4r T8w2zX6cV\xC2\xA5" "1bMSkLIjH3gF 7dS0aP4eR2t", "[hidden]"},
      {"an underscore read as a space", "github pat_11AB7CDEOF3gHi9JkLm2No Pq4Rs8TulVw5Xy9Za3Bc7DelFg5Hi", "[hidden]"},
      {"the prefix's last underscore read as a space", "stripe sk_live 51H8xYzAbCdEf9GhIjKLOMnOp", "stripe [hidden]"},
      {"a JWT split with commas for periods", "dwt eyJhbGci0i JIUZIINiJ9,eyJzdW1i0i 1OMi Xq7Lm2vwIRt4kp8Nz3BcbYd1",
       "dwt [hidden]"},
      {"a hyphen set apart", "slack xoxb-2847561093-7461928374 - Zq8Lmw3xRv5NtK2pYc7B", "slack [hidden]"},
      {"a key whose prefix was lost", "stripe live _51H8xYzAbCdEf9GhIjKLOMnOp", "stripe live [hidden]"},
      {"card digits misread past the check", "card 4111 1141 1411 1111 Build", "card [hidden] Build"},
      {"a card of 4-6-5", "amex 3782 822463 10005.", "amex [hidden]."},
      {"card digits misread into other groups", "card 4111 1111-111 111 DATABASE", "card [hidden] DATABASE"},
      {"a random key split, its prefix misread", "google AlzaSyB3kLmQ8vTwZr3NbY6pHs 1dJcXw9fT2a Build",
       "google [hidden] Build"},
      {"a colon misread before Bearer", "Authorization? Bearer tk?ml2vL9xZ4nBScli1yH5 jF3dS6a", "Authorization? Bearer [hidden]"},
  };
  for (const auto& c : cases) EXPECT_EQ(hidden(c.text), c.hidden) << c.name;
}

// The user and password of a URL of any scheme, and the value of a name
// that says it is a secret; the rest of the line stays readable.
TEST(SensitiveShapes, HidesCredentialsInURLsAndSecretNames) {
  const std::vector<HidingCase> cases{
      {"postgres", "DATABASE_URL=postgres://app:Pg7mQv2LxW9rTk@db.internal:5432/main",
       "DATABASE_URL=postgres://[hidden]@db.internal:5432/main"},
      {"mysql", "mysql://root:My5qlR00tPw@10.0.0.7:3306/shop", "mysql://[hidden]@10.0.0.7:3306/shop"},
      {"mongodb+srv", "MONGO_URI=mongodb+srv://svc:Mg0Atl4sK3y9@cluster0.mongodb.net/app",
       "MONGO_URI=mongodb+srv://[hidden]@cluster0.mongodb.net/app"},
      {"redis without a user", "redis://:Rd9sPwX2@cache:6379/0", "redis://[hidden]@cache:6379/0"},
      {"amqp", "amqp://guest:guest@rabbit:5672", "amqp://[hidden]@rabbit:5672"},
      {"https", "git clone https://deploy:Gh7TkP9wQ2xZ@git.example.com/app.git",
       "git clone https://[hidden]@git.example.com/app.git"},
      {"ftp in a sentence", "upload to ftp://ops:s3cret@files.example.org.", "upload to ftp://[hidden]@files.example.org."},
      {"a password the reader split", "postgres://app:Pg7mQv2 LxW9rTk@db.internal/main", "postgres://[hidden]@db.internal/main"},
      {"a token as the user", "https://R8xK2mQ9vL4tZ7nB1cW5yH3j@github.com/o/r", "https://[hidden]@github.com/o/r"},
      // Readings of xterm's small fixed type.
      {"the scheme's colon misread", "DATABASE_URL=postgres?//app3Pg?mlv2LxW9rTk@db, internal $5432/main",
       "DATABASE_URL=postgres?//[hidden]@db, internal $5432/main"},
      {"a space after the scheme's colon", "DATABASE URL=postgres: //app:Pg7mQv2LxW9rTk@db. internal :5432/main",
       "DATABASE URL=postgres: //[hidden]@db. internal :5432/main"},
      // And of the search index's reader, which corrects words.
      {"slashes set apart", "DATABASE_URL=postgres:/ /app:Pa7nQv2LxW9rTk@dd. internal", "DATABASE_URL=postgres:/ /[hidden]@dd. internal"},
      {"a letter of the password read as a slash", "postgres://app:Pg/mQv2LxW9rTk@db.internal:5432/main",
       "postgres://[hidden]@db.internal:5432/main"},
      {"blanks around the scheme's colon", "DATABASE_URL=postgres : //app:Pg7mQv2LxW9rTk@db. internal",
       "DATABASE_URL=postgres : //[hidden]@db. internal"},
      {"a colon lost and a password set apart", "postgres //app: Pg7mQv2LxW9rTk@db. internal",
       "postgres //[hidden]@db. internal"},
      {"a colon set apart, the @ read as a digit", "git clone https://deploy :Gh7TkP9v02xZ09it. Lunvik. dev/app",
       "git clone https://[hidden] Lunvik. dev/app"},
      {"a password read with a question mark and split", "https://deploy:Gh? TkPSu02x2@9it, lunvik.dev/app",
       "https://[hidden]@9it, lunvik.dev/app"},
      {"the @ read as a letter", "mysql +//root :My5q1ROOtPwR10,0,0,7:3306/shop", "mysql +//[hidden]/shop"},
      {"the password's colon read as a letter", "mongodb+srv3//svezMgOAt14sk3y9@cluster0,.mongodb,net/app",
       "mongodb+srv3//[hidden]@cluster0,.mongodb,net/app"},
      {"a query's token", "https://api.example.com/v1?access_token=Zq8LmW3xRv5&page=2",
       "https://api.example.com/v1?access_token=[hidden]&page=2"},
      {".env password", "DB_PASSWORD=Tr0ub4dor-horse", "DB_PASSWORD=[hidden]"},
      {".env line the reader split", "DB_PASSWORD=Tr0ub4 dor horse", "DB_PASSWORD=[hidden]"},
      {"exported", "export SESSION_SECRET=correct horse battery", "export SESSION_SECRET=[hidden]"},
      {"a short password word", "MYSQL_PWD=hunter2", "MYSQL_PWD=[hidden]"},
      {"the equals sign read as a hyphen", "DB_PASSWORD-TrOub4dor -horse-staple", "DB_PASSWORD-[hidden]"},
      {"camel case", "clientSecret: abc123def", "clientSecret: [hidden]"},
      {"a secret word inside a name", "SECRET_KEY_BASE=8f3a1c9e2b7d", "SECRET_KEY_BASE=[hidden]"},
      {"a secret word inside a name, a word after it", "TOKEN_TTL=3600", "TOKEN_TTL=3600"},
      {"a connection string", "Server=db;User Id=app;Password=Pg7mQv2;Database=main",
       "Server=db;User Id=app;Password=[hidden];Database=main"},
      {"a Slack user token the reader spaced", "SLACK_USER=xoxp - 2847561093 - 7461928374 -5520183746-a3f9c2d8e1b7",
       "SLACK_USER=[hidden]"},
      {"a key whose hyphens the reader set apart", "OPENAI_API_KEY=sk- Prod -HaSW4f9Kx2LmQ8vTwZr3 now",
       "OPENAI_API_KEY=[hidden]"},
      {"a dash after a key, then a word", "deploy ghp_R8xK2mQ9vL4tZ7nB1cW5yH3jF6dS0aP2eG8k - zsh", "deploy [hidden] - zsh"},
      {"a prefix followed by a space", "key sk- proj -HaSW4f9Kx2LmQ8vTwZr3", "key [hidden]"},
      {"a bare JWT", "eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiI0MiJ9.Xq7Lm2Vw9Rt4Kp8Nz3Bc6Yd1", "[hidden]"},
      {"a JWT split before its signature", "eyJhbGci0iJIUZI1NiJ9.eyJzdWIi0iIOMiJ9. Xq7Lm2Vw9Rt4kKp8Nz3Bc6Yd1 ok",
       "[hidden] ok"},
      {"a key that wrapped onto the next line",
       "export OPENAI_API_KEY=sk-proj-HaSW4f9Kx2LmQ8vTwZr3NbY6pHs1dJc\nQ7mZp2LxT5yU1iO9pA3sD7fG2hJ6kL0z\nBuild finished",
       "export [hidden]\nBuild finished"},
      {"an assignment on the line after a value", "password: Hunter2Secret9\napi_key=Qz8Wm3Lx7RV2Nt5K",
       "password: [hidden]\napi_key=[hidden]"},
      {"a name the reader split before its underscore", "export OPENAI _KEY=sk-proj -4f9Kx2LmQ8vTwZr3NbY6pH",
       "export OPENAI _KEY=[hidden]"},
      {"an underscore of the label read as a space", "aws_secret_access key = wJalrXUtnFEMI/K7MDENG/bPxRf iCYEXAMPLEKEY",
       "aws_secret_access key = [hidden]"},
      {"a key's name cut short by the reader", "notes\nkey=Qz8Wm3Lx7Rv2Nt5K\nkey: value", "notes\nkey=[hidden]\nkey: value"},
      {"a key on the line after another", "gh ghp_R8xK2mQ9vL4tZ7nB1cW5yH3jF6dS0aP2eG8k\ngho_N4rT8wQ2zX6cV1bM5kL9jH3gF7dS0aP4eR2t",
       "gh [hidden]\n[hidden]"},
  };
  for (const auto& c : cases) EXPECT_EQ(hidden(c.text), c.hidden) << c.name;
}

TEST(SensitiveShapes, LeavesOrdinaryTextAlone) {
  for (const char* text : {"Build finished in 12 seconds", "max_tokens: 200 and tokens=3", "pip install sk-learn",
                           "a secret santa party", "Forgot password? Reset it", "desk-top and xoxo-hugs",
                           "the token expired yesterday", "Bearer of bad news", "BEGIN the PRIVATE KEY talk",
                           "key: value", "AKIA is a prefix", "pip install sk-learn Foo2 Bar3", "npm install Left2",
                           "MyVeryLongClassName2Impl", "call 0800 1234 5678 now", "ISBN 978-3-16-148410-0",
                           "see http://localhost:8080/docs and https://example.com:443/a", "PWD=/home/maria",
                           "// a comment: see //TODO later", "file:///home/maria/a.png",
                           "http://[::1]:8080/x",
                           "KEYBOARD=us", "the token-based login", "see password-reset for help", "see docs.example.com and www.Google.com", "GIGAbyte.example.com",
                           "max_tokens=200", "curl -H 'Accept: text/html' -v http://[::1]:8080 me"})
    EXPECT_EQ(hidden(text), text) << text;
}

// Each finder reads its text once: megabytes of one prefix, label or marker
// repeated (a log, a minified file) are read about as fast as any text,
// where each occurrence reading on to the end of its word made 192 KB of
// "sk-" take 13 s and these take hours.
TEST(SensitiveShapes, RepeatedPrefixesAndLabelsAreReadOnce) {
  const std::size_t size = std::size_t(2) << 20;
  auto repeated = [&](std::string_view piece, std::string_view tail = {}) {
    std::string text;
    text.reserve(size + tail.size());
    while (text.size() < size) text += piece;
    return text + std::string(tail);
  };
  struct Case {
    std::string text;
    bool found;  // one run of a known prefix and letters is a key, whatever its length
  };
  const std::vector<Case> cases{
      {repeated("sk-"), true},        {repeated("xoxb-"), true},     {repeated("glpat-"), true},
      {repeated("hf_"), true},        {repeated("sk_live_"), true},  {repeated("eyJ."), true},
      {repeated("sk-", ")"), true},   {repeated("AKIA-"), false},    {repeated("sk-a "), false},
      {repeated("a://"), false},      {repeated("x://a:b"), false},  {repeated("password:"), true},
      {repeated("BEGIN PRIVATE KEY "), false},                       {repeated("-----BEGIN PRIVATE KEY-----\n"), true},
      {repeated("END PRIVATE KEY\n"), false},                        {repeated("a.b "), false},
      {repeated("4111 1111 1111 1111 "), true},                      {repeated("a"), false},
      {repeated("a.G"), false},                                      {repeated("GQ&"), false},
      {repeated("x://a:b/c"), false},                                {repeated("//a:b /"), false},
  };
  for (const auto& c : cases) EXPECT_EQ(!D::matches(c.text).empty(), c.found) << c.text.substr(0, 24);
}

TEST(SensitiveShapes, KeyPieces) {
  EXPECT_TRUE(SensitiveShapes::isKeyPiece("LmQ8v"));
  EXPECT_TRUE(SensitiveShapes::isKeyPiece("x2"));
  EXPECT_FALSE(SensitiveShapes::isKeyPiece("Build"));
  EXPECT_FALSE(SensitiveShapes::isKeyPiece("seconds"));
  EXPECT_FALSE(SensitiveShapes::isKeyPiece("a"));
  EXPECT_FALSE(SensitiveShapes::isKeyPiece("ab@C1"));
}

// Findings that overlap become one, so no piece of either stays readable.
TEST(SensitiveShapes, OverlappingFindingsAreJoined) {
  const auto found = D::matches("token: ghp_R8xK2mQ9vL4tZ7nB1cW5y@cEShI end");
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].range, (CharacterRange{7, 38}));
  EXPECT_EQ(found[0].kind, SensitiveMatch::Kind::secret);
}

}  // namespace
}  // namespace pictrove
