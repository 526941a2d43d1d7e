#include "Recording/SpeechRecognizer.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include <err.h>
#include <sched.h>
#include <malloc.h>
#include <pocketsphinx.h>

namespace pictrove::SpeechRecognizer {

namespace {

struct DecoderFree {
  void operator()(ps_decoder_t* d) const { ps_free(d); }
};
struct ConfigFree {
  void operator()(cmd_ln_t* c) const { cmd_ln_free_r(c); }
};
using Decoder = std::unique_ptr<ps_decoder_t, DecoderFree>;

// Samples handed to the decoder at a time; silences are found between them.
constexpr std::size_t chunk = 2048;

// A grammar of one word: searching it costs next to nothing, while the
// decoder's front end still follows every sample.
constexpr const char* passOver = "pass-over";
constexpr const char* oneWord = "#JSGF V1.0; grammar passover; public <word> = yes;";

// Each decoder loads its own copy of the model (about 90 MB), so short
// sound gets fewer of them.
constexpr unsigned mostDecoders = 4;
constexpr std::size_t samplesPerDecoder = 15 * 16000;

struct Decoded {
  std::map<std::size_t, std::vector<SpeechWords::Segment>> utterances;  // by index in the stream
  std::optional<std::string> error;
};

// What every decoder of one recognition shares: the next utterance nobody has
// claimed, and whether one of them failed.
struct Claims {
  std::atomic<std::size_t> next{0};
  std::atomic<bool> failed{false};
};

Decoder openDecoder(const ModelFiles& f, std::string& searchName) {
  const std::string acoustic = f.acoustic.string(), language = f.language.string(), dictionary = f.dictionary.string();
  std::unique_ptr<cmd_ln_t, ConfigFree> config(
      cmd_ln_init(nullptr, ps_args(), TRUE, "-hmm", acoustic.c_str(), "-lm", language.c_str(), "-dict",
                  dictionary.c_str(), nullptr));
  if (!config) return nullptr;
  Decoder decoder(ps_init(config.get()));
  if (!decoder) return nullptr;
  searchName = ps_get_search(decoder.get());
  // The grammar parser is the one part of the library not known to be safe
  // on several threads at once; it runs for a moment.
  static std::mutex grammar;
  const std::lock_guard lock(grammar);
  if (ps_set_jsgf_string(decoder.get(), passOver, oneWord) < 0) return nullptr;
  return decoder;
}

// Runs one decoder over every sample, so that its noise and mean estimates are
// the ones a single decoder would have at each utterance. It searches each
// utterance it is first to reach, and passes over the others with the
// one-word grammar. Utterances end where a silence does, at the same chunk in
// every decoder, so their indexes agree.
Decoded decode(const std::vector<std::int16_t>& samples, const ModelFiles& files, Claims& claims) {
  Decoded out;
  std::string language;
  Decoder decoder = openDecoder(files, language);
  if (!decoder) {
    out.error = "The English speech model can't be read.";
    claims.failed = true;
    return out;
  }
  ps_decoder_t* d = decoder.get();
  const double framesPerSecond = double(cmd_ln_int32_r(ps_get_config(d), "-frate"));
  std::size_t utterance = 0;
  bool mine = false;
  auto start = [&] {
    std::size_t expected = utterance;
    mine = claims.next.compare_exchange_strong(expected, utterance + 1);
    return ps_set_search(d, mine ? language.c_str() : passOver) >= 0 && ps_start_utt(d) >= 0;
  };
  auto finish = [&] {
    ps_end_utt(d);
    if (!mine) return;
    auto& segments = out.utterances[utterance];
    for (ps_seg_t* seg = ps_seg_iter(d); seg != nullptr; seg = ps_seg_next(seg)) {
      int first = 0, last = 0;
      ps_seg_frames(seg, &first, &last);
      // Frames count from the first sample and are inclusive: a word lasts
      // to the end of its last frame.
      segments.push_back({ps_seg_word(seg), first / framesPerSecond, (last + 1) / framesPerSecond});
    }
  };
  auto fail = [&](const char* message) {
    out.error = message;
    claims.failed = true;
    return out;
  };
  if (!start()) return fail("Speech recognition couldn't start.");
  bool speaking = false;
  for (std::size_t at = 0; at < samples.size(); at += chunk) {
    if (claims.failed) return out;
    const std::size_t n = std::min(chunk, samples.size() - at);
    if (ps_process_raw(d, samples.data() + at, n, FALSE, FALSE) < 0) return fail("Speech recognition failed.");
    const bool inSpeech = ps_get_in_speech(d) != 0;
    if (inSpeech) speaking = true;
    if (!inSpeech && speaking) {
      // A silence ended the utterance: its words are final.
      finish();
      ++utterance;
      if (!start()) return fail("Speech recognition couldn't start.");
      speaking = false;
    }
  }
  finish();
  return out;
}

// The cores this process may run on, which a container or taskset can make
// fewer than the machine has.
unsigned usableCores() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) return unsigned(std::max(1, CPU_COUNT(&set)));
  return std::max(1u, std::thread::hardware_concurrency());
}

unsigned automaticDecoders(std::size_t samples) {
  const unsigned cores = usableCores();
  const std::size_t forSound = 1 + samples / samplesPerDecoder;
  return unsigned(std::min<std::size_t>({mostDecoders, cores, forSound}));
}

}  // namespace

Recognition recognize(const std::vector<std::int16_t>& samples, const std::filesystem::path& model) {
  return recognizeWith(samples, model, automaticDecoders(samples.size()));
}

Recognition recognizeWith(const std::vector<std::int16_t>& samples, const std::filesystem::path& model,
                          unsigned decoders) {
  Recognition out;
  if (!isInstalled(model)) {
    out.error = "The English speech model isn't installed.";
    return out;
  }
  // The library logs every step to standard error unless told once not to.
  static std::once_flag quiet;
  std::call_once(quiet, [] { err_set_logfp(nullptr); });
  const ModelFiles files = modelFiles(model);

  Claims claims;
  std::vector<Decoded> decoded(std::max(1u, decoders));
  std::vector<std::thread> others;
  for (std::size_t i = 1; i < decoded.size(); ++i) {
    // Fewer threads only means fewer decoders: the ones running cover every utterance.
    try {
      others.emplace_back([&, i] { decoded[i] = decode(samples, files, claims); });
    } catch (const std::system_error&) {
      break;
    }
  }
  decoded[0] = decode(samples, files, claims);
  for (std::thread& t : others) t.join();
  // The models were many small blocks; without this the freed heap stays
  // resident, up to 90 MB a decoder.
  malloc_trim(0);

  std::map<std::size_t, std::vector<SpeechWords::Segment>> utterances;
  for (Decoded& d : decoded) {
    if (d.error && !out.error) out.error = d.error;
    utterances.merge(d.utterances);
  }
  if (out.error) return out;
  for (auto& [index, segments] : utterances)
    out.segments.insert(out.segments.end(), segments.begin(), segments.end());
  return out;
}

}  // namespace pictrove::SpeechRecognizer
