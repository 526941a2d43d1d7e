/*
 * Answers questions about type identifiers from one constant table that links each identifier to
 * its parents, file-name extensions and MIME types. Lookups by extension or MIME type walk the
 * table from the top and return the first row that matches, so row order settles ties. Conformance
 * climbs the parent links through the same table, and the extension lookup and the list of
 * concrete types filter their rows with it. Returned views point into string literals, so they
 * stay valid for the whole run.
 */
#include "Core/Base/UniformTypes.h"

#include <array>

#include "Core/Base/Unicode.h"

namespace pictrove::UniformTypes {

namespace {

// Unused slots hold empty views, so a loop over these arrays has to skip them or rule out an empty
// search key beforehand.
struct TypeRow {
  std::string_view identifier;
  std::array<std::string_view, 2> parents;
  std::array<std::string_view, 3> extensions;
  std::array<std::string_view, 3> mimeTypes;
};

// Parents are named by their exact identifier and must not form a cycle, because conforms()
// recurses without remembering where it has been. Within a row the MIME types fill from the first
// slot, which concreteTypes() relies on.
constexpr TypeRow rows[] = {
    {"public.item", {}, {}, {}},
    {"public.content", {}, {}, {}},
    {"public.data", {"public.item"}, {}, {}},
    {"public.image", {"public.data", "public.content"}, {}, {}},
    {"public.png", {"public.image"}, {"png"}, {"image/png"}},
    {"public.jpeg", {"public.image"}, {"jpeg", "jpg", "jpe"}, {"image/jpeg", "image/pjpeg"}},
    {"public.heif-standard", {"public.image"}, {}, {}},
    {"public.heic", {"public.heif-standard"}, {"heic"}, {"image/heic"}},
    {"public.heif", {"public.heif-standard"}, {"heif"}, {"image/heif"}},
    {"public.tiff", {"public.image"}, {"tiff", "tif"}, {"image/tiff"}},
    {"com.compuserve.gif", {"public.image"}, {"gif"}, {"image/gif"}},
    {"org.webmproject.webp", {"public.image"}, {"webp"}, {"image/webp"}},
    {"com.microsoft.bmp", {"public.image"}, {"bmp"}, {"image/bmp", "image/x-bmp"}},
    {"com.microsoft.ico", {"public.image"}, {"ico"}, {"image/vnd.microsoft.icon", "image/x-icon"}},
    {"public.svg-image", {"public.image"}, {"svg"}, {"image/svg+xml"}},
    {"public.avif", {"public.image"}, {"avif"}, {"image/avif"}},
    {"public.jpeg-2000", {"public.image"}, {"jp2"}, {"image/jp2"}},
    {"com.adobe.photoshop-image", {"public.image"}, {"psd"}, {"image/vnd.adobe.photoshop"}},
    {"public.audiovisual-content", {"public.data", "public.content"}, {}, {}},
    {"public.movie", {"public.audiovisual-content"}, {}, {}},
    {"com.apple.quicktime-movie", {"public.movie"}, {"mov", "qt"}, {"video/quicktime"}},
    {"public.mpeg-4", {"public.movie"}, {"mp4"}, {"video/mp4"}},
    {"com.apple.m4v-video", {"public.movie"}, {"m4v"}, {"video/x-m4v"}},
    {"public.avi", {"public.movie"}, {"avi"}, {"video/x-msvideo", "video/avi"}},
    {"public.mpeg", {"public.movie"}, {"mpg", "mpeg"}, {"video/mpeg"}},
    {"public.3gpp", {"public.movie"}, {"3gp"}, {"video/3gpp"}},
    {"org.webmproject.webm", {"public.movie"}, {"webm"}, {"video/webm"}},
    {"org.matroska.mkv", {"public.movie"}, {"mkv"}, {"video/x-matroska"}},
    {"public.audio", {"public.audiovisual-content"}, {}, {}},
    {"public.mp3", {"public.audio"}, {"mp3"}, {"audio/mpeg"}},
    {"com.adobe.pdf", {"public.data", "public.content"}, {"pdf"}, {"application/pdf"}},
    {"public.zip-archive", {"public.data"}, {"zip"}, {"application/zip"}},
    {"public.text", {"public.data", "public.content"}, {}, {}},
    {"public.plain-text", {"public.text"}, {"txt", "text"}, {}},
    {"public.utf8-plain-text", {"public.plain-text"}, {}, {"text/plain;charset=utf-8", "text/plain"}},
    {"net.daringfireball.markdown", {"public.plain-text"}, {"md", "markdown"}, {"text/markdown"}},
    {"public.url", {"public.data"}, {}, {}},
    {"public.file-url", {"public.url"}, {}, {"text/uri-list"}},
};

// The comparison is exact, case included; an identifier outside the table gives nullptr.
const TypeRow* row(std::string_view identifier) {
  for (const auto& r : rows)
    if (r.identifier == identifier) return &r;
  return nullptr;
}

// Blanks go wherever they stand, not just at the ends: "Text/Plain; charset=UTF-8" becomes
// "text/plain;charset=utf-8", the spelling the table uses.
std::string withoutBlanks(std::string_view text) {
  std::string out;
  for (char c : Unicode::lowercased(text))
    if (c != ' ' && c != '\t') out += c;
  return out;
}

}  // namespace

bool conforms(std::string_view type, std::string_view to) {
  // Tested before the lookup, so even an identifier the table lacks conforms to itself.
  if (type == to) return true;
  const TypeRow* r = row(type);
  if (r == nullptr) return false;
  // Depth first over both parents. From "public.png" to "public.content" the climb reaches
  // "public.image", fails through "public.data" and "public.item", then succeeds with the second
  // parent.
  for (auto parent : r->parents)
    if (!parent.empty() && conforms(parent, to)) return true;
  return false;
}

std::optional<std::string_view> forExtension(std::string_view extension) {
  std::string key = Unicode::lowercased(extension);
  // An empty key would equal the unused extension slots and wrongly yield "public.data", the first
  // row that passes the test below.
  if (key.empty()) return std::nullopt;
  // The key is compared whole, so "PNG" finds "public.png" but ".png" finds nothing.
  for (const auto& r : rows)
    for (auto e : r.extensions)
      if (e == key && conforms(r.identifier, "public.data")) return r.identifier;
  return std::nullopt;
}

std::optional<std::string_view> forMimeType(std::string_view mimeType) {
  std::string key = withoutBlanks(mimeType);
  std::string bare = key.substr(0, key.find(';'));
  // The full text is tried against the whole table before the part ahead of the semicolon.
  // "text/plain;charset=utf-8" matches at once, while "image/png;q=1" matches only as "image/png".
  // Without a semicolon both candidates are the same.
  for (const std::string& candidate : {key, bare})
    for (const auto& r : rows)
      for (auto m : r.mimeTypes)
        if (!m.empty() && m == candidate) return r.identifier;
  return std::nullopt;
}

std::vector<std::string_view> mimeTypes(std::string_view type) {
  std::vector<std::string_view> out;
  // An unknown identifier and a type without MIME types both give an empty list.
  if (const TypeRow* r = row(type))
    for (auto m : r->mimeTypes)
      if (!m.empty()) out.push_back(m);
  return out;
}

std::vector<std::string_view> concreteTypes(std::string_view to) {
  std::vector<std::string_view> out;
  // The first slot alone tells whether a row carries a MIME type. For "public.text" this yields
  // "public.utf8-plain-text" and then "net.daringfireball.markdown"; "public.plain-text" has none
  // and is left out.
  for (const auto& r : rows)
    if (!r.mimeTypes.front().empty() && conforms(r.identifier, to)) out.push_back(r.identifier);
  return out;
}

}  // namespace pictrove::UniformTypes
