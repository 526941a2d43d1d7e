/*
 * Builds the texts that ask a language model for compression settings and turns its reply into
 * settings. Facts about one file feed instructions, prompt and shape; the reply is read by
 * SmartAnswer::fromJson, checked by choice against the same facts, and written out by
 * SmartChoice::apply. An answer that fails a check is refused whole, so no partly filled choice is
 * returned.
 */
#include "CompressionEngine/Core/SmartSettings.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "Core/Base/ByteCountText.h"
#include "Core/Base/Unicode.h"
#include "Core/Base/Whitespace.h"

namespace pictrove::engine {

// hasSound is always set here, to yes or no, while image leaves it empty; prompt uses that
// difference to decide whether to mention sound.
SmartFacts SmartFacts::video(const VideoSourceInfo& info, std::string codecName) {
  SmartFacts facts;
  facts.isVideo = true;
  facts.typeName = std::move(codecName);
  facts.width = info.width;
  facts.height = info.height;
  facts.fileBytes = info.fileBytes.value_or(0);
  facts.duration = info.duration;
  facts.frameRate = info.frameRate;
  facts.hasSound = info.audio.has_value();
  return facts;
}

// Duration, frame rate and sound stay empty, which makes prompt leave their lines out for an
// image.
SmartFacts SmartFacts::image(const ImageSourceInfo& info, std::string formatName) {
  SmartFacts facts;
  facts.typeName = std::move(formatName);
  facts.width = info.width;
  facts.height = info.height;
  facts.fileBytes = info.fileBytes;
  facts.hasTransparency = info.hasAlpha;
  return facts;
}

// Each key is paired with the address of the member it fills. Only the JSON types are checked
// here: {"kind": "photo", "quality": null} gives an answer with just a kind, while {"quality": 3}
// gives nothing. Whether the words are allowed is left to choice.
std::optional<SmartAnswer> SmartAnswer::fromJson(const Json& json) {
  if (!json.is_object()) return std::nullopt;
  SmartAnswer answer;
  for (auto [key, out] : {std::pair{"kind", &answer.kind}, std::pair{"format", &answer.format},
                          std::pair{"quality", &answer.quality}, std::pair{"why", &answer.why}}) {
    const Json* v = json::member(json, key);
    if (v == nullptr || v->is_null()) continue;
    if (!v->is_string()) return std::nullopt;
    *out = v->get<std::string>();
  }
  return answer;
}

// Only the fields of the file's own kind are written, so a video choice leaves the image settings
// as they were, and the other way round.
void SmartChoice::apply(MediaSettings& settings) const {
  if (format.isVideo) {
    settings.goalMode = GoalMode::quality;
    settings.quality = quality;
    settings.codec = format.codec;
  } else {
    settings.imageGoalMode = GoalMode::quality;
    settings.imageQuality = quality;
    settings.imageFormat = format.image;
  }
}

namespace SmartSettings {

namespace {

std::string joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& line : lines) out += (out.empty() ? "" : "\n") + line;
  return out;
}

// Case-insensitive and exact, after trimming; the first allowed case wins.
template <class E, std::size_t N>
std::optional<E> match(const std::optional<std::string>& value, const std::array<E, N>& allowed) {
  if (!value) return std::nullopt;
  // UTF-32 makes each index a whole code point, so the trimming below can't cut a character in
  // two. A value of "  HEVC" with a trailing line break ends up as "hevc".
  std::u32string code = Unicode::toUtf32(*value);
  std::size_t start = 0, end = code.size();
  while (start < end && Unicode::isWhitespace(code[start])) ++start;
  while (end > start && Unicode::isWhitespace(code[end - 1])) --end;
  std::string text = Unicode::lowercased(Unicode::toUtf8(code.substr(start, end - start)));
  // The allowed names are lowercased too, because some contain capitals, such as screenRecording.
  for (E e : allowed)
    if (Unicode::lowercased(toString(e)) == text) return e;
  return std::nullopt;
}

}  // namespace

// The values named in these texts have to agree with the enum names that choice matches against. A
// case renamed or added in an enum needs the same change here, or the model won't offer an answer
// that passes.
std::string instructions(const SmartFacts& facts) {
  std::vector<std::string> lines{
      "You choose compression settings in Compactra, a video and photo compressor.",
      "Look at the preview image and the facts, decide what kind of file it is, and pick one format and one quality "
      "from the allowed values only."};
  if (facts.isVideo) {
    lines.push_back("kind: screenRecording (a recording of a screen, mostly text or app windows) or otherVideo "
                    "(anything filmed or animated).");
    lines.push_back("format: h264 (plays everywhere) or hevc (smaller files, keeps HDR, some web players can't show "
                    "it).");
  } else {
    lines.push_back("kind: textScreenshot (mostly text or app windows on flat colors), photo (taken with a camera) or "
                    "illustration (a drawing, logo, chart or other graphic).");
    lines.push_back("format: original (keep the file's own format), jpeg (opens everywhere), heic (smallest for "
                    "photos) or png (lossless, keeps text and flat colors sharp).");
    // choice enforces this as well and refuses a jpeg answer for such an image.
    if (facts.hasTransparency) lines.push_back("This image has transparency, which jpeg can't keep.");
  }
  lines.push_back("quality: better, balanced or smaller.");
  // The model is asked for under 100 characters but cleanedReason cuts only above 140, so a
  // slightly long sentence still survives whole.
  lines.push_back("why: one short plain sentence under 100 characters saying what you saw and why these settings "
                  "fit. No dashes, no hype.");
  return joined(lines);
}

