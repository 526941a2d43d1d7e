/*
 * Checks PropertyList by parsing XML text, binary files and JSON values and comparing each result
 * with a tree built by hand. Binary inputs come from BinaryList: adding an object returns its
 * index, containers take such indices as references, and build() receives the index of the top
 * object, so a child is added before a container that needs its index. Malformed input has to come
 * back as an empty optional, and so do small files whose shared references would expand to far too
 * much data.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Core/Import/PropertyList.h"
#include "tests/Core/Import/BinaryPropertyList.h"

namespace pictrove {
namespace {

using Dict = PropertyList::Dictionary;
using Array = PropertyList::Array;

TEST(PropertyList, ReadsTheXmlForm) {
  // The name value joins escaped entities, plain quotes, a numeric character reference and a CDATA
  // section into one string. The base64 is split over indented lines, so whitespace has to be
  // skipped before AAEC/w== yields 00 01 02 FF.
  const char* xml = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
  <!-- a comment -->
  <key>name</key><string>Shots &amp; "clips" &#x263A; <![CDATA[<raw>]]></string>
  <key>empty</key><string/>
  <key>count</key><integer>-42</integer>
  <key>flags</key><integer>0x120000</integer>
  <key>big</key><integer>18446744073709551615</integer>
  <key>scale</key><real>1.5</real>
  <key>on</key><true/>
  <key>off</key><false></false>
  <key>bytes</key><data>
    AAEC
    /w==
  </data>
  <key>when</key><date>2001-01-01T00:00:10Z</date>
  <key>list</key><array><integer>1</integer><dict/><array/></array>
</dict>
</plist>
)";
  // The integer 18446744073709551615 is 2^64 - 1, too large for a signed 64-bit value; it keeps
  // its bit pattern and therefore compares equal to -1.
  PropertyList expected(Dict{
      {"name", "Shots & \"clips\" \u263A <raw>"},
      {"empty", ""},
      {"count", -42},
      {"flags", 0x120000},
      {"big", std::int64_t{-1}},
      {"scale", 1.5},
      {"on", true},
      {"off", false},
      {"bytes", Bytes{0, 1, 2, 0xFF}},
      {"when", Date::fromReferenceSeconds(10)},
      {"list", Array{1, Dict{}, Array{}}},
  });
  EXPECT_EQ(PropertyList::parse(std::string_view(xml)), expected);
  EXPECT_EQ(PropertyList::parse(std::string_view("<integer> 7 </integer>")), PropertyList(7));
}

TEST(PropertyList, RejectsMalformedXml) {
  // The tags are balanced, and a bare element without a plist wrapper is accepted in the test
  // above, so the depth of 2000 levels is the one ground for refusing this text.
  std::string deep;
  for (int i = 0; i < 2000; ++i) deep += "<array>";
  for (int i = 0; i < 2000; ++i) deep += "</array>";
  const std::string cases[] = {
      "",
      "not a plist",
      "<plist><dict><key>a</key></dict></plist>",          // key without value
      "<plist><dict><string>a</string></dict></plist>",    // value without key
      "<plist><integer>12a</integer></plist>",
      "<plist><integer></integer></plist>",
      "<plist><real>one</real></plist>",
      "<plist><data>AA*=</data></plist>",
      "<plist><date>yesterday</date></plist>",
      "<plist><string>open",
      "<plist><string>a &bogus; b</string></plist>",
      "<plist><unknown/></plist>",
      "<plist><true/><true/></plist>",
      "<plist><string>a</string></plist> trailing",
      "<plist><array><string>a</array></string></plist>",
      "<plist><dict><!-- never closed",                      // ran past the end of the text
      "<plist><dict><?pi",
      deep,
  };
  for (const auto& text : cases) EXPECT_FALSE(PropertyList::parse(text)) << text.substr(0, 60);
}

TEST(PropertyList, ReadsTheBinaryForm) {
  BinaryList list;
  std::uint8_t name = list.ascii("name"), value = list.ascii("Shots");
  std::uint8_t code = list.ascii("keyCode"), number = list.integer(21);
  // The count in 0x63 is in UTF-16 code units, not characters: 'a', then the pair D83D DE00, which
  // joins to 0x10000 + 0x3D * 0x400 + 0x200 = U+1F600.
  std::uint8_t wide = list.ascii("wide"), utf16 = list.add({0x63, 0x00, 'a', 0xD8, 0x3D, 0xDE, 0x00});
  std::uint8_t rate = list.ascii("rate"), real = list.add({0x23, 0x3F, 0xF8, 0, 0, 0, 0, 0, 0});
  std::uint8_t flag = list.ascii("flag"), yes = list.add({0x09});
  std::uint8_t neg = list.ascii("negative"), minusOne = list.add({0x13, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
  std::uint8_t blob = list.ascii("blob"), data = list.add({0x42, 0xCA, 0xFE});
  std::uint8_t ref = list.ascii("ref"), uid = list.add({0x80, 0x05});
  std::uint8_t items = list.ascii("items"), array = list.array({number, yes});
  // Keys and values are parallel lists matched by position, so a new entry has to go at the same
  // place in both.
  std::uint8_t top = list.dict({name, code, wide, rate, flag, neg, blob, ref, items},
                               {value, number, utf16, real, yes, minusOne, data, uid, array});
  PropertyList expected(Dict{
      {"name", "Shots"},
      {"keyCode", 21},
      {"wide", "a\U0001F600"},
      {"rate", 1.5},
      {"flag", true},
      {"negative", std::int64_t{-1}},
      {"blob", Bytes{0xCA, 0xFE}},
      {"ref", PropertyList::Uid{5}},
      {"items", Array{21, true}},
  });
  EXPECT_EQ(PropertyList::parse(list.build(top)), expected);
}

TEST(PropertyList, RejectsMalformedBinaryData) {
  BinaryList good;
  std::uint8_t top = good.array({good.integer(1)});
  Bytes valid = good.build(top);
  // The unmodified bytes must parse first; otherwise the four edited copies below could be refused
  // for some reason other than their edit.
  ASSERT_TRUE(PropertyList::parse(valid));

  std::vector<std::pair<const char*, Bytes>> cases;
  cases.push_back({"truncated", Bytes(valid.begin(), valid.end() - 1)});
  Bytes badTop = valid;
  // The file ends in a 32-byte trailer whose last two 8-byte big-endian numbers are the top
  // object's index and the offset table's position, so size - 9 is the low byte of the index. With
  // two objects, only 0 and 1 are valid.
  badTop[valid.size() - 9] = 7;  // top object past the count
  cases.push_back({"top past the count", badTop});
  Bytes badTable = valid;
  badTable[valid.size() - 1] = 0xF0;  // offset table inside the trailer
  cases.push_back({"offset table out of range", badTable});
  Bytes badOffset = valid;
  badOffset[valid.size() - 32 - 1] = 0xEE;  // the second object's offset past the table
  cases.push_back({"object offset out of range", badOffset});

  BinaryList cycle;
  cycle.add({0xA1, 0x00});  // an array holding itself
  cases.push_back({"cycle", cycle.build(0)});

  BinaryList badRef;
  badRef.array({9});
  cases.push_back({"reference past the count", badRef.build(0)});

  BinaryList longCount;
  // A low nibble of F says that the count follows as an integer object: 0x10 announces one byte,
  // and 0xFF is its value.
  longCount.add({0xAF, 0x10, 0xFF});  // claims 255 references that are not there
  cases.push_back({"count past the data", longCount.build(0)});

  BinaryList numberKey;
  std::uint8_t one = numberKey.integer(1);
  cases.push_back({"dictionary key not a string", numberKey.build(numberKey.dict({one}, {one}))});

  // Each array holds the previous one twice: 2^60 objects once expanded.
  BinaryList bomb;
  // Only 61 objects are stored and every reference is valid, so neither file size nor range checks
  // catch this one; the expanded size has to.
  std::uint8_t last = bomb.integer(1);
  for (int i = 0; i < 60; ++i) last = bomb.array({last, last});
  cases.push_back({"expansion", bomb.build(last)});

  for (const auto& [what, bytes] : cases) EXPECT_FALSE(PropertyList::parse(bytes)) << what;
}

// One data object shared by every item of an array that is itself shared: a
// few kilobytes of file that would make `items` × `arrays` copies.
TEST(PropertyList, BoundsWhatSharedObjectsExpandTo) {
  struct Case {
    std::size_t items, arrays;
    bool reads;
  };
  // The copies come to 6 MB for 10 x 10, 96 MB for 40 x 40 and 76.5 MB for 255 x 5. The last case
  // has a short outer array, so limiting that array alone would not stop it.
  for (auto [items, arrays, reads] : {Case{10, 10, true}, Case{40, 40, false}, Case{255, 5, false}}) {
    BinaryList list;
    std::uint8_t blob = list.data(Bytes(60'000, 0xAB));
    std::uint8_t inner = list.array(Bytes(items, blob));
    std::uint8_t outer = list.array(Bytes(arrays, inner));
    Bytes file = list.build(outer);
    ASSERT_LT(file.size(), 61'000u);
    auto parsed = PropertyList::parse(file);
    EXPECT_EQ(parsed.has_value(), reads) << items << " x " << arrays << " copies of 60 kB";
    if (parsed && reads) {
      ASSERT_TRUE(parsed->as<Array>());
      EXPECT_EQ(parsed->as<Array>()->size(), arrays);
    }
  }
}

TEST(PropertyList, FromJson) {
  auto json = json::parse(R"({"keyCode":21,"modifierFlags":1179648,"scale":0.5,"on":true,"gone":null,)"
                          R"("name":"x","list":[1,null,"a"],"huge":18446744073709551615})");
  ASSERT_TRUE(json);
  // Null is dropped: the "gone" key disappears, and the list shrinks from three items to two.
  PropertyList expected(Dict{{"keyCode", 21},
                             {"modifierFlags", 1179648},
                             {"scale", 0.5},
                             {"on", true},
                             {"name", "x"},
                             {"list", Array{1, "a"}},
                             {"huge", std::int64_t{-1}}});
  EXPECT_EQ(PropertyList::fromJson(*json), expected);
  EXPECT_FALSE(PropertyList::fromJson(Json()));
}

}  // namespace
}  // namespace pictrove
