/*
 * Translates colour tags by linear search through three constant tables, one each for primaries,
 * transfer function and matrix. The enum overloads go through textOf and report an unlisted value
 * as nothing; the string overloads go through valueOf and fall back to BT.709. Several enumerators
 * can share one spelling, so a round trip may change the value, and row order decides the result.
 */
#include "CompressionEngine/Media/FFmpegTags.h"

#include <utility>

namespace pictrove::engine::FFmpegTags {

namespace {

// The array is taken by reference so that N is deduced and the loop covers the whole table.
template <class E, std::size_t N>
std::optional<std::string> textOf(const std::pair<E, const char*> (&table)[N], E value) {
  for (const auto& [e, text] : table)
    if (e == value) return std::string(text);
  return std::nullopt;
}

// Returns at the first matching row, which is why the order of rows sharing a spelling matters.
template <class E, std::size_t N>
E valueOf(const std::pair<E, const char*> (&table)[N], const std::string& text, E fallback) {
  for (const auto& [e, t] : table)
    if (text == t) return e;
  return fallback;
}

// The first row of a spelling is the one written back.
const std::pair<AVColorPrimaries, const char*> primariesTable[] = {
    {AVCOL_PRI_BT709, "ITU_R_709_2"},    {AVCOL_PRI_BT2020, "ITU_R_2020"},  {AVCOL_PRI_SMPTE432, "P3_D65"},
    {AVCOL_PRI_SMPTE431, "DCI_P3"},      {AVCOL_PRI_BT470BG, "EBU_3213"},  {AVCOL_PRI_SMPTE170M, "SMPTE_C"},
    {AVCOL_PRI_SMPTE240M, "SMPTE_C"},
};
// BT2020_12 becomes "ITU_R_2020", which reads back as BT2020_10 because that row comes first;
// SMPTE170M likewise reads back as BT709.
const std::pair<AVColorTransferCharacteristic, const char*> transferTable[] = {
    {AVCOL_TRC_BT709, "ITU_R_709_2"},        {AVCOL_TRC_SMPTE2084, "SMPTE_ST_2084_PQ"},
    {AVCOL_TRC_ARIB_STD_B67, "ITU_R_2100_HLG"}, {AVCOL_TRC_BT2020_10, "ITU_R_2020"},
    {AVCOL_TRC_BT2020_12, "ITU_R_2020"},     {AVCOL_TRC_SMPTE240M, "SMPTE_240M_1995"},
    {AVCOL_TRC_LINEAR, "Linear"},            {AVCOL_TRC_IEC61966_2_1, "IEC_sRGB"},
    {AVCOL_TRC_SMPTE428, "SMPTE_ST_428_1"},  {AVCOL_TRC_SMPTE170M, "ITU_R_709_2"},
};
// "ITU_R_601_4" reads back as SMPTE170M, never BT470BG.
const std::pair<AVColorSpace, const char*> matrixTable[] = {
    {AVCOL_SPC_BT709, "ITU_R_709_2"},         {AVCOL_SPC_BT2020_NCL, "ITU_R_2020"},
    {AVCOL_SPC_SMPTE170M, "ITU_R_601_4"},     {AVCOL_SPC_BT470BG, "ITU_R_601_4"},
    {AVCOL_SPC_SMPTE240M, "SMPTE_240M_1995"},
};

}  // namespace

std::optional<std::string> primaries(AVColorPrimaries value) { return textOf(primariesTable, value); }
std::optional<std::string> transferFunction(AVColorTransferCharacteristic value) {
  return textOf(transferTable, value);
}
std::optional<std::string> matrix(AVColorSpace value) { return textOf(matrixTable, value); }

AVColorPrimaries primaries(const std::string& text) {
  return valueOf(primariesTable, text, AVCOL_PRI_BT709);
}
AVColorTransferCharacteristic transferFunction(const std::string& text) {
  return valueOf(transferTable, text, AVCOL_TRC_BT709);
}
AVColorSpace matrix(const std::string& text) { return valueOf(matrixTable, text, AVCOL_SPC_BT709); }

}  // namespace pictrove::engine::FFmpegTags
