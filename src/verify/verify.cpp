// Verification: examine the installation and its surroundings, delete damaged base files, then
// let the update procedure bring everything back, writing the player's report as it goes.
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "core/text.hpp"
#include "patch/patcher.hpp"
#include "platform/fs.hpp"
#include "platform/system.hpp"
#include "verify/report.hpp"

namespace ql {

namespace {

// The status text passed with every progress report of the hashing pass.
constexpr const char* kChecking = "Revisando el juego…";
constexpr auto kProgressInterval = std::chrono::milliseconds(250);

// A base file whose content is compared with the manifest.
struct HashJob {
  // Points into the fetched manifest's base group, so it stays valid only while Verify holds that
  // manifest.
  const FileEntry* entry;
  std::string path;
};

std::optional<std::string> readOptionsFile(const std::string& root) {
  auto text = platform::readFile(
      platform::joinPath(platform::joinPath(root, "savedata"), "OptionInfo.lua"));
  if (!text) return std::nullopt;
  return std::move(*text);
}

// A stat that fails counts the same as a file that is not there.
bool exists(const std::string& path) {
  auto info = platform::statFile(path);
  return info && info->has_value();
}

}  // namespace

// Writes the environment lines first, so a failed manifest fetch still returns them. It then
// counts missing base files, hashes the others and deletes each mismatch. Update then restores
// every missing or deleted file.
VerifyResult Patcher::Verify(const progressFunc& progress) {
  verify::Report report;
  report.add(strf("Quillmoor: verificación de archivos (%s)",
                  verify::reportTimestamp(platform::localTime(env.wallClock()))));
  report.add("Lanzador: " + env.buildVersion);
  report.add("Carpeta: " + root);
  if (verify::hasSpecialCharacter(root))
    report.add(
        "  ATENCIÓN: la carpeta tiene tildes, ñ u otros caracteres especiales. El juego suele "
        "quedarse pegado al abrir. Mueve la carpeta a C:\\Quillmoor.");
  report.add(platform::osVersionLine());
  if (auto free = platform::freeSpace(root))
    report.add("Espacio libre en el disco: " + sizeText(*free));
  report.add(platform::directX9Present()
                 ? "DirectX 9: instalado"
                 : "DirectX 9: NO está instalado (falta d3dx9_43.dll). Instala \"DirectX End-User "
                   "Runtime (June 2010)\" de Microsoft.");
  for (const auto& line : verify::screenLines(readOptionsFile(root), env.screenSize()))
    report.add(line);

  auto fetched = FetchManifest();
  if (!fetched) {
    // The report gets this line and the caller gets the wrapped error, so both describe the
    // failure.
    report.add("ERROR: no se pudo contactar el servidor de parches: " + fetched.error().message());
    return {report.text(), std::unexpected(Error::wrap(
                               "no se pudo contactar el servidor de parches: ", fetched.error()))};
  }
  const Manifest& manifest = **fetched;
  report.add("Versión publicada: " + manifest.Version);

  // First pass: which base files are missing, and which of the others to hash.
  int missing = 0;
  std::vector<HashJob> jobs;
  std::int64_t total = 0;
  for (const auto& entry : manifest.group("base")) {
    // An entry whose path safePath rejects is skipped entirely and counts as neither missing nor
    // checked.
    auto path = safePath(root, entry.Path);
    if (!path) continue;
    auto info = platform::statFile(*path);
    if (!info || !info->has_value()) {
      ++missing;
      continue;
    }
    // A present file without a hashed extension is trusted as it is and is left out of every
    // count.
    if (!verify::isHashedBaseFile(entry.Path)) continue;
    jobs.push_back({&entry, std::move(*path)});
    // total sums only the files that will be hashed, using their stat sizes, so progress runs from
    // 0 to that sum.
    total += (*info)->size;
  }

  // Second pass: hash them; a damaged one is deleted so that the update downloads it again.
  int checked = 0;
  std::vector<std::string> damaged;
  std::int64_t done = 0;
  verify::ProgressThrottle throttle(env.now, kProgressInterval);
  for (const auto& job : jobs) {
    const std::string& name = job.entry->Path;
    // Each file's first report bypasses the throttle, so the name shown changes at once.
    progress(done, total, name, kChecking);
    auto digest = hashFileProgress(job.path, writerFunc{[&](std::int64_t n) {
                                     done += n;
                                     // done can pass total when a file grew after its stat, which
                                     // is why the report clamps it with min.
                                     if (throttle.due())
                                       progress(std::min(done, total), total, name, kChecking);
                                   }});
    ++checked;
    // A digest that could not be computed fails this test too, so an unreadable file counts as
    // damaged and gets deleted.
    if (digest && *digest == job.entry->SHA256) continue;
    damaged.push_back(name);
    // A file that cannot be deleted still counts as damaged. The added line asks whether the game
    // holds it open.
    if (auto removed = platform::removeFile(job.path); !removed)
      report.add(strf("  No se pudo borrar %s para repararlo: %s (¿está el juego abierto?)", name,
                      removed.error().message()));
  }
  for (const auto& line : verify::baseFileLines(checked, missing, damaged)) report.add(line);

  // Every core and language file is hashed afresh by the update.
  state.Hashes.clear();
  (void)saveState();

  // Counted from the manifest before Update runs. The report claims these files are up to date
  // only after Update succeeds.
  const std::size_t patchFiles =
      manifest.group("core").size() + manifest.group("lang/" + state.Lang).size();
  if (auto updated = Update(progress); !updated) {
    // This error returns at once and adds no ERROR line to the report.
    if (updated.error().is(errLauncherRestarted)) return {report.text(), updated};
    report.add("ERROR al reparar: " + updated.error().message());
    return {report.text(), updated};
  }
  report.add(strf("Archivos de parches: %d revisados y al día (idioma: %s)",
                  static_cast<int>(patchFiles), state.Lang));
  if (!exists(platform::joinPath(root, cfg.ExeName)))
    report.add(strf(
        "ATENCIÓN: no está %s. Puede que el antivirus lo haya borrado: agrega la carpeta a sus "
        "exclusiones y verifica de nuevo.",
        cfg.ExeName));
  // Assumes Update restored every missing and every deleted file, since it returned without error.
  const int repaired = missing + static_cast<int>(damaged.size());
  report.add(repaired > 0
                 ? strf("Resultado: se repararon %d archivos. Prueba abrir el juego.", repaired)
                 : std::string("Resultado: los archivos están completos. Si el juego no "
                               "abre, el problema no es de archivos: copia este informe "
                               "en #bugs del Discord."));
  return {report.text(), ok};
}

}  // namespace ql
