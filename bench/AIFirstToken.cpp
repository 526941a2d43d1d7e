// Milliseconds from starting a local-engine request to its first streamed
// element, one line per run, against the server at the given address.
#include <chrono>
#include <cstdio>
#include <string>

#include "SibraKit/SibraAI/LocalModel.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s ADDRESS RUNS\n", argv[0]);
    return 2;
  }
  const std::string address = argv[1];
  const int runs = std::stoi(argv[2]);
  sibra::AIRequest request;
  request.prompt = "Say hello";
  // As in the application: the availability shown beforehand found the model.
  sibra::LocalModel::Availability availability(address);
  availability.renew();
  for (int i = 0; i < runs; ++i) {
    sibra::Cancellation cancellation;
    const auto start = std::chrono::steady_clock::now();
    double first = -1;
    auto outcome = sibra::LocalModel::stream(
        address, request, cancellation,
        [&](const std::string&) {
          if (first < 0)
            first = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        },
        availability.model());
    if (std::holds_alternative<sibra::AIFailure>(outcome) || first < 0) {
      std::fprintf(stderr, "run %d failed: %s\n", i, sibra::describe(std::get<sibra::AIFailure>(outcome)).c_str());
      return 1;
    }
    std::printf("%.3f\n", first);
  }
  return 0;
}
