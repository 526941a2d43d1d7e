/*
 * Builds a filter graph with a buffer source at one end and a buffersink at the other, then parses
 * the description between them. The graph owns both end contexts, so source and sink are valid
 * only while the graph lives. Any failure returns nothing, and the local chain frees what was
 * built.
 */
#include "CompressionEngine/Media/FilterChain.h"

#include <cstdio>

namespace pictrove::engine {

std::optional<FilterChain> FilterChain::make(const AVFrame& first, AVRational timeBase,
                                             const std::string& description) {
  FilterChain chain;
  chain.graph.reset(avfilter_graph_alloc());
  if (!chain.graph) return std::nullopt;
  // An unknown aspect ratio has a zero numerator; square pixels stand in for it.
  AVRational aspect = first.sample_aspect_ratio.num > 0 ? first.sample_aspect_ratio : AVRational{1, 1};
  char arguments[512];
  std::snprintf(arguments, sizeof arguments, "video_size=%dx%d:pix_fmt=%d:time_base=%d/%d:pixel_aspect=%d/%d",
                first.width, first.height, first.format, timeBase.num, timeBase.den, aspect.num, aspect.den);
  if (avfilter_graph_create_filter(&chain.source, avfilter_get_by_name("buffer"), "in", arguments, nullptr,
                                   chain.graph.get()) < 0 ||
      avfilter_graph_create_filter(&chain.sink, avfilter_get_by_name("buffersink"), "out", nullptr, nullptr,
                                   chain.graph.get()) < 0)
    return std::nullopt;
  // The names are seen from the outside: "outputs" is the source's open output, which feeds the
  // description, and "inputs" is the sink's open input.
  AVFilterInOut* outputs = avfilter_inout_alloc();
  AVFilterInOut* inputs = avfilter_inout_alloc();
  if (outputs == nullptr || inputs == nullptr) {
    avfilter_inout_free(&inputs);
    avfilter_inout_free(&outputs);
    return std::nullopt;
  }
  // The name must be on FFmpeg's heap because avfilter_inout_free frees it.
  outputs->name = av_strdup("in");
  outputs->filter_ctx = chain.source;
  inputs->name = av_strdup("out");
  inputs->filter_ctx = chain.sink;
  int status = avfilter_graph_parse_ptr(chain.graph.get(), description.c_str(), &inputs, &outputs, nullptr);
  // Parsing leaves any unlinked ends in these pointers, so they are freed before the status is
  // checked.
  avfilter_inout_free(&inputs);
  avfilter_inout_free(&outputs);
  if (status < 0 || avfilter_graph_config(chain.graph.get(), nullptr) < 0) return std::nullopt;
  return chain;
}

}  // namespace pictrove::engine
