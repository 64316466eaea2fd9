// Drives single engine operations for bench/run.sh, which times them against standard tools
// in the same run. Not a test: it asserts nothing and prints only what the script needs.
#include <cstdio>
#include <cstring>
#include <string>

#include "config/config.hpp"
#include "core/text.hpp"
#include "patch/patcher.hpp"
#include "platform/fs.hpp"
#include "platform/sha256.hpp"

namespace {

using namespace ql;

int report(const Error& e) {
  std::fprintf(stderr, "%s\n", e.message().c_str());
  return 1;
}

std::unique_ptr<Patcher> patcherFor(const std::string& root, const std::string& patchUrl) {
  Config cfg;
  cfg.PatchURL = patchUrl;
  auto patcher = NewPatcher(std::move(cfg), root);
  patcher->env.buildVersion = "dev";
  return patcher;
}

// hash FILE
int hash(char** argv) {
  auto digest = hashFile(argv[0]);
  if (!digest) return report(digest.error());
  std::printf("%s\n", digest->c_str());
  return 0;
}

// download PATCH_URL GROUP PATH SHA256 DEST
int download(char** argv) {
  auto patcher = patcherFor(platform::parentPath(argv[4]), argv[0]);
  FileEntry entry{argv[2], 0, argv[3]};
  if (auto got = patcher->download(argv[1], entry, {}, argv[4]); !got) return report(got.error());
  return 0;
}

// tree GAME_DIR COUNT MANIFEST: COUNT small core files in GAME_DIR and the manifest naming them.
int tree(char** argv) {
  const std::string root = argv[0];
  const long count = std::strtol(argv[1], nullptr, 10);
  Manifest manifest;
  manifest.Languages = {{"es-cl", "Español"}};
  auto& core = manifest.Groups["core"];
  core.reserve(static_cast<size_t>(count));
  for (long i = 0; i < count; ++i) {
    const std::string dir = strf("data/d%03ld", i / 1000);
    const std::string path = strf("%s/file%06ld.txt", dir, i);
    const std::string bytes = strf("content of file %ld\n", i);
    if (i % 1000 == 0)
      if (auto made = platform::makeDirs(platform::joinPath(root, dir)); !made)
        return report(made.error());
    auto file =
        platform::File::open(platform::joinPath(root, path), platform::File::Mode::WriteTruncate);
    if (!file) return report(file.error());
    (void)file->write(bytes.data(), bytes.size());
    (void)file->close();
    platform::Sha256 sha;
    sha.update(bytes.data(), bytes.size());
    core.push_back({path, static_cast<std::int64_t>(bytes.size()), toHex(sha.finish())});
  }
  if (auto made = platform::makeDirs(platform::parentPath(argv[2])); !made)
    return report(made.error());
  if (auto w = platform::writeFileReplacing(argv[2], json::encode(manifest)); !w)
    return report(w.error());
  return 0;
}

// update GAME_DIR PATCH_URL
int update(char** argv) {
  auto patcher = patcherFor(argv[0], argv[1]);
  if (auto got = patcher->Update({}); !got) return report(got.error());
  return 0;
}

// parse MANIFEST_FILE: the baseline's share of an up-to-date update, decoding the manifest.
int parse(char** argv) {
  auto text = platform::readFile(argv[0]);
  if (!text) return report(text.error());
  Manifest manifest;
  if (auto r = json::decode(*text, manifest); !r) return report(r.error());
  std::printf("%zu\n", manifest.group("core").size());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  struct Command {
    const char* name;
    int args;
    int (*run)(char**);
  };
  constexpr Command commands[] = {{"hash", 1, hash},
                                  {"download", 5, download},
                                  {"tree", 3, tree},
                                  {"update", 2, update},
                                  {"parse", 1, parse}};
  if (argc >= 2)
    for (const auto& c : commands)
      if (std::strcmp(argv[1], c.name) == 0 && argc == c.args + 2) return c.run(argv + 2);
  std::fputs("usage: engine_bench hash|download|tree|update|parse ...\n", stderr);
  return 2;
}