// Lists the facts one per line; a fact held in an empty optional is left out rather than sent as
// unknown.
std::string prompt(const SmartFacts& facts) {
  std::vector<std::string> lines{
      std::string("Type: ") + (facts.isVideo ? "video" : "image") + ", " + facts.typeName,
      "Dimensions: " + std::to_string(facts.width) + " x " + std::to_string(facts.height) + " pixels",
      "File size: " + ByteCountText::file(facts.fileBytes)};
  char text[64];
  if (facts.duration) {
    std::snprintf(text, sizeof text, "%.1f", *facts.duration);
    lines.push_back(std::string("Duration: ") + text + " seconds");
  }
  // Rounded to a whole number, so 29.97 is sent as 30 fps.
  if (facts.frameRate) lines.push_back("Frame rate: " + std::to_string(std::llround(*facts.frameRate)) + " fps");
  if (facts.hasSound) lines.push_back(std::string("Sound: ") + (*facts.hasSound ? "yes" : "no"));
  if (!facts.isVideo) lines.push_back(std::string("Transparency: ") + (facts.hasTransparency ? "yes" : "no"));
  return joined(lines);
}

// A sample reply with the four keys that fromJson reads. Its kind has to suit the file, since
// choice refuses a photo answer for a video.
std::string shape(const SmartFacts& facts) {
  if (facts.isVideo)
    return R"({"kind": "screenRecording", "format": "h264", "quality": "balanced", "why": "A screen recording with )"
           R"(sharp text, so H.264 at balanced quality keeps it readable"})";
  return R"({"kind": "photo", "format": "heic", "quality": "balanced", "why": "A camera photo with lots of detail, )"
         R"(so HEIC keeps it looking good at a smaller size"})";
}

// Works in passes whose order matters: dashes become commas, whitespace is collapsed, spaces
// before commas go, and the length is checked last on the final text. An em dash with a space on
// each side, between "text" and "flat", becomes "text ,  flat", then "text , flat", then "text,
// flat".
std::optional<std::string> cleanedReason(const std::optional<std::string>& why) {
  if (!why) return std::nullopt;
  std::u32string text = Unicode::toUtf32(*why);
  std::u32string dashed;
  for (char32_t c : text) {
    if (c == U'\u2014')
      dashed += U", ";
    else
      dashed += c;
  }
  std::u32string words;
  std::u32string piece;
  // Appends the collected word with one space before it unless it is the first. In a run of
  // whitespace the later calls find piece empty and add nothing, so the run shrinks to one space
  // and leading whitespace vanishes.
  auto flush = [&] {
    if (piece.empty()) return;
    if (!words.empty()) words += U' ';
    words += piece;
    piece.clear();
  };
  for (char32_t c : dashed) {
    if (Unicode::isWhitespace(c))
      flush();
    else
      piece += c;
  }
  // The last word usually has no whitespace after it, so the loop alone would lose it.
  flush();
  std::u32string commas;
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (words[i] == U' ' && i + 1 < words.size() && words[i + 1] == U',') continue;
    commas += words[i];
  }
  std::string out = Unicode::toUtf8(commas);
  // Text made only of whitespace ends up here too, and choice then refuses the answer.
  if (out.empty()) return std::nullopt;
  // Length is counted in graphemes, so an accented letter or emoji built from several code points
  // counts once and isn't split. A 200-grapheme text keeps its first 139, loses spaces at the cut,
  // and gets the ellipsis as the 140th at most.
  if (Unicode::graphemeCount(out) > maximumWhyLength)
    out = Whitespace::trimmedSpaces(Unicode::prefixGraphemes(out, maximumWhyLength - 1)) + "\u2026";
  return out;
}

// Checks kind, quality, reason and format in turn and gives up at the first that fails, so a
// caller gets a complete choice or nothing.
std::optional<SmartChoice> choice(const SmartAnswer& answer, const SmartFacts& facts) {
  auto kind = match(answer.kind, allCases<SmartKind>());
  // The kind must also agree with the file: screenRecording is refused for an image even though it
  // is a valid name.
  if (!kind || isVideo(*kind) != facts.isVideo) return std::nullopt;
  auto quality = match(answer.quality, allCases<QualityMode>());
  if (!quality) return std::nullopt;
  auto why = cleanedReason(answer.why);
  if (!why) return std::nullopt;
  SmartChoice result;
  result.kind = *kind;
  result.quality = *quality;
  result.why = *why;
  if (facts.isVideo) {
    auto codec = match(answer.format, allCases<VideoCodec>());
    if (!codec) return std::nullopt;
    // The image member is only a filler here; Format's comparison and apply both ignore it for
    // videos.
    result.format = {true, *codec, ImageFormatChoice::original};
  } else {
    auto format = match(answer.format, allCases<ImageFormatChoice>());
    // A jpeg answer for a transparent image is refused rather than swapped for another format,
    // because the reason text would no longer match the settings.
    if (!format || (*format == ImageFormatChoice::jpeg && facts.hasTransparency)) return std::nullopt;
    result.format = {false, VideoCodec::h264, *format};
  }
  return result;
}

}  // namespace SmartSettings

}  // namespace pictrove::engine
