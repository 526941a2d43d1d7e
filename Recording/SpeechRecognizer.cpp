#include "Recording/SpeechRecognizer.h"

#include <memory>
#include <mutex>

#include <err.h>
#include <pocketsphinx.h>

namespace pictrove::SpeechRecognizer {

namespace {

struct DecoderFree {
  void operator()(ps_decoder_t* d) const { ps_free(d); }
};
struct ConfigFree {
  void operator()(cmd_ln_t* c) const { cmd_ln_free_r(c); }
};

// Samples handed to the decoder at a time; silences are found between them.
constexpr std::size_t chunk = 2048;

}  // namespace

Recognition recognize(const std::vector<std::int16_t>& samples, const std::filesystem::path& model) {
  Recognition out;
  if (!isInstalled(model)) {
    out.error = "The English speech model isn't installed.";
    return out;
  }
  // The library logs every step to standard error unless told once not to.
  static std::once_flag quiet;
  std::call_once(quiet, [] { err_set_logfp(nullptr); });
  const ModelFiles f = modelFiles(model);
  const std::string acoustic = f.acoustic.string(), language = f.language.string(), dictionary = f.dictionary.string();
  std::unique_ptr<cmd_ln_t, ConfigFree> config(
      cmd_ln_init(nullptr, ps_args(), TRUE, "-hmm", acoustic.c_str(), "-lm", language.c_str(), "-dict",
                  dictionary.c_str(), nullptr));
  if (!config) {
    out.error = "The English speech model can't be read.";
    return out;
  }
  std::unique_ptr<ps_decoder_t, DecoderFree> decoder(ps_init(config.get()));
  if (!decoder) {
    out.error = "The English speech model can't be read.";
    return out;
  }
  const double framesPerSecond = double(cmd_ln_int32_r(config.get(), "-frate"));

  auto collect = [&] {
    for (ps_seg_t* seg = ps_seg_iter(decoder.get()); seg != nullptr; seg = ps_seg_next(seg)) {
      int first = 0, last = 0;
      ps_seg_frames(seg, &first, &last);
      // Frames are inclusive: a word lasts to the end of its last frame.
      out.segments.push_back({ps_seg_word(seg), first / framesPerSecond, (last + 1) / framesPerSecond});
    }
  };
  if (ps_start_utt(decoder.get()) < 0) {
    out.error = "Speech recognition couldn't start.";
    return out;
  }
  bool speaking = false;
  for (std::size_t at = 0; at < samples.size(); at += chunk) {
    const std::size_t n = std::min(chunk, samples.size() - at);
    if (ps_process_raw(decoder.get(), samples.data() + at, n, FALSE, FALSE) < 0) {
      out.error = "Speech recognition failed.";
      return out;
    }
    const bool inSpeech = ps_get_in_speech(decoder.get()) != 0;
    if (inSpeech) speaking = true;
    if (!inSpeech && speaking) {
      // A silence ended the utterance: its words are final.
      ps_end_utt(decoder.get());
      collect();
      ps_start_utt(decoder.get());
      speaking = false;
    }
  }
  ps_end_utt(decoder.get());
  collect();
  return out;
}

}  // namespace pictrove::SpeechRecognizer
