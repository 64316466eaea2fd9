// The update run: manifest, self-update, language, base files, core/seed/pack downloads,
// language copies, stale files, state — with the progress reports the page shows.
#include <algorithm>
#include <string_view>

#include "core/text.hpp"
#include "patch/patcher.hpp"
#include "platform/fs.hpp"

namespace ql {

namespace {

using namespace std::chrono_literals;

// One planned download of the second phase.
struct job {
  std::string group;
  std::string key;  // hash-cache entry that the download makes stale
  std::string dest;
  FileEntry entry;
};

// Lets a report through when more than `interval` has passed since the previous one; the
// first interval starts when the throttle is made (the report at the start of a file).
class Throttle {
 public:
  Throttle(const PatcherEnv& env, std::chrono::milliseconds interval)
      : env_(env), interval_(interval), last_(env.now()) {}
  bool due() {
    const auto now = env_.now();
    if (now - last_ <= interval_) return false;
    last_ = now;
    return true;
  }

 private:
  const PatcherEnv& env_;
  std::chrono::milliseconds interval_;
  std::chrono::steady_clock::time_point last_;
};

std::string langGroup(const std::string& lang) {
  return "lang/" + lang;
}

// The language id comes from the state file or the manifest: judged like a manifest path so
// that it cannot lead the pack folder out of the game folder.
Result<std::string> packFolder(const std::string& root, const std::string& lang) {
  return safePath(platform::joinPath(platform::joinPath(root, "launcher"), "packs"), lang);
}

}  // namespace

bool Patcher::hasLanguage(const std::string& id) const {
  auto stored = manifest();
  if (!stored) return false;
  return std::ranges::any_of(stored->Languages,
                             [&](const Language& language) { return language.ID == id; });
}

Result<std::pair<std::vector<FileEntry>, std::int64_t>> Patcher::baseJobs(
    const Manifest& manifest) {
  std::vector<FileEntry> missing;
  std::int64_t total = 0;
  for (const FileEntry& entry : manifest.group("base")) {
    auto local = safePath(root, entry.Path);
    if (!local) return std::unexpected(local.error());
    auto info = platform::statFile(*local);
    if (!info || info->has_value()) continue;  // present (never compared here), or unknown
    missing.push_back(entry);
    total += entry.Size;
    // Bytes already in a partial file will be continued, unless it is too long to continue.
    auto part = platform::statFile(*local + ".part");
    if (part && part->has_value() && (*part)->size <= entry.Size) total -= (*part)->size;
  }
  return std::pair{std::move(missing), total};
}

Status Patcher::applyLanguage(const Manifest& manifest) {
  const std::string group = langGroup(state.Lang);
  const auto& entries = manifest.group(group);
  if (entries.empty()) return ok;
  auto pack = packFolder(root, state.Lang);
  if (!pack) return std::unexpected(pack.error());
  for (const FileEntry& entry : entries) {
    auto packCopy = safePath(*pack, entry.Path);
    if (!packCopy) return std::unexpected(packCopy.error());
    auto gameFile = safePath(root, entry.Path);
    if (!gameFile) return std::unexpected(gameFile.error());
    auto digest = fileHash(entry.Path, *gameFile);
    if (digest && *digest == entry.SHA256) continue;
    if (auto copied = copyFile(*packCopy, *gameFile); !copied) return copied;
    state.Hashes.erase(entry.Path);
  }
  return ok;
}

void Patcher::removeStale(const Manifest& manifest, const std::string& langGroupName) {
  // Sorted, unique views into the manifest: no copy per path, and already the order that
  // `Installed` is saved in.
  std::vector<std::string_view> known;
  const auto& core = manifest.group("core");
  const auto& pack = manifest.group(langGroupName);
  known.reserve(core.size() + pack.size());
  for (const FileEntry& entry : core) known.emplace_back(entry.Path);
  for (const FileEntry& entry : pack) known.emplace_back(entry.Path);
  std::ranges::sort(known);
  known.erase(std::unique(known.begin(), known.end()), known.end());
  // A manifest this small is more likely broken than real: deleting on its word is not safe.
  if (known.size() < 10) return;

  auto drop = [&](const std::string& path) {
    if (std::ranges::binary_search(known, std::string_view(path))) return;
    auto local = safePath(root, path);
    if (!local) return;
    (void)platform::removeFile(*local);
    state.Hashes.erase(path);
  };
  for (const std::string& path : manifest.Removed) drop(path);
  if (state.Installed)
    for (const std::string& path : *state.Installed) drop(path);
  state.Installed.emplace(known.begin(), known.end());
}

Status Patcher::Update(const progressFunc& progress) {
  auto report = [&](std::int64_t done, std::int64_t total, const std::string& file,
                    const std::string& message) {
    if (progress) progress(done, total, file, message);
  };

  auto fetched = FetchManifest();
  if (!fetched)
    return std::unexpected(
        Error::wrap("no se pudo contactar el servidor de parches: ", fetched.error()));
  const std::shared_ptr<const Manifest> held = *fetched;
  const Manifest& manifest = *held;

  auto restarted = selfUpdate(manifest);
  if (!restarted)
    return std::unexpected(Error::wrap("no se pudo actualizar el lanzador: ", restarted.error()));
  if (*restarted) return std::unexpected(errLauncherRestarted);

  if (!hasLanguage(state.Lang) && !manifest.Languages.empty())
    state.Lang = manifest.Languages.front().ID;
  report(0, 0, "", "Verificando archivos…");

  // Base files: only the missing ones, resumed across attempts and runs.
  auto base = baseJobs(manifest);
  if (!base) return std::unexpected(base.error());
  const auto& [baseEntries, baseTotal] = *base;
  const std::string installing = "Instalando el juego (" + sizeText(baseTotal) + ")…";
  std::int64_t baseDone = 0;
  for (const FileEntry& entry : baseEntries) {
    auto local = safePath(root, entry.Path);
    if (!local) return std::unexpected(local.error());
    report(baseDone, baseTotal, entry.Path, installing);
    Throttle throttle(env, 200ms);
    writerFunc counter{[&](std::int64_t n) {
      baseDone += n;
      if (throttle.due()) report(std::min(baseDone, baseTotal), baseTotal, entry.Path, installing);
    }};
    if (auto got = downloadResumable(entry, *local, counter); !got)
      return std::unexpected(Error::wrap("la descarga del juego se interrumpió (", got.error(),
                                         "). Abre el lanzador de nuevo: continúa donde quedó"));
  }

  // Plan: core files that are missing or differ, seed files that are missing, pack copies
  // that are missing or differ.
  std::vector<job> jobs;
  for (const FileEntry& entry : manifest.group("core")) {
    auto local = safePath(root, entry.Path);
    if (!local) return std::unexpected(local.error());
    auto digest = fileHash(entry.Path, *local);
    if (!digest || *digest != entry.SHA256) jobs.push_back({"core", entry.Path, *local, entry});
  }
  for (const FileEntry& entry : manifest.group("seed")) {
    auto local = safePath(root, entry.Path);
    if (!local) return std::unexpected(local.error());
    auto info = platform::statFile(*local);
    if (info && !info->has_value()) jobs.push_back({"seed", "seed:" + entry.Path, *local, entry});
  }
  const std::string group = langGroup(state.Lang);
  if (const auto& packEntries = manifest.group(group); !packEntries.empty()) {
    auto pack = packFolder(root, state.Lang);
    if (!pack) return std::unexpected(pack.error());
    for (const FileEntry& entry : packEntries) {
      auto local = safePath(*pack, entry.Path);
      if (!local) return std::unexpected(local.error());
      std::string key = group + ":" + entry.Path;
      auto digest = fileHash(key, *local);
      if (!digest || *digest != entry.SHA256)
        jobs.push_back({group, std::move(key), std::move(*local), entry});
    }
  }

  std::int64_t jobsTotal = 0;
  for (const job& j : jobs) jobsTotal += j.entry.Size;
  std::int64_t jobsDone = 0;
  for (const job& j : jobs) {
    report(jobsDone, jobsTotal, j.entry.Path, "Descargando…");
    Throttle throttle(env, 100ms);
    writerFunc counter{[&](std::int64_t n) {
      jobsDone += n;
      if (throttle.due()) report(jobsDone, jobsTotal, j.entry.Path, "Descargando…");
    }};
    if (auto got = download(j.group, j.entry, counter, j.dest); !got) return got;
    state.Hashes.erase(j.key);
  }

  if (auto applied = applyLanguage(manifest); !applied) return applied;
  removeStale(manifest, group);
  if (auto saved = saveState(); !saved) return saved;
  report(jobsTotal, jobsTotal, "", "Listo para jugar");
  return ok;
}

}  // namespace ql
