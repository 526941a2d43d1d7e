// The three providers' requests and answers against a stand-in HTTPS server
// reached through the provider's real host name with a CA file and a host
// mapping: certificate checks stay on.
#include <gtest/gtest.h>

#include "Core/Base/Base64.h"
#include "SibraKit/SibraAI/AIKeyCheck.h"
#include "SibraKit/SibraAI/CloudRequest.h"
#include "SibraKit/SibraAI/HttpSender.h"
#include "tests/SibraKit/SibraAI/StandInServer.h"

namespace sibra {
namespace {

using pictrove::Json;

HttpSender senderFor(const test::StandInServer& server) {
  HttpSenderOptions options;
  options.caFile = test::StandInCertificate::shared().cert.string();
  // Each entry reads host, port 443, then the address and port to connect to instead. All the
  // providers are mapped, so one sender serves any case.
  for (CloudProvider p : allCloudProviders)
    options.connectTo.push_back(std::string(host(p)) + ":443:127.0.0.1:" + std::to_string(server.port()));
  options.useProxy = false;
  return HttpSender(options);
}

// Nobody triggers this cancellation, so a send ends only with a response or with a failure of its
// own, such as its time-out.
AIOutcome<HttpResponse> send(const HttpSender& sender, const HttpRequest& request) {
  Cancellation never;
  return sender.send(request, never);
}

// The eight bytes of the PNG signature, then some text. The byte 0x89 isn't valid UTF-8 here, so
// the image can't stand in JSON as it is and has to travel as Base64.
const std::string imageBytes = std::string("\x89PNG\r\n\x1a\n", 8) + "pixels/+?";

// The same request in four shapes. The limit of 300 tokens is set for every provider, but of the
// expected bodies only Anthropic's carry it, as max_tokens.
AIRequest requestOf(bool json, bool image) {
  AIRequest r;
  r.instructions = "Be brief.";
  r.prompt = "What is shown?";
  if (json) r.format = AIFormat::json("{\"name\": \"\"}");
  if (image) r.image = AIImage{imageBytes, "image/png"};
  r.maxOutputTokens = 300;
  return r;
}

// One request as the server should receive it. The body is a template: the instructions depend on
// whether JSON is asked for, and the image is the same long text each time, so both are filled in
// before comparing.
struct WireCase {
  CloudProvider provider;
  bool json, image;
  const char* path;
  std::vector<std::pair<const char*, const char*>> headers;  // besides Content-Type
  const char* body;                                          // with SYSTEM and IMAGE placeholders
};

// Puts the instructions and the encoded image in place of their marks. The search starts again
// from the front after each replacement, so a value that contained its own mark would keep the
// loop going forever; neither value does.
std::string filled(std::string text, bool json) {
  // The text is written as it looks inside a JSON string, with \n and \" still escaped, because it
  // is pasted into a body that is compared as raw text. When JSON is asked for, every provider
  // gets this sentence in its instructions, on top of any format field the body has.
  const std::string system = json ? "Be brief.\\n\\nAnswer with only JSON, without code fences or any other text, "
                                    "in this shape:\\n{\\\"name\\\": \\\"\\\"}"
                                  : "Be brief.";
  const std::string image = pictrove::Base64::encode(imageBytes);
  for (auto [mark, value] : {std::pair<std::string, std::string>{"SYSTEM", system}, {"IMAGE", image}})
    for (auto at = text.find(mark); at != std::string::npos; at = text.find(mark)) text.replace(at, mark.size(), value);
  return text;
}

// Header names are in lower case because they are looked up exactly so among the received headers.
const std::vector<std::pair<const char*, const char*>> openAIAuth{{"authorization", "Bearer sk-test"}};
const std::vector<std::pair<const char*, const char*>> anthropicAuth{{"x-api-key", "sk-test"},
                                                                    {"anthropic-version", "2023-06-01"}};
// The key travels in a header. The path is compared whole, so a key added to it as a query would
// fail the case.
const std::vector<std::pair<const char*, const char*>> geminiAuth{{"x-goog-api-key", "sk-test"}};

// Three providers, each as text and as JSON, without and with an image: twelve cases. The model's
// name, "m 1/x", has a space and a slash on purpose. In a JSON body it stays as it is, while in
// Gemini's path the space becomes %20 and the slash is kept. The image comes after the question
// for OpenAI and before it for the other two. Anthropic's bodies have no format field, so their
// JSON and text cases differ only in the instructions.
const WireCase wireCases[] = {
    {CloudProvider::openAI, false, false, "/v1/chat/completions", openAIAuth,
     R"({"messages":[{"content":"SYSTEM","role":"system"},{"content":"What is shown?","role":"user"}],"model":"m 1/x"})"},
    {CloudProvider::openAI, true, false, "/v1/chat/completions", openAIAuth,
     R"({"messages":[{"content":"SYSTEM","role":"system"},{"content":"What is shown?","role":"user"}],"model":"m 1/x","response_format":{"type":"json_object"}})"},
    {CloudProvider::openAI, false, true, "/v1/chat/completions", openAIAuth,
     R"({"messages":[{"content":"SYSTEM","role":"system"},{"content":[{"text":"What is shown?","type":"text"},{"image_url":{"url":"data:image/png;base64,IMAGE"},"type":"image_url"}],"role":"user"}],"model":"m 1/x"})"},
    {CloudProvider::openAI, true, true, "/v1/chat/completions", openAIAuth,
     R"({"messages":[{"content":"SYSTEM","role":"system"},{"content":[{"text":"What is shown?","type":"text"},{"image_url":{"url":"data:image/png;base64,IMAGE"},"type":"image_url"}],"role":"user"}],"model":"m 1/x","response_format":{"type":"json_object"}})"},
    {CloudProvider::anthropic, false, false, "/v1/messages", anthropicAuth,
     R"({"max_tokens":300,"messages":[{"content":[{"text":"What is shown?","type":"text"}],"role":"user"}],"model":"m 1/x","system":"SYSTEM"})"},
    {CloudProvider::anthropic, true, false, "/v1/messages", anthropicAuth,
     R"({"max_tokens":300,"messages":[{"content":[{"text":"What is shown?","type":"text"}],"role":"user"}],"model":"m 1/x","system":"SYSTEM"})"},
    {CloudProvider::anthropic, false, true, "/v1/messages", anthropicAuth,
     R"({"max_tokens":300,"messages":[{"content":[{"source":{"data":"IMAGE","media_type":"image/png","type":"base64"},"type":"image"},{"text":"What is shown?","type":"text"}],"role":"user"}],"model":"m 1/x","system":"SYSTEM"})"},
    {CloudProvider::anthropic, true, true, "/v1/messages", anthropicAuth,
     R"({"max_tokens":300,"messages":[{"content":[{"source":{"data":"IMAGE","media_type":"image/png","type":"base64"},"type":"image"},{"text":"What is shown?","type":"text"}],"role":"user"}],"model":"m 1/x","system":"SYSTEM"})"},
    {CloudProvider::gemini, false, false, "/v1beta/models/m%201/x:generateContent", geminiAuth,
     R"({"contents":[{"parts":[{"text":"What is shown?"}],"role":"user"}],"systemInstruction":{"parts":[{"text":"SYSTEM"}]}})"},
    {CloudProvider::gemini, true, false, "/v1beta/models/m%201/x:generateContent", geminiAuth,
     R"({"contents":[{"parts":[{"text":"What is shown?"}],"role":"user"}],"generationConfig":{"responseMimeType":"application/json"},"systemInstruction":{"parts":[{"text":"SYSTEM"}]}})"},
    {CloudProvider::gemini, false, true, "/v1beta/models/m%201/x:generateContent", geminiAuth,
     R"({"contents":[{"parts":[{"inlineData":{"data":"IMAGE","mimeType":"image/png"}},{"text":"What is shown?"}],"role":"user"}],"systemInstruction":{"parts":[{"text":"SYSTEM"}]}})"},
    {CloudProvider::gemini, true, true, "/v1beta/models/m%201/x:generateContent", geminiAuth,
     R"({"contents":[{"parts":[{"inlineData":{"data":"IMAGE","mimeType":"image/png"}},{"text":"What is shown?"}],"role":"user"}],"generationConfig":{"responseMimeType":"application/json"},"systemInstruction":{"parts":[{"text":"SYSTEM"}]}})"},
};

// Each provider's documented answer shape, holding "Hello".
std::string documentedAnswer(CloudProvider p) {
  switch (p) {
    case CloudProvider::openAI:
      return R"({"choices":[{"message":{"role":"assistant","content":"Hello"}}]})";
    case CloudProvider::anthropic:
      // The thinking block must be left out and the two text blocks joined: "Hel" and "lo" make
      // "Hello".
      return R"({"content":[{"type":"thinking","thinking":"x"},{"type":"text","text":"Hel"},{"type":"text","text":"lo"}]})";
    case CloudProvider::gemini:
      // The part marked as a thought is left out, and so is the second candidate, or the answer
      // would hold "Hm" or "no".
      return R"({"candidates":[{"content":{"parts":[{"text":"Hm","thought":true},{"text":"Hello"}]}},{"content":{"parts":[{"text":"no"}]}}]})";
  }
  return {};
}

TEST(CloudProviderWire, EveryProviderFormatAndImageGoesOutAsDocumentedAndItsAnswerComesBack) {
  // Checked first, so that a missing certificate is reported as such and not as a failed
  // connection in every case.
  ASSERT_FALSE(test::StandInCertificate::shared().cert.empty()) << "openssl made no certificate";
  // One server answers every case in turn, so the cases share its start.
  Json script = Json::array();
  for (const WireCase& c : wireCases) script.push_back({{"status", 200}, {"body", documentedAnswer(c.provider)}});
  test::StandInServer server(script, true);
  ASSERT_GT(server.port(), 0);
  std::size_t index = 0;
  for (const WireCase& c : wireCases) {
    SCOPED_TRACE(std::string(id(c.provider)) + (c.json ? " json" : " text") + (c.image ? " image" : ""));
    auto request = CloudRequest::make(c.provider, "m 1/x", "sk-test", requestOf(c.json, c.image));
    ASSERT_TRUE(std::holds_alternative<HttpRequest>(request));
    // The server plays its script in order, so each case must send exactly one request. The
    // assertions end the test when one goes wrong, since later cases would otherwise get answers
    // meant for another provider.
    auto sent = send(senderFor(server), std::get<HttpRequest>(request));
    ASSERT_TRUE(std::holds_alternative<HttpResponse>(sent)) << describe(std::get<AIFailure>(sent));
    const auto& response = std::get<HttpResponse>(sent);
    auto text = CloudRequest::answer(c.provider, response.status, response.body);
    ASSERT_TRUE(std::holds_alternative<std::string>(text));
    EXPECT_EQ(std::get<std::string>(text), "Hello");

    auto received = server.received();
    // The server keeps all the requests it has had, so the count rises by one with each case; a
    // request sent twice would show here.
    ASSERT_EQ(received.size(), index + 1);
    const Json& r = received[index++];
    EXPECT_EQ(r["method"], "POST");
    EXPECT_EQ(r["path"], c.path);
    // The provider's own name without a port, although the connection went to another one.
    EXPECT_EQ(r["headers"]["host"], std::string(host(c.provider)));
    EXPECT_EQ(r["headers"]["content-type"], "application/json");
    for (auto [name, value] : c.headers) EXPECT_EQ(r["headers"][name], value) << name;
    // Byte for byte: sorted keys, "/" unescaped.
    EXPECT_EQ(r["body"].get<std::string>(), filled(c.body, c.json));
  }
}

TEST(CloudProviderWire, FailedAnswersGiveTheProvidersWordsOrTheTransportErrorNeverAPartialAnswer) {
  // Longer than the 200 characters that are quoted of a body that isn't JSON. A message found
  // inside a JSON error is quoted up to 300, which the case with 400 letters shows.
  const std::string html = "<html><head><title>502 Bad Gateway</title></head><body>" + std::string(300, 'x') +
                           "</body></html>";
  struct Case {
    const char* name;
    Json entry;
    int timeout;
    std::string expected;  // the failure's sentence, or its beginning for transport errors
    bool prefix;
  } cases[] = {
      {"401", {{"status", 401}, {"body", R"({"error":{"message":"bad key"}})"}}, 5,
       "The provider rejected the key (401). Check it in Settings, AI engine.", false},
      {"403", {{"status", 403}, {"body", R"({"error":"forbidden"})"}}, 5,
       "The provider rejected the key (403). Check it in Settings, AI engine.", false},
      {"429", {{"status", 429}, {"body", R"({"error":{"message":"Slow down"}})"}}, 5,
       "The provider answered 429: Slow down", false},
      {"500 with a long message",
       {{"status", 500}, {"body", Json{{"error", {{"message", std::string(400, 'e')}}}}.dump()}}, 5,
       "The provider answered 500: " + std::string(300, 'e'), false},
      {"502 HTML", {{"status", 502}, {"body", html}, {"content_type", "text/html"}}, 5,
       "The provider answered 502: " + html.substr(0, 200), false},
      {"200 not JSON", {{"status", 200}, {"body", "Hello"}, {"content_type", "text/plain"}}, 5,
       "The AI sent an empty answer. Try again.", false},
      {"200 blank answer", {{"status", 200}, {"body", R"({"choices":[{"message":{"content":" \n "}}]})"}}, 5,
       "The AI sent an empty answer. Try again.", false},
      {"cut-off body", {{"status", 200}, {"body", R"({"choices":[{"message":{"content":"Hel)"}, {"mode", "cut"}}, 5,
       "The request failed: ", true},
      {"time-out", {{"mode", "hang"}}, 1, "The request failed: ", true},
  };
  // The answers are queued in the order of the table, and the loop below has to send its requests
  // in that same order.
  Json script = Json::array();
  for (const Case& c : cases) script.push_back(c.entry);
  test::StandInServer server(script, true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto request = std::get<HttpRequest>(CloudRequest::make(CloudProvider::openAI, "m", "k", requestOf(false, false)));
    // The server never answers the time-out case, so its one second is also how long the test
    // waits there; the others have five.
    request.timeoutSeconds = c.timeout;
    auto sent = send(senderFor(server), request);
    std::string failure;
    // A failure can come from two places. The transport reports a body cut short or a time-out
    // before there is any response; for a complete response, even one with status 200, it is the
    // reading of the answer that fails. Both are described in words, so the table needs only one
    // expected sentence.
    if (auto f = std::get_if<AIFailure>(&sent)) {
      failure = describe(*f);
    } else {
      auto text = CloudRequest::answer(CloudProvider::openAI, std::get<HttpResponse>(sent).status,
                                       std::get<HttpResponse>(sent).body);
      // A text here would mean that an error or a blank answer had been passed on as the model's
      // words.
      ASSERT_TRUE(std::holds_alternative<AIFailure>(text)) << std::get<std::string>(text);
      failure = describe(std::get<AIFailure>(text));
    }
    // Only the beginning of a transport error is fixed; the rest is the transport's own wording.
    if (c.prefix)
      EXPECT_TRUE(failure.starts_with(c.expected)) << failure;
    else
      EXPECT_EQ(failure, c.expected);
  }
}

TEST(CloudProviderWire, AnUntrustedCertificateOrARedirectIsNeverFollowed) {
  // The script has a single answer, and it is for the second send: the first must fail before it
  // makes any request.
  test::StandInServer server(Json::array({{{"status", 302}, {"body", ""}}}), true);
  // The host mapping is the same as in senderFor and only the CA file is missing, so the
  // certificate is what makes this send fail.
  HttpSenderOptions untrusted;  // the system's CAs don't know the stand-in
  untrusted.connectTo = {"api.openai.com:443:127.0.0.1:" + std::to_string(server.port())};
  untrusted.useProxy = false;
  auto request = CloudRequest::keyCheck(CloudProvider::openAI, "k");
  Cancellation never;
  EXPECT_TRUE(std::holds_alternative<AIFailure>(HttpSender(untrusted).send(request, never)));
  // The connection is given up during the handshake, so the key in the request's headers never
  // reaches the server.
  EXPECT_TRUE(server.received().empty());

  auto redirected = send(senderFor(server), request);
  ASSERT_TRUE(std::holds_alternative<HttpResponse>(redirected));
  EXPECT_EQ(std::get<HttpResponse>(redirected).status, 302);
  // One request in all: this one, and none from the refused connection.
  EXPECT_EQ(server.received().size(), 1u);
}

TEST(CloudProviderWire, KeyTestsJudgeTheStatusAndReachEachProvidersModelList) {
  struct Case {
    int status;
    const char* body;
    AIKeyCheck expected;
  } cases[] = {
      {200, R"({"data":[]})", AIKeyCheck::works()},
      {401, R"({"error":{"message":"no"}})", AIKeyCheck::rejected()},
      {429, R"({"error":{"message":"Too many requests"}})", AIKeyCheck::failed("429: Too many requests")},
  };
  const std::pair<CloudProvider, const char*> paths[] = {
      {CloudProvider::openAI, "/v1/models"}, {CloudProvider::anthropic, "/v1/models"}, {CloudProvider::gemini, "/v1beta/models"}};
  Json script = Json::array();
  // Three statuses for three providers make nine answers. The nesting must match the loops below,
  // with the status outside and the provider inside, or the checks would get each other's answers.
  for (const Case& c : cases)
    for (std::size_t i = 0; i < std::size(paths); ++i) script.push_back({{"status", c.status}, {"body", c.body}});
  test::StandInServer server(script, true);
  std::size_t index = 0;
  for (const Case& c : cases) {
    for (auto [provider, path] : paths) {
      SCOPED_TRACE(std::to_string(c.status) + " " + std::string(id(provider)));
      // The verdict depends on the status and not on the provider: 200 works, 401 is rejected, and
      // 429 fails with the status and the provider's message, since being busy says nothing about
      // the key.
      EXPECT_EQ(AIKeyCheck::judge(send(senderFor(server), CloudRequest::keyCheck(provider, "sk-test"))), c.expected);
      auto received = server.received();
      ASSERT_EQ(received.size(), index + 1);
      const Json& r = received[index++];
      EXPECT_EQ(r["method"], "GET");
      EXPECT_EQ(r["path"], path);
      // A GET has no body, so there is no content type to name either.
      EXPECT_TRUE(r["body"].is_null());
      EXPECT_FALSE(r["headers"].contains("content-type"));
    }
  }
  // No server at all: the transport's own words.
  HttpSenderOptions nowhere;
  // Port 1 on this machine, where nothing is expected to listen, so the connection itself fails.
  nowhere.connectTo = {"api.openai.com:443:127.0.0.1:1"};
  nowhere.useProxy = false;
  Cancellation never;
  auto check = AIKeyCheck::judge(HttpSender(nowhere).send(CloudRequest::keyCheck(CloudProvider::openAI, "k"), never));
  EXPECT_EQ(check.kind, AIKeyCheck::Kind::failed);
  EXPECT_TRUE(check.reason.starts_with("The request failed: ")) << check.reason;
}

TEST(CloudRequestBody, InvalidUtf8IsReplacedSoTheBodyStillGoesOut) {
  AIRequest r = requestOf(false, false);
  // 0xC3 opens a two-byte character whose second byte never comes, as when a text is cut in the
  // middle of an "é".
  r.prompt = "caf\xC3";
  auto made = CloudRequest::make(CloudProvider::anthropic, "m", "k", r);
  ASSERT_TRUE(std::holds_alternative<HttpRequest>(made));
  const auto& body = std::get<HttpRequest>(made).body;
  ASSERT_TRUE(body.has_value());
  // EF BF BD is U+FFFD, the replacement character, in UTF-8. It takes the place of the broken
  // byte, and the letters before it stay.
  EXPECT_NE(body->find("caf\xEF\xBF\xBD"), std::string::npos);
}

}  // namespace
}  // namespace sibra
