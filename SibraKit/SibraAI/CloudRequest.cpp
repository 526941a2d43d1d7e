/*
 * Turns an AIRequest into the HTTP request a provider expects, and the provider's reply back into
 * text or a failure. make chooses the URL, adds the key headers and dumps the JSON body; keyCheck
 * shares the URL base and the headers but sends no body. For a reply, answer parses the body with
 * objectOf, then either words a failed status through errorMessage or walks the provider's own
 * JSON layout. No state is kept between calls.
 */
#include "SibraKit/SibraAI/CloudRequest.h"

#include "Core/Base/Base64.h"
#include "Core/Base/Unicode.h"

namespace sibra::CloudRequest {

namespace {

using nlohmann::json;

std::string baseURL(CloudProvider p) { return "https://" + std::string(host(p)); }

// Characters a URL path keeps as they are.
std::string pathEncoded(std::string_view text) {
  // "/" is kept, so a model name with a slash stays several path segments. "?" is not in the list
  // and becomes "%3F", as it would otherwise start the query.
  static constexpr std::string_view kept = "-._~!$&'()*+,;=:@/";
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string out;
  // The bytes are read as unsigned because a negative char is no valid argument for isalnum and
  // would spoil the hex index. Byte 0xC3 gives 12 and 3, hence "%C3".
  for (unsigned char c : text) {
    if (std::isalnum(c) || kept.find(static_cast<char>(c)) != std::string_view::npos) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

// Shared by make and keyCheck, so a key that passes the test is sent the same way with the real
// request.
void authenticate(HttpRequest& r, CloudProvider p, std::string_view key) {
  switch (p) {
    case CloudProvider::openAI:
      r.headers.emplace_back("Authorization", "Bearer " + std::string(key));
      break;
    case CloudProvider::anthropic:
      r.headers.emplace_back("x-api-key", std::string(key));
      // Anthropic's API wants this version header on its requests, next to the key.
      r.headers.emplace_back("anthropic-version", "2023-06-01");
      break;
    case CloudProvider::gemini:
      r.headers.emplace_back("x-goog-api-key", std::string(key));
      break;
  }
}

json body(CloudProvider p, std::string_view model, const AIRequest& request) {
  const std::string instructions = request.fullInstructions();
  const auto& image = request.image;
  // Stays empty without an image; the branches below therefore test the image itself, not this
  // string.
  const std::string base64 = image ? pictrove::Base64::encode(image->data) : std::string();
  json b = json::object();
  switch (p) {
    case CloudProvider::openAI: {
      b["model"] = model;
      json messages = json::array();
      if (!instructions.empty()) messages.push_back({{"role", "system"}, {"content", instructions}});
      // Without an image the content is a plain string. With one it becomes an array of a text
      // part and a data URL that carries the image inline.
      json content = request.prompt;
      if (image)
        content = json::array({{{"type", "text"}, {"text", request.prompt}},
                               {{"type", "image_url"},
                                {"image_url", {{"url", "data:" + image->mimeType + ";base64," + base64}}}}});
      messages.push_back({{"role", "user"}, {"content", content}});
      b["messages"] = messages;
      if (request.format.isJSON()) b["response_format"] = {{"type", "json_object"}};
      break;
    }
    case CloudProvider::anthropic: {
      b["model"] = model;
      // The Messages API requires a token limit, so this branch sends one; the other two bodies
      // carry none.
      b["max_tokens"] = request.maxOutputTokens;
      json blocks = json::array();
      if (image)
        blocks.push_back({{"type", "image"},
                          {"source", {{"type", "base64"}, {"media_type", image->mimeType}, {"data", base64}}}});
      blocks.push_back({{"type", "text"}, {"text", request.prompt}});
      b["messages"] = json::array({{{"role", "user"}, {"content", blocks}}});
      // Instructions go in a top-level field here, because this API has no system role among the
      // messages as OpenAI's does.
      if (!instructions.empty()) b["system"] = instructions;
      break;
    }
    case CloudProvider::gemini: {
      json parts = json::array();
      if (image) parts.push_back({{"inlineData", {{"mimeType", image->mimeType}, {"data", base64}}}});
      parts.push_back({{"text", request.prompt}});
      b["contents"] = json::array({{{"role", "user"}, {"parts", parts}}});
      if (!instructions.empty()) b["systemInstruction"] = {{"parts", json::array({{{"text", instructions}}})}};
      if (request.format.isJSON()) b["generationConfig"] = {{"responseMimeType", "application/json"}};
      break;
    }
  }
  return b;
}

// Gives null for a non-object as well as for a missing key, so the readers below can step down
// through unexpected JSON without an exception. The pointer leads into the object passed in and is
// valid only while that object lives.
const json* member(const json& object, const char* key) {
  if (!object.is_object()) return nullptr;
  auto found = object.find(key);
  return found == object.end() ? nullptr : &*found;
}

}  // namespace

AIOutcome<HttpRequest> make(CloudProvider p, std::string_view model, std::string_view apiKey,
                            const AIRequest& request) {
  HttpRequest r;
  r.method = "POST";
  // Only Gemini names the model in the URL, so only there is it percent-encoded; the other two
  // carry it in the body.
  switch (p) {
    case CloudProvider::openAI:
      r.url = baseURL(p) + "/v1/chat/completions";
      break;
    case CloudProvider::anthropic:
      r.url = baseURL(p) + "/v1/messages";
      break;
    case CloudProvider::gemini:
      r.url = baseURL(p) + "/v1beta/models/" + pathEncoded(model) + ":generateContent";
      break;
  }
  r.timeoutSeconds = 60;
  r.headers.emplace_back("Content-Type", "application/json");
  authenticate(r, p, apiKey);
  try {
    // Sorted keys (the plain json type keeps its keys sorted), "/" unescaped,
    // invalid UTF-8 replaced rather than failing the whole body.
    r.body = body(p, model, request).dump(-1, ' ', false, json::error_handler_t::replace);
  } catch (const std::exception&) {
    return AIFailure(PassedError{"The request couldn't be encoded."});
  }
  return r;
}

HttpRequest keyCheck(CloudProvider p, std::string_view apiKey) {
  HttpRequest r;
  r.method = "GET";
  r.url = baseURL(p) + (p == CloudProvider::gemini ? "/v1beta/models" : "/v1/models");
  r.timeoutSeconds = 20;
  authenticate(r, p, apiKey);
  return r;
}

json objectOf(std::string_view body) {
  // With exceptions turned off, bad JSON comes back as a discarded value. That and valid JSON of
  // another kind, such as [1], both end as a JSON null.
  json parsed = json::parse(body, nullptr, false);
  if (parsed.is_discarded() || !parsed.is_object()) return nullptr;
  return parsed;
}

std::string errorMessage(const json& object, std::string_view body) {
  std::string text;
  const json* error = member(object, "error");
  // Tries error.message first, then an error that is itself a string, and last the first 200 bytes
  // of the raw body, which covers replies that aren't JSON, such as a proxy's HTML page.
  if (const json* message = error ? member(*error, "message") : nullptr; message && message->is_string())
    text = message->get<std::string>();
  else if (error && error->is_string())
    text = error->get<std::string>();
  else
    text = pictrove::Unicode::toUtf8(pictrove::Unicode::toUtf32(body.substr(0, 200)));
  // The limit counts code points, not bytes, so the cut can't fall inside a multi-byte character.
  const std::u32string characters = pictrove::Unicode::toUtf32(text);
  if (characters.size() > 300) text = pictrove::Unicode::toUtf8(characters.substr(0, 300));
  return text;
}

AIOutcome<std::string> answer(CloudProvider p, long status, std::string_view body) {
  const json object = objectOf(body);
  // The status is judged before the content, so an error body is never read as an answer. The
  // object may be null here; errorMessage then falls back to the raw body.
  if (status < 200 || status > 299) return AIFailure(SibraAIError::http(status, errorMessage(object, body)));
  const AIFailure empty = SibraAIError::of(SibraAIError::Kind::emptyAnswer);
  std::string text;
  bool found = false;
  switch (p) {
    case CloudProvider::openAI: {
      const json* choices = member(object, "choices");
      // Leaving the switch early keeps found false, which ends in the empty-answer failure below.
      if (!choices || !choices->is_array() || choices->empty()) break;
      const json* message = member((*choices)[0], "message");
      const json* content = message ? member(*message, "content") : nullptr;
      if (content && content->is_string()) {
        text = content->get<std::string>();
        found = true;
      }
      break;
    }
    case CloudProvider::anthropic: {
      const json* content = member(object, "content");
      if (!content || !content->is_array()) break;
      found = true;
      // The answer may come in several blocks. Text blocks are joined in order with nothing
      // between them, and blocks of other types are skipped.
      for (const json& block : *content) {
        const json* type = member(block, "type");
        const json* blockText = member(block, "text");
        if (type && *type == "text" && blockText && blockText->is_string()) text += blockText->get<std::string>();
      }
      break;
    }
    case CloudProvider::gemini: {
      const json* candidates = member(object, "candidates");
      if (!candidates || !candidates->is_array() || candidates->empty()) break;
      const json* content = member((*candidates)[0], "content");
      const json* parts = content ? member(*content, "parts") : nullptr;
      if (!parts || !parts->is_array()) break;
      found = true;
      for (const json& part : *parts) {
        const json* thought = member(part, "thought");
        const json* partText = member(part, "text");
        // Parts marked as thoughts hold the model's reasoning and must not be mixed into the
        // answer.
        if (thought && thought->is_boolean() && thought->get<bool>()) continue;
        if (partText && partText->is_string()) text += partText->get<std::string>();
      }
      break;
    }
  }
  // An answer of only whitespace counts as empty, but the text is returned untrimmed otherwise.
  if (!found || pictrove::Unicode::trimmed(text).empty()) return empty;
  return text;
}

}  // namespace sibra::CloudRequest
